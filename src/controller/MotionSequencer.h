#pragma once

#include "controller/AxisProtocol.h"
#include "controller/PanelPort.h"
#include "gpib/ControllerLink.h"

#include <cstdint>
#include <string_view>

namespace zelk::controller {

// What the move buttons do in each move style: the entry checks, the lines sent, the panel
// lock during an awaited move and the wait for the controller's end-of-move request.
class MotionSequencer {
  public:
    static constexpr int kJogRefreshMs = 50;
    static constexpr int kAwaitRefreshMs = 200;

    MotionSequencer(gpib::ControllerLink& link, AxisProtocol& protocol, PanelPort& panel)
        : link_(link), protocol_(protocol), panel_(panel) {}

    void btnMove_MouseDown(int index);
    void btnMove_MouseUp(int index);
    // A hold of a move button that ended without its release (the release was lost). In
    // continuous style it stops the jog as the release would; otherwise nothing starts.
    void btnMove_HoldLost(int index);
    void Stop();
    void MotionWait();
    // The window has closed for good: a wait still on the stack ends without touching it.
    void windowClosed() { bClosed = true; }

    bool bMoving = false;
    bool bStopRequest = false;
    bool bClosed = false;

  private:
    // Runs the checks of the given entries in the fixed order; the first failure shows its
    // message and gives false.
    bool entriesPass(std::size_t checks);

    gpib::ControllerLink& link_;
    AxisProtocol& protocol_;
    PanelPort& panel_;
};

} // namespace zelk::controller
