#include "widgets/EscapeToBack.h"

#include "widgets/Navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {
const char* const kBarrierDismissible = "barrierDismissible";

// A dialog, sheet or menu: a window of its own that sits above the pages.
bool isPopupRoute(const QWidget* widget) {
    return widget && widget->isWindow() && (widget->isModal() || widget->windowType() == Qt::Popup);
}

// Whether the window hangs from `root` through its parents.
bool belongsTo(const QWidget* window, const QWidget* root) {
    for (const QWidget* w = window; w;) {
        if (w == root) return true;
        const QWidget* parent = w->parentWidget();
        w = parent ? parent->window() : nullptr;
    }
    return false;
}
} // namespace

EscapeToBack::EscapeToBack(Navigator* navigator, QWidget* parent) : QWidget(parent), navigator_(navigator) {
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (navigator) layout->addWidget(navigator);
    QCoreApplication::instance()->installEventFilter(this);
}

void EscapeToBack::setBarrierDismissible(QWidget* popup, bool dismissible) {
    popup->setProperty(kBarrierDismissible, dismissible);
}

bool EscapeToBack::isBarrierDismissible(const QWidget* popup) {
    const QVariant value = popup->property(kBarrierDismissible);
    return !value.isValid() || value.toBool();
}

QWidget* EscapeToBack::_topRoute(const Navigator* navigator) {
    if (!navigator) return nullptr;
    const QWidget* root = navigator->window();
    for (QWidget* popup : {QApplication::activePopupWidget(), QApplication::activeModalWidget()})
        if (popup && popup != root && belongsTo(popup, root)) return popup;
    return navigator->top();
}

bool EscapeToBack::_onKey(QWidget* node, QKeyEvent* event) {
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat() || event->key() != Qt::Key_Escape)
        return false;
    Navigator* navigator = navigator_;
    if (!navigator) return false;
    QWidget* top = node != this && isPopupRoute(node) ? node : _topRoute(navigator);
    if (isPopupRoute(top)) {
        // Escape never closes what a click beside it would not close.
        if (!isBarrierDismissible(top)) return false;
        top->close(); // a dialog may refuse, as a page may
        return true;
    }
    if (!navigator->canPop()) return false;
    navigator->maybePop();
    return true;
}

void EscapeToBack::keyPressEvent(QKeyEvent* event) {
    if (_onKey(this, event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool EscapeToBack::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !navigator_) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape) return false;
    // Only a modal window's own level: its controls have had the key first.
    // Menus and other popups handle Escape themselves and always close on it.
    auto* dialog = static_cast<QWidget*>(watched);
    if (!dialog->isWindow() || !dialog->isModal() || dialog == window() || !belongsTo(dialog, window()))
        return false;
    // The dialog's own Escape (reject) gives way to the rule of the pages.
    _onKey(dialog, key);
    return true;
}

#include "moc_EscapeToBack.cpp"
