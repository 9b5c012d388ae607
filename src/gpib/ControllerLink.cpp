#include "gpib/ControllerLink.h"

#include <bit>
#include <utility>

namespace zelk::gpib {

void ControllerLink::GpibOpen(std::int16_t iBoardNo, std::int16_t iAddress) {
    GpibClose();

    const std::string boardName = "GPIB" + std::to_string(iBoardNo);
    iBoard = narrow(driver_.ibfind(boardName.c_str()));
    noteStatus();
    if (errorSet()) {
        display_.showStatus(kNoBoardText);
        iBoard = 0;
        return;
    }

    // Automatic serial polling would swallow the controller's end-of-move request.
    driver_.ibconfig(iBoard, kIbcAutopoll, 0);
    noteStatus();

    iDevice = narrow(driver_.ibdev(iBoardNo, iAddress, kNoSad, kT1s, kEotOn, kEosWord));
    noteStatus();
    if (errorSet()) {
        display_.showStatus(kConnectErrorText);
        iDevice = 0;
        return;
    }

    short listener = 0;
    for (int tries = 0; tries < kListenerTries; ++tries) {
        listener = 0;
        driver_.ibln(iDevice, iAddress, kNoSad, &listener);
        noteStatus();
        if (listener != 0) {
            break;
        }
        pause_.pauseMs(kListenerPauseMs);
    }
    if (errorSet() || listener == 0) {
        display_.showStatus(kNoDeviceText);
        driver_.ibonl(iDevice, 0);
        noteStatus();
        iDevice = 0;
    }
}

void ControllerLink::GpibClose() {
    // The device goes offline before its board.
    if (iDevice != 0) {
        driver_.ibonl(iDevice, 0);
        noteStatus();
        iDevice = 0;
    }
    if (iBoard != 0) {
        driver_.ibonl(iBoard, 0);
        noteStatus();
        iBoard = 0;
    }
}

bool ControllerLink::GpibSend(std::string_view strCommand) {
    if (iDevice == 0) {
        return false;
    }
    std::string line(strCommand);
    line += kLineEnd;
    driver_.ibwrt(iDevice, line.data(), static_cast<long>(line.size()));
    noteStatus();
    return !errorSet();
}

bool ControllerLink::GpibReceive(std::string& strData) {
    if (iDevice == 0) {
        return false;
    }
    // What the read does not fill reads as blanks, never as an earlier reply.
    std::string buffer(kTextReplySize, ' ');
    driver_.ibrd(iDevice, buffer.data(), kTextReplySize);
    noteStatus();
    if (errorSet()) {
        return false;
    }
    strData = std::move(buffer);
    return true;
}

bool ControllerLink::GpibReceiveBinary(std::int16_t* iData, std::int32_t lCount) {
    if (iDevice == 0) {
        return false;
    }
    // The bytes land in the array's storage unconverted: byte 2k low, byte 2k+1 high of
    // element k. Bytes that do not arrive leave their elements as they were.
    static_assert(std::endian::native == std::endian::little);
    driver_.ibrd(iDevice, iData, lCount);
    noteStatus();
    return !errorSet();
}

void ControllerLink::SrqClear() {
    if (iDevice == 0) {
        return;
    }
    for (int polls = 0; polls < kSrqClearMaxPolls; ++polls) {
        const std::int16_t statusByte = SerialPoll(iDevice);
        if (errorSet() || statusByte == 0) {
            return;
        }
    }
}

std::int16_t ControllerLink::SrqTest(std::int16_t iBoardNo) {
    driver_.ibwait(iBoardNo, 0);
    noteStatus();
    return (ibsta & kSrqi) != 0 ? 1 : 0;
}

std::int16_t ControllerLink::SerialPoll(std::int16_t iUnit) {
    char statusByte = 0;
    driver_.ibrsp(iUnit, &statusByte);
    noteStatus();
    return static_cast<std::int16_t>(static_cast<unsigned char>(statusByte));
}

} // namespace zelk::gpib
