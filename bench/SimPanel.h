#pragma once

#include "BenchSupport.h"
#include "panel/ZelkControl.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace zelk::bench {

// The real main window on the watched simulated bus, shown offscreen, as the simulator
// program builds it.
struct SimPanel {
    SimPanel(int& argc, char** argv);
    // Chooses a move style by clicking its option button.
    void chooseMoveStyle(int index);
    // Presses and releases a move button; in step style this returns when the wait is over.
    void pressAndRelease(int button);
    void press(int button);
    void release(int button);
    // Lets the events run until the stage of axis 1 stands still.
    void untilStageStands();

    QApplication app;
    WatchedBus bus;
    gpib::ThreadPause pause;
    panel::ZelkControl window{bus, pause};
};

// Notes when a control is enabled: the moment the panel is unlocked, for its last control.
class EnableWatch final : public QObject {
  public:
    explicit EnableWatch(QWidget& control) { control.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled()) {
            enabledAt = WallClock::now();
        }
        return false;
    }
    WallClock::time_point enabledAt{};
};

} // namespace zelk::bench
