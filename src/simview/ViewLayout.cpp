#include "simview/ViewLayout.h"

#include "sim/SimAxis.h"

#include <algorithm>
#include <chrono>

namespace zelk::simview {
namespace layout {
namespace {

constexpr int kWidth = 760;
constexpr int kHeaderHeight = 44;
constexpr int kRowHeight = 64;
constexpr double kTrackLeft = 76;
constexpr double kTrackWidth = 360;
constexpr double kLampWidth = 14;
constexpr double kCarriageWidth = 12;
constexpr double kBitWidth = 18;

double seconds(sim::Time t) {
    return std::chrono::duration<double>(t).count();
}

double rowTop(int row) {
    return kHeaderHeight + row * kRowHeight;
}

} // namespace

QSize viewSize() {
    return {kWidth, kHeaderHeight + kAxisRows * kRowHeight};
}

QRectF srqLamp() {
    return {12, 12, 20, 20};
}

QRectF statusBit(int bit) {
    return {200 + (7 - bit) * (kBitWidth + 2), 12, kBitWidth, 20};
}

QRectF statusText() {
    return {statusBit(0).right() + 10, 12, 120, 20};
}

QRectF row(int row) {
    return {0, rowTop(row), kWidth, kRowHeight};
}

QRectF axisName(int row) {
    return {8, rowTop(row), 36, kRowHeight};
}

QRectF track(int row) {
    return {kTrackLeft, rowTop(row) + 26, kTrackWidth, 4};
}

QRectF ccwLamp(int row) {
    return {kTrackLeft - kLampWidth - 4, rowTop(row) + 18, kLampWidth, 20};
}

QRectF cwLamp(int row) {
    return {kTrackLeft + kTrackWidth + 4, rowTop(row) + 18, kLampWidth, 20};
}

double trackX(int row, std::int64_t position) {
    const auto clamped = std::clamp(position, sim::SimAxis::kCcwLimit, sim::SimAxis::kCwLimit);
    const auto travel = static_cast<double>(sim::SimAxis::kCwLimit - sim::SimAxis::kCcwLimit);
    return track(row).left() +
           static_cast<double>(clamped - sim::SimAxis::kCcwLimit) / travel * kTrackWidth;
}

QRectF originLamp(int row) {
    return {trackX(row, sim::SimAxis::kOriginSensor) - 5, rowTop(row) + 34, 10, 10};
}

QRectF carriage(int row, std::int64_t mechanical) {
    return {trackX(row, mechanical) - kCarriageWidth / 2, rowTop(row) + 13, kCarriageWidth, 12};
}

QRectF counterMark(int row, std::int64_t counter) {
    return {trackX(row, counter) - 5, rowTop(row) + 3, 10, 8};
}

QRectF figures(int row) {
    return {cwLamp(row).right() + 12, rowTop(row) + 8, 140, 48};
}

QRectF speedPlot(int row) {
    return {figures(row).right() + 6, rowTop(row) + 6, kWidth - figures(row).right() - 14, 52};
}

} // namespace layout

namespace {

// A move up to this long shows whole; a longer one, such as a jog, this much at first and then
// a quarter more than has run so far.
constexpr double kShortestSpan = 5.0;
constexpr double kLookAhead = 1.25;
// The top speed reaches this share of the plot's height, so that the planned run stays visible
// beside the frame.
constexpr double kTopShare = 0.85;

} // namespace

SpeedPlot::SpeedPlot(const QRectF& area, const sim::AxisSnapshot& axis, sim::Time now)
    : area_(area), axis_(axis), top_(axis.topSpeed()) {
    if (axis.move.empty()) {
        return;
    }
    start_ = axis.move.front().start;
    const double planned = layout::seconds(axis.move.back().end - start_);
    const double elapsed = layout::seconds(now - start_);
    span_ = std::min(planned, std::max(kShortestSpan, elapsed * kLookAhead));
}

QPointF SpeedPlot::point(double seconds, double speed) const {
    return {area_.left() + seconds / span_ * area_.width(),
            area_.bottom() - speed / top_ * kTopShare * area_.height()};
}

QPolygonF SpeedPlot::areaUntil(sim::Time until) const {
    QPolygonF polygon;
    if (empty()) {
        return polygon;
    }
    const double last = std::clamp(layout::seconds(until - start_), 0.0, span_);
    // One point a pixel column is as fine as the plot can show.
    const auto columns = static_cast<int>(last / span_ * area_.width());
    polygon.reserve(columns + 4);
    polygon << point(0, 0);
    for (int column = 0; column <= columns; ++column) {
        const double t = span_ * column / area_.width();
        polygon << point(t, axis_.speedAt(start_ + std::chrono::round<sim::Time>(
                                                       std::chrono::duration<double>(t))));
    }
    const sim::Time end =
        start_ + std::chrono::round<sim::Time>(std::chrono::duration<double>(last));
    polygon << point(last, axis_.speedAt(end)) << point(last, 0);
    return polygon;
}

} // namespace zelk::simview
