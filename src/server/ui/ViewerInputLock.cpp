#include "server/ui/ViewerInputLock.h"

#include "core/Database.h"
#include "server/ui/ConnectionGuard.h"
#include "storage/StorageService.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/JalaliDateField.h"
#include "widgets/Navigator.h"
#include "widgets/ViewerAllowed.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <utility>

namespace {

struct LockState {
    QPointer<QCoreApplication> hooked;
    ViewerInputLock* filter = nullptr;
    QMetaObject::Connection focusWatch;
    QMetaObject::Connection modeWatch;
    bool noticeBlocked = false;
    int generation = 0;
    // Why the focus last moved (told by the FocusIn event, before the
    // application's focusChanged).
    Qt::FocusReason focusReason = Qt::OtherFocusReason;
    // The entry the lock took the focus from, and where it left it.
    QPointer<QWidget> taken;
    QPointer<QWidget> parked;
};

LockState& lockState() {
    static LockState s;
    return s;
}

bool lockViewerOn() { return StorageService::storageCTRL().viewer(); }

// Read-only mode over: the entry the lock took the focus from has it again,
// unless the focus moved on meanwhile, so that the page's own keys (the
// invoice editor's Ctrl+S) reach it as before.
void lockGiveBack() {
    LockState& s = lockState();
    const QPointer<QWidget> taken = std::exchange(s.taken, nullptr);
    const QPointer<QWidget> parked = std::exchange(s.parked, nullptr);
    if (!taken || !parked || !taken->isVisible() || !taken->isEnabled()) return;
    if (taken->window()->focusWidget() != parked) return;
    taken->setFocus(Qt::OtherFocusReason);
}

// The focus handed back by a closing dialog or a window becoming active
// again: nobody tried to type, so the field loses it without a word.
bool lockGivenBack(Qt::FocusReason reason) {
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

bool lockSimpleEntry(const QWidget* w) {
    if (const auto* line = qobject_cast<const QLineEdit*>(w)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
    return false;
}

bool lockCompositeEntry(const QWidget* w) {
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return !spin->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
    return qobject_cast<const JalaliDateField*>(w) != nullptr;
}

// The events by which an entry's content changes.
bool lockEditingEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

} // namespace

void ViewerInputLock::install() {
    LockState& s = lockState();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || s.hooked == app) return;
    if (s.hooked && s.filter) s.hooked->removeEventFilter(s.filter);
    QObject::disconnect(s.focusWatch);
    delete s.filter;
    s.filter = new ViewerInputLock;
    app->installEventFilter(s.filter);
    if (auto* gui = qobject_cast<QApplication*>(app))
        s.focusWatch = QObject::connect(gui, &QApplication::focusChanged, s.filter,
                                        [](QWidget*, QWidget* now) {
                                            if (now) _check(lockGivenBack(lockState().focusReason));
                                        });
    s.hooked = app;
    if (!s.modeWatch)
        s.modeWatch = QObject::connect(&StorageService::storageCTRL(), &StorageController::changed,
                                       [](const QString& field) {
                                           if (field != QLatin1String("viewer")) return;
                                           if (lockViewerOn())
                                               _check(true);
                                           else
                                               lockGiveBack();
                                       });
}

QWidget* ViewerInputLock::entryOf(QWidget* widget) {
    QWidget* simple = nullptr;
    QWidget* composite = nullptr;
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (!simple && !composite && lockSimpleEntry(w)) simple = w;
        if (lockCompositeEntry(w)) composite = w;
        if (w->isWindow()) break;
    }
    // A spin box's or combo box's own line edit counts as the box.
    return composite ? composite : simple;
}

bool ViewerInputLock::isAllowed(const QWidget* entry) {
    if (!entry) return true;
    if (ViewerAllowed::isMarkedField(entry)) return true;
    // The line edit a marked combo box or spin box holds, or the other way round.
    if (const auto* line = entry->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        line && ViewerAllowed::isMarkedField(line))
        return true;
    // Screens that stay editable as a whole (sign-in, storage settings) mark themselves.
    return ViewerAllowed::insideMarkedScreen(entry);
}

bool ViewerInputLock::noticeBlocked() { return lockState().noticeBlocked; }

void ViewerInputLock::notice() {
    LockState& s = lockState();
    if (s.noticeBlocked) return;
    Navigator* nav = ConnectionGuard::navigator();
    if (!nav) return;
    s.noticeBlocked = true;
    GlassToast::showGlassToast(QStringLiteral("تا وصل شدن دوباره به سرور، چیزی وارد یا ویرایش نمی‌شود."),
                               {.caption = Database::readOnlyCaption(),
                                .context = nav,
                                .duration = std::chrono::seconds(4),
                                .icon = Glyphs::visibility,
                                .kind = GlassToastKind::warning});
    [](int generation) -> QCoro::Task<void> {
        co_await guardWait(kNoticeIntervalMs);
        if (lockState().generation == generation) lockState().noticeBlocked = false;
    }(s.generation);
}

void ViewerInputLock::_check(bool quiet) {
    if (!lockViewerOn()) return;
    QWidget* focused = QApplication::focusWidget();
    if (!focused) return;
    QWidget* entry = entryOf(focused);
    if (!entry || isAllowed(entry)) return;
    // Not while the focus manager tells of the change.
    QTimer::singleShot(0, focused, [node = QPointer<QWidget>(focused)] {
        if (!node || !node->hasFocus() || !lockViewerOn()) return;
        // Kept in the page stack, where the window's keys (Ctrl+S among
        // them) still reach the page: with no focus at all the stack would
        // give it to the page's first field again, to be taken back again.
        Navigator* stack = nullptr;
        for (QWidget* w = node->parentWidget(); w && !stack; w = w->parentWidget()) stack = qobject_cast<Navigator*>(w);
        if (stack && !stack->focusProxy()) {
            stack->setFocus(Qt::OtherFocusReason);
            lockState().taken = node;
            lockState().parked = stack;
        } else {
            node->clearFocus();
        }
    });
    if (!quiet) notice();
}

bool ViewerInputLock::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) lockState().focusReason = static_cast<QFocusEvent*>(event)->reason();
    if (!lockEditingEvent(event->type()) || !watched->isWidgetType() || !lockViewerOn()) return false;
    QWidget* entry = entryOf(static_cast<QWidget*>(watched));
    if (!entry || isAllowed(entry)) return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        // Moving on and closing the page still work.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape) return false;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::ContextMenu) {
        // A click into the entry (or its arrows, its calendar) changes nothing.
        if (QWidget* focused = QApplication::focusWidget(); focused && entryOf(focused) == entry)
            focused->clearFocus();
        notice();
    }
    event->ignore();
    return true;
}

void ViewerInputLock::resetForTests() {
    LockState& s = lockState();
    if (s.hooked && s.filter) s.hooked->removeEventFilter(s.filter);
    QObject::disconnect(s.focusWatch);
    QObject::disconnect(s.modeWatch);
    delete s.filter;
    s.filter = nullptr;
    s.hooked = nullptr;
    s.focusWatch = {};
    s.modeWatch = {};
    s.noticeBlocked = false;
    s.taken = nullptr;
    s.parked = nullptr;
    ++s.generation;
}

#include "moc_ViewerInputLock.cpp"
