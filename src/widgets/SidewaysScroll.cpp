#include "widgets/SidewaysScroll.h"

#include <QScrollBar>

SidewaysScroll::SidewaysScroll(QWidget* child, int contentWidth, QWidget* parent) : QScrollArea(parent) {
    setLayoutDirection(Qt::RightToLeft);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    child->setFixedWidth(contentWidth);
    setWidget(child);
    viewport()->setAutoFillBackground(false);
    child->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SidewaysScroll::sizeHint() const {
    const QWidget* child = widget();
    const int height = child ? child->sizeHint().height() : 0;
    // Room for the scrollbar at all times, so that the page never jumps.
    return {child ? child->width() : 0, height + horizontalScrollBar()->sizeHint().height()};
}

QSize SidewaysScroll::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

#include "moc_SidewaysScroll.cpp"
