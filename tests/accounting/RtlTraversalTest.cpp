#include "accounting/RtlTraversal.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using RtlTraversal::step;
using RtlTraversal::tabOrder;

namespace {
// A 20 x 20 control centred at (x, y).
QRectF at(qreal x, qreal y) { return QRectF(x - 10, y - 10, 20, 20); }
} // namespace

// Two controls, the right one higher by a gap: one line up to 10 px (after
// rounding), two lines beyond.
TEST(RtlTraversal, CentreDistanceDecidesTheLine) {
    const struct {
        qreal gap;
        bool oneLine;
    } cases[] = {{0, true}, {10, true}, {10.4, true}, {10.5, false}, {11, false}, {-10.4, true}, {-10.5, false}};
    for (const auto& c : cases) {
        // index 0 stands left, index 1 right and `gap` px lower
        const std::vector<QRectF> rects{at(100, 50), at(300, 50 + c.gap)};
        const std::vector<int> order = tabOrder(rects);
        const std::vector<int> expected =
            c.oneLine ? std::vector<int>{1, 0} : (c.gap > 0 ? std::vector<int>{0, 1} : std::vector<int>{1, 0});
        EXPECT_EQ(order, expected) << "gap " << c.gap;
    }
    EXPECT_EQ(RtlTraversal::lineDistance(0, 10.5), 11);
    EXPECT_EQ(RtlTraversal::lineDistance(10.5, 0), -11);
}

TEST(RtlTraversal, TabWrapsAndShiftTabLeavesALineToTheOneBelowNot) {
    // Two lines of three: top right to left 0 1 2, bottom 3 4 5.
    const std::vector<QRectF> rects{at(300, 10), at(200, 10), at(100, 10), at(300, 60), at(200, 60), at(100, 60)};
    const struct {
        int from;
        bool forward;
        int to;
    } cases[] = {
        {0, true, 1}, {2, true, 3}, {5, true, 0},   // the leftmost of the bottom line wraps to the top right
        {1, false, 0}, {3, false, 2}, {0, false, 5}, // backwards walks Tab's order back
    };
    for (const auto& c : cases)
        EXPECT_EQ(step(rects, c.from, c.forward), c.to) << c.from << (c.forward ? " Tab" : " Shift+Tab");
}

TEST(RtlTraversal, SingleAndMissingControls) {
    EXPECT_EQ(step({at(10, 10)}, 0, true), 0);
    EXPECT_EQ(step({at(10, 10)}, 0, false), 0);
    // A control that traversal skips is not handed in: nothing moves.
    EXPECT_EQ(step({at(10, 10), at(50, 10)}, 2, true), std::nullopt);
    EXPECT_EQ(step({}, 0, true), std::nullopt);
}

// Every control of a grid of uneven lines: Tab then Shift+Tab comes back.
TEST(RtlTraversal, ShiftTabUndoesTabFromEveryControl) {
    std::vector<QRectF> rects;
    const qreal lines[] = {10, 14, 40, 47, 52, 90};
    for (qreal y : lines)
        for (int col = 0; col < 4; ++col)
            rects.push_back(at(50 + col * 60 + y, y)); // lines lean a little
    for (int i = 0; i < int(rects.size()); ++i) {
        const std::optional<int> forward = step(rects, i, true);
        ASSERT_TRUE(forward);
        EXPECT_EQ(step(rects, *forward, false), i) << "from " << i;
    }
}

// Controls 6 px apart down a staircase: the order does not depend on the
// order they are handed in, and Tab visits every one once per cycle.
TEST(RtlTraversal, StaircaseGivesOneRepeatableCycle) {
    std::vector<QRectF> rects;
    for (int i = 0; i < 9; ++i)
        rects.push_back(at(400 - i * 30, 10 + i * 6));
    const std::vector<int> order = tabOrder(rects);
    std::vector<int> shuffled(rects.size());
    for (int i = 0; i < int(rects.size()); ++i)
        shuffled[std::size_t(i)] = i;
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        std::vector<QRectF> handed;
        for (int i : shuffled)
            handed.push_back(rects[std::size_t(i)]);
        std::vector<int> mapped;
        for (int i : tabOrder(handed))
            mapped.push_back(shuffled[std::size_t(i)]);
        EXPECT_EQ(mapped, order);
    }
    std::vector<int> visited;
    int current = order.front();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        visited.push_back(current);
        current = *step(rects, current, true);
    }
    EXPECT_EQ(current, order.front());
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(std::unique(visited.begin(), visited.end()), visited.end());
}

TEST(RtlTraversal, UpAndDownGoToTheNearestControlOnAnotherLine) {
    // top line: 0 (right) 1 (left); bottom: 2 under the gap, 3 far left
    const std::vector<QRectF> rects{at(300, 10), at(100, 10), at(180, 60), at(20, 62)};
    EXPECT_EQ(RtlTraversal::nearestVertically(rects, 2, false), 1);
    EXPECT_EQ(RtlTraversal::nearestVertically(rects, 0, true), 2);
    EXPECT_EQ(RtlTraversal::nearestVertically(rects, 2, true), std::nullopt);
    EXPECT_EQ(RtlTraversal::nearestVertically(rects, 3, false), 1);
}
