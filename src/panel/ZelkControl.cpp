#include "panel/ZelkControl.h"

#include "controller/Numbers.h"
#include "panel/FormLayout.h"
#include "panel/dlgSetPosition.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>

namespace zelk::panel {
namespace {

QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct MoveStyleLook {
    const char* plusCaption;
    const char* minusCaption;
    bool stepEnabled;
    bool originEnabled;
};

constexpr const char* kPlusCaption = "移動（＋）＞";
constexpr const char* kMinusCaption = "＜（－）移動";
constexpr const char* kOriginCaption = "原点復帰開始";

// By option index: continuous move, step move, origin return.
constexpr std::array<MoveStyleLook, 3> kMoveStyleLooks{{
    {kPlusCaption, kMinusCaption, false, false},
    {kPlusCaption, kMinusCaption, true, false},
    {kOriginCaption, kOriginCaption, false, true},
}};

} // namespace

void configureApplication() {
    QCoreApplication::setApplicationName(kApplicationTitle);
}

ZelkControl::ZelkControl(gpib::GpibDriver& driver, gpib::Pause& pause)
    : logic_(driver, pause, *this) {
    setWindowTitle(QStringLiteral("Zelkｺﾝﾄﾛｰﾗ・ｻﾝﾌﾟﾙﾌﾟﾛｸﾞﾗﾑ"));
    applyWindowFrame(*this, 6750, 5145);
    buildControls();
    wireEvents();
    Form_Load();
}

void ZelkControl::wireEvents() {
    connect(Timer1, &QTimer::timeout, this, [this] { logic_.Timer1_Timer(); });
    for (QComboBox* list : {cmbBoardNumber, cmbAddress, cmbAxis}) {
        connect(list, &QComboBox::activated, this, [this, list] { listChosen(list); });
    }
    connect(optMoveStyleGroup, &QButtonGroup::idClicked, this,
            [this](int index) { optMoveStyle_Click(index); });
    for (MoveButton* button : btnMove) {
        connect(button, &MoveButton::holdStarted, this,
                [this](int index) { logic_.motion.btnMove_MouseDown(index); });
        connect(button, &MoveButton::holdReleased, this,
                [this](int index) { logic_.motion.btnMove_MouseUp(index); });
        connect(button, &MoveButton::holdLost, this,
                [this](int index) { logic_.motion.btnMove_HoldLost(index); });
    }
    connect(btnStop, &QPushButton::clicked, this, [this] { logic_.btnStop_Click(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { logic_.btnClose_Click(); });
    connect(btnSetPosition, &QPushButton::clicked, this, [this] { logic_.btnSetPosition_Click(); });
}

void ZelkControl::Form_Load() {
    logic_.Form_Load();
    selectListEntry(cmbAxis, 0);
    selectListEntry(cmbBoardNumber, 0);
    selectListEntry(cmbAddress, 7);
    txtLSpeed->setText(QStringLiteral("100"));
    txtRate->setText(QStringLiteral("200"));
    txtSpeed->setText(QStringLiteral("1000"));
    chooseMoveStyle(0);
    txtStep->setText(QStringLiteral("100"));
    cmbOrg->setCurrentIndex(0);
    Timer1->stop();
}

void ZelkControl::listChosen(QComboBox* list) {
    if (list == cmbAxis) {
        logic_.cmbAxis_Click();
    } else {
        logic_.cmbBoardOrAddress_Click();
    }
}

void ZelkControl::selectListEntry(QComboBox* list, int index) {
    list->setCurrentIndex(index);
    listChosen(list);
}

void ZelkControl::chooseMoveStyle(int index) {
    optMoveStyle.at(static_cast<std::size_t>(index))->setChecked(true);
    optMoveStyle_Click(index);
}

void ZelkControl::optMoveStyle_Click(int index) {
    if (index < 0 || index >= static_cast<int>(kMoveStyleLooks.size())) {
        return;
    }
    const MoveStyleLook& look = kMoveStyleLooks.at(static_cast<std::size_t>(index));
    btnMove[0]->setText(QString::fromUtf8(look.plusCaption));
    btnMove[1]->setText(QString::fromUtf8(look.minusCaption));
    txtStep->setEnabled(look.stepEnabled);
    look.stepEnabled ? setWindowBackground(*txtStep) : setButtonFaceBackground(*txtStep);
    cmbOrg->setEnabled(look.originEnabled);
    look.originEnabled ? setWindowBackground(*cmbOrg) : setButtonFaceBackground(*cmbOrg);
}

void ZelkControl::ControlEnable(bool bEnable) {
    const std::array<QWidget*, 11> locked{
        cmbBoardNumber, cmbAddress, cmbAxis,    optMoveStyle[0], optMoveStyle[1], optMoveStyle[2],
        txtStep,        cmbOrg,     btnMove[0], btnMove[1],      btnSetPosition};
    for (QWidget* control : locked) {
        control->setEnabled(bEnable);
    }
}

void ZelkControl::closeEvent(QCloseEvent* event) {
    if (logic_.Form_Unload()) {
        event->ignore();
        return;
    }
    Timer1->stop();
    event->accept();
}

void ZelkControl::showStatus(std::string_view text) {
    // While the axis runs, refresh after refresh shows the same text: convert it only when it
    // changes.
    if (text != shownStatus_) {
        shownStatus_ = text;
        shownStatusText_ = utf8(text);
    }
    txtStatus->setText(shownStatusText_);
}
void ZelkControl::showPosition(std::string_view text) {
    txtPosition->setText(utf8(text));
}

controller::MoveStyle ZelkControl::moveStyle() {
    if (optMoveStyle[0]->isChecked()) {
        return controller::MoveStyle::Continuous;
    }
    if (optMoveStyle[1]->isChecked()) {
        return controller::MoveStyle::Step;
    }
    return controller::MoveStyle::OriginReturn;
}

QLineEdit* ZelkControl::entryField(controller::Entry entry) const {
    switch (entry) {
    case controller::Entry::InitialSpeed:
        return txtLSpeed;
    case controller::Entry::Rate:
        return txtRate;
    case controller::Entry::DriveSpeed:
        return txtSpeed;
    case controller::Entry::Step:
        break;
    }
    return txtStep;
}

std::string ZelkControl::entryText(controller::Entry entry) {
    return entryField(entry)->text().toStdString();
}

bool ZelkControl::NumberCheck(controller::Entry entry, std::int32_t lLow, std::int32_t lHigh) {
    return NumberCheck(entryField(entry), lLow, lHigh);
}

bool ZelkControl::NumberCheck(QLineEdit* ctlText, std::int32_t lLow, std::int32_t lHigh) {
    const QString text = ctlText->text();
    if (controller::entryPasses(text.toStdString(), lLow, lHigh)) {
        return true;
    }
    // Focus first: moving the focus afterwards would clear the selection.
    if (ctlText->isEnabled() && ctlText->isVisible()) {
        ctlText->setFocus();
    }
    ctlText->setSelection(0, static_cast<int>(text.size()));
    return false;
}

void ZelkControl::showMessage(std::string_view text) {
    presentMessage(utf8(text));
}

void ZelkControl::presentMessage(const QString& text) {
    if (presenter_) {
        presenter_(text);
        return;
    }
    // Over the set-position dialog when that is the window in use.
    QWidget* owner = QApplication::activeModalWidget();
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    owner != nullptr ? owner : this);
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.exec();
}

void ZelkControl::setTimerEnabled(bool enabled) {
    if (enabled) {
        Timer1->start();
    } else {
        Timer1->stop();
    }
}

void ZelkControl::processEvents() {
    QCoreApplication::processEvents();
}

std::optional<std::string> ZelkControl::askNewPosition() {
    dlgSetPosition dialog(*this);
    dialog.exec();
    if (!dialog.OK) {
        return std::nullopt;
    }
    return dialog.txtNewPosition->text().toStdString();
}

std::int32_t ZelkControl::itemData(const QComboBox* list) {
    return list->currentIndex() < 0 ? -1 : list->currentData().toInt();
}

int runPanel(int& argc, char** argv, gpib::GpibDriver& driver, const CompanionWindow& companion) {
    QApplication app(argc, argv);
    configureApplication();
    gpib::ThreadPause pause;
    ZelkControl window(driver, pause);
    window.show();
    const std::unique_ptr<QWidget> beside = companion ? companion(window) : nullptr;
    if (beside) {
        // Closing the panel still ends the program while the companion is open.
        beside->setAttribute(Qt::WA_QuitOnClose, false);
    }
    return QApplication::exec();
}

} // namespace zelk::panel
