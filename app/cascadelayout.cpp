/*
 * Lays windows out in a cascade, one rectangle per window in the given order, each placed by the
 * one before it and sized to the room left in the area.
 */
#include "cascadelayout.h"

std::vector<QRect> CascadeRects(const std::vector<TCascadeWindow> &windows_, const QSize &area_, int step_)
{
    std::vector<QRect> rects;
    rects.reserve(windows_.size());
    QPoint at;
    for (const TCascadeWindow &window : windows_) {
        const bool fitsAcross = window.least.width() <= area_.width();
        const bool fitsDown = window.least.height() <= area_.height();
        if (!rects.empty()) {
            // The first window stays at (0,0). On a side too short for its least size, the window
            // keeps coordinate 0 there rather than stepping.
            at = QPoint(fitsAcross ? at.x() + step_ : 0, fitsDown ? at.y() + step_ : 0);
            if ((fitsAcross && at.x() + window.least.width() > area_.width())
                || (fitsDown && at.y() + window.least.height() > area_.height()))
                at = QPoint();
        }
        const QSize room(area_.width() - at.x(), area_.height() - at.y());
        // Bounded first, then expanded, so the least size wins over the room: with 200 wide of
        // room, width 300 and least width 250, the width is min(300,200)=200, then 250.
        rects.emplace_back(at, window.size.boundedTo(room).expandedTo(window.least));
    }
    return rects;
}
