// The frame around the page stack by which Escape closes the top page. It
// never takes the focus itself; it sees the key presses that the focused
// control on a page left unhandled.
//
// Dialogs and sheets are windows of their own in Qt, so the presses they leave
// unhandled never reach this frame. It watches the modal windows that belong
// to its window (their parent chain leads to it) and applies the same rule to
// them in place of the dialog's own Escape: a dialog that a click beside it
// would not close stays open, and a held-down Escape closes one dialog only.
// Menus and other popups keep their own Escape.
#pragma once

#include <QPointer>
#include <QWidget>

class Navigator;
class QKeyEvent;

class EscapeToBack final : public QWidget {
    Q_OBJECT
public:
    // Places the navigator (may be null while there is none) as its only child.
    explicit EscapeToBack(Navigator* navigator, QWidget* parent = nullptr);

    Navigator* navigator() const { return navigator_; }

    // Whether a click beside a dialog or sheet closes it; Escape follows the
    // same answer. Unset means yes.
    static void setBarrierDismissible(QWidget* popup, bool dismissible);
    static bool isBarrierDismissible(const QWidget* popup);

    // The key handler: true when the event was handled. Only a first press of
    // Escape is considered (not a repeat, not a release). The top route (a
    // dialog or popup of this window, else the top page) is closed if it
    // agrees; nothing happens with only the route open, nor when the top route
    // is a popup that a click beside it would not close.
    // `node` is where the unhandled event arrived: this frame, or a dialog or
    // popup window of this window (which is then the top route).
    bool _onKey(QWidget* node, QKeyEvent* event);

    // The route on top, without removing it: the open popup or modal dialog
    // of the navigator's window, else the navigator's top page.
    static QWidget* _topRoute(const Navigator* navigator);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<Navigator> navigator_;
};
