// A page element that shows one of two children, chosen by a rule it asks
// again whenever something the rule reads changes. A child is built when it
// is chosen and dropped when the other one is, so the page shown is always
// built from the current state.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class Gate : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;

    Gate(std::function<bool()> rule, Factory whenTrue, Factory whenFalse, QWidget* parent = nullptr);

    QWidget* current() const { return m_current; }
    // Asks the rule again and swaps the child when its answer changed.
    void refresh();

private:
    std::function<bool()> m_rule;
    Factory m_whenTrue;
    Factory m_whenFalse;
    QPointer<QWidget> m_current;
    int m_shown = -1; // -1 nothing yet, 0 false, 1 true
};
