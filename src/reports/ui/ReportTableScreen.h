// src/reports/ui/ holds the financial summary, profit and loss and detailed
// ledger pages with their statement blocks ReportPdfBlocks, and
// ReportTableScreen, one searchable, sortable table of any row type drawing
// only its visible rows, under the persons and products reports. Report pages
// compute through the calculators and only arrange their results; an export
// uses the figures of its start.
//
// One table page for the rows of a report, of any row type: a search field,
// sorting by any column, resizable columns on wide windows and cards on
// narrow ones, the row count and a print action. The reports give their rows,
// columns and actions; the page computes nothing about the books itself.
//
// Cells are values (`ReportCell`), painted by the view's delegates: only the
// rows scrolled into view are ever drawn, whatever the number of rows.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPainter;
class QStackedWidget;
class QTableView;
class QToolButton;
class QVBoxLayout;
class ReportTableHeader;
class ReportTableModel;
class ShortcutHint;
class TextBlock;

// Where a column goes on a narrow window's card.
enum class ReportCardRole { title, badge, primary, secondary };

// Where a cell sits in its column of the wide table.
enum class ReportAlign { centre, start };

// What a cell shows: one line of text, or a text in a pill.
struct ReportCell {
    enum class Kind { text, badge };
    Kind kind = Kind::text;
    QString text; // digits already as shown
    QColor colour;
    QFont font;
    // Figures read left to right whatever the page's direction.
    bool numeric = false;
};

struct ReportTextStyle {
    bool bold = false;
    std::optional<QColor> colour{};
    QString family{}; // a design family; empty: the regular face with Persian digits
    qreal size = 13;
};

struct ReportNumberStyle {
    bool bold = false;
    bool figure = false; // the bold figure face at 14
};

// One line of text, digits localised; the theme's cell colour unless given.
ReportCell reportText(const QString& text, const ReportTextStyle& style = {});
// A number as the invoices show it (at most two decimals, separated), with
// the sign it is given.
ReportCell reportNumber(const QColor& colour, double value, const ReportNumberStyle& style = {});
// A text in a pill tinted with the colour.
ReportCell reportBadge(const QString& text, const QColor& colour);

// Paints a cell in a box, elided to its width.
void paintReportCell(QPainter& painter, const QRectF& box, const ReportCell& cell, Qt::Alignment alignment);
// The width a cell takes unelided.
qreal reportCellWidth(const ReportCell& cell);

// A sort key: every key of one column is of one kind.
using ReportSortKey = std::variant<double, QString>;

template <typename T> struct ReportColumn {
    QString label;
    qreal width = 120;
    std::function<ReportSortKey(const T&)> sortKey;
    std::function<ReportCell(const T&)> buildCell;
    ReportAlign align = ReportAlign::centre;
    ReportCardRole role = ReportCardRole::secondary;
};

// Where the parts of a narrow window's card go, by column index: what
// `ReportCardRole` of each column decides.
struct ReportCardPlan {
    std::optional<int> title; // only the first title column
    std::vector<int> badges;
    std::vector<int> primary;
    std::vector<int> secondary;

    static ReportCardPlan of(const std::vector<ReportCardRole>& roles);
    bool divider() const { return !secondary.empty(); }
    // The card's height, its gap below included.
    int height() const;
};

// The page without its row type: the state, the widgets and the order of
// the rows, which it asks of the typed page below by row index.
class ReportTableScreenBase : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kNumberColumn = 56;
    static constexpr qreal kMinWidth = 60;
    static constexpr qreal kMaxWidth = 600;
    static constexpr int kRowHeight = 46;

    ~ReportTableScreenBase() override;

    // The state of the open page.
    const QString& query() const { return m_query; }
    int sortColumn() const;
    bool ascending() const { return m_asc; }
    const QList<qreal>& columnWidths() const { return m_colWidths; }
    // The rows shown, as indices into the configuration's rows, in order.
    const std::vector<int>& visibleIndices() const { return m_visible; }
    // The columns' widths added up, with the number column.
    qreal tableWidth() const;
    // Whether the wide table shows a column: one the window has no room for
    // is left out, the least important first (see fittedWidths).
    bool columnShown(int column) const;
    bool narrow() const { return m_narrow; }

    // What the user does.
    void setQuery(const QString& text);
    void onHeaderTap(int column);
    void resizeColumn(int column, qreal dx);
    void chooseSortColumn(int column);
    void flipDirection();
    void exportVisible();
    void tapVisibleRow(int position);

    // Named "report-search" on every report page: a benchmark types into
    // it and repaints table() (or cards()) to time a keystroke.
    QLineEdit* searchField() const { return m_search; }
    QTableView* table() const { return m_table; }
    QListView* cards() const { return m_cards; }
    QWidget* header() const;
    // Where a column's label and its resize handle stand in the header.
    QRect headerLabelRect(int column) const;
    QRect headerHandleRect(int column) const;
    QWidget* sortBar() const { return m_sortBar; }
    QWidget* emptyState() const { return m_empty; }
    QAbstractButton* printButton() const { return m_print; }
    // The count in the app bar (wide windows) and in the sort bar (narrow).
    QString barCount() const;
    QString sortBarCount() const;
    QString sortMenuLabel() const;
    // What a row shows in a column, as text (column 0: the position).
    QString shownText(int position, int column) const;
    // How many times the visible rows were worked out.
    int redraws() const { return m_redraws; }

    // Cells of the typed page, for the delegates.
    int columnCount() const { return int(m_columns.size()); }
    QString columnLabel(int column) const;
    ReportAlign columnAlign(int column) const;
    const ReportCardPlan& cardPlan() const { return m_plan; }
    QColor accent() const { return m_accent; }
    // The position of the row under the pointer; -1 for none.
    int hoveredPosition() const { return m_hovered; }
    virtual ReportCell cellOf(int column, int row) const = 0;

  Q_SIGNALS:
    // After every redraw of the rows (a keystroke, a sort, new rows).
    void redrawn();

  protected:
    struct ColumnInfo {
        QString label;
        qreal width = 120;
        ReportAlign align = ReportAlign::centre;
        ReportCardRole role = ReportCardRole::secondary;
    };
    struct Frame {
        QString title;
        char32_t icon = 0;
        QColor accent;
        std::function<QWidget*(QWidget* parent)> banner;
        int initialSortColumn = 0;
        bool initialAscending = true;
    };

    explicit ReportTableScreenBase(QWidget* parent = nullptr);
    // A configuration arrives: the first one sets the state, a later one
    // keeps it (and the widths, when the columns are as many).
    void configure(const Frame& frame, std::vector<ColumnInfo> columns);

    virtual int rowCount() const = 0;
    virtual ReportSortKey sortKeyOf(int column, int row) const = 0;
    virtual QString searchTextOf(int row) const = 0;
    virtual void tapRow(int row) = 0;
    virtual void exportRows(const std::vector<int>& rows) = 0;

    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build();
    void restyle();
    void redraw();
    void placeContent();
    void updateCounts();
    void rebuildSortMenu();
    void applyWidths();
    // Until a column is dragged, the columns fit the room the table has, as
    // the lists' tables share their width: when the starting widths do not
    // fit, each column gives up the room its cells and label do not need
    // (never more), and while even that is too wide the least important
    // columns are left out (0), by the card's ranking: secondary ones from
    // the last, then badges, then primary ones; never the title.
    std::vector<qreal> fittedWidths(qreal available);
    // What each column's label and widest cell need, at most its starting width.
    const std::vector<qreal>& contentNeeds();
    const std::vector<ReportSortKey>& keysOf(int column);
    const std::vector<QString>& searchKeys();

    // The configuration.
    Frame m_frame;
    QColor m_accent;
    std::vector<ColumnInfo> m_columns;
    ReportCardPlan m_plan;
    bool m_configured = false;

    // The state.
    QString m_query;
    int m_sortCol = 0;
    bool m_asc = true;
    QList<qreal> m_colWidths;
    // A column was dragged: the widths are the user's, the table may scroll.
    bool m_userSized = false;
    bool m_fitting = false;
    std::vector<int> m_visible;
    bool m_narrow = false;
    int m_redraws = 0;
    int m_hovered = -1;

    // Worked out once per configuration, when first needed.
    std::vector<std::optional<std::vector<ReportSortKey>>> m_keys;
    std::optional<std::vector<QString>> m_searchKeys;
    std::optional<std::vector<qreal>> m_needs;

    QWidget* m_bar = nullptr;
    QAbstractButton* m_print = nullptr;
    ShortcutHint* m_printHint = nullptr;
    QLabel* m_countPill = nullptr;
    TextBlock* m_titleText = nullptr;
    QHBoxLayout* m_titleRow = nullptr;
    QWidget* m_titleIcon = nullptr;
    QVBoxLayout* m_bannerBox = nullptr;
    QWidget* m_banner = nullptr;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_tablePage = nullptr;
    ReportTableHeader* m_header = nullptr;
    QTableView* m_table = nullptr;
    QWidget* m_cardsPage = nullptr;
    QWidget* m_sortBar = nullptr;
    QToolButton* m_sortMenu = nullptr;
    QLabel* m_sortCount = nullptr;
    QAbstractButton* m_direction = nullptr;
    QListView* m_cards = nullptr;
    QWidget* m_empty = nullptr;
    QVBoxLayout* m_emptyColumn = nullptr;
    QWidget* m_emptyIcon = nullptr;
    ReportTableModel* m_model = nullptr;

    friend class ReportTableHeader;
    friend class ReportTableModel;
};

// The page over rows of type T.
template <typename T> class ReportTableScreen final : public ReportTableScreenBase {
  public:
    struct Config {
        QString title;
        char32_t icon = 0;
        QColor accent;
        std::vector<T> rows;
        std::vector<ReportColumn<T>> columns;
        std::function<QString(const T&)> searchText;
        std::function<void(const T&)> onRowTap;
        // The print action, given the visible rows in their order; it may
        // outlive the page.
        std::function<QCoro::Task<void>(std::vector<T>)> onExport;
        // Shown above the search field when given; made as a child of `parent`.
        std::function<QWidget*(QWidget* parent)> banner{};
        int initialSortColumn = 0;
        bool initialAscending = true;
    };

    explicit ReportTableScreen(Config config, QWidget* parent = nullptr) : ReportTableScreenBase(parent) {
        setConfig(std::move(config));
    }

    // A report's new rows (or columns): search, sort and, for as many
    // columns, the widths stay.
    void setConfig(Config config) {
        m_config = std::move(config);
        std::vector<ColumnInfo> columns;
        for (const ReportColumn<T>& c : m_config.columns) columns.push_back({c.label, c.width, c.align, c.role});
        configure({m_config.title, m_config.icon, m_config.accent, m_config.banner, m_config.initialSortColumn,
                   m_config.initialAscending},
                  std::move(columns));
    }

    const Config& config() const { return m_config; }
    const std::vector<T>& rows() const { return m_config.rows; }
    // The rows shown, in their order.
    std::vector<T> visible() const {
        std::vector<T> out;
        out.reserve(visibleIndices().size());
        for (const int i : visibleIndices()) out.push_back(m_config.rows[std::size_t(i)]);
        return out;
    }

    ReportCell cellOf(int column, int row) const override {
        return m_config.columns[std::size_t(column)].buildCell(m_config.rows[std::size_t(row)]);
    }

  protected:
    int rowCount() const override { return int(m_config.rows.size()); }
    ReportSortKey sortKeyOf(int column, int row) const override {
        return m_config.columns[std::size_t(column)].sortKey(m_config.rows[std::size_t(row)]);
    }
    QString searchTextOf(int row) const override {
        return m_config.searchText ? m_config.searchText(m_config.rows[std::size_t(row)]) : QString();
    }
    void tapRow(int row) override {
        if (m_config.onRowTap) m_config.onRowTap(m_config.rows[std::size_t(row)]);
    }
    void exportRows(const std::vector<int>& rows) override {
        if (!m_config.onExport) return;
        std::vector<T> chosen;
        chosen.reserve(rows.size());
        for (const int i : rows) chosen.push_back(m_config.rows[std::size_t(i)]);
        // The action runs on by itself (it may outlive the page).
        m_config.onExport(std::move(chosen));
    }

  private:
    Config m_config;
};
