#pragma once

#include "CommandLine.h"
#include "TangoOptions.h"
#include "panel/RunPanel.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace zelk::app {

// The remote services both panels offer, as options of their command line: the SCPI socket
// and the TANGO device.
class RemoteOptions {
  public:
    explicit RemoteOptions(CommandLine& commandLine);

    // After parsing: the services the options asked for; their lines go to `log`.
    [[nodiscard]] std::vector<panel::ServiceStart> services(std::ostream& log) const;

  private:
    std::string program_;
    std::optional<std::string> remote_;
    TangoOptions tango_;
};

} // namespace zelk::app
