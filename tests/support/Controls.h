#pragma once

#include "panel/MoveButton.h"

#include <QLatin1String>
#include <QRadioButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace zelk::test {

// A control of a window (or its timer) by its object name. A missing one fails the test and
// ends it: every check after it would only dereference nothing.
template <class T> T* control(const QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    if (found == nullptr) {
        ADD_FAILURE() << window.objectName().toStdString() << " has no "
                      << T::staticMetaObject.className() << " named " << name;
        std::fflush(stdout);
        std::abort();
    }
    return found;
}

// The main window's move buttons (0 moves up, 1 down) and move-style options by their index.
inline panel::MoveButton* moveButton(const QWidget& window, int index) {
    return control<panel::MoveButton>(window, ("btnMove_" + std::to_string(index)).c_str());
}
inline QRadioButton* moveStyleOption(const QWidget& window, int index) {
    return control<QRadioButton>(window, ("optMoveStyle_" + std::to_string(index)).c_str());
}

// The main window awaits a move: its close button is off for the wait.
inline bool awaitsMove(const QWidget& window) {
    return !control<QWidget>(window, "btnClose")->isEnabled();
}

// Several controls of a window by their object names, in the order given.
inline std::vector<QWidget*> controls(const QWidget& window,
                                      std::initializer_list<const char*> names) {
    std::vector<QWidget*> found;
    for (const char* name : names) {
        found.push_back(control<QWidget>(window, name));
    }
    return found;
}

// The controls enabled whenever no move is awaited: those the wait locks, less the step and
// origin inputs, which the move style switches too, and the close button.
inline std::vector<QWidget*> unlockedAtRest(const QWidget& window) {
    return controls(window,
                    {"cmbBoardNumber", "cmbAddress", "cmbAxis", "optMoveStyle_0", "optMoveStyle_1",
                     "optMoveStyle_2", "btnMove_0", "btnMove_1", "btnSetPosition", "btnClose"});
}

} // namespace zelk::test
