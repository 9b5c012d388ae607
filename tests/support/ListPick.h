#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

namespace zelk::test {

// Picks an entry of a drop-down list as the operator does: opens its list and presses Enter
// on the entry, which also works for the entry already chosen.
inline void pickEntry(QComboBox* list, int index) {
    list->showPopup();
    QAbstractItemView* view = list->view();
    view->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

} // namespace zelk::test
