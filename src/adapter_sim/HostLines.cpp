#include "adapter_sim/HostLines.h"

#include <utility>

namespace zelk::adapter_sim {
namespace {

constexpr char kEsc = '\x1b';

} // namespace

void HostLines::feed(std::string_view bytes) {
    for (const char byte : bytes) {
        if (!escaped_ && (byte == '\r' || byte == '\n')) {
            endLine();
            continue;
        }
        if (!escaped_ && byte == kEsc) {
            escaped_ = true;
            plusesOnly_ = false;
            continue;
        }
        if (plusesOnly_ && !escaped_ && byte == '+') {
            ++leadingPluses_;
        } else {
            plusesOnly_ = false;
        }
        escaped_ = false;
        if (line_.size() < kMaxLine) {
            line_.push_back(byte);
        }
    }
}

void HostLines::endLine() {
    const bool command = leadingPluses_ >= 2;
    // CR LF from the host is one terminator, not a line and an empty one.
    if (!line_.empty()) {
        lines_.push_back({std::move(line_), command});
    }
    line_.clear();
    leadingPluses_ = 0;
    plusesOnly_ = true;
}

HostLine HostLines::take() {
    HostLine line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

void HostLines::clear() {
    lines_.clear();
    line_.clear();
    escaped_ = false;
    leadingPluses_ = 0;
    plusesOnly_ = true;
}

} // namespace zelk::adapter_sim
