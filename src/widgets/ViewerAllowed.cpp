#include "widgets/ViewerAllowed.h"

#include <QWidget>

void ViewerAllowed::markField(QWidget* field) {
    if (field) field->setProperty(kFieldProperty, true);
}

void ViewerAllowed::markScreen(QWidget* screen) {
    if (screen) screen->setProperty(kScreenProperty, true);
}

bool ViewerAllowed::isMarkedField(const QWidget* field) {
    return field && field->property(kFieldProperty).toBool();
}

bool ViewerAllowed::insideMarkedScreen(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w->property(kScreenProperty).toBool()) return true;
    return false;
}
