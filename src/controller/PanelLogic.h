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
// offers its controls through PanelPort.
class PanelLogic {
  public:
    PanelLogic(GpibDriver& driver, Pause& pause, PanelPort& panel)
        : panel_(panel), link(driver, pause, panel), protocol(link, panel),
          motion(link, protocol, panel) {}

    // A selection in the board-number or address list: re-open, then re-select the axis.
    void cmbBoardOrAddress_Click();
    void cmbAxis_Click();
    void btnMove_MouseDown(int index) { motion.btnMove_MouseDown(index); }
    void btnMove_MouseUp(int index) { motion.btnMove_MouseUp(index); }
    void btnMove_HoldLost(int index) { motion.btnMove_HoldLost(index); }
    void btnStop_Click() { motion.Stop(); }
    void btnClose_Click();
    // Every attempt to close the window; true when the close must be refused.
    bool Form_Unload();
    void Timer1_Timer() { motion.Timer1_Timer(); }
    void btnSetPosition_Click();
    // A termination request from outside (a signal): stop what this panel set moving, take
    // the connection offline and give up the window, whatever is awaited.
    void Form_Terminate();
    // The process is exiting under the panel's feet (the display went away): only the bus is
    // touched, no window.
    void processExiting();

    // A step move or origin return is awaited.
    [[nodiscard]] bool moving() const { return motion.moving(); }

    // What a remote service needs beside the handlers: the motion's state, the refresh, the
    // gate that keeps commands out of a refresh, and the set-position dialog's effect.
    [[nodiscard]] const MotionSequencer& sequencer() const { return motion; }
    [[nodiscard]] bool connected() const { return link.connected(); }
    void whenIdle(std::function<void()> action) { motion.whenIdle(std::move(action)); }
    // One refresh, when a connection is open.
    void refresh();
    // The position counter gets `position` (within the dialog's bounds), then a refresh.
    void setPosition(std::int32_t position);

  private:
    // Sends the axis designator and refreshes, when a connection is open.
    void selectAxis();

    PanelPort& panel_;
    gpib::ControllerLink link;
    AxisProtocol protocol;
    MotionSequencer motion;
};

} // namespace zelk::controller
