#include "persons/ui/PersonLedgerDialog.h"

#include "auth/UserService.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "persons/PersonRecord.h"
#include "persons/ui/PersonsUiParts.h"
#include "rates/CurrencyConverter.h"
#include "rates/ExchangeRates.h"
#include "rates/ui/CurrencyConversionBanner.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerPill.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <qcoro/qcorosignal.h>

using JsonFields::textOf;

namespace {

QColor kindColour(const QString& kind) {
    const LedgerTones tones = PersonsUi::personsTones();
    if (kind == QStringLiteral("sell_invoice")) return tones.sales();
    if (kind == QStringLiteral("buy_invoice")) return tones.purchases();
    if (kind == QStringLiteral("sell_return") || kind == QStringLiteral("buy_return")) return tones.returns();
    if (kind == QStringLiteral("receipt")) return tones.inflow();
    if (kind == QStringLiteral("payment")) return tones.cost();
    return tones.accent();
}

QString voucherLabel(const QString& type) {
    if (type == QStringLiteral("Cash")) return QStringLiteral("نقدی");
    if (type == QStringLiteral("Check")) return QStringLiteral("چک");
    if (type == QStringLiteral("Transfer")) return QStringLiteral("حواله");
    if (type == QStringLiteral("POS")) return QStringLiteral("پوز");
    return type;
}

QString badgeText(const Json& entry) {
    const QString kind = textOf(entry, "type");
    auto withVoucher = [&](const QString& word) {
        const QString label = voucherLabel(textOf(entry, "voucherType"));
        return label.isEmpty() ? word : word + QLatin1Char(' ') + label;
    };
    QString text;
    if (kind == QStringLiteral("sell_invoice")) text = QStringLiteral("فاکتور فروش");
    else if (kind == QStringLiteral("buy_invoice")) text = QStringLiteral("فاکتور خرید");
    else if (kind == QStringLiteral("sell_return")) text = QStringLiteral("برگشت از فروش");
    else if (kind == QStringLiteral("buy_return")) text = QStringLiteral("برگشت از خرید");
    else if (kind == QStringLiteral("receipt") || kind == QStringLiteral("payment")) {
        text = withVoucher(kind == QStringLiteral("receipt") ? QStringLiteral("دریافت") : QStringLiteral("پرداخت"));
        const QString status = PersonLedger::statusLabel(entry);
        return status.isEmpty() ? text : text + QStringLiteral(" (") + status + QLatin1Char(')');
    }
    else return QStringLiteral("سند");
    return text + QStringLiteral("  #") + JsonFields::anyTextOf(entry, "invoiceID", QStringLiteral("0"));
}

bool isInvoice(const QString& kind) {
    return PersonLedgerDialog::_factorScreen(kind).has_value();
}

const QString kDash = QStringLiteral("—");

QString amountText(double value) {
    return AmountText::formatNumber(value);
}

TextBlock* cell(const QString& text, const char* name, qreal size = 12.5, int weight = QFont::Normal) {
    TextBlock* block = TextBuilders::text(text, size, weight, 2);
    block->setObjectName(QString::fromLatin1(name));
    block->setHorizontalAlignment(Qt::AlignHCenter);
    return block;
}

// The balance column: settled, or the amount with its side's tag.
TextBlock* balanceCell(double value) {
    if (value == 0) {
        TextBlock* block = cell(QStringLiteral("تسویه"), "balance");
        block->setColor(QColor(0x9E, 0x9E, 0x9E));
        return block;
    }
    TextBlock* block = cell(amountText(std::abs(value)) + (value > 0 ? QStringLiteral(" بد") : QStringLiteral(" بس")),
                            "balance", 12.5, QFont::Bold);
    block->setColor(value > 0 ? PersonsUi::personsTones().outflow() : PersonsUi::personsTones().inflow());
    return block;
}

class Pdf {
  public:
    static std::shared_ptr<PersonLedgerDialog::PdfOutput>& current() {
        static std::shared_ptr<PersonLedgerDialog::PdfOutput> output;
        return output;
    }
};

} // namespace

namespace PersonLedgerDialog {

PdfOutput* pdfOutput() {
    return Pdf::current().get();
}

void setPdfOutput(std::shared_ptr<PdfOutput> output) {
    Pdf::current() = std::move(output);
}

InvoicePage& invoicePage() {
    static InvoicePage page = [](const QString&, const QString&) -> QWidget* { return nullptr; };
    return page;
}

std::optional<std::pair<QString, QString>> _factorScreen(const QString& kind) {
    if (kind == QStringLiteral("sell_invoice")) return std::pair{QStringLiteral("AccSell"), QStringLiteral("sell.factor")};
    if (kind == QStringLiteral("buy_invoice")) return std::pair{QStringLiteral("AccBuy"), QStringLiteral("buy.factor")};
    if (kind == QStringLiteral("sell_return"))
        return std::pair{QStringLiteral("AccSellReturn"), QStringLiteral("sell.return")};
    if (kind == QStringLiteral("buy_return")) return std::pair{QStringLiteral("AccBuyReturn"), QStringLiteral("buy.return")};
    return std::nullopt;
}

namespace {

struct Opened {
    enum class Next { close, reopen, openInvoice } next = Next::close;
    bool fullscreen = false;
    Json entry;
};

QCoro::Task<void> printLedger(QPointer<QWidget> where, std::shared_ptr<const LedgerPrint> print) {
    // The program installs the output at start; a dialog shown alone may have none.
    PersonLedgerDialog::PdfOutput* output = PersonLedgerDialog::pdfOutput();
    if (!output) co_return;
    QCoro::Task<bool> printing = output->printPersonLedger(where, *print);
    const bool done = co_await std::move(printing);
    if (!done && where)
        GlassToast::showGlassToast(QStringLiteral("ساخت فایل PDF انجام نشد."),
                                   {.caption = QStringLiteral("خطا"), .context = where, .kind = GlassToastKind::error});
}

// One showing of the dialog; says what should follow it.
QCoro::Task<Opened> showOnce(QWidget* context, const Json& person, const QString& subtitle, bool fullscreen,
                             const PersonLedger::Ledger& ledger, const CurrencyConverter& converter) {
    const QString code = converter.target();
    const QString unit = code == QStringLiteral("IRT") ? QString() : Database::moneyUnitName(code);
    auto state = std::make_shared<Opened>();
    state->fullscreen = fullscreen;

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("personLedger"));
    body->setProperty("fullscreen", fullscreen);
    body->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // The pill and the form toggle.
    auto* head = new QHBoxLayout;
    const QString name = PersonRecord::fullName(person);
    QStringList parts;
    if (!name.isEmpty()) parts << name;
    if (!subtitle.isEmpty()) parts << subtitle;
    TextBlock* sub = TextBuilders::mutedText(parts.join(QStringLiteral("  •  ")), 12.5, 1);
    sub->setObjectName(QStringLiteral("subtitle"));
    head->addWidget(sub, 1);
    const double closing = ledger.closing;
    const QString caption = closing > 0   ? QStringLiteral("مانده بدهکار")
                            : closing < 0 ? QStringLiteral("مانده بستانکار")
                                          : QStringLiteral("وضعیت حساب");
    const QColor pillColour = closing > 0 ? PersonsUi::personsTones().outflow() : closing < 0 ? PersonsUi::personsTones().inflow() : PersonsUi::personsTones().accent();
    auto* pill = new LedgerPill(caption, closing == 0 ? QStringLiteral("تسویه") : amountText(std::abs(closing)),
                                closing == 0 ? QString() : unit, pillColour);
    pill->setObjectName(QStringLiteral("pill"));
    pill->setAccessibleName(caption);
    head->addWidget(pill);
    QPushButton* toggle = ButtonBuilders::textButton(
        fullscreen ? QStringLiteral("خروج از تمام‌صفحه") : QStringLiteral("تمام‌صفحه"), PersonsUi::personsTones().accent());
    toggle->setObjectName(QStringLiteral("fullscreen"));
    head->addWidget(toggle);
    column->addLayout(head);

    auto* banner = new CurrencyConversionBanner(converter, [body, state] {
        state->next = Opened::Next::reopen;
        state->fullscreen = false;
        AppDialog::close(body, QStringLiteral("reopen"));
    });
    column->addWidget(banner);

    const PersonLedger::Figures figures = PersonLedger::figuresOf(ledger);
    auto* stats = new QWidget;
    auto* wrap = new WrapLayout(stats, 10, 10);
    const std::tuple<QString, double, QColor, bool> cards[] = {
        {QStringLiteral("فروش خالص"), figures.netSales, kindColour(QStringLiteral("sell_invoice")), true},
        {QStringLiteral("خرید خالص"), figures.netPurchases, kindColour(QStringLiteral("buy_invoice")), true},
        {QStringLiteral("دریافتی"), figures.received, PersonsUi::personsTones().inflow(), true},
        {QStringLiteral("پرداختی"), figures.paid, kindColour(QStringLiteral("payment")), true},
        {QStringLiteral("تعداد تراکنش"), double(figures.count), QColor(0x9E, 0x9E, 0x9E), false}};
    for (const auto& [label, value, colour, withUnit] : cards)
        wrap->addWidget(new LedgerStat(label, amountText(value), withUnit ? unit : QString(), Glyphs::viewList, colour));
    column->addWidget(stats);

    auto* tableHead = new QHBoxLayout;
    tableHead->addWidget(TextBuilders::text(QStringLiteral("گردش حساب"), 14, QFont::Bold, 1), 1);
    auto* rowsSwitch = new QCheckBox(QStringLiteral("نمایش اقلام فاکتورها"));
    rowsSwitch->setObjectName(QStringLiteral("showRows"));
    tableHead->addWidget(rowsSwitch);
    column->addLayout(tableHead);

    auto* tableHolder = new QVBoxLayout;
    column->addLayout(tableHolder, 1);
    auto expanded = std::make_shared<QSet<QString>>();
    auto redrawTable = std::make_shared<std::function<void()>>();
    // The table redraws itself on a toggle: it holds only a weak handle.
    std::weak_ptr<std::function<void()>> weakRedraw = redrawTable;
    *redrawTable = [tableHolder, rowsSwitch, expanded, weakRedraw, fullscreen, body, state, &ledger] {
        if (QLayoutItem* old = tableHolder->takeAt(0)) {
            old->widget()->hide();
            old->widget()->setObjectName(QString());
            old->widget()->deleteLater();
            delete old;
        }
        _LedgerTable::Inputs inputs;
        inputs.ledger = &ledger;
        inputs.showInvoiceRows = rowsSwitch->isChecked();
        inputs.expanded = *expanded;
        inputs.fullscreen = fullscreen;
        inputs.onToggle = [expanded, weakRedraw, body](QString tag) {
            if (!expanded->remove(tag)) expanded->insert(tag);
            // After the tap: the table that reported it is replaced.
            QMetaObject::invokeMethod(body, [weakRedraw] {
                if (auto redraw = weakRedraw.lock()) (*redraw)();
            }, Qt::QueuedConnection);
        };
        inputs.onOpenInvoice = [body, state](Json entry) {
            state->next = Opened::Next::openInvoice;
            state->entry = std::move(entry);
            AppDialog::close(body, QStringLiteral("invoice"));
        };
        auto* table = new _LedgerTable(std::move(inputs));
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("ledgerScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(table);
        scroll->setMinimumHeight(fullscreen ? 520 : 320);
        tableHolder->addWidget(scroll);
    };
    (*redrawTable)();
    QObject::connect(rowsSwitch, &QCheckBox::toggled, body, [redrawTable] { (*redrawTable)(); });

    QPushButton* close = AppDialogShell::textButton(QStringLiteral("بستن"), PersonsUi::personsTones().accent());
    close->setObjectName(QStringLiteral("ledgerClose"));
    QPushButton* print = AppDialogShell::filledButton(QStringLiteral("چاپ گزارش"), QColor::fromRgba(PersonsUi::kFilled));
    print->setObjectName(QStringLiteral("print"));
    QObject::connect(close, &QPushButton::clicked, body, [body] { AppDialog::close(body); });
    QObject::connect(toggle, &QPushButton::clicked, body, [body, state, fullscreen] {
        state->next = Opened::Next::reopen;
        state->fullscreen = !fullscreen;
        AppDialog::close(body, QStringLiteral("reopen"));
    });
    QPointer<QCheckBox> rowsShown(rowsSwitch);
    // A plain closure that starts the coroutine: what it prints is taken at the press.
    auto runPrint = [body, person, ledger, subtitle, rowsShown] {
        auto print = std::make_shared<LedgerPrint>();
        print->person = person;
        print->ledger = ledger;
        print->groupLabel = subtitle;
        print->showItems = rowsShown && rowsShown->isChecked();
        printLedger(body, std::move(print));
    };
    QObject::connect(print, &QPushButton::clicked, body, [runPrint] { runPrint(); });
    auto* shortcuts = new PageShortcuts(body, {.onPrint = [runPrint] { runPrint(); }}, false);
    shortcuts->setObjectName(QStringLiteral("ledgerShortcuts"));

    const int windowWidth = context && context->window() ? context->window()->width() : 1040;
    QCoro::Task<std::optional<QVariant>> showing = AppDialog::showAppDialog(
        context, PersonsUi::personsTones().accent(), Glyphs::viewList, QStringLiteral("گزارش حساب"), shortcuts,
        {.actions = {close, print}, .maxWidth = fullscreen ? windowWidth : std::min(1040, windowWidth - 48)});
    co_await std::move(showing);
    Opened result = *state;
    co_return result;
}

} // namespace

QCoro::Task<void> showPersonLedgerDialog(QWidget* context, Json person, QString subtitle, bool fullscreen) {
    QPointer<QWidget> caller(context);
    bool full = fullscreen;
    while (caller) {
        // Computed once per showing: the figures stay as they were when it opened.
        CurrencyConverter converter = ExchangeRates::reportConverter();
        const PersonLedger::Ledger ledger = PersonLedger::_buildLedger(person, converter);
        QCoro::Task<Opened> showing = showOnce(caller, person, subtitle, full, ledger, converter);
        const Opened opened = co_await std::move(showing);
        if (opened.next == Opened::Next::close) co_return;
        full = opened.fullscreen;
        if (opened.next == Opened::Next::openInvoice) {
            const auto screen = _factorScreen(textOf(opened.entry, "type"));
            if (!screen || !caller) co_return;
            QPointer<QWidget> page = invoicePage()(screen->first, textOf(opened.entry, "tag"));
            if (!page) continue;
            Navigator* navigator = PageKit::navigatorOf(caller);
            if (!navigator) {
                delete page;
                co_return;
            }
            // The page's own destroyed signal cannot be awaited (the page is
            // gone before a queued resumption): a relay that outlives it
            // passes it on through a public signal.
            auto relay = std::make_unique<QAction>();
            QObject::connect(page.data(), &QObject::destroyed, relay.get(), [action = relay.get()] { action->trigger(); });
            navigator->push(page);
            co_await qCoro(relay.get(), &QAction::triggered);
        }
    }
}

} // namespace PersonLedgerDialog

_LedgerTable::_LedgerTable(Inputs inputs, QWidget* parent) : QWidget(parent), m_inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("ledgerTable"));
    setMinimumWidth(760);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    const int stretches[] = {12, 34, 16, 16, 20};
    for (int c = 0; c < 5; ++c) grid->setColumnStretch(c, stretches[c]);
    grid->setColumnMinimumWidth(5, 40);
    const QString heads[] = {QStringLiteral("تاریخ"), QStringLiteral("شرح"), QStringLiteral("بدهکار"),
                             QStringLiteral("بستانکار"), QStringLiteral("مانده")};
    for (int c = 0; c < 5; ++c) {
        TextBlock* headCell = cell(heads[c], "head", 12, QFont::Bold);
        grid->addWidget(headCell, 0, c);
    }
    const PersonLedger::Ledger& ledger = *m_inputs.ledger;
    int row = 1;
    // Each row's cells sit on a strip so that tests and taps find the row.
    auto addRow = [&](const QString& name, QList<QWidget*> cells, QColor tint = QColor()) {
        auto* strip = new QWidget;
        strip->setObjectName(name);
        strip->setAutoFillBackground(tint.isValid());
        if (tint.isValid()) {
            QPalette palette = strip->palette();
            palette.setColor(QPalette::Window, tint);
            strip->setPalette(palette);
        }
        grid->addWidget(strip, row, 0, 1, 6);
        for (int c = 0; c < cells.size(); ++c)
            if (cells[c]) {
                grid->addWidget(cells[c], row, c);
                cells[c]->setProperty("row", name);
            }
        ++row;
        return strip;
    };
    QColor accentTint = PersonsUi::personsTones().accent();
    accentTint.setAlpha(24);
    if (ledger.opening == 0 && ledger.entries.empty()) {
        auto* empty = TextBuilders::mutedText(QStringLiteral("هیچ تراکنشی برای این شخص ثبت نشده"), 14, 1);
        empty->setObjectName(QStringLiteral("ledgerEmpty"));
        empty->setHorizontalAlignment(Qt::AlignHCenter);
        grid->addWidget(empty, row++, 0, 1, 6);
        grid->setRowStretch(row, 1);
        return;
    }
    double debitTotal = 0, creditTotal = 0;
    if (ledger.opening != 0) {
        TextBlock* desc = cell(QStringLiteral("مانده اول دوره"), "desc", 12.5, QFont::Bold);
        desc->setColor(PersonsUi::personsTones().accent());
        addRow(QStringLiteral("row-opening"),
               {cell(kDash, "date"), desc, cell(ledger.opening > 0 ? amountText(ledger.opening) : kDash, "debit"),
                cell(ledger.opening < 0 ? amountText(-ledger.opening) : kDash, "credit"), balanceCell(ledger.opening)},
               accentTint);
        (ledger.opening > 0 ? debitTotal : creditTotal) += std::abs(ledger.opening);
    }
    int index = 0;
    for (const Json& entry : ledger.entries) {
        const QString kind = textOf(entry, "type");
        const QString tag = textOf(entry, "tag");
        const double amount = JsonFields::numberOf(entry, "amount");
        const bool debit = PersonLedger::_isDebit(kind);
        const bool moves = PersonLedger::movesMoney(entry);
        if (moves) (debit ? debitTotal : creditTotal) += amount;
        const bool invoice = isInvoice(kind);
        const bool rowsShown = invoice && (m_inputs.showInvoiceRows || m_inputs.expanded.contains(tag));
        auto* desc = new QWidget;
        desc->setObjectName(QStringLiteral("desc"));
        auto* descColumn = new QVBoxLayout(desc);
        descColumn->setContentsMargins(0, 0, 0, 0);
        descColumn->setSpacing(1);
        auto* badge = new LedgerBadge(badgeText(entry) + (invoice && !m_inputs.showInvoiceRows ? (rowsShown ? QStringLiteral(" ▴") : QStringLiteral(" ▾")) : QString()),
                                      invoice ? Glyphs::viewList : Glyphs::accountBalanceWallet, kindColour(kind));
        badge->setObjectName(QStringLiteral("badge"));
        descColumn->addWidget(badge, 0, Qt::AlignHCenter);
        if (entry.contains("originalUnit")) {
            TextBlock* original = TextBuilders::mutedText(
                amountText(JsonFields::numberOf(entry, "originalAmount")) + QLatin1Char(' ') +
                    Database::moneyUnitName(textOf(entry, "originalUnit")),
                10.5, 1);
            original->setObjectName(QStringLiteral("original"));
            original->setHorizontalAlignment(Qt::AlignHCenter);
            descColumn->addWidget(original);
        }
        if (!moves) {
            // The cheque's amount, kept out of the columns that add up.
            TextBlock* held = TextBuilders::mutedText(amountText(amount) + QStringLiteral(" — بدون اثر در مانده"), 10.5, 1);
            held->setObjectName(QStringLiteral("noEffect"));
            held->setHorizontalAlignment(Qt::AlignHCenter);
            descColumn->addWidget(held);
        }
        TextBlock* debitCell =
            cell(debit && moves ? amountText(amount) : kDash, "debit", 12.5, debit && moves ? QFont::Bold : QFont::Normal);
        if (debit && moves) debitCell->setColor(PersonsUi::personsTones().outflow());
        TextBlock* creditCell =
            cell(!debit && moves ? amountText(amount) : kDash, "credit", 12.5, !debit && moves ? QFont::Bold : QFont::Normal);
        if (!debit && moves) creditCell->setColor(PersonsUi::personsTones().inflow());
        QWidget* action = nullptr;
        const auto screen = PersonLedgerDialog::_factorScreen(kind);
        if (screen && !tag.isEmpty() && UserService::can(screen->second)) {
            QAbstractButton* open = ButtonBuilders::iconButton(Glyphs::arrowForward, QStringLiteral("باز کردن فاکتور"),
                                                               [kind] { return kindColour(kind); });
            open->setObjectName(QStringLiteral("openInvoice"));
            connect(open, &QAbstractButton::clicked, this, [this, entry] {
                if (m_inputs.onOpenInvoice) m_inputs.onOpenInvoice(entry);
            });
            action = open;
        }
        QColor tint;
        if (rowsShown) {
            tint = kindColour(kind);
            tint.setAlpha(28);
        } else if (index % 2 == 1) {
            tint = AppTheme::current().text();
            tint.setAlpha(10);
        }
        QWidget* strip = addRow(QStringLiteral("row-entry-%1").arg(index),
                                {cell(PersonLedger::_jalali(static_cast<std::int64_t>(JsonFields::numberOf(entry, "date"))), "date"),
                                 desc, debitCell, creditCell, balanceCell(JsonFields::numberOf(entry, "balanceAfter")), action},
                                tint);
        if (invoice && !m_inputs.showInvoiceRows) {
            m_toggles.insert(strip, tag);
            m_toggles.insert(desc, tag);
            strip->installEventFilter(this);
            desc->installEventFilter(this);
            strip->setCursor(Qt::PointingHandCursor);
        }
        if (rowsShown) {
            int itemIndex = 0;
            for (const PersonLedger::ItemLine& item : PersonLedger::_itemLines(ledger, entry)) {
                const Json& line = item.row;
                QString product = textOf(line, "Product", kDash);
                if (product.isEmpty()) product = kDash;
                const QString unitCode = JsonFields::anyTextOf(line, "Unit");
                QString text = product + QStringLiteral("   ") +
                               amountText(JsonFields::numberOf(line, "Quantity")) + QLatin1Char(' ') +
                               Database::unitLabel(unitCode);
                // Rows keep their note as "Note" (older ones as "note").
                QString note = textOf(line, "Note");
                if (note.isEmpty()) note = textOf(line, "note");
                if (!note.isEmpty()) text += QStringLiteral("  •  ") + note;
                const double price = item.price;
                TextBlock* d = cell(debit ? amountText(price) : QString(), "debit", 11.5);
                TextBlock* c = cell(debit ? QString() : amountText(price), "credit", 11.5);
                d->setColor(QColor(0x9E, 0x9E, 0x9E));
                c->setColor(QColor(0x9E, 0x9E, 0x9E));
                addRow(QStringLiteral("row-item-%1-%2").arg(index).arg(itemIndex++),
                       {cell(QString(), "date"), cell(text, "desc", 11.5), d, c, cell(QString(), "balance")});
            }
        }
        ++index;
    }
    TextBlock* totalDesc = cell(QStringLiteral("جمع ستون‌ها"), "desc", 12.5, QFont::Bold);
    totalDesc->setColor(PersonsUi::personsTones().accent());
    addRow(QStringLiteral("row-totals"),
           {cell(QString(), "date"), totalDesc, cell(debitTotal > 0 ? amountText(debitTotal) : kDash, "debit", 12.5, QFont::Bold),
            cell(creditTotal > 0 ? amountText(creditTotal) : kDash, "credit", 12.5, QFont::Bold), balanceCell(ledger.closing)},
           accentTint);
    grid->setRowStretch(row, 1);
}

bool _LedgerTable::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && m_toggles.contains(watched)) {
        if (m_inputs.onToggle) m_inputs.onToggle(m_toggles.value(watched));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_PersonLedgerDialog.cpp"
