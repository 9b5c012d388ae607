#include "adapter_sim/Adapter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <utility>
#include <vector>

namespace zelk::adapter_sim {
namespace {

// The answer to "++ver" of each firmware.
constexpr std::array<std::string_view, 3> kVersions{
    "zelk-adapter-sim version 1.0 (++ protocol)\r\n",
    "Prologix GPIB-USB Controller version 6.107\r\n",
    "AR488 GPIB controller, ver. 0.53.04, 13/04/2025\r\n",
};
// Commands the simulated controller takes no notice of, and that need no answer.
constexpr std::array<std::string_view, 9> kSilent{"clr", "ifc", "loc", "llo", "trg",
                                                  "rst", "dcl", "unl", "unt"};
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
constexpr std::array<NumberSetting, 9> kNumberSettings{{
    {"mode", &Settings::mode, 0, 1},
    {"auto", &Settings::autoRead, 0, 1},
    {"eoi", &Settings::eoi, 0, 1},
    {"eos", &Settings::eos, 0, 3},
    {"eot_enable", &Settings::eotEnable, 0, 1},
    {"eot_char", &Settings::eotChar, 0, 255},
    {"read_tmo_ms", &Settings::readTimeoutMs, 1, 3000},
    {"savecfg", &Settings::saveConfig, 0, 1}, // the manual's firmware only
    {"eor", &Settings::eor, 0, 15},           // the open firmware only
}};

bool isDigits(std::string_view word) {
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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
                 Settings powerOn, Model model)
    : clock_(std::move(clock)), latency_(latency), model_(model), controller_(clock_),
      settings_(powerOn), saved_(powerOn) {}

void Adapter::receive(std::string_view bytes) {
    if (clock_->now() < deafUntil_) {
        return; // the board is still starting
    }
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

void Adapter::hostOpened() {
    if (model_.restartOnOpen.count() > 0) {
        powerCycle();
        deafUntil_ = clock_->now() + model_.restartOnOpen;
    }
}

void Adapter::refuse() {
    answer("Invalid parameter\r\n");
}

void Adapter::save() {
    saved_ = settings_;
    ++flashWrites_;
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
        read(ReadEnd::Eoi, 0, settings_.pad, settings_.sad);
    }
}

// ++clr, ++ifc, ++loc, ++llo and ++trg reach nothing the simulated controller takes notice
// of, and need no answer: they are taken in silence. So is anything unknown, except by the open
// firmware, which answers it "Unrecognized command".
void Adapter::runCommand(std::string_view line) {
    const auto end = std::min(line.find_first_of(" \t"), line.size());
    const std::string_view name = line.substr(0, end);
    const std::string_view args = line.substr(end);
    if (name == "savecfg" && openFirmware()) {
        save(); // whatever the argument
        return;
    }
    if (runSetting(name, args)) {
        return;
    }
    if (name == "ver") {
        answer(std::string(kVersions.at(static_cast<std::size_t>(model_.firmware))));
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
        openFirmware() ? runOpenRead(args) : runRead(args);
    } else if (name == "spoll") {
        runPoll(args);
    } else if (name == "srq") {
        answer(controller_.requestingService() ? "1\r\n" : "0\r\n");
    } else if (name == "findlstn") {
        runFindListeners(args);
    } else if (openFirmware() && std::find(kSilent.begin(), kSilent.end(), name) == kSilent.end()) {
        answer("Unrecognized command\r\n");
    }
}

bool Adapter::runSetting(std::string_view name, std::string_view args) {
    const auto* setting = std::find_if(kNumberSettings.begin(), kNumberSettings.end(),
                                       [name](const NumberSetting& s) { return s.name == name; });
    // "++eor" is the open firmware's own.
    if (setting == kNumberSettings.end() || (setting->name == "eor" && !openFirmware())) {
        return false;
    }
    const auto given = words(args);
    if (given.empty()) {
        answer(std::to_string(settings_.*setting->field) + std::string(kEnd));
    } else if (const auto value = number(given[0], setting->low, setting->high);
               value && given.size() == 1) {
        settings_.*setting->field = *value;
        changed();
    } else if (openFirmware()) {
        refuse();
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
    const auto pad = address(given);
    // The open firmware's own address is 0.
    if (pad && !(openFirmware() && pad->first == 0)) {
        settings_.pad = pad->first;
        settings_.sad = pad->second;
        changed();
    } else if (openFirmware()) {
        refuse();
    }
}

void Adapter::changed() {
    if (!openFirmware() && settings_.saveConfig == 1) {
        save();
    }
}

// The open firmware's "++read [PAD [SAD]] [eoi|BYTE]": a leading number is the talker.
void Adapter::runOpenRead(std::string_view args) {
    const auto given = words(args);
    std::size_t next = 0;
    int pad = settings_.pad;
    int sad = settings_.sad;
    if (next < given.size() && isDigits(given[next])) {
        const auto talker = number(given[next++], 0, kHighestPad);
        if (!talker) {
            refuse();
            return;
        }
        pad = *talker;
        sad = 0;
        if (next < given.size() && isDigits(given[next])) {
            const auto secondary = number(given[next++], 0, kHighestSad);
            if (!secondary || (*secondary > kHighestPad && *secondary < kLowestSad)) {
                refuse();
                return;
            }
            sad = *secondary <= kHighestPad ? *secondary + kLowestSad : *secondary;
        }
    }
    ReadEnd end = ReadEnd::Record;
    int endByte = 0;
    if (next < given.size()) {
        end = given[next] == "eoi" ? ReadEnd::Eoi : ReadEnd::Byte;
        endByte = std::atoi(std::string(given[next]).c_str());
    }
    read(end, endByte, pad, sad);
}

void Adapter::runRead(std::string_view args) {
    const auto given = words(args);
    if (given.empty()) {
        read(ReadEnd::Timeout, 0, settings_.pad, settings_.sad);
    } else if (given.size() == 1 && given[0] == "eoi") {
        read(ReadEnd::Eoi, 0, settings_.pad, settings_.sad);
    } else if (const auto byte = number(given[0], 0, 255); byte && given.size() == 1) {
        read(ReadEnd::Byte, *byte, settings_.pad, settings_.sad);
    }
}

// Reads from the talker until the read's end; when the talker falls silent first, what came
// is sent on and the adapter waits out the read time-out. The open firmware ends a read at EOI
// alone while "++eoi 1" is on, whatever end was asked.
void Adapter::read(ReadEnd end, int endByte, int pad, int sad) {
    if (!controllerAt(pad, sad)) {
        waitReadTimeout();
        return;
    }
    if (openFirmware() && (settings_.eoi == 1 || settings_.eor == 7)) {
        end = ReadEnd::Eoi;
    }
    std::string bytes;
    bool ended = false;
    while (!ended && !controller_.pendingReply().empty()) {
        const std::string_view reply = controller_.pendingReply();
        const auto byte = static_cast<unsigned char>(reply.front());
        const bool eoi = model_.replyEoi && reply.size() == 1;
        controller_.consumeReply(1);
        bytes.push_back(static_cast<char>(byte));
        if (eoi && settings_.eotEnable == 1) {
            bytes.push_back(static_cast<char>(settings_.eotChar));
        }
        ended = (end == ReadEnd::Eoi && eoi) || (end == ReadEnd::Byte && byte == endByte) ||
                (end == ReadEnd::Record && recordEnds(bytes));
    }
    if (!bytes.empty()) {
        answer(std::move(bytes));
    }
    if (!ended) {
        waitReadTimeout();
    }
}

bool Adapter::recordEnds(std::string_view bytes) const {
    // The end-of-record sequences of "++eor" 0 to 6 (7, EOI, is taken before).
    static constexpr std::array<std::string_view, 7> kRecordEnds{"\r\n", "\r",   "\n",      "",
                                                                 "\n\r", "\x03", "\r\n\x03"};
    const auto code = static_cast<std::size_t>(settings_.eor);
    return code < kRecordEnds.size() && !kRecordEnds.at(code).empty() &&
           bytes.ends_with(kRecordEnds.at(code));
}

void Adapter::runPoll(std::string_view args) {
    const auto given = words(args);
    const auto polled = given.empty() ? std::pair{settings_.pad, settings_.sad} : address(given);
    // The open firmware polls primary addresses from 1 on only.
    if (openFirmware() && (!polled || polled->first == 0 || polled->second != 0)) {
        refuse();
        return;
    }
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
