#pragma once

#include "remote/CommandCore.h"
#include "tango/PanelReading.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zelk::tango {

// Where TANGO's threads meet the panel's. The bridge lives on the panel's thread; its other
// calls are made from TANGO's threads, which never touch the core or the bus: each command is
// carried to the panel's thread by a queued call, and readings are answered from the copy the
// panel's thread keeps of its last refresh.
class PanelBridge final : public QObject, public remote::CoreListener {
  public:
    // How long a TANGO thread waits for the panel's thread to take a request, well within a
    // client's time-out of 3 s.
    static constexpr std::chrono::milliseconds kTakenWithin{2000};

    // How a carried request went.
    enum class Carried {
        Done,      // the panel's thread ran it
        NotTaken,  // the panel's thread did not take it in time; it is dropped, nothing was done
        Overtaken, // the panel stopped after the request came and before it reached the panel's
                   // thread; it is dropped, nothing was done
        Closing,   // the panel is closing; nothing was done
    };
    using Command = std::function<remote::Result(remote::CommandCore& core,
                                                 remote::CommandCore::ClientId client)>;

    // On the panel's thread. `who` is what the operator is told of the client.
    PanelBridge(remote::CommandCore& core, std::string who);
    PanelBridge(const PanelBridge&) = delete;
    PanelBridge& operator=(const PanelBridge&) = delete;
    // On the panel's thread: releases every waiting TANGO thread and carries nothing more.
    ~PanelBridge() override;
    void close();

    // From TANGO's threads.
    // The panel's last refresh as the panel's thread copied it.
    [[nodiscard]] PanelReading reading() const;
    // The same, after one refresh when the panel is idle and the copy is older than the panel's
    // queries allow; the copy as it was when the panel does not answer in time.
    PanelReading freshReading();
    // A command, carried to the panel's thread and run there when the panel is not refreshing.
    Carried run(const Command& command, remote::Result& result);
    // The panel's Stop, carried to the panel's thread and run there at once.
    Carried stop();
    // What the panel's thread calls when a move a client started has ended.
    [[nodiscard]] remote::MoveDone moveDone() const;
    // Waits until the reading changes after `seen` or `limit` passes; gives the count of
    // changes so far.
    [[nodiscard]] std::uint64_t waitForChange(std::uint64_t seen,
                                              std::chrono::milliseconds limit) const;
    // Ends every waitForChange() at once.
    void wakeWaiters();

    // CoreListener, on the panel's thread.
    void refreshed(const remote::Snapshot& snapshot) override;

  protected:
    // Runs the requests carried to the panel's thread.
    bool event(QEvent* event) override;

  private:
    struct Link;
    struct Call;

    Carried
    carry(const std::shared_ptr<Call>& call, bool whenIdle,
          std::function<remote::Result(remote::CommandCore&, remote::CommandCore::ClientId)> work);

    std::shared_ptr<Link> link_;
};

} // namespace zelk::tango
