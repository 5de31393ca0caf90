// The catalogue's category chips bar and the categories manager it opens.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QVBoxLayout;

// A row of category chips with their counts; a chip other than "All" is
// dragged to a new place.
class _CategoryChipsBar final : public QWidget {
    Q_OBJECT
public:
    using Entries = std::vector<std::pair<QString, Json>>;
    _CategoryChipsBar(const Entries& entries, const QString& selected, JsonView products,
                      std::function<void(const QString&)> onChoose, std::function<void(int, int)> onReorder,
                      QWidget* parent = nullptr);
    QList<QAbstractButton*> chips() const { return m_chips; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The place a chip dropped at this x of the row takes, after it is taken out.
    int dropIndex(int from, int x) const;
    QList<QAbstractButton*> m_chips;
    std::function<void(int, int)> m_onReorder;
    int m_dragFrom = -1;
    QPoint m_pressAt;
    bool m_dragging = false;
};

// The categories manager: create, rename, delete and reorder.
class _CategoryManagerDialog final : public QWidget {
    Q_OBJECT
public:
    explicit _CategoryManagerDialog(std::function<void(const QString&)> onDeleted, QWidget* parent = nullptr);
    QLineEdit* nameField() const { return m_name; }
    QCoro::Task<void> _create();
    QCoro::Task<void> _rename(QString tag, QString currentName);
    QCoro::Task<void> _delete(QString tag, QString name);
    QCoro::Task<void> _reorder(int oldIndex, int newIndex);

private:
    void rebuild();
    std::function<void(const QString&)> m_onDeleted;
    QLineEdit* m_name = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_countPill = nullptr;
};
