#include "controller/PanelLogic.h"

#include "controller/Numbers.h"

namespace zelk::controller {

void PanelLogic::cmbBoardOrAddress_Click() {
    motion.whenIdle([this] {
        link.GpibOpen(static_cast<std::int16_t>(panel_.boardIndex()),
                      static_cast<std::int16_t>(panel_.addressIndex()));
        if (!link.connected()) {
            panel_.showPosition({}); // no position of a connection that is gone
        }
        selectAxis();
    });
}

void PanelLogic::cmbAxis_Click() {
    motion.whenIdle([this] { selectAxis(); });
}

void PanelLogic::selectAxis() {
    if (!link.connected()) {
        return;
    }
    link.GpibSend(protocol.AxisPrefix());
    motion.Refresh();
}

void PanelLogic::btnClose_Click() {
    btnStop_Click();
    panel_.closeWindow();
}

bool PanelLogic::Form_Unload() {
    if (motion.moving()) {
        return true;
    }
    motion.stopForExit(true); // a held jog stops before the connection closes
    link.GpibClose();
    motion.windowClosed();
    return false;
}

void PanelLogic::Form_Terminate() {
    motion.stopForExit(true);
    link.GpibClose();
    motion.windowClosed();
}

void PanelLogic::processExiting() {
    motion.stopForExit(false);
    link.GpibClose();
}

void PanelLogic::btnSetPosition_Click() {
    motion.whenIdle([this] {
        if (!link.connected()) {
            return;
        }
        const auto entry = panel_.askNewPosition();
        if (!entry) {
            return;
        }
        // The dialog has checked the entry against the bounds, so the value fits.
        if (const auto position = nearestInt32(leadingNumber(*entry))) {
            setPosition(*position);
        }
    });
}

void PanelLogic::setPosition(std::int32_t position) {
    protocol.PositionSet(position);
    motion.Refresh();
}

void PanelLogic::refresh() {
    if (link.connected()) {
        motion.Refresh();
    }
}

} // namespace zelk::controller
