#include "panel/dlgSetPosition.h"

#include "panel/FormLayout.h"
#include "panel/ZelkControl.h"

#include <QKeyEvent>

#include <array>

namespace zelk::panel {

dlgSetPosition::dlgSetPosition(ZelkControl& checker) : QDialog(nullptr), checker_(checker) {
    setObjectName(QStringLiteral("dlgSetPosition"));
    setWindowTitle(QStringLiteral("ポジション入力"));
    applyWindowFrame(*this, 2910, 1215);

    txtNewPosition = new QLineEdit(QStringLiteral("0"), this);
    txtNewPosition->setObjectName(QStringLiteral("txtNewPosition"));
    txtNewPosition->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CancelButton = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    for (QPushButton* button : {CancelButton, OKButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    const std::array<Placement, 3> placements{{
        {txtNewPosition, 840, 240, 1335, 375, 2},
        {CancelButton, 1560, 720, 1215, 375, 1},
        {OKButton, 120, 720, 1215, 375, 0},
    }};
    applyPlacements(placements);

    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
}

void dlgSetPosition::OKButton_Click() {
    if (checker_.NumberCheck(txtNewPosition, -8000000, 8000000)) {
        OK = true;
        hide();
        return;
    }
    checker_.presentMessage(QStringLiteral("ポジションの入力が間違っています。"));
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
