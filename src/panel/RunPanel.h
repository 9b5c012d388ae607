#pragma once

#include "controller/PanelLogic.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace zelk::panel {

// A window a program shows beside the panel: made once the application and the shown panel
// exist, destroyed before either; none when it returns null.
using CompanionWindow = std::function<std::unique_ptr<QWidget>(QWidget& panel)>;

// The whole program on a given driver: the application, the main window, the event loop.
int runPanel(int& argc, char** argv, controller::GpibDriver& driver,
             const CompanionWindow& companion = {});

} // namespace zelk::panel
