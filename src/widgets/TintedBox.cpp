#include "widgets/TintedBox.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/LedgerTones.h"

#include <QLayout>
#include <QPainter>

namespace {
// The box of `tint` on `widget`, filled with `fill`, its border `borderWidth` wide.
QRectF drawTint(QPainter& painter, const QWidget* widget, const Tint& tint, const QColor& fill,
                qreal borderWidth) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (fill.isValid() || tint.border.isValid()) {
        painter.setPen(tint.border.isValid() ? QPen(tint.border, borderWidth) : Qt::NoPen);
        painter.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
        painter.drawRoundedRect(box, tint.radius, tint.radius);
    }
    if (tint.bottomLine) {
        painter.setPen(QPen(LedgerTones::line(AppTheme::current()), 1));
        painter.drawLine(QPointF(0, widget->height() - 0.5),
                         QPointF(widget->width(), widget->height() - 0.5));
    }
    return box;
}
} // namespace

TintedBox::TintedBox(Tint tint, QWidget* parent) : QWidget(parent), m_tint(std::move(tint)) {}

void TintedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawTint(painter, this, m_tint, m_tint.fill, 1);
}

TintedButton::TintedButton(Tint tint, QColor accent, QWidget* parent)
    : QAbstractButton(parent), m_tint(std::move(tint)), m_accent(std::move(accent)) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize TintedButton::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(); }

QSize TintedButton::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(); }

void TintedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor fill = m_tint.fill;
    if (isEnabled() && underMouse()) fill = fill.isValid() ? fill.darker(104) : ElementStyle::withAlpha(m_accent, 14);
    const QRectF box = drawTint(painter, this, m_tint, fill, 1.2);
    if (hasFocus()) {
        painter.setPen(QPen(ElementStyle::withAlpha(m_accent, 140), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), m_tint.radius - 2, m_tint.radius - 2);
    }
}

ThinRule::ThinRule(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

void ThinRule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(LedgerTones::line(AppTheme::current()), 1));
    painter.drawLine(QPointF(0, 4.5), QPointF(width(), 4.5));
}
