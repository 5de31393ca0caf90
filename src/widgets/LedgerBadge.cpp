#include "widgets/LedgerBadge.h"

#include "widgets/ElementStyle.h"
#include "widgets/ThemeRules.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr qreal kBadgePadX = 10, kBadgePadY = 4;
constexpr qreal kIcon = 14;
constexpr qreal kGap = 5;

QFont textFont() {
    return ElementStyle::designFont(QStringLiteral("IRANSansXRegularFaNum"), 11.5, QFont::DemiBold);
}
} // namespace

// The room the icon takes beside the text.
static qreal badgeIconRoom(char32_t icon) {
    return icon == 0 ? 0 : kIcon + kGap;
}

LedgerBadge::LedgerBadge(const QString& text, char32_t icon, const QColor& colour, bool emphasised,
                         QWidget* parent)
    : QWidget(parent), m_text(text), m_icon(icon), m_colour(colour), m_emphasised(emphasised) {
    setLayoutDirection(Qt::RightToLeft);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize LedgerBadge::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    const qreal width = 2 * kBadgePadX + badgeIconRoom(m_icon) + metrics.horizontalAdvance(m_text);
    const qreal height = std::max(kIcon, metrics.height()) + 2 * kBadgePadY;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize LedgerBadge::minimumSizeHint() const {
    const QFontMetricsF metrics(textFont());
    const qreal width = 2 * kBadgePadX + badgeIconRoom(m_icon) + metrics.horizontalAdvance(QChar(0x2026));
    return {int(std::ceil(width)), sizeHint().height()};
}

QString LedgerBadge::shownText() const {
    const qreal room = width() - 2 * kBadgePadX - badgeIconRoom(m_icon);
    return QFontMetricsF(textFont()).elidedText(m_text, Qt::ElideRight, std::max<qreal>(room, 0));
}

void LedgerBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const qreal radius = frame.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ElementStyle::withAlpha(m_colour, tintAlpha()));
    painter.drawRoundedRect(frame, radius, radius);

    // The badge's colour where it reads on its own tint, else a readable form of it.
    const QColor ink =
        Database::textInk(Database::readableOnPage(m_colour, ElementStyle::withAlpha(m_colour, tintAlpha())));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal room = badgeIconRoom(m_icon);
    const QRectF icon(rtl ? frame.right() - kBadgePadX - kIcon : frame.left() + kBadgePadX,
                      frame.center().y() - kIcon / 2, kIcon, kIcon);
    if (m_icon != 0) ElementStyle::drawGlyph(painter, icon, m_icon, kIcon, ink);

    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    const QString text = shownText();
    const qreal textWidth = metrics.horizontalAdvance(text);
    const qreal start = rtl ? frame.right() - kBadgePadX - room : frame.left() + kBadgePadX + room;
    const qreal left = rtl ? start - textWidth : start;
    const qreal baseline = frame.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    ElementStyle::drawRun(painter, left, baseline, text, font, ink, layoutDirection());
}

#include "moc_LedgerBadge.cpp"
