#include "SimPanel.h"

#include <QTest>

namespace zelk::bench {
namespace {

// As in the program: the platform and the application's name are settled before the
// application object and the window are made.
int& prepared(int& argc) {
    useOffscreenPlatform();
    panel::configureApplication();
    return argc;
}

} // namespace

SimPanel::SimPanel(int& argc, char** argv) : app(prepared(argc), argv) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        qFatal("the panel was never exposed");
    }
}

void SimPanel::chooseMoveStyle(int index) {
    QTest::mouseClick(window.optMoveStyle.at(static_cast<std::size_t>(index)), Qt::LeftButton);
}

void SimPanel::press(int button) {
    QTest::mousePress(window.btnMove.at(static_cast<std::size_t>(button)), Qt::LeftButton);
}

void SimPanel::release(int button) {
    QTest::mouseRelease(window.btnMove.at(static_cast<std::size_t>(button)), Qt::LeftButton);
}

void SimPanel::pressAndRelease(int button) {
    press(button);
    release(button);
}

void SimPanel::untilStageStands() {
    while (bus.controller().axis(1).moving) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace zelk::bench
