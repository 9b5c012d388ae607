#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace zelk::simview {

// Where a window goes beside the panel: the top-left corner of its frame, and the size of its
// client (the full size, or less where the room is short).
struct Placement {
    QPoint frameTopLeft;
    QSize client;
};

// A window whose client is `client` at full size, with `frame` added around it by the window
// manager, beside the panel's frame `panel`, `gap` pixels off it, within `screen` (the
// screen's available area): to the right of the panel if it fits there at full size, else
// below it; where it fits on neither side, on the side where it shows largest (left and above
// are tried too, for a panel at the screen's far edge), scaled down to the room there. Never
// over the panel, never off the screen.
[[nodiscard]] Placement placeBeside(const QRect& panel, const QRect& screen, QSize client,
                                    const QMargins& frame, int gap);

} // namespace zelk::simview
