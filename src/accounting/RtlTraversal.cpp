#include "accounting/RtlTraversal.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace RtlTraversal {

namespace {
constexpr int kLineSlack = 10;
}

int lineDistance(qreal fromY, qreal toY) {
    return int(std::round(toY - fromY)); // std::round takes halves away from zero
}

std::vector<int> tabOrder(const std::vector<QRectF>& rects) {
    std::vector<int> byTop(rects.size());
    std::iota(byTop.begin(), byTop.end(), 0);
    std::stable_sort(byTop.begin(), byTop.end(),
                     [&](int a, int b) { return rects[a].center().y() < rects[b].center().y(); });
    std::vector<int> order;
    order.reserve(rects.size());
    std::size_t start = 0;
    while (start < byTop.size()) {
        const qreal top = rects[byTop[start]].center().y();
        std::size_t end = start + 1;
        while (end < byTop.size() && lineDistance(top, rects[byTop[end]].center().y()) <= kLineSlack)
            ++end;
        std::vector<int> line(byTop.begin() + long(start), byTop.begin() + long(end));
        std::stable_sort(line.begin(), line.end(),
                         [&](int a, int b) { return rects[a].center().x() > rects[b].center().x(); });
        order.insert(order.end(), line.begin(), line.end());
        start = end;
    }
    return order;
}

std::optional<int> step(const std::vector<QRectF>& rects, int current, bool forward) {
    const std::vector<int> order = tabOrder(rects);
    const auto at = std::find(order.begin(), order.end(), current);
    if (at == order.end()) return std::nullopt;
    const long n = long(order.size());
    const long i = at - order.begin();
    return order[std::size_t(((forward ? i + 1 : i - 1) % n + n) % n)];
}

std::optional<int> nearestVertically(const std::vector<QRectF>& rects, int current, bool down) {
    if (current < 0 || current >= int(rects.size())) return std::nullopt;
    const QPointF from = rects[std::size_t(current)].center();
    std::optional<int> best;
    int bestDy = 0;
    qreal bestDx = 0;
    for (int i = 0; i < int(rects.size()); ++i) {
        if (i == current) continue;
        const int dy = lineDistance(from.y(), rects[std::size_t(i)].center().y()) * (down ? 1 : -1);
        if (dy <= kLineSlack) continue;
        const qreal dx = std::abs(rects[std::size_t(i)].center().x() - from.x());
        if (!best || dy < bestDy || (dy == bestDy && dx < bestDx)) {
            best = i;
            bestDy = dy;
            bestDx = dx;
        }
    }
    return best;
}

} // namespace RtlTraversal
