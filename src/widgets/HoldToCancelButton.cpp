#include "widgets/HoldToCancelButton.h"

#include "widgets/ElementStyle.h"
#include "widgets/ThemeRules.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kHoldPadX = 12;
constexpr int kHoldPadY = 8;
constexpr int kBarGap = 3;
constexpr qreal kBarRadius = 2;
constexpr qreal kLabelSize = 14;

QFont labelFont() {
    return ElementStyle::font(kLabelSize, QFont::Medium);
}
} // namespace

HoldToCancelButton::HoldToCancelButton(const QString& buttonKey, const QColor& colour, const QString& label,
                                       const QString& tooltip, std::function<void()> onCancel,
                                       std::function<void()> onShortPress,
                                       std::chrono::milliseconds holdDuration, QWidget* parent)
    : QWidget(parent), colour_(colour), label_(label), onCancel_(std::move(onCancel)),
      onShortPress_(std::move(onShortPress)), holdDuration_(holdDuration) {
    setObjectName(buttonKey);
    setLayoutDirection(Qt::RightToLeft);
    setToolTip(tooltip);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool HoldToCancelButton::isHoldKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

void HoldToCancelButton::start() {
    if (holding_) return;
    if (!progressAnimation_) {
        progressAnimation_ = new QVariantAnimation(this);
        progressAnimation_->setStartValue(0.0);
        progressAnimation_->setEndValue(1.0);
        connect(progressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            progress_ = value.toReal();
            update();
        });
        connect(progressAnimation_, &QVariantAnimation::finished, this, &HoldToCancelButton::onProgressDone);
    }
    holding_ = true;
    progress_ = 0;
    progressAnimation_->setDuration(int(holdDuration_.count()));
    progressAnimation_->start();
    update();
}

void HoldToCancelButton::release() {
    if (!holding_ || progress_ >= 1.0) return;
    reset();
    if (onShortPress_) onShortPress_();
}

void HoldToCancelButton::reset() {
    if (progressAnimation_) progressAnimation_->stop();
    holding_ = false;
    progress_ = 0;
    update();
}

void HoldToCancelButton::onProgressDone() {
    if (!holding_) return;
    holding_ = false;
    progress_ = 1.0;
    update();
    if (onCancel_) onCancel_();
}

void HoldToCancelButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    start();
}

void HoldToCancelButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    release();
}

void HoldToCancelButton::keyPressEvent(QKeyEvent* event) {
    if (!isHoldKey(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Always taken, so that Enter never reaches a dialog's default button;
    // the key's auto-repeat neither restarts nor completes the hold.
    event->accept();
    if (!event->isAutoRepeat()) start();
}

void HoldToCancelButton::keyReleaseEvent(QKeyEvent* event) {
    if (!isHoldKey(event->key())) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat()) release();
}

void HoldToCancelButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void HoldToCancelButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (holding_) reset();
    update();
}

void HoldToCancelButton::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (holding_) reset();
}

void HoldToCancelButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled() && holding_) reset();
}

void HoldToCancelButton::setLabel(const QString& label) {
    if (label == label_) return;
    label_ = label;
    updateGeometry();
    update();
}

QSize HoldToCancelButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    // Rounded up: eliding measures in fractions and must find the room.
    const int text = int(std::ceil(std::max(metrics.horizontalAdvance(label_), barWidth)));
    return {text + 2 * kHoldPadX, int(std::ceil(kHoldPadY + metrics.height() + kBarGap + barHeight + kHoldPadY))};
}

void HoldToCancelButton::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

QRectF HoldToCancelButton::barRect() const {
    return {(width() - barWidth) / 2, height() - kHoldPadY - barHeight, barWidth, barHeight};
}

void HoldToCancelButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const QColor colour = enabled ? colour_ : ElementStyle::withAlpha(colour_, 97);
    // The label stands on the page of the theme in force: the design colour
    // only where it reads there.
    const QColor ink = Database::textInk(colour_);
    const QColor labelInk = enabled ? ink : ElementStyle::withAlpha(ink, 97);

    // The text button's shades: pressed, focused, hovered.
    int shade = 0;
    if (holding_)
        shade = 26;
    else if (hasFocus())
        shade = 26;
    else if (underMouse() && enabled)
        shade = 20;
    if (shade) {
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()), 20, 20);
        painter.fillPath(back, ElementStyle::withAlpha(colour_, shade));
    }

    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(labelInk);
    const QRectF text(kHoldPadX, kHoldPadY, width() - 2 * kHoldPadX, QFontMetricsF(font).height());
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(label_, Qt::ElideRight, text.width()));

    const QRectF bar = barRect();
    if (progress_ > 0) {
        QPainterPath track;
        track.addRoundedRect(bar, kBarRadius, kBarRadius);
        painter.fillPath(track, ElementStyle::withAlpha(colour_, trackAlpha));
        // Fills from the start edge: the right in a right-to-left layout.
        const qreal filled = bar.width() * std::min(progress_, 1.0);
        const QRectF fill = layoutDirection() == Qt::RightToLeft
                                ? QRectF(bar.right() - filled, bar.top(), filled, bar.height())
                                : QRectF(bar.left(), bar.top(), filled, bar.height());
        painter.setClipPath(track);
        painter.fillRect(fill, colour);
    }
}

#include "moc_HoldToCancelButton.cpp"
