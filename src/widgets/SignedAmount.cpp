#include "widgets/SignedAmount.h"

#include "core/AmountText.h"
#include "widgets/ElementStyle.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr qreal kDefaultSize = 14;
constexpr qreal kIconScale = 1.05;
constexpr qreal kGapScale = 0.12;
} // namespace

SignedAmount::SignedAmount(double value, const Style& style, bool showPlus, QWidget* parent)
    : QWidget(parent), m_value(value), m_style(style), m_showPlus(showPlus) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    ElementStyle::followTheme(this);
}

QString SignedAmount::numberText() const {
    // In the screens' figures whatever the font: not every font draws ASCII
    // digits as Persian ones.
    return AmountText::formatShown(std::fabs(m_value));
}

SignedAmount::Sign SignedAmount::sign() const {
    // A value shown as 0 carries no sign, so "−0" never appears.
    if (std::isnan(m_value) || AmountText::formatNumber(std::fabs(m_value)) == QLatin1String("0")) return Sign::none;
    if (m_value < 0) return Sign::minus;
    return m_showPlus ? Sign::plus : Sign::none;
}

QColor SignedAmount::colour() const {
    // An invalid colour (a row given none) is no colour: it would paint black.
    if (m_style.colour && m_style.colour->isValid()) return *m_style.colour;
    return palette().color(foregroundRole());
}

qreal SignedAmount::textSize() const {
    const QFont font = m_style.font.value_or(this->font());
    if (font.pixelSize() > 0) return font.pixelSize();
    if (font.pointSizeF() > 0) return font.pointSizeF() * logicalDpiY() / 72.0;
    return kDefaultSize;
}

QFont SignedAmount::numberFont() const {
    return m_style.font.value_or(font());
}

qreal SignedAmount::contentWidth() const {
    const qreal number = QFontMetricsF(numberFont()).horizontalAdvance(numberText());
    if (sign() == Sign::none) return number;
    return (kIconScale + kGapScale) * textSize() + number;
}

qreal SignedAmount::startX() const {
    // The pair stands at the start of the widget in the surrounding direction.
    return layoutDirection() == Qt::RightToLeft ? width() - contentWidth() : 0;
}

QRectF SignedAmount::iconRect() const {
    if (sign() == Sign::none) return {};
    const qreal side = kIconScale * textSize();
    return {startX(), (height() - side) / 2, side, side};
}

QRectF SignedAmount::numberRect() const {
    const QFontMetricsF metrics(numberFont());
    const qreal left = sign() == Sign::none ? startX() : iconRect().right() + kGapScale * textSize();
    return {left, (height() - metrics.height()) / 2, metrics.horizontalAdvance(numberText()),
            metrics.height()};
}

QSize SignedAmount::sizeHint() const {
    const QFontMetricsF metrics(numberFont());
    const qreal height = std::max(metrics.height(), kIconScale * textSize());
    return {int(std::ceil(contentWidth())), int(std::ceil(height))};
}

void SignedAmount::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = colour();
    if (sign() != Sign::none)
        ElementStyle::drawGlyph(painter, iconRect(), sign() == Sign::minus ? kMinusGlyph : kPlusGlyph,
                                kIconScale * textSize(), ink);
    const QRectF number = numberRect();
    ElementStyle::drawRun(painter, number.left(), number.top() + QFontMetricsF(numberFont()).ascent(),
                          numberText(), numberFont(), ink, Qt::LeftToRight);
}

void SignedAmount::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

#include "moc_SignedAmount.cpp"
