#pragma once

#include <QRect>
#include <QSize>
#include <vector>

// One window to be cascaded: its size now and the smallest it may take.
struct TCascadeWindow {
    QSize size;
    QSize least;
};

// The places of windows cascaded in an area, in the order given, the last
// one in front. Each lies one step (the height of a title bar with the frame
// above it) right of and below the one before. Where a window of its
// smallest size would no longer lie wholly inside the area, its title bar or
// buttons could leave it, and a new round starts at the top-left corner.
// Along a side the area is too short for the window's smallest size, the
// window lies at the area's start, as near to the far edge as it can, and
// the cascade steps along the other side only. Each keeps its size as far as
// the area leaves room, never below its smallest.
std::vector<QRect> CascadeRects(const std::vector<TCascadeWindow> &windows_, const QSize &area_, int step_);
