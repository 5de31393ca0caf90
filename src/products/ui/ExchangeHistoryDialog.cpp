#include "products/ui/ExchangeHistoryDialog.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "platform/Clock.h"
#include "products/ExchangeHistory.h"
#include "products/ProductList.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerHeader.h"
#include "widgets/LedgerPill.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/SidewaysScroll.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Lays out the row holding the watched button again the moment the button
// changes size.
class FooterRelayout final : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize)
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->parentWidget())
                if (QLayout* layout = widget->parentWidget()->layout()) layout->activate();
        return false;
    }
};
} // namespace

namespace {

using ExchangeHistory::HistoryRow;
using ExchangeHistory::Kind;

QColor accent() {
    return QColor::fromRgba(AppTheme::current().isDark() ? 0xFFC4B8E8 : 0xFF604E94);
}
QColor kindTone(Kind kind) {
    const LedgerTones tones = LedgerTones::of();
    switch (kind) {
    case Kind::sell: return tones.sales();
    case Kind::buy: return tones.purchases();
    case Kind::sellReturn:
    case Kind::buyReturn: return tones.returns();
    case Kind::other: return accent();
    case Kind::production: return tones.production();
    case Kind::consumption: return tones.cost();
    }
    return accent();
}
QLabel* cellText(const QString& text, bool bold = false, const QColor& colour = {}, int size = 12) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QString css = QStringLiteral("font-size: %1px;").arg(size);
    if (bold) css += QStringLiteral(" font-weight: bold;");
    if (colour.isValid()) css += QStringLiteral(" color: %1;").arg(colour.name());
    l->setStyleSheet(css);
    return l;
}
QLabel* dash() {
    return cellText(QStringLiteral("—"), false, Database::mutedText());
}
QString digits(const QString& text) {
    return AmountText::localizeDigits(text);
}
QWidget* money(const std::optional<double>& value, bool zeroAsDash = false, bool bold = false) {
    if (!value || (zeroAsDash && *value == 0)) return dash();
    return cellText(digits(AmountText::formatNumber(*value)), bold);
}

constexpr int kWeights[10] = {13, 22, 17, 11, 9, 15, 15, 12, 17, 8};

// A row of ten cells sharing the width by the weights.
QWidget* cells(const QList<QWidget*>& items, const QString& style = {}) {
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("historyRow"));
    if (!style.isEmpty()) row->setStyleSheet(style);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 6, 6, 6);
    line->setSpacing(4);
    for (int i = 0; i < 10; ++i) {
        QWidget* item = i < items.size() && items[i] ? items[i] : new QWidget;
        item->setMinimumWidth(0);
        QSizePolicy policy = item->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        item->setSizePolicy(policy);
        line->addWidget(item, kWeights[i]);
    }
    return row;
}

ExchangeReportPrinter*& installedPrinter() {
    static ExchangeReportPrinter* printer = nullptr;
    return printer;
}

} // namespace

ExchangeReportPrinter* ExchangeReportPrinter::installed() {
    return installedPrinter();
}

void ExchangeReportPrinter::install(ExchangeReportPrinter* printer) {
    installedPrinter() = printer;
}

ExchangeHistoryView::ExchangeHistoryView(Json product, QWidget* parent) : QWidget(parent), m_product(std::move(product)) {
    setObjectName(QStringLiteral("exchangeHistory"));
    setLayoutDirection(Qt::RightToLeft);
    const QString unit = JsonFields::textOf(m_product, "Unit");
    const Json& units = Database::theUnits();
    m_unitName = units.contains(unit.toStdString()) ? JsonFields::textOf(units[unit.toStdString()], "NamePr") : QString();
    auto* content = new QWidget;
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
    auto* shortcuts = new PageShortcuts(content, {.onPrint = [this] { printReport(); }});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(shortcuts);
    setMinimumHeight(520);
    rebuild();
}

int ExchangeHistoryView::heightForWidth(int width) const {
    return std::max(QWidget::heightForWidth(width), minimumHeight());
}

void ExchangeHistoryView::rebuild() {
    PageKit::clearLayout(m_layout);
    const LedgerTones tones = LedgerTones::of(QColor::fromRgba(0xFF604E94), QColor::fromRgba(0xFFC4B8E8));
    const std::vector<HistoryRow> rows = ExchangeHistory::rows(m_product, Clock::current().nowMillis());
    const ExchangeHistory::Figures figures = ExchangeHistory::figures(m_product, rows);
    const double stock = m_product.contains("Stock") ? Database::quantityDec(m_product["Stock"]).toDouble() : 0;
    auto* pill = new LedgerPill(QStringLiteral("موجودی فعلی"), digits(AmountText::formatNumber(stock)), m_unitName, accent());
    pill->setObjectName(QStringLiteral("currentStock"));
    m_layout->addWidget(new LedgerHeader(Glyphs::schedule, QStringLiteral("تاریخچه تبادل"), JsonFields::textOf(m_product, "Name"), accent(), pill, 1));

    auto* stats = new QWidget;
    stats->setObjectName(QStringLiteral("historyStats"));
    auto* wrap = new WrapLayout(stats);
    wrap->addWidget(new LedgerStat(QStringLiteral("ورودی"), digits(AmountText::formatNumber(figures.in)), m_unitName, Glyphs::arrowDownward, tones.inflow(), figures.in != 0 ? 1 : 0));
    wrap->addWidget(new LedgerStat(QStringLiteral("خروجی"), digits(AmountText::formatNumber(figures.out)), m_unitName, Glyphs::arrowUpward, tones.outflow(), figures.out != 0 ? -1 : 0));
    wrap->addWidget(new LedgerStat(QStringLiteral("موجودی اول دوره"), digits(AmountText::formatNumber(figures.opening)), m_unitName, Glyphs::database, accent()));
    wrap->addWidget(new LedgerStat(QStringLiteral("تعداد تراکنش"), digits(AmountText::formatNumber(figures.count)), QString(), Glyphs::viewList, Database::mutedText()));
    m_layout->addWidget(stats);

    // The audit bar.
    auto* audit = new QFrame;
    audit->setObjectName(QStringLiteral("auditBar"));
    auto* auditRow = new QHBoxLayout(audit);
    QLabel* auditText;
    if (!ExchangeHistory::invoicesOpen()) {
        auditText = cellText(QStringLiteral("فاکتورهای خرید و فروش باز نیستند؛ ردیف‌ها بررسی نشدند."), true, Database::mutedText());
        audit->setStyleSheet(QStringLiteral("#auditBar { border-radius: 12px; background: %1; }").arg(ElementStyle::hexWithAlpha(Database::mutedText(), 30)));
    } else if (figures.problems == 0) {
        auditText = cellText(QStringLiteral("✓  همه ردیف‌ها با فاکتورهایشان هماهنگ هستند"), true, tones.inflow());
        audit->setStyleSheet(QStringLiteral("#auditBar { border-radius: 12px; background: %1; }").arg(ElementStyle::hexWithAlpha(tones.inflow(), 30)));
    } else {
        const QColor warning = tones.warning();
        auditText = cellText(digits(AmountText::formatNumber(figures.problems)) + QStringLiteral(" ردیف به فاکتوری اشاره می‌کند که دیگر وجود ندارد"), true, warning);
        audit->setStyleSheet(QStringLiteral("#auditBar { border-radius: 12px; background: %1; }").arg(ElementStyle::hexWithAlpha(warning, 30)));
    }
    auditText->setObjectName(QStringLiteral("auditText"));
    auditText->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    auditRow->addWidget(auditText, 1);
    if (ExchangeHistory::invoicesOpen() && figures.problems > 0) {
        auto* all = ButtonBuilders::textButton(QStringLiteral("حذف همه"), tones.outflow());
        all->setObjectName(QStringLiteral("deleteAll"));
        connect(all, &QPushButton::clicked, this, [this] { askDeleteAll(); });
        auditRow->addWidget(all);
    }
    m_layout->addWidget(audit);

    // The table.
    auto* table = new QWidget;
    auto* tableColumn = new QVBoxLayout(table);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(0);
    QList<QWidget*> heads;
    for (const char* title : {"تاریخ", "نوع", "طرف حساب", "تعداد", "واحد", "قیمت واحد", "قیمت کل", "تخفیف", "قیمت نهایی", ""})
        heads << cellText(QString::fromUtf8(title), true);
    tableColumn->addWidget(cells(heads, QStringLiteral("#historyRow { border-bottom: 1px solid %1; }").arg(LedgerTones::line(AppTheme::current()).name())));
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    if (rows.empty()) {
        auto* empty = cellText(QStringLiteral("هنوز هیچ تبادل یا تولیدی برای این کالا ثبت نشده"), false, Database::mutedText(), 14);
        empty->setObjectName(QStringLiteral("historyEmpty"));
        empty->setMinimumHeight(120);
        listColumn->addWidget(empty);
    }
    for (int i = 0; i < int(rows.size()); ++i) {
        const HistoryRow& row = rows[i];
        QList<QWidget*> items;
        items << cellText(digits(row.date));
        auto* kindBox = new QWidget;
        auto* kindColumn = new QVBoxLayout(kindBox);
        kindColumn->setContentsMargins(0, 0, 0, 0);
        QString kindText = row.kindLabel;
        if (!row.invoiceNumber.isEmpty()) kindText += QStringLiteral("  #") + digits(row.invoiceNumber);
        auto* chip = cellText(kindText, true, kindTone(row.kind), 11);
        chip->setObjectName(QStringLiteral("kindChip"));
        chip->setStyleSheet(chip->styleSheet() + QStringLiteral(" background: %1; border-radius: 8px; padding: 2px 6px;").arg(ElementStyle::hexWithAlpha(kindTone(row.kind), 34)));
        kindColumn->addWidget(chip);
        if (row.problem) {
            auto* problem = cellText(*row.problem, false, tones.outflow(), 10);
            problem->setObjectName(QStringLiteral("problemText"));
            kindColumn->addWidget(problem);
        }
        items << kindBox;
        items << (row.person.isEmpty() ? static_cast<QWidget*>(dash()) : cellText(row.person));
        QString quantity = AmountText::formatShown(row.quantity);
        if (row.quantity > 0) quantity.prepend(QLatin1Char('+'));
        auto* q = cellText(quantity, true, row.quantity >= 0 ? tones.inflow() : tones.outflow());
        q->setObjectName(QStringLiteral("quantity"));
        items << q;
        items << (row.unitName.isEmpty() ? static_cast<QWidget*>(dash()) : cellText(row.unitName));
        items << money(row.price) << money(row.totalPrice) << money(row.discount, true);
        auto* finalBox = new QWidget;
        auto* finalColumn = new QVBoxLayout(finalBox);
        finalColumn->setContentsMargins(0, 0, 0, 0);
        finalColumn->addWidget(money(row.finalPrice, false, true));
        const QString currency = Database::normalizeMoneyUnit(row.currency);
        if (row.finalPrice && !row.currency.isEmpty() && currency != QStringLiteral("IRT"))
            finalColumn->addWidget(cellText(Database::moneyUnitName(currency), false, Database::mutedText(), 10));
        items << finalBox;
        QWidget* status;
        if (row.problem) {
            auto* remove = new QToolButton;
            remove->setObjectName(QStringLiteral("removeEntry"));
            remove->setText(QStringLiteral("⊖"));
            remove->setToolTip(QStringLiteral("حذف ردیف — ") + *row.problem);
            remove->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(tones.outflow().name()));
            remove->setAutoRaise(true);
            const int index = *row.entryIndex;
            connect(remove, &QToolButton::clicked, this, [this, index] { deleteEntry(index); });
            status = remove;
        } else if (row.entryIndex) {
            status = cellText(QStringLiteral("✓"), true, tones.inflow(), 16);
            status->setToolTip(QStringLiteral("سالم"));
        } else {
            status = cellText(QStringLiteral("⚙"), true, kindTone(row.kind), 14);
            status->setToolTip(row.kindLabel);
        }
        items << status;
        QString style;
        if (row.problem)
            style = QStringLiteral("#historyRow { background: %1; border-right: 3px solid %2; }").arg(ElementStyle::hexWithAlpha(tones.outflow(), 24), tones.outflow().name());
        else if (i % 2 == 1)
            style = QStringLiteral("#historyRow { background: %1; }").arg(ElementStyle::hexWithAlpha(accent(), 14));
        QWidget* line = cells(items, style);
        line->setProperty("entryIndex", row.entryIndex ? QVariant(*row.entryIndex) : QVariant());
        listColumn->addWidget(line);
    }
    listColumn->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    tableColumn->addWidget(scroll, 1);
    // The opening row.
    QString created = QStringLiteral("—");
    if (m_product.contains("CreatedAt") && m_product["CreatedAt"].is_number())
        created = digits(JalaliDates::formatJalali(Jalali::fromGregorian(
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(m_product["CreatedAt"].get<double>())).toLocalTime().date())));
    auto* opening = cells({cellText(created), cellText(QStringLiteral("موجودی اول دوره"), true, accent()), nullptr,
                           cellText(digits(AmountText::formatNumber(figures.opening)), true, accent()),
                           m_unitName.isEmpty() ? static_cast<QWidget*>(dash()) : cellText(m_unitName)},
                          QStringLiteral("#historyRow { background: %1; }").arg(ElementStyle::hexWithAlpha(accent(), 30)));
    opening->setObjectName(QStringLiteral("openingRow"));
    tableColumn->addWidget(opening);
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("timeline"));
    frame->setStyleSheet(QStringLiteral("#timeline { border: 1px solid %1; border-radius: 14px; }").arg(LedgerTones::line(AppTheme::current()).name()));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(new SidewaysScroll(table, 980));
    m_layout->addWidget(frame, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(16);
    footer->addStretch(1);
    auto* close = ButtonBuilders::textButton(QStringLiteral("بستن"), accent());
    close->setObjectName(QStringLiteral("closeHistory"));
    connect(close, &QPushButton::clicked, this, [close] { AppDialog::close(close); });
    auto* print = ButtonBuilders::filledShortcutButton(QStringLiteral("چاپ گزارش"), QStringLiteral("P"), accent());
    print->setObjectName(QStringLiteral("printReport"));
    // The button's size follows its caption and its key chip, which shows
    // once the window is wide enough: the footer is laid out again as soon as
    // it grows, not an event later, so it never stands over the close button.
    print->installEventFilter(new FooterRelayout(print));
    connect(print, &QPushButton::clicked, this, [this] { printReport(); });
    footer->addWidget(close);
    footer->addWidget(print);
    m_layout->addLayout(footer);
    emit rebuilt();
}

void ExchangeHistoryView::deleteEntry(int entryIndex) {
    if (!ExchangeHistory::invoicesOpen() || !m_product.contains("Exchange") || !m_product["Exchange"].is_array()) return;
    const Json& entries = m_product["Exchange"];
    if (entryIndex < 0 || entryIndex >= int(entries.size())) return;
    m_pending.push_back({entries[entryIndex]});
    drain();
}

void ExchangeHistoryView::deleteAllOrphans() {
    if (!ExchangeHistory::invoicesOpen() || !m_product.contains("Exchange") || !m_product["Exchange"].is_array()) return;
    const QString tag = JsonFields::textOf(m_product, "Tag");
    std::vector<Json> orphans;
    for (const Json& entry : m_product["Exchange"])
        if (entry.is_object() && ExchangeHistory::auditEntry(entry, tag)) orphans.push_back(entry);
    if (orphans.empty()) return;
    m_pending.push_back(std::move(orphans));
    drain();
}

QCoro::Task<void> ExchangeHistoryView::askDeleteAll() {
    QPointer<ExchangeHistoryView> self(this);
    const std::vector<HistoryRow> rows = ExchangeHistory::rows(m_product, Clock::current().nowMillis());
    const int problems = ExchangeHistory::figures(m_product, rows).problems;
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asked = AppDialog::showConfirmDialog(
        this, accent(), Glyphs::deleteIcon, QStringLiteral("حذف ردیف‌های مشکل‌دار"),
        digits(AmountText::formatNumber(problems)) + QStringLiteral(" ردیف که فاکتورشان دیگر وجود ندارد پاک می‌شود و موجودی دوباره محاسبه می‌شود."),
        QStringLiteral("حذف همه"), options);
    const bool confirmed = co_await std::move(asked);
    if (confirmed && self) deleteAllOrphans();
}

// One removal at a time: each starts from the live record the previous one left.
QCoro::Task<void> ExchangeHistoryView::drain() {
    if (m_writing) co_return;
    m_writing = true;
    QPointer<ExchangeHistoryView> self(this);
    const QString tag = JsonFields::textOf(m_product, "Tag");
    while (self && !m_pending.empty()) {
        std::vector<Json> entries = std::move(m_pending.front());
        m_pending.pop_front();
        QCoro::Task<std::optional<WriteOutcome>> removing = ExchangeHistory::removeEntries(tag, std::move(entries));
        const std::optional<WriteOutcome> outcome = co_await std::move(removing);
        if (!self) co_return;
        if (outcome && !outcome->isDone())
            GlassToast::showGlassToast(outcome->reason, {.caption = QStringLiteral("ذخیره نشد"), .context = this,
                                                         .icon = std::nullopt, .kind = GlassToastKind::warning});
        if (const std::optional<Json> live = Database::productByTag(tag)) m_product = *live;
        rebuild();
    }
    if (!self) co_return;
    m_writing = false;
    emit writesDone();
}

void ExchangeHistoryView::printReport() {
    // Installed at start; a page shown alone may have none.
    if (ExchangeReportPrinter* printer = ExchangeReportPrinter::installed()) printer->printReport(this, m_product);
}

namespace ExchangeHistory {

void showProductExchangeHistory(QWidget* context, const Json& product) {
    // The product as it stands now in the live list.
    const std::optional<Json> live = Database::productByTag(JsonFields::textOf(product, "Tag"));
    auto* view = new ExchangeHistoryView(live ? *live : product);
    AppDialogShellOptions options;
    options.maxWidth = 1120;
    AppDialog::showAppDialog(context, accent(), Glyphs::schedule, QStringLiteral("تاریخچه تبادل"), view, options);
}

} // namespace ExchangeHistory

#include "moc_ExchangeHistoryDialog.cpp"
