#include "simview/ViewPlacement.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zelk::simview {
namespace {

enum class Side { Right, Below, Left, Above };

// The room a side of the panel leaves on the screen, for the window's frame.
QRect room(Side side, const QRect& panel, const QRect& screen, int gap) {
    switch (side) {
    case Side::Right:
        return {QPoint(panel.right() + 1 + gap, screen.top()), screen.bottomRight()};
    case Side::Below:
        return {QPoint(screen.left(), panel.bottom() + 1 + gap), screen.bottomRight()};
    case Side::Left:
        return {screen.topLeft(), QPoint(panel.left() - 1 - gap, screen.bottom())};
    case Side::Above:
        break;
    }
    return {screen.topLeft(), QPoint(screen.right(), panel.top() - 1 - gap)};
}

double scaleIn(const QRect& room, QSize client, const QMargins& frame) {
    const auto across = static_cast<double>(room.width() - frame.left() - frame.right());
    const auto down = static_cast<double>(room.height() - frame.top() - frame.bottom());
    return std::min({1.0, across / client.width(), down / client.height()});
}

// In the room, next to the panel and lined up with it as far as the room allows.
QPoint topLeftIn(Side side, const QRect& room, const QRect& panel, QSize frameSize) {
    const int x = std::clamp(panel.left(), room.left(), room.right() + 1 - frameSize.width());
    const int y = std::clamp(panel.top(), room.top(), room.bottom() + 1 - frameSize.height());
    switch (side) {
    case Side::Right:
        return {room.left(), y};
    case Side::Below:
        return {x, room.top()};
    case Side::Left:
        return {room.right() + 1 - frameSize.width(), y};
    case Side::Above:
        break;
    }
    return {x, room.bottom() + 1 - frameSize.height()};
}

} // namespace

Placement placeBeside(const QRect& panel, const QRect& screen, QSize client, const QMargins& frame,
                      int gap) {
    constexpr std::array<Side, 4> kSides{Side::Right, Side::Below, Side::Left, Side::Above};
    Side best = Side::Right;
    double bestScale = -1;
    for (const Side side : kSides) {
        const double scale = scaleIn(room(side, panel, screen, gap), client, frame);
        if (scale > bestScale) {
            best = side;
            bestScale = scale;
        }
        if (scale >= 1) {
            break; // the first side where it fits whole
        }
    }
    const auto scaled = [bestScale](int length) {
        // A scale taken from a length gives that length back, not one pixel less.
        return std::max(1, static_cast<int>(std::floor(length * bestScale + 1e-9)));
    };
    const QSize scaledClient(scaled(client.width()), scaled(client.height()));
    const QSize frameSize = scaledClient.grownBy(frame);
    return {topLeftIn(best, room(best, panel, screen, gap), panel, frameSize), scaledClient};
}

} // namespace zelk::simview
