#pragma once

#include "controller/PanelLogic.h"
#include "controller/PanelPort.h"
#include "panel/MoveButton.h"
#include "remote/CommandCore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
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

namespace Ui {
class ZelkControl;
}

// The operator panel: its form holds the controls; the window wires their events to the panel
// logic and offers them to it.
class ZelkControl final : public QWidget, public remote::RemotePanel {
    Q_OBJECT

  public:
    using MessagePresenter = std::function<void(const QString& text)>;

    // Builds the controls and runs the start-up: opens board 0 at address 7 through `driver`.
    ZelkControl(controller::GpibDriver& driver, controller::Pause& pause);
    ~ZelkControl() override;

    // Tests replace the modal box.
    void setMessagePresenter(MessagePresenter presenter) { presenter_ = std::move(presenter); }

    // The panel drives a simulated controller: its title says so. The real panel's title stays
    // as the form has it.
    void markSimulated();

    // A termination signal: the axis this panel set moving is stopped, the connection closed
    // and the window closed, whatever is awaited.
    void terminate();
    // The process is exiting without the event loop (the display went away): stop and close
    // on the bus only.
    void processExiting() { logic_.processExiting(); }
    // What the remote services call: the panel's own moves, settings and readings.
    remote::CommandCore& commandCore() { return core_; }

    // PanelPort
    void showStatus(std::string_view text) override;
    std::int32_t axisNumber() override;
    std::int32_t originMode() override;
    std::int32_t boardNumber() override;
    int boardIndex() override;
    int addressIndex() override;
    void showPosition(std::string_view text) override;
    controller::MoveStyle moveStyle() override;
    std::string entryText(controller::Entry entry) override;
    bool NumberCheck(controller::Entry entry, std::int32_t lLow, std::int32_t lHigh) override;
    void showMessage(std::string_view text) override;
    void ControlEnable(bool bEnable) override;
    void refreshEvery(int ms) override { Timer1->start(ms); }
    void stopRefreshing() override { Timer1->stop(); }
    void setCloseEnabled(bool enabled) override;
    void processEvents() override;
    void post(std::function<void()> action) override;
    std::chrono::milliseconds now() override;
    void closeWindow() override { close(); }
    std::optional<std::string> askNewPosition() override;

    // RemotePanel
    void setEntryText(controller::Entry entry, std::string_view text) override;
    void selectAxisEntry(std::int32_t number) override;
    void selectOriginEntry(std::int32_t number) override;
    std::int32_t axisCount() override;
    std::int32_t originModeCount() override;
    void selectMoveStyle(controller::MoveStyle style) override;
    bool modalOpen() override;
    void showRemote(const remote::Indication& indication) override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // The entry check of the numeric fields.
    bool NumberCheck(QLineEdit* ctlText, std::int32_t lLow, std::int32_t lHigh);
    // Shows a message in a modal box with an OK button only and the application title.
    void presentMessage(const QString& text);
    void setUpControls();
    void wireEvents();
    void Form_Load();
    // The title: the form's, then what the remote clients do.
    void showTitle();
    void optMoveStyle_Click(int index);
    // Program selections raise the same handling as the operator's.
    void selectListEntry(QComboBox* list, int index);
    void chooseMoveStyle(int index);
    void listChosen(QComboBox* list);
    // Escape: Stop at any time, a held move button let go first.
    void stopKey();
    [[nodiscard]] QLineEdit* entryField(controller::Entry entry) const;
    [[nodiscard]] std::array<MoveButton*, 2> moveButtons() const;
    [[nodiscard]] std::array<QRadioButton*, 3> moveStyleOptions() const;
    static std::int32_t itemData(const QComboBox* list);

    std::unique_ptr<Ui::ZelkControl> ui_;
    // The refresh timer of the panel logic; not a control, so not in the form.
    QTimer* Timer1;
    controller::PanelLogic logic_;
    remote::CommandCore core_;
    // The form's title (marked when simulated), and what the remote clients do.
    QString title_;
    QString remote_;
    MessagePresenter presenter_;
    QPointer<QWidget> focusBeforeLock_;
    bool terminated_ = false;
};

} // namespace zelk::panel

namespace zelk::panel {

class TerminationWatch;

// Ends the program on a termination signal: the window stops what it set moving and closes,
// and the event loop ends with the signal's exit status.
void endOnTermination(TerminationWatch& watch, ZelkControl& window);

} // namespace zelk::panel
