#include "accounting/ui/AccInvoiceList.h"

#include "accounting/InvoiceDeletion.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "platform/Clock.h"
#include "storage/Jalali.h"
#include "widgets/ThemeRules.h"
#include "widgets/AppTheme.h"
#include "widgets/LedgerTones.h"
#include "widgets/ViewerAllowed.h"

#include <QAbstractListModel>
#include <QBoxLayout>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace Accounting {

namespace {

constexpr int kCardHeight = 64;
constexpr int kNarrowCardHeight = 108;
constexpr int kMarkSize = 28;
constexpr int kHoldMs = 600;

QColor modeColour(const QString& mode, const char* shade = "") {
    return QColor::fromRgba(Database::modeFactorColor(mode + QLatin1String(shade)));
}

QString dateOf(qint64 millis) {
    const QDate day = QDateTime::fromMSecsSinceEpoch(millis).date();
    return AmountText::localizeDigits(JalaliDates::formatJalali(Jalali::fromGregorian(day)));
}

QString amountOf(JsonView record, const char* key) {
    return AmountText::formatShown(JsonFields::numberOf(record, key, 0));
}

// The money unit's name for a stored unit field (absent or null: the default).
QString invoiceListUnitLabel(JsonView value) {
    return Database::moneyUnitName(Database::normalizeMoneyUnit(value.is_null() ? QString() : JsonFields::asText(value)));
}

// Who the list's person is: the buyer of a sale, the seller of a purchase.
QString invoiceListPersonRole(const QString& mode) {
    return Database::isSellSideMode(mode) ? QStringLiteral("خریدار") : QStringLiteral("فروشنده");
}

} // namespace

// The shown invoices: positions into the query's records, never copies.
class InvoiceListModel final : public QAbstractListModel {
  public:
    InvoiceListModel(const InvoiceListQuery& query, const std::vector<std::size_t>& shown, QObject* parent)
        : QAbstractListModel(parent), m_query(query), m_shown(shown) {}
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const JsonView record = recordAt(index.row());
        if (role == Qt::DisplayRole) return JsonFields::textOf(record, "BuyerName");
        if (role == Qt::UserRole) return JsonFields::textOf(record, "Tag");
        if (role == Qt::UserRole + 1) return static_cast<qulonglong>(m_shown[static_cast<std::size_t>(index.row())]);
        return {};
    }
    JsonView recordAt(int row) const { return m_query.records()[m_shown[static_cast<std::size_t>(row)]]; }
    void reset() {
        beginResetModel();
        endResetModel();
    }

  private:
    const InvoiceListQuery& m_query;
    const std::vector<std::size_t>& m_shown;
};

namespace {

// One card, drawn from its record when it comes into view: one row of cells
// in a landscape window, three rows in an upright one.
class InvoiceCardDelegate final : public QStyledItemDelegate {
  public:
    InvoiceCardDelegate(const InvoiceListModel& model, QString mode, bool receiveSide, const bool& narrow,
                        QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_mode(std::move(mode)), m_receiveSide(receiveSide),
          m_narrow(narrow) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), m_narrow ? kNarrowCardHeight : kCardHeight};
    }
    static QRect markRect(const QRect& card, bool narrow) {
        // Read from the right, the mark is the last cell: the card's left end
        // (of the last row when narrow).
        const int centre = narrow ? card.bottom() - card.height() / 6 : card.center().y();
        return {card.left() + 10, centre - kMarkSize / 2, kMarkSize, kMarkSize};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const AppTheme& theme = AppTheme::current();
        const LedgerTones tones = LedgerTones::of();
        const JsonView record = m_model.recordAt(index.row());
        const QRect card = option.rect.adjusted(6, 3, -6, -3);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Captions and names are Persian: laid out right to left.
        painter->setLayoutDirection(Qt::RightToLeft);
        QColor fill = theme.surface();
        if (option.state & QStyle::State_MouseOver) fill = modeColour(m_mode, "-").lighter(170);
        else if (index.row() % 2 == 0) fill = theme.surfaceContainerLow();
        QPainterPath path;
        path.addRoundedRect(card, 10, 10);
        painter->fillPath(path, fill);
        painter->setPen(theme.outlineVariant());
        painter->drawPath(path);

        const QString unit = invoiceListUnitLabel(JsonFields::field(record, "FactorMoneyUnit"));
        const double remaining = JsonFields::numberOf(record, "RemainingValue", 0);
        struct Cell {
            QString caption;
            QString value;
            QColor colour;
        };
        const Cell cells[] = {
            {QStringLiteral("نام ") + invoiceListPersonRole(m_mode) + QStringLiteral(": "),
             JsonFields::textOf(record, "BuyerName"), theme.text()},
            {QStringLiteral("شماره فاکتور: "), AmountText::localizeDigits(JsonFields::anyTextOf(record, "ID")), theme.text()},
            {QStringLiteral("جمع فاکتور: "), amountOf(record, "FinalValue") + QLatin1Char(' ') + unit, theme.text()},
            {m_receiveSide ? QStringLiteral("دریافتی: ") : QStringLiteral("پرداختی: "),
             amountOf(record, m_receiveSide ? "ReceiveValue" : "PayValue") + QLatin1Char(' ') + unit, theme.text()},
            {QStringLiteral("باقیمانده: "), amountOf(record, "RemainingValue") + QLatin1Char(' ') + unit,
             remaining > 0 ? tones.outflow() : tones.inflow()},
            {QStringLiteral("تاریخ: "), dateOf(static_cast<qint64>(JsonFields::numberOf(record, "CreateDate", 0))),
             tones.purchases()},
        };
        const int markSpace = kMarkSize + 20;
        QFont captionFont = option.font;
        QFont valueFont = option.font;
        valueFont.setBold(true);
        const auto drawCell = [&](const Cell& cell, const QRect& area) {
            painter->setFont(captionFont);
            painter->setPen(theme.hint());
            const QRect top = area.adjusted(4, 6, -4, -area.height() / 2);
            painter->drawText(top, Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter, cell.caption);
            painter->setFont(valueFont);
            painter->setPen(Database::textInk(cell.colour));
            const QRect bottom = area.adjusted(4, area.height() / 2, -4, -6);
            painter->drawText(bottom, Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter,
                              QFontMetrics(valueFont).elidedText(cell.value, Qt::ElideLeft, bottom.width()));
        };
        if (m_narrow) {
            // Date, number, name; received or paid, total; remaining beside the mark.
            const int rowHeight = card.height() / 3;
            const int rows[3][3] = {{5, 1, 0}, {3, 2, -1}, {4, -1, -1}};
            for (int r = 0; r < 3; ++r) {
                const int width = (card.width() - (r == 2 ? markSpace : 0)) / (r == 0 ? 3 : 2);
                for (int c = 0; c < 3 && rows[r][c] >= 0; ++c)
                    drawCell(cells[rows[r][c]], QRect(card.right() - (c + 1) * width, card.top() + r * rowHeight,
                                                      width, rowHeight));
            }
        } else {
            const int cellWidth = (card.width() - markSpace) / 6;
            // The first cell at the right end.
            for (int i = 0; i < 6; ++i)
                drawCell(cells[i], QRect(card.right() - (i + 1) * cellWidth, card.top(), cellWidth, card.height()));
        }
        const QRect mark = markRect(card, m_narrow);
        painter->setPen(QPen(tones.danger(), 2));
        painter->drawLine(mark.topLeft() + QPoint(8, 8), mark.bottomRight() - QPoint(8, 8));
        painter->drawLine(mark.topRight() + QPoint(-8, 8), mark.bottomLeft() + QPoint(8, -8));
        painter->restore();
    }

  private:
    const InvoiceListModel& m_model;
    QString m_mode;
    bool m_receiveSide;
    const bool& m_narrow;
};

// The chip rows: side by side or stacked, and never wider at least than the
// wider row, so a narrow window can still make them stack.
class ChipRows final : public QBoxLayout {
  public:
    ChipRows() : QBoxLayout(QBoxLayout::LeftToRight) {}
    QSize minimumSize() const override {
        int widest = 0;
        for (int i = 0; i < count(); ++i) widest = std::max(widest, itemAt(i)->minimumSize().width());
        const QMargins margins = contentsMargins();
        return {widest + margins.left() + margins.right(), QBoxLayout::minimumSize().height()};
    }
};

QPushButton* chip(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

QString AccInvoiceList::sortCaption(SortField field, const QString& mode) {
    switch (field) {
    case SortField::createDate: return QStringLiteral("تاریخ");
    case SortField::finalValue: return QStringLiteral("جمع فاکتور");
    case SortField::sellReceiveValue: return QStringLiteral("دریافتی");
    case SortField::buyPayValue: return QStringLiteral("پرداختی");
    case SortField::remainingValue: return QStringLiteral("باقیمانده");
    case SortField::id: return QStringLiteral("شماره");
    case SortField::buyerName: return invoiceListPersonRole(mode);
    }
    return {};
}

QString AccInvoiceList::dateCaption(DateFilter filter) {
    switch (filter) {
    case DateFilter::all: return QStringLiteral("همه");
    // A leading right-to-left mark keeps the number before its words (on their
    // right) in a place that lays the text out left to right.
    case DateFilter::past24h: return QStringLiteral("\u200F۲۴ ساعت گذشته");
    case DateFilter::past3days: return QStringLiteral("\u200F۳ روز اخیر");
    case DateFilter::pastWeek: return QStringLiteral("هفته قبل");
    case DateFilter::pastMonth: return QStringLiteral("ماه گذشته");
    case DateFilter::pastYear: return QStringLiteral("سال گذشته");
    }
    return {};
}

std::vector<SortField> AccInvoiceList::sortFields() const {
    return {SortField::createDate, SortField::remainingValue,
            m_query.isReceiveSide() ? SortField::sellReceiveValue : SortField::buyPayValue, SortField::finalValue,
            SortField::id, SortField::buyerName};
}

AccInvoiceList::AccInvoiceList(QString mode, QWidget* parent)
    : QWidget(parent), m_mode(std::move(mode)), m_query(m_mode) {
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);

    m_search = viewerAllowed(new QLineEdit(this));
    m_search->setPlaceholderText(QStringLiteral("جستجو: ") + invoiceListPersonRole(m_mode) +
                                 QStringLiteral("، شماره، محصول..."));
    m_search->setClearButtonEnabled(true);
    column->addWidget(m_search);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query.setSearchText(text);
        showList();
    });

    // The sort chips and the date chips side by side, or in two rows when the
    // page is too narrow for both (see resizeEvent).
    m_sortRow = new QHBoxLayout;
    for (SortField field : sortFields()) {
        QPushButton* button = chip(sortCaption(field, m_mode), this);
        connect(button, &QPushButton::clicked, this, [this, field] { onSortFieldTap(field); });
        m_sortRow->addWidget(button);
        m_sortChips.emplace_back(field, button);
    }
    m_sortRow->addStretch();
    m_dateRow = new QHBoxLayout;
    for (DateFilter filter : {DateFilter::all, DateFilter::past24h, DateFilter::past3days, DateFilter::pastWeek,
                              DateFilter::pastMonth, DateFilter::pastYear}) {
        QPushButton* button = chip(dateCaption(filter), this);
        connect(button, &QPushButton::clicked, this, [this, filter] { setDateFilter(filter); });
        m_dateRow->addWidget(button);
        m_dateChips.emplace_back(filter, button);
    }
    m_dateRow->addStretch();
    // The rows keep the page's own gap between chips; only the gap between
    // the two groups is wider.
    m_sortRow->setSpacing(style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal));
    m_dateRow->setSpacing(m_sortRow->spacing());
    m_chipRows = new ChipRows;
    m_chipRows->setSpacing(16);
    m_chipRows->addLayout(m_sortRow);
    m_chipRows->addLayout(m_dateRow, 1);
    column->addLayout(m_chipRows);

    m_stack = new QStackedWidget(this);
    m_view = new QListView(m_stack);
    m_model = new InvoiceListModel(m_query, m_shown, this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new InvoiceCardDelegate(*m_model, m_mode, m_query.isReceiveSide(), m_narrowCards, m_view));
    m_view->setUniformItemSizes(true);
    m_view->setMouseTracking(true);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->viewport()->installEventFilter(this);
    m_empty = new QLabel(m_stack);
    m_empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);

    auto* summary = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        summary->addWidget(label, 1);
        m_summary.push_back(label);
    }
    column->addLayout(summary);

    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    m_hold->setInterval(kHoldMs);
    connect(m_hold, &QTimer::timeout, this, [this] {
        if (m_heldRow < 0 || m_heldRow >= static_cast<int>(m_shown.size())) return;
        const QString tag = JsonFields::textOf(m_model->recordAt(m_heldRow), "Tag");
        // The position by "Tag" in the mode's list as it is now.
        const JsonHold list = invoicesOf(m_mode);
        int position = -1;
        if (list.is_array()) {
            int i = 0;
            for (const JsonView record : list) {
                if (JsonFields::textOf(record, "Tag") == tag) {
                    position = i;
                    break;
                }
                ++i;
            }
        }
        if (position >= 0) Q_EMIT deleteRequested(tag, position);
    });

    const InvoiceListPlace place = invoiceListOf(m_mode);
    DataController& controller = controllerOf(place);
    connect(&controller, &DataController::changed, this, [this, key = place.key](const QString& changed) {
        if (changed == key) refresh();
    });
    refresh();
}

void AccInvoiceList::refresh() {
    const InvoiceListPlace place = invoiceListOf(m_mode);
    DataController& controller = controllerOf(place);
    m_query.setRecords(controller.view(place.key));
    showList();
}

void AccInvoiceList::onSortFieldTap(SortField field) {
    m_query.onSortFieldTap(field);
    showList(true);
}

void AccInvoiceList::setDateFilter(DateFilter filter) {
    m_query.setDateFilter(filter);
    showList();
}

void AccInvoiceList::showList(bool sameSet) {
    const std::size_t before = m_shown.size();
    m_shown = m_query.filteredSortedList(Clock::current().nowMillis());
    // Time only takes invoices out of a date window: the same count, the same set.
    sameSet = sameSet && m_shown.size() == before;
    m_model->reset();
    m_empty->setText(m_query.emptyText());
    m_stack->setCurrentWidget(m_shown.empty() ? static_cast<QWidget*>(m_empty) : m_view);
    updateChips();
    if (!sameSet) {
        m_totals = m_query.summary(m_shown);
        updateSummary();
    }
    Q_EMIT shownChanged();
}

void AccInvoiceList::updateChips() {
    const QString arrow = m_query.sortDirection() == SortDirection::asc ? QStringLiteral(" ↑") : QStringLiteral(" ↓");
    for (const auto& [field, button] : m_sortChips) {
        const bool current = field == m_query.sortField();
        button->setChecked(current);
        button->setText(sortCaption(field, m_mode) + (current ? arrow : QString()));
    }
    for (const auto& [filter, button] : m_dateChips) button->setChecked(filter == m_query.dateFilter());
}

QStringList AccInvoiceList::summaryColumn(int column) const {
    return m_summary[static_cast<std::size_t>(column)]->text().split(QLatin1Char('\n'));
}

void AccInvoiceList::updateSummary() {
    const std::vector<UnitTotal>& totals = m_totals;
    const auto lines = [&](auto pick) {
        QStringList out;
        for (const UnitTotal& total : totals)
            out << AmountText::formatNumber(QString::fromStdString(pick(total).toString())) + QLatin1Char(' ') +
                       Database::moneyUnitName(total.moneyUnit);
        if (out.isEmpty()) out << QStringLiteral("0");
        return out;
    };
    const QString paidCaption = m_query.isReceiveSide() ? QStringLiteral("دریافتی") : QStringLiteral("پرداختی");
    const QStringList columns[4] = {
        lines([](const UnitTotal& t) { return t.remainingValue; }) << QStringLiteral("باقیمانده"),
        lines([](const UnitTotal& t) { return t.paidValue; }) << paidCaption,
        lines([](const UnitTotal& t) { return t.finalValue; }) << QStringLiteral("جمع فاکتورها"),
        QStringList{AmountText::formatNumber(static_cast<long long>(m_shown.size())), QStringLiteral("تعداد")},
    };
    for (int i = 0; i < 4; ++i)
        m_summary[static_cast<std::size_t>(i)]->setText(AmountText::localizeDigits(columns[i].join(QLatin1Char('\n'))));
}

QPushButton* AccInvoiceList::sortChip(SortField field) const {
    for (const auto& [f, button] : m_sortChips)
        if (f == field) return button;
    return nullptr;
}

QPushButton* AccInvoiceList::dateChip(DateFilter filter) const {
    for (const auto& [f, button] : m_dateChips)
        if (f == filter) return button;
    return nullptr;
}

QRect AccInvoiceList::deleteMarkOf(int row) const {
    const QRect card = m_view->visualRect(m_model->index(row)).adjusted(6, 3, -6, -3);
    return InvoiceCardDelegate::markRect(card, m_narrowCards);
}

void AccInvoiceList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QMargins margins = layout()->contentsMargins();
    const int needed = m_sortRow->sizeHint().width() + m_chipRows->spacing() + m_dateRow->sizeHint().width() +
                       margins.left() + margins.right();
    const auto direction = width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_chipRows->direction() != direction) m_chipRows->setDirection(direction);
    // The window's shape, not the list's, picks the card form.
    const QWidget* frame = window();
    const bool narrow = frame->height() > 0 && double(frame->width()) / frame->height() < 0.95;
    if (narrow == m_narrowCards) return;
    m_narrowCards = narrow;
    m_model->reset();
}

bool AccInvoiceList::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_view->viewport()) return QWidget::eventFilter(watched, event);
    // Painted: the search texts can be made from here on, ahead of a search.
    if (event->type() == QEvent::Paint) m_query.makeSearchKeysWhenIdle();
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        m_heldRow = index.isValid() ? index.row() : -1;
        m_pressOnMark = index.isValid() && deleteMarkOf(index.row()).contains(mouse->position().toPoint());
        if (m_pressOnMark) m_hold->start();
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool wasHolding = m_hold->isActive();
        m_hold->stop();
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        // A tap on the delete mark does nothing; elsewhere it opens the invoice.
        if (!m_pressOnMark && !wasHolding && index.isValid() && index.row() == m_heldRow)
            Q_EMIT openRequested(index.data(Qt::UserRole).toString());
        m_pressOnMark = false;
        m_heldRow = -1;
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Accounting

#include "moc_AccInvoiceList.cpp"
