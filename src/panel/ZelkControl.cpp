#include "panel/ZelkControl.h"

#include "controller/EntryChecks.h"
#include "controller/Numbers.h"
#include "gpib/PanelText.h"
#include "panel/Termination.h"
#include "panel/WindowSetup.h"
#include "panel/dlgSetPosition.h"
#include "ui_ZelkControl.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>

namespace zelk::panel {
namespace {

QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text of the layers below, in the language of the windows; a text without a translation
// (a position) as it is.
QString translated(std::string_view text) {
    return QCoreApplication::translate(gpib::kPanelTextContext, std::string(text).c_str());
}

struct MoveStyleLook {
    const char* plusCaption;
    const char* minusCaption;
    bool stepEnabled;
    bool originEnabled;
};

constexpr const char* kPlusCaption = QT_TRANSLATE_NOOP("zelk::panel::ZelkControl", "移動（＋）＞");
constexpr const char* kMinusCaption = QT_TRANSLATE_NOOP("zelk::panel::ZelkControl", "＜（－）移動");
constexpr const char* kOriginCaption =
    QT_TRANSLATE_NOOP("zelk::panel::ZelkControl", "原点復帰開始");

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

ZelkControl::ZelkControl(controller::GpibDriver& driver, controller::Pause& pause)
    : ui_(std::make_unique<Ui::ZelkControl>()), Timer1(new QTimer(this)),
      logic_(driver, pause, *this), core_(logic_, *this) {
    applyWindowFrame(*this);
    ui_->setupUi(this);
    title_ = windowTitle();
    setUpControls();
    wireEvents();
    Form_Load();
}

ZelkControl::~ZelkControl() = default;

void ZelkControl::setUpControls() {
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A coarse timer may stray by 5 % of its interval; the jog's refresh keeps to 50 ms.
    Timer1->setTimerType(Qt::PreciseTimer);
    // The number each entry of a list stands for, its index plus the list's first number:
    // a form holds no item data for a drop-down list.
    const std::pair<QComboBox*, int> numberings[] = {
        {ui_->cmbOrg, 1}, {ui_->cmbAxis, 1}, {ui_->cmbAddress, 0}, {ui_->cmbBoardNumber, 0}};
    for (const auto& [list, first] : numberings) {
        for (int i = 0; i < list->count(); ++i) {
            list->setItemData(i, first + i);
        }
    }
    // The form groups the move-style options; the ids the group reports, each option's index,
    // are not a form's to hold.
    int id = 0;
    for (QRadioButton* option : moveStyleOptions()) {
        ui_->optMoveStyle->setId(option, id++);
    }
    setButtonFaceBackground(*ui_->txtStatus);
    setButtonFaceBackground(*ui_->txtPosition);
    // The focus starts on the first control of the form's tab order: a form names no focus
    // to start with, and the focus chain it builds is a ring without a first.
    ui_->btnMove_1->setFocus();
}

std::array<MoveButton*, 2> ZelkControl::moveButtons() const {
    return {ui_->btnMove_0, ui_->btnMove_1};
}

std::array<QRadioButton*, 3> ZelkControl::moveStyleOptions() const {
    return {ui_->optMoveStyle_0, ui_->optMoveStyle_1, ui_->optMoveStyle_2};
}

void ZelkControl::wireEvents() {
    connect(Timer1, &QTimer::timeout, this, [this] { logic_.Timer1_Timer(); });
    for (QComboBox* list : {ui_->cmbBoardNumber, ui_->cmbAddress, ui_->cmbAxis}) {
        connect(list, &QComboBox::activated, this, [this, list] { listChosen(list); });
    }
    connect(ui_->optMoveStyle, &QButtonGroup::idClicked, this,
            [this](int index) { optMoveStyle_Click(index); });
    for (MoveButton* button : moveButtons()) {
        connect(button, &MoveButton::holdStarted, this,
                [this](int index) { logic_.btnMove_MouseDown(index); });
        connect(button, &MoveButton::holdReleased, this,
                [this](int index) { logic_.btnMove_MouseUp(index); });
        connect(button, &MoveButton::holdLost, this,
                [this](int index) { logic_.btnMove_HoldLost(index); });
    }
    connect(ui_->btnStop, &QPushButton::clicked, this, [this] { logic_.btnStop_Click(); });
    connect(ui_->actStop, &QAction::triggered, this, [this] { stopKey(); });
    connect(ui_->btnClose, &QPushButton::clicked, this, [this] { logic_.btnClose_Click(); });
    connect(ui_->btnSetPosition, &QPushButton::clicked, this,
            [this] { logic_.btnSetPosition_Click(); });
}

void ZelkControl::Form_Load() {
    selectListEntry(ui_->cmbAxis, 0);
    selectListEntry(ui_->cmbBoardNumber, 0);
    selectListEntry(ui_->cmbAddress, 7);
    ui_->txtLSpeed->setText(QStringLiteral("100"));
    ui_->txtRate->setText(QStringLiteral("200"));
    ui_->txtSpeed->setText(QStringLiteral("1000"));
    chooseMoveStyle(0);
    ui_->txtStep->setText(QStringLiteral("100"));
    ui_->cmbOrg->setCurrentIndex(0);
    Timer1->stop();
}

void ZelkControl::listChosen(QComboBox* list) {
    if (list == ui_->cmbAxis) {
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
    moveStyleOptions().at(static_cast<std::size_t>(index))->setChecked(true);
    optMoveStyle_Click(index);
}

void ZelkControl::optMoveStyle_Click(int index) {
    if (index < 0 || index >= static_cast<int>(kMoveStyleLooks.size())) {
        return;
    }
    const MoveStyleLook& look = kMoveStyleLooks.at(static_cast<std::size_t>(index));
    ui_->btnMove_0->setText(tr(look.plusCaption));
    ui_->btnMove_1->setText(tr(look.minusCaption));
    ui_->txtStep->setEnabled(look.stepEnabled);
    look.stepEnabled ? setWindowBackground(*ui_->txtStep) : setButtonFaceBackground(*ui_->txtStep);
    ui_->cmbOrg->setEnabled(look.originEnabled);
    look.originEnabled ? setWindowBackground(*ui_->cmbOrg) : setButtonFaceBackground(*ui_->cmbOrg);
}

void ZelkControl::ControlEnable(bool bEnable) {
    const std::array<QWidget*, 11> locked{
        ui_->cmbBoardNumber, ui_->cmbAddress,     ui_->cmbAxis,       ui_->optMoveStyle_0,
        ui_->optMoveStyle_1, ui_->optMoveStyle_2, ui_->txtStep,       ui_->cmbOrg,
        ui_->btnMove_0,      ui_->btnMove_1,      ui_->btnSetPosition};
    // During the lock the focus is on Stop, where Enter and Space stop the move and no key
    // lands in an entry. It moves there before the lock: a control disabled with the focus
    // hands it on along the tab order, to a speed entry with its text selected.
    if (!bEnable) {
        focusBeforeLock_ = focusWidget();
        ui_->btnStop->setFocus(Qt::OtherFocusReason);
    }
    for (QWidget* control : locked) {
        control->setEnabled(bEnable);
    }
    // Back where it was after the lock, unless the operator has put it elsewhere meanwhile.
    if (bEnable) {
        if (focusWidget() == ui_->btnStop && focusBeforeLock_ != nullptr) {
            focusBeforeLock_->setFocus(Qt::OtherFocusReason);
        }
        focusBeforeLock_.clear();
    }
}

void ZelkControl::stopKey() {
    // A hold ends here as its release would end it, and without the release's own handling: in
    // step style that would start the move.
    for (MoveButton* button : moveButtons()) {
        button->cancelHold();
    }
    logic_.btnStop_Click();
}

void ZelkControl::closeEvent(QCloseEvent* event) {
    if (!terminated_ && logic_.Form_Unload()) {
        event->ignore();
        return;
    }
    Timer1->stop();
    event->accept();
}

void ZelkControl::showStatus(std::string_view text) {
    ui_->txtStatus->setText(translated(text));
    core_.statusShown(text);
}
void ZelkControl::showPosition(std::string_view text) {
    ui_->txtPosition->setText(translated(text));
    core_.positionShown(text);
}

controller::MoveStyle ZelkControl::moveStyle() {
    if (ui_->optMoveStyle_0->isChecked()) {
        return controller::MoveStyle::Continuous;
    }
    if (ui_->optMoveStyle_1->isChecked()) {
        return controller::MoveStyle::Step;
    }
    return controller::MoveStyle::OriginReturn;
}

QLineEdit* ZelkControl::entryField(controller::Entry entry) const {
    switch (entry) {
    case controller::Entry::InitialSpeed:
        return ui_->txtLSpeed;
    case controller::Entry::Rate:
        return ui_->txtRate;
    case controller::Entry::DriveSpeed:
        return ui_->txtSpeed;
    case controller::Entry::Step:
        break;
    }
    return ui_->txtStep;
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
    presentMessage(translated(text));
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

void ZelkControl::processEvents() {
    QCoreApplication::processEvents();
}

void ZelkControl::post(std::function<void()> action) {
    // Bound to the window: nothing posted runs once it is gone.
    QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

std::chrono::milliseconds ZelkControl::now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

void ZelkControl::markSimulated() {
    // The form's context, spelled out: the translation tools lose a namespace of the class.
    title_ =
        QCoreApplication::translate("zelk::panel::ZelkControl", "%1 — シミュレータ").arg(title_);
    showTitle();
}

void ZelkControl::terminate() {
    logic_.Form_Terminate();
    terminated_ = true;
    close();
}

std::optional<std::string> ZelkControl::askNewPosition() {
    dlgSetPosition dialog([this](QLineEdit& field) {
        if (NumberCheck(&field, controller::kNewPositionLow, controller::kNewPositionHigh)) {
            return true;
        }
        showMessage(controller::kNewPositionMessage);
        return false;
    });
    dialog.exec();
    if (!dialog.confirmed()) {
        return std::nullopt;
    }
    return dialog.entry().toStdString();
}

std::int32_t ZelkControl::axisNumber() {
    return itemData(ui_->cmbAxis);
}
std::int32_t ZelkControl::originMode() {
    return itemData(ui_->cmbOrg);
}
std::int32_t ZelkControl::boardNumber() {
    return itemData(ui_->cmbBoardNumber);
}
int ZelkControl::boardIndex() {
    return ui_->cmbBoardNumber->currentIndex();
}
int ZelkControl::addressIndex() {
    return ui_->cmbAddress->currentIndex();
}

void ZelkControl::setCloseEnabled(bool enabled) {
    ui_->btnClose->setEnabled(enabled);
}

std::int32_t ZelkControl::itemData(const QComboBox* list) {
    return list->currentIndex() < 0 ? -1 : list->currentData().toInt();
}

void ZelkControl::setEntryText(controller::Entry entry, std::string_view text) {
    entryField(entry)->setText(utf8(text));
}

void ZelkControl::selectAxisEntry(std::int32_t number) {
    ui_->cmbAxis->setCurrentIndex(number - 1);
}

void ZelkControl::selectOriginEntry(std::int32_t number) {
    ui_->cmbOrg->setCurrentIndex(number - 1);
}

std::int32_t ZelkControl::axisCount() {
    return ui_->cmbAxis->count();
}

std::int32_t ZelkControl::originModeCount() {
    return ui_->cmbOrg->count();
}

void ZelkControl::selectMoveStyle(controller::MoveStyle style) {
    chooseMoveStyle(static_cast<int>(style));
}

bool ZelkControl::modalOpen() {
    return QApplication::activeModalWidget() != nullptr;
}

void ZelkControl::showRemote(const remote::Indication& indication) {
    // The title, not a control: the operator sees the clients without the window changing.
    using Kind = remote::Indication::Kind;
    switch (indication.kind) {
    case Kind::None:
        remote_.clear();
        break;
    case Kind::Connected: {
        // A cast inside the call would hide the text from lupdate.
        const int clients = static_cast<int>(indication.clients);
        remote_ = QCoreApplication::translate("zelk::panel::ZelkControl", "リモート: %n 台接続中",
                                              nullptr, clients);
        break;
    }
    case Kind::Moving:
        remote_ =
            indication.mover.empty()
                ? QCoreApplication::translate("zelk::panel::ZelkControl", "リモートの移動")
                : QCoreApplication::translate("zelk::panel::ZelkControl", "リモートの移動: %1")
                      .arg(utf8(indication.mover));
        break;
    }
    showTitle();
}

void ZelkControl::showTitle() {
    setWindowTitle(remote_.isEmpty() ? title_ : title_ + QStringLiteral(" — ") + remote_);
}

void endOnTermination(TerminationWatch& watch, ZelkControl& window) {
    QObject::connect(&watch, &TerminationWatch::terminationRequested, &window,
                     [&window](int signal) {
                         window.terminate();
                         QCoreApplication::exit(TerminationWatch::exitStatus(signal));
                     });
}

} // namespace zelk::panel
