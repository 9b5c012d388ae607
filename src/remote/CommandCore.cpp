/*
 * Carries out the commands of remote clients by working the panel's own fields and buttons, and
 * reports how each move ended. A move is checked and accepted, posted to the event loop, checked
 * again when its turn comes, and then run as a press and release of a move button; finishMove()
 * closes it on every path. One accepted move at a time is held in moveAccepted_, mover_ and
 * moveDone_. Events can run during refreshes and waits, so stop counts taken earlier are compared
 * afterwards to notice a Stop. Queries answer from last_, which the window fills through
 * statusShown() and positionShown().
 */
#include "remote/CommandCore.h"

#include "controller/AxisStatus.h"
#include "controller/EntryChecks.h"
#include "controller/Numbers.h"
#include "gpib/ControllerLink.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace zelk::remote {
namespace {

using controller::Entry;
using controller::MoveStyle;

struct WordRule {
    StatusWord word;
    std::string_view name;
    std::string_view text; // the status text it stands for; empty: none
};

// The rows must stay in the order of the StatusWord enumerators, because wordName() uses the
// enumerator's value as the index: Origin is 4 and finds "ORIGIN" in the fifth row.
constexpr std::array<WordRule, 8> kWords{{
    {StatusWord::Idle, "IDLE", controller::kStoppedText},
    {StatusWord::Moving, "MOVING", controller::kMovingText},
    {StatusWord::CwLimit, "CW_LIMIT", controller::kCwLimitText},
    {StatusWord::CcwLimit, "CCW_LIMIT", controller::kCcwLimitText},
    {StatusWord::Origin, "ORIGIN", controller::kOriginText},
    {StatusWord::NoStage, "NO_STAGE", controller::kNoStageText},
    {StatusWord::NoAxis, "NO_AXIS", controller::kAxisUnavailableText},
    {StatusWord::Error, "ERROR", {}},
}};

Result refusal(Refusal why) {
    Result result;
    result.refusal = why;
    return result;
}

Result outOfBounds(std::int32_t low, std::int32_t high, std::string_view message = {}) {
    Result result = refusal(Refusal::BadValue);
    result.low = low;
    result.high = high;
    result.panelMessage = message;
    return result;
}

Result badEntry(const controller::EntryCheck& check) {
    Result result = outOfBounds(check.low, check.high, check.message);
    result.entry = check.entry;
    return result;
}

// Takes 64 bits so that callers can pass a difference or a negated value that does not fit in 32.
bool within(std::int64_t value, std::int32_t low, std::int32_t high) {
    return value >= low && value <= high;
}

} // namespace

std::string_view wordName(StatusWord word) {
    return kWords.at(static_cast<std::size_t>(word)).name;
}

// The text must match a row exactly; an empty text or an unlisted one gives Error.
StatusWord wordFor(std::string_view statusText) {
    const auto rule = std::find_if(kWords.begin(), kWords.end(), [statusText](const WordRule& r) {
        return !r.text.empty() && r.text == statusText;
    });
    return rule == kWords.end() ? StatusWord::Error : rule->word;
}

std::optional<std::int32_t> wholeNumber(std::string_view text) {
    // Testing against the full 32-bit range first means that only a text that passed is converted.
    if (!controller::entryPasses(text, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return controller::nearestInt32(controller::leadingNumber(text));
}

CommandCore::ClientId CommandCore::attach(std::string who) {
    // Ids start at 1, which leaves 0 in mover_ to mean that no client is moving.
    const ClientId id = nextId_++;
    clients_.push_back({id, std::move(who)});
    showIndication();
    return id;
}

// Leaving does not cancel the client's move: it runs on and its callback is still called, so
// whatever the callback uses must outlive the client. Until then the indication shows a move with
// an empty name.
void CommandCore::detach(ClientId client) {
    std::erase_if(clients_, [client](const Client& c) { return c.id == client; });
    showIndication();
}

void CommandCore::whenIdle(std::function<void()> action, std::uint64_t stopsOnArrival) {
    // A move accepted in a deferred action counts the stops from its command's arrival: a Stop
    // that came while it waited, behind the client's other lines or the refresh, drops it.
    logic_.whenIdle([this, stops = stopsOnArrival, action = std::move(action)] {
        // The earlier value is put back rather than cleared, so an action that runs inside another
        // does not wipe the outer one's count.
        const auto outer = std::exchange(deferredStops_, stops);
        action();
        deferredStops_ = outer;
    });
}

Result CommandCore::panelFree() const {
    const controller::MotionSequencer& motion = logic_.sequencer();
    // Tested before moving() so that a held jog is reported as JogHeld even where both hold.
    if (motion.motion() == controller::Motion::Jogging) {
        return refusal(Refusal::JogHeld);
    }
    if (motion.moving()) {
        return refusal(Refusal::MoveAwaited);
    }
    if (panel_.modalOpen()) {
        return refusal(Refusal::PanelBusy);
    }
    return {};
}

// Settings pass false and work without a controller; setting the position and moving pass true.
Result CommandCore::commandAllowed(bool needsConnection) const {
    // What the panel is busy with first: a caller that would wait for the refresh learns
    // that the command would be refused anyway.
    if (moveAccepted_) {
        return refusal(Refusal::MoveAwaited);
    }
    if (Result free = panelFree(); !free.ok()) {
        return free;
    }
    if (logic_.sequencer().refreshing()) {
        return refusal(Refusal::Refreshing);
    }
    if (needsConnection && !logic_.connected()) {
        return refusal(Refusal::NoConnection);
    }
    return {};
}

Result CommandCore::setEntry(Entry entry, std::int32_t value) {
    if (Result allowed = commandAllowed(false); !allowed.ok()) {
        return allowed;
    }
    const controller::EntryCheck& check = controller::checkOf(entry);
    if (!within(value, check.low, check.high)) {
        return badEntry(check);
    }
    panel_.setEntryText(entry, controller::plainDecimal(value));
    return {};
}

std::string CommandCore::entryText(Entry entry) {
    return panel_.entryText(entry);
}

Result CommandCore::selectAxis(std::int32_t number) {
    if (Result allowed = commandAllowed(false); !allowed.ok()) {
        return allowed;
    }
    if (!within(number, 1, panel_.axisCount())) {
        return outOfBounds(1, panel_.axisCount());
    }
    // Selecting the entry does not raise the list's handler, so the handler is called by hand once
    // the new entry stands.
    panel_.selectAxisEntry(number);
    logic_.cmbAxis_Click();
    return {};
}

std::int32_t CommandCore::axis() {
    return panel_.axisNumber();
}

Result CommandCore::setPosition(std::int32_t position) {
    if (Result allowed = commandAllowed(true); !allowed.ok()) {
        return allowed;
    }
    if (!within(position, controller::kNewPositionLow, controller::kNewPositionHigh)) {
        return outOfBounds(controller::kNewPositionLow, controller::kNewPositionHigh,
                           controller::kNewPositionMessage);
    }
    logic_.setPosition(position);
    return {};
}

// Reports the first failing field in the order of kEntryChecks; later ones stay unnoticed until it
// is corrected.
Result CommandCore::entriesPass() const {
    for (const controller::EntryCheck& check : controller::kEntryChecks) {
        if (!controller::entryPasses(panel_.entryText(check.entry), check.low, check.high)) {
            return badEntry(check);
        }
    }
    return {};
}

Result CommandCore::moveRelative(ClientId client, std::int32_t pulses, MoveDone done) {
    const controller::EntryCheck& step = controller::checkOf(Entry::Step);
    // The amount is widened before the sign is turned, because -2147483648 has no positive
    // counterpart in 32 bits. A bad amount is refused here even while the panel is busy, since
    // acceptMove() has not been asked yet.
    if (!within(pulses < 0 ? -static_cast<std::int64_t>(pulses) : pulses, step.low, step.high)) {
        return badEntry(step);
    }
    return acceptMove(
        client, [this, pulses] { stepMove(pulses); }, std::move(done));
}

Result CommandCore::moveAbsolute(ClientId client, std::int32_t target, MoveDone done) {
    return acceptMove(
        client,
        [this, target] {
            // The distance is worked out only when the move starts, from a position read just
            // then, as earlier motion may have changed it.
            const std::uint64_t stops = logic_.sequencer().stops();
            logic_.refresh();
            // The refresh let events run: the operator may have stopped or taken the panel.
            if (stoppedSince(stops)) {
                return;
            }
            if (Result free = panelFree(); !free.ok()) {
                finishMove(MoveEnd::Refused, free);
                return;
            }
            if (!last_.position) {
                finishMove(MoveEnd::Refused, refusal(Refusal::PositionUnknown));
                return;
            }
            // With target -200 and position 300 this gives -500, a step of 500 with button 1. The
            // 64-bit difference cannot overflow, and a target equal to the position gives 0, which
            // passes only if the step's lower bound allows it.
            const std::int64_t pulses = static_cast<std::int64_t>(target) - *last_.position;
            const controller::EntryCheck& step = controller::checkOf(Entry::Step);
            if (!within(pulses < 0 ? -pulses : pulses, step.low, step.high)) {
                finishMove(MoveEnd::Refused, badEntry(step));
                return;
            }
            stepMove(pulses);
        },
        std::move(done));
}

Result CommandCore::home(ClientId client, std::int32_t originMode, MoveDone done) {
    if (!within(originMode, 1, panel_.originModeCount())) {
        return outOfBounds(1, panel_.originModeCount());
    }
    return acceptMove(
        client,
        [this, originMode] {
            panel_.selectOriginEntry(originMode);
            clickMove(0, MoveStyle::OriginReturn);
        },
        std::move(done));
}

Result CommandCore::acceptMove(ClientId client, std::function<void()> start, MoveDone done) {
    if (Result allowed = commandAllowed(true); !allowed.ok()) {
        return allowed;
    }
    // A failing Step is let through here, but clickMove() checks all fields again. home() writes
    // no step amount, so for it the text already in that field has to pass there.
    if (Result entries = entriesPass(); !entries.ok() && entries.entry != Entry::Step) {
        return entries; // the step amount is the move's own, set when it starts
    }
    // Set before posting, so that a second move arriving in the meantime is refused with
    // MoveAwaited. Refusals above leave the running move's data untouched.
    moveAccepted_ = true;
    mover_ = client;
    moveDone_ = std::move(done);
    showIndication();
    // The move's wait runs its own events: it starts from the event loop, not inside the
    // caller (a socket's handler, a queued call), which returns at once.
    panel_.post([this, start = std::move(start),
                 stops = deferredStops_.value_or(logic_.sequencer().stops())] {
        // The posted call may arrive in the middle of a refresh, so it waits for that to end as
        // well.
        logic_.whenIdle([this, start, stops] { beginMove(start, stops); });
    });
    return {};
}

// On true the move has already been finished and reported, so the caller must just return.
// Example: a client's stop at count 7 records 8; if the count is 8 now, that client stopped the
// move, but if it is 9 the operator stopped after it and is named instead.
bool CommandCore::stoppedSince(std::uint64_t stops) {
    if (logic_.sequencer().stops() == stops) {
        return false;
    }
    // The last stop decides: a client's, or the operator's after it.
    if (!clientStop_ || clientStop_->stops != logic_.sequencer().stops()) {
        finishMove(MoveEnd::StoppedByOperator);
    } else {
        finishMove(clientStop_->client == mover_ ? MoveEnd::StoppedByClient
                                                 : MoveEnd::StoppedByAnother);
    }
    return true;
}

// Time has passed since acceptance, so the conditions are tested anew. A command that came at
// count 4 and finds 5 here is dropped before anything is sent.
void CommandCore::beginMove(const std::function<void()>& start, std::uint64_t stopsAtAccept) {
    // Nothing queued outlives a Stop.
    if (stoppedSince(stopsAtAccept)) {
        return;
    }
    if (Result free = panelFree(); !free.ok()) {
        finishMove(MoveEnd::Refused, free);
        return;
    }
    if (!logic_.connected()) {
        finishMove(MoveEnd::Refused, refusal(Refusal::NoConnection));
        return;
    }
    start();
}

// The step field takes no sign; the direction lies in the button: -500 writes 500 and clicks
// button 1.
void CommandCore::stepMove(std::int64_t pulses) {
    panel_.setEntryText(Entry::Step, controller::plainDecimal(pulses < 0 ? -pulses : pulses));
    clickMove(pulses < 0 ? 1 : 0, MoveStyle::Step);
}

void CommandCore::clickMove(int buttonIndex, MoveStyle style) {
    panel_.selectMoveStyle(style);
    if (Result entries = entriesPass(); !entries.ok()) {
        finishMove(MoveEnd::Refused, entries);
        return;
    }
    const controller::MotionSequencer& motion = logic_.sequencer();
    // The press would wait behind the operator's change of connection or axis, and the release
    // would not: the move starts only when nothing waits.
    if (motion.targetChangeWaiting()) {
        finishMove(MoveEnd::Refused, refusal(Refusal::PanelBusy));
        return;
    }
    // Both counts are taken before the press, because the release returns only after the move's
    // end and the outcome is read from what changed.
    const std::uint64_t stops = motion.stops();
    const std::uint64_t started = motion.movesStarted();
    // A click of the move button: its press and its release, which waits for the move's end.
    logic_.btnMove_MouseDown(buttonIndex);
    logic_.btnMove_MouseUp(buttonIndex);
    if (stoppedSince(stops)) {
        return;
    }
    // No stop came, so the start count decides: 12 before and 12 now means the move was not sent,
    // 13 means it ran to its end.
    finishMove(motion.movesStarted() == started ? MoveEnd::NotSent : MoveEnd::Completed);
}

// The state is cleared and the callback taken out before it is called. The callback can therefore
// ask for the next move without being refused over this one, and cannot be called twice.
void CommandCore::finishMove(MoveEnd end, const Result& why) {
    moveAccepted_ = false;
    mover_ = 0;
    const MoveDone done = std::exchange(moveDone_, {});
    showIndication();
    if (done) {
        done(end, why);
    }
}

// Any client may stop any motion, not just its own. The recorded count relies on btnStop_Click()
// raising the stop count by one.
void CommandCore::stop(ClientId client) {
    // The stop is counted before its refresh lets events run (and another stop in).
    clientStop_ = ClientStop{client, logic_.sequencer().stops() + 1};
    logic_.btnStop_Click();
}

// A position shown 40 ms ago is returned as it is; at 100 ms or more a refresh comes first. While
// a refresh runs, or without a connection, the last values are returned whatever their age.
Snapshot CommandCore::snapshot() {
    if (!logic_.sequencer().refreshing() && logic_.connected() &&
        panel_.now() - last_.shownAt >= kFreshFor) {
        logic_.refresh();
    }
    return last_;
}

Activity CommandCore::activity() const {
    // Tested first, because an accepted move counts as remote even before the panel starts it and
    // while the panel itself reports motion.
    if (moveAccepted_) {
        return Activity::RemoteMove;
    }
    if (logic_.sequencer().motion() == controller::Motion::Jogging) {
        return Activity::JogHeld;
    }
    return logic_.moving() ? Activity::PanelMove : Activity::Idle;
}

// Only the pointer is kept: a listener must be removed before it is destroyed.
void CommandCore::addListener(CoreListener& listener) {
    listeners_.push_back(&listener);
}

void CommandCore::removeListener(CoreListener& listener) {
    std::erase(listeners_, &listener);
}

void CommandCore::notify() {
    // A listener removed during this round by another one is still called from the copy, so it has
    // to live until the round ends.
    const std::vector<CoreListener*> listeners = listeners_; // a listener may remove itself
    for (CoreListener* listener : listeners) {
        listener->refreshed(last_);
    }
}

void CommandCore::statusShown(std::string_view text) {
    last_.statusText = text;
    last_.word = wordFor(text);
    // Inside a refresh the status is only stored; positionShown() then tells the listeners, so
    // they get both values in one call.
    if (!logic_.sequencer().refreshing()) {
        notify();
    }
}

void CommandCore::positionShown(std::string_view text) {
    // A text that is no whole number empties the position instead of keeping the old one, and
    // moveAbsolute() then refuses.
    last_.position = wholeNumber(text);
    last_.shownAt = panel_.now();
    notify();
}

// A move takes precedence over the number of clients. Call this after each change of clients_,
// moveAccepted_ or mover_.
void CommandCore::showIndication() {
    if (moveAccepted_) {
        const auto mover = std::find_if(clients_.begin(), clients_.end(),
                                        [this](const Client& c) { return c.id == mover_; });
        panel_.showRemote(
            Indication::movingFrom(mover == clients_.end() ? std::string() : mover->who));
        return;
    }
    panel_.showRemote(clients_.empty() ? Indication{} : Indication::connected(clients_.size()));
}

} // namespace zelk::remote
