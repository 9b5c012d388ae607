#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace zelk::panel {

class ZelkControl;

// Asks for a new value of the position counter. A new dialog is made for every use.
class dlgSetPosition final : public QDialog {
    Q_OBJECT

  public:
    // `checker` checks the entry and shows the entry-error message.
    explicit dlgSetPosition(ZelkControl& checker);

    // True when the dialog was confirmed with a valid entry.
    bool OK = false;

    QLineEdit* txtNewPosition;
    QPushButton* CancelButton;
    QPushButton* OKButton;

  protected:
    // Neither Enter nor Escape answers the dialog.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void OKButton_Click();
    void CancelButton_Click() { hide(); }

    ZelkControl& checker_;
};

} // namespace zelk::panel
