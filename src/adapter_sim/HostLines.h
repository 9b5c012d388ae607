#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace zelk::adapter_sim {

// One line from the host, its terminator and escapes taken off.
struct HostLine {
    std::string bytes;
    bool command; // it began with an unescaped "++"
};

// Cuts the host's byte stream into lines as a `++` adapter does: an unescaped CR or LF ends a
// line, ESC makes the next byte literal, and a line that begins with two unescaped '+' is a
// command to the adapter. A line may arrive in any number of pieces.
class HostLines {
  public:
    // Longer lines are cut off there: the rest up to the line's end is dropped.
    static constexpr std::size_t kMaxLine = 4096;

    void feed(std::string_view bytes);
    [[nodiscard]] bool empty() const { return lines_.empty(); }
    HostLine take();
    // Forgets the line in progress and every line not yet taken.
    void clear();

  private:
    void endLine();

    std::deque<HostLine> lines_;
    std::string line_;
    bool escaped_ = false;
    std::size_t leadingPluses_ = 0; // unescaped '+' at the very start of the line
    bool plusesOnly_ = true;        // nothing else has come yet
};

} // namespace zelk::adapter_sim
