#include "widgets/PageShortcuts.h"

#include "widgets/FocusStarter.h"

#include <QShortcut>
#include <QVBoxLayout>

PageShortcuts::PageShortcuts(QWidget* content, PageShortcutActions actions, bool autofocus, QWidget* parent)
    : QWidget(parent), starter_(new FocusStarter(content, autofocus)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(starter_);
    // Whoever focuses the page focuses the starter.
    setFocusProxy(starter_);
    bind(Qt::Key_N, actions.onNew);
    bind(Qt::Key_S, actions.onSave);
    bind(Qt::Key_P, actions.onPrint);
}

void PageShortcuts::bind(Qt::Key key, const std::function<void()>& action) {
    if (!action) return;
    for (const Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::MetaModifier}) {
        auto* shortcut = new QShortcut(QKeySequence(modifier | key), this);
        // Bound to the window, not to the focused control: the page's keys
        // work whenever it is shown, also after a dialog or a redraw took the
        // focused control away. Pages under the top one are hidden, and a
        // dialog is a window of its own, so neither takes these keys.
        shortcut->setContext(Qt::WindowShortcut);
        // A held-down key makes one record, not one per repeat.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, action);
        shortcuts_ << shortcut;
    }
}

#include "moc_PageShortcuts.cpp"
