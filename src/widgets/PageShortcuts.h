// The keyboard bindings of a list page or form: Ctrl+N or Meta+N makes a new
// record, Ctrl+S or Meta+S saves, Ctrl+P or Meta+P prints, each while the
// page is shown in the active window, wherever the focus is (on the page, or
// nowhere after the focused control went). Only the actions given are bound. The
// content sits in a FocusStarter, so the arrow keys reach its controls as
// soon as the page opens.
#pragma once

#include <QWidget>
#include <functional>

class FocusStarter;
class QShortcut;

// Every member has an explicit initialiser, so that leaving some out of a
// designated list draws no warning.
struct PageShortcutActions {
    std::function<void()> onNew{};
    std::function<void()> onSave{};
    std::function<void()> onPrint{};
};

class PageShortcuts final : public QWidget {
    Q_OBJECT
public:
    // Takes `content` as its child.
    PageShortcuts(QWidget* content, PageShortcutActions actions, bool autofocus = true,
                  QWidget* parent = nullptr);

    FocusStarter* focusStarter() const { return starter_; }
    QList<QShortcut*> shortcuts() const { return shortcuts_; }

private:
    void bind(Qt::Key key, const std::function<void()>& action);

    FocusStarter* starter_;
    QList<QShortcut*> shortcuts_;
};
