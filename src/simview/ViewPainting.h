#pragma once

#include "sim/Snapshot.h"

#include <QPainter>
#include <QPalette>

namespace zelk::simview {

// Draws `snapshot` in the view's layout, with the colours of `palette` so that it reads in a
// dark theme too.
void paintSnapshot(QPainter& painter, const QPalette& palette, const sim::Snapshot& snapshot);

} // namespace zelk::simview
