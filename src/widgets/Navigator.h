// The page stack of the main window. The first page pushed is the route (the
// bottom page) and is never popped; every other page is pushed above it and
// popped when it closes. Only the top page is shown.
#pragma once

#include <QPointer>
#include <QWidget>

class QStackedLayout;

class Navigator final : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // Takes the page, shows it above the others and gives it the focus (its
    // focus proxy, or the child it last gave the focus to, else the page).
    // Whenever a focused control inside is deleted (a redraw) while the window
    // is active, the page on top takes the focus back (focusTop).
    void push(QWidget* page);

    // Removes the top page at once, without asking it, and deletes it later;
    // the focus goes back to where it was on the page below. Refused (false)
    // when only the route is open.
    bool pop();

    // Pops the top page only when it agrees: it is sent a close event and
    // stays when it ignores it (a page with unsaved changes asks first and
    // pops itself later). True when the page was popped.
    bool maybePop();

    // Pops every page above the route, without asking them.
    void popToFirst();

    // Gives the focus to the page on top, for when the control that held it
    // is gone: to its focus proxy, else to the focus starter it shows (so the
    // arrow keys move into it again), else to the page itself.
    void focusTop();

    bool canPop() const { return count() > 1; }
    int count() const;
    QWidget* top() const;
    QWidget* pageAt(int index) const;

private:
    QStackedLayout* stack_;
    // For each page above the route: the widget that had the focus on the
    // page under it when it was pushed.
    struct ReturnFocus {
        QPointer<QWidget> page;
        QPointer<QWidget> focus;
    };
    QList<ReturnFocus> returnFocus_;
    QMetaObject::Connection focusWatch_;
};
