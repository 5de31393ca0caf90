// A turn of the mouse wheel as the window system delivers it: a spontaneous
// event on the window, which Qt routes to the widget under the pointer after
// giving the focus to whatever there takes it from the wheel. An event sent
// straight to a control (QCoreApplication::sendEvent) skips both steps.
//
// Needs Qt6::GuiPrivate. The window must be shown; for the focus to matter
// it must be the active one.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace WindowWheel {

// Whether a pointer at the middle of `control` stands on it (or on a part of
// it), nothing else covering it there.
inline bool pointsAt(QWidget* control) {
    QWidget* window = control ? control->window() : nullptr;
    if (!window || !window->windowHandle() || !control->isVisible()) return false;
    const QPoint at = control->mapTo(window, control->rect().center());
    QWidget* under = window->childAt(at);
    return under == control || control->isAncestorOf(under);
}

// Scrolls the scroll areas that hold `control` until its middle shows;
// false when it still does not.
inline bool bringIntoView(QWidget* control) {
    if (!control) return false;
    if (pointsAt(control)) return true;
    for (QWidget* holder = control->parentWidget(); holder; holder = holder->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(holder)) area->ensureWidgetVisible(control, 0, 0);
    const QPointer<QWidget> kept = control;
    QCoreApplication::processEvents();
    return kept && pointsAt(kept);
}

// Notes whether a wheel event comes to `target` or a part of it while it
// lives. Installed after every other application filter, it sees each event
// first.
class WheelSeen final : public QObject {
  public:
    explicit WheelSeen(QWidget* target) : m_target(target) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~WheelSeen() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool reached = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel && watched->isWidgetType() && m_target &&
            (watched == m_target || m_target->isAncestorOf(static_cast<QWidget*>(watched))))
            reached = true;
        return false;
    }

  private:
    QPointer<QWidget> m_target;
};

// Turns the wheel `notches` notches (positive: away from the user) with the
// pointer at the middle of `control`, and lets the window system deliver it.
// True when the wheel came to the control or a part of it.
inline bool turnOver(QWidget* control, int notches) {
    if (!pointsAt(control)) return false;
    QWidget* window = control->window();
    const QPoint at = control->mapTo(window, control->rect().center());
    WheelSeen seen(control);
    QWindowSystemInterface::handleWheelEvent(window->windowHandle(), QPointF(at),
                                             QPointF(window->mapToGlobal(at)), QPoint(),
                                             QPoint(0, 120 * notches));
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
    return seen.reached;
}

} // namespace WindowWheel
