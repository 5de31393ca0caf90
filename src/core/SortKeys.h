// Sorting by a key made once per element: a key that is built (a name put in
// lower case, a price read from its list, a date parsed) is made n times for n
// elements, not twice per comparison. Stable: equal keys keep their order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

namespace SortKeys {

// Sorts `items` (a vector or a QList) by keyOf(item), compared with `less`.
template <typename Items, typename KeyOf, typename Less = std::less<>>
void stableSortBy(Items& items, KeyOf&& keyOf, Less less = {}) {
    using Key = std::decay_t<decltype(keyOf(*items.begin()))>;
    const std::size_t n = std::size_t(items.size());
    if (n < 2) return;
    std::vector<Key> keys;
    keys.reserve(n);
    for (const auto& item : items) keys.push_back(keyOf(item));
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&keys, &less](std::size_t a, std::size_t b) { return less(keys[a], keys[b]); });
    std::vector<std::decay_t<decltype(*items.begin())>> sorted;
    sorted.reserve(n);
    for (const std::size_t at : order) sorted.push_back(std::move(items[at]));
    std::move(sorted.begin(), sorted.end(), items.begin());
}

} // namespace SortKeys
