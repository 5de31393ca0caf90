#include "widgets/LedgerUi.h"

#include <QWidget>

bool LedgerUi::isPhoneWidth(qreal windowWidth) {
    return windowWidth < phoneWidthLimit; // false for NaN
}

bool LedgerUi::isPhoneWidth(const QWidget* context) {
    return context && isPhoneWidth(qreal(context->window()->width()));
}
