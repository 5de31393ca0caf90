#include "widgets/GridSearchPicker.h"

#include "core/AmountText.h"

#include "widgets/AppTheme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

GridSearchPicker::GridSearchPicker(QLineEdit* field, Options options)
    : QObject(field), m_field(field), m_options(std::move(options)) {
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, [this] {
        m_pickedSinceEdit = false;
        open();
    });
}

void GridSearchPicker::setCandidates(std::vector<Json> candidates) {
    m_options.candidates = std::move(candidates);
    if (isOpen()) refresh();
}

bool GridSearchPicker::isOpen() const {
    return m_list && m_list->isVisible();
}

void GridSearchPicker::open() {
    if (!m_field || !m_field->window()) return;
    if (!m_list) {
        // A child of the window, so that it floats over the page below the field.
        m_list = new QListWidget(m_field->window());
        m_list->setObjectName(QStringLiteral("gridSearchList"));
        m_list->setFocusPolicy(Qt::NoFocus);
        m_list->setLayoutDirection(m_field->layoutDirection());
        m_list->setFrameShape(QFrame::StyledPanel);
        connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { pick(m_list->row(item)); });
        connect(m_field, &QObject::destroyed, m_list, &QObject::deleteLater);
    }
    refresh();
    place();
    m_list->show();
    m_list->raise();
}

void GridSearchPicker::close() {
    if (m_list) m_list->hide();
}

void GridSearchPicker::refresh() {
    const QString typed = AmountText::searchKey(m_field->text().trimmed());
    m_matches.clear();
    for (const Json& c : m_options.candidates)
        if (typed.isEmpty() || AmountText::searchKey(m_options.searchText(c)).contains(typed)) m_matches.push_back(c);
    m_list->clear();
    for (const Json& c : m_matches) {
        auto* item = new QListWidgetItem(m_list);
        if (m_options.row) {
            QWidget* row = m_options.row(c);
            item->setSizeHint(row->sizeHint().expandedTo(QSize(0, 36)));
            m_list->setItemWidget(item, row);
        } else {
            item->setText(m_options.display(c));
        }
    }
    if (!m_options.createLabel.isEmpty()) {
        auto* item = new QListWidgetItem(m_list);
        QString label = m_options.createLabel;
        if (m_options.createIcon) label = QString::fromUcs4(&m_options.createIcon, 1) + QStringLiteral("  ") + label;
        item->setText(label);
        item->setData(Qt::UserRole, true);
    }
    if (m_list->count() > 0) m_list->setCurrentRow(0);
}

void GridSearchPicker::place() {
    QWidget* window = m_field->window();
    const QPoint below = m_field->mapTo(window, QPoint(0, m_field->height()));
    const int rows = std::min(m_list->count(), 6);
    const int height = std::max(1, rows) * 38 + 6;
    m_list->setGeometry(below.x(), below.y() + 2, std::max(m_field->width(), 260), height);
}

void GridSearchPicker::pick(int index) {
    if (!m_list || index < 0 || index >= m_list->count()) return;
    close();
    if (index >= int(m_matches.size())) {
        if (m_options.onCreate) m_options.onCreate();
        return;
    }
    const Json picked = m_matches[size_t(index)];
    m_pickedSinceEdit = true;
    if (m_field) m_field->setText(m_options.display(picked));
    if (m_options.onPicked) m_options.onPicked(picked);
}

bool GridSearchPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_field) return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isOpen()) {
            if (key->key() == Qt::Key_Down) {
                open();
                return true;
            }
            return false;
        }
        const int count = m_list->count();
        switch (key->key()) {
        case Qt::Key_Down:
            m_list->setCurrentRow(std::min(count - 1, m_list->currentRow() + 1));
            return true;
        case Qt::Key_Up:
            m_list->setCurrentRow(std::max(0, m_list->currentRow() - 1));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pick(m_list->currentRow());
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            break;
        }
    } else if (event->type() == QEvent::FocusOut) {
        close();
        if (!m_pickedSinceEdit) {
            m_pickedSinceEdit = true;
            if (m_options.onPicked) m_options.onPicked(std::nullopt);
        }
    }
    return false;
}
