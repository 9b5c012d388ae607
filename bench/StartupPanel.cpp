// Start-up of the panel: the simulator program itself, which ends as soon as its window is
// first painted with the status and position that the start-up's refresh wrote.
#include "FirstPaint.h"
#include "panel/RunPanel.h"
#include "sim/SimBus.h"

#include <QApplication>

#include <memory>

namespace {

// Runs as the application object is made, before runPanel builds the window.
void watchForFirstPaint() {
    qApp->installEventFilter(
        new zelk::bench::ExitOnFirstPaint(zelk::bench::showsStartupRefresh, qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForFirstPaint)

int main(int argc, char** argv) {
    zelk::sim::SimBus bus(std::make_shared<zelk::sim::SteadyClock>());
    return zelk::panel::runPanel(argc, argv, bus);
}
