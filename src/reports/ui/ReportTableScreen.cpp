#include "reports/ui/ReportTableScreen.h"

#include "core/AmountText.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppShortcuts.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageShortcuts.h"
#include "widgets/ShortcutHint.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace {

constexpr char32_t kRtsSortGlyph = 0xE164;    // sort
constexpr char32_t kRtsUnsortedGlyph = 0xE5D7; // unfold_more
constexpr QRgb kRtsRowNumberGrey = 0xFF757575;
constexpr QRgb kRtsRuleGrey = 0xFF9E9E9E;

QFont rtsFont(const QString& family, qreal size, int weight) {
    return ElementStyle::designFont(family, size, weight);
}
QFont rtsDigitsFont(qreal size) {
    return rtsFont(QStringLiteral("IRANSansXFaNum"), size, QFont::Normal);
}
QFont rtsVariableFont(qreal size, int weight) {
    return rtsFont(QStringLiteral("IRANSansX"), size, weight);
}

QString rtsCount(std::size_t count) {
    return AmountText::formatShown(static_cast<long long>(count)) + QStringLiteral(" مورد");
}

bool rtsKeyLess(const ReportSortKey& a, const ReportSortKey& b) {
    if (a.index() != b.index()) return a.index() < b.index();
    if (const double* x = std::get_if<double>(&a)) return *x < std::get<double>(b);
    // Texts by their UTF-16 code units.
    return std::get<QString>(a) < std::get<QString>(b);
}

Qt::Alignment rtsPlace(ReportAlign align) {
    return align == ReportAlign::start ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter;
}

} // namespace

// --- Cells -----------------------------------------------------------------

ReportCell reportText(const QString& text, const ReportTextStyle& style) {
    ReportCell cell;
    cell.text = AmountText::localizeDigits(text);
    cell.colour = style.colour ? *style.colour
                               : Database::themedAccent(QColor::fromRgba(0xFFE6E1E5), QColor::fromRgba(0xFF3A3A3A));
    const int weight = style.bold ? QFont::Bold : QFont::Normal;
    cell.font = style.family.isEmpty() ? rtsFont(QStringLiteral("IRANSansXFaNum"), style.size, weight)
                                       : rtsFont(style.family, style.size, weight);
    return cell;
}

ReportCell reportNumber(const QColor& colour, double value, const ReportNumberStyle& style) {
    ReportCell cell;
    cell.text = AmountText::formatShown(value);
    cell.colour = colour;
    cell.numeric = true;
    cell.font = style.figure ? rtsFont(QStringLiteral("IRANSansXBoldFaNum"), 14, QFont::Bold)
                             : rtsVariableFont(13, style.bold ? QFont::Bold : QFont::Normal);
    return cell;
}

ReportCell reportBadge(const QString& text, const QColor& colour) {
    ReportCell cell;
    cell.kind = ReportCell::Kind::badge;
    cell.text = AmountText::localizeDigits(text);
    cell.colour = colour;
    cell.font = rtsVariableFont(12, QFont::Bold);
    return cell;
}

qreal reportCellWidth(const ReportCell& cell) {
    const qreal text = QFontMetricsF(cell.font).horizontalAdvance(cell.text);
    return cell.kind == ReportCell::Kind::badge ? text + 20 : text;
}

void paintReportCell(QPainter& painter, const QRectF& box, const ReportCell& cell, Qt::Alignment alignment) {
    if (box.width() <= 0 || cell.text.isEmpty()) return;
    painter.save();
    painter.setFont(cell.font);
    const QFontMetricsF metrics(cell.font);
    // Placed where asked whatever the text's direction.
    QTextOption option(alignment | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(cell.numeric ? Qt::LeftToRight : Qt::RightToLeft);
    if (cell.kind == ReportCell::Kind::text) {
        painter.setPen(Database::textInk(cell.colour));
        painter.drawText(box, metrics.elidedText(cell.text, Qt::ElideRight, box.width()), option);
        painter.restore();
        return;
    }
    const qreal height = metrics.height() + 6;
    const qreal width = std::min(metrics.horizontalAdvance(cell.text) + 20, box.width());
    qreal left = box.center().x() - width / 2;
    if (alignment & Qt::AlignRight) left = box.right() - width;
    if (alignment & Qt::AlignLeft) left = box.left();
    const QRectF pill(left, box.center().y() - height / 2, width, height);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ElementStyle::withAlpha(cell.colour, 90), 1));
    painter.setBrush(ElementStyle::withAlpha(cell.colour, 28));
    painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), height / 2, height / 2);
    painter.setPen(Database::textInk(cell.colour));
    option.setAlignment(Qt::AlignCenter | Qt::AlignAbsolute);
    painter.drawText(pill.adjusted(10, 0, -10, 0), metrics.elidedText(cell.text, Qt::ElideRight, width - 20),
                     option);
    painter.restore();
}

// --- Cards -----------------------------------------------------------------

namespace {
constexpr int kRtsCardTop = 10, kRtsCardBottom = 12, kRtsCardGap = 10, kRtsHeading = 24;
constexpr int kRtsPrimaryBlock = 10 + 16 + 2 + 24;
constexpr int kRtsSecondaryLine = 22, kRtsSecondaryLineGap = 4, kRtsDividerBlock = 8 + 1 + 6;
} // namespace

ReportCardPlan ReportCardPlan::of(const std::vector<ReportCardRole>& roles) {
    ReportCardPlan plan;
    for (int i = 0; i < int(roles.size()); ++i) {
        switch (roles[std::size_t(i)]) {
        case ReportCardRole::title:
            if (!plan.title) plan.title = i;
            break;
        case ReportCardRole::badge:
            plan.badges.push_back(i);
            break;
        case ReportCardRole::primary:
            plan.primary.push_back(i);
            break;
        case ReportCardRole::secondary:
            plan.secondary.push_back(i);
            break;
        }
    }
    return plan;
}

int ReportCardPlan::height() const {
    int h = kRtsCardTop + kRtsHeading;
    if (!primary.empty()) h += kRtsPrimaryBlock;
    if (!secondary.empty()) {
        const int lines = int(secondary.size() + 1) / 2;
        h += kRtsDividerBlock + lines * kRtsSecondaryLine + (lines - 1) * kRtsSecondaryLineGap;
    }
    return h + kRtsCardBottom + kRtsCardGap;
}

// --- Model, delegates, header ------------------------------------------------

// The visible rows as a table: column 0 the position, then the columns.
class ReportTableModel final : public QAbstractTableModel {
  public:
    explicit ReportTableModel(ReportTableScreenBase* screen) : QAbstractTableModel(screen), m_screen(screen) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_screen->m_visible.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 1 + m_screen->columnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        return m_screen->shownText(index.row(), index.column());
    }
    void reload() {
        beginResetModel();
        endResetModel();
    }

  private:
    ReportTableScreenBase* m_screen;
};

namespace {

class ReportRowDelegate final : public QStyledItemDelegate {
  public:
    explicit ReportRowDelegate(ReportTableScreenBase* screen) : QStyledItemDelegate(screen), m_screen(screen) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const QRect r = option.rect;
        if (index.row() % 2 == 1) painter->fillRect(r, ElementStyle::withAlpha(m_screen->accent(), 12));
        if (index.row() == m_screen->hoveredPosition())
            painter->fillRect(r, ElementStyle::withAlpha(AppTheme::current().text(), 10));
        painter->setPen(ElementStyle::withAlpha(QColor::fromRgba(kRtsRuleGrey), 40));
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (index.column() == 0) {
            ReportCell number;
            number.text = m_screen->shownText(index.row(), 0);
            number.colour = Database::textInk(QColor::fromRgba(kRtsRowNumberGrey));
            number.font = rtsDigitsFont(12.5);
            paintReportCell(*painter, r, number, Qt::AlignCenter);
        } else {
            const int column = index.column() - 1;
            const int row = m_screen->visibleIndices()[std::size_t(index.row())];
            paintReportCell(*painter, QRectF(r).adjusted(6, 0, -6, 0), m_screen->cellOf(column, row),
                            rtsPlace(m_screen->columnAlign(column)));
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {ReportTableScreenBase::kNumberColumn, ReportTableScreenBase::kRowHeight};
    }

  private:
    ReportTableScreenBase* m_screen;
};

class ReportCardDelegate final : public QStyledItemDelegate {
  public:
    ReportCardDelegate(ReportTableScreenBase* screen, QListView* view)
        : QStyledItemDelegate(screen), m_screen(screen), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {std::max(1, m_view->viewport()->width()), m_screen->cardPlan().height()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const ReportCardPlan& plan = m_screen->cardPlan();
        const int row = m_screen->visibleIndices()[std::size_t(index.row())];
        const AppTheme& theme = AppTheme::current();
        const QColor accent = m_screen->accent();
        const QColor muted = Database::mutedText();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(12.5, 0.5, -12.5, -kRtsCardGap - 0.5);
        painter->setPen(QPen(ElementStyle::withAlpha(accent, theme.isDark() ? 90 : 60), 1));
        QColor surface = theme.surface();
        if (index.row() == m_screen->hoveredPosition()) surface = surface.lighter(theme.isDark() ? 115 : 97);
        painter->setBrush(surface);
        painter->drawRoundedRect(card, 14, 14);
        const QRectF inner = card.adjusted(12, kRtsCardTop, -12, -kRtsCardBottom);

        // The heading: the position in a circle, the title, the badges.
        const QRectF circle(inner.right() - kRtsHeading, inner.top(), kRtsHeading, kRtsHeading);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ElementStyle::withAlpha(accent, 30));
        painter->drawEllipse(circle);
        ReportCell number;
        number.text = m_screen->shownText(index.row(), 0);
        number.colour = accent;
        number.font = rtsDigitsFont(11);
        paintReportCell(*painter, circle, number, Qt::AlignCenter);
        qreal left = inner.left();
        const qreal titleRight = circle.left() - 8;
        std::vector<std::pair<ReportCell, qreal>> badges;
        qreal badgeWidth = 0;
        for (const int column : plan.badges) {
            ReportCell cell = m_screen->cellOf(column, row);
            const qreal w = reportCellWidth(cell);
            badges.emplace_back(std::move(cell), w);
            badgeWidth += w + 6;
        }
        // Badges may shrink; the title keeps at least half of the line.
        const qreal line = titleRight - left;
        const qreal scale = badgeWidth > line / 2 && badgeWidth > 0 ? (line / 2) / badgeWidth : 1.0;
        qreal x = left;
        for (auto it = badges.rbegin(); it != badges.rend(); ++it) {
            const qreal w = it->second * scale;
            paintReportCell(*painter, QRectF(x, inner.top(), w, kRtsHeading), it->first, Qt::AlignCenter);
            x += w + 6;
        }
        if (plan.title)
            paintReportCell(*painter, QRectF(x, inner.top(), titleRight - x, kRtsHeading),
                            m_screen->cellOf(*plan.title, row), Qt::AlignRight | Qt::AlignVCenter);
        qreal y = inner.top() + kRtsHeading;

        const QFont labelFont = rtsVariableFont(10.5, QFont::Normal);
        auto label = [&](const QRectF& box, int column, Qt::Alignment alignment) {
            ReportCell text;
            text.text = m_screen->columnLabel(column);
            text.colour = muted;
            text.font = labelFont;
            paintReportCell(*painter, box, text, alignment);
        };
        if (!plan.primary.empty()) {
            y += 10;
            const int n = int(plan.primary.size());
            const qreal w = (inner.width() - 10 * (n - 1)) / n;
            for (int i = 0; i < n; ++i) {
                const qreal right = inner.right() - i * (w + 10);
                const int column = plan.primary[std::size_t(i)];
                label(QRectF(right - w, y, w, 16), column, Qt::AlignRight | Qt::AlignVCenter);
                paintReportCell(*painter, QRectF(right - w, y + 18, w, 24), m_screen->cellOf(column, row),
                                Qt::AlignRight | Qt::AlignVCenter);
            }
            y += 16 + 2 + 24;
        }
        if (!plan.secondary.empty()) {
            y += 8;
            painter->fillRect(QRectF(inner.left(), y, inner.width(), 1), ElementStyle::withAlpha(accent, 40));
            y += 1 + 6;
            const qreal w = (inner.width() - 16) / 2;
            for (std::size_t i = 0; i < plan.secondary.size(); ++i) {
                const int column = plan.secondary[i];
                const qreal right = inner.right() - qreal(i % 2) * (w + 16);
                const qreal top = y + qreal(i / 2) * (kRtsSecondaryLine + kRtsSecondaryLineGap);
                ReportCell cell = m_screen->cellOf(column, row);
                const qreal cellWidth = std::min(reportCellWidth(cell), w * 0.6);
                label(QRectF(right - w + cellWidth + 6, top, w - cellWidth - 6, kRtsSecondaryLine), column,
                      Qt::AlignRight | Qt::AlignVCenter);
                paintReportCell(*painter, QRectF(right - w, top, cellWidth, kRtsSecondaryLine), cell,
                                Qt::AlignLeft | Qt::AlignVCenter);
            }
        }
        painter->restore();
    }

  private:
    ReportTableScreenBase* m_screen;
    QListView* m_view;
};

} // namespace

// The table's header: the sort labels and the resize handles, painted over
// the table's own columns, so it scrolls sideways with them.
class ReportTableHeader final : public QWidget {
  public:
    ReportTableHeader(ReportTableScreenBase* screen, QTableView* table) : m_screen(screen), m_table(table) {
        setObjectName(QStringLiteral("report-header"));
        setFixedHeight(48);
        setMouseTracking(true);
        connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    }

    // A column's cell, in this widget's coordinates.
    QRect cellRect(int section) const {
        const int x = m_table->columnViewportPosition(section) + m_table->viewport()->x() + m_table->x() - x0();
        return {x, 0, m_table->columnWidth(section), height()};
    }
    // The handle sits at the cell's end: its left edge, right to left.
    QRect handleRect(int section) const {
        const QRect cell = cellRect(section);
        return layoutDirection() == Qt::RightToLeft ? QRect(cell.left(), 0, 12, height())
                                                    : QRect(cell.right() - 11, 0, 12, height());
    }
    // The column whose handle or label is at a point; -1 for none.
    int handleAt(const QPoint& p) const {
        for (int c = 0; c < m_screen->columnCount(); ++c)
            if (m_screen->columnShown(c) && handleRect(c + 1).contains(p)) return c;
        return -1;
    }
    int labelAt(const QPoint& p) const {
        for (int c = 0; c < m_screen->columnCount(); ++c)
            if (m_screen->columnShown(c) && cellRect(c + 1).contains(p)) return c;
        return -1;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // White labels, read even where the gradient fades.
        const QColor accent = Database::fillUnder(m_screen->accent(), Qt::white, 5.5);
        QRect all = cellRect(0);
        for (int c = 1; c <= m_screen->columnCount(); ++c)
            if (m_screen->columnShown(c - 1)) all = all.united(cellRect(c));
        const int viewLeft = m_table->viewport()->x() + m_table->x() - x0();
        all = all.united(QRect(viewLeft, 0, m_table->viewport()->width(), height()));
        QLinearGradient fill(all.topLeft(), all.topRight());
        fill.setColorAt(layoutDirection() == Qt::RightToLeft ? 1 : 0, accent);
        fill.setColorAt(layoutDirection() == Qt::RightToLeft ? 0 : 1, ElementStyle::withAlpha(accent, 210));
        // Round at the top only.
        painter.setClipRect(QRect(viewLeft, 0, m_table->viewport()->width(), height()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(all), 14, 14);
        painter.drawRect(QRectF(all).adjusted(0, 14, 0, 0));

        ReportCell hash;
        hash.text = QStringLiteral("#");
        hash.colour = Qt::white;
        hash.font = rtsVariableFont(13, QFont::Medium);
        paintReportCell(painter, cellRect(0), hash, Qt::AlignCenter);
        const int sorted = m_screen->sortColumn();
        for (int c = 0; c < m_screen->columnCount(); ++c) {
            if (!m_screen->columnShown(c)) continue;
            const QRect cell = cellRect(c + 1);
            const QRect handle = handleRect(c + 1);
            // The label and its arrow, centred in the cell less the handle.
            const QRect area = layoutDirection() == Qt::RightToLeft ? cell.adjusted(12, 0, -4, 0)
                                                                    : cell.adjusted(4, 0, -12, 0);
            ReportCell label;
            label.text = m_screen->columnLabel(c);
            label.colour = Qt::white;
            label.font = rtsVariableFont(13, c == sorted ? QFont::Bold : QFont::Medium);
            const qreal arrow = 15 + 2;
            const qreal textWidth = std::min(reportCellWidth(label), area.width() - arrow);
            const qreal start = area.center().x() + (textWidth + arrow) / 2; // right end, right to left
            paintReportCell(painter, QRectF(start - textWidth, 0, textWidth, height()), label, Qt::AlignCenter);
            const char32_t glyph = c != sorted             ? kRtsUnsortedGlyph
                                   : m_screen->ascending() ? Glyphs::arrowUpward
                                                           : Glyphs::arrowDownward;
            const QColor arrowColour = c == sorted ? QColor(Qt::white) : ElementStyle::withAlpha(Qt::white, 138);
            ElementStyle::drawGlyph(painter, QRectF(start - textWidth - arrow, (height() - 15) / 2.0, 15, 15),
                                    glyph, 15, arrowColour, 600);
            // The resize bar.
            const QRectF bar(handle.center().x() - 0.5, (height() - 22) / 2.0, 2, 22);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ElementStyle::withAlpha(Qt::white, 97));
            painter.drawRoundedRect(bar, 2, 2);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        m_dragging = handleAt(event->position().toPoint());
        m_pressed = m_dragging < 0 ? labelAt(event->position().toPoint()) : -1;
        m_lastX = event->position().x();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        if (m_dragging >= 0) {
            const qreal dx = event->position().x() - m_lastX;
            m_lastX = event->position().x();
            // Right to left the handle is the column's left edge: dragging left widens it.
            m_screen->resizeColumn(m_dragging, layoutDirection() == Qt::RightToLeft ? dx : -dx);
            return;
        }
        setCursor(handleAt(at) >= 0 ? Qt::SplitHCursor : Qt::PointingHandCursor);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const int pressed = m_pressed;
        m_dragging = -1;
        m_pressed = -1;
        if (pressed >= 0 && labelAt(event->position().toPoint()) == pressed && handleAt(event->position().toPoint()) < 0)
            m_screen->onHeaderTap(pressed);
    }

  private:
    // The table's left edge in the parent, which this header shares.
    int x0() const { return x(); }

    ReportTableScreenBase* m_screen;
    QTableView* m_table;
    int m_dragging = -1;
    int m_pressed = -1;
    qreal m_lastX = 0;
};

// --- The page ----------------------------------------------------------------

ReportTableScreenBase::ReportTableScreenBase(QWidget* parent) : QWidget(parent) {
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    build();
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { restyle(); });
}

ReportTableScreenBase::~ReportTableScreenBase() = default;

void ReportTableScreenBase::build() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The app bar.
    m_bar = new QWidget;
    m_bar->setObjectName(QStringLiteral("report-bar"));
    m_bar->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(4);
    auto* back = new AppBackButton(QColor(Qt::white));
    back->setObjectName(QStringLiteral("back"));
    back->setToolTip(QStringLiteral("بازگشت"));
    bar->addWidget(back);
    auto* title = new QHBoxLayout;
    m_titleRow = title;
    title->setSpacing(8);
    title->addStretch(1);
    m_titleText = TextBuilders::text(QString(), 17, QFont::Bold, 1);
    m_titleText->setObjectName(QStringLiteral("report-title"));
    m_titleText->setColor(Qt::white);
    m_titleText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    title->addWidget(m_titleText, 0, Qt::AlignVCenter);
    title->addStretch(1);
    bar->addLayout(title, 1);
    m_print = ButtonBuilders::iconButton(Glyphs::print, AppShortcuts::shortcutTooltip(QStringLiteral("چاپ / PDF")),
                                         [] { return QColor(Qt::white); });
    m_print->setObjectName(QStringLiteral("report-print"));
    connect(m_print, &QAbstractButton::clicked, this, &ReportTableScreenBase::exportVisible);
    bar->addWidget(m_print);
    m_printHint = new ShortcutHint(QStringLiteral("P"), true, QColor(Qt::white), 11);
    bar->addWidget(m_printHint);
    m_countPill = new QLabel;
    m_countPill->setObjectName(QStringLiteral("report-count"));
    m_countPill->setTextFormat(Qt::PlainText);
    m_countPill->setFont(rtsDigitsFont(13));
    m_countPill->setStyleSheet(QStringLiteral("QLabel{color:white;background:rgba(0,0,0,40);"
                                              "border-radius:14px;padding:5px 12px;}"));
    bar->addSpacing(8);
    bar->addWidget(m_countPill);
    bar->addSpacing(12);
    column->addWidget(m_bar);

    m_bannerBox = new QVBoxLayout;
    m_bannerBox->setContentsMargins(12, 0, 12, 0);
    column->addLayout(m_bannerBox);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 12, 12, 6);
    m_search = new QLineEdit;
    // Not marked for the read-only viewer: the report's search refuses
    // input there like any other field.
    m_search->setObjectName(QStringLiteral("report-search"));
    m_search->setPlaceholderText(QStringLiteral("جستجو..."));
    m_search->setClearButtonEnabled(true);
    m_search->setFont(rtsDigitsFont(14));
    connect(m_search, &QLineEdit::textChanged, this, &ReportTableScreenBase::setQuery);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);

    m_content = new QStackedWidget;
    // Wide: the header over the table.
    m_tablePage = new QWidget;
    auto* tableColumn = new QVBoxLayout(m_tablePage);
    tableColumn->setContentsMargins(8, 4, 8, 0);
    tableColumn->setSpacing(0);
    m_model = new ReportTableModel(this);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("report-table"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new ReportRowDelegate(this));
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->horizontalHeader()->setMinimumSectionSize(1);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->setShowGrid(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setMouseTracking(true);
    m_table->setWordWrap(false);
    m_table->viewport()->setCursor(Qt::PointingHandCursor);
    m_table->setStyleSheet(QStringLiteral("QTableView{background:transparent;}"));
    connect(m_table, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { tapVisibleRow(index.row()); });
    m_table->viewport()->installEventFilter(this);
    m_table->installEventFilter(this);
    m_header = new ReportTableHeader(this, m_table);
    tableColumn->addWidget(m_header);
    tableColumn->addWidget(m_table, 1);
    m_content->addWidget(m_tablePage);

    // Narrow: the sort bar over the cards.
    m_cardsPage = new QWidget;
    auto* cardsColumn = new QVBoxLayout(m_cardsPage);
    cardsColumn->setContentsMargins(0, 0, 0, 0);
    cardsColumn->setSpacing(0);
    m_sortBar = new QWidget;
    m_sortBar->setObjectName(QStringLiteral("report-sort-bar"));
    auto* sortRow = new QHBoxLayout(m_sortBar);
    sortRow->setContentsMargins(12, 2, 12, 8);
    sortRow->setSpacing(0);
    sortRow->addWidget(new IconBox(kRtsSortGlyph, m_accent, {.box = 18, .glyphSize = 18}));
    sortRow->addSpacing(6);
    auto* sortLabel = new QLabel(QStringLiteral("مرتب‌سازی"));
    sortLabel->setObjectName(QStringLiteral("report-sort-caption"));
    sortLabel->setFont(rtsVariableFont(12, QFont::Normal));
    sortRow->addWidget(sortLabel);
    sortRow->addSpacing(8);
    m_sortMenu = new QToolButton;
    m_sortMenu->setObjectName(QStringLiteral("report-sort-menu"));
    m_sortMenu->setToolTip(QStringLiteral("مرتب‌سازی بر اساس"));
    m_sortMenu->setPopupMode(QToolButton::InstantPopup);
    m_sortMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sortMenu->setFont(rtsVariableFont(12.5, QFont::Bold));
    m_sortMenu->setMenu(new QMenu(m_sortMenu));
    m_sortMenu->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    sortRow->addWidget(m_sortMenu, 0);
    sortRow->addStretch(1);
    sortRow->addSpacing(8);
    m_sortCount = new QLabel;
    m_sortCount->setObjectName(QStringLiteral("report-sort-count"));
    m_sortCount->setTextFormat(Qt::PlainText);
    m_sortCount->setFont(rtsDigitsFont(12));
    sortRow->addWidget(m_sortCount);
    auto* direction = new GlyphButton(Glyphs::arrowUpward, 20, [] {
        const QColor c = AppTheme::current().onSurfaceVariant();
        return c.isValid() ? c : AppTheme::current().onSurface();
    });
    direction->setObjectName(QStringLiteral("report-sort-direction"));
    direction->setFixedSize(direction->sizeHint());
    connect(direction, &QAbstractButton::clicked, this, &ReportTableScreenBase::flipDirection);
    m_direction = direction;
    sortRow->addWidget(direction);
    cardsColumn->addWidget(m_sortBar);
    m_cards = new QListView;
    m_cards->setObjectName(QStringLiteral("report-cards"));
    m_cards->setModel(m_model);
    m_cards->setModelColumn(0);
    m_cards->setItemDelegate(new ReportCardDelegate(this, m_cards));
    m_cards->setUniformItemSizes(true);
    m_cards->setResizeMode(QListView::Adjust);
    m_cards->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_cards->setSelectionMode(QAbstractItemView::NoSelection);
    m_cards->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_cards->setFrameShape(QFrame::NoFrame);
    m_cards->setMouseTracking(true);
    m_cards->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cards->viewport()->setCursor(Qt::PointingHandCursor);
    m_cards->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
    connect(m_cards, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { tapVisibleRow(index.row()); });
    m_cards->viewport()->installEventFilter(this);
    m_cards->installEventFilter(this);
    cardsColumn->addSpacing(4);
    cardsColumn->addWidget(m_cards, 1);
    m_content->addWidget(m_cardsPage);

    // Nothing to show.
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("report-empty"));
    auto* emptyColumn = new QVBoxLayout(m_empty);
    m_emptyColumn = emptyColumn;
    emptyColumn->addStretch(1);
    emptyColumn->addSpacing(12);
    auto* emptyText = new QLabel(QStringLiteral("موردی برای نمایش وجود ندارد"));
    emptyText->setObjectName(QStringLiteral("report-empty-text"));
    emptyText->setFont(rtsDigitsFont(15));
    emptyText->setStyleSheet(QStringLiteral("color:#9E9E9E;"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(2);
    m_content->addWidget(m_empty);
    column->addWidget(m_content, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(content, {.onPrint = [this] { exportVisible(); }}, true));
}

void ReportTableScreenBase::restyle() {
    QPalette palette = m_bar->palette();
    // The bar's title and buttons are white: its colour is deepened where
    // white would not read on it.
    palette.setColor(QPalette::Window, Database::fillUnder(m_accent));
    m_bar->setPalette(palette);
    m_titleText->setText(m_frame.title);
    if (m_titleIcon) {
        delete m_titleIcon;
        m_titleIcon = nullptr;
    }
    if (m_frame.icon) {
        m_titleIcon = new IconBox(m_frame.icon, Qt::white, {.box = 24, .glyphSize = 22, .weight = 300});
        m_titleRow->insertWidget(1, m_titleIcon, 0, Qt::AlignVCenter);
    }
    delete m_emptyIcon;
    m_emptyIcon = new IconBox(m_frame.icon, ElementStyle::withAlpha(m_accent, 70), {.box = 64, .glyphSize = 64});
    m_emptyColumn->insertWidget(1, m_emptyIcon, 0, Qt::AlignHCenter);
    if (auto* sortIcon = m_sortBar->findChild<IconBox*>()) sortIcon->setColour(m_accent);
    m_sortBar->findChild<QLabel*>(QStringLiteral("report-sort-caption"))
        ->setStyleSheet(QStringLiteral("color:%1;").arg(Database::mutedText().name()));
    m_sortCount->setStyleSheet(QStringLiteral("color:%1;").arg(Database::mutedText().name()));
    m_sortMenu->setIcon(ElementStyle::glyphIcon(Glyphs::expandMore, m_accent, 18));
    m_sortMenu->setStyleSheet(
        QStringLiteral("QToolButton{color:%1;background:%2;border:1px solid %3;border-radius:14px;padding:6px 12px;}"
                       "QToolButton::menu-indicator{image:none;width:0px;}")
            .arg(m_accent.name(), ElementStyle::cssRgba(ElementStyle::withAlpha(m_accent, 24)),
                 ElementStyle::cssRgba(ElementStyle::withAlpha(m_accent, 90))));
    const QColor text = AppTheme::current().text();
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit{background:%1;border:1px solid %2;border-radius:20px;padding:8px 14px;color:%3;}"
                       "QLineEdit:focus{border:2px solid %4;padding:7px 13px;}")
            .arg(ElementStyle::cssRgba(ElementStyle::withAlpha(m_accent, 20)),
                 ElementStyle::cssRgba(ElementStyle::withAlpha(m_accent, 80)), text.name(), m_accent.name()));
    QPalette searchPalette = m_search->palette();
    searchPalette.setColor(QPalette::PlaceholderText, QColor::fromRgba(kRtsRuleGrey));
    m_search->setPalette(searchPalette);
    const QList<QAction*> actions = m_search->actions();
    for (QAction* a : actions) m_search->removeAction(a);
    m_search->addAction(ElementStyle::glyphIcon(Glyphs::search, m_accent, 20), QLineEdit::LeadingPosition);
    update();
    m_header->update();
    m_table->viewport()->update();
    m_cards->viewport()->update();
}

void ReportTableScreenBase::configure(const Frame& frame, std::vector<ColumnInfo> columns) {
    const bool first = !m_configured;
    const bool sameCount = !first && columns.size() == m_columns.size();
    m_configured = true;
    m_frame = frame;
    m_accent = frame.accent;
    m_columns = std::move(columns);
    std::vector<ReportCardRole> roles;
    for (const ColumnInfo& c : m_columns) roles.push_back(c.role);
    m_plan = ReportCardPlan::of(roles);
    if (first) {
        m_query.clear();
        m_sortCol = frame.initialSortColumn;
        m_asc = frame.initialAscending;
    }
    if (!sameCount) {
        m_colWidths.clear();
        for (const ColumnInfo& c : m_columns) m_colWidths << c.width;
        m_userSized = false;
    }
    m_keys.assign(m_columns.size(), std::nullopt);
    m_searchKeys.reset();
    m_needs.reset();

    if (m_banner) {
        m_bannerBox->removeWidget(m_banner);
        m_banner->deleteLater();
        m_banner = nullptr;
    }
    if (frame.banner) m_banner = frame.banner(this);
    if (m_banner) {
        m_bannerBox->setContentsMargins(12, 12, 12, 0);
        m_bannerBox->addWidget(m_banner);
    } else {
        m_bannerBox->setContentsMargins(12, 0, 12, 0);
    }
    restyle();
    redraw();
}

int ReportTableScreenBase::sortColumn() const {
    if (m_columns.empty()) return 0;
    return std::clamp(m_sortCol, 0, int(m_columns.size()) - 1);
}

qreal ReportTableScreenBase::tableWidth() const {
    return std::accumulate(m_colWidths.begin(), m_colWidths.end(), qreal(kNumberColumn));
}

QWidget* ReportTableScreenBase::header() const {
    return m_header;
}

QRect ReportTableScreenBase::headerLabelRect(int column) const {
    return m_header->cellRect(column + 1);
}

QRect ReportTableScreenBase::headerHandleRect(int column) const {
    return m_header->handleRect(column + 1);
}

QString ReportTableScreenBase::columnLabel(int column) const {
    return m_columns[std::size_t(column)].label;
}

ReportAlign ReportTableScreenBase::columnAlign(int column) const {
    return m_columns[std::size_t(column)].align;
}

const std::vector<ReportSortKey>& ReportTableScreenBase::keysOf(int column) {
    std::optional<std::vector<ReportSortKey>>& keys = m_keys[std::size_t(column)];
    if (!keys) {
        keys.emplace();
        keys->reserve(std::size_t(rowCount()));
        for (int i = 0; i < rowCount(); ++i) keys->push_back(sortKeyOf(column, i));
    }
    return *keys;
}

const std::vector<QString>& ReportTableScreenBase::searchKeys() {
    if (!m_searchKeys) {
        m_searchKeys.emplace();
        m_searchKeys->reserve(std::size_t(rowCount()));
        for (int i = 0; i < rowCount(); ++i) m_searchKeys->push_back(AmountText::searchKey(searchTextOf(i)));
    }
    return *m_searchKeys;
}

void ReportTableScreenBase::redraw() {
    ++m_redraws;
    // Digits of any script match: the query and the rows compared as search keys.
    const QString query = AmountText::searchKey(m_query.trimmed());
    std::vector<int> rows;
    rows.reserve(std::size_t(rowCount()));
    if (query.isEmpty()) {
        for (int i = 0; i < rowCount(); ++i) rows.push_back(i);
    } else {
        const std::vector<QString>& keys = searchKeys();
        for (int i = 0; i < rowCount(); ++i)
            if (keys[std::size_t(i)].contains(query)) rows.push_back(i);
    }
    if (!m_columns.empty()) {
        const std::vector<ReportSortKey>& keys = keysOf(sortColumn());
        const auto less = [&keys](int a, int b) { return rtsKeyLess(keys[std::size_t(a)], keys[std::size_t(b)]); };
        // Stable: rows with equal keys keep the configuration's order, either way.
        if (m_asc)
            std::stable_sort(rows.begin(), rows.end(), less);
        else
            std::stable_sort(rows.begin(), rows.end(), [&less](int a, int b) { return less(b, a); });
    }
    m_visible = std::move(rows);
    m_model->reload();
    applyWidths();
    placeContent();
    updateCounts();
    Q_EMIT redrawn();
}

bool ReportTableScreenBase::columnShown(int column) const {
    return column >= 0 && column < columnCount() && !m_table->isColumnHidden(column + 1);
}

const std::vector<qreal>& ReportTableScreenBase::contentNeeds() {
    if (!m_needs) {
        m_needs.emplace();
        // The label with its sort arrow and the handle's room (see the header).
        const QFontMetricsF label(rtsVariableFont(13, QFont::Bold));
        for (int c = 0; c < columnCount(); ++c) {
            qreal need = label.horizontalAdvance(columnLabel(c)) + 12 + 4 + 15 + 2;
            for (int row = 0; row < rowCount(); ++row) need = std::max(need, reportCellWidth(cellOf(c, row)) + 12);
            m_needs->push_back(std::min(std::ceil(need), m_colWidths[c]));
        }
    }
    return *m_needs;
}

std::vector<qreal> ReportTableScreenBase::fittedWidths(qreal available) {
    std::vector<qreal> widths(m_colWidths.begin(), m_colWidths.end());
    if (available <= 0 || tableWidth() <= available) return widths;
    const std::vector<qreal>& needs = contentNeeds();
    const int count = columnCount();
    std::vector<bool> shown(std::size_t(count), true);
    const auto needed = [&] {
        qreal sum = kNumberColumn;
        for (int c = 0; c < count; ++c)
            if (shown[std::size_t(c)]) sum += needs[std::size_t(c)];
        return sum;
    };
    std::vector<int> order;
    for (const ReportCardRole role : {ReportCardRole::secondary, ReportCardRole::badge, ReportCardRole::primary}) {
        std::vector<int> ofRole;
        for (int c = 0; c < count; ++c)
            if (m_columns[std::size_t(c)].role == role) ofRole.push_back(c);
        if (role != ReportCardRole::badge) std::reverse(ofRole.begin(), ofRole.end());
        order.insert(order.end(), ofRole.begin(), ofRole.end());
    }
    for (const int c : order) {
        if (needed() <= available) break;
        shown[std::size_t(c)] = false;
    }
    // What is left beyond the needs goes back in proportion to what each
    // column gave up.
    qreal slack = 0;
    for (int c = 0; c < count; ++c)
        if (shown[std::size_t(c)]) slack += std::max<qreal>(widths[std::size_t(c)] - needs[std::size_t(c)], 0);
    const qreal spare = std::max<qreal>(available - needed(), 0);
    const qreal part = slack > 0 ? std::min<qreal>(1, spare / slack) : 0;
    for (int c = 0; c < count; ++c) {
        const auto i = std::size_t(c);
        widths[i] = shown[i] ? std::floor(needs[i] + std::max<qreal>(widths[i] - needs[i], 0) * part) : 0;
    }
    return widths;
}

void ReportTableScreenBase::applyWidths() {
    if (m_fitting) return;
    m_fitting = true;
    m_table->setColumnWidth(0, kNumberColumn);
    const std::vector<qreal> widths = m_userSized || m_narrow
                                          ? std::vector<qreal>(m_colWidths.begin(), m_colWidths.end())
                                          : fittedWidths(m_table->viewport()->width());
    for (int c = 0; c < int(widths.size()); ++c) {
        const bool hide = widths[std::size_t(c)] <= 0;
        if (m_table->isColumnHidden(c + 1) != hide) m_table->setColumnHidden(c + 1, hide);
        if (!hide) m_table->setColumnWidth(c + 1, int(std::lround(widths[std::size_t(c)])));
    }
    m_header->update();
    m_fitting = false;
}

void ReportTableScreenBase::placeContent() {
    m_narrow = LedgerUi::isPhoneWidth(this);
    m_printHint->setVisible(!m_narrow);
    m_countPill->setVisible(!m_narrow);
    QWidget* shown = m_visible.empty() ? m_empty : m_narrow ? m_cardsPage : m_tablePage;
    if (m_content->currentWidget() != shown) m_content->setCurrentWidget(shown);
}

void ReportTableScreenBase::updateCounts() {
    m_countPill->setText(rtsCount(m_visible.size()));
    m_sortCount->setText(rtsCount(m_visible.size()));
    static_cast<GlyphButton*>(m_direction)->setGlyph(m_asc ? Glyphs::arrowUpward : Glyphs::arrowDownward);
    m_direction->setToolTip(m_asc ? QStringLiteral("صعودی") : QStringLiteral("نزولی"));
    m_sortMenu->setText(m_columns.empty() ? QString() : columnLabel(sortColumn()));
    rebuildSortMenu();
    m_header->update();
}

void ReportTableScreenBase::rebuildSortMenu() {
    QMenu* menu = m_sortMenu->menu();
    menu->clear();
    menu->setLayoutDirection(Qt::RightToLeft);
    menu->setStyleSheet(QStringLiteral("QMenu::item{padding:14px 20px;}"));
    for (int c = 0; c < columnCount(); ++c) {
        QAction* action = menu->addAction(columnLabel(c));
        action->setCheckable(true);
        action->setChecked(c == sortColumn());
        action->setFont(rtsVariableFont(13, c == sortColumn() ? QFont::Bold : QFont::Normal));
        connect(action, &QAction::triggered, this, [this, c] { chooseSortColumn(c); });
        if (c == sortColumn()) menu->setActiveAction(action);
    }
}

void ReportTableScreenBase::setQuery(const QString& text) {
    m_query = text;
    if (m_search->text() != text) m_search->setText(text);
    redraw();
}

void ReportTableScreenBase::onHeaderTap(int column) {
    if (column < 0 || column >= columnCount()) return;
    if (column == sortColumn()) {
        m_asc = !m_asc;
    } else {
        m_sortCol = column;
        m_asc = true;
    }
    redraw();
}

void ReportTableScreenBase::chooseSortColumn(int column) {
    if (column < 0 || column >= columnCount()) return;
    m_sortCol = column;
    m_asc = true;
    redraw();
}

void ReportTableScreenBase::flipDirection() {
    m_asc = !m_asc;
    redraw();
}

void ReportTableScreenBase::resizeColumn(int column, qreal dx) {
    if (column < 0 || column >= m_colWidths.size()) return;
    if (!m_userSized) {
        // The drag starts from the widths shown; a column left out comes back.
        for (int c = 0; c < m_colWidths.size(); ++c)
            if (columnShown(c)) m_colWidths[c] = m_table->columnWidth(c + 1);
        m_userSized = true;
    }
    // The limits hold from the first drag on; starting widths are the report's.
    m_colWidths[column] = std::clamp(m_colWidths[column] - dx, kMinWidth, kMaxWidth);
    applyWidths();
}

void ReportTableScreenBase::exportVisible() {
    exportRows(m_visible);
}

void ReportTableScreenBase::tapVisibleRow(int position) {
    if (position < 0 || position >= int(m_visible.size())) return;
    tapRow(m_visible[std::size_t(position)]);
}

QString ReportTableScreenBase::barCount() const {
    return m_countPill->isVisibleTo(this) ? m_countPill->text() : QString();
}

QString ReportTableScreenBase::sortBarCount() const {
    return m_sortBar->isVisibleTo(this) ? m_sortCount->text() : QString();
}

QString ReportTableScreenBase::sortMenuLabel() const {
    return m_sortMenu->text();
}

QString ReportTableScreenBase::shownText(int position, int column) const {
    if (position < 0 || position >= int(m_visible.size())) return {};
    if (column == 0) return AmountText::formatShown(position + 1);
    if (column < 1 || column > columnCount()) return {};
    return cellOf(column - 1, m_visible[std::size_t(position)]).text;
}

bool ReportTableScreenBase::eventFilter(QObject* watched, QEvent* event) {
    QAbstractItemView* view = nullptr;
    if (m_table && (watched == m_table || watched == m_table->viewport())) view = m_table;
    if (m_cards && (watched == m_cards || watched == m_cards->viewport())) view = m_cards;
    if (!view) return QWidget::eventFilter(watched, event);
    // The columns fit the room the table has, which its scroll bars change.
    if (view == m_table && watched == m_table->viewport() && event->type() == QEvent::Resize) applyWidths();
    if (watched == view->viewport()) {
        // The whole row follows the pointer, not one cell.
        int hovered = m_hovered;
        if (event->type() == QEvent::MouseMove)
            hovered = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
        else if (event->type() == QEvent::Leave)
            hovered = -1;
        if (hovered != m_hovered) {
            m_hovered = hovered;
            view->viewport()->update();
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && view->currentIndex().isValid()) {
            tapVisibleRow(view->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReportTableScreenBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (LedgerUi::isPhoneWidth(this) != m_narrow) {
        placeContent();
        applyWidths();
    }
}

#include "moc_ReportTableScreen.cpp"
