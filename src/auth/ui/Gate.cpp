#include "auth/ui/Gate.h"

#include <QVBoxLayout>

Gate::Gate(std::function<bool()> rule, Factory whenTrue, Factory whenFalse, QWidget* parent)
    : QWidget(parent), m_rule(std::move(rule)), m_whenTrue(std::move(whenTrue)), m_whenFalse(std::move(whenFalse)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    refresh();
}

void Gate::refresh() {
    const int answer = m_rule() ? 1 : 0;
    if (answer == m_shown && m_current) return;
    m_shown = answer;
    if (m_current) m_current->deleteLater();
    m_current = answer ? m_whenTrue() : m_whenFalse();
    layout()->addWidget(m_current);
    m_current->show();
    if (isVisible()) m_current->setFocus();
}

#include "moc_Gate.cpp"
