/*
 * Builds the dialog around its generated form and lets OK close it only after the caller's check
 * has passed the field.
 */
#include "panel/dlgSetPosition.h"

#include "panel/WindowSetup.h"
#include "ui_dlgSetPosition.h"

#include <QKeyEvent>

#include <utility>

namespace zelk::panel {

dlgSetPosition::dlgSetPosition(EntryCheck check)
    : QDialog(nullptr), ui_(std::make_unique<Ui::dlgSetPosition>()), check_(std::move(check)) {
    applyWindowFrame(*this);
    ui_->setupUi(this);
    // The first control of the form's tab order (a form names no focus to start with).
    ui_->OKButton->setFocus();
    connect(ui_->OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(ui_->CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
}

// Defined here, where the form class is complete: the header only declares it, and unique_ptr
// cannot delete an incomplete type.
dlgSetPosition::~dlgSetPosition() = default;

QString dlgSetPosition::entry() const {
    return ui_->txtNewPosition->text();
}

void dlgSetPosition::OKButton_Click() {
    if (check_(*ui_->txtNewPosition)) {
        accept();
    }
}

void dlgSetPosition::keyPressEvent(QKeyEvent* event) {
    // QDialog would take Escape as cancel and Enter as a click on the default button, so these
    // keys end here.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace zelk::panel
