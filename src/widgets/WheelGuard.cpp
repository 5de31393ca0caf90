#include "widgets/WheelGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace {
// Keeps every other way in (Tab, a click).
void takeNoFocusFromTheWheel(QWidget* widget) {
    constexpr auto wheelOnly = Qt::WheelFocus & ~Qt::StrongFocus;
    if (WheelGuard::isValueControl(widget) && (widget->focusPolicy() & wheelOnly))
        widget->setFocusPolicy(Qt::FocusPolicy(widget->focusPolicy() & ~wheelOnly));
}
} // namespace

void WheelGuard::install() {
    static WheelGuard* guard = nullptr;
    if (guard) return;
    guard = new WheelGuard(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(guard);
    // What was polished before.
    for (QWidget* widget : QApplication::allWidgets())
        takeNoFocusFromTheWheel(widget);
}

bool WheelGuard::isValueControl(const QWidget* widget) {
    // A scroll bar is what the wheel is meant to move.
    if (!widget || qobject_cast<const QScrollBar*>(widget)) return false;
    return qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget);
}

bool WheelGuard::guards(const QWidget* widget) {
    return widget && !widget->hasFocus() && isValueControl(widget);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        takeNoFocusFromTheWheel(static_cast<QWidget*>(watched));
        return false;
    }
    if (event->type() != QEvent::Wheel || !watched->isWidgetType()) return false;
    if (!guards(static_cast<QWidget*>(watched))) return false;
    // Handed on to the parents, as the application does with a wheel nobody
    // took, until one of them (the scroll area) takes it.
    auto* wheel = static_cast<QWheelEvent*>(event);
    QWidget* holder = static_cast<QWidget*>(watched);
    QPointF position = wheel->position();
    while (!holder->isWindow() && !holder->testAttribute(Qt::WA_NoMousePropagation) && holder->parentWidget()) {
        position = holder->mapToParent(position);
        holder = holder->parentWidget();
        QWheelEvent handed(position, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                           wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source(),
                           wheel->pointingDevice());
        handed.setTimestamp(wheel->timestamp());
        QCoreApplication::sendEvent(holder, &handed);
        if (handed.isAccepted()) break;
    }
    // Taken here, so that the application does not hand it on a second time.
    wheel->accept();
    return true;
}

#include "moc_WheelGuard.cpp"
