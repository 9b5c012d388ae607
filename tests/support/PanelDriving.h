#pragma once

#include "panel/dlgSetPosition.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace zelk::test {

// Presses and releases move button `index` of the main window; in step and origin-return style
// this returns when the wait is over.
void pressAndRelease(const QWidget& window, int index, Qt::MouseButton mouse = Qt::LeftButton);

// The main window's refresh timer times out now, as it does at its interval.
void refreshTick(const QWidget& window);

// Clicks the option of move style `index` (0 continuous, 1 step, 2 origin return).
void chooseMoveStyle(const QWidget& window, int index);

// Clicks the main window's set-position button and runs `inDialog` on the dialog from inside
// its modal loop; the close box closes the dialog afterwards if `inDialog` left it open. False
// when no dialog opened.
bool withSetPositionDialog(const QWidget& window,
                           const std::function<void(panel::dlgSetPosition&)>& inDialog);

// Enters `entry` in the set-position dialog and confirms it with OK.
void enterPosition(const QWidget& window, const QString& entry);

} // namespace zelk::test
