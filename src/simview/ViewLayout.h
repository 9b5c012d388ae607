#pragma once

#include "sim/Clock.h"
#include "sim/Snapshot.h"

#include <QPolygonF>
#include <QRectF>
#include <QSize>

#include <cstdint>

namespace zelk::simview {

// Where the view draws what, in device-independent pixels: a header with the SRQ line and the
// last serial-poll byte, then one row an axis.
namespace layout {

inline constexpr int kAxisRows = 6;

[[nodiscard]] QSize viewSize();

// The header.
[[nodiscard]] QRectF srqLamp();
// Bit 7 is the leftmost cell.
[[nodiscard]] QRectF statusBit(int bit);
[[nodiscard]] QRectF statusText();

// An axis row; `row` 0 is axis 1.
[[nodiscard]] QRectF row(int row);
[[nodiscard]] QRectF axisName(int row);
[[nodiscard]] QRectF track(int row);
[[nodiscard]] QRectF ccwLamp(int row);
[[nodiscard]] QRectF cwLamp(int row);
[[nodiscard]] QRectF originLamp(int row);
// The stage's carriage over the track, and the counter's mark above it, at a position in
// pulses; positions beyond the limit switches are drawn at the track's ends.
[[nodiscard]] QRectF carriage(int row, std::int64_t mechanical);
[[nodiscard]] QRectF counterMark(int row, std::int64_t counter);
[[nodiscard]] double trackX(int row, std::int64_t position);
[[nodiscard]] QRectF figures(int row);
[[nodiscard]] QRectF speedPlot(int row);

} // namespace layout

// The speed over time of one axis's move in its plot: time across from the move's start, speed
// upwards from 0 to a little over the move's top speed. A long move, such as a jog, shows the
// time so far and a little more, so that its ramps stay readable at first.
class SpeedPlot {
  public:
    SpeedPlot(const QRectF& area, const sim::AxisSnapshot& axis, sim::Time now);

    [[nodiscard]] bool empty() const { return span_ <= 0 || top_ <= 0; }
    [[nodiscard]] sim::Time start() const { return start_; }
    // Seconds shown across the plot.
    [[nodiscard]] double span() const { return span_; }
    [[nodiscard]] QPointF point(double seconds, double speed) const;
    // The area under the speed from the move's start until `until`, closed along the base.
    [[nodiscard]] QPolygonF areaUntil(sim::Time until) const;

  private:
    QRectF area_;
    const sim::AxisSnapshot& axis_;
    sim::Time start_{};
    double span_ = 0;
    double top_ = 0;
};

} // namespace zelk::simview
