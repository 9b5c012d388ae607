#include "panel/MoveButton.h"

#include <QMouseEvent>

namespace zelk::panel {

MoveButton::MoveButton(QWidget* parent) : QPushButton(parent) {}

void MoveButton::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (held_) {
        return; // a second mouse button during a hold starts nothing
    }
    if (event->button() == Qt::LeftButton) {
        QPushButton::mousePressEvent(event); // the pressed look
    }
    held_ = true;
    inPress_ = true;
    emit holdStarted(index_);
    inPress_ = false;
    if (lostInPress_) {
        lostInPress_ = false;
        emit holdLost(index_);
    }
}

void MoveButton::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) {
        QPushButton::mouseReleaseEvent(event);
    }
    // Any mouse button's release ends the hold, whichever button began it.
    if (!held_) {
        return;
    }
    held_ = false;
    setDown(false);
    emit holdReleased(index_);
}

bool MoveButton::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
    case QEvent::FocusOut:
    case QEvent::UngrabMouse:
        loseHold();
        break;
    default:
        break;
    }
    return QPushButton::event(event);
}

void MoveButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        loseHold();
    }
    QPushButton::changeEvent(event);
}

void MoveButton::cancelHold() {
    if (!held_) {
        return;
    }
    held_ = false;
    lostInPress_ = false;
    setDown(false);
}

void MoveButton::loseHold() {
    if (!held_) {
        return;
    }
    held_ = false;
    setDown(false);
    if (inPress_) {
        lostInPress_ = true;
    } else {
        emit holdLost(index_);
    }
}

} // namespace zelk::panel
