// Money texts of the report pages and the look their cards share.
#pragma once

#include <QColor>
#include <QString>
#include <optional>

class ReportUi {
  public:
    // Space kept under each card and headline in a column of them.
    static constexpr int kGapAfter = 16;
    static constexpr int kPanelAlpha = 110;

    // The amount rounded to a whole number (halves away from zero), grouped,
    // a blank and the Persian name of the money unit: "1,250 تومان".
    static QString money(const QString& currencyCode, double amount);
    // The same without the unit; a missing amount counts as 0.
    static QString moneyBare(std::optional<double> amount);
    // Halves away from zero; never -0.
    static double roundAmount(double amount);

    // The translucent surface of report cards and the range bar.
    static QColor panelColour();
};
