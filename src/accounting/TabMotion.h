// How an invoice workspace's page view travels to a tab: the accounting and
// the fast invoice workspaces share it. Tab indexes: 0 the list, 1 … n the
// open tabs, n + 1 the "new" placeholder.
#pragma once

#include <QString>
#include <vector>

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

// A tab holds its data's "Tag" (the tab tag of a new invoice) and, once its
// editor is open, the tag of the record it saves.
struct OpenTabTags {
    QString dataTag;
    QString recordTag;
};
// Where the record with the tag is open, matched by either tag; -1 if nowhere.
int tabOfRecord(const std::vector<OpenTabTags>& tabs, const QString& recordTag);

} // namespace TabMotion
