#pragma once

#include "controller/PanelLogic.h"
#include "controller/PanelPort.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What every remote service of the panel (the SCPI socket, the TANGO device) calls: the panel's
// own moves, settings and readings, with the refusals and the Stop rule in one place. Free of
// Qt. Everything here lives on the panel's thread and is called only there: a service whose
// requests arrive on other threads carries each one over with a queued call.
namespace zelk::remote {

// What the panel's status field says, as one word a client can compare.
enum class StatusWord { Idle, Moving, CwLimit, CcwLimit, Origin, NoStage, NoAxis, Error };

// "IDLE", "MOVING", "CW_LIMIT", "CCW_LIMIT", "ORIGIN", "NO_STAGE", "NO_AXIS", "ERROR".
std::string_view wordName(StatusWord word);
// The word for a status text the panel shows; Error for a failure text or any other.
StatusWord wordFor(std::string_view statusText);
// A field's text as a whole number, read as the panel's entry check reads it; empty when the
// check fails it.
std::optional<std::int32_t> wholeNumber(std::string_view text);

// The panel's last refresh as it shows it.
struct Snapshot {
    StatusWord word = StatusWord::Error;
    std::string statusText;               // the status field, UTF-8
    std::optional<std::int32_t> position; // empty when the field holds no number
    std::chrono::milliseconds shownAt{};  // the panel's clock when the position was shown
};

// Why a command was not carried out; nothing was sent to the controller for it.
enum class Refusal {
    None,
    JogHeld,         // the operator holds a jog
    MoveAwaited,     // a move is awaited (the panel's or a remote one)
    PanelBusy,       // a dialog or message of the panel is open
    Refreshing,      // called inside a refresh: call commands through whenIdle()
    NoConnection,    // no controller connection is open
    BadValue,        // outside the panel's bounds, or a field the move needs fails its check
    PositionUnknown, // an absolute move: the position just read holds no number
};

struct Result {
    Refusal refusal = Refusal::None;
    // For BadValue: the entry concerned and the bounds it must keep, and the panel's own
    // message for it (UTF-8), e.g. "初速度が不正です".
    std::optional<controller::Entry> entry;
    std::int32_t low = 0;
    std::int32_t high = 0;
    std::string panelMessage;

    [[nodiscard]] bool ok() const { return refusal == Refusal::None; }
};

// How a remote move ended. Reported once for every move that was accepted.
enum class MoveEnd {
    Completed,         // the controller signalled the end of the move
    StoppedByOperator, // the panel's Stop (button, jog release, close, signal) ended it, or
                       // came before it started: then nothing was sent for it
    StoppedByClient,   // the mover's own stop() ended it
    StoppedByAnother,  // another client's stop() ended it
    Refused,           // when its turn came the panel was busy (see `Result`); nothing sent
    NotSent,           // the move line could not be written
};
using MoveDone = std::function<void(MoveEnd end, const Result& why)>;

// What the operator is told of the remote clients; the window words it in its language.
struct Indication {
    enum class Kind {
        None,      // no client connected
        Connected, // `clients` are connected, none of them moves
        Moving,    // a client's move runs; `mover` started it (empty: it has left since)
    };
    Kind kind = Kind::None;
    std::size_t clients = 0;
    std::string mover;

    static Indication connected(std::size_t clients) { return {Kind::Connected, clients, {}}; }
    static Indication movingFrom(std::string mover) { return {Kind::Moving, 0, std::move(mover)}; }
    friend bool operator==(const Indication&, const Indication&) = default;
};

// What the core needs of the window beyond what the panel logic reads: it sets the controls as
// the operator would, so that the panel shows what a client set.
class RemotePanel : public controller::PanelPort {
  public:
    virtual void setEntryText(controller::Entry entry, std::string_view text) = 0;
    // Selects entry `number` (1-based) of the axis list or of the origin-mode list, without
    // raising the list's handler; the number of entries each list has.
    virtual void selectAxisEntry(std::int32_t number) = 0;
    virtual void selectOriginEntry(std::int32_t number) = 0;
    [[nodiscard]] virtual std::int32_t axisCount() = 0;
    [[nodiscard]] virtual std::int32_t originModeCount() = 0;
    // Chooses the move-style option, with the look the option gives the controls.
    virtual void selectMoveStyle(controller::MoveStyle style) = 0;
    // A dialog or message of the panel is open (its modal loop runs).
    [[nodiscard]] virtual bool modalOpen() = 0;
    // What the operator is told of the remote clients (the window's title).
    virtual void showRemote(const Indication& indication) = 0;
};

// Told of every refresh the panel shows (for change events).
class CoreListener {
  public:
    CoreListener() = default;
    CoreListener(const CoreListener&) = delete;
    CoreListener& operator=(const CoreListener&) = delete;
    virtual ~CoreListener() = default;
    virtual void refreshed(const Snapshot& snapshot) = 0;
};

// The state of the panel as a client sees it.
enum class Activity {
    Idle,
    JogHeld,    // the operator holds a jog
    PanelMove,  // a move started at the panel is awaited
    RemoteMove, // a move started by a client is accepted or awaited
};

class CommandCore {
  public:
    using ClientId = std::uint32_t;
    // A query answers from the last refresh when it is younger than this.
    static constexpr std::chrono::milliseconds kFreshFor{100};

    // A move starts from the event loop through `panel`'s post().
    CommandCore(controller::PanelLogic& logic, RemotePanel& panel) : logic_(logic), panel_(panel) {}

    // The clients the operator is told of, by a short description ("SCPI 127.0.0.1:40312").
    ClientId attach(std::string who);
    void detach(ClientId client);

    // Runs `action` now, or right after the refresh running now. Every command below except
    // stop() must be called this way (or from the event loop); called inside a refresh they
    // refuse with Refreshing, unless the panel is busy otherwise (then they refuse with that,
    // and need not wait). `stopsOnArrival` is the stop count when the client's command came:
    // a move it accepts is dropped if a Stop came after that.
    void whenIdle(std::function<void()> action, std::uint64_t stopsOnArrival);

    // Settings, as typed into the entries and chosen in the lists, with the panel's checks.
    Result setEntry(controller::Entry entry, std::int32_t value);
    [[nodiscard]] std::string entryText(controller::Entry entry);
    Result selectAxis(std::int32_t number);
    [[nodiscard]] std::int32_t axis();
    // As the set-position dialog: the position counter gets `position`, then a refresh.
    Result setPosition(std::int32_t position);

    // Moves. Accepted (ok()) means queued to start from the event loop; `done` is called once,
    // on the panel's thread, when the move ended or could not start. A refused move calls
    // nothing. The step amount, the origin mode and the move style are set on the panel.
    Result moveRelative(ClientId client, std::int32_t pulses, MoveDone done);
    // A step move to `target` from the position a refresh reads just before it starts.
    Result moveAbsolute(ClientId client, std::int32_t target, MoveDone done);
    Result home(ClientId client, std::int32_t originMode, MoveDone done);
    // The panel's Stop; allowed at any time, also inside a refresh or a wait.
    void stop(ClientId client);

    // Queries, allowed at any time: from the last refresh while one runs or when it is fresh,
    // otherwise after one refresh.
    Snapshot snapshot();
    [[nodiscard]] Activity activity() const;
    // How often the panel has stopped (every form of its Stop). A service whose requests wait
    // in a queue notes it when a request arrives and drops the request when it has changed by
    // the time the request reaches the panel's thread: nothing queued outlives a Stop.
    [[nodiscard]] std::uint64_t stops() const { return logic_.sequencer().stops(); }
    // The panel's last refresh without refreshing.
    [[nodiscard]] const Snapshot& lastShown() const { return last_; }

    void addListener(CoreListener& listener);
    void removeListener(CoreListener& listener);

    // From the window: what the panel's status and position fields now show.
    void statusShown(std::string_view text);
    void positionShown(std::string_view text);

  private:
    struct Client {
        ClientId id;
        std::string who;
    };
    [[nodiscard]] Result commandAllowed(bool needsConnection) const;
    [[nodiscard]] Result panelFree() const;
    [[nodiscard]] Result entriesPass() const;
    Result acceptMove(ClientId client, std::function<void()> start, MoveDone done);
    void beginMove(const std::function<void()>& start, std::uint64_t stopsAtAccept);
    [[nodiscard]] bool stoppedSince(std::uint64_t stops);
    void stepMove(std::int64_t pulses);
    void clickMove(int buttonIndex, controller::MoveStyle style);
    void finishMove(MoveEnd end, const Result& why = {});
    void showIndication();
    void notify();

    controller::PanelLogic& logic_;
    RemotePanel& panel_;
    Snapshot last_;
    std::vector<Client> clients_;
    ClientId nextId_ = 1;
    std::vector<CoreListener*> listeners_;
    // A remote move was accepted and has not ended: queued, or running (its wait on the stack).
    bool moveAccepted_ = false;
    ClientId mover_ = 0;
    MoveDone moveDone_;
    // The last stop() of a client: who, and the panel's stop count it made.
    struct ClientStop {
        ClientId client;
        std::uint64_t stops;
    };
    std::optional<ClientStop> clientStop_;
    // Inside an action run by whenIdle(): the panel's stop count when its command came.
    std::optional<std::uint64_t> deferredStops_;
};

} // namespace zelk::remote
