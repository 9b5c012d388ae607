#include "TextFit.h"

#include "panel/Frame.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <functional>

namespace zelk::test {
namespace {

// Where the pixels of `text` go when it is laid out with `alignment` in `area` on a line of
// `lineHeight`: across, its advance less the blank bearings at either end (a full-width
// colon's right half, say); up and down, its ink (a line's height holds the face's leading,
// which shows nothing).
QRectF extent(const QFont& font, const QString& text, Qt::Alignment alignment, const QRect& area,
              qreal lineHeight) {
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(text);
    const QRectF room(area);
    qreal left = room.left();
    if (alignment & Qt::AlignRight) {
        left = room.right() - advance;
    } else if (alignment & Qt::AlignHCenter) {
        left = room.left() + (room.width() - advance) / 2;
    }
    qreal top = room.top();
    if (alignment & Qt::AlignBottom) {
        top = room.bottom() - lineHeight;
    } else if (alignment & Qt::AlignVCenter) {
        top = room.top() + (room.height() - lineHeight) / 2;
    }
    const QRectF ink = metrics.tightBoundingRect(text).translated(left, top + metrics.ascent());
    const qreal from = std::max(left, ink.left());
    const qreal to = std::min(left + advance, ink.right());
    return {from, ink.top(), to - from, ink.height()};
}

// The style option a control paints with: a widget keeps the filling of it to itself.
template <class Option, class Control> Option styleOf(const Control& control) {
    struct Open : Control {
        using Control::initStyleOption;
    };
    Option option;
    (control.*(&Open::initStyleOption))(&option);
    return option;
}

ShownText shown(const QWidget& control, const QString& text, Qt::Alignment alignment,
                const QRect& room) {
    return {control.objectName(), text,
            extent(control.font(), text, alignment, room, control.fontMetrics().height()), room};
}

std::vector<ShownText> label(const QLabel& control) {
    QRect room = control.contentsRect().marginsRemoved(
        QMargins(control.margin(), control.margin(), control.margin(), control.margin()));
    const Qt::Alignment alignment = control.alignment();
    int indent = control.indent();
    if (indent < 0 && control.frameWidth() > 0) {
        indent = control.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - control.margin();
    }
    if (indent > 0) {
        room.adjust(alignment & Qt::AlignLeft ? indent : 0, alignment & Qt::AlignTop ? indent : 0,
                    alignment & Qt::AlignRight ? -indent : 0,
                    alignment & Qt::AlignBottom ? -indent : 0);
    }
    return {shown(control, control.text(), alignment, room)};
}

std::vector<ShownText> option(const QRadioButton& control) {
    const auto style = styleOf<QStyleOptionButton>(control);
    const QRect room =
        control.style()->subElementRect(QStyle::SE_RadioButtonContents, &style, &control);
    return {shown(control, control.text(), Qt::AlignLeft | Qt::AlignVCenter, room)};
}

std::vector<ShownText> button(const QPushButton& control) {
    const auto style = styleOf<QStyleOptionButton>(control);
    const QRect room =
        control.style()->subElementRect(QStyle::SE_PushButtonContents, &style, &control);
    return {shown(control, control.text(), Qt::AlignCenter, room)};
}

std::vector<ShownText> frame(const panel::Frame& control) {
    return {
        shown(control, control.title(), Qt::AlignLeft | Qt::AlignVCenter, control.captionRect())};
}

// Every entry, as the closed list shows it when chosen.
std::vector<ShownText> list(const QComboBox& control) {
    std::vector<ShownText> texts;
    for (int i = 0; i < control.count(); ++i) {
        auto style = styleOf<QStyleOptionComboBox>(control);
        style.currentText = control.itemText(i);
        const QRect field = control.style()->subControlRect(QStyle::CC_ComboBox, &style,
                                                            QStyle::SC_ComboBoxEditField, &control);
        texts.push_back(shown(control, style.currentText, Qt::AlignLeft | Qt::AlignVCenter,
                              field.adjusted(1, 0, -1, 0)));
    }
    return texts;
}

// A text box keeps a margin of 2 pixels across inside its contents and centres a line of at
// least the face's height in them, clipped to them.
std::vector<ShownText> textBox(const QLineEdit& control) {
    const auto style = styleOf<QStyleOptionFrame>(control);
    const QRect contents = control.style()
                               ->subElementRect(QStyle::SE_LineEditContents, &style, &control)
                               .marginsRemoved(control.textMargins());
    const QFontMetrics metrics = control.fontMetrics();
    const QString text = control.text();
    const int lineHeight = std::max(metrics.boundingRect(text).height(), metrics.height());
    const QRect line(contents.x() + 2, contents.y() + (contents.height() - lineHeight + 1) / 2,
                     contents.width() - 4, lineHeight);
    const Qt::Alignment across = control.alignment() & Qt::AlignHorizontal_Mask;
    return {{control.objectName(), text,
             extent(control.font(), text, across | Qt::AlignTop, line, lineHeight),
             contents.adjusted(2, 0, -2, 0)}};
}

template <class Control>
std::function<std::vector<ShownText>(const QWidget&)>
measured(std::vector<ShownText> (*measure)(const Control&)) {
    return
        [measure](const QWidget& widget) { return measure(static_cast<const Control&>(widget)); };
}

struct Kind {
    const QMetaObject* type;
    std::function<std::vector<ShownText>(const QWidget&)> measure;
    bool holdsControls;
};

// The first kind a control inherits decides.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> table{
        {&QLabel::staticMetaObject, measured(&label), false},
        {&QRadioButton::staticMetaObject, measured(&option), false},
        {&QPushButton::staticMetaObject, measured(&button), false},
        {&panel::Frame::staticMetaObject, measured(&frame), true},
        {&QComboBox::staticMetaObject, measured(&list), false},
        {&QLineEdit::staticMetaObject, measured(&textBox), false},
    };
    return table;
}

void walk(const QWidget& parent, std::vector<ShownText>& texts) {
    for (const QWidget* control : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const auto kind = std::find_if(kinds().begin(), kinds().end(), [control](const Kind& k) {
            return control->inherits(k.type->className());
        });
        if (kind == kinds().end()) {
            texts.push_back({control->objectName(),
                             QStringLiteral("(a control not measured)"),
                             QRectF(0, 0, 1, 1),
                             {}});
            continue;
        }
        const std::vector<ShownText> found = kind->measure(*control);
        texts.insert(texts.end(), found.begin(), found.end());
        if (kind->holdsControls) {
            walk(*control, texts);
        }
    }
}

} // namespace

std::vector<ShownText> shownTexts(const QWidget& window) {
    std::vector<ShownText> texts;
    walk(window, texts);
    return texts;
}

} // namespace zelk::test
