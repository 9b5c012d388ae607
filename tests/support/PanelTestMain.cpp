#include "panel/ZelkControl.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The panel tests need no display; test discovery runs them without CTest's environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    zelk::panel::configureApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
