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
    // `shown`: the text in Persian digits with "٫" for the point, as the
    // screens show figures, rather than ASCII.
    PriceInputValidator(bool shown, QObject* parent) : QValidator(parent), m_shown(shown) {}
    State validate(QString& input, int& pos) const override;

private:
    bool m_shown = false;
};

// The one shared instance for all amount fields.
QValidator* priceInputFormatters();
// The shared instance for fields whose figures the program also writes next
// to shown ones (a dialog's fields that follow each other): the same filter,
// the text in the screens' figure form.
QValidator* shownPriceInputFormatters();
