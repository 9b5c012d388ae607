#include <QApplication>
#include <QTemporaryFile>

#include <gtest/gtest.h>

// Three virtual screens side by side, 1024 × 768, 1280 × 800 and 1920 × 1080, with window
// frames around the windows as a window manager would draw them.
int main(int argc, char** argv) {
    QTemporaryFile screens;
    if (!screens.open()) {
        return 1;
    }
    screens.write(R"({"windowFrameMargins": true, "screens": [
        {"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768},
        {"name": "medium", "x": 1024, "y": 0, "width": 1280, "height": 800},
        {"name": "large", "x": 2304, "y": 0, "width": 1920, "height": 1080}]})");
    screens.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
