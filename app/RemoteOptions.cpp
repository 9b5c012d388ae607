#include "RemoteOptions.h"

#include "scpi_socket/ScpiServer.h"

#include <iostream>

namespace zelk::app {
namespace {

constexpr int kUsageError = 2;

} // namespace

RemoteOptions::RemoteOptions(CommandLine& commandLine)
    : program_(commandLine.program()), tango_(commandLine) {
    commandLine.addValue(QStringLiteral("remote"), QStringLiteral("[ADDR:]PORT"),
                         QStringLiteral("Take SCPI commands on TCP port PORT (0: a free one), on "
                                        "loopback unless ADDR is given."),
                         remote_);
}

std::variant<std::vector<panel::ServiceStart>, int>
RemoteOptions::services(std::ostream& err) const {
    std::vector<panel::ServiceStart> services;
    if (remote_) {
        auto start = scpi::remoteService(*remote_, program_, err);
        if (const auto* error = std::get_if<std::string>(&start)) {
            err << program_ << ": --remote: " << *error << std::endl;
            return kUsageError;
        }
        services.push_back(std::get<scpi::ServiceStart>(std::move(start)));
    }
    if (!tango_.addService(services, err)) {
        return kUsageError;
    }
    return services;
}

} // namespace zelk::app
