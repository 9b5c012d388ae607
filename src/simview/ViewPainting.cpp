#include "simview/ViewPainting.h"

#include "simview/ViewLayout.h"

#include <QCoreApplication>
#include <QString>

#include <array>
#include <cmath>

namespace zelk::simview {
namespace {

// The colour roles of the view's elements.
constexpr QPalette::ColorRole kBackground = QPalette::Window;
constexpr QPalette::ColorRole kText = QPalette::WindowText;
constexpr QPalette::ColorRole kTrack = QPalette::Dark;
constexpr QPalette::ColorRole kOff = QPalette::Mid;
constexpr QPalette::ColorRole kLit = QPalette::Highlight;
constexpr QPalette::ColorRole kPlot = QPalette::Base;

class Scene {
  public:
    Scene(QPainter& painter, const QPalette& palette) : painter_(painter), palette_(palette) {}

    void header(const sim::Snapshot& snapshot) {
        lamp(layout::srqLamp(), snapshot.requestPending);
        text(layout::srqLamp().translated(26, 0).adjusted(0, 0, 30, 0), "SRQ", Qt::AlignLeft);
        text({100, 12, 96, 20}, QCoreApplication::translate("SimView", "serial poll"),
             Qt::AlignLeft);
        for (int bit = 0; bit < 8; ++bit) {
            const bool set = snapshot.lastPoll && ((*snapshot.lastPoll >> bit) & 1) != 0;
            fill(layout::statusBit(bit), set ? kLit : kPlot);
            outline(layout::statusBit(bit), kOff);
        }
        const QString value =
            snapshot.lastPoll
                ? QStringLiteral("0x%1").arg(*snapshot.lastPoll, 2, 16, QLatin1Char('0'))
                : QCoreApplication::translate("SimView", "none yet");
        text(layout::statusText(), value, Qt::AlignLeft);
    }

    void axis(int row, const sim::AxisSnapshot& axis, sim::Time now) {
        text(layout::axisName(row), QStringLiteral("A%1").arg(row + 1), Qt::AlignLeft);
        const QRectF trackArea = layout::track(row).adjusted(0, -22, 0, 22);
        if (!axis.selectable) {
            painter_.fillRect(layout::row(row).adjusted(48, 2, -4, -2),
                              QBrush(palette_.color(kOff), Qt::BDiagPattern));
            text(trackArea, QCoreApplication::translate("SimView", "cannot be selected"),
                 Qt::AlignCenter);
            return;
        }
        if (!axis.hasStage) {
            painter_.setPen(QPen(palette_.color(kOff), 1, Qt::DashLine));
            painter_.setBrush(Qt::NoBrush);
            painter_.drawRect(layout::track(row));
            for (const QRectF& switchLamp :
                 {layout::ccwLamp(row), layout::cwLamp(row), layout::originLamp(row)}) {
                outline(switchLamp, kOff);
            }
            text(trackArea, QCoreApplication::translate("SimView", "no stage"), Qt::AlignCenter);
            return;
        }
        fill(layout::track(row), kTrack);
        const std::array<std::pair<QRectF, bool>, 3> lamps{{
            {layout::ccwLamp(row), axis.onCcwLimit},
            {layout::originLamp(row), axis.onOrigin},
            {layout::cwLamp(row), axis.onCwLimit},
        }};
        constexpr std::array<const char*, 3> kLampNames{"CCW", "ORG", "CW"};
        for (std::size_t i = 0; i < lamps.size(); ++i) {
            lamp(lamps[i].first, lamps[i].second);
            const QRectF below = lamps[i].first;
            text({below.center().x() - 20, below.bottom() + 1, 40, 14}, kLampNames[i],
                 Qt::AlignCenter);
        }
        fill(layout::carriage(row, axis.mechanical), kText);
        counterMark(layout::counterMark(row, axis.counter));
        figures(row, axis, now);
        speed(row, axis, now);
    }

  private:
    void fill(const QRectF& rect, QPalette::ColorRole role) {
        painter_.fillRect(rect, palette_.color(role));
    }
    void outline(const QRectF& rect, QPalette::ColorRole role) {
        painter_.setPen(palette_.color(role));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(rect);
    }
    void lamp(const QRectF& rect, bool lit) { fill(rect, lit ? kLit : kOff); }
    void text(const QRectF& rect, const QString& value, Qt::Alignment alignment) {
        painter_.setPen(palette_.color(kText));
        painter_.drawText(rect, static_cast<int>(alignment | Qt::AlignVCenter), value);
    }
    void text(const QRectF& rect, const char* value, Qt::Alignment alignment) {
        text(rect, QString::fromLatin1(value), alignment);
    }

    // A small triangle pointing down at where the counter says the stage is.
    void counterMark(const QRectF& rect) {
        const std::array<QPointF, 3> corners{rect.topLeft(), rect.topRight(),
                                             QPointF(rect.center().x(), rect.bottom())};
        painter_.setPen(palette_.color(kText));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawPolygon(corners.data(), static_cast<int>(corners.size()));
    }

    void figures(int row, const sim::AxisSnapshot& axis, sim::Time now) {
        const QRectF area = layout::figures(row);
        const double third = area.height() / 3;
        const std::array<QString, 3> lines{
            QCoreApplication::translate("SimView", "counter %1").arg(axis.counter),
            QCoreApplication::translate("SimView", "stage %1").arg(axis.mechanical),
            QCoreApplication::translate("SimView", "%1 / %2 p/s")
                .arg(std::lround(axis.speedAt(now)))
                .arg(std::lround(axis.topSpeed())),
        };
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text(QRectF(area.left(), area.top() + third * static_cast<double>(i), area.width(),
                        third),
                 lines[i], Qt::AlignLeft);
        }
    }

    // The planned speed outlined, and what has run of it filled: lit while the move runs.
    void speed(int row, const sim::AxisSnapshot& axis, sim::Time now) {
        const QRectF area = layout::speedPlot(row);
        fill(area, kPlot);
        const SpeedPlot plot(area, axis, now);
        if (!plot.empty()) {
            painter_.setRenderHint(QPainter::Antialiasing, true);
            painter_.setPen(Qt::NoPen);
            painter_.setBrush(palette_.color(axis.moving ? kLit : kOff));
            painter_.drawPolygon(plot.areaUntil(now));
            painter_.setPen(palette_.color(kOff));
            painter_.setBrush(Qt::NoBrush);
            painter_.drawPolyline(plot.areaUntil(axis.move.back().end));
            painter_.setRenderHint(QPainter::Antialiasing, false);
        }
        outline(area, kOff);
    }

    QPainter& painter_;
    const QPalette& palette_;
};

} // namespace

void paintSnapshot(QPainter& painter, const QPalette& palette, const sim::Snapshot& snapshot) {
    painter.fillRect(QRectF(QPointF(0, 0), layout::viewSize()), palette.color(kBackground));
    Scene scene(painter, palette);
    scene.header(snapshot);
    for (int row = 0; row < static_cast<int>(snapshot.axes.size()); ++row) {
        scene.axis(row, snapshot.axes.at(static_cast<std::size_t>(row)), snapshot.now);
    }
}

} // namespace zelk::simview
