#include "widgets/ShareBar.h"

#include "widgets/ElementStyle.h"

#include <QPainter>
#include <algorithm>

ShareBar::ShareBar(double share, QColor colour, int trackAlpha, QWidget* parent)
    : QWidget(parent), m_share(std::clamp(share, 0.0, 1.0)), m_colour(std::move(colour)), m_trackAlpha(trackAlpha) {
    setFixedHeight(4);
}

void ShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ElementStyle::withAlpha(m_colour, m_trackAlpha));
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
    QRectF filled(rect());
    filled.setWidth(filled.width() * m_share);
    // The reading start of a right-to-left bar is its right.
    if (layoutDirection() == Qt::RightToLeft) filled.moveRight(rect().right() + 1);
    painter.setBrush(m_colour);
    painter.drawRoundedRect(filled, 2, 2);
}
