#include "widgets/ReportUi.h"

#include "core/AmountText.h"
#include "core/Units.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"

#include <cmath>

double ReportUi::roundAmount(double amount) {
    if (!std::isfinite(amount)) return 0;
    return std::round(amount) + 0.0; // + 0.0 turns -0 into 0
}

QString ReportUi::money(const QString& currencyCode, double amount) {
    return moneyBare(amount) + QLatin1Char(' ') + Database::moneyUnitName(currencyCode);
}

QString ReportUi::moneyBare(std::optional<double> amount) {
    return AmountText::formatNumber(roundAmount(amount.value_or(0)));
}

QColor ReportUi::panelColour() {
    return ElementStyle::withAlpha(AppTheme::current().surfaceContainerHighest(), kPanelAlpha);
}
