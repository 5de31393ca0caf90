#include "widgets/SignedAmount.h"
#include "widgets/ThemeRules.h"

#include "core/AmountText.h"
#include "widgets/ElementStyle.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr qreal kDefaultSize = 14;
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

QString SignedAmount::signText() const {
    switch (sign()) {
    case Sign::minus: return QStringLiteral("-");
    case Sign::plus: return QStringLiteral("+");
    case Sign::none: break;
    }
    return {};
}

QString SignedAmount::shownText() const { return signText() + numberText(); }

qreal SignedAmount::contentWidth() const {
    return QFontMetricsF(numberFont()).horizontalAdvance(shownText());
}

qreal SignedAmount::startX() const {
    // The pair stands at the start of the widget in the surrounding direction.
    return layoutDirection() == Qt::RightToLeft ? width() - contentWidth() : 0;
}

QRectF SignedAmount::iconRect() const {
    if (sign() == Sign::none) return {};
    const QFontMetricsF metrics(numberFont());
    return {startX(), (height() - metrics.height()) / 2, metrics.horizontalAdvance(signText()), metrics.height()};
}

QRectF SignedAmount::numberRect() const {
    const QFontMetricsF metrics(numberFont());
    const qreal left = sign() == Sign::none ? startX() : iconRect().right();
    return {left, (height() - metrics.height()) / 2, metrics.horizontalAdvance(numberText()),
            metrics.height()};
}

QSize SignedAmount::sizeHint() const {
    const QFontMetricsF metrics(numberFont());
    return {int(std::ceil(contentWidth())), int(std::ceil(metrics.height()))};
}

void SignedAmount::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The sign is the figures' own "-" or "+", written straight before the
    // number as every other figure of the program writes it.
    ElementStyle::drawRun(painter, startX(), (height() - QFontMetricsF(numberFont()).height()) / 2 +
                                                 QFontMetricsF(numberFont()).ascent(),
                          shownText(), numberFont(), Database::textInk(colour()), Qt::LeftToRight);
}

void SignedAmount::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

#include "moc_SignedAmount.cpp"
