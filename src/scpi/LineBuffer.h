#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace zelk::scpi {

// The lines of a client's byte stream, LF-terminated (a CR before the LF is dropped). What it
// holds stays bounded by what its caller appends: a line longer than `maxLine` is dropped as it
// arrives, up to its LF, and comes out as one overlong line. Each line carries the caller's stamp
// of the moment it came, and the lines `urgent` picks out may be taken out of turn.
class LineBuffer {
  public:
    struct Line {
        std::string text;
        bool overlong = false;
        bool urgent = false;
        std::uint64_t stamp = 0;
    };
    using Urgent = bool (*)(std::string_view text);

    explicit LineBuffer(std::size_t maxLine, Urgent urgent = nullptr)
        : maxLine_(maxLine), urgent_(urgent) {}

    // `stamp` is given to the lines that end in `bytes`.
    void append(std::string_view bytes, std::uint64_t stamp = 0);
    // The next complete line, when one has arrived.
    std::optional<Line> next();
    // The first urgent line, out of turn; the lines that came behind it take `stampBehind`.
    std::optional<Line> takeUrgent(std::uint64_t stampBehind);
    [[nodiscard]] const Line* peek() const { return lines_.empty() ? nullptr : &lines_.front(); }
    // The bytes held: complete lines not yet taken and the line that is arriving.
    [[nodiscard]] std::size_t size() const { return heldBytes_ + partial_.size(); }

  private:
    std::size_t maxLine_;
    Urgent urgent_;
    std::deque<Line> lines_;
    std::size_t heldBytes_ = 0;
    std::string partial_;
    bool dropping_ = false; // the arriving line is overlong: its bytes are dropped
};

} // namespace zelk::scpi
