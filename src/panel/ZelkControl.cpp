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

QLineEdit* textBox(QWidget* parent, Qt::Alignment alignment) {
    auto* box = new QLineEdit(parent);
    box->setAlignment(alignment | Qt::AlignVCenter);
    return box;
}

QComboBox* dropDown(QWidget* parent, const QStringList& entries, int firstItemData) {
    auto* list = new QComboBox(parent);
    for (int i = 0; i < entries.size(); ++i) {
        list->addItem(entries[i], firstItemData + i);
    }
    list->setCurrentIndex(-1); // no entry is chosen until the start-up chooses one
    return list;
}

QStringList numbers(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) {
        out << QString::number(i);
    }
    return out;
}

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

void ZelkControl::buildControls() {
    Timer1 = new QTimer(this);
    // A coarse timer may stray by 5 % of its interval; the jog's refresh keeps to 50 ms.
    Timer1->setTimerType(Qt::PreciseTimer);
    txtStatus = textBox(this, Qt::AlignHCenter);
    txtPosition = textBox(this, Qt::AlignRight);
    btnClose = new QPushButton(QStringLiteral("閉じる"), this);
    btnSetPosition = new QPushButton(QStringLiteral("ﾎﾟｼﾞｼｮﾝ設定"), this);
    btnMove[0] = new MoveButton(0, this);
    btnMove[0]->setText(QStringLiteral(">>>"));
    btnStop = new QPushButton(QStringLiteral("停止"), this);
    btnMove[1] = new MoveButton(1, this);
    btnMove[1]->setText(QStringLiteral("<<<"));

    Frame3 = new QGroupBox(QStringLiteral("駆動方法設定"), this);
    cmbOrg = dropDown(Frame3, {"ORG 1", "ORG 2", "ORG 3", "ORG 4", "ORG 5", "ORG 6"}, 1);
    txtStep = textBox(Frame3, Qt::AlignRight);
    optMoveStyle[2] = new QRadioButton(QStringLiteral("原点復帰"), Frame3);
    optMoveStyle[1] = new QRadioButton(QStringLiteral("ｽﾃｯﾌﾟ移動"), Frame3);
    optMoveStyle[0] = new QRadioButton(QStringLiteral("連続移動"), Frame3);
    Label10 = new QLabel(QStringLiteral("ﾊﾟﾙｽ"), Frame3);

    Frame2 = new QGroupBox(QStringLiteral("駆動速度設定"), this);
    txtSpeed = textBox(Frame2, Qt::AlignRight);
    txtRate = textBox(Frame2, Qt::AlignRight);
    txtLSpeed = textBox(Frame2, Qt::AlignRight);
    Label9 = new QLabel(QStringLiteral("pps"), Frame2);
    Label8 = new QLabel(QStringLiteral("pps"), Frame2);
    Label6 = new QLabel(QStringLiteral("駆動速度（F)："), Frame2);
    Label5 = new QLabel(QStringLiteral("加減速ﾚｰﾄ(R)："), Frame2);
    Label4 = new QLabel(QStringLiteral("初速度(L)："), Frame2);

    Frame1 = new QGroupBox(QStringLiteral("ｺﾝﾄﾛｰﾗ設定"), this);
    cmbAxis =
        dropDown(Frame1, {"Axis1(X)", "Axis2(Y)", "Axis3(Z)", "Axis4(W)", "Axis5", "Axis6"}, 1);
    cmbAddress = dropDown(Frame1, numbers(32), 0);
    cmbBoardNumber = dropDown(Frame1, numbers(6), 0);
    Label3 = new QLabel(QStringLiteral("駆動軸："), Frame1);
    Label2 = new QLabel(QStringLiteral("GPIBｱﾄﾞﾚｽ："), Frame1);
    Label1 = new QLabel(QStringLiteral("GPIBﾎﾞｰﾄﾞ番号："), Frame1);
    Label12 = new QLabel(QStringLiteral("ステータス："), this);
    Label11 = new QLabel(QStringLiteral("ポジション："), this);

    txtStatus->setReadOnly(true);
    txtPosition->setReadOnly(true);
    setButtonFaceBackground(*txtStatus);
    setButtonFaceBackground(*txtPosition);
    optMoveStyleGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        optMoveStyleGroup->addButton(optMoveStyle.at(static_cast<std::size_t>(i)), i);
    }

    setObjectName(QStringLiteral("ZelkControl"));
    const std::pair<QObject*, const char*> names[] = {
        {Timer1, "Timer1"},
        {txtStatus, "txtStatus"},
        {txtPosition, "txtPosition"},
        {btnClose, "btnClose"},
        {btnSetPosition, "btnSetPosition"},
        {btnMove[0], "btnMove_0"},
        {btnStop, "btnStop"},
        {btnMove[1], "btnMove_1"},
        {Frame3, "Frame3"},
        {cmbOrg, "cmbOrg"},
        {txtStep, "txtStep"},
        {optMoveStyle[2], "optMoveStyle_2"},
        {optMoveStyle[1], "optMoveStyle_1"},
        {optMoveStyle[0], "optMoveStyle_0"},
        {Label10, "Label10"},
        {Frame2, "Frame2"},
        {txtSpeed, "txtSpeed"},
        {txtRate, "txtRate"},
        {txtLSpeed, "txtLSpeed"},
        {Label9, "Label9"},
        {Label8, "Label8"},
        {Label6, "Label6"},
        {Label5, "Label5"},
        {Label4, "Label4"},
        {Frame1, "Frame1"},
        {cmbAxis, "cmbAxis"},
        {cmbAddress, "cmbAddress"},
        {cmbBoardNumber, "cmbBoardNumber"},
        {Label3, "Label3"},
        {Label2, "Label2"},
        {Label1, "Label1"},
        {Label12, "Label12"},
        {Label11, "Label11"},
        {optMoveStyleGroup, "optMoveStyle"},
    };
    for (const auto& [object, name] : names) {
        object->setObjectName(QLatin1String(name));
    }

    const Placement placements[] = {
        {txtStatus, 4200, 3480, 2415, 375, 31},
        {txtPosition, 4200, 2880, 1095, 375, 30},
        {btnClose, 5280, 240, 1335, 375, 18},
        {btnSetPosition, 5400, 2880, 1215, 375, 17},
        {btnMove[0], 5400, 4200, 1215, 855, 16},
        {btnStop, 4320, 4200, 1095, 855, 15},
        {btnMove[1], 3120, 4200, 1215, 855, 14},
        {Frame3, 120, 3600, 2895, 1455, 2},
        {cmbOrg, 1320, 960, 1455, 300, 26},
        {txtStep, 1320, 600, 975, 270, 22},
        {optMoveStyle[2], 120, 960, 1215, 255, 21},
        {optMoveStyle[1], 120, 600, 1215, 255, 20},
        {optMoveStyle[0], 120, 240, 1095, 255, 19},
        {Label10, 2355, 720, 495, 255, 11},
        {Frame2, 120, 1920, 2895, 1575, 1},
        {txtSpeed, 1320, 1080, 1095, 270, 25},
        {txtRate, 1320, 720, 1095, 270, 24},
        {txtLSpeed, 1320, 360, 1095, 270, 23},
        {Label9, 2520, 1200, 255, 255, 10},
        {Label8, 2520, 480, 255, 255, 9},
        {Label6, 120, 1080, 1095, 255, 8},
        {Label5, 120, 720, 1215, 255, 7},
        {Label4, 120, 360, 855, 255, 6},
        {Frame1, 120, 120, 2895, 1695, 0},
        {cmbAxis, 1440, 1200, 1335, 300, 29},
        {cmbAddress, 1440, 720, 1335, 300, 28},
        {cmbBoardNumber, 1440, 240, 1335, 300, 27},
        {Label3, 120, 1200, 855, 255, 5},
        {Label2, 120, 720, 975, 255, 4},
        {Label1, 120, 240, 1335, 255, 3},
        {Label12, 3120, 3600, 975, 255, 13},
        {Label11, 3120, 3000, 975, 255, 12},
    };
    applyPlacements(placements);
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

} // namespace zelk::panel

namespace zelk::panel {

int runPanel(int& argc, char** argv, gpib::GpibDriver& driver) {
    QApplication app(argc, argv);
    configureApplication();
    gpib::ThreadPause pause;
    ZelkControl window(driver, pause);
    window.show();
    return QApplication::exec();
}

} // namespace zelk::panel
