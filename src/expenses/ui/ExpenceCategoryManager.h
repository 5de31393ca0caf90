// The expense catalogue's page: categories added, given new names and
// deleted, and items added and deleted, each change written at once.
#pragma once

#include "container/Json.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

class ExpenceCategoryManager final : public QWidget {
    Q_OBJECT
  public:
    explicit ExpenceCategoryManager(QWidget* parent = nullptr);

    // Asks, then removes the category with its items.
    QCoro::Task<void> _deleteCategory(QString tag, QString name);
    // Awaits a catalogue change; one the books did not take says why.
    QCoro::Task<void> _answerChange(QCoro::Task<std::optional<WriteOutcome>> change);
    // A one-field dialog; "ذخیره" hands the text as typed to `onSave`.
    void _showTextDialog(std::function<void(QString)> onSave, const QString& title, const QString& initial = {});
    // Opened cards by category tag (for a redraw to keep them open).
    void setExpanded(const QString& tag, bool open);

  private:
    void rebuild();
    QWidget* card(const QString& tag, const Json& entry);

    QVBoxLayout* m_body = nullptr;
    QStringList m_open;
};
