/*
 * Cuts a client's bytes into lines. append() gathers an unfinished line in partial_ across calls
 * and, at its LF, queues it in lines_. next() takes lines from the front, takeUrgent() takes the
 * first urgent one from wherever it stands, and both keep heldBytes_ in step with the queue.
 */
#include "scpi/LineBuffer.h"

#include <algorithm>

namespace zelk::scpi {

void LineBuffer::append(std::string_view bytes, std::uint64_t stamp) {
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
        Line line{std::move(partial_), dropping_, false, stamp};
        partial_ = {};
        dropping_ = false;
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
        }
        // 4097 bytes with a limit of 4096 get past the check above in case the last is a CR; when
        // it was not, the line is found overlong here.
        if (line.text.size() > maxLine_) {
            line = Line{{}, true, false, stamp};
        }
        line.urgent = !line.overlong && urgent_ != nullptr && urgent_(line.text);
        // One more for the LF, so that a run of empty lines raises size() too.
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

std::optional<LineBuffer::Line> LineBuffer::takeUrgent(std::uint64_t stampBehind) {
    const auto found =
        std::find_if(lines_.begin(), lines_.end(), [](const Line& line) { return line.urgent; });
    if (found == lines_.end()) {
        return std::nullopt;
    }
    Line line = std::move(*found);
    for (auto behind = lines_.erase(found); behind != lines_.end(); ++behind) {
        behind->stamp = stampBehind;
    }
    heldBytes_ -= line.text.size() + 1;
    return line;
}

} // namespace zelk::scpi
