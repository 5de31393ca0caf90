// The focus holder of a page before the user has picked a control: it takes
// the focus when the page is first shown, and the arrow keys then move into
// the page's controls (Down and Right to the first, Up and Left to the last),
// so that a page can be worked from the keyboard at once.
#pragma once

#include <QWidget>

class FocusStarter final : public QWidget {
    Q_OBJECT
public:
    // Takes `content` as its only child.
    explicit FocusStarter(QWidget* content, bool autofocus = true, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

    // The controls inside that Tab can reach, in the window's focus order.
    QList<QWidget*> tabbableControls() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void takeFocusIfUnclaimed();

    QWidget* content_;
    bool autofocus_;
    bool shownOnce_ = false;
};
