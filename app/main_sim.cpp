// The panel on the built-in simulated bus, with the simulated controller at address 7, its title
// saying so, and beside it a view of the simulated controller unless --no-view leaves it closed.
#include "CommandLine.h"
#include "RemoteOptions.h"
#include "panel/RunPanel.h"
#include "sim/SimBus.h"
#include "simview/SimView.h"
#include "trace/TracingDriver.h"

#include <iostream>
#include <memory>

int main(int argc, char** argv) {
    zelk::app::CommandLine commandLine(
        "zelk-panel-sim", "The operator panel on a simulated controller at board 0, address 7.");
    commandLine.addLanguage();
    bool noView = false;
    commandLine.addFlag(QStringLiteral("no-view"),
                        QStringLiteral("Leave the view of the simulated controller closed."),
                        noView);
    zelk::app::RemoteOptions remoteOptions(commandLine);
    if (const auto status = commandLine.parse(argc, argv)) {
        return *status;
    }

    zelk::sim::SimBus bus(std::make_shared<zelk::sim::SteadyClock>());
    std::unique_ptr<zelk::gpib::GpibDriver> traced;
    if (const auto& path = commandLine.trace()) {
        traced = zelk::trace::TracingDriver::toFile(commandLine.program(), *path, bus, std::cerr);
    }
    zelk::panel::PanelExtras extras;
    extras.simulated = true;
    extras.language = commandLine.language();
    if (!noView) {
        extras.companion = [&bus](QWidget& panel) {
            return zelk::simview::showBeside(bus.controller(), panel);
        };
    }
    extras.services = remoteOptions.services(std::cerr);
    return zelk::panel::runPanel(argc, argv, traced ? *traced : bus, extras);
}
