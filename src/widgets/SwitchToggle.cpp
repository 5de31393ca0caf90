#include "widgets/SwitchToggle.h"

#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/ThemeRules.h"

#include <QPainter>

namespace {
constexpr int kTrackWidth = 46, kTrackHeight = 26;
} // namespace

SwitchToggle::SwitchToggle(bool on, QWidget* parent) : QAbstractButton(parent), m_on(on) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT flipped(!m_on); });
    ElementStyle::followTheme(this);
}

void SwitchToggle::setOn(bool on) {
    if (m_on == on) return;
    m_on = on;
    update();
}

void SwitchToggle::setAccent(std::function<QColor()> accent) {
    m_accent = std::move(accent);
    update();
}

QSize SwitchToggle::sizeHint() const {
    return {kTrackWidth + 4, kTrackHeight + 4};
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    const AppTheme& theme = AppTheme::current();
    const QColor accent = m_accent ? m_accent() : theme.primary();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    const QRectF track(2, 2, kTrackWidth, kTrackHeight);
    const qreal radius = track.height() / 2;
    if (hasFocus()) {
        painter.setPen(QPen(ElementStyle::withAlpha(accent, 120), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
    painter.setPen(m_on ? QPen(Qt::NoPen) : QPen(theme.outline(), 1.5));
    painter.setBrush(m_on ? accent : theme.surfaceContainerHighest());
    painter.drawRoundedRect(track, radius, radius);
    // On: a large thumb at the end side; off: a small one at the start side.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool atRight = m_on != rtl;
    const qreal thumb = m_on ? kTrackHeight - 6 : kTrackHeight - 12;
    const qreal centreX = atRight ? track.right() - radius : track.left() + radius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_on ? Database::onColor(accent) : theme.outline());
    painter.drawEllipse(QPointF(centreX, track.center().y()), thumb / 2, thumb / 2);
}

#include "moc_SwitchToggle.cpp"
