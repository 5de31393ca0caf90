// The cost methods of the books ("MasterList"): statistics over all of them,
// a search over names and item names, and each method as a card in a list or
// a grid ("costMethodView"). A card opens the editor; its buttons duplicate
// or delete the method.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "production/CostMethodModel.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class SearchTitleBar;
class QVBoxLayout;

// A card that opens its method when tapped anywhere outside its buttons.
class CostMethodCard final : public QFrame {
    Q_OBJECT
  public:
    CostMethodCard(std::function<void()> onTap, QWidget* parent = nullptr);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> m_onTap;
};

// The compact cards side by side: ⌊(W + 12) / 352⌋ columns (1 to 4) of
// (W − 12 × (columns − 1)) / columns, 12 apart; each row as tall as its
// tallest card.
class CostMethodGrid final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kGap = 12;
    static constexpr int kPitch = 352;
    static constexpr int kMaxWidth = 1200;

    explicit CostMethodGrid(QWidget* parent = nullptr);
    void addCard(QWidget* card);
    static int columnsFor(int width);
    static int cardWidthFor(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int place(int width, bool apply) const;
    QList<QWidget*> m_cards;
};

class CostMethodList final : public QWidget {
    Q_OBJECT
  public:
    explicit CostMethodList(QWidget* parent = nullptr);

    // The accent of the cost method pages in the current theme.
    static QColor kCostAccent();

    // A method's figures, worked out from its record.
    struct Summary {
        double adjustPercent = 0;
        CurrencyTotals adjusted;
        std::optional<QString> finalCurrency;
        double finalTotal = 0;
        bool complete = false;
    };
    struct Headline {
        QString currency; // a code
        double amount = 0;
    };
    // Enabled items with a name that is not blank, in stored order.
    static std::vector<Json> _enabledItems(const Json& method);
    static CurrencyTotals _rawTotals(const Json& method);
    static Summary _summary(const Json& method);
    static std::optional<Headline> _headline(const Json& method);
    static int _runsUsing(const Json& method, JsonView runs);
    // "name × quantity unit", the quantity in Persian digits.
    static QString _componentLabel(const Json& item);
    // year/month/day of "EditDate", else "CreateDate"; empty without either.
    static QString _formatDate(const Json& method);
    // Whether the method's name or an enabled item's name holds the query;
    // digits of either side match in any script.
    static bool matches(const Json& method, const QString& query);

    // The methods that pass the search, in stored order.
    std::vector<Json> shown() const;
    bool searchOpen() const;
    QLineEdit* searchField() const;
    bool showsGrid() const;

    void setSearch(const QString& text);
    void openSearch();
    void closeSearch();
    void _new();
    void _open(const Json& method);
    QCoro::Task<void> _duplicate(Json method);
    QCoro::Task<void> _delete(Json method);
    QCoro::Task<void> _showHelp();

  Q_SIGNALS:
    // A duplicate or deletion is over (stored or not).
    void writeSettled();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void rebuild();
    void addBarButtons(QHBoxLayout* line);
    QWidget* stats(JsonView methods, JsonView runs);
    QWidget* viewSwitch();
    QWidget* card(const Json& method, JsonView runs, bool compact);
    QWidget* components(const std::vector<Json>& items, int limit);
    QWidget* adjustPill(double percent);
    QWidget* figure(const Headline& headline, bool compact);
    QWidget* multiCurrency(const Summary& summary);
    QWidget* action(char32_t icon, const QString& tooltip, const QColor& colour, const char* name,
                    std::function<void()> run);
    void showWriteFailure(const WriteOutcome& outcome, const QString& caption);

    QString m_searchText;
    bool m_phone = false;
    SearchTitleBar* m_bar = nullptr;
    QVBoxLayout* m_body = nullptr;
};
