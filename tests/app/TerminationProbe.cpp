// The whole panel program on the recording fake, ended by a termination signal that arrives
// inside a nested event loop: `termination_probe refresh|message|wait SIGNAL`. Prints the
// lines written and the connections taken offline, one a line, and ends as the panel ends.
#include "FakeDriver.h"
#include "panel/RunPanel.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

namespace {

using zelk::test::answer;
using zelk::test::FakeDriver;

QWidget* panelWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->findChild<QWidget*>("btnMove_0") != nullptr) {
            return window;
        }
    }
    std::cerr << "termination_probe: no panel\n";
    std::exit(1);
}

// Raises `signal` when the next call that `matches` is made.
template <typename Match> void raiseAt(FakeDriver& bus, int signal, Match matches) {
    bus.onCall = [signal, matches, raised = false](const FakeDriver::Call& call) mutable {
        if (!raised && matches(call)) {
            raised = true;
            std::raise(signal);
        }
    };
}

void drive(const std::string& where, int signal, FakeDriver& bus) {
    QWidget& panel = *panelWindow();
    auto* const move = panel.findChild<QWidget*>("btnMove_0");
    auto* const stepStyle = panel.findChild<QRadioButton*>("optMoveStyle_1");
    if (where == "refresh") {
        // The refresh after a Stop lets events run between its exchanges.
        raiseAt(bus, signal,
                [](const FakeDriver::Call& call) { return call.bytes == "A1?IA\r\n"; });
        QTest::mouseClick(panel.findChild<QWidget*>("btnStop"), Qt::LeftButton);
    } else if (where == "wait") {
        QTest::mouseClick(stepStyle, Qt::LeftButton);
        raiseAt(bus, signal, [](const FakeDriver::Call& call) { return call.fn == "ibwait"; });
        QTest::mouseClick(move, Qt::LeftButton);
    } else if (where == "message") {
        // A speed that is no number: the click opens a message box and waits in it.
        QTest::mouseClick(stepStyle, Qt::LeftButton);
        panel.findChild<QLineEdit*>("txtLSpeed")->setText("x");
        QTimer::singleShot(200, &panel, [signal] { std::raise(signal); });
        QTest::mouseClick(move, Qt::LeftButton);
    } else {
        std::cerr << "termination_probe: unknown place " << where << '\n';
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: termination_probe refresh|message|wait SIGNAL\n";
        return 1;
    }
    const std::string where = argv[1];
    const int signal = std::atoi(argv[2]);
    FakeDriver bus;
    answer(bus, 1, '\x80', '\x00', "0");
    // Driven once the panel's event loop runs.
    bus.onCall = [&, scheduled = false](const FakeDriver::Call& /*call*/) mutable {
        if (!std::exchange(scheduled, true)) {
            QTimer::singleShot(100, QCoreApplication::instance(),
                               [&] { drive(where, signal, bus); });
        }
    };
    int qtArgc = 1;
    const int status = zelk::panel::runPanel(qtArgc, argv, bus);
    for (const std::string& line : bus.traffic()) {
        std::cout << line << '\n';
    }
    return status;
}
