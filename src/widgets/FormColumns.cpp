#include "widgets/FormColumns.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kFormOneColumn = 720;
constexpr int kFormTwoColumns = 1240;
} // namespace

FormColumns::FormColumns(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->installEventFilter(this);
    m_body = new QWidget;
    auto* centring = new QHBoxLayout(m_body);
    centring->setContentsMargins(16, 16, 16, 16);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("columns"));
    m_columns = new QHBoxLayout(holder);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_right = new QVBoxLayout;
    m_left = new QVBoxLayout;
    m_right->setSpacing(14);
    m_left->setSpacing(14);
    m_columns->addLayout(m_right, 1);
    m_columns->addLayout(m_left, 1);
    centring->addWidget(holder, 0, Qt::AlignHCenter | Qt::AlignTop);
    setWidget(m_body);
}

QWidget* FormColumns::columns() const { return m_columns->parentWidget(); }

void FormColumns::arrange(bool two, const QList<QWidget*>& first, const QList<QWidget*>& rest) {
    m_two = two;
    for (QWidget* part : first + rest) {
        m_right->removeWidget(part);
        m_left->removeWidget(part);
    }
    for (QWidget* part : first) m_right->addWidget(part);
    QVBoxLayout* below = two ? m_left : m_right;
    for (QWidget* part : rest) below->addWidget(part);
    columns()->setMaximumWidth(two ? kFormTwoColumns : kFormOneColumn);
    columns()->setMinimumWidth(0);
    for (QVBoxLayout* column : {m_right, m_left}) {
        // One stretch at the end of each column keeps the sections at the top.
        for (int i = column->count() - 1; i >= 0; --i)
            if (column->itemAt(i)->spacerItem()) delete column->takeAt(i);
        if (column == m_right || two) column->addStretch(1);
    }
    // An empty second column takes no width.
    m_columns->setStretchFactor(m_left, two ? 1 : 0);
    m_columns->setSpacing(two ? 18 : 0);
}

void FormColumns::fit() {
    const int room = viewport()->width();
    columns()->setFixedWidth(std::max(0, std::min(room - 32, m_two ? kFormTwoColumns : kFormOneColumn)));
}

bool FormColumns::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport() && event->type() == QEvent::Resize) fit();
    return QScrollArea::eventFilter(watched, event);
}
