#include "panel/RunPanel.h"

#include "panel/Language.h"
#include "panel/Termination.h"
#include "panel/ZelkControl.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>

namespace zelk::panel {

int runPanel(int& argc, char** argv, controller::GpibDriver& driver, const PanelExtras& extras) {
    QApplication app(argc, argv);
    configureApplication();
    const Translations translations(
        chooseLanguage(extras.language ? languageNamed(*extras.language) : std::nullopt,
                       QLocale::system().uiLanguages()));
    // Watching from before the first open: a termination during the start-up still finds the
    // connection and closes it.
    TerminationWatch watch;
    controller::ThreadPause pause;
    ZelkControl window(driver, pause);
    const ExitStop exitStop([&window] { window.processExiting(); });
    if (const int signal = watch.pendingSignal(); signal != 0) {
        window.terminate();
        return TerminationWatch::exitStatus(signal);
    }
    endOnTermination(watch, window);
    if (extras.simulated) {
        window.markSimulated();
    }
    if (extras.companion) {
        // The most room beside the panel for the window that goes there.
        window.move(window.screen()->availableGeometry().topLeft());
    }
    std::vector<std::unique_ptr<QObject>> services;
    for (const ServiceStart& start : extras.services) {
        services.push_back(start(window.commandCore()));
        if (!services.back()) {
            window.terminate();
            return 1;
        }
    }
    window.show();
    const std::unique_ptr<QWidget> beside = extras.companion ? extras.companion(window) : nullptr;
    if (beside) {
        // Closing the panel still ends the program while the companion is open.
        beside->setAttribute(Qt::WA_QuitOnClose, false);
    }
    const int status = QApplication::exec();
    // A termination ends the program with its own status, whichever loop it broke into: the
    // quit of the last window closed may have come after it.
    if (const int signal = watch.pendingSignal(); signal != 0) {
        return TerminationWatch::exitStatus(signal);
    }
    return status;
}

} // namespace zelk::panel
