#include "adapter/AdapterKind.h"

#include <algorithm>
#include <array>

namespace zelk::adapter {
namespace {

constexpr std::array<AdapterKind, 3> kKinds{{
    // The manual's adapter: "++savecfg" is on at power-up and writes every change.
    {"Prologix", true, ReadForm::EndByte, 0, true},
    // The open firmware for Arduino boards (from its version 0.53.02 on for "++read N"; its
    // reads end at EOI under "++eoi 1" in every version).
    {"AR488", false, ReadForm::EndOfRecord, 1, false},
    // Anything else answers the manual's commands; whether "++savecfg" would write is unknown.
    {"", false, ReadForm::EndByte, 0, true},
}};

} // namespace

const AdapterKind& adapterKind(std::string_view version) {
    return *std::find_if(kKinds.begin(), kKinds.end(), [version](const AdapterKind& kind) {
        return kind.versionMark.empty() || version.find(kind.versionMark) != std::string_view::npos;
    });
}

int endOfRecordCode(char endByte) {
    // "++eor" 2 is LF alone, 1 is CR alone; the other codes are pairs and ETX.
    if (endByte == '\n') {
        return 2;
    }
    if (endByte == '\r') {
        return 1;
    }
    return -1;
}

} // namespace zelk::adapter
