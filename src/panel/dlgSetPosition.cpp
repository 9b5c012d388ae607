#include "panel/dlgSetPosition.h"

#include "panel/WindowSetup.h"
#include "panel/ZelkControl.h"
#include "ui_dlgSetPosition.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace zelk::panel {

dlgSetPosition::dlgSetPosition(ZelkControl& checker)
    : QDialog(nullptr), ui_(std::make_unique<Ui::dlgSetPosition>()), checker_(checker) {
    applyWindowFrame(*this);
    ui_->setupUi(this);
    // The first control of the form's tab order (a form names no focus to start with).
    ui_->OKButton->setFocus();
    connect(ui_->OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(ui_->CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
}

dlgSetPosition::~dlgSetPosition() = default;

QString dlgSetPosition::entry() const {
    return ui_->txtNewPosition->text();
}

void dlgSetPosition::OKButton_Click() {
    if (checker_.NumberCheck(ui_->txtNewPosition, -8000000, 8000000)) {
        OK = true;
        hide();
        return;
    }
    // The context of the form's texts (a namespace in the class name is lost on the translation
    // tools, so it is given here).
    checker_.presentMessage(QCoreApplication::translate("zelk::panel::dlgSetPosition",
                                                        "ポジションの入力が間違っています。"));
}

void dlgSetPosition::keyPressEvent(QKeyEvent* event) {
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
