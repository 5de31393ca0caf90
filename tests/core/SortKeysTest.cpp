// Sorting by keys made once: how many keys a sort makes, the order it gives,
// and that equal keys keep their order.
#include "core/SortKeys.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::vector<int> values;
};

} // namespace

// A key is made once per element, however many comparisons the sort needs.
TEST(SortKeys, MakesOneKeyPerElement) {
    const Case cases[] = {
        {"empty", {}},
        {"one", {7}},
        {"sorted", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"reversed", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"ties", {3, 1, 3, 1, 3, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        std::vector<int> items = c.values;
        int keysMade = 0;
        SortKeys::stableSortBy(items, [&keysMade](int v) {
            ++keysMade;
            return QString::number(v);
        });
        // One key each (none for a list with nothing to order).
        EXPECT_EQ(keysMade, items.size() < 2 ? 0 : int(items.size())) << c.name;
        std::vector<int> expected = c.values;
        std::stable_sort(expected.begin(), expected.end(),
                         [](int a, int b) { return QString::number(a) < QString::number(b); });
        EXPECT_EQ(items, expected) << c.name;
    }
    // A thousand elements: a thousand keys, where comparing would make
    // about twenty thousand.
    std::vector<int> many;
    for (int i = 0; i < 1000; ++i) many.push_back((i * 7919) % 1000);
    int keysMade = 0;
    SortKeys::stableSortBy(many, [&keysMade](int v) {
        ++keysMade;
        return v;
    });
    EXPECT_EQ(keysMade, 1000);
    EXPECT_TRUE(std::is_sorted(many.begin(), many.end()));
}

// Equal keys keep their order, in either direction; the elements move whole.
TEST(SortKeys, IsStableAndMovesWholeElements) {
    using Item = std::pair<int, std::string>;
    QList<Item> items{{2, "a"}, {1, "b"}, {2, "c"}, {1, "d"}, {3, "e"}};
    SortKeys::stableSortBy(items, [](const Item& item) { return item.first; });
    EXPECT_EQ(items, (QList<Item>{{1, "b"}, {1, "d"}, {2, "a"}, {2, "c"}, {3, "e"}}));
    SortKeys::stableSortBy(items, [](const Item& item) { return item.first; }, std::greater<>());
    EXPECT_EQ(items, (QList<Item>{{3, "e"}, {2, "a"}, {2, "c"}, {1, "b"}, {1, "d"}}));
}
