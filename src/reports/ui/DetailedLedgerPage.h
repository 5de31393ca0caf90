// The detailed ledger page: every document of a period in one table, with
// the period bar, a search, one pill per document kind, the cash figures, the
// totals per kind and the print action. The ledger of the period is built
// once per period, rates or books; the search and the pills only filter it.
#pragma once

#include "rates/CurrencyConverter.h"
#include "reports/DetailedLedger.h"
#include "storage/Jalali.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class QAbstractButton;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class ReportRangeBar;
class WrapLayout;

class DetailedLedgerPage final : public QWidget {
    Q_OBJECT
  public:
    using LedgerEntry = FinancialPositionService::LedgerEntry;
    using LedgerKind = FinancialPositionService::LedgerKind;

    static constexpr QRgb kLedgerAccentDark = 0xFF6FD3D1;
    static constexpr QRgb kLedgerAccentLight = 0xFF00776B;
    static constexpr QRgb kPdfColour = 0xFF00776B;
    static constexpr char32_t kPageGlyph = 0xEF6E; // receipt_long
    static constexpr char32_t kAllGlyph = 0xE162;  // select_all

    // The page's accent in the theme in force.
    static QColor ledgerAccent();
    static QColor _kindColor(LedgerKind kind);
    static char32_t kindGlyph(LedgerKind kind);

    explicit DetailedLedgerPage(QWidget* parent = nullptr);

    JalaliDate from() const { return m_from; }
    JalaliDate to() const { return m_to; }
    // As typed.
    QString searchText() const { return m_search; }
    // In the order the user picked them; empty means every kind.
    const std::vector<LedgerKind>& selectedKinds() const { return m_kinds; }
    // What the table shows, newest first.
    const std::vector<LedgerEntry>& entries() const { return m_entries; }
    // The period's whole ledger, before the search and the pills.
    const std::vector<LedgerEntry>& ledger() const { return m_ledger; }
    // Entries of the kind that match the search, whatever pills are on.
    int kindCount(LedgerKind kind) const;
    // The same over all nine kinds: the count of "همه".
    int allCount() const;
    const CurrencyConverter& converter() const { return m_converter; }
    // How many times the period's ledger was built since the page opened.
    int ledgerBuilds() const { return m_builds; }
    // The printed filter line: the kinds in the order picked, then the search.
    QString filterText() const;
    // "از 1403/03/01 تا 1403/03/31".
    QString subtitle() const;

    void setPeriod(const JalaliDate& from, const JalaliDate& to);
    // Puts the text into the search field, which filters at once.
    void setSearchText(const QString& text);
    void toggleKind(LedgerKind kind);
    void clearKinds();
    // Builds the period's ledger again and redraws.
    void recompute();
    // Prints what the table shows; an empty table only says so.
    void exportPdf();

    // Object name "ledger-search"; it stays editable in read-only books.
    QLineEdit* searchField() const { return m_searchField; }
    ReportRangeBar* rangeBar() const { return m_rangeBar; }
    // "همه" without a kind.
    QAbstractButton* kindPill(std::optional<LedgerKind> kind = std::nullopt) const;
    // The rows made so far: only those in view exist.
    QWidget* rowsView() const { return m_rows; }

  Q_SIGNALS:
    // The table (or its empty state) painted; a change of the search or
    // the pills shows once this follows it.
    void listPainted();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildUi();
    QWidget* buildAppBar();
    QWidget* buildSearchField();
    QWidget* buildPills();
    // The search and the pills over the period's ledger, then a redraw.
    void refilter();
    void redraw();
    void drawStats();
    void drawKindTotals();
    void drawList();
    void drawBanner();

    JalaliDate m_from{};
    JalaliDate m_to{};
    QString m_search;
    std::vector<LedgerKind> m_kinds;
    std::vector<LedgerEntry> m_ledger;
    // Search keys of each ledger entry: title, party, source, number, amount.
    std::vector<std::array<QString, 5>> m_keys;
    std::vector<LedgerEntry> m_entries;
    std::array<int, 9> m_counts{};
    CurrencyConverter m_converter;
    int m_builds = 0;
    bool m_phone = false;
    QTimer m_booksChanged;

    QWidget* m_content = nullptr;
    QLineEdit* m_searchField = nullptr;
    ReportRangeBar* m_rangeBar = nullptr;
    std::vector<QAbstractButton*> m_pills; // "همه", then the kinds in order
    QVBoxLayout* m_banner = nullptr;
    QWidget* m_stats = nullptr;
    QWidget* m_totals = nullptr;
    QWidget* m_totalsSpace = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_rows = nullptr;
    QWidget* m_footer = nullptr;
    QWidget* m_empty = nullptr;
    QVBoxLayout* m_list = nullptr;
};
