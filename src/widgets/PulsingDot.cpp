#include "widgets/PulsingDot.h"

#include <QEasingCurve>
#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {
// The glow stands out of the dot by its spread and its blur.
constexpr qreal kGlowMargin = PulsingDot::glowSpread + PulsingDot::glowBlur;

const QEasingCurve& easeInOut() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1, 1));
        return c;
    }();
    return curve;
}
} // namespace

PulsingDot::PulsingDot(const QColor& colour, qreal size, QWidget* parent)
    : QWidget(parent), colour_(colour), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

qreal PulsingDot::opacityAt(qreal t) {
    return minOpacity + (1.0 - minOpacity) * easeInOut().valueForProgress(std::clamp(t, 0.0, 1.0));
}

bool PulsingDot::isPulsing() const {
    return controller_ && controller_->state() == QAbstractAnimation::Running;
}

QSize PulsingDot::sizeHint() const {
    const int side = int(std::ceil(size_ + 2 * kGlowMargin));
    return {side, side};
}

void PulsingDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!controller_) {
        // One cycle there and back; the way back mirrors the way there.
        controller_ = new QVariantAnimation(this);
        controller_->setStartValue(0.0);
        controller_->setEndValue(2.0);
        controller_->setDuration(2 * halfPeriodMs);
        controller_->setLoopCount(-1);
        connect(controller_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            const qreal phase = value.toReal();
            opacity_ = opacityAt(phase <= 1.0 ? phase : 2.0 - phase);
            update();
        });
    }
    if (controller_->state() == QAbstractAnimation::Paused)
        controller_->resume();
    else if (controller_->state() == QAbstractAnimation::Stopped)
        controller_->start();
}

void PulsingDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing to draw while hidden.
    if (isPulsing()) controller_->pause();
}

void PulsingDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    const QPointF centre = QRectF(rect()).center();
    const qreal radius = size_ / 2;
    const qreal outer = radius + kGlowMargin;
    // The glow: the dot grown by its spread, faded out over the blur.
    QRadialGradient glow(centre, outer);
    QColor shade = colour_;
    shade.setAlpha(glowAlpha);
    QColor clear = colour_;
    clear.setAlpha(0);
    glow.setColorAt(0, shade);
    glow.setColorAt((radius + glowSpread - glowBlur / 2) / outer, shade);
    glow.setColorAt(1, clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, outer, outer);
    painter.setBrush(colour_);
    painter.drawEllipse(centre, radius, radius);
}

#include "moc_PulsingDot.cpp"
