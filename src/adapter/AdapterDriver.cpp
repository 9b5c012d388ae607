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
using Clock = std::chrono::steady_clock;

constexpr std::string_view kBoardName = "GPIB0";
constexpr int kBoardIndex = 0; // board 0 may be named by its index instead of a descriptor
constexpr int kMaxTimeoutCode = 17;
constexpr int kHighestPad = 30;
constexpr int kWriteMs = 1000;
// "++addr NN\n++addr\n++ver\n": the longest synchronising query.
constexpr std::size_t kSyncBytes = 23;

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
    return Clock::now() + std::chrono::milliseconds(ms);
}

int msSince(Clock::time_point start) {
    return static_cast<int>(
        std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - start).count());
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

AdapterDriver::AdapterDriver(std::unique_ptr<ByteStream> stream, Report report)
    : stream_(std::move(stream)), report_(std::move(report)) {}

bool AdapterDriver::isBoard(int ud) const {
    return board_ && (ud == kBoardIndex || ud == *board_);
}

const AdapterDriver::Device* AdapterDriver::device(int ud) const {
    const auto it = devices_.find(ud);
    return it != devices_.end() ? &it->second : nullptr;
}

bool AdapterDriver::validAddress(int pad, int sad) const {
    return pad >= kind_->lowestPad && pad <= kHighestPad &&
           (sad == 0 || (kind_->secondaryAddresses && sad >= 0x60 && sad <= 0x7E));
}

int AdapterDriver::allocate() {
    int ud = kFirstDescriptor;
    while (devices_.contains(ud) || board_ == ud) {
        ++ud;
    }
    return ud;
}

void AdapterDriver::lose() {
    stream_->close();
    link_ = Link::Lost;
    roundTripMs_ = -1;
    busyMs_ = 0;
    sent_.clear();
    queued_.clear();
    received_.clear();
    surplus_.clear();
}

bool AdapterDriver::usable() {
    if (link_ != Link::Lost && !stream_->isOpen()) {
        lose(); // closed under the driver: the device vanished
    }
    return link_ != Link::Lost;
}

// A line here is one that made no sense.
int AdapterDriver::failReply(Reply reply) {
    return reply == Reply::Timeout ? fail(kTimo, kEabo) : fail(0, kEdvr);
}

int AdapterDriver::linkMs() const {
    if (roundTripMs_ < 0) {
        return kMaxLinkMs; // not measured yet
    }
    return std::clamp(2 * roundTripMs_ + kLinkMarginMs, kMinLinkMs, kMaxLinkMs);
}

std::optional<std::string> AdapterDriver::connect() {
    lose();
    if (!stream_->open(after(kOpenMs))) {
        return stream_->name() + ": " + stream_->openError();
    }
    std::string version;
    if (!probe(version)) {
        lose();
        return stream_->name() + ": no adapter answers (\"++ver\" unanswered for " +
               std::to_string(kProbeMs / 1000) + " s)";
    }
    // What came before the answer may have run into its line: the first synchronising query
    // gives the version on a line of its own.
    kind_ = &adapterKind(version);
    version_.clear();
    if (!setUp()) {
        return stream_->name() + ": the adapter stopped answering while it was set up";
    }
    return std::nullopt;
}

bool AdapterDriver::probe(std::string& version) {
    // A board that restarts loses what it is sent meanwhile: ask again until it answers. The
    // answers of earlier probes that come late are dropped by the first synchronising query.
    for (int probes = 0; probes < kProbeMs / kProbeEveryMs; ++probes) {
        queued_ = "++ver\n";
        if (!flush()) {
            return false;
        }
        std::string line;
        const Reply reply = readUntil('\n', line, after(kProbeEveryMs));
        if (reply == Reply::Failed) {
            return false;
        }
        if (reply == Reply::Timeout) {
            received_.insert(0, line); // the start of an answer still coming
        } else if (reply == Reply::Line && !trimmed(line).empty()) {
            version = trimmed(line);
            return true;
        }
    }
    return false;
}

bool AdapterDriver::setUp() {
    const auto put = [this](std::string_view name, std::string_view value) {
        // Each burst with its synchronising query fits the receive buffer of the smallest
        // adapters; the next burst goes out once the adapter has answered the last.
        const std::size_t size = name.size() + value.size() + 4;
        if (queued_.size() + size + kSyncBytes > kBurstBytes && !synchronise()) {
            return false;
        }
        setting(name, std::string(value));
        return true;
    };
    if (kind_->saveConfigOff && !put("savecfg", "0")) {
        return false;
    }
    for (const auto& [name, value] : kSetUp) {
        if (!put(name, value)) {
            return false;
        }
    }
    return synchronise();
}

bool AdapterDriver::synchronise() {
    // The address as a tag: the adapter answers its queries in order, so its answer "tag"
    // followed by the version comes after every answer still on its way.
    tag_ = tag_ % kHighestPad + 1;
    const std::string tag = std::to_string(tag_);
    queued_ += "++addr " + tag + kHostEnd + "++addr" + kHostEnd + "++ver" + kHostEnd;
    sent_.insert_or_assign("addr", tag);
    const auto start = Clock::now();
    if (!flush()) {
        return false;
    }
    const Deadline deadline = after(busyMs_ + linkMs());
    std::string previous;
    std::string line;
    for (;;) {
        if (readUntil('\n', line, deadline) != Reply::Line) {
            lose();
            return false;
        }
        const std::string_view version = trimmed(line);
        if (trimmed(previous) == tag && !version.empty() &&
            (version_.empty() || version == version_)) {
            version_ = version;
            break;
        }
        previous = std::move(line);
    }
    roundTripMs_ = msSince(start);
    busyMs_ = 0;
    link_ = Link::InStep;
    return true;
}

void AdapterDriver::outOfStep(int busyMs) {
    if (link_ == Link::InStep) {
        link_ = Link::OutOfStep;
    }
    busyMs_ = std::max(busyMs_, busyMs);
}

bool AdapterDriver::flush() {
    if (queued_.empty()) {
        return true;
    }
    const bool sent = stream_->isOpen() && stream_->write(queued_, after(kWriteMs));
    queued_.clear();
    if (!sent) {
        lose();
    }
    return sent;
}

void AdapterDriver::setting(std::string_view name, const std::string& value) {
    const auto it = sent_.find(name);
    if (it != sent_.end() && it->second == value) {
        return;
    }
    queued_.append("++").append(name).append(" ").append(value) += kHostEnd;
    sent_.insert_or_assign(std::string(name), value);
}

void AdapterDriver::address(const Device& dev) {
    setting("addr", addressText(dev.pad, dev.sad));
}

bool AdapterDriver::drainArrived() {
    if (stream_->read(received_, Clock::now()) < 0) {
        lose();
        return false;
    }
    const bool arrived = !received_.empty();
    received_.clear();
    return arrived;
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

bool AdapterDriver::inStep() {
    // Whatever came unasked (a late answer, a refusal) means the next line may be late too.
    if (link_ == Link::InStep && drainArrived()) {
        outOfStep(0);
    }
    return link_ == Link::InStep || (link_ == Link::OutOfStep && synchronise());
}

AdapterDriver::Reply AdapterDriver::ask(std::string_view command, std::string& answer,
                                        int adapterMs, char end) {
    queued_ += command;
    if (!flush()) {
        return Reply::Failed;
    }
    const Reply reply = readUntil(end, answer, after(adapterMs + linkMs()));
    if (reply == Reply::Timeout || reply == Reply::Nonsense) {
        outOfStep(adapterMs);
    }
    return reply;
}

int AdapterDriver::ibfind(const char* name) {
    board_.reset();
    if (name == nullptr || kBoardName != name) {
        return failDescriptor(kEneb);
    }
    // The stream that is open stays, as long as the adapter answers on it.
    if (!usable() || !synchronise()) {
        if (const auto error = connect()) {
            if (report_) {
                report_(*error);
            }
            return failDescriptor(kEdvr);
        }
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
    const auto endByte = static_cast<char>(eos & 0xFF);
    const bool readable = (eos & gpib::kEosReos) != 0 &&
                          (kind_->read == ReadForm::EndByte || endOfRecordCode(endByte) >= 0);
    if (!validAddress(pad, sad) || tmo < 0 || tmo > kMaxTimeoutCode || !readable) {
        return failDescriptor(kEarg);
    }
    const Device dev{pad, sad, readTimeoutMs(tmo), eot != 0, endByte};
    if (!usable()) {
        return failDescriptor(kEdvr);
    }
    address(dev);
    if (!flush()) {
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
    if (!usable() || !inStep()) {
        return fail(0, kEdvr);
    }
    // A serial poll that gets an answer in time proves a device at the address.
    setting("read_tmo_ms", std::to_string(kListenCheckMs));
    std::string answer;
    const Reply reply = ask("++spoll " + addressText(pad, sad) + kHostEnd, answer, kListenCheckMs);
    if (reply == Reply::Timeout) {
        *listener = 0;
        return done(kCmpl);
    }
    if (reply != Reply::Line || !number(answer, 255)) {
        outOfStep(0);
        return failReply(reply);
    }
    *listener = 1;
    return done(kCmpl);
}

int AdapterDriver::ibonl(int ud, int online) {
    if (isBoard(ud)) {
        if (online == 0) {
            board_.reset(); // the stream stays open for the next time the board is found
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
    // After a failure, also one found by this write, the write opens the stream again: a stop
    // must reach an adapter that is back.
    const std::string_view bytes(static_cast<const char*>(data), static_cast<std::size_t>(count));
    for (bool reopened = !usable();; reopened = true) {
        if (!usable() && (!board_ || connect())) {
            return fail(0, kEdvr);
        }
        address(*dev);
        setting("eoi", dev->eot ? "1" : "0");
        queued_ += dataLine(bytes);
        if (flush()) {
            return done(kCmpl);
        }
        if (reopened) {
            return fail(0, kEdvr);
        }
    }
}

int AdapterDriver::ibrd(int ud, void* buffer, long count) {
    const Device* dev = device(ud);
    if (dev == nullptr || buffer == nullptr || count < 0) {
        return fail(0, kEarg);
    }
    std::string reply = surplusOf_ == ud ? std::exchange(surplus_, {}) : std::string();
    Reply result = Reply::Line;
    if (reply.empty()) {
        if (!usable() || !inStep()) {
            return fail(0, kEdvr);
        }
        address(*dev);
        setting("read_tmo_ms", std::to_string(dev->timeoutMs));
        std::string command = "++read";
        if (kind_->read == ReadForm::EndByte) {
            command += " " + std::to_string(static_cast<unsigned char>(dev->endByte));
        } else {
            setting("eoi", "0");
            setting("eor", std::to_string(endOfRecordCode(dev->endByte)));
        }
        result = ask(command + kHostEnd, reply, dev->timeoutMs, dev->endByte);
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
    surplusOf_ = ud;
    return done(surplus_.empty() ? kCmpl | kEnd : kCmpl);
}

int AdapterDriver::ibrsp(int ud, char* statusByte) {
    const Device* dev = device(ud);
    if (dev == nullptr || statusByte == nullptr) {
        return fail(0, kEarg);
    }
    if (!usable() || !inStep()) {
        return fail(0, kEdvr);
    }
    setting("read_tmo_ms", std::to_string(dev->timeoutMs));
    std::string answer;
    const Reply reply =
        ask("++spoll " + addressText(dev->pad, dev->sad) + kHostEnd, answer, dev->timeoutMs);
    const std::optional<int> polled = reply == Reply::Line ? number(answer, 255) : std::nullopt;
    if (!polled) {
        outOfStep(0);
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
    if (!usable() || !inStep()) {
        return fail(0, kEdvr);
    }
    std::string answer;
    const Reply reply = ask("++srq\n", answer, 0);
    const std::optional<int> line = reply == Reply::Line ? number(answer, 1) : std::nullopt;
    if (!line) {
        outOfStep(0);
        return failReply(reply);
    }
    return done(*line == 1 ? kCmpl | kSrqi : kCmpl);
}

} // namespace zelk::adapter
