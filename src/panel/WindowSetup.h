#pragma once

#include <QWidget>

// What the program's windows set up in code beside their forms: a form holds no window flags,
// no face by pixel size, no colour of the running style and no platform hint.
namespace zelk::panel {

// The frame of the program's windows: a close box and no minimize or maximize button (the form
// fixes the size), the face the forms were laid out for, kept out of the task bar where the
// platform allows.
void applyWindowFrame(QWidget& window);

// Button face and window background, as the system colours of the style.
void setButtonFaceBackground(QWidget& widget);
void setWindowBackground(QWidget& widget);

} // namespace zelk::panel
