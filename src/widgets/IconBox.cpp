#include "widgets/IconBox.h"

#include "widgets/ElementStyle.h"

#include <QPainter>
#include <cmath>

IconBox::IconBox(char32_t glyph, const QColor& colour, const Look& look, QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_colour(colour), m_look(look) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconBox::setColour(const QColor& colour) {
    m_colour = colour;
    update();
}

QSize IconBox::sizeHint() const {
    const int side = int(std::ceil(m_look.box));
    return {side, side};
}

void IconBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, m_look.box, m_look.box);
    if (m_look.tintAlpha > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ElementStyle::withAlpha(m_colour, m_look.tintAlpha));
        painter.drawRoundedRect(box, m_look.radius, m_look.radius);
    }
    ElementStyle::drawGlyph(painter, box, m_glyph, m_look.glyphSize, m_colour, m_look.weight);
}

#include "moc_IconBox.cpp"
