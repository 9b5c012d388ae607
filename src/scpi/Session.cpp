#include "scpi/Session.h"

#include "controller/Numbers.h"

#include <array>
#include <optional>

namespace zelk::scpi {
namespace {

using controller::Entry;
using remote::MoveEnd;
using remote::Refusal;

// SCPI's not-a-number: the answer of a query that has no value to give.
constexpr std::string_view kNotANumber = "9.91E37";

struct EntryHeader {
    Header header;
    Entry entry;
    std::string_view name;
};

constexpr std::array<EntryHeader, 4> kEntries{{
    {Header::SpeedInitial, Entry::InitialSpeed, "initial speed"},
    {Header::SpeedRate, Entry::Rate, "rate"},
    {Header::SpeedDrive, Entry::DriveSpeed, "drive speed"},
    {Header::MoveRelative, Entry::Step, "step amount"},
}};

const EntryHeader* entryOf(Header header) {
    for (const EntryHeader& e : kEntries) {
        if (e.header == header) {
            return &e;
        }
    }
    return nullptr;
}

std::string_view nameOf(Entry entry) {
    for (const EntryHeader& e : kEntries) {
        if (e.entry == entry) {
            return e.name;
        }
    }
    return {};
}

// What a refused command says in the queue; `header` names what was out of bounds.
Error refusalError(const remote::Result& why, Header header) {
    switch (why.refusal) {
    case Refusal::JogHeld:
        return makeError(errors::kSettingsConflict, "the operator holds a jog");
    case Refusal::MoveAwaited:
        return makeError(errors::kSettingsConflict, "a move is awaited");
    case Refusal::PanelBusy:
        return makeError(errors::kSettingsConflict,
                         "the panel is busy with a dialog or a change of axis");
    case Refusal::Refreshing:
        return makeError(errors::kSettingsConflict, "the panel is refreshing");
    case Refusal::NoConnection:
        return makeError(errors::kHardware, "no connection to the controller");
    case Refusal::PositionUnknown:
        return makeError(errors::kHardware, "the position could not be read");
    case Refusal::BadValue:
    case Refusal::None:
        break;
    }
    std::string_view name = why.entry ? nameOf(*why.entry) : std::string_view{};
    if (name.empty()) {
        name = header == Header::Axis   ? "axis"
               : header == Header::Home ? "origin mode"
                                        : "position";
    }
    return makeError(errors::kOutOfRange, std::string(name) + " must be " +
                                              std::to_string(why.low) + " to " +
                                              std::to_string(why.high));
}

// The session a callback was made for, or null when it is gone. The callback takes no share of
// it, so that a check after a call that ran events still sees it go.
Session* living(const std::weak_ptr<Session*>& alive) {
    const auto self = alive.lock();
    return self ? *self : nullptr;
}

std::string numberOrNan(std::string_view text) {
    const std::optional<std::int32_t> number = remote::wholeNumber(text);
    return number ? controller::plainDecimal(*number) : std::string(kNotANumber);
}

// A STOP goes ahead of whatever waits.
bool isStopLine(std::string_view text) {
    const auto parsed = parseLine(text);
    const auto* command = std::get_if<Command>(&parsed);
    return command != nullptr && command->header == Header::Stop;
}

} // namespace

Session::Session(remote::CommandCore& core, std::string who, bool controls, std::string identity,
                 Peer& peer)
    : core_(core), id_(core.attach(std::move(who))), controls_(controls),
      identity_(std::move(identity)), peer_(peer), lines_(kMaxLine, isStopLine) {}

Session::~Session() {
    core_.detach(id_);
}

void Session::received(std::string_view bytes) {
    // Each line counts the panel's stops from its arrival: a move that came before a Stop is
    // dropped when its turn comes.
    lines_.append(bytes, core_.stops());
    pump();
}

void Session::pump() {
    if (pumping_) {
        return; // the pump on the stack takes the lines
    }
    const std::weak_ptr<Session*> alive = self_;
    pumping_ = true;
    for (;;) {
        // A STOP goes as soon as it has come, also past the lines that wait behind an *OPC? or
        // a deferred command: it has no reply to keep in order. The moves it overtook came
        // before it and are dropped when their turn comes; the lines behind it count from it.
        auto line = lines_.takeUrgent(core_.stops() + 1);
        if (!line && !held()) {
            line = lines_.next();
        }
        if (!line) {
            break;
        }
        handle(*line);
        if (alive.expired()) {
            return; // handling ran events, and the client went away meanwhile
        }
    }
    pumping_ = false;
    if (!held()) {
        peer_.resume();
    }
}

void Session::handle(const LineBuffer::Line& line) {
    if (line.overlong) {
        push(makeError(errors::kTooMuchData, "a line holds at most 4096 bytes"));
        return;
    }
    if (isBlank(line.text)) {
        return;
    }
    auto parsed = parseLine(line.text);
    if (auto* error = std::get_if<Error>(&parsed)) {
        push(std::move(*error));
        return;
    }
    const Command& command = std::get<Command>(parsed);
    switch (command.header) {
    case Header::Idn:
        peer_.sendLine(identity_);
        return;
    case Header::Cls:
        errors_.clear();
        return;
    case Header::Opc:
        if (moveOutstanding_) {
            opcHeld_ = true;
        } else {
            peer_.sendLine("1");
        }
        return;
    case Header::SystemError:
        peer_.sendLine(nextError());
        return;
    case Header::Stop:
        core_.stop(id_); // stopping is every client's, and never waits
        return;
    default:
        break;
    }
    if (command.query) {
        query(command);
        return;
    }
    if (!controls_) {
        push(makeError(errors::kProtected, "another client controls the panel"));
        return;
    }
    // A command the panel refuses anyway is refused at once.
    if (core_.activity() != remote::Activity::Idle) {
        change(command);
        return;
    }
    // Commands never run inside a refresh: this one waits for it, and so do the lines behind.
    deferred_ = true;
    core_.whenIdle(
        [alive = std::weak_ptr<Session*>(self_), command] {
            Session* session = living(alive);
            if (session == nullptr) {
                return;
            }
            session->deferred_ = false;
            session->change(command);
            if (!alive.expired()) {
                session->pump();
            }
        },
        line.stamp);
}

void Session::query(const Command& command) {
    if (const EntryHeader* entry = entryOf(command.header)) {
        peer_.sendLine(numberOrNan(core_.entryText(entry->entry)));
        return;
    }
    if (command.header == Header::Axis) {
        peer_.sendLine(controller::plainDecimal(core_.axis()));
        return;
    }
    const std::weak_ptr<Session*> alive = self_;
    const remote::Snapshot snapshot = core_.snapshot(); // may refresh, running events
    if (alive.expired()) {
        return;
    }
    switch (command.header) {
    case Header::Position:
        if (snapshot.position) {
            peer_.sendLine(controller::plainDecimal(*snapshot.position));
        } else {
            push(makeError(errors::kHardware, "no position read"));
            peer_.sendLine(kNotANumber);
        }
        return;
    case Header::Status:
        peer_.sendLine(std::string(remote::wordName(snapshot.word)) + ",\"" + snapshot.statusText +
                       "\"");
        return;
    case Header::Moving: {
        const bool moving = core_.activity() != remote::Activity::Idle ||
                            snapshot.word == remote::StatusWord::Moving;
        peer_.sendLine(moving ? "1" : "0");
        return;
    }
    default:
        return;
    }
}

void Session::change(const Command& command) {
    const std::int32_t value = command.value.value_or(0);
    const auto ended = [alive = std::weak_ptr<Session*>(self_)](MoveEnd end,
                                                                const remote::Result& why) {
        if (Session* session = living(alive)) {
            session->moveEnded(end, why);
        }
    };
    const std::weak_ptr<Session*> alive = self_;
    remote::Result result; // a setting may refresh, running events
    switch (command.header) {
    case Header::Axis:
        result = core_.selectAxis(value);
        break;
    case Header::Position:
        result = core_.setPosition(value);
        break;
    case Header::MoveRelative:
        result = core_.moveRelative(id_, value, ended);
        break;
    case Header::MoveAbsolute:
        result = core_.moveAbsolute(id_, value, ended);
        break;
    case Header::Home:
        result = core_.home(id_, value, ended);
        break;
    default:
        result = core_.setEntry(entryOf(command.header)->entry, value);
        break;
    }
    if (alive.expired()) {
        return;
    }
    if (!result.ok()) {
        push(refusalError(result, command.header));
        return;
    }
    const Header h = command.header;
    moveOutstanding_ = moveOutstanding_ || h == Header::MoveRelative || h == Header::MoveAbsolute ||
                       h == Header::Home;
}

void Session::moveEnded(MoveEnd end, const remote::Result& why) {
    moveOutstanding_ = false;
    switch (end) {
    case MoveEnd::Completed:
    case MoveEnd::StoppedByClient:
        break;
    case MoveEnd::StoppedByOperator:
        push(makeError(errors::kExecution, "move stopped by the operator"));
        break;
    case MoveEnd::StoppedByAnother:
        push(makeError(errors::kExecution, "move stopped by another client"));
        break;
    case MoveEnd::NotSent:
        push(makeError(errors::kHardware, "the move could not be sent"));
        break;
    case MoveEnd::Refused:
        push(refusalError(why, Header::MoveRelative));
        break;
    }
    if (opcHeld_) {
        opcHeld_ = false;
        peer_.sendLine("1");
        pump();
    }
}

void Session::push(Error error) {
    if (errors_.size() >= kErrorQueueSize) {
        errors_.back() = makeError(errors::kQueueOverflow);
        return;
    }
    errors_.push_back(std::move(error));
}

std::string Session::nextError() {
    if (errors_.empty()) {
        return "0,\"No error\"";
    }
    const Error error = std::move(errors_.front());
    errors_.pop_front();
    return errorLine(error);
}

} // namespace zelk::scpi
