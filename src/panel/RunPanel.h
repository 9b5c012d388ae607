#pragma once

#include "controller/PanelLogic.h"
#include "remote/CommandCore.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zelk::panel {

// A window a program shows beside the panel: made once the application and the shown panel
// exist, destroyed before either; none when it returns null.
using CompanionWindow = std::function<std::unique_ptr<QWidget>(QWidget& panel)>;

// A remote service on the panel's command core (a socket server, a device of a control
// system): started once the window exists and before it shows, destroyed before it. A null
// result ends the program with status 1; the service has said why.
using ServiceStart = std::function<std::unique_ptr<QObject>(remote::CommandCore& core)>;

// What a program adds to the panel.
struct PanelExtras {
    // The panel drives a simulated controller: its title says so.
    bool simulated = false;
    CompanionWindow companion;
    // The windows' language as asked for ("ja", "en"); else the system's.
    std::optional<std::string> language;
    std::vector<ServiceStart> services;
};

// The whole program on a given driver: the application, the main window, the event loop.
int runPanel(int& argc, char** argv, controller::GpibDriver& driver,
             const PanelExtras& extras = {});

} // namespace zelk::panel
