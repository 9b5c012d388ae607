#pragma once

#include "controller/AxisProtocol.h"
#include "controller/MotionSequencer.h"
#include "controller/PanelPort.h"
#include "gpib/ControllerLink.h"
#include "gpib/GpibDriver.h"

namespace zelk::controller {

// The main window's handlers, free of any widget: the window forwards its events here and
// offers its controls through PanelPort.
class PanelLogic {
  public:
    PanelLogic(gpib::GpibDriver& driver, gpib::Pause& pause, PanelPort& panel)
        : panel_(panel), link(driver, pause, panel), protocol(link, panel),
          motion(link, protocol, panel) {}

    // Start-up state of the members.
    void Form_Load();
    // A selection in the board-number or address list: re-open, then re-select the axis.
    void cmbBoardOrAddress_Click();
    void cmbAxis_Click() { protocol.AxisSelect(); }
    void btnStop_Click() { motion.Stop(); }
    void btnClose_Click();
    // Every attempt to close the window; true when the close must be refused.
    bool Form_Unload();
    void Timer1_Timer() { protocol.Refresh(); }
    void btnSetPosition_Click();

  private:
    PanelPort& panel_;

  public:
    gpib::ControllerLink link;
    AxisProtocol protocol;
    MotionSequencer motion;
};

} // namespace zelk::controller
