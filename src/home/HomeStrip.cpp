#include "home/HomeStrip.h"

#include "home/HomeLayouts.h"
#include "rates/ui/CurrencyConversionBanner.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

HomeMetricCard::HomeMetricCard(const QString& title, const QString& value, char32_t icon,
                               const QColor& colour, bool compact, const QString& unit, QWidget* parent)
    : QWidget(parent), title_(title), value_(value), icon_(icon), colour_(colour), compact_(compact),
      unit_(unit) {
    setObjectName(QStringLiteral("metricCard"));
    setAccessibleName(title + QLatin1Char(' ') + value);
    setFixedHeight(compact ? 54 : 78);
}

void HomeMetricCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = compact_ ? 12 : 16;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ElementStyle::withAlpha(colour_, 26));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // The card's colour where it reads on its tint, else a lighter (dark
    // theme) or darker form of it.
    const QColor behind = Database::blendedOver(ElementStyle::withAlpha(colour_, 26),
                                                AppTheme::current().pageBackground());
    // The strip may stand on a tinted header: the theme's most tinted surface
    // is judged too.
    const QColor ink = Database::textInk(Database::readableOn(colour_, behind));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal pad = compact_ ? 8 : 12;
    const QRectF inner = QRectF(rect()).adjusted(pad, compact_ ? 5 : 10, -pad, compact_ ? -5 : -10);
    const qreal iconSide = compact_ ? 16 : 20;
    const QRectF iconBox(rtl ? inner.left() : inner.right() - iconSide, inner.top(), iconSide, iconSide);
    ElementStyle::drawGlyph(painter, iconBox, icon_, iconSide, ink);
    const QFont titleFont = ElementStyle::font(compact_ ? 11 : 13, 600);
    painter.setFont(titleFont);
    painter.setPen(ink);
    const QRectF titleBox(rtl ? iconBox.right() + 4 : inner.left(), inner.top(), inner.width() - iconSide - 4,
                          iconSide);
    painter.drawText(titleBox, int(Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft)),
                     QFontMetricsF(titleFont).elidedText(title_, Qt::ElideRight, titleBox.width()));
    // The value line shrinks to the card's width and never wraps.
    qreal size = compact_ ? 16 : 22;
    QFont valueFont = ElementStyle::font(size, 800);
    QFont unitFont = ElementStyle::font(size * 0.55, 400);
    const QString gap = unit_.isEmpty() ? QString() : QStringLiteral("  ");
    auto lineWidth = [&] {
        return QFontMetricsF(valueFont).horizontalAdvance(value_) +
               (unit_.isEmpty() ? 0 : QFontMetricsF(unitFont).horizontalAdvance(gap + unit_));
    };
    while (lineWidth() > inner.width() && size > 8) {
        size -= 1;
        valueFont = ElementStyle::font(size, 800);
        unitFont = ElementStyle::font(size * 0.55, 400);
    }
    const qreal baseline = inner.bottom() - 2;
    const qreal valueWidth = QFontMetricsF(valueFont).horizontalAdvance(value_);
    const qreal start = rtl ? inner.right() - valueWidth : inner.left();
    // Amounts read left to right on either side.
    ElementStyle::drawRun(painter, start, baseline, value_, valueFont, ink, Qt::LeftToRight);
    if (!unit_.isEmpty()) {
        const qreal gapWidth = QFontMetricsF(unitFont).horizontalAdvance(gap);
        const qreal unitWidth = QFontMetricsF(unitFont).horizontalAdvance(unit_);
        ElementStyle::drawRun(painter, rtl ? start - gapWidth - unitWidth : start + valueWidth + gapWidth,
                              baseline, unit_, unitFont,
                              Database::textInk(Database::readableOn(
                                  Database::blendedOver(ElementStyle::withAlpha(ink, 200), behind), behind)),
                              layoutDirection());
    }
}

namespace {

struct Card {
    const char* title;
    unsigned colour;
    char32_t icon;
};

} // namespace

HomeStrip::HomeStrip(const std::optional<HomeSummary::Figures>& figures, bool narrow, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("HomeStrip"));
    using HomeSummary::valueText;
    const bool live = figures.has_value();
    const QString unit = live ? HomeSummary::unitLabel(figures->target) : QString();
    const bool loss = live && figures->monthProfit && *figures->monthProfit < 0;
    const std::optional<double> none;
    const QList<std::pair<Card, QString>> cards = {
        {{"فروش امروز", 0xFF009688, 0xE8E5}, live ? valueText(figures->todaySales) : valueText(none)},
        {{"موجودی نقد", 0xFF1699BA, 0xE850}, live ? valueText(figures->cash) : valueText(none)},
        {{"بدهکاران", 0xFFCA7558, 0xE8E5}, live ? valueText(figures->receivables) : valueText(none)},
        {{"بستانکاران", 0xFF42702C, 0xE8E3}, live ? valueText(figures->payables) : valueText(none)},
        {{loss ? "زیان این ماه" : "سود این ماه", loss ? 0xFFCA7558u : 0xFF74A854u, loss ? 0xE8E3u : 0xE8E5u},
         live && figures->monthProfit ? valueText(std::abs(*figures->monthProfit) + 0.0) : valueText(none)},
    };
    for (const auto& [card, value] : cards)
        cards_ << new HomeMetricCard(QString::fromUtf8(card.title), value, card.icon,
                                     QColor::fromRgba(card.colour), narrow, unit);
    if (live && figures->hint) hint_ = _conversionHintTile(figures->leftOut, figures->notes, narrow);
    if (!narrow) {
        auto* flow = new WrapLayout(this, 12, 12);
        flow->setItemWidth([](qreal) { return 185.0; });
        for (HomeMetricCard* card : cards_)
            flow->addWidget(card);
        if (hint_) {
            // The hint keeps its own width: it stands in a box of a card's width.
            auto* holder = new QWidget;
            auto* row = new QHBoxLayout(holder);
            row->setContentsMargins(0, 0, 0, 0);
            row->addWidget(hint_, 0, Qt::AlignLeading | Qt::AlignTop);
            row->addStretch(1);
            holder->setFixedHeight(78);
            flow->addWidget(holder);
        }
        return;
    }
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int i = 0; i < 4; ++i)
        grid->addWidget(cards_[i], i / 2, i % 2);
    auto* last = new QHBoxLayout;
    last->setSpacing(8);
    last->addWidget(cards_[4], 1);
    if (hint_) last->addWidget(hint_);
    grid->addLayout(last, 2, 0, 1, 2);
}

#include "moc_HomeStrip.cpp"
