#include "panel/Frame.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace zelk::panel {
namespace {

// The caption starts this far in from the frame's left edge, and keeps this much of the
// border's line clear on either side of its text.
constexpr int kCaptionIndent = 8;
constexpr int kCaptionGap = 2;

} // namespace

Frame::Frame(QWidget* parent) : QGroupBox(parent) {}

QRect Frame::borderRect() const {
    return rect().adjusted(0, fontMetrics().height() / 2, 0, 0);
}

QRect Frame::captionRect() const {
    return {kCaptionIndent, 0, width() - 2 * kCaptionIndent, fontMetrics().height()};
}

void Frame::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QStyleOptionFrame border;
    border.initFrom(this);
    border.rect = borderRect();
    border.frameShape = QFrame::Box;
    border.state |= QStyle::State_Sunken;
    border.lineWidth = 1;
    border.midLineWidth = 0;
    style()->drawControl(QStyle::CE_ShapedFrame, &border, &painter, this);
    if (title().isEmpty()) {
        return;
    }
    const QRect caption = captionRect();
    const int textWidth = fontMetrics().horizontalAdvance(title());
    painter.fillRect(caption.left() - kCaptionGap, caption.top(),
                     std::min(textWidth, caption.width()) + 2 * kCaptionGap, caption.height(),
                     palette().brush(backgroundRole()));
    style()->drawItemText(&painter, caption, Qt::AlignLeft | Qt::AlignVCenter, palette(),
                          isEnabled(), title(), QPalette::WindowText);
}

} // namespace zelk::panel
