#pragma once

#include "CommandLine.h"
#include "TangoOptions.h"
#include "panel/RunPanel.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zelk::app {

// The remote services both panels offer, as options of their command line: the SCPI socket
// and the TANGO device.
class RemoteOptions {
  public:
    explicit RemoteOptions(CommandLine& commandLine);

    // After parsing: the services to start, or the exit status of a value that is wrong (after
    // one line on `err`).
    std::variant<std::vector<panel::ServiceStart>, int> services(std::ostream& err) const;

  private:
    std::string program_;
    std::optional<std::string> remote_;
    TangoOptions tango_;
};

} // namespace zelk::app
