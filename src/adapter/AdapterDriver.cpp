#include "adapter/AdapterDriver.h"

#include "adapter/AdapterProtocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <utility>

namespace zelk::adapter {
namespace {

using gpib::kCmpl;
using gpib::kEabo;
using gpib::kEarg;
using gpib::kEdvr;
using gpib::kEnd;
using gpib::kEneb;
using gpib::kSrqi;
using gpib::kTimo;

constexpr std::string_view kBoardName = "GPIB0";
constexpr int kBoardIndex = 0; // board 0 may be named by its index instead of a descriptor
constexpr int kMaxTimeoutCode = 17;

// Controller, no read after a write, EOI with the last byte, no end bytes added by the
// adapter (the link ends its lines itself), and no end-of-transmission byte in replies.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kSetUp{{
    {"mode", "1"},
    {"auto", "0"},
    {"eoi", "1"},
    {"eos", "3"},
    {"eot_enable", "0"},
}};

Deadline after(int ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

bool validAddress(int pad, int sad) {
    return pad >= 0 && pad <= 30 && (sad == 0 || (sad >= 0x60 && sad <= 0x7E));
}

std::string addressText(int pad, int sad) {
    return sad == 0 ? std::to_string(pad) : std::to_string(pad) + " " + std::to_string(sad);
}

// An answer of the adapter without its line end and blanks.
std::string_view trimmed(std::string_view answer) {
    const auto first = answer.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = answer.find_last_not_of(" \t\r\n");
    return answer.substr(first, last - first + 1);
}

// A decimal number from 0 to `max`, and nothing else.
std::optional<int> number(std::string_view answer, int max) {
    const std::string_view digits = trimmed(answer);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        value < 0 || value > max) {
        return std::nullopt;
    }
    return value;
}

} // namespace

AdapterDriver::AdapterDriver(std::unique_ptr<ByteStream> stream) : stream_(std::move(stream)) {}

bool AdapterDriver::isBoard(int ud) const {
    return board_ && (ud == kBoardIndex || ud == *board_);
}

const AdapterDriver::Device* AdapterDriver::device(int ud) const {
    const auto it = devices_.find(ud);
    return it != devices_.end() ? &it->second : nullptr;
}

int AdapterDriver::allocate() {
    int ud = kFirstDescriptor;
    while (devices_.contains(ud) || board_ == ud) {
        ++ud;
    }
    return ud;
}

void AdapterDriver::closeBoard() {
    lose();
    board_.reset();
}

void AdapterDriver::lose() {
    stream_->close();
    sent_.clear();
    received_.clear();
    surplus_.clear();
}

// A line here is one that made no sense.
int AdapterDriver::failReply(Reply reply) {
    return reply == Reply::Timeout ? fail(kTimo, kEabo) : fail(0, kEdvr);
}

bool AdapterDriver::send(std::string_view bytes) {
    if (!stream_->isOpen()) {
        return false;
    }
    if (!stream_->write(bytes, after(kAdapterAnswerMs))) {
        lose();
        return false;
    }
    return true;
}

bool AdapterDriver::setting(std::string_view name, const std::string& value) {
    const auto it = sent_.find(name);
    if (it != sent_.end() && it->second == value) {
        return true;
    }
    std::string command = "++";
    command.append(name).append(" ").append(value) += kHostEnd;
    if (!send(command)) {
        return false;
    }
    sent_.insert_or_assign(std::string(name), value);
    return true;
}

bool AdapterDriver::address(const Device& dev) {
    const std::string text = addressText(dev.pad, dev.sad);
    const auto it = sent_.find("addr");
    if (it == sent_.end() || it->second != text) {
        surplus_.clear(); // it was another device's
    }
    return setting("addr", text);
}

void AdapterDriver::discardStale() {
    received_.clear();
    if (stream_->isOpen() && stream_->read(received_, std::chrono::steady_clock::now()) < 0) {
        lose();
    }
    received_.clear();
}

AdapterDriver::Reply AdapterDriver::readUntil(char end, std::string& line, Deadline deadline) {
    line.clear();
    for (;;) {
        const auto at = received_.find(end);
        if (at != std::string::npos) {
            line.assign(received_, 0, at + 1);
            received_.erase(0, at + 1);
            return Reply::Line;
        }
        if (received_.size() > kMaxReply) {
            received_.clear();
            return Reply::Nonsense;
        }
        const long count = stream_->read(received_, deadline);
        if (count < 0) {
            lose();
            return Reply::Failed;
        }
        if (count == 0) {
            line = std::exchange(received_, {});
            return Reply::Timeout;
        }
    }
}

AdapterDriver::Reply AdapterDriver::ask(std::string_view command, std::string& answer, int waitMs,
                                        char end) {
    discardStale();
    if (!send(command)) {
        return Reply::Failed;
    }
    return readUntil(end, answer, after(waitMs));
}

int AdapterDriver::ibfind(const char* name) {
    closeBoard();
    if (name == nullptr || kBoardName != name) {
        return failDescriptor(kEneb);
    }
    if (!stream_->open(after(kOpenMs))) {
        return failDescriptor(kEdvr);
    }
    for (const auto& [setName, value] : kSetUp) {
        if (!setting(setName, std::string(value))) {
            return failDescriptor(kEdvr);
        }
    }
    // Whatever answers the version query is an adapter; silence means nothing is there.
    std::string version;
    if (ask("++ver\n", version, kAdapterAnswerMs) != Reply::Line) {
        lose();
        return failDescriptor(kEdvr);
    }
    board_ = allocate();
    done(kCmpl);
    return *board_;
}

int AdapterDriver::ibconfig(int ud, int /*option*/, int /*value*/) {
    // Nothing to configure: the adapter never polls by itself.
    if (!isBoard(ud) && device(ud) == nullptr) {
        return fail(0, kEarg);
    }
    return done(kCmpl);
}

int AdapterDriver::ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
    if (board != kBoardIndex || !board_) {
        return failDescriptor(kEneb);
    }
    // The adapter reads up to an end byte; a read to EOI alone it cannot report as ended.
    if (!validAddress(pad, sad) || tmo < 0 || tmo > kMaxTimeoutCode ||
        (eos & gpib::kEosReos) == 0) {
        return failDescriptor(kEarg);
    }
    const Device dev{pad, sad, readTimeoutMs(tmo), eot != 0, static_cast<char>(eos & 0xFF)};
    if (!address(dev)) {
        return failDescriptor(kEdvr);
    }
    const int ud = allocate();
    devices_.emplace(ud, dev);
    done(kCmpl);
    return ud;
}

int AdapterDriver::ibln(int ud, int pad, int sad, short* listener) {
    if ((!isBoard(ud) && device(ud) == nullptr) || !validAddress(pad, sad) || listener == nullptr) {
        return fail(0, kEarg);
    }
    // A serial poll that gets an answer in time proves a device at the address.
    std::string answer;
    if (!setting("read_tmo_ms", std::to_string(kListenCheckMs))) {
        return fail(0, kEdvr);
    }
    const Reply reply = ask("++spoll " + addressText(pad, sad) + kHostEnd, answer,
                            kListenCheckMs + kRoundTripMarginMs);
    if (reply == Reply::Timeout) {
        *listener = 0;
        return done(kCmpl);
    }
    if (reply != Reply::Line || !number(answer, 255)) {
        return failReply(reply);
    }
    *listener = 1;
    return done(kCmpl);
}

int AdapterDriver::ibonl(int ud, int online) {
    if (isBoard(ud)) {
        if (online == 0) {
            closeBoard();
        }
        return done(kCmpl);
    }
    if (device(ud) == nullptr) {
        return fail(0, kEarg);
    }
    if (online == 0) {
        devices_.erase(ud);
        surplus_.clear();
    }
    return done(kCmpl);
}

int AdapterDriver::ibwrt(int ud, const void* data, long count) {
    const Device* dev = device(ud);
    if (dev == nullptr || data == nullptr || count < 0) {
        return fail(0, kEarg);
    }
    // A new command makes the device drop what was left of its last reply.
    surplus_.clear();
    const std::string_view bytes(static_cast<const char*>(data), static_cast<std::size_t>(count));
    if (!address(*dev) || !setting("eoi", dev->eot ? "1" : "0") || !send(dataLine(bytes))) {
        return fail(0, kEdvr);
    }
    return done(kCmpl);
}

int AdapterDriver::ibrd(int ud, void* buffer, long count) {
    const Device* dev = device(ud);
    if (dev == nullptr || buffer == nullptr || count < 0) {
        return fail(0, kEarg);
    }
    if (!address(*dev)) {
        return fail(0, kEdvr);
    }
    std::string reply = std::exchange(surplus_, {});
    Reply result = Reply::Line;
    if (reply.empty()) {
        if (!setting("read_tmo_ms", std::to_string(dev->timeoutMs))) {
            return fail(0, kEdvr);
        }
        const auto endCode = static_cast<unsigned char>(dev->endByte);
        result = ask("++read " + std::to_string(endCode) + kHostEnd, reply,
                     dev->timeoutMs + kRoundTripMarginMs, dev->endByte);
    }
    if (result == Reply::Nonsense || result == Reply::Failed) {
        return failReply(result);
    }
    // Like a device's reply on the bus, what the read does not take waits for the next read.
    const std::size_t taken = std::min(reply.size(), static_cast<std::size_t>(count));
    std::memcpy(buffer, reply.data(), taken);
    if (result == Reply::Timeout) {
        return failReply(result);
    }
    surplus_ = reply.substr(taken);
    return done(surplus_.empty() ? kCmpl | kEnd : kCmpl);
}

int AdapterDriver::ibrsp(int ud, char* statusByte) {
    const Device* dev = device(ud);
    if (dev == nullptr || statusByte == nullptr) {
        return fail(0, kEarg);
    }
    if (!setting("read_tmo_ms", std::to_string(dev->timeoutMs))) {
        return fail(0, kEdvr);
    }
    std::string answer;
    const Reply reply = ask("++spoll " + addressText(dev->pad, dev->sad) + kHostEnd, answer,
                            dev->timeoutMs + kRoundTripMarginMs);
    const std::optional<int> polled = reply == Reply::Line ? number(answer, 255) : std::nullopt;
    if (!polled) {
        return failReply(reply);
    }
    *statusByte = static_cast<char>(*polled);
    return done(kCmpl);
}

int AdapterDriver::ibwait(int ud, int mask) {
    // Only the empty mask is served: it brings the status up to date and returns at once.
    if (mask != 0 || (!isBoard(ud) && device(ud) == nullptr)) {
        return fail(0, kEarg);
    }
    if (!isBoard(ud)) {
        return done(kCmpl);
    }
    std::string answer;
    const Reply reply = ask("++srq\n", answer, kAdapterAnswerMs);
    const std::optional<int> line = reply == Reply::Line ? number(answer, 1) : std::nullopt;
    if (!line) {
        return failReply(reply);
    }
    return done(*line == 1 ? kCmpl | kSrqi : kCmpl);
}

} // namespace zelk::adapter
