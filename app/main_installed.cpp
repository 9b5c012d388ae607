// The panel on the GPIB driver installed on this machine.
#include "CommandLine.h"
#include "gpib/InstalledDriver.h"
#include "panel/RunPanel.h"
#include "trace/TracingDriver.h"

#include <iostream>

int main(int argc, char** argv) {
    zelk::app::CommandLine commandLine("zelk-panel",
                                       "The operator panel on the GPIB driver installed here.");
    if (const auto status = commandLine.parse(argc, argv)) {
        return *status;
    }

    const auto driver = zelk::gpib::InstalledDriver::load(std::cerr);
    std::unique_ptr<zelk::gpib::GpibDriver> traced;
    if (const auto& path = commandLine.trace()) {
        traced =
            zelk::trace::TracingDriver::toFile(commandLine.program(), *path, *driver, std::cerr);
    }
    return zelk::panel::runPanel(argc, argv, traced ? *traced : *driver);
}
