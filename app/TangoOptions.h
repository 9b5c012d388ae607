#pragma once

#include "CommandLine.h"
#include "panel/RunPanel.h"

#include <optional>
#include <string>
#include <vector>

namespace zelk::app {

// The TANGO device both panels can serve, as options of their command line: --tango DEVICE,
// --tango-port [ADDR:]PORT and --tango-instance NAME. A database is used when TANGO_HOST is
// set. Where the program is built without TANGO, the options are not offered.
class TangoOptions {
  public:
    explicit TangoOptions(CommandLine& commandLine);

    // After parsing: adds the device's service when --tango was given. The command line has
    // checked each value; what they ask together is checked when the service starts.
    void addService(std::vector<panel::ServiceStart>& services) const;

  private:
    std::string program_;
    std::optional<std::string> device_;
    std::optional<std::string> port_;
    std::optional<std::string> instance_;
};

} // namespace zelk::app
