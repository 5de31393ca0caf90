// src/persons/ui/ holds the person form Newperson (its sections, preview and
// save in NewpersonSections.cpp, NewpersonPreview.cpp and NewpersonSave.cpp
// sharing NewpersonParts), the persons list, card and ledger dialog.
//
// The persons page: summary figures over every person, the group chips, a
// searchable and sortable grid of person cards, a selection mode for
// deleting or regrouping several persons, the detail dialog and the group
// manager. Balances come from one balance index kept for the page.
#pragma once

#include "container/Json.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <unordered_map>

class PersonBalanceIndex;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

class PersonsList final : public QWidget {
    Q_OBJECT
  public:
    explicit PersonsList(QWidget* parent = nullptr);
    ~PersonsList() override;

    // Columns of the card grid for an available width.
    static int columnsFor(int width, bool compact, bool phone);

    QString selectedGroup() const { return m_group; }
    const QSet<QString>& selection() const { return m_selection; }
    bool selectionMode() const { return m_selecting; }
    bool searchMode() const { return m_searching; }
    QString sortKey() const { return m_sort; }
    // How many times the balances were gathered from the index.
    int balanceGatherings() const { return m_gatherings; }
    double balanceOf(const QString& tag) const;
    QString currencyCode() const { return m_code; }
    int columns() const { return m_columns; }

    QList<Json> _filteredPersons() const;
    void selectGroup(const QString& key);
    void setSortKey(const QString& key);
    void enterSearch();
    void leaveSearch();
    void _toggleSelect(const QString& tag);
    void _exitSelection();
    void selectAllShown();
    QCoro::Task<void> _openPersonForm(std::optional<Json> editData = std::nullopt);
    QCoro::Task<void> _deletePerson(Json person);
    QCoro::Task<void> _deleteSelected();
    QCoro::Task<void> _showMoveGroupDialog();
    QCoro::Task<void> openGroupManager();
    // A chip let go over another; a move the books did not take says why.
    QCoro::Task<void> _reorderGroupChips(int from, int to);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void redraw();
    void drawBar();
    void drawCards();
    void gatherBalances();
    QWidget* summary();
    QWidget* groupControls();
    bool compactCards() const;
    void showSnack(const QString& text);

    QString m_group = QStringLiteral("All");
    QString m_search;
    bool m_searching = false;
    QSet<QString> m_selection;
    bool m_selecting = false;
    QString m_sort = QStringLiteral("name");

    std::unique_ptr<PersonBalanceIndex> m_index;
    std::unordered_map<std::string, double> m_balances;
    QString m_code = QStringLiteral("IRT");
    bool m_balancesStale = true;
    int m_gatherings = 0;
    int m_columns = 1;

    QWidget* m_bar = nullptr;
    QHBoxLayout* m_barRow = nullptr;
    QLineEdit* m_searchField = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_body = nullptr;
    QWidget* m_cards = nullptr;
    QWidget* m_fab = nullptr;
};
