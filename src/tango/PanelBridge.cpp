#include "tango/PanelBridge.h"

#include <QCoreApplication>
#include <QEvent>

#include <condition_variable>
#include <mutex>
#include <utility>

namespace zelk::tango {

using remote::CommandCore;
using remote::Result;
using Clock = std::chrono::steady_clock;

namespace {

// A request carried to the panel's thread: posted from a TANGO thread, run by the bridge when
// the panel's event loop delivers it.
class Carrying final : public QEvent {
  public:
    static inline const auto kType = static_cast<QEvent::Type>(QEvent::registerEventType());

    explicit Carrying(std::function<void()> action) : QEvent(kType), action_(std::move(action)) {}
    void run() const { action_(); }

  private:
    std::function<void()> action_;
};

} // namespace

// What the bridge shares with the calls it carried: a carried call may still sit in the panel's
// event queue, or in the core's queue of calls waiting for a refresh to end, when the bridge is
// gone.
struct PanelBridge::Link {
    // Used on the panel's thread only; null once the bridge closed.
    CommandCore* core = nullptr;
    CommandCore::ClientId client = 0;

    mutable std::mutex mutex;
    // Told of every new reading, every finished call and the closing.
    mutable std::condition_variable changed;
    PanelReading reading;
    std::uint64_t changes = 0;

    // On the panel's thread: copies what the panel now shows.
    void capture(bool refreshedNow) {
        PanelReading next;
        next.shown = core->lastShown();
        next.activity = core->activity();
        next.stops = core->stops();
        next.axis = core->axis();
        next.speeds = {core->entryText(controller::Entry::InitialSpeed),
                       core->entryText(controller::Entry::Rate),
                       core->entryText(controller::Entry::DriveSpeed)};
        {
            const std::lock_guard lock(mutex);
            next.checkedAt = refreshedNow ? Clock::now() : reading.checkedAt;
            reading = std::move(next);
            ++changes;
        }
        changed.notify_all();
    }
};

struct PanelBridge::Call {
    enum class Stage { Queued, Running, Done, Dropped, Overtaken };
    Stage stage = Stage::Queued;
    Result result;
};

PanelBridge::PanelBridge(CommandCore& core, std::string who) : link_(std::make_shared<Link>()) {
    link_->core = &core;
    link_->client = core.attach(std::move(who));
    core.addListener(*this);
    link_->capture(true);
}

PanelBridge::~PanelBridge() {
    close();
}

void PanelBridge::close() {
    if (link_->core == nullptr) {
        return;
    }
    link_->core->removeListener(*this);
    link_->core->detach(link_->client);
    link_->core = nullptr;
    {
        const std::lock_guard lock(link_->mutex);
        link_->reading.open = false;
        ++link_->changes;
    }
    link_->changed.notify_all();
}

PanelReading PanelBridge::reading() const {
    const std::lock_guard lock(link_->mutex);
    return link_->reading;
}

PanelReading PanelBridge::freshReading() {
    PanelReading current = reading();
    if (!current.open || current.activity != remote::Activity::Idle ||
        Clock::now() - current.checkedAt <= CommandCore::kFreshFor) {
        return current;
    }
    // A query may run at any time, also inside a refresh or a move's wait.
    const auto query = [](CommandCore& core, CommandCore::ClientId) {
        (void)core.snapshot();
        return Result{};
    };
    if (carry(std::make_shared<Call>(), false, query) != Carried::Done) {
        return current;
    }
    return reading();
}

PanelBridge::Carried PanelBridge::run(const Command& command, Result& result) {
    auto call = std::make_shared<Call>();
    const Carried carried = carry(call, true, command);
    if (carried == Carried::Done) {
        result = call->result;
    }
    return carried;
}

PanelBridge::Carried PanelBridge::stop() {
    return carry(std::make_shared<Call>(), false,
                 [](CommandCore& core, CommandCore::ClientId client) {
                     core.stop(client);
                     return Result{};
                 });
}

remote::MoveDone PanelBridge::moveDone() const {
    return [link = link_](remote::MoveEnd, const Result&) {
        if (link->core != nullptr) {
            link->capture(false);
        }
    };
}

std::uint64_t PanelBridge::waitForChange(std::uint64_t seen,
                                         std::chrono::milliseconds limit) const {
    std::unique_lock lock(link_->mutex);
    link_->changed.wait_for(lock, limit, [&] { return link_->changes != seen; });
    return link_->changes;
}

void PanelBridge::wakeWaiters() {
    {
        const std::lock_guard lock(link_->mutex);
        ++link_->changes;
    }
    link_->changed.notify_all();
}

bool PanelBridge::event(QEvent* event) {
    if (event->type() != Carrying::kType) {
        return QObject::event(event);
    }
    static_cast<Carrying*>(event)->run();
    return true;
}

void PanelBridge::refreshed(const remote::Snapshot&) {
    link_->capture(true);
}

PanelBridge::Carried
PanelBridge::carry(const std::shared_ptr<Call>& call, bool whenIdle,
                   std::function<Result(CommandCore&, CommandCore::ClientId)> work) {
    const std::shared_ptr<Link>& link = link_;
    // The panel's stops as the request comes: a command that reaches the panel's thread after
    // another Stop is dropped, so that nothing queued outlives a Stop.
    std::uint64_t stopsOnArrival = 0;
    {
        const std::lock_guard lock(link->mutex);
        if (!link->reading.open) {
            return Carried::Closing;
        }
        stopsOnArrival = link->reading.stops;
    }
    auto runHere = [link, call, whenIdle, stopsOnArrival, work = std::move(work)] {
        {
            const std::lock_guard lock(link->mutex);
            if (call->stage != Call::Stage::Queued || link->core == nullptr) {
                return;
            }
            if (whenIdle && link->core->stops() != stopsOnArrival) {
                call->stage = Call::Stage::Overtaken;
                link->changed.notify_all();
                return;
            }
            call->stage = Call::Stage::Running;
        }
        const Result result = work(*link->core, link->client);
        link->capture(false);
        {
            const std::lock_guard lock(link->mutex);
            call->result = result;
            call->stage = Call::Stage::Done;
        }
        link->changed.notify_all();
    };
    QCoreApplication::postEvent(
        this, new Carrying([link, whenIdle, stopsOnArrival, runHere = std::move(runHere)] {
            if (link->core == nullptr) {
                return;
            }
            if (whenIdle) {
                link->core->whenIdle(runHere, stopsOnArrival);
            } else {
                runHere();
            }
        }));

    std::unique_lock lock(link->mutex);
    const auto settled = [&] {
        return call->stage == Call::Stage::Done || call->stage == Call::Stage::Overtaken ||
               !link->reading.open;
    };
    if (!link->changed.wait_for(lock, kTakenWithin, settled)) {
        if (call->stage == Call::Stage::Queued) {
            // A command is dropped for good: when the panel's thread comes to it, it does
            // nothing. A stop (or a query) still runs then: a late stop is still a stop.
            if (whenIdle) {
                call->stage = Call::Stage::Dropped;
            }
            return Carried::NotTaken;
        }
        // Running on the panel's thread now: its answer comes.
        link->changed.wait(lock, settled);
    }
    switch (call->stage) {
    case Call::Stage::Done:
        return Carried::Done;
    case Call::Stage::Overtaken:
        return Carried::Overtaken;
    default:
        return Carried::Closing;
    }
}

} // namespace zelk::tango
