#include "accounting/ui/RtlTraversalPolicy.h"

#include "accounting/RtlTraversal.h"

#include <QWidget>
#include <algorithm>

namespace RtlTraversalPolicy {

std::vector<QWidget*> candidates(QWidget* scope) {
    std::vector<QWidget*> out;
    if (!scope) return out;
    for (QWidget* w : scope->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisible() || !w->isEnabled() || w->focusProxy()) continue;
        if (!(w->focusPolicy() & Qt::TabFocus)) continue;
        if (w->window() != scope->window()) continue;
        out.push_back(w);
    }
    return out;
}

std::vector<QRectF> rectsOf(QWidget* scope, const std::vector<QWidget*>& controls) {
    std::vector<QRectF> rects;
    rects.reserve(controls.size());
    for (QWidget* w : controls)
        rects.emplace_back(QRectF(w->mapTo(scope, QPoint(0, 0)), QSizeF(w->size())));
    return rects;
}

namespace {
int indexOf(const std::vector<QWidget*>& controls, QWidget* current) {
    while (current && current->focusProxy())
        current = current->focusProxy();
    const auto at = std::find(controls.begin(), controls.end(), current);
    return at == controls.end() ? -1 : int(at - controls.begin());
}
} // namespace

bool move(QWidget* scope, QWidget* current, bool forward) {
    const std::vector<QWidget*> controls = candidates(scope);
    const int at = indexOf(controls, current);
    if (at < 0) return false;
    const std::optional<int> to = RtlTraversal::step(rectsOf(scope, controls), at, forward);
    if (!to) return false;
    controls[std::size_t(*to)]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool moveVertically(QWidget* scope, QWidget* current, bool down) {
    const std::vector<QWidget*> controls = candidates(scope);
    const int at = indexOf(controls, current);
    if (at < 0) return false;
    const std::optional<int> to = RtlTraversal::nearestVertically(rectsOf(scope, controls), at, down);
    if (!to) return false;
    controls[std::size_t(*to)]->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace RtlTraversalPolicy
