// The read-only input lock: while the books are open read-only, no entry can
// be typed into unless it was marked as allowed (the lists' search fields,
// the books password) or lies on a screen that stays editable (sign-in,
// storage settings). An application event filter: an entry that takes the
// focus loses it again right after, with a toast at most every 3 s, and keys,
// input-method text, paste, drops and wheel steps meant for it are swallowed.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

class ViewerInputLock final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kNoticeIntervalMs = 3000;

    // Hooks the lock into the running application; a second call only moves
    // the hook to a new application object.
    static void install();
    // Whether the entry (a field, spin box, editable combo box, text editor
    // or date field) may be edited in read-only mode.
    static bool isAllowed(const QWidget* entry);
    // The editable entry that a widget belongs to (itself, or the spin box,
    // combo box or date field around it), or null.
    static QWidget* entryOf(QWidget* widget);
    // Takes the focus from an entry that is not allowed; with a toast unless quiet.
    static void _check(bool quiet = false);
    // The toast was shown less than the interval ago.
    static bool noticeBlocked();

    // Unhooks and forgets; for tests.
    static void resetForTests();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using QObject::QObject;
    static void notice();
};
