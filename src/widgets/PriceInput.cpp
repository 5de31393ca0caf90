#include "widgets/PriceInput.h"

#include "core/AmountText.h"

#include <QCoreApplication>
#include <QPointer>

QValidator::State PriceInputValidator::validate(QString& input, int& pos) const {
    std::optional<AmountText::Edit> edit = AmountText::reformatAmountInput(AmountText::filterAmountCharacters(input));
    if (!edit) return Invalid;
    input = edit->text;
    pos = edit->caret;
    return Acceptable;
}

QValidator* priceInputFormatters() {
    static QPointer<PriceInputValidator> shared;
    if (!shared) shared = new PriceInputValidator(QCoreApplication::instance());
    return shared;
}
