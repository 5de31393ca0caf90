#include "widgets/PageSlider.h"

#include <QEasingCurve>
#include <algorithm>
#include <cmath>

PageSlider::PageSlider(QWidget* parent) : QStackedWidget(parent) {
    // A child, so that what waits for a page to settle finds the slide.
    slide_.setParent(this);
    slide_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toDouble();
        place();
    });
    connect(&slide_, &QVariantAnimation::finished, this, [this] {
        position_ = target_;
        place();
        updateGeometry();
        Q_EMIT slid();
    });
    // The pages beyond a removed one move down: a slide under way stops.
    connect(this, &QStackedWidget::widgetRemoved, this, [this] {
        if (!isSliding()) return;
        slide_.stop();
        jumpTo(currentIndex());
    });
}

void PageSlider::jumpTo(int index) {
    if (count() == 0) return;
    index = std::clamp(index, 0, count() - 1);
    if (isSliding() && target_ == index) {
        setCurrentIndex(index);
        place();
        return;
    }
    slide_.stop();
    target_ = index;
    position_ = index;
    setCurrentIndex(index);
    place();
    updateGeometry();
}

void PageSlider::slideTo(int index, int durationMs) {
    if (count() == 0) return;
    index = std::clamp(index, 0, count() - 1);
    const double from = std::clamp(position_, 0.0, double(count() - 1));
    if (durationMs <= 0 || from == index) {
        jumpTo(index);
        return;
    }
    slide_.stop();
    target_ = index;
    position_ = from;
    setCurrentIndex(index);
    slide_.setStartValue(from);
    slide_.setEndValue(double(index));
    slide_.setDuration(durationMs);
    place();
    updateGeometry();
    slide_.start();
}

void PageSlider::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    place();
}

bool PageSlider::inView(int index) const {
    const int low = int(std::floor(position_)), high = int(std::ceil(position_));
    return index == currentIndex() || (isSliding() && (index == low || index == high));
}

QSize PageSlider::minimumSizeHint() const {
    QSize least(0, 0);
    for (int i = 0; i < count(); ++i) {
        if (!inView(i)) continue;
        const QWidget* page = widget(i);
        QSize need = page->minimumSizeHint();
        if (page->minimumWidth() > 0) need.setWidth(page->minimumWidth());
        if (page->minimumHeight() > 0) need.setHeight(page->minimumHeight());
        least = least.expandedTo(need.boundedTo(page->maximumSize()));
    }
    const QMargins frame = contentsMargins();
    return least.grownBy(frame);
}

void PageSlider::place() {
    const QRect area = contentsRect();
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < count(); ++i) {
        QWidget* page = widget(i);
        if (!inView(i)) {
            if (page->isVisible()) page->hide();
            continue;
        }
        const int shift = int(std::lround((i - position_) * area.width()));
        page->setGeometry(area.translated(mirrored ? -shift : shift, 0));
        if (!page->isVisible()) page->show();
    }
}

#include "moc_PageSlider.cpp"
