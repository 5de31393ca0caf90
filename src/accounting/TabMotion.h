// How an invoice workspace's page view travels to a tab: the accounting and
// the fast invoice workspaces share it. Tab indexes: 0 the list, 1 … n the
// open tabs, n + 1 the "new" placeholder.
#pragma once

namespace TabMotion {

struct Move {
    // The page shown at once, without animation, before the slide; -1 when
    // the slide starts where the view is.
    int jumpTo = -1;
    int target = 0;
    int durationMs = 0;
};

inline constexpr int kTabMs = 250;
// To the list or the placeholder, the far ends.
inline constexpr int kEndMs = 700;

// The move from the view at `viewPosition` (a page, or between two while it
// slides: the nearest whole page counts) to `target`, with `openTabs` editor
// tabs. More than one page away, the view first jumps to the target's
// neighbour on its own side, so one slide of one page remains.
Move moveTo(double viewPosition, int target, int openTabs);

} // namespace TabMotion
