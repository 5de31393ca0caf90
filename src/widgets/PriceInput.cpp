#include "widgets/PriceInput.h"

#include "core/AmountText.h"
#include "widgets/GlassToast.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

namespace {
// Said in the field being typed in; a text the program sets into a field
// without the focus is refused quietly. A hint still showing is not restarted
// by every further key.
void hintAmountDigits(const QValidator* validator) {
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!field || field->validator() != validator) return;
    const QString hint = AmountText::amountDigitsHint();
    if (const GlassToast* shown = GlassToast::current();
        shown && shown->message() == hint && !shown->isLeaving())
        return;
    GlassToast::showGlassToast(hint, {.context = field, .kind = GlassToastKind::warning});
}
} // namespace

QValidator::State PriceInputValidator::validate(QString& input, int& pos) const {
    const QString typed = AmountText::filterAmountCharacters(input);
    // The caret counted in the filtered text: the characters dropped before it no longer stand there.
    const int typedCaret = int(AmountText::filterAmountCharacters(input.left(pos)).size());
    std::optional<AmountText::Edit> edit = AmountText::reformatAmountInput(typed, typedCaret);
    if (!edit) {
        if (AmountText::exceedsAmountDigits(typed)) hintAmountDigits(this);
        return Invalid;
    }
    input = edit->text;
    pos = edit->caret;
    // One character for one: the caret stays where it is.
    if (m_shown) {
        input = AmountText::localizeDigits(input);
        input.replace(QLatin1Char('.'), QChar(AmountText::arabicDecimalSeparator));
    }
    return Acceptable;
}

QValidator* priceInputFormatters() {
    static QPointer<PriceInputValidator> shared;
    if (!shared) shared = new PriceInputValidator(QCoreApplication::instance());
    return shared;
}

QValidator* shownPriceInputFormatters() {
    static QPointer<PriceInputValidator> shared;
    if (!shared) shared = new PriceInputValidator(true, QCoreApplication::instance());
    return shared;
}

#include "moc_PriceInput.cpp"
