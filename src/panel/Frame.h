#pragma once

#include <QGroupBox>

namespace zelk::panel {

// A frame as the form draws it: an etched border whose top line runs through the middle of
// the caption, so that the controls under the caption stand clear of it whatever the style
// (a style's own group box may draw its top line below the caption, through the first row).
class Frame final : public QGroupBox {
    Q_OBJECT

  public:
    explicit Frame(QWidget* parent = nullptr);

    // The rectangle along which the border runs: from half the caption's height down.
    [[nodiscard]] QRect borderRect() const;
    // The room of the caption over the border's top line, clear of its corners.
    [[nodiscard]] QRect captionRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zelk::panel
