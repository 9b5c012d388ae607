/*
 * Turns the device's option texts into an endpoint and words what is wrong with them. checkOptions
 * tests the name first, then the port, and stops at the first problem; an empty problem text means
 * the value is valid. endpointOf parses the port text again without testing the result, so it may
 * only follow a checkOptions that returned true.
 */
#include "tango/DeviceOptions.h"

#include <arpa/inet.h>
#include <cctype>
#include <ostream>

namespace zelk::tango {
namespace {

bool validDeviceName(const std::string& name) {
    int slashes = 0;
    // Starting as if after a slash makes a leading slash fail like a doubled one: both would leave
    // an empty part.
    char before = '/';
    for (const char c : name) {
        const bool plain =
            std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
        if (c == '/') {
            if (before == '/') {
                return false;
            }
            ++slashes;
        } else if (!plain) {
            return false;
        }
        before = c;
    }
    return slashes == 2 && before != '/';
}

bool loopback(const std::string& address) {
    return address.rfind("127.", 0) == 0;
}

} // namespace

std::optional<Endpoint> parseEndpoint(const std::string& text) {
    Endpoint endpoint;
    std::string port = text;
    // Without a colon the whole text is the port and the address keeps its loopback default.
    // ":10000" sets an empty address, which inet_pton refuses.
    if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        endpoint.address = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    in_addr parsed{};
    // The length and digit tests come before std::stoi, which would throw on other text or on a
    // number too large for int.
    if (inet_pton(AF_INET, endpoint.address.c_str(), &parsed) != 1 || port.empty() ||
        port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) > 65535) {
        return std::nullopt;
    }
    // Going through a number drops leading zeros, so "000" becomes "0" and the comparisons with
    // "0" elsewhere hold.
    endpoint.port = std::to_string(std::stoi(port));
    return endpoint;
}

Endpoint endpointOf(const DeviceOptions& options) {
    Endpoint endpoint;
    if (options.port) {
        endpoint = *parseEndpoint(*options.port);
    }
    if (endpoint.port == "0") {
        endpoint.port.clear();
    }
    return endpoint;
}

std::string deviceNameProblem(const std::string& name) {
    return validDeviceName(name) ? std::string()
                                 : "a device name is domain/family/member, such as zelk/motor/1";
}

std::string portProblem(const std::string& port) {
    return parseEndpoint(port) ? std::string() : "[ADDR:]PORT, such as 10000 or 192.0.2.5:10000";
}

bool checkOptions(const DeviceOptions& options, std::ostream& err) {
    const auto fail = [&](const std::string& option, const std::string& problem) {
        err << options.program << ": " << option << ": " << problem << "\n";
        return false;
    };
    if (const auto problem = deviceNameProblem(options.device); !problem.empty()) {
        return fail("--tango", problem);
    }
    if (!options.port) {
        return options.database ||
               fail("--tango", "needs --tango-port PORT when TANGO_HOST names no database");
    }
    if (const auto problem = portProblem(*options.port); !problem.empty()) {
        return fail("--tango-port", problem);
    }
    const Endpoint endpoint = *parseEndpoint(*options.port);
    // Port 0 passes only with a database; endpointOf then turns it into the empty port.
    if (!options.database && endpoint.port == "0") {
        return fail("--tango-port", "0 (any free port) needs a database to tell clients the port");
    }
    if (!loopback(endpoint.address)) {
        err << options.program << ": warning: the TANGO device takes commands from every host "
            << "that reaches " << endpoint.address << "; TANGO has no authentication\n";
    }
    return true;
}

} // namespace zelk::tango
