#include "auth/ui/SignInCard.h"

#include "auth/ui/SignInStyle.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr qreal kSignInCardRadius = 26;
// The glow is built from rings, each a little fainter further out.
constexpr int kGlowRingAlpha = 5;
} // namespace

SignInCard::SignInCard(Frame frame, int maxWidth, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_column(new QVBoxLayout(this)) {
    const int margin = (frame == Frame::rainbow ? kGlow : 0) + kPadding;
    m_column->setContentsMargins(margin, margin, margin, margin);
    m_column->setSpacing(14);
    setMaximumWidth(maxWidth + (frame == Frame::rainbow ? 2 * kGlow : 0));
    ElementStyle::followTheme(this);
}

QScrollArea* SignInCard::centredInScroll() {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 24, 16, 24);
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    // The card takes the room up to its greatest width; the sides share the rest.
    row->addStretch(1);
    row->addWidget(this, 1000);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    scroll->setWidget(inner);
    // Taking the widget turned its background on; what is behind shows through.
    inner->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

void SignInCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::current();
    if (m_frame == Frame::plain) {
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(SignInStyle::line(), 1));
        painter.setBrush(theme.surface());
        painter.drawRoundedRect(card, kSignInCardRadius, kSignInCardRadius);
        return;
    }
    const QRectF card = QRectF(rect()).adjusted(kGlow, kGlow, -kGlow, -kGlow);
    painter.setPen(Qt::NoPen);
    const QColor cyan = QColor::fromRgba(SignInStyle::kGlowCyan);
    for (int ring = kGlow; ring > 0; ring -= 2) {
        painter.setBrush(ElementStyle::withAlpha(cyan, kGlowRingAlpha));
        painter.drawRoundedRect(card.adjusted(-ring, -ring, ring, ring), kSignInCardRadius + ring, kSignInCardRadius + ring);
    }
    QColor fill = theme.surface();
    fill.setAlpha(theme.isDark() ? 236 : 242);
    painter.setBrush(fill);
    QLinearGradient frame(card.topRight(), card.bottomLeft());
    for (int i = 0; i < 5; ++i)
        frame.setColorAt(i / 4.0, QColor::fromRgba(SignInStyle::kRainbow[i]));
    painter.setPen(QPen(QBrush(frame), 1.6));
    painter.drawRoundedRect(card, kSignInCardRadius, kSignInCardRadius);
}

#include "moc_SignInCard.cpp"
