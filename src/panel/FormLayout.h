#pragma once

#include <QWidget>

#include <span>

namespace zelk::panel {

// One control of a form: its place in twips relative to its container, and its tab order.
struct Placement {
    QWidget* widget;
    int left;
    int top;
    int width;
    int height;
    int tabIndex;
};

// 15 twips make one device-independent pixel at 96 dpi; Qt scales pixels at other densities.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int twips(int value) {
    return value / kTwipsPerPixel;
}

// Places the controls, sets the focus chain in tab order, and gives the focus to the first
// control in tab order that can take it.
void applyPlacements(std::span<const Placement> placements);

// The frame of the program's windows: fixed size, a close box and no minimize or maximize
// button, kept out of the task bar where the platform allows.
void applyWindowFrame(QWidget& window, int clientWidthTwips, int clientHeightTwips);

// Button face and window background, as the system colours of the style.
void setButtonFaceBackground(QWidget& widget);
void setWindowBackground(QWidget& widget);

} // namespace zelk::panel
