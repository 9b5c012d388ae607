#include "simview/SimView.h"

#include "simview/ViewLayout.h"
#include "simview/ViewPainting.h"
#include "simview/ViewPlacement.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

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
    // A view given less room than the layout's shows the whole picture scaled down.
    const QSize full = layout::viewSize();
    if (size() != full) {
        painter.scale(static_cast<double>(width()) / full.width(),
                      static_cast<double>(height()) / full.height());
    }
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

namespace {

// Shows `view` beside the shown `panel` on the panel's screen, never over it: to the right if
// it fits there, else below; scaled down to the room where it fits whole on no side.
void showBeside(SimView& view, const QWidget& panel) {
    const QRect frame = panel.frameGeometry();
    const QRect client = panel.geometry();
    // The window manager frames the view as it framed the panel.
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    const QScreen* screen = panel.screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : frame;
    const Placement placement =
        placeBeside(frame, available, layout::viewSize(), margins, kGapBesidePanel);
    view.setFixedSize(placement.client);
    view.move(placement.frameTopLeft);
    view.show();
}

// Shows the view beside the panel once the panel stands on the screen: a window manager places
// and frames the panel only after it is shown.
class PanelWatch final : public QObject {
  public:
    PanelWatch(SimView& view, const QWidget& panel) : QObject(&view), view_(view), panel_(&panel) {
        QWindow* window = panel.windowHandle();
        if (window == nullptr || window->isExposed()) {
            showNow();
        } else {
            window->installEventFilter(this);
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && panel_->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            showNow();
        }
        return false;
    }

  private:
    void showNow() {
        if (panel_ != nullptr) {
            showBeside(view_, *panel_);
        }
        deleteLater();
    }

    SimView& view_;
    QPointer<const QWidget> panel_;
};

} // namespace

std::unique_ptr<SimView> showBeside(sim::SimController& controller, const QWidget& panel) {
    auto view = std::make_unique<SimView>(controller);
    followInput(controller, *view);
    new PanelWatch(*view, panel); // owned by the view
    return view;
}

} // namespace zelk::simview
