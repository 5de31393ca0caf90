#include "widgets/GlyphButton.h"

#include "widgets/ElementStyle.h"

#include <QPainter>

GlyphButton::GlyphButton(char32_t glyph, qreal glyphSize, std::function<QColor()> colour, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph), m_glyphSize(glyphSize), m_colour(std::move(colour)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    ElementStyle::followTheme(this);
}

void GlyphButton::setGlyph(char32_t glyph) {
    m_glyph = glyph;
    update();
}

QColor GlyphButton::colour() const {
    const QColor colour = m_colour();
    return isEnabled() ? colour : ElementStyle::withAlpha(colour, kDisabledAlpha);
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = colour();
    if (isEnabled() && (underMouse() || isDown() || hasFocus())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ElementStyle::withAlpha(ink, isDown() ? 40 : 22));
        const qreal side = std::min(width(), height()) - 2;
        painter.drawEllipse(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
    }
    ElementStyle::drawGlyph(painter, QRectF(rect()), m_glyph, m_glyphSize, ink);
}

#include "moc_GlyphButton.cpp"
