#include "adapter_sim/Adapter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

namespace zelk::adapter_sim {
namespace {

constexpr std::string_view kVersion = "zelk-adapter-sim version 1.0 (++ protocol)\r\n";
constexpr std::string_view kEnd = "\r\n";
constexpr int kHighestPad = 30;
constexpr int kLowestSad = 96;
constexpr int kHighestSad = 126;

// What ++eos appends to the data of a line.
constexpr std::array<std::string_view, 4> kEosTerminators{"\r\n", "\r", "\n", ""};

// The settings that are a number in a range, set with one argument and queried with none.
struct NumberSetting {
    std::string_view name;
    int Settings::*field;
    int low;
    int high;
};
constexpr std::array<NumberSetting, 8> kNumberSettings{{
    {"mode", &Settings::mode, 0, 1},
    {"auto", &Settings::autoRead, 0, 1},
    {"eoi", &Settings::eoi, 0, 1},
    {"eos", &Settings::eos, 0, 3},
    {"eot_enable", &Settings::eotEnable, 0, 1},
    {"eot_char", &Settings::eotChar, 0, 255},
    {"read_tmo_ms", &Settings::readTimeoutMs, 1, 3000},
    {"savecfg", &Settings::saveConfig, 0, 1},
}};

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> found;
    for (;;) {
        const auto start = text.find_first_not_of(" \t");
        if (start == std::string_view::npos) {
            return found;
        }
        text.remove_prefix(start);
        const auto end = std::min(text.find_first_of(" \t"), text.size());
        found.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
}

// A plain decimal argument in a range; anything else makes the adapter ignore the command.
std::optional<int> number(std::string_view word, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// An address as the commands take it: PAD, or PAD and SAD.
std::optional<std::pair<int, int>> address(const std::vector<std::string_view>& args) {
    if (args.empty() || args.size() > 2) {
        return std::nullopt;
    }
    const auto pad = number(args[0], 0, kHighestPad);
    const auto sad = args.size() == 2 ? number(args[1], kLowestSad, kHighestSad) : 0;
    if (!pad || !sad) {
        return std::nullopt;
    }
    return std::pair{*pad, *sad};
}

} // namespace

Adapter::Adapter(std::shared_ptr<const sim::Clock> clock, std::chrono::nanoseconds latency,
                 Settings powerOn)
    : clock_(std::move(clock)), latency_(latency), controller_(clock_), settings_(powerOn),
      saved_(powerOn) {}

void Adapter::receive(std::string_view bytes) {
    lines_.feed(bytes);
    runLines();
}

void Adapter::serve() {
    runLines();
}

bool Adapter::ready() const {
    return lines_.empty() && clock_->now() >= busyUntil_;
}

void Adapter::runLines() {
    while (!lines_.empty() && clock_->now() >= busyUntil_) {
        HostLine line = lines_.take();
        if (line.command) {
            runCommand(std::string_view(line.bytes).substr(2));
        } else if (settings_.mode == 1) {
            runData(std::move(line.bytes));
        }
    }
}

std::string Adapter::takeOutput() {
    const sim::Time now = clock_->now();
    std::string out;
    while (!answers_.empty() && answers_.front().due <= now) {
        out += answers_.front().bytes;
        answers_.pop_front();
    }
    return out;
}

std::optional<sim::Time> Adapter::nextEvent() const {
    std::optional<sim::Time> next;
    if (!answers_.empty()) {
        next = answers_.front().due;
    }
    // The end of a wait on the bus: waiting lines run then, and new ones are taken again.
    if (busyUntil_ > clock_->now() && (!next || busyUntil_ < *next)) {
        next = busyUntil_;
    }
    return next;
}

void Adapter::hostGone() {
    lines_.clear();
    answers_.clear();
}

void Adapter::powerCycle() {
    hostGone();
    settings_ = saved_;
    busyUntil_ = {};
}

bool Adapter::controllerAt(int pad, int sad) const {
    return pad == kControllerAddress && sad == 0;
}

void Adapter::runData(std::string bytes) {
    // Nobody listens at any other address: what is sent there is lost on the bus.
    if (controllerAt(settings_.pad, settings_.sad)) {
        bytes += kEosTerminators.at(static_cast<std::size_t>(settings_.eos));
        controller_.receive(bytes, settings_.eoi == 1);
        if (watch_) {
            watch_(bytes, settings_.eoi == 1);
        }
    }
    if (settings_.autoRead == 1) {
        read(ReadEnd::Eoi, 0);
    }
}

// ++clr, ++ifc, ++loc, ++llo, ++trg and anything unknown reach nothing the simulated
// controller takes notice of, and need no answer: they are taken in silence.
void Adapter::runCommand(std::string_view line) {
    const auto end = std::min(line.find_first_of(" \t"), line.size());
    const std::string_view name = line.substr(0, end);
    const std::string_view args = line.substr(end);
    if (runSetting(name, args)) {
        return;
    }
    if (name == "ver") {
        answer(std::string(kVersion));
        return;
    }
    if (name == "addr") {
        runAddress(args);
        return;
    }
    if (settings_.mode != 1) {
        return; // the rest is for the controller in charge only
    }
    if (name == "read") {
        runRead(args);
    } else if (name == "spoll") {
        runPoll(args);
    } else if (name == "srq") {
        answer(controller_.requestingService() ? "1\r\n" : "0\r\n");
    } else if (name == "findlstn") {
        runFindListeners(args);
    }
}

bool Adapter::runSetting(std::string_view name, std::string_view args) {
    const auto* setting = std::find_if(kNumberSettings.begin(), kNumberSettings.end(),
                                       [name](const NumberSetting& s) { return s.name == name; });
    if (setting == kNumberSettings.end()) {
        return false;
    }
    const auto given = words(args);
    if (given.empty()) {
        answer(std::to_string(settings_.*setting->field) + std::string(kEnd));
    } else if (const auto value = number(given[0], setting->low, setting->high);
               value && given.size() == 1) {
        settings_.*setting->field = *value;
        changed();
    }
    return true;
}

void Adapter::runAddress(std::string_view args) {
    const auto given = words(args);
    if (given.empty()) {
        answer(std::to_string(settings_.pad) +
               (settings_.sad != 0 ? " " + std::to_string(settings_.sad) : "") + std::string(kEnd));
        return;
    }
    if (const auto pad = address(given)) {
        settings_.pad = pad->first;
        settings_.sad = pad->second;
        changed();
    }
}

void Adapter::changed() {
    if (settings_.saveConfig == 1) {
        saved_ = settings_;
    }
}

void Adapter::runRead(std::string_view args) {
    const auto given = words(args);
    if (given.empty()) {
        read(ReadEnd::Timeout, 0);
    } else if (given.size() == 1 && given[0] == "eoi") {
        read(ReadEnd::Eoi, 0);
    } else if (const auto byte = number(given[0], 0, 255); byte && given.size() == 1) {
        read(ReadEnd::Byte, *byte);
    }
}

// Reads from the addressed talker until the read's end; when the talker falls silent first,
// what came is sent on and the adapter waits out the read time-out.
void Adapter::read(ReadEnd end, int endByte) {
    if (!controllerAt(settings_.pad, settings_.sad)) {
        waitReadTimeout();
        return;
    }
    std::string bytes;
    bool ended = false;
    while (!ended && !controller_.pendingReply().empty()) {
        const std::string_view reply = controller_.pendingReply();
        const auto byte = static_cast<unsigned char>(reply.front());
        const bool eoi = reply.size() == 1; // the controller sends EOI with a reply's last byte
        controller_.consumeReply(1);
        bytes.push_back(static_cast<char>(byte));
        if (eoi && settings_.eotEnable == 1) {
            bytes.push_back(static_cast<char>(settings_.eotChar));
        }
        ended = (end == ReadEnd::Eoi && eoi) || (end == ReadEnd::Byte && byte == endByte);
    }
    if (!bytes.empty()) {
        answer(std::move(bytes));
    }
    if (!ended) {
        waitReadTimeout();
    }
}

void Adapter::runPoll(std::string_view args) {
    const auto given = words(args);
    const auto polled = given.empty() ? std::pair{settings_.pad, settings_.sad} : address(given);
    if (!polled) {
        return;
    }
    if (!controllerAt(polled->first, polled->second)) {
        waitReadTimeout(); // nobody sends a status byte
        return;
    }
    answer(std::to_string(controller_.serialPoll()) + std::string(kEnd));
}

void Adapter::runFindListeners(std::string_view args) {
    std::vector<int> asked;
    for (const std::string_view word : words(args)) {
        const auto pad = number(word, 0, kHighestPad);
        if (!pad) {
            return;
        }
        asked.push_back(*pad);
    }
    std::string found;
    for (int pad = 0; pad <= kHighestPad; ++pad) {
        const bool wanted =
            asked.empty() || std::find(asked.begin(), asked.end(), pad) != asked.end();
        if (wanted && controllerAt(pad, 0)) {
            found += (found.empty() ? "" : " ") + std::to_string(pad);
        }
    }
    answer(found + std::string(kEnd));
}

void Adapter::answer(std::string bytes) {
    answers_.push_back({clock_->now() + latency_, std::move(bytes)});
}

void Adapter::waitReadTimeout() {
    busyUntil_ = clock_->now() + std::chrono::milliseconds(settings_.readTimeoutMs);
}

} // namespace zelk::adapter_sim
