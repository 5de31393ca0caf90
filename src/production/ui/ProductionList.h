// src/production/ui/ holds the cost method list and editor, the new production
// page, and the production list with each run's detail and reversal.
//
// The production runs: summary figures, a search, three orders, a list or a
// grid of run cards that open into the run's detail, and the reversal of a
// run. The runs are never reordered in place: the page sorts the places of
// the runs it shows.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"
#include "storage/Jalali.h"
#include "storage/WriteOutcome.h"

#include <QColor>
#include <QFrame>
#include <QSet>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLineEdit;
class SearchTitleBar;
class QVBoxLayout;

// One run: a tap on it (not on its reverse button, not on its detail) opens
// or closes it.
class ProductionRunCard final : public QFrame {
    Q_OBJECT
  public:
    ProductionRunCard(const Json& run, bool compact, bool expanded, bool reversing, std::function<void()> onToggle,
                      std::function<void()> onReverse, QWidget* parent = nullptr);
    QAbstractButton* reverseButton() const { return m_reverse; }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> m_onToggle;
    QAbstractButton* m_reverse = nullptr;
    QWidget* m_detail = nullptr;
};

class ProductionList final : public QWidget {
    Q_OBJECT
  public:
    // How a run is taken back; the books' reversal unless a test gives another.
    using Reverser = std::function<QCoro::Task<WriteOutcome>(QString runTag)>;

    static constexpr int kMaxWidth = 1200;
    static constexpr int kGap = 12;

    explicit ProductionList(QWidget* parent = nullptr);

    static QColor accent();
    static QColor costTone();
    static QColor cardTone();

    // The places in `runs` of the records that pass the query, in the order
    // of the sort key (largest first; equal keys keep their stored order).
    static std::vector<std::size_t> _filtered(JsonView runs, const QString& query, const QString& sortKey);
    struct Summary {
        std::size_t count = 0;
        std::size_t thisMonth = 0;
        // By "CostCurrency" in the order each first shows in the stored list.
        std::vector<std::pair<QString, Decimal>> totals;
    };
    static Summary _summary(JsonView runs, const JalaliDate& today);
    // The grid's columns and card width for the width it has.
    static int gridColumns(int width);
    static int gridCardWidth(int width);

    const QString& sortKey() const { return m_sort; }
    const QString& searchText() const { return m_searchText; }
    bool searchOpen() const;
    bool showsGrid() const;
    const QSet<QString>& expanded() const { return m_expanded; }
    bool reversing(const QString& runTag) const { return m_reversing.contains(runTag); }
    QLineEdit* searchField() const;
    // The cards shown, in their order.
    QList<ProductionRunCard*> cards() const;

    void setSearch(const QString& text);
    void setSortKey(const QString& key);
    void openSearch();
    void closeSearch();
    void toggle(const QString& runTag);
    void setView(const QString& view);
    void openNew();
    void setReverser(Reverser reverser) { m_reverser = std::move(reverser); }

    // Asks, then takes the run back; its button stays disabled meanwhile.
    QCoro::Task<void> _delete(Json run);
    QCoro::Task<void> showHelp();

  Q_SIGNALS:
    void reversalEnded();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuild();
    void addBarButtons(QHBoxLayout* line);
    QWidget* summary(JsonView runs);
    void setReverseEnabled(const QString& runTag, bool enabled);

    QString m_searchText;
    QString m_sort = QStringLiteral("recent");
    bool m_narrow = false;
    QSet<QString> m_expanded;
    QSet<QString> m_reversing;
    Reverser m_reverser;

    SearchTitleBar* m_bar = nullptr;
    QVBoxLayout* m_body = nullptr;
};
