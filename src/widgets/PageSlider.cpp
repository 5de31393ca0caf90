#include "widgets/PageSlider.h"

#include <QEasingCurve>
#include <algorithm>
#include <cmath>

PageSlider::PageSlider(QWidget* parent) : QStackedWidget(parent) {
    slide_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        position_ = value.toDouble();
        place();
    });
    connect(&slide_, &QVariantAnimation::finished, this, [this] {
        position_ = target_;
        place();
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
    slide_.start();
}

void PageSlider::resizeEvent(QResizeEvent* event) {
    QStackedWidget::resizeEvent(event);
    place();
}

void PageSlider::place() {
    const QRect area = contentsRect();
    const int low = int(std::floor(position_)), high = int(std::ceil(position_));
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < count(); ++i) {
        QWidget* page = widget(i);
        const bool inView = i == currentIndex() || (isSliding() && (i == low || i == high));
        if (!inView) {
            if (page->isVisible()) page->hide();
            continue;
        }
        const int shift = int(std::lround((i - position_) * area.width()));
        page->setGeometry(area.translated(mirrored ? -shift : shift, 0));
        if (!page->isVisible()) page->show();
    }
}

#include "moc_PageSlider.cpp"
