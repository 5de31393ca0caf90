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

int tabOfRecord(const std::vector<OpenTabTags>& tabs, const QString& recordTag) {
    if (recordTag.isEmpty()) return -1;
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].dataTag == recordTag || tabs[i].recordTag == recordTag) return static_cast<int>(i);
    return -1;
}

} // namespace TabMotion
