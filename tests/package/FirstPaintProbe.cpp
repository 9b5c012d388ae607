// Loaded into a panel executable with LD_PRELOAD: at the first paint of the main window that
// shows the start-up refresh's status and position, prints both on standard error and ends
// the event loop, so the program then exits as it does when closed.
#include "FirstPaint.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>

namespace {

bool reportRefresh(const QWidget& window) {
    static bool reported = false;
    if (reported || !zelk::bench::showsStartupRefresh(window)) {
        return reported;
    }
    const auto text = [&window](const char* name) {
        return window.findChild<QLineEdit*>(QLatin1String(name))->text().toUtf8();
    };
    std::fprintf(stderr, "first paint: status %s, position %s\n", text("txtStatus").constData(),
                 text("txtPosition").constData());
    reported = true;
    return true;
}

// Runs as the application object is made, before the program builds its window.
void watchForFirstPaint() {
    qApp->installEventFilter(new zelk::bench::ExitOnFirstPaint(reportRefresh, qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFirstPaint)
