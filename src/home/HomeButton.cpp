// The home screen's pressable base: hover, focus, keys and the highlight.
#include "home/HomeButton.h"

#include <QKeyEvent>
#include <QVariantAnimation>

HomeButton::HomeButton(int highlightMs, Lit lit, QWidget* parent) : QAbstractButton(parent), lit_(lit) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    if (highlightMs <= 0) return;
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(highlightMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

qreal HomeButton::highlight() const {
    if (!animation_) return 0.0;
    const QVariant value = animation_->currentValue();
    return value.isValid() ? value.toReal() : 0.0;
}

bool HomeButton::presses(const QKeyEvent* event) {
    const int key = event->key();
    return !event->isAutoRepeat() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space);
}

// Runs the animation towards the highlight from where it stands, so a quick
// in and out turns back instead of jumping.
void HomeButton::follow(bool last) {
    lastLit_ = last;
    update();
    if (!animation_) return;
    const bool on = isHighlighted();
    const auto direction = on ? QAbstractAnimation::Forward : QAbstractAnimation::Backward;
    if (animation_->state() == QAbstractAnimation::Running && animation_->direction() == direction) return;
    const qreal now = highlight();
    if ((on && now >= 1.0) || (!on && now <= 0.0)) return;
    const int at = animation_->currentTime();
    animation_->stop();
    animation_->setDirection(direction);
    animation_->start();
    animation_->setCurrentTime(at);
}

void HomeButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    follow(true);
    QAbstractButton::enterEvent(event);
}

void HomeButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    follow(false);
    QAbstractButton::leaveEvent(event);
}

void HomeButton::focusInEvent(QFocusEvent* event) {
    focused_ = true;
    follow(true);
    QAbstractButton::focusInEvent(event);
}

void HomeButton::focusOutEvent(QFocusEvent* event) {
    focused_ = false;
    follow(false);
    QAbstractButton::focusOutEvent(event);
}

void HomeButton::keyPressEvent(QKeyEvent* event) {
    if (presses(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

#include "moc_HomeButton.cpp"
