#include "sim/SimBus.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

namespace zelk::sim {
namespace {

using gpib::kCmpl;
using gpib::kEnd;
using gpib::kRqs;
using gpib::kSrqi;
using gpib::kTimo;

constexpr int kFirstDescriptor = 16;
constexpr int kBoardIndex = 0; // board 0 may be named by its index instead of a descriptor
constexpr std::string_view kBoardName = "GPIB0";
constexpr int kMaxTimeoutCode = 17;

bool validAddress(int pad, int sad) {
    return pad >= 0 && pad <= 30 && (sad == 0 || (sad >= 0x60 && sad <= 0x7E));
}

bool listensAt(int pad, int sad) {
    return pad == SimController::kAddress && sad == 0;
}

} // namespace

SimBus::SimBus(std::shared_ptr<Clock> clock, std::chrono::milliseconds readTimeout)
    : controller_(std::move(clock)), readTimeout_(readTimeout) {}

bool SimBus::isBoard(int ud) const {
    if (ud == kBoardIndex) {
        return true;
    }
    const auto it = units_.find(ud);
    return it != units_.end() && it->second.board;
}

const SimBus::Unit* SimBus::device(int ud) const {
    const auto it = units_.find(ud);
    return it != units_.end() && !it->second.board ? &it->second : nullptr;
}

int SimBus::open(const Unit& unit) {
    // Like a driver's descriptor table, the lowest free descriptor is handed out again.
    int ud = kFirstDescriptor;
    while (units_.contains(ud)) {
        ++ud;
    }
    units_.emplace(ud, unit);
    return descriptor(ud);
}

// A talker that never answers holds the read until the device's time-out has passed.
int SimBus::timeOut() {
    std::this_thread::sleep_for(readTimeout_);
    return fail(gpib::kEabo, kTimo);
}

int SimBus::ibfind(const char* name) {
    if (name == nullptr || kBoardName != name) {
        return noDescriptor(gpib::kEdvr);
    }
    return open(Unit{true, 0, 0, false, 0});
}

// Only automatic serial polling is configurable here; it is accepted and has no effect, since
// the bus never polls by itself.
int SimBus::ibconfig(int ud, int option, int /*value*/) {
    if (!known(ud)) {
        return fail(gpib::kEdvr);
    }
    return option == gpib::kIbcAutopoll ? finish(kCmpl) : fail(gpib::kEarg);
}

int SimBus::ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    if (board != kBoardIndex) {
        return noDescriptor(gpib::kEneb);
    }
    if (!validAddress(pad, sad) || tmo < 0 || tmo > kMaxTimeoutCode) {
        return noDescriptor(gpib::kEarg);
    }
    return open(Unit{false, pad, sad, eot != 0, eos});
}

int SimBus::ibln(int ud, int pad, int sad, short* listener) {
    if (!known(ud)) {
        return fail(gpib::kEdvr);
    }
    if (!validAddress(pad, sad) || listener == nullptr) {
        return fail(gpib::kEarg);
    }
    *listener = listensAt(pad, sad) ? 1 : 0;
    return finish(kCmpl);
}

int SimBus::ibonl(int ud, int online) {
    if (!known(ud)) {
        return fail(gpib::kEdvr);
    }
    if (online == 0 && ud != kBoardIndex) {
        units_.erase(ud);
    }
    return finish(kCmpl);
}

int SimBus::ibwrt(int ud, const void* data, long count) {
    const Unit* unit = device(ud);
    if (unit == nullptr) {
        return fail(gpib::kEdvr);
    }
    if (data == nullptr || count < 0) {
        return fail(gpib::kEarg);
    }
    // Nobody listening at the address makes the write fail at once.
    if (!listensAt(unit->pad, unit->sad)) {
        return fail(gpib::kEnol);
    }
    controller_.receive(
        std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(count)),
        unit->eot);
    return finish(kCmpl);
}

int SimBus::ibrd(int ud, void* buffer, long count) {
    const Unit* unit = device(ud);
    if (unit == nullptr) {
        return fail(gpib::kEdvr);
    }
    if (buffer == nullptr || count < 0) {
        return fail(gpib::kEarg);
    }
    if (!listensAt(unit->pad, unit->sad) || controller_.pendingReply().empty()) {
        return timeOut();
    }
    const std::string_view reply = controller_.pendingReply();
    const std::size_t limit = std::min(reply.size(), static_cast<std::size_t>(count));
    std::size_t taken = 0;
    bool ended = false;
    while (taken < limit && !ended) {
        ended = gpib::endsRead(unit->eos, static_cast<unsigned char>(reply[taken]));
        ++taken;
    }
    // The controller sends EOI with the last byte of each reply.
    ended = ended || taken == reply.size();
    std::memcpy(buffer, reply.data(), taken);
    controller_.consumeReply(taken);
    return finish(ended ? kCmpl | kEnd : kCmpl);
}

int SimBus::ibrsp(int ud, char* statusByte) {
    const Unit* unit = device(ud);
    if (unit == nullptr) {
        return fail(gpib::kEdvr);
    }
    if (statusByte == nullptr) {
        return fail(gpib::kEarg);
    }
    if (!listensAt(unit->pad, unit->sad)) {
        return timeOut();
    }
    *statusByte = static_cast<char>(controller_.serialPoll());
    return finish(kCmpl);
}

// Only the empty mask is served: it brings the status up to date and returns at once.
int SimBus::ibwait(int ud, int mask) {
    if (mask != 0) {
        return fail(gpib::kEarg);
    }
    if (isBoard(ud)) {
        return finish(controller_.requestingService() ? kCmpl | kSrqi : kCmpl);
    }
    const Unit* unit = device(ud);
    if (unit == nullptr) {
        return fail(gpib::kEdvr);
    }
    const bool requests = listensAt(unit->pad, unit->sad) && controller_.requestingService();
    return finish(requests ? kCmpl | kRqs : kCmpl);
}

} // namespace zelk::sim
