// What the tax page's section files share: the page's symbols, the font of
// its figures, and how its texts, figures and messages are made. Private to
// the tax page.
#pragma once

#include "tax/VatReport.h"
#include "widgets/GlassToast.h"

#include <QColor>
#include <QString>
#include <optional>

class FitAmount;
class QWidget;
class TextBlock;

namespace TaxUi {

// Symbols of the page (Material Symbols Rounded).
inline constexpr char32_t kTaxTitleIcon = 0xEB58;
inline constexpr char32_t kTaxSaleIcon = 0xEF6E;
inline constexpr char32_t kTaxFastIcon = 0xEB9B;
inline constexpr char32_t kTaxReturnIcon = 0xE860;
inline constexpr char32_t kTaxPurchaseIcon = 0xE8CC;
inline constexpr char32_t kTaxSalesTaxIcon = 0xF05B;
inline constexpr char32_t kTaxPaymentsIcon = 0xEF63;
inline constexpr char32_t kTaxPayrollIcon = 0xF8D9;
inline constexpr char32_t kTaxCurrentMarker = 0xE837;
inline constexpr char32_t kTaxSummaryIcon = 0xE873;   // description
inline constexpr char32_t kTaxSeasonsIcon = 0xEBCC;   // calendar_view_month
inline constexpr char32_t kTaxReverseIcon = 0xE166;   // undo
inline constexpr char32_t kTaxMoreIcon = 0xE5CF;      // expand_more
inline constexpr char32_t kTaxLessIcon = 0xE5CE;      // expand_less
inline constexpr char32_t kTaxNoAccountIcon = 0xE84F; // account_balance

inline const QString kTaxFigureFamily = QStringLiteral("IRANSansXBoldFaNum");

// Numbers inside running text show in Persian digits, whatever the font.
QString taxShown(const QString& text);

void taxToast(QWidget* context, GlassToastKind kind, const QString& caption, const QString& text);

// An amount in the page's figures that shrinks to its place.
FitAmount* taxFitAmount(double value, qreal size, const QColor& colour, bool atEnd);

TextBlock* taxText(const QString& text, qreal size, std::optional<int> weight, int maxLines,
                   std::optional<QColor> colour = std::nullopt, Qt::Alignment alignment = Qt::AlignLeading);

// The unrounded remainder of a payroll month, when at least half a unit is
// still owed; 0 for a month paid up or overpaid.
double taxPayrollRemainder(const PayrollTaxMonth& month);

} // namespace TaxUi
