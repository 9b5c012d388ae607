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

// The whole program on a given driver: the application, the main window, the event loop. The
// windows are in the language asked for ("ja", "en"), else in the system's.
int runPanel(int& argc, char** argv, controller::GpibDriver& driver,
             const std::optional<std::string>& language = std::nullopt,
             const CompanionWindow& companion = {});

} // namespace zelk::panel
