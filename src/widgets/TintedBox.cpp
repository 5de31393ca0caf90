#include "widgets/TintedBox.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/LedgerTones.h"

#include <QLayout>
#include <QPainter>

TintedBox::TintedBox(QColor fill, QColor border, qreal radius, bool bottomLine, QWidget* parent)
    : QWidget(parent), m_fill(std::move(fill)), m_border(std::move(border)), m_radius(radius), m_bottomLine(bottomLine) {}

void TintedBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_fill.isValid() || m_border.isValid()) {
        painter.setPen(m_border.isValid() ? QPen(m_border, 1) : Qt::NoPen);
        painter.setBrush(m_fill.isValid() ? QBrush(m_fill) : Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }
    if (m_bottomLine) {
        painter.setPen(QPen(LedgerTones::line(AppTheme::current()), 1));
        painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
}

TintedButton::TintedButton(QColor fill, QColor border, qreal radius, QColor accent, QWidget* parent)
    : QAbstractButton(parent), m_fill(std::move(fill)), m_border(std::move(border)), m_radius(radius),
      m_accent(std::move(accent)) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize TintedButton::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(); }

QSize TintedButton::minimumSizeHint() const { return layout() ? layout()->minimumSize() : QSize(); }

void TintedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_fill;
    if (isEnabled() && underMouse()) fill = fill.isValid() ? fill.darker(104) : ElementStyle::withAlpha(m_accent, 14);
    painter.setPen(m_border.isValid() ? QPen(m_border, 1.2) : Qt::NoPen);
    painter.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
    painter.drawRoundedRect(box, m_radius, m_radius);
    if (hasFocus()) {
        painter.setPen(QPen(ElementStyle::withAlpha(m_accent, 140), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), m_radius - 2, m_radius - 2);
    }
}

ThinRule::ThinRule(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

void ThinRule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(LedgerTones::line(AppTheme::current()), 1));
    painter.drawLine(QPointF(0, 4.5), QPointF(width(), 4.5));
}
