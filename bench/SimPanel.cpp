#include "SimPanel.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <array>

namespace zelk::bench {
namespace {

// As in the program: the platform and the application's name are settled before the
// application object and the window are made.
int& prepared(int& argc) {
    useOffscreenPlatform();
    panel::configureApplication();
    return argc;
}

const char* moveButtonName(int index) {
    return index == 0 ? "btnMove_0" : "btnMove_1";
}
const char* moveStyleName(int index) {
    constexpr std::array<const char*, 3> kNames{"optMoveStyle_0", "optMoveStyle_1",
                                                "optMoveStyle_2"};
    return kNames.at(static_cast<std::size_t>(index));
}

} // namespace

SimPanel::SimPanel(int& argc, char** argv) : app(prepared(argc), argv) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        qFatal("the panel was never exposed");
    }
}

void SimPanel::chooseMoveStyle(int index) {
    QTest::mouseClick(&control<QRadioButton>(window, moveStyleName(index)), Qt::LeftButton);
}

void SimPanel::press(int button) {
    QTest::mousePress(&control<QPushButton>(window, moveButtonName(button)), Qt::LeftButton);
}

void SimPanel::release(int button) {
    QTest::mouseRelease(&control<QPushButton>(window, moveButtonName(button)), Qt::LeftButton);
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
