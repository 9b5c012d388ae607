#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QWidget>

namespace zelk::test {

namespace detail {

// The room a control's style leaves for its text.
inline QRect textRoom(const QWidget& control) {
    QStyle* style = control.style();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool push = qobject_cast<const QPushButton*>(button) != nullptr;
        return style->subElementRect(
            push ? QStyle::SE_PushButtonContents : QStyle::SE_RadioButtonContents, &option, button);
    }
    if (const auto* list = qobject_cast<const QComboBox*>(&control)) {
        QStyleOptionComboBox option;
        option.initFrom(list);
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                     list);
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(&control)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        constexpr int kLineEditMargin = 2; // what QLineEdit keeps on either side of its text
        return style->subElementRect(QStyle::SE_LineEditContents, &option, edit)
            .adjusted(kLineEditMargin, 0, -kLineEditMargin, 0);
    }
    return control.contentsRect();
}

} // namespace detail

// The texts of `window` whose ink leaves their controls at the controls' font, one line each:
// the control, the text, and where its ink lies against the room it has. Labels, buttons and
// options, group box titles, every entry of a list, and what a text box holds now. The ink
// counts, not the advance: the blank half of a full-width colon may overhang unseen.
inline QStringList clippedTexts(const QWidget& window) {
    QStringList clipped;
    const auto check = [&clipped](const QWidget& control, const QString& text, QRect room,
                                  Qt::Alignment alignment) {
        if (text.isEmpty()) {
            return;
        }
        const QFontMetrics metrics = control.fontMetrics();
        const QRect laid = metrics.boundingRect(room, static_cast<int>(alignment), text);
        const QRect ink =
            metrics.tightBoundingRect(text).translated(laid.left(), laid.top() + metrics.ascent());
        // A glyph's overhang before its origin (an "A") is the font's, not the control's.
        const bool fits = ink.right() <= room.right() && ink.width() <= room.width() &&
                          ink.top() >= room.top() && ink.bottom() <= room.bottom();
        if (!fits) {
            clipped << QStringLiteral("%1 '%2' ink %3..%4 in %5..%6")
                           .arg(control.objectName(), text)
                           .arg(ink.left())
                           .arg(ink.right())
                           .arg(room.left())
                           .arg(room.right());
        }
    };
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            check(*label, label->text(), detail::textRoom(*label), label->alignment());
        } else if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            check(*button, button->text(), detail::textRoom(*button), Qt::AlignCenter);
        } else if (const auto* option = qobject_cast<const QAbstractButton*>(control)) {
            check(*option, option->text(), detail::textRoom(*option),
                  Qt::AlignLeft | Qt::AlignVCenter);
        } else if (const auto* list = qobject_cast<const QComboBox*>(control)) {
            for (int i = 0; i < list->count(); ++i) {
                check(*list, list->itemText(i), detail::textRoom(*list),
                      Qt::AlignLeft | Qt::AlignVCenter);
            }
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
            check(*edit, edit->text(), detail::textRoom(*edit), edit->alignment());
        } else if (const auto* box = qobject_cast<const QGroupBox*>(control)) {
            QStyleOptionGroupBox frame;
            frame.initFrom(box);
            frame.text = box->title();
            frame.subControls = QStyle::SC_GroupBoxLabel;
            const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &frame,
                                                             QStyle::SC_GroupBoxLabel, box);
            check(*box, box->title(), title.intersected(box->rect()),
                  Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return clipped;
}

} // namespace zelk::test
