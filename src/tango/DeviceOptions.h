#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace zelk::tango {

// How the panel's device is served, from the command line and the environment.
struct DeviceOptions {
    std::string program;  // the server's name: the executable's
    std::string device;   // domain/family/member
    std::string instance; // the server's instance
    // [ADDR:]PORT of the device's endpoint; loopback unless an address is given. Needed without
    // a database; with one, any free port is taken when it is left out.
    std::optional<std::string> port;
    bool database = false; // TANGO_HOST names a database server to register with
};

// The address and port the device listens on.
struct Endpoint {
    std::string address = "127.0.0.1";
    std::string port; // empty: any free port
};

// What is wrong with a device name, and with a --tango-port value; empty when nothing.
std::string deviceNameProblem(const std::string& name);
std::string portProblem(const std::string& port);

// Whether the options can be served together: the name, the endpoint, and a fixed port when
// there is no database; one line on `err` when not. A non-loopback endpoint is served, with
// one warning line.
bool checkOptions(const DeviceOptions& options, std::ostream& err);

// A --tango-port value; empty when it is not one.
std::optional<Endpoint> parseEndpoint(const std::string& text);
// The endpoint of checked options.
Endpoint endpointOf(const DeviceOptions& options);

} // namespace zelk::tango
