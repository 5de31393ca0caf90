// What the account screens share: the kind's colours in the current theme,
// amounts shown as whole units, money-unit names and the icon-font glyphs.
#pragma once

#include "accounts/AccountConfig.h"
#include "container/Json.h"
#include "core/DecimalMath.h"

#include "widgets/PageKit.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QLineEdit;
class QWidget;

namespace AccountsUi {

bool dark();
QColor tone(const AccountConfig& config);
QColor movementTone(const AccountConfig& config);
QColor inflow();
QColor outflow();
QColor muted();

// "IRT" when the record has none.
QString currencyOf(JsonView account);
// The Persian name of a unit code; the code itself outside the table.
QString unitName(const QString& code);
// The magnitude taken to the nearest whole number (halves away from zero),
// with thousands separators.
QString wholeFigure(double value);
QString wholeFigure(const Decimal& value);
// A typed amount: Persian or Arabic digits and commas allowed; 0 when it
// does not parse.
double typedAmount(const QString& text);

// The bold figure font with Persian digits.
QFont figureFont(qreal pixelSize, int weight = QFont::Bold);
// A glyph of the icon font as an icon, in one colour.
QIcon glyphIcon(char32_t glyph, const QColor& colour, int size = 20);
// The centred scrolling column, as wide as the page allows up to `maxWidth`
// (the shared one is only as wide as its content).
PageKit::Column fullColumn(int maxWidth);
// A one-line text field with a label above it.
QWidget* labelled(const QString& label, QWidget* field, const QString& objectName = {});

} // namespace AccountsUi
