#pragma once

#include "controller/AxisProtocol.h"
#include "controller/MotionSequencer.h"
#include "controller/PanelPort.h"
#include "gpib/ControllerLink.h"
#include "gpib/GpibDriver.h"

namespace zelk::controller {

// The bus the panel logic is built on, as the windows above it name it: the driver seam, the
// pause of the listener check and the pause of a real program.
using gpib::GpibDriver;
using gpib::Pause;
using gpib::ThreadPause;

// The main window's handlers, free of any widget: the window forwards its events here and
// offers its controls through PanelPort. The handlers keep the names of the form's events.
class PanelLogic {
  public:
    PanelLogic(GpibDriver& driver, Pause& pause, PanelPort& panel)
        : panel_(panel), link_(driver, pause, panel), protocol_(link_, panel),
          motion_(link_, protocol_, panel, pause) {}

    // A selection in the board-number or address list: re-open, then re-select the axis.
    void cmbBoardOrAddress_Click();
    void cmbAxis_Click();
    void btnMove_MouseDown(int index) { motion_.press(index); }
    void btnMove_MouseUp(int index) { motion_.release(index); }
    void btnMove_HoldLost(int index) { motion_.holdLost(index); }
    void btnStop_Click() { motion_.stop(); }
    void btnClose_Click();
    // Every attempt to close the window; true when the close must be refused.
    bool Form_Unload();
    void Timer1_Timer() { motion_.tick(); }
    void btnSetPosition_Click();
    // A termination request from outside (a signal): stop what this panel set moving, take
    // the connection offline and give up the window, whatever is awaited.
    void Form_Terminate();
    // The process is exiting under the panel's feet (the display went away): only the bus is
    // touched, no window.
    void processExiting();

    // What the axis is doing as far as this panel set it going.
    [[nodiscard]] Motion motion() const { return motion_.motion(); }
    // A step move or origin return is awaited.
    [[nodiscard]] bool moving() const { return motion_.moving(); }

    // What a remote service needs beside the handlers: the motion's state, the refresh, the
    // gate that keeps commands out of a refresh, and the set-position dialog's effect.
    [[nodiscard]] const MotionSequencer& sequencer() const { return motion_; }
    [[nodiscard]] bool connected() const { return link_.connected(); }
    // Runs `action` now or right after the refresh in progress. A Stop does not drop it (its
    // caller learns of the Stop by the stop count), and, unlike a change of target, it does not
    // stop a held jog.
    void whenIdle(std::function<void()> action) {
        motion_.whenIdle(RefreshGate::Action::Remote, std::move(action));
    }
    // One refresh, when a connection is open.
    void refresh();
    // The position counter gets `position` (within the dialog's bounds), then a refresh.
    void setPosition(std::int32_t position);

  private:
    // Sends the axis designator and refreshes, when a connection is open.
    void selectAxis();
    // The one path that ends the program's hold on the bus (a close, a termination): the stop,
    // one refresh, the connection offline, nothing deferred left.
    void shutDown();

    PanelPort& panel_;
    gpib::ControllerLink link_;
    AxisProtocol protocol_;
    MotionSequencer motion_;
};

} // namespace zelk::controller
