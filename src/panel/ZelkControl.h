#pragma once

#include "controller/PanelLogic.h"
#include "controller/PanelPort.h"
#include "gpib/GpibDriver.h"
#include "panel/MoveButton.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace zelk::panel {

// The program's title: the caption of the entry-error message boxes.
inline constexpr const char* kApplicationTitle = "ZelkControl";

// Names the application so that message boxes carry its title and the windows' captions
// read exactly as set.
void configureApplication();

// The operator panel: holds the controls, wires their events to the panel logic and offers
// them to it.
class ZelkControl final : public QWidget, public controller::PanelPort {
    Q_OBJECT

  public:
    using MessagePresenter = std::function<void(const QString& text)>;

    // Builds the controls and runs the start-up: opens board 0 at address 7 through `driver`.
    ZelkControl(gpib::GpibDriver& driver, gpib::Pause& pause);

    // The entry check of the numeric fields (also used by the set-position dialog).
    bool NumberCheck(QLineEdit* ctlText, std::int32_t lLow, std::int32_t lHigh);
    // Shows a message in a modal box with an OK button only and the application title.
    void presentMessage(const QString& text);
    // Tests replace the modal box.
    void setMessagePresenter(MessagePresenter presenter) { presenter_ = std::move(presenter); }

    controller::PanelLogic& logic() { return logic_; }

    // PanelPort
    void showStatus(std::string_view text) override;
    std::int32_t axisNumber() override { return itemData(cmbAxis); }
    std::int32_t originMode() override { return itemData(cmbOrg); }
    std::int32_t boardNumber() override { return itemData(cmbBoardNumber); }
    int boardIndex() override { return cmbBoardNumber->currentIndex(); }
    int addressIndex() override { return cmbAddress->currentIndex(); }
    void showPosition(std::string_view text) override;
    controller::MoveStyle moveStyle() override;
    std::string entryText(controller::Entry entry) override;
    bool NumberCheck(controller::Entry entry, std::int32_t lLow, std::int32_t lHigh) override;
    void showMessage(std::string_view text) override;
    void ControlEnable(bool bEnable) override;
    void setTimerInterval(int ms) override { Timer1->setInterval(ms); }
    void setTimerEnabled(bool enabled) override;
    void setCloseEnabled(bool enabled) override { btnClose->setEnabled(enabled); }
    void processEvents() override;
    void closeWindow() override { close(); }
    std::optional<std::string> askNewPosition() override;

    // The controls, by their names.
    QTimer* Timer1;
    QLineEdit* txtStatus;
    QLineEdit* txtPosition;
    QPushButton* btnClose;
    QPushButton* btnSetPosition;
    std::array<MoveButton*, 2> btnMove{};
    QPushButton* btnStop;
    QGroupBox* Frame3;
    QComboBox* cmbOrg;
    QLineEdit* txtStep;
    std::array<QRadioButton*, 3> optMoveStyle{};
    QButtonGroup* optMoveStyleGroup;
    QLabel* Label10;
    QGroupBox* Frame2;
    QLineEdit* txtSpeed;
    QLineEdit* txtRate;
    QLineEdit* txtLSpeed;
    QLabel* Label9;
    QLabel* Label8;
    QLabel* Label6;
    QLabel* Label5;
    QLabel* Label4;
    QGroupBox* Frame1;
    QComboBox* cmbAxis;
    QComboBox* cmbAddress;
    QComboBox* cmbBoardNumber;
    QLabel* Label3;
    QLabel* Label2;
    QLabel* Label1;
    QLabel* Label12;
    QLabel* Label11;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildControls();
    void wireEvents();
    void Form_Load();
    void optMoveStyle_Click(int index);
    // Program selections raise the same handling as the operator's.
    void selectListEntry(QComboBox* list, int index);
    void chooseMoveStyle(int index);
    void listChosen(QComboBox* list);
    [[nodiscard]] QLineEdit* entryField(controller::Entry entry) const;
    static std::int32_t itemData(const QComboBox* list);

    controller::PanelLogic logic_;
    MessagePresenter presenter_;
    // The last status text shown, and its conversion.
    std::string shownStatus_;
    QString shownStatusText_;
};

} // namespace zelk::panel

namespace zelk::panel {

// A window a program shows beside the panel: made once the application and the shown panel
// exist, destroyed before either; none when it returns null.
using CompanionWindow = std::function<std::unique_ptr<QWidget>(QWidget& panel)>;

// The whole program on a given driver: the application, the main window, the event loop.
int runPanel(int& argc, char** argv, gpib::GpibDriver& driver,
             const CompanionWindow& companion = {});

} // namespace zelk::panel
