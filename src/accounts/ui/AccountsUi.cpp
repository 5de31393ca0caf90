#include "accounts/ui/AccountsUi.h"

#include "core/AmountText.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <cmath>

namespace AccountsUi {

bool dark() {
    return AppTheme::current().isDark();
}

QColor tone(const AccountConfig& config) {
    return QColor::fromRgba(config.tone(dark()));
}

QColor movementTone(const AccountConfig& config) {
    return QColor::fromRgba(config.movementTone(dark()));
}

QColor inflow() {
    return LedgerTones::of().inflow();
}

QColor outflow() {
    return LedgerTones::of().outflow();
}

QColor muted() {
    return AppTheme::current().onSurfaceVariant();
}

QString currencyOf(JsonView account) {
    const QString code = JsonFields::textOf(account, "Currency");
    return code.isEmpty() ? QStringLiteral("IRT") : code;
}

QString unitName(const QString& code) {
    return Database::moneyUnitName(code);
}

QString wholeFigure(double value) {
    return AmountText::formatWhole(std::fabs(value));
}

QString wholeFigure(const Decimal& value) {
    return AmountText::formatWhole(value < Decimal() ? -value : value);
}

double typedAmount(const QString& text) {
    bool ok = false;
    const double value = AmountText::stripCommas(AmountText::normalizeNumbers(text.trimmed())).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

QFont figureFont(qreal pixelSize, int weight) {
    QFont font(AppFonts::persianFaNum());
    font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QIcon glyphIcon(char32_t glyph, const QColor& colour, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font(AppFonts::icons());
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
    painter.end();
    return QIcon(pixmap);
}

PageKit::Column fullColumn(int maxWidth) {
    PageKit::Column column = PageKit::centredColumn(maxWidth);
    auto* centre = qobject_cast<QHBoxLayout*>(column.column->parentWidget()->layout());
    if (centre) {
        centre->setAlignment(column.column, Qt::AlignTop);
        centre->setStretch(0, 1);
        centre->insertStretch(0, 0);
        centre->addStretch(0);
    }
    return column;
}

QWidget* labelled(const QString& label, QWidget* field, const QString& objectName) {
    return PageKit::labelled(label, field, {.name = objectName});
}

} // namespace AccountsUi
