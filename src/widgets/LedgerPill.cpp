#include "widgets/LedgerPill.h"

#include "widgets/ElementStyle.h"
#include "widgets/ThemeRules.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <cmath>

namespace {
constexpr qreal kPillPadX = 14, kPillPadY = 8;
constexpr qreal kCaptionGap = 2;
constexpr qreal kUnitGap = 5;
constexpr qreal kPillRadius = 16;

QFont captionFont() {
    return ElementStyle::font(10.5);
}
QFont valueFont() {
    return ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 22, QFont::Bold);
}
QFont unitFont() {
    return ElementStyle::font(12);
}
} // namespace

LedgerPill::LedgerPill(const QString& caption, const QString& value, const QString& unit,
                       const QColor& colour, QWidget* parent)
    : QWidget(parent), m_caption(caption), m_value(value), m_unit(unit), m_colour(colour) {
    setLayoutDirection(Qt::RightToLeft);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ElementStyle::followTheme(this);
}

QSize LedgerPill::sizeHint() const {
    const qreal figure = ElementStyle::advance(m_value, valueFont()) +
                         (m_unit.isEmpty() ? 0 : kUnitGap + ElementStyle::advance(m_unit, unitFont()));
    const qreal width = std::max(ElementStyle::advance(m_caption, captionFont()), figure) + 2 * kPillPadX;
    const qreal height =
        QFontMetricsF(captionFont()).height() + kCaptionGap + QFontMetricsF(valueFont()).height() + 2 * kPillPadY;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void LedgerPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(ElementStyle::withAlpha(m_colour, 120), 1));
    painter.setBrush(ElementStyle::withAlpha(m_colour, 26));
    painter.drawRoundedRect(frame, kPillRadius, kPillRadius);

    const QRectF content = QRectF(rect()).adjusted(kPillPadX, kPillPadY, -kPillPadX, -kPillPadY);
    const Qt::LayoutDirection direction = layoutDirection();
    // Runs are placed from the start edge: the right one in right-to-left.
    auto place = [&](qreal fromStart, qreal width) {
        return direction == Qt::RightToLeft ? content.right() - fromStart - width
                                            : content.left() + fromStart;
    };

    const QFontMetricsF caption(captionFont());
    ElementStyle::drawRun(painter, place(0, ElementStyle::advance(m_caption, captionFont())),
                          content.top() + caption.ascent(), m_caption, captionFont(), Database::textInk(Database::mutedText()),
                          direction);

    const QFontMetricsF value(valueFont());
    const qreal baseline = content.top() + caption.height() + kCaptionGap + value.ascent();
    const qreal valueWidth = ElementStyle::advance(m_value, valueFont());
    ElementStyle::drawRun(painter, place(0, valueWidth), baseline, m_value, valueFont(), Database::textInk(m_colour),
                          Qt::LeftToRight);
    if (!m_unit.isEmpty())
        ElementStyle::drawRun(painter,
                              place(valueWidth + kUnitGap, ElementStyle::advance(m_unit, unitFont())),
                              baseline, m_unit, unitFont(), Database::textInk(m_colour), direction);
}

#include "moc_LedgerPill.cpp"
