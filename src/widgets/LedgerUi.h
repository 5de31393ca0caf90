// The narrow-window test that pages and elements with a compact layout
// switch on.
#pragma once

#include <QtGlobal>

class QWidget;

class LedgerUi {
public:
    static constexpr qreal phoneWidthLimit = 600;

    // True when the window is narrower than 600 logical pixels; a width that
    // is not a number counts as wide.
    static bool isPhoneWidth(qreal windowWidth);
    // The window of `context`; without one, wide.
    static bool isPhoneWidth(const QWidget* context);
};
