#include "tango/TangoModule.h"

#include "tango/TangoService.h"

extern "C" QObject* zelk_tango_serve_device(zelk::remote::CommandCore& core,
                                            const zelk::tango::DeviceOptions& options,
                                            std::ostream& err) {
    return zelk::tango::serveDevice(core, options, err).release();
}

// The entry has the type the program loads it as.
static_assert(std::is_same_v<decltype(&zelk_tango_serve_device), zelk::tango::ServeDevice>);
