#include "TangoOptions.h"

#ifdef ZELK_WITH_TANGO
#include "tango/TangoService.h"

#include <cstdlib>
#include <iostream>
#endif

namespace zelk::app {

#ifdef ZELK_WITH_TANGO

namespace {

// A check of the command line from one of the device's own.
CommandLine::Check checkWith(std::string (*problem)(const std::string&)) {
    return [problem](const QString& value) {
        return QString::fromStdString(problem(value.toStdString()));
    };
}

} // namespace

TangoOptions::TangoOptions(CommandLine& commandLine) : program_(commandLine.program()) {
    commandLine.addValue("tango", "DEVICE",
                         "Serve the controller as the TANGO device DEVICE (domain/family/member); "
                         "registered with the database when TANGO_HOST is set.",
                         device_, checkWith(tango::deviceNameProblem));
    commandLine.addValue("tango-port", "[ADDR:]PORT",
                         "The TANGO device's port, on 127.0.0.1 unless ADDR is given; needed "
                         "without a database.",
                         port_, checkWith(tango::portProblem));
    commandLine.addValue("tango-instance", "NAME", "The instance of the TANGO server (default 1).",
                         instance_);
}

void TangoOptions::addService(std::vector<panel::ServiceStart>& services) const {
    if (!device_) {
        return;
    }
    const char* tangoHost = std::getenv("TANGO_HOST");
    tango::DeviceOptions options{program_, *device_, instance_.value_or("1"), port_,
                                 tangoHost != nullptr && *tangoHost != '\0'};
    services.emplace_back([options](remote::CommandCore& core) {
        return tango::serveDevice(core, options, std::cerr);
    });
}

#else

TangoOptions::TangoOptions(CommandLine& commandLine) : program_(commandLine.program()) {}

void TangoOptions::addService(std::vector<panel::ServiceStart>&) const {}

#endif

} // namespace zelk::app
