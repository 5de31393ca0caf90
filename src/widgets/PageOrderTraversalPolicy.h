// Tab order of a form in the order its controls were added to its layouts,
// not their creation order nor their place on the screen. Rows of a
// right-to-left form add their controls from right to left, so Tab runs right
// to left within a row and then down to the next row. Directional moves are
// left as they are.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class PageOrderTraversalPolicy final : public QObject {
    Q_OBJECT
public:
    // Puts the controls of `group` in page order in the window's focus chain,
    // and again whenever its layouts change. The policy lives as long as the
    // group.
    static PageOrderTraversalPolicy* install(QWidget* group);

    // The controls under `group` that Tab can reach, in page order: a
    // widget's layout items in their order (nested layouts in place), then
    // its children that no layout places, in creation order; each control's
    // own children right after it.
    static QList<QWidget*> sortedControls(const QWidget* group);

    // Reorders the focus chain now.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PageOrderTraversalPolicy(QWidget* group);
    void schedule();

    QPointer<QWidget> group_;
    bool pending_ = false;
};
