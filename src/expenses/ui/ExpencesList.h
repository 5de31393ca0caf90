// src/expenses/ui/ holds the expenses list with its cards and sort menu, the
// expense form, the category manager and the report.
//
// The expenses page: every expense of the books (the form's and those of
// production runs and payroll payments) with totals per currency, category
// pills, a search and three orders; it opens the form, the category manager
// and the report, and deletes expenses with their payment given back.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class SearchTitleBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

// One expense: tapping it opens the form; the delete button (wide only) deletes it.
class ExpenceCard final : public QFrame {
    Q_OBJECT
  public:
    ExpenceCard(const Json& record, bool narrow, std::function<void()> onTap, std::function<void()> onDelete,
                QWidget* parent = nullptr);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> m_onTap;
};

class ExpencesList final : public QWidget {
    Q_OBJECT
  public:
    explicit ExpencesList(QWidget* parent = nullptr);

    // The accent of the expense pages in the current theme.
    static QColor expencesTone();
    static std::optional<QString> _originLabel(const Json& record);
    // Asks, then gives the payment back and drops the record; true when deleted.
    static QCoro::Task<bool> deleteExpenceRecord(QWidget* context, Json record);

    const QString& filter() const { return m_filter; }
    const QString& sortKey() const { return m_sort; }
    bool searchOpen() const;
    QLineEdit* searchField() const;
    // The filtered and sorted records the page shows.
    std::vector<Json> shown() const;

    void setFilter(const QString& filter);
    void setSortKey(const QString& key);
    void setSearch(const QString& text);
    void openSearch();
    void closeSearch();
    // Each redraws the page when its page closes.
    void _openForm(std::optional<Json> editData = std::nullopt);
    void _openCategories();
    void openReport();
    QCoro::Task<void> _delete(Json record);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuild();
    void addBarButtons(QHBoxLayout* line);
    QWidget* summary(const std::vector<Json>& list);
    QWidget* pills(JsonView all);

    QString m_filter = QStringLiteral("All");
    QString m_searchText;
    QString m_sort = QStringLiteral("date");
    bool m_narrow = false;

    SearchTitleBar* m_bar = nullptr;
    QVBoxLayout* m_body = nullptr;
};
