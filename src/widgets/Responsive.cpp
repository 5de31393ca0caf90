#include "widgets/Responsive.h"

#include <QWidget>
#include <algorithm>

qreal Responsive::mGetPercentOfWidth(const QWidget* context, qreal percent) {
    const qreal width = context ? context->window()->width() : kWidthCap;
    return percent * std::min(width, kWidthCap) / 100;
}

qreal Responsive::mGetPercentOfHeight(const QWidget* context, qreal percent) {
    const qreal height = context ? context->window()->height() : 0;
    return percent * height / 100;
}
