#include "simview/SimView.h"

#include "simview/ViewLayout.h"
#include "simview/ViewPainting.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace zelk::simview {
namespace {

constexpr double kFallbackRefreshHz = 60;
constexpr int kGapBesidePanel = 8;

} // namespace

SimView::SimView(const sim::SimController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), shown_(controller.snapshot()) {
    setWindowTitle(QCoreApplication::translate("SimView", "Zelk simulated controller"));
    setFixedSize(layout::viewSize());
    // The view paints every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    frames_.setTimerType(Qt::PreciseTimer);
    connect(&frames_, &QTimer::timeout, this, [this] { frame(); });
}

QSize SimView::sizeHint() const {
    return layout::viewSize();
}

void SimView::wake() {
    if (isVisible() && !frames_.isActive()) {
        frames_.start();
    }
}

void SimView::frame() {
    sim::Snapshot next = controller_.snapshot();
    const bool moving = next.anyMoving();
    // While anything moves, the time alone changes the picture.
    if (moving || !next.sameState(shown_)) {
        shown_ = std::move(next);
        update();
    }
    if (!moving) {
        frames_.stop();
    }
}

void SimView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    paintSnapshot(painter, palette(), shown_);
}

void SimView::showEvent(QShowEvent* event) {
    const QScreen* display = screen();
    const double hz = display != nullptr && display->refreshRate() > 0 ? display->refreshRate()
                                                                       : kFallbackRefreshHz;
    frames_.setInterval(static_cast<int>(std::lround(1000 / hz)));
    // What happened while the view was closed.
    shown_ = controller_.snapshot();
    if (shown_.anyMoving()) {
        frames_.start();
    }
    QWidget::showEvent(event);
}

void SimView::hideEvent(QHideEvent* event) {
    frames_.stop();
    QWidget::hideEvent(event);
}

void followInput(sim::SimController& controller, SimView& view) {
    controller.setInputListener([guarded = QPointer<SimView>(&view)] {
        if (guarded) {
            guarded->wake();
        }
    });
}

std::unique_ptr<SimView> showBeside(sim::SimController& controller, const QWidget& panel) {
    auto view = std::make_unique<SimView>(controller);
    followInput(controller, *view);
    view->move(panel.frameGeometry().topRight() + QPoint(kGapBesidePanel, 0));
    view->show();
    return view;
}

} // namespace zelk::simview
