#pragma once

#include <QPushButton>

namespace zelk::panel {

// A move button that reports the press and the release of the left, right and middle mouse
// buttons alike, once per hold: the first press begins the hold, a further press during it
// begins nothing, and the first release of any button ends it. A hold that ends without its release
// (the window blocked by a modal box, deactivated, the grab taken, the button hidden or disabled)
// is reported as lost, exactly once; a late physical release after that reports nothing. A hold
// lost while the press is still being handled is reported when that handling returns.
class MoveButton final : public QPushButton {
    Q_OBJECT
    // Which move button of the window this is, as its signals report it; the form sets it.
    Q_PROPERTY(int index READ index WRITE setIndex)

  public:
    explicit MoveButton(QWidget* parent = nullptr);
    [[nodiscard]] int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    [[nodiscard]] bool isHeld() const { return held_; }
    // Ends a hold without reporting it, for a caller that stops the axis itself: the release
    // that follows starts nothing.
    void cancelHold();

  signals:
    void holdStarted(int index);
    void holdReleased(int index);
    void holdLost(int index);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void loseHold();

    int index_ = 0;
    bool held_ = false;
    bool inPress_ = false;
    bool lostInPress_ = false;
};

} // namespace zelk::panel
