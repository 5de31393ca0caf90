// The input filter of every amount and quantity field: only digits (ASCII,
// Persian, Arabic-Indic), the point (also "٫") and the comma get in, and the
// text is regrouped with thousands separators as the user types, the caret
// staying after the character it followed. A second point is
// refused, and so is a digit beyond AmountText::maxAmountDigits, with a short
// hint to the user.
#pragma once

#include <QValidator>

class PriceInputValidator final : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The one shared instance for all amount fields.
QValidator* priceInputFormatters();
