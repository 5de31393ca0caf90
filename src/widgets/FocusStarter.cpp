#include "widgets/FocusStarter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {
bool canTakeTabFocus(const QWidget* w, const QWidget* window) {
    // A widget that hands its focus to a proxy is reached through the proxy.
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isEnabled() &&
           w->isVisibleTo(window);
}
} // namespace

FocusStarter::FocusStarter(QWidget* content, bool autofocus, QWidget* parent)
    : QWidget(parent), content_(content), autofocus_(autofocus) {
    // Holds the focus only until a control inside takes it; Tab never
    // comes back to it.
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
}

QList<QWidget*> FocusStarter::tabbableControls() const {
    QList<QWidget*> controls;
    const QWidget* top = window();
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && canTakeTabFocus(w, top)) controls << w;
    return controls;
}

void FocusStarter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_ || !autofocus_) return;
    shownOnce_ = true;
    // Later in the same turn whoever showed the page (the page stack) gives
    // the page the focus; the starter takes it over after that.
    QTimer::singleShot(0, this, &FocusStarter::takeFocusIfUnclaimed);
}

void FocusStarter::takeFocusIfUnclaimed() {
    QWidget* focus = window()->focusWidget();
    // A control inside, or anything outside this page, keeps its focus.
    if (focus && focus != this && !focus->isAncestorOf(this)) return;
    setFocus(Qt::OtherFocusReason);
}

void FocusStarter::keyPressEvent(QKeyEvent* event) {
    // Keys that controls inside leave unhandled rise to here too: only act
    // while no control inside has been focused.
    if (event->isAutoRepeat() || QApplication::focusWidget() != this) {
        event->ignore();
        return;
    }
    bool next;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        next = true;
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        next = false;
        break;
    default:
        event->ignore();
        return;
    }
    const QList<QWidget*> controls = tabbableControls();
    if (!controls.isEmpty()) (next ? controls.first() : controls.last())->setFocus(Qt::TabFocusReason);
    event->accept();
}

#include "moc_FocusStarter.cpp"
