#include "tax/ui/TaxPageParts.h"

#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "widgets/ElementStyle.h"
#include "widgets/FitAmount.h"
#include "widgets/GlassToast.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

namespace TaxUi {

QString taxShown(const QString& text) {
    return AmountText::localizeDigits(text);
}

void taxToast(QWidget* context, GlassToastKind kind, const QString& caption, const QString& text) {
    GlassToast::showGlassToast(text, {.caption = caption, .context = context, .kind = kind});
}

FitAmount* taxFitAmount(double value, qreal size, const QColor& colour, bool atEnd) {
    return new FitAmount(value, ElementStyle::designFont(kTaxFigureFamily, size, QFont::Bold), colour, atEnd);
}

TextBlock* taxText(const QString& text, qreal size, std::optional<int> weight, int maxLines,
                   std::optional<QColor> colour, Qt::Alignment alignment) {
    TextBlock* block = TextBuilders::text(text, size, weight, maxLines);
    if (colour) block->setColor(*colour);
    block->setHorizontalAlignment(alignment);
    return block;
}

double taxPayrollRemainder(const PayrollTaxMonth& month) {
    const Decimal left = DecimalMath::decOf(month.withheld) - DecimalMath::decOf(month.paid);
    return left >= *Decimal::parse("0.5") ? left.toDouble() : 0;
}

} // namespace TaxUi
