#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <ostream>
#include <vector>

namespace zelk::test {

// A text of a window and the room its control gives it, in the control's own font and style.
struct ShownText {
    QString control; // the control's object name
    QString text;
    QRectF extent; // where its pixels go, in the control's coordinates
    QRect room;    // where the control shows it
    [[nodiscard]] bool fits() const { return QRectF(room).contains(extent); }
};

// Every text the controls of `window` show now, walking the whole form: each label, option,
// button, frame caption, entry of a drop-down list and text box. A control of a kind not
// measured here comes back with an empty room, so that a new kind of control cannot slip by.
std::vector<ShownText> shownTexts(const QWidget& window);

inline void PrintTo(const ShownText& shown, std::ostream* os) {
    const auto rect = [os](const QRectF& r) {
        *os << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
    };
    *os << shown.control.toStdString() << " \"" << shown.text.toStdString() << "\" covers ";
    rect(shown.extent);
    *os << ", shown in ";
    rect(QRectF(shown.room));
}

} // namespace zelk::test
