#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace zelk::panel {

class ZelkControl;
namespace Ui {
class dlgSetPosition;
}

// Asks for a new value of the position counter. A new dialog is made for every use.
class dlgSetPosition final : public QDialog {
    Q_OBJECT

  public:
    // `checker` checks the entry and shows the entry-error message.
    explicit dlgSetPosition(ZelkControl& checker);
    ~dlgSetPosition() override;

    // True when the dialog was confirmed with a valid entry.
    bool OK = false;
    // The entry as typed.
    [[nodiscard]] QString entry() const;

  protected:
    // Neither Enter nor Escape answers the dialog.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void OKButton_Click();
    void CancelButton_Click() { hide(); }

    std::unique_ptr<Ui::dlgSetPosition> ui_;
    ZelkControl& checker_;
};

} // namespace zelk::panel
