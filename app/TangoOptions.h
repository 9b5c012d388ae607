#pragma once

#include "CommandLine.h"
#include "panel/RunPanel.h"

#include <optional>
#include <string>
#include <vector>

namespace zelk::app {

// The TANGO device both panels can serve, as options of their command line: --tango DEVICE,
// --tango-port [ADDR:]PORT and --tango-instance NAME. A database is used when TANGO_HOST is
// set. The device is served by a module loaded only when --tango is given; where the
// program is built without TANGO, the options are not offered.
class TangoOptions {
  public:
    explicit TangoOptions(CommandLine& commandLine);
    // The command line's check of --tango refers to this object.
    TangoOptions(const TangoOptions&) = delete;
    TangoOptions& operator=(const TangoOptions&) = delete;

    // After parsing: adds the device's service when --tango was given. The command line has
    // checked each value; what they ask together is checked when the service starts.
    void addService(std::vector<panel::ServiceStart>& services) const;

  private:
    std::string program_;
    std::optional<std::string> device_;
    std::optional<std::string> port_;
    std::optional<std::string> instance_;
    // The loaded module's entry, once --tango was given (a pointer to the function).
    void* serve_ = nullptr;
};

} // namespace zelk::app
