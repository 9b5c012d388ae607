#pragma once

#include "gpib/GpibDriver.h"
#include "gpib/PanelText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zelk::gpib {

// Where the link writes its connection failures (the panel's status field). Texts are UTF-8.
class StatusDisplay {
  public:
    StatusDisplay() = default;
    StatusDisplay(const StatusDisplay&) = delete;
    StatusDisplay& operator=(const StatusDisplay&) = delete;
    virtual ~StatusDisplay() = default;
    virtual void showStatus(std::string_view text) = 0;
};

// Connection failure texts.
inline constexpr std::string_view kNoBoardText =
    QT_TRANSLATE_NOOP("PanelText", "GPIBボードがありません");
inline constexpr std::string_view kConnectErrorText =
    QT_TRANSLATE_NOOP("PanelText", "GPIB接続エラー");
inline constexpr std::string_view kNoDeviceText =
    QT_TRANSLATE_NOOP("PanelText", "デバイスが見つかりません");

// What ends every command line on the bus, and what ends a text reply.
inline constexpr std::string_view kLineEnd = "\r\n";

// The one path to the motor controller: opens and closes the connection to one GPIB device,
// writes command lines, reads replies and offers the service-request primitives. Every driver
// call is followed at once by a copy of the calling thread's status word.
class ControllerLink {
  public:
    static constexpr int kTextReplySize = 256;
    static constexpr int kListenerTries = 10;
    static constexpr int kListenerPauseMs = 20;
    // A device whose status byte never reads 0 is polled at most this often before a move. The
    // poll that reads a request clears it, so a working controller reads 0 by the second poll;
    // the bound only keeps a faulty device from holding the press for ever.
    static constexpr int kSrqClearMaxPolls = 16;

    ControllerLink(GpibDriver& driver, Pause& pause, StatusDisplay& display)
        : driver_(driver), pause_(pause), display_(display) {}

    void GpibOpen(std::int16_t iBoardNo, std::int16_t iAddress);
    void GpibClose();
    bool GpibSend(std::string_view strCommand);
    bool GpibReceive(std::string& strData);
    bool GpibReceiveBinary(std::int16_t* iData, std::int32_t lCount);
    void SrqClear();
    std::int16_t SrqTest(std::int16_t iBoardNo);
    std::int16_t SerialPoll(std::int16_t iUnit);

    [[nodiscard]] bool errorSet() const { return ibsta < 0; }
    [[nodiscard]] bool connected() const { return iDevice != 0; }
    // The open device's descriptor (0 when none), which the wait for a move's end polls.
    [[nodiscard]] std::int16_t device() const { return iDevice; }
    // The status word of the last driver call, narrowed.
    [[nodiscard]] std::int16_t status() const { return ibsta; }

  private:
    // Narrows a driver result to 16 bits, keeping bit 15 (ERR) as the sign.
    static std::int16_t narrow(int value) { return static_cast<std::int16_t>(value); }
    void noteStatus() { ibsta = narrow(driver_.threadIbsta()); }

    GpibDriver& driver_;
    Pause& pause_;
    StatusDisplay& display_;
    std::int16_t iDevice = 0;
    std::int16_t iBoard = 0;
    std::int16_t ibsta = 0;
};

} // namespace zelk::gpib
