#include "widgets/WrapLayout.h"

#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cmath>

WrapLayout::WrapLayout(QWidget* parent, int spacing, int runSpacing)
    : QLayout(parent), m_spacing(spacing), m_runSpacing(runSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void WrapLayout::setSpacing(int spacing) {
    m_spacing = spacing;
    invalidate();
}

void WrapLayout::setRunSpacing(int spacing) {
    m_runSpacing = spacing;
    invalidate();
}

void WrapLayout::setItemWidth(ItemWidth rule) {
    m_itemWidth = std::move(rule);
    invalidate();
}

WrapLayout* WrapLayout::of(const QWidget* widget) {
    return widget ? qobject_cast<WrapLayout*>(widget->layout()) : nullptr;
}

void WrapLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

QLayoutItem* WrapLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* WrapLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

int WrapLayout::heightForWidth(int width) const {
    return place(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::sizeHint() const {
    const QMargins margins = contentsMargins();
    if (m_itemWidth) {
        // One item of the rule's width on a wide window.
        const int width = int(m_itemWidth(1000)) + margins.left() + margins.right();
        return {width, heightForWidth(width)};
    }
    // One run holding every item.
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? m_spacing : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize WrapLayout::minimumSize() const {
    // Under a width rule the items narrow with the room.
    if (m_itemWidth) return {contentsMargins().left() + contentsMargins().right(), 0};
    QSize size;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void WrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

QSize WrapLayout::itemSize(QLayoutItem* item, int available) const {
    if (m_itemWidth) {
        const int width = std::max(0, int(std::floor(m_itemWidth(available))));
        // A widget whose own layout has no height-for-width answers -1.
        int height = item->hasHeightForWidth() ? item->heightForWidth(width) : -1;
        if (height < 0) height = item->sizeHint().height();
        return {width, height};
    }
    QSize size = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
    size.setWidth(std::min(size.width(), available));
    if (item->hasHeightForWidth()) size.setHeight(item->heightForWidth(size.width()));
    return size;
}

int WrapLayout::place(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QWidget* owner = parentWidget();
    const Qt::LayoutDirection direction = owner ? owner->layoutDirection() : Qt::LeftToRight;
    const int available = std::max(area.width(), 0);
    int x = 0; // from the start edge
    int y = area.y();
    int runHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize size = itemSize(item, available);
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y += runHeight + m_runSpacing;
            runHeight = 0;
        }
        if (apply)
            item->setGeometry(
                QStyle::visualRect(direction, area, QRect(area.x() + x, y, size.width(), size.height())));
        x += size.width() + m_spacing;
        runHeight = std::max(runHeight, size.height());
    }
    const QMargins margins = contentsMargins();
    return y + runHeight - area.y() + margins.top() + margins.bottom();
}

#include "moc_WrapLayout.cpp"
