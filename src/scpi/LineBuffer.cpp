#include "scpi/LineBuffer.h"

namespace zelk::scpi {

void LineBuffer::append(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto lf = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, lf);
        if (!dropping_) {
            partial_.append(piece);
            // One byte more than a line may hold: the CR of a CR LF.
            if (partial_.size() > maxLine_ + 1) {
                partial_.clear();
                partial_.shrink_to_fit();
                dropping_ = true;
            }
        }
        if (lf == std::string_view::npos) {
            return;
        }
        bytes.remove_prefix(lf + 1);
        Line line{std::move(partial_), dropping_};
        partial_ = {};
        dropping_ = false;
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
        }
        if (line.text.size() > maxLine_) {
            line = Line{{}, true};
        }
        heldBytes_ += line.text.size() + 1;
        lines_.push_back(std::move(line));
    }
}

std::optional<LineBuffer::Line> LineBuffer::next() {
    if (lines_.empty()) {
        return std::nullopt;
    }
    Line line = std::move(lines_.front());
    lines_.pop_front();
    heldBytes_ -= line.text.size() + 1;
    return line;
}

} // namespace zelk::scpi
