#pragma once

#include "controller/PanelLogic.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zelk::panel {

// A window a program shows beside the panel: made once the application and the shown panel
// exist, destroyed before either; none when it returns null.
using CompanionWindow = std::function<std::unique_ptr<QWidget>(QWidget& panel)>;

// What a program adds to the panel.
struct PanelExtras {
    // The panel drives a simulated controller: its title says so.
    bool simulated = false;
    CompanionWindow companion;
    // The windows' language as asked for ("ja", "en"); else the system's.
    std::optional<std::string> language;
};

// The whole program on a given driver: the application, the main window, the event loop.
int runPanel(int& argc, char** argv, controller::GpibDriver& driver,
             const PanelExtras& extras = {});

} // namespace zelk::panel
