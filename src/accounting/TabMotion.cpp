#include "accounting/TabMotion.h"

#include <algorithm>
#include <cmath>

namespace TabMotion {

Move moveTo(double viewPosition, int target, int openTabs) {
    const int last = std::max(0, openTabs) + 1;
    Move move;
    move.target = std::clamp(target, 0, last);
    move.durationMs = move.target == 0 || move.target == last ? kEndMs : kTabMs;
    const int current = std::isfinite(viewPosition) ? int(std::lround(viewPosition)) : 0;
    if (move.target - current > 1)
        move.jumpTo = move.target - 1;
    else if (current - move.target > 1)
        move.jumpTo = move.target + 1;
    return move;
}

} // namespace TabMotion
