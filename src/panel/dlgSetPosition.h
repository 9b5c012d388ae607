#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;

namespace zelk::panel {

namespace Ui {
class dlgSetPosition;
}

// Asks for a new value of the position counter. A new dialog is made for every use; after
// exec(), confirmed() and entry() give the answer.
class dlgSetPosition final : public QDialog {
    Q_OBJECT

  public:
    // Checks the entry when OK is clicked; on a wrong entry it says so and returns false, and
    // the dialog stays open.
    using EntryCheck = std::function<bool(QLineEdit& field)>;

    explicit dlgSetPosition(EntryCheck check);
    ~dlgSetPosition() override;

    // True when the dialog was answered with OK on an entry that passed the check.
    [[nodiscard]] bool confirmed() const { return result() == Accepted; }
    // The entry as typed.
    [[nodiscard]] QString entry() const;

  protected:
    // Neither Enter nor Escape answers the dialog.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void OKButton_Click();
    void CancelButton_Click() { reject(); }

    std::unique_ptr<Ui::dlgSetPosition> ui_;
    EntryCheck check_;
};

} // namespace zelk::panel
