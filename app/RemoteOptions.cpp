/*
 * Turns --remote and the TANGO options into the list of services the panel is to start. The
 * constructor registers the options, parsing fills remote_ and tango_, and only then is the list
 * from services meaningful; it is empty when none was asked for.
 */
#include "RemoteOptions.h"

#include "scpi_socket/ScpiServer.h"

#include <variant>

namespace zelk::app {
namespace {

// The reason is the address parser's own error text, so this check and services accept the same
// addresses.
QString checkListenAddress(const QString& value) {
    const auto at = scpi::parseListenAddress(value.toStdString());
    const auto* error = std::get_if<std::string>(&at);
    return error == nullptr ? QString() : QString::fromStdString(*error);
}

} // namespace

RemoteOptions::RemoteOptions(CommandLine& commandLine)
    : program_(commandLine.program()), tango_(commandLine) {
    commandLine.addValue(QStringLiteral("remote"), QStringLiteral("[ADDR:]PORT"),
                         QStringLiteral("Take SCPI commands on TCP port PORT (0: a free one), on "
                                        "loopback unless ADDR is given."),
                         remote_, checkListenAddress);
}

std::vector<panel::ServiceStart> RemoteOptions::services(std::ostream& log) const {
    std::vector<panel::ServiceStart> services;
    if (remote_) {
        // The command line has checked the address.
        const auto at = std::get<scpi::ListenAddress>(scpi::parseListenAddress(*remote_));
        services.push_back(scpi::scpiService(at, program_, log));
    }
    tango_.addService(services);
    return services;
}

} // namespace zelk::app
