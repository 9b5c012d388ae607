#include "panel/WindowSetup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>

#include <cstdlib>
#include <cstring>

#ifdef ZELK_HAVE_XCB
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#endif

namespace zelk::panel {
namespace {

#ifdef ZELK_HAVE_XCB
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}
#endif

// The window manager keeps a window out of the task bar when its state says so; the state
// must be on the window before it is mapped.
void skipTaskbar([[maybe_unused]] QWidget& window) {
#ifdef ZELK_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = internAtom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(connection);
#endif
}

void setBackground(QWidget& widget, QPalette::ColorRole systemColour) {
    const QColor colour = QApplication::palette().color(systemColour);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, colour);   // what a text box paints its background with
    palette.setColor(QPalette::Button, colour); // what a closed drop-down list paints with
    widget.setPalette(palette);
}

} // namespace

void applyWindowFrame(QWidget& window) {
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    // The form was laid out for a small face (9 points of a narrow one); a larger face would
    // clip the captions. In this one every half-width character (Latin letters, digits, kana)
    // is half an em wide, as in the face of the layout; the proportional variant's letters are
    // wider ("pps" would not fit its label). One family, not a list: a list makes every font load
    // look up the fallbacks of each script at start-up, and without this face the default one
    // stands in all the same.
    QFont font = window.font();
    font.setFamily(QStringLiteral("Noto Sans Mono CJK JP"));
    font.setPixelSize(11);
    window.setFont(font);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        skipTaskbar(window);
    }
}

void setButtonFaceBackground(QWidget& widget) {
    setBackground(widget, QPalette::Button);
}
void setWindowBackground(QWidget& widget) {
    setBackground(widget, QPalette::Base);
}

} // namespace zelk::panel
