// What the rate screens share: the fetch with its toasts, the rate dialog,
// the moment of an update as Jalali date and time, unit names, and the
// screens' colours.
#pragma once

#include "core/ExchangeRateController.h"

#include <QColor>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace ExchangeRatesUi {

inline constexpr QRgb kAccentLight = 0xFF00796B;
inline constexpr QRgb kAccentDark = 0xFF80CBC4;
// The accent of the rate screens in the theme in force.
QColor accent();
// Amounts left out or the main currency given up.
QColor orangeTone();
// A conversion that left nothing out.
QColor amberTone();
// Texts that lie on a tinted box.
QColor toneText(const QColor& tone);

// The registered controller, or nullptr.
ExchangeRateController* _rates();
// The Persian name of a unit, or its code.
QString unitName(const QString& code);

// Fetches with toasts; true when some rate was updated (and stored).
QCoro::Task<bool> fetchRatesInteractive(QWidget* context);
// The dialog that sets one unit's hand rate; true when a rate was stored.
QCoro::Task<bool> showRateEditDialog(QWidget* context, QString unit);
// "1404/12/10  10:00" in local time; empty for none or 0.
QString _updatedLabel(std::optional<qint64> millis);
// The toast's text for a failed fetch.
QString fetchFailureText(std::exception_ptr failure);

} // namespace ExchangeRatesUi
