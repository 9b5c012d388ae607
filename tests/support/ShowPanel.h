#pragma once

#include "panel/ZelkControl.h"

#include <QStringList>

#include <memory>

namespace zelk::test {

// The real main window on `driver`, its start-up run and shown (offscreen in the tests); the
// messages it would show in a modal box are kept in `messages` instead.
inline std::unique_ptr<panel::ZelkControl> showPanel(gpib::GpibDriver& driver, gpib::Pause& pause,
                                                     QStringList& messages) {
    auto window = std::make_unique<panel::ZelkControl>(driver, pause);
    window->setMessagePresenter([&messages](const QString& text) { messages << text; });
    window->show();
    return window;
}

} // namespace zelk::test
