#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace zelk::scpi {

// The lines of a client's byte stream, LF-terminated (a CR before the LF is dropped). What it
// holds stays bounded by what its caller appends: a line longer than `maxLine` is dropped as it
// arrives, up to its LF, and comes out as one overlong line.
class LineBuffer {
  public:
    struct Line {
        std::string text;
        bool overlong = false;
    };

    explicit LineBuffer(std::size_t maxLine) : maxLine_(maxLine) {}

    void append(std::string_view bytes);
    // The next complete line, when one has arrived.
    std::optional<Line> next();
    [[nodiscard]] const Line* peek() const { return lines_.empty() ? nullptr : &lines_.front(); }
    // The bytes held: complete lines not yet taken and the line that is arriving.
    [[nodiscard]] std::size_t size() const { return heldBytes_ + partial_.size(); }

  private:
    std::size_t maxLine_;
    std::deque<Line> lines_;
    std::size_t heldBytes_ = 0;
    std::string partial_;
    bool dropping_ = false; // the arriving line is overlong: its bytes are dropped
};

} // namespace zelk::scpi
