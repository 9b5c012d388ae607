#pragma once

#include "sim/Clock.h"
#include "sim/SimAxis.h"
#include "sim/Snapshot.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelk::sim {

// The simulated motor controller as a GPIB device: it takes command lines ended by CR LF,
// answers queries with replies that wait to be read, moves its stages by the clock and requests
// service whenever a move ends. It runs no thread of its own: every call first brings the
// motion up to the present time of the clock.
class SimController {
  public:
    static constexpr int kAddress = 7;
    static constexpr int kAxisCount = 6;

    explicit SimController(std::shared_ptr<const Clock> clock);

    // Takes the bytes of one write; a line still open at the end of a message is dropped.
    void receive(std::string_view bytes, bool endOfMessage);

    // The unread rest of the oldest reply (empty when none waits). Its last byte is sent
    // with EOI.
    [[nodiscard]] std::string_view pendingReply() const;
    void consumeReply(std::size_t count);

    // True while a move end has not yet been polled away (the SRQ line).
    [[nodiscard]] bool requestingService();
    // The serial poll: the status byte with bit 0x40 once per request, which clears it.
    std::uint8_t serialPoll();

    // What tests and benchmarks look at.
    struct AxisState {
        std::int64_t counter;
        std::int64_t mechanical;
        bool moving;
        Time moveEnd; // when the present move will end, or the last one ended
        std::uint8_t status;
    };
    [[nodiscard]] AxisState axis(int number);

    // The controller at the clock's present time, read without changing it: a move that has
    // ended by then shows as ended and its request as pending, and both are left for the bus
    // to find.
    [[nodiscard]] Snapshot snapshot() const;
    // Called after each write the controller takes and each serial poll, the only changes
    // besides the passing of time. It must not call back into the controller.
    void setInputListener(std::function<void()> listener) { inputListener_ = std::move(listener); }

  private:
    struct AxisKind {
        bool hasStage;
        bool selectable;
    };
    static const std::array<AxisKind, kAxisCount> kAxisKinds;

    void catchUp();
    void execute(std::string_view line);
    void executeAxisCommand(int number, std::string_view command);
    void reply(std::string text);
    [[nodiscard]] std::uint8_t statusByte(int number) const;

    std::shared_ptr<const Clock> clock_;
    Time now_{};
    std::array<SimAxis, kAxisCount> axes_{};
    std::string input_;
    std::deque<std::string> replies_;
    std::size_t replyOffset_ = 0;
    bool serviceRequest_ = false;
    std::optional<std::uint8_t> lastPoll_;
    std::function<void()> inputListener_;
};

} // namespace zelk::sim
