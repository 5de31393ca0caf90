// Moves the keyboard focus among the controls of an editor by their places on
// the screen: Tab to the next control right to left, line by line from the
// top; Up and Down to the nearest control on the line above or below.
#pragma once

#include <QRectF>
#include <vector>

class QWidget;

namespace RtlTraversalPolicy {

// The controls Tab may stop at: shown, enabled, taking the focus by Tab.
std::vector<QWidget*> candidates(QWidget* scope);
// Their rectangles in the scope's coordinates.
std::vector<QRectF> rectsOf(QWidget* scope, const std::vector<QWidget*>& controls);
// False (and nothing moves) when `current` is not one of the candidates.
bool move(QWidget* scope, QWidget* current, bool forward);
bool moveVertically(QWidget* scope, QWidget* current, bool down);

} // namespace RtlTraversalPolicy
