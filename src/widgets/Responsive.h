// Sizes that follow the window: a percentage of its width (counted as at
// most 450, so wide desktop windows keep the sizes of a 450-wide one) or of
// its height.
#pragma once

#include <QtGlobal>

class QWidget;

class Responsive {
  public:
    static constexpr qreal kWidthCap = 450;

    // percent × min(window width, 450) / 100.
    static qreal mGetPercentOfWidth(const QWidget* context, qreal percent);
    // percent × window height / 100.
    static qreal mGetPercentOfHeight(const QWidget* context, qreal percent);
};
