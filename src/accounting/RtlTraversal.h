// Keyboard order of an editor read from right to left: controls are grouped
// into lines from the top, and inside a line taken from right to left. The
// lines are formed first (a control joins the line of the topmost control
// whose centre is at most 10 px above it, after rounding), so the order is
// the same whatever order the controls are handed in, and Shift+Tab walks
// Tab's order backwards.
#pragma once

#include <QRectF>
#include <optional>
#include <vector>

namespace RtlTraversal {

// Vertical distance of two centres as the lines see it: rounded to whole
// pixels, halves away from zero.
int lineDistance(qreal fromY, qreal toY);
// Indexes of the rectangles in Tab order.
std::vector<int> tabOrder(const std::vector<QRectF>& rects);
// The index that Tab (forward) or Shift+Tab reaches from `current`, wrapping
// at both ends; nothing when `current` is not among the rectangles.
std::optional<int> step(const std::vector<QRectF>& rects, int current, bool forward);
// The nearest control whose centre lies on a line above (or below) the
// current one: the nearest line first, then the nearest horizontally.
std::optional<int> nearestVertically(const std::vector<QRectF>& rects, int current, bool down);

} // namespace RtlTraversal
