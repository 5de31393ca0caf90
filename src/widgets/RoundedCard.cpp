#include "widgets/RoundedCard.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/LedgerTones.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr qreal kCardRadius = 16;
} // namespace

RoundedCard::RoundedCard(QWidget* parent) : QWidget(parent), m_body(new QVBoxLayout(this)) {
    m_body->setContentsMargins(16, 14, 16, 14);
    m_body->setSpacing(8);
    ElementStyle::followTheme(this);
}

void RoundedCard::paintEvent(QPaintEvent*) {
    const AppTheme& theme = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(LedgerTones::line(theme), 1));
    painter.setBrush(theme.isDark() ? theme.surfaceContainerLow() : QColor(Qt::white));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

#include "moc_RoundedCard.cpp"
