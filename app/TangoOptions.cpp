#include "TangoOptions.h"

#ifdef ZELK_WITH_TANGO
#include "tango/TangoModule.h"

#include <QObject>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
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

// The module's file: beside the executable in the build tree, else where it is installed, in
// the library directory of the executable's prefix. Both are absolute: no search of the working
// directory or the library path; empty when the executable's directory is not known.
std::string modulePath() {
    std::error_code error;
    const auto directory = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error || !directory.is_absolute()) {
        return {};
    }
    const auto beside = directory / tango::kModuleFile;
    if (std::filesystem::exists(beside, error)) {
        return beside.string();
    }
    return (directory / ZELK_TANGO_MODULE_DIR / tango::kModuleFile).lexically_normal().string();
}

// Loads the device's module; its entry, or null with why not in `why`.
void* loadModule(std::string& why) {
    const std::string path = modulePath();
    if (path.empty()) {
        why = "the TANGO module cannot be found: the executable's directory is not known";
        return nullptr;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = module != nullptr ? dlsym(module, tango::kServeDeviceSymbol) : nullptr;
    if (entry == nullptr) {
        const char* error = dlerror();
        why =
            "the TANGO module cannot be loaded: " + (error != nullptr ? std::string(error) : path);
        return nullptr;
    }
    return entry;
}

} // namespace

TangoOptions::TangoOptions(CommandLine& commandLine) : program_(commandLine.program()) {
    // The module is loaded with the device's name, so that a panel that cannot serve it stops
    // as for a bad option, before any window.
    commandLine.addValue("tango", "DEVICE",
                         "Serve the controller as the TANGO device DEVICE (domain/family/member); "
                         "registered with the database when TANGO_HOST is set.",
                         device_, [this](const QString& value) {
                             std::string why = tango::deviceNameProblem(value.toStdString());
                             if (why.empty()) {
                                 serve_ = loadModule(why);
                             }
                             return QString::fromStdString(why);
                         });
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
    const auto serve = reinterpret_cast<tango::ServeDevice>(serve_);
    services.emplace_back([options, serve](remote::CommandCore& core) {
        return std::unique_ptr<QObject>(serve(core, options, std::cerr));
    });
}

#else

TangoOptions::TangoOptions(CommandLine& commandLine) : program_(commandLine.program()) {}

void TangoOptions::addService(std::vector<panel::ServiceStart>&) const {}

#endif

} // namespace zelk::app
