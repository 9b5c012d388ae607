/*
 * Creates the main window's controls and gives them their owners, captions, object names, places
 * and tab order. buildControls() first makes every object, using small helpers for text boxes and
 * lists, then pairs the finished pointers with names and places in two tables. The tables copy the
 * pointers, so creation has to come first. No signal is connected, no timer started and no list
 * entry chosen here.
 */
#include "panel/FormLayout.h"
#include "panel/ZelkControl.h"

// The controls of the main window: names, captions, contents, places and tab order.
namespace zelk::panel {
namespace {

QLineEdit* textBox(QWidget* parent, Qt::Alignment alignment) {
    auto* box = new QLineEdit(parent);
    // setAlignment() replaces the whole alignment, the vertical part included, so the vertical
    // flag is passed again with the caller's horizontal one.
    box->setAlignment(alignment | Qt::AlignVCenter);
    return box;
}

// Each entry carries a number as item data, counted up from firstItemData, so a value can be read
// without parsing the caption: with firstItemData 1, "Axis3(Z)" at index 2 gets 1 + 2 = 3.
QComboBox* dropDown(QWidget* parent, const QStringList& entries, int firstItemData) {
    auto* list = new QComboBox(parent);
    for (int i = 0; i < entries.size(); ++i) {
        list->addItem(entries[i], firstItemData + i);
    }
    // Qt makes the first item current as soon as it is added to an empty box, which would look
    // like a choice.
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

// Call it once: a second call would build a second set of controls over the first. Every object
// gets the window or a frame as parent, and Qt deletes it with that parent.
void ZelkControl::buildControls() {
    Timer1 = new QTimer(this);
    // A coarse timer may stray by 5 % of its interval; the jog's refresh keeps to 50 ms.
    Timer1->setTimerType(Qt::PreciseTimer);
    txtStatus = textBox(this, Qt::AlignHCenter);
    txtPosition = textBox(this, Qt::AlignRight);
    btnClose = new QPushButton(QStringLiteral("閉じる"), this);
    btnSetPosition = new QPushButton(QStringLiteral("ﾎﾟｼﾞｼｮﾝ設定"), this);
    // Index 0 is ">>>" and index 1 is "<<<"; CommandCore::stepMove() uses the same two indexes and
    // takes 1 for a negative amount.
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
    // Caption and item data agree in these two lists because both start at 0: addresses run from 0
    // to 31, boards from 0 to 5.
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
    // The group id equals the array index, so checkedId() gives the index of the chosen option, or
    // -1 while none is checked.
    for (int i = 0; i < 3; ++i) {
        optMoveStyleGroup->addButton(optMoveStyle.at(static_cast<std::size_t>(i)), i);
    }

    setObjectName(QStringLiteral("ZelkControl"));
    // The table holds QObject pointers because the timer and the button group are not widgets.
    // Elements of an array get their index as a suffix, since findChild() and style sheets look
    // objects up by name.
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

    // Each row holds left, top, width, height and tab place. The tab column uses 0 to 31 once
    // each, so a new control means renumbering or going on at 32. Positions count from the
    // parent's corner: cmbOrg is at 1320, 960 inside Frame3, which is itself at 120, 3600. The
    // timer and the button group have no geometry and so no row.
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

} // namespace zelk::panel
