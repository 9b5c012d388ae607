#pragma once

#include "remote/CommandCore.h"
#include "scpi/LineBuffer.h"
#include "scpi/Parser.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace zelk::scpi {

// Where a session's replies go, and who feeds it again after it paused.
class Peer {
  public:
    Peer() = default;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    virtual ~Peer() = default;
    // One reply, without its line end.
    virtual void sendLine(std::string_view reply) = 0;
    // The session takes input again (`wantsInput()`): give it what has arrived meanwhile.
    virtual void resume() = 0;
};

// One client's commands on the panel's command core, in the order they came: the replies, the
// error queue, the *OPC? that waits for the client's move, and the one-controller rule. Free of
// Qt; the transport feeds it bytes and sends its replies.
class Session {
  public:
    static constexpr std::size_t kErrorQueueSize = 16;

    // `controls`: the client may change settings and move; otherwise it may query and stop.
    Session(remote::CommandCore& core, std::string who, bool controls, std::string identity,
            Peer& peer);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Bytes from the client; call only while `wantsInput()`.
    void received(std::string_view bytes);
    // False while the session holds a line's worth of bytes behind a line it has not yet
    // handled (it waits for a move or for a refresh to end): the transport leaves further
    // bytes unread. A line still arriving is bounded by the line buffer.
    [[nodiscard]] bool wantsInput() const {
        return lines_.peek() == nullptr || lines_.size() < kMaxLine;
    }

  private:
    [[nodiscard]] bool held() const { return opcHeld_ || deferred_; }
    void pump();
    void handle(const LineBuffer::Line& line);
    void query(const Command& command);
    void change(const Command& command);
    void moveEnded(remote::MoveEnd end, const remote::Result& why);
    void push(Error error);
    [[nodiscard]] std::string nextError();

    remote::CommandCore& core_;
    remote::CommandCore::ClientId id_;
    bool controls_;
    std::string identity_;
    Peer& peer_;
    LineBuffer lines_;
    std::deque<Error> errors_;
    bool moveOutstanding_ = false; // a move of this client is accepted and has not ended
    bool opcHeld_ = false;         // an *OPC? waits for that move
    bool deferred_ = false;        // a command waits for the refresh running now
    bool pumping_ = false;
    // Callbacks that may come after the session is gone hold this weakly.
    std::shared_ptr<Session*> self_ = std::make_shared<Session*>(this);
};

} // namespace zelk::scpi
