#include "sim/SimController.h"

#include "gpib/GpibDriver.h"
#include "gpib/ReplyBits.h"

#include <charconv>
#include <limits>
#include <optional>
#include <utility>

namespace zelk::sim {
namespace {

// Reads a command line from left to right.
struct Scanner {
    std::string_view rest;

    bool literal(std::string_view word) {
        if (!rest.starts_with(word)) {
            return false;
        }
        rest.remove_prefix(word.size());
        return true;
    }

    void skipBlanks() {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
            rest.remove_prefix(1);
        }
    }

    // A field as an operator may have typed it: blanks around it and a sign are allowed, the
    // value must fit a 32-bit counter.
    std::optional<std::int64_t> number(bool allowMinus) {
        skipBlanks();
        bool negative = false;
        if (!rest.empty() && (rest.front() == '+' || (allowMinus && rest.front() == '-'))) {
            negative = rest.front() == '-';
            rest.remove_prefix(1);
        }
        if (rest.empty() || rest.front() < '0' || rest.front() > '9') {
            return std::nullopt;
        }
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (error != std::errc{} || value > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
        skipBlanks();
        return negative ? -value : value;
    }

    // The axis digit after "A": 1 to 6, plain decimal.
    std::optional<int> axisNumber() {
        if (rest.empty() || rest.front() < '1' || rest.front() > '0' + SimController::kAxisCount ||
            (rest.size() > 1 && rest[1] >= '0' && rest[1] <= '9')) {
            return std::nullopt;
        }
        const int number = rest.front() - '0';
        rest.remove_prefix(1);
        return number;
    }

    // The speed fields L, R and F that every move line carries.
    std::optional<Speeds> speeds() {
        if (!literal("#L")) {
            return std::nullopt;
        }
        const auto start = number(false);
        if (!start || !literal("R")) {
            return std::nullopt;
        }
        const auto ramp = number(false);
        if (!ramp || !literal("F")) {
            return std::nullopt;
        }
        const auto drive = number(false);
        // A speed of 0 would never get the stage anywhere.
        if (!drive || *start < 1 || *drive < 1) {
            return std::nullopt;
        }
        return Speeds{*start, *ramp, *drive};
    }
};

} // namespace

// Axes 1 to 4 carry stages; axis 5 exists but has no stage fitted; axis 6 cannot be selected.
const std::array<SimController::AxisKind, SimController::kAxisCount> SimController::kAxisKinds{{
    {true, true},
    {true, true},
    {true, true},
    {true, true},
    {false, true},
    {false, false},
}};

SimController::SimController(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

void SimController::catchUp() {
    now_ = clock_->now();
    for (SimAxis& axis : axes_) {
        if (axis.advance(now_)) {
            serviceRequest_ = true;
        }
    }
}

void SimController::receive(std::string_view bytes, bool endOfMessage) {
    catchUp();
    input_.append(bytes);
    for (auto lf = input_.find('\n'); lf != std::string::npos; lf = input_.find('\n')) {
        const std::string_view line(input_.data(), lf);
        // A line that ends in a bare LF is garbled and dropped.
        if (line.ends_with('\r')) {
            execute(line.substr(0, line.size() - 1));
        }
        input_.erase(0, lf + 1);
    }
    if (endOfMessage) {
        input_.clear();
    }
    if (inputListener_) {
        inputListener_();
    }
}

void SimController::execute(std::string_view line) {
    if (line == "E") {
        for (SimAxis& axis : axes_) {
            axis.stop(now_);
        }
        return;
    }
    Scanner scan{line};
    if (!scan.literal("A")) {
        return;
    }
    if (const auto number = scan.axisNumber()) {
        executeAxisCommand(*number, scan.rest);
    }
}

void SimController::executeAxisCommand(int number, std::string_view command) {
    const auto index = static_cast<std::size_t>(number - 1);
    SimAxis& axis = axes_.at(index);
    const bool hasStage = kAxisKinds.at(index).hasStage;
    // The axis selection alone ("A1") changes nothing here: every line names its own axis.
    if (command == "?IB") {
        reply(std::string(1, static_cast<char>(
                                 kAxisKinds.at(index).selectable ? gpib::kAxisSelectable : 0)) +
              "\r\n");
        return;
    }
    if (command == "?IA") {
        reply(std::string(1, static_cast<char>(statusByte(number))) + "\r\n");
        return;
    }
    if (command == "?S") {
        reply(std::to_string(axis.counter(now_)) + "\r\n");
        return;
    }
    Scanner scan{command};
    if (scan.literal("#S")) {
        const auto value = scan.number(true);
        if (value && scan.rest.empty()) {
            axis.setCounter(now_, *value);
        }
        return;
    }
    if (scan.literal("*M1")) {
        if (scan.rest.size() == 1 && scan.rest[0] >= '1' &&
            scan.rest[0] <= '0' + SimAxis::kOriginModes) {
            axis.setOriginMode(scan.rest[0] - '0');
        }
        return;
    }
    const auto speeds = scan.speeds();
    if (!speeds || !hasStage) {
        return;
    }
    if (scan.literal("OG")) {
        if (scan.rest.empty()) {
            axis.startOriginReturn(now_, *speeds);
        }
        return;
    }
    if (!scan.literal("P")) {
        return;
    }
    const auto pulses = scan.number(false);
    if (!pulses) {
        return;
    }
    const int direction = scan.literal("UG") ? 1 : (scan.literal("DG") ? -1 : 0);
    if (direction != 0 && scan.rest.empty()) {
        axis.startStep(now_, direction, *pulses, *speeds);
    }
}

void SimController::reply(std::string text) {
    replies_.push_back(std::move(text));
}

std::uint8_t SimController::statusByte(int number) const {
    const auto index = static_cast<std::size_t>(number - 1);
    return kAxisKinds.at(index).hasStage ? axes_.at(index).status(now_) : gpib::kStatusNoStage;
}

std::string_view SimController::pendingReply() const {
    if (replies_.empty()) {
        return {};
    }
    return std::string_view(replies_.front()).substr(replyOffset_);
}

void SimController::consumeReply(std::size_t count) {
    if (replies_.empty()) {
        return;
    }
    replyOffset_ += count;
    if (replyOffset_ >= replies_.front().size()) {
        replies_.pop_front();
        replyOffset_ = 0;
    }
}

bool SimController::requestingService() {
    catchUp();
    return serviceRequest_;
}

std::uint8_t SimController::serialPoll() {
    catchUp();
    const auto status = static_cast<std::uint8_t>(serviceRequest_ ? gpib::kStatusByteRqs : 0);
    serviceRequest_ = false;
    lastPoll_ = status;
    if (inputListener_) {
        inputListener_();
    }
    return status;
}

SimController::AxisState SimController::axis(int number) {
    catchUp();
    const auto index = static_cast<std::size_t>(number - 1);
    const SimAxis& axis = axes_.at(index);
    return {axis.counter(now_), axis.mechanical(now_), axis.moving(), axis.moveEnd(),
            statusByte(number)};
}

Snapshot SimController::snapshot() const {
    Snapshot snapshot{clock_->now(), {}, serviceRequest_, lastPoll_};
    snapshot.axes.reserve(axes_.size());
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        const SimAxis& axis = axes_.at(i);
        const AxisKind kind = kAxisKinds.at(i);
        const SimAxis::Sample sample = axis.sample(snapshot.now);
        const std::uint8_t switches = kind.hasStage ? SimAxis::switches(sample.mechanical) : 0;
        snapshot.axes.push_back({kind.hasStage, kind.selectable, sample.mechanical, sample.counter,
                                 sample.moving, (switches & gpib::kStatusOnCcwLimit) != 0,
                                 (switches & gpib::kStatusOnOrigin) != 0,
                                 (switches & gpib::kStatusOnCwLimit) != 0, axis.move()});
        // A move that has ended by now raises the request as soon as the bus looks.
        snapshot.requestPending = snapshot.requestPending || (axis.moving() && !sample.moving);
    }
    return snapshot;
}

} // namespace zelk::sim
