#include "widgets/PhoneScrollWrap.h"

#include "widgets/LedgerUi.h"
#include "widgets/ScrollEdgeArrows.h"
#include "widgets/WrapLayout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

PhoneScrollWrap::PhoneScrollWrap(int spacing, int runSpacing, const QList<QWidget*>& items, QWidget* parent)
    : QWidget(parent), items_(items), flow_(new QWidget),
      flowLayout_(new WrapLayout(flow_, spacing, runSpacing)), row_(new QWidget),
      rowLayout_(new QHBoxLayout(row_)) {
    setLayoutDirection(Qt::RightToLeft);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(spacing);
    rowLayout_->setSizeConstraint(QLayout::SetFixedSize);
    // The arrows at the ends take the place of a scrollbar.
    arrows_ = new ScrollEdgeArrows([this](QScrollBar* controller) {
        scroll_ = new QScrollArea;
        scroll_->setHorizontalScrollBar(controller);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidget(row_);
        scroll_->setWidgetResizable(false);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->viewport()->setAutoFillBackground(false);
        scroll_->viewport()->installEventFilter(this);
        return scroll_;
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(arrows_);
    layout->addWidget(flow_);
    watchWindow();
    arrange();
}

void PhoneScrollWrap::arrange() {
    const bool phone = LedgerUi::isPhoneWidth(this);
    if (arranged_ && phone == phone_) return;
    arranged_ = true;
    phone_ = phone;
    // The items move between the two layouts in their order.
    for (QWidget* item : items_) {
        if (phone)
            rowLayout_->addWidget(item);
        else
            flowLayout_->addWidget(item);
    }
    arrows_->setVisible(phone);
    flow_->setVisible(!phone);
    fitScrollerHeight();
    updateGeometry();
}

void PhoneScrollWrap::fitScrollerHeight() {
    if (!phone_) return;
    row_->adjustSize();
    scroll_->setFixedHeight(row_->sizeHint().height());
}

void PhoneScrollWrap::watchWindow() {
    QWidget* top = window();
    if (top == window_) return;
    if (window_) window_->removeEventFilter(this);
    window_ = top;
    if (top != this) top->installEventFilter(this);
}

bool PhoneScrollWrap::event(QEvent* event) {
    // The window is known for sure once shown.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        watchWindow();
        arrange();
    }
    return QWidget::event(event);
}

bool PhoneScrollWrap::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) arrange();
    if (watched == scroll_->viewport()) {
        // A mouse wheel turns the single line sideways.
        if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint delta = wheel->angleDelta();
            if (delta.x() == 0 && delta.y() != 0) {
                QScrollBar* bar = scroll_->horizontalScrollBar();
                // Three steps per notch of 120, in proportion for finer wheels.
                bar->setValue(bar->value() - delta.y() * bar->singleStep() * 3 / 120);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_PhoneScrollWrap.cpp"
