// The panel on the GPIB driver installed on this machine, or on a GPIB adapter on USB or
// Ethernet when --adapter names one.
#include "CommandLine.h"
#include "RemoteOptions.h"
#include "adapter/AdapterDriver.h"
#include "adapter/AdapterTarget.h"
#include "gpib/InstalledDriver.h"
#include "panel/RunPanel.h"
#include "trace/TracingDriver.h"

#include <iostream>
#include <memory>
#include <variant>

namespace {

// The same status that the command line gives for its own errors.
constexpr int kUsageError = 2;

} // namespace

int main(int argc, char** argv) {
    zelk::app::CommandLine commandLine("zelk-panel",
                                       "The operator panel on the GPIB driver installed here.");
    commandLine.addLanguage();
    std::optional<std::string> adapter;
    // No check is passed, so parsing refuses only an empty or repeated value; the target itself is
    // judged below.
    commandLine.addValue(QStringLiteral("adapter"), QStringLiteral("PORT_OR_HOST"),
                         QStringLiteral("Reach the bus through a GPIB adapter: a serial port "
                                        "(/dev/ttyUSB0, COM3) or an Ethernet adapter's "
                                        "host[:port] (port 1234 unless given)."),
                         adapter);
    // Its constructor adds options, so it must stand before the parse, and it must live on
    // afterwards because the parsed values are stored in it.
    zelk::app::RemoteOptions remoteOptions(commandLine);
    if (const auto status = commandLine.parse(argc, argv)) {
        return *status;
    }

    // Declared before the tracing driver, which wraps it by reference, so that the wrapper is
    // destroyed first.
    std::unique_ptr<zelk::gpib::GpibDriver> driver;
    if (adapter) {
        const auto target = zelk::adapter::parseAdapterTarget(*adapter);
        if (const auto* error = std::get_if<zelk::adapter::TargetError>(&target)) {
            std::cerr << commandLine.program() << ": --adapter: " << error->text << '\n';
            // A malformed target ends the program here, before any driver or window is made.
            return kUsageError;
        }
        // Each failed choice of the board says why, as a missing driver library does.
        driver = std::make_unique<zelk::adapter::AdapterDriver>(
            zelk::adapter::streamTo(std::get<zelk::adapter::AdapterTarget>(target)),
            [program = commandLine.program()](const std::string& line) {
                // The callback holds its own copy of the program's name and flushes each line as
                // it comes.
                std::cerr << program << ": " << line << std::endl;
            });
    } else {
        driver = zelk::gpib::InstalledDriver::load(std::cerr);
    }
    // Stays null without --trace.
    std::unique_ptr<zelk::gpib::GpibDriver> traced;
    if (const auto& path = commandLine.trace()) {
        traced =
            zelk::trace::TracingDriver::toFile(commandLine.program(), *path, *driver, std::cerr);
    }
    zelk::panel::PanelExtras extras;
    extras.language = commandLine.language();
    // Valid only after the parse, which has filled the options the list is made from.
    extras.services = remoteOptions.services(std::cerr);
    // The panel works through the tracing driver when there is one, else on the driver directly.
    // Parsing left argc and argv unchanged, so the panel gets the full command line.
    return zelk::panel::runPanel(argc, argv, traced ? *traced : *driver, extras);
}
