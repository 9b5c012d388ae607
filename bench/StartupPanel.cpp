// Start-up of the panel: the simulator program itself, which ends as soon as its window is
// first painted with the status and position that the start-up's refresh wrote.
#include "FirstPaint.h"
#include "panel/ZelkControl.h"
#include "sim/SimBus.h"

#include <QApplication>
#include <QLineEdit>

#include <memory>

namespace {

bool refreshShown(const QWidget& window) {
    if (window.objectName() != QLatin1String("ZelkControl")) {
        return false;
    }
    const auto* status = window.findChild<QLineEdit*>(QStringLiteral("txtStatus"));
    const auto* position = window.findChild<QLineEdit*>(QStringLiteral("txtPosition"));
    return status != nullptr && position != nullptr && !status->text().isEmpty() &&
           !position->text().isEmpty();
}

// Runs as the application object is made, before runPanel builds the window.
void watchForFirstPaint() {
    qApp->installEventFilter(new zelk::bench::ExitOnFirstPaint(refreshShown, qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFirstPaint)

int main(int argc, char** argv) {
    zelk::sim::SimBus bus(std::make_shared<zelk::sim::SteadyClock>());
    return zelk::panel::runPanel(argc, argv, bus);
}
