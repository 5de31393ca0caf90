#include "accounts/ui/AccountLedger.h"

#include "accounts/AccountRecords.h"
#include "accounts/ui/AccountMovementDialog.h"
#include "accounts/ui/AccountsUi.h"
#include "accounts/ui/NewAccount.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "storage/Jalali.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinTableWidth = 780;
const int kColumnShares[6] = {13, 19, 30, 18, 18, 6};

// Whole units, as the figures show them.
double whole(double value) {
    return DecimalMath::decWhole(value);
}

SignedAmount* amountCell(double value, const QColor& colour, bool plus, const QString& name, qreal size = 14) {
    auto* cell = new SignedAmount(whole(value), {.font = AccountsUi::figureFont(size), .colour = colour}, plus);
    cell->setObjectName(name);
    return cell;
}

} // namespace

AccountLedger::AccountLedger(AccountConfig config, QString tag, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_tag(std::move(tag)) {
    setObjectName(QStringLiteral("AccountLedger"));
    const QColor tone = AccountsUi::tone(m_config);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#titleBar { background: %1; }").arg(ElementStyle::hexWithAlpha(tone, 22)));
    m_bar = new QHBoxLayout(bar);
    m_bar->setContentsMargins(12, 8, 12, 8);
    m_bar->addWidget(new AppBackButton(tone, [this] {
        if (Navigator* nav = PageKit::navigatorOf(this)) nav->pop();
    }));
    m_title = TextBuilders::text(QString(), 18, QFont::Bold, 1);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setColor(tone);
    m_bar->addWidget(m_title, 1);
    QAbstractButton* edit = ButtonBuilders::iconButton(0xF097, QStringLiteral("ویرایش ") + m_config.singular,
                                                       [this] { return AccountsUi::tone(m_config); });
    edit->setObjectName(QStringLiteral("edit"));
    connect(edit, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<Json> found = account()) PageKit::openPage(this, new NewAccount(m_config, *found));
    });
    m_bar->addWidget(edit);
    m_edit = edit;
    page->addWidget(bar);
    auto* holder = new QWidget;
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(0, 0, 0, 0);
    page->addWidget(holder, 1);

    // Transfers name accounts of either kind, so both lists redraw the page.
    for (DataController* controller : {static_cast<DataController*>(&Database::bankCTRL()),
                                       static_cast<DataController*>(&Database::sandoghCTRL())})
        connect(controller, &DataController::changed, this, [this](const QString& key) {
            if (key == QLatin1String("BanksList") || key == QLatin1String("SandoghList")) rebuild();
        });
    rebuild();
}

std::optional<Json> AccountLedger::account() const {
    const JsonHold list = m_config.view();
    if (list.is_array())
        for (const JsonView record : list)
            if (JsonFields::textOf(record, "Tag") == m_tag) return record.toJson();
    return std::nullopt;
}

QString AccountLedger::jalali(qint64 millis) {
    if (millis < 1) return QStringLiteral("—");
    return JalaliDates::formatJalali(Jalali::fromGregorian(QDateTime::fromMSecsSinceEpoch(millis).date()));
}

bool AccountLedger::isLocked(const Json& movement) {
    return !JsonFields::textOf(movement, "RefTag").isEmpty() &&
           !JsonFields::textOf(movement, "Type").startsWith(QLatin1String("transfer"));
}

AccountLedger::Kind AccountLedger::kindOf(const Json& movement, bool dark) {
    const LedgerTones tones = LedgerTones::of();
    const QString type = JsonFields::textOf(movement, "Type");
    const QColor amber = LedgerTones::inTheme(dark).cost();
    const auto counterpart = [&] {
        const std::optional<Json> other = AccountConfig::findAccountByTag(JsonFields::textOf(movement, "CounterpartTag"));
        const QString name = other ? JsonFields::textOf(*other, "Name") : QString();
        return name.isEmpty() ? QStringLiteral("حساب حذف‌شده") : name;
    };
    if (type == QLatin1String("deposit")) return {QStringLiteral("واریز"), 0xF1E5, tones.inflow()};
    if (type == QLatin1String("withdraw")) return {QStringLiteral("برداشت"), 0xF1E1, tones.outflow()};
    if (type == QLatin1String("transfer-in")) return {QStringLiteral("انتقال از ") + counterpart(), 0xE0B5, tones.accent()};
    if (type == QLatin1String("transfer-out")) return {QStringLiteral("انتقال به ") + counterpart(), 0xE0B2, tones.accent()};
    if (type == QLatin1String("expense")) return {QStringLiteral("هزینه"), 0xEF6E, amber};
    if (type == QLatin1String("receipt")) return {QStringLiteral("دریافت"), 0xE0B5, tones.inflow()};
    if (type == QLatin1String("payment")) return {QStringLiteral("پرداخت"), 0xE0B2, amber};
    if (type == QLatin1String("check-clear"))
        return {QStringLiteral("وصول چک"), 0xF0BE, LedgerTones::inTheme(dark).production()};
    if (type == QLatin1String("check-return") || type == QLatin1String("check-bounce"))
        return {QStringLiteral("برگشت چک"), 0xE166, tones.warning()};
    if (type == QLatin1String("opening")) return {QStringLiteral("موجودی اولیه"), 0xF0C6, tones.accent()};
    if (type == QLatin1String("vat-payment")) return {QStringLiteral("پرداخت مالیات"), 0xE84F, tones.outflow()};
    return {type.isEmpty() ? QStringLiteral("تراکنش") : type, 0xE8D4, tones.accent()};
}

std::vector<Json> AccountLedger::rows() const {
    std::vector<Json> moves;
    const std::optional<Json> found = account();
    if (!found) return moves;
    if (found->contains("Movements") && (*found)["Movements"].is_array())
        for (const Json& move : (*found)["Movements"]) moves.push_back(move);
    // Stable: movements created at the same moment keep their stored order.
    std::stable_sort(moves.begin(), moves.end(), [](const Json& a, const Json& b) {
        return JsonFields::numberOf(a, "CreatedAt", 0) < JsonFields::numberOf(b, "CreatedAt", 0);
    });
    Decimal running = DecimalMath::decOf(JsonFields::numberOf(*found, "OpeningBalance", 0));
    for (Json& move : moves) {
        running = running + DecimalMath::decOf(JsonFields::numberOf(move, "Amount", 0));
        move["_after"] = running.toDouble();
    }
    std::reverse(moves.begin(), moves.end());
    return moves;
}

void AccountLedger::rebuild() {
    PageKit::clearLayout(m_body);
    const std::optional<Json> found = account();
    m_edit->setVisible(found.has_value());
    const QString name = found ? JsonFields::textOf(*found, "Name") : QString();
    m_title->setText(name.isEmpty() ? m_config.singular : name);
    if (!found) {
        TextBlock* missing = TextBuilders::mutedText(QStringLiteral("حساب یافت نشد"), 15, 1);
        missing->setObjectName(QStringLiteral("missing"));
        missing->setHorizontalAlignment(Qt::AlignHCenter);
        m_body->addStretch(1);
        m_body->addWidget(missing);
        m_body->addStretch(1);
        return;
    }
    const std::vector<Json> shown = rows();
    const double opening = JsonFields::numberOf(*found, "OpeningBalance", 0);
    Decimal totalIn;
    Decimal totalOut;
    for (const Json& move : shown) {
        const Decimal amount = DecimalMath::decOf(JsonFields::numberOf(move, "Amount", 0));
        if (amount < Decimal())
            totalOut = totalOut - amount;
        else
            totalIn = totalIn + amount;
    }
    const double balance = shown.empty() ? opening : JsonFields::numberOf(shown.front(), "_after", 0);

    PageKit::Column column = AccountsUi::fullColumn(1080);
    column.layout->setSpacing(14);
    column.layout->addWidget(hero(*found, balance));

    auto* actions = new QHBoxLayout;
    const std::tuple<QString, QString, QColor> buttons[] = {
        {QStringLiteral("deposit"), QStringLiteral("واریز"), AccountsUi::inflow()},
        {QStringLiteral("withdraw"), QStringLiteral("برداشت"), AccountsUi::outflow()},
        {QStringLiteral("transfer"), QStringLiteral("انتقال"), AccountsUi::tone(m_config)}};
    for (const auto& [kind, label, colour] : buttons) {
        QPushButton* button = ButtonBuilders::tonalButton(label, colour);
        button->setObjectName(QStringLiteral("action-") + kind);
        connect(button, &QPushButton::clicked, this,
                [this, kind = kind] { showAccountMovementDialog(this, m_config, kind, m_tag); });
        actions->addWidget(button, 1);
    }
    column.layout->addLayout(actions);

    const QString unit = AccountsUi::unitName(AccountsUi::currencyOf(*found));
    auto* figures = new QWidget;
    figures->setObjectName(QStringLiteral("figures"));
    auto* wrap = new WrapLayout(figures);
    const QString inText = AccountsUi::wholeFigure(totalIn);
    const QString outText = AccountsUi::wholeFigure(totalOut);
    const QString openText = AccountsUi::wholeFigure(opening);
    wrap->addWidget(new LedgerStat(QStringLiteral("مجموع ورودی"), inText, unit, 0xF1E5, AccountsUi::inflow(),
                                   inText == QLatin1String("0") ? 0 : 1));
    wrap->addWidget(new LedgerStat(QStringLiteral("مجموع خروجی"), outText, unit, 0xF1E1, AccountsUi::outflow(),
                                   outText == QLatin1String("0") ? 0 : -1));
    wrap->addWidget(new LedgerStat(QStringLiteral("موجودی اولیه"), openText, unit, 0xF0C6, AccountsUi::tone(m_config),
                                   opening < 0 && openText != QLatin1String("0") ? -1 : 0));
    wrap->addWidget(new LedgerStat(QStringLiteral("تعداد تراکنش"), QString::number(shown.size()), QString(), 0xEF6E,
                                   AccountsUi::muted()));
    column.layout->addWidget(figures);

    auto* section = new QHBoxLayout;
    section->addWidget(new IconBox(0xE8D5, AccountsUi::tone(m_config), {.box = 22, .glyphSize = 20}));
    section->addWidget(TextBuilders::text(QStringLiteral("گردش حساب"), 15, QFont::Bold, 1), 1);
    column.layout->addLayout(section);

    QWidget* grid = table(*found, shown, opening);
    auto* sideways = new QScrollArea;
    sideways->setObjectName(QStringLiteral("tableScroll"));
    sideways->setFrameShape(QFrame::NoFrame);
    sideways->setWidgetResizable(true);
    sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideways->setWidget(grid);
    sideways->setMinimumHeight(grid->sizeHint().height() + 16);
    column.layout->addWidget(sideways);
    column.layout->addStretch(1);
    m_body->addWidget(column.scroll);
}

QWidget* AccountLedger::hero(const Json& account, double balance) {
    const QColor tone = AccountsUi::tone(m_config);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("hero"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#hero { background: %1; border: 1px solid %2; border-radius: 18px; }")
                            .arg(ElementStyle::hexWithAlpha(tone, 24), ElementStyle::hexWithAlpha(tone, 80)));
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(18, 16, 18, 16);
    line->addWidget(new IconBox(m_config.icon, tone, {.box = 52, .glyphSize = 28, .tintAlpha = 40, .radius = 14}),
                    0, Qt::AlignTop);
    auto* details = new QVBoxLayout;
    TextBlock* name = TextBuilders::text(JsonFields::textOf(account, "Name"), 18, QFont::Bold, 2);
    name->setObjectName(QStringLiteral("heroName"));
    details->addWidget(name);
    int lines = 0;
    if (m_config.isBank) {
        const std::pair<const char*, QString> fields[] = {{"BankName", QStringLiteral("بانک")},
                                                          {"Branch", QStringLiteral("شعبه")},
                                                          {"AccountNumber", QStringLiteral("شماره حساب")},
                                                          {"CardNumber", QStringLiteral("شماره کارت")},
                                                          {"Sheba", QStringLiteral("شبا")}};
        for (const auto& [key, label] : fields) {
            const QString value = JsonFields::textOf(account, key);
            if (value.isEmpty()) continue;
            TextBlock* detail = TextBuilders::text(label + QStringLiteral(": ") + value, 12, std::nullopt, 1);
            detail->setObjectName(QStringLiteral("detail"));
            detail->setTextFont(AccountsUi::figureFont(12, QFont::Normal));
            details->addWidget(detail);
            ++lines;
        }
    }
    if (lines == 0)
        details->addWidget(TextBuilders::mutedText(
            m_config.isBank ? QStringLiteral("حساب بانکی") : QStringLiteral("صندوق نقدی"), 12, 1));
    line->addLayout(details, 1);
    auto* figure = new QVBoxLayout;
    figure->addWidget(TextBuilders::mutedText(QStringLiteral("موجودی فعلی"), 12, 1));
    const double rounded = whole(balance);
    figure->addWidget(amountCell(balance, rounded < 0 ? AccountsUi::outflow() : AppTheme::current().text(), false,
                                 QStringLiteral("currentBalance"), 28));
    TextBlock* unit = TextBuilders::text(AccountsUi::unitName(AccountsUi::currencyOf(account)), 12, std::nullopt, 1);
    unit->setColor(tone);
    figure->addWidget(unit);
    line->addLayout(figure);
    return card;
}

QWidget* AccountLedger::table(const Json& account, const std::vector<Json>& shown, double opening) {
    const bool dark = AccountsUi::dark();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("movementTable"));
    box->setMinimumWidth(kMinTableWidth);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    for (int c = 0; c < 6; ++c) grid->setColumnStretch(c, kColumnShares[c]);
    const QString headers[6] = {QStringLiteral("تاریخ"), QStringLiteral("نوع"), QStringLiteral("شرح"),
                                QStringLiteral("مبلغ"), QStringLiteral("مانده"), QString()};
    for (int c = 0; c < 6; ++c) {
        TextBlock* head = TextBuilders::mutedText(headers[c], 12, 1);
        head->setHorizontalAlignment(Qt::AlignHCenter);
        grid->addWidget(head, 0, c);
    }
    int row = 1;
    const auto addRow = [&](QList<QWidget*> cells, const QString& name, const QString& tag, std::optional<QColor> tint) {
        auto* band = new QWidget;
        band->setObjectName(name);
        band->setProperty("tag", tag);
        band->setAttribute(Qt::WA_StyledBackground);
        const QColor shade = tint ? *tint : AppTheme::current().text();
        const int alpha = tint ? 26 : (row % 2 == 0 ? 10 : 0);
        band->setStyleSheet(QStringLiteral("#%1 { background: %2; border-bottom: 1px solid %3; }")
                                .arg(name, ElementStyle::hexWithAlpha(shade, alpha), ElementStyle::hexWithAlpha(AppTheme::current().text(), 24)));
        grid->addWidget(band, row, 0, 1, 6);
        for (int c = 0; c < cells.size(); ++c)
            if (cells[c]) grid->addWidget(cells[c], row, c, Qt::AlignCenter);
        grid->setRowMinimumHeight(row, 46);
        ++row;
    };
    for (const Json& move : shown) {
        const Kind kind = kindOf(move, dark);
        const QString date = JsonFields::textOf(move, "Date");
        TextBlock* dateCell = TextBuilders::text(date.isEmpty() ? QStringLiteral("—") : date, 13, std::nullopt, 1);
        dateCell->setTextFont(AccountsUi::figureFont(13, QFont::Normal));
        auto* badge = new LedgerBadge(kind.label, kind.icon, kind.tone, dark);
        badge->setObjectName(QStringLiteral("kind"));
        // A narrow column cuts the label; the whole of it shows on hover.
        badge->setToolTip(kind.label);
        const QString note = JsonFields::textOf(move, "Note");
        TextBlock* noteCell = note.isEmpty() ? TextBuilders::mutedText(QStringLiteral("—"), 13, 1)
                                             : TextBuilders::text(note, 13, std::nullopt, 2);
        const double amount = JsonFields::numberOf(move, "Amount", 0);
        const double after = JsonFields::numberOf(move, "_after", 0);
        QWidget* action = nullptr;
        if (isLocked(move)) {
            auto* lock = new IconBox(0xE899, AccountsUi::muted(), {.box = 22, .glyphSize = 18});
            lock->setObjectName(QStringLiteral("locked"));
            lock->setToolTip(QStringLiteral("این تراکنش از سند اصلی (هزینه، دریافت، پرداخت یا چک) مدیریت می‌شود"));
            action = lock;
        } else {
            const bool transfer = JsonFields::textOf(move, "Type").startsWith(QLatin1String("transfer"));
            QAbstractButton* remove = ButtonBuilders::iconButton(
                0xE92E, transfer ? QStringLiteral("حذف انتقال (از هر دو حساب)") : QStringLiteral("حذف تراکنش"),
                [] { return AccountsUi::outflow(); });
            remove->setObjectName(QStringLiteral("deleteMovement"));
            const Json copy = move;
            connect(remove, &QAbstractButton::clicked, this, [this, copy] { deleteMovement(copy); });
            action = remove;
        }
        addRow({dateCell, badge, noteCell,
                amountCell(amount, whole(amount) < 0 ? AccountsUi::outflow() : AccountsUi::inflow(), true,
                           QStringLiteral("amount")),
                amountCell(after, whole(after) < 0 ? AccountsUi::outflow() : AppTheme::current().text(), false,
                           QStringLiteral("after")),
                action},
               QStringLiteral("movementRow"), JsonFields::textOf(move, "Tag"), std::nullopt);
    }
    if (shown.empty()) {
        auto* none = new QWidget;
        auto* noneLine = new QHBoxLayout(none);
        noneLine->addStretch(1);
        noneLine->addWidget(new IconBox(0xE8D5, AccountsUi::muted(), {.box = 22, .glyphSize = 20}));
        TextBlock* text = TextBuilders::mutedText(QStringLiteral("هنوز تراکنشی ثبت نشده است"), 13, 1);
        text->setObjectName(QStringLiteral("noMovements"));
        noneLine->addWidget(text);
        noneLine->addStretch(1);
        grid->addWidget(none, row++, 0, 1, 6);
    }
    const QColor tone = AccountsUi::tone(m_config);
    TextBlock* openDate = TextBuilders::text(
        jalali(static_cast<qint64>(JsonFields::numberOf(account, "CreateDate", 0))), 13, std::nullopt, 1);
    openDate->setObjectName(QStringLiteral("openingDate"));
    openDate->setTextFont(AccountsUi::figureFont(13, QFont::Normal));
    addRow({openDate, new LedgerBadge(QStringLiteral("موجودی اولیه"), 0xF0C6, tone, dark),
            TextBuilders::mutedText(QStringLiteral("—"), 13, 1), TextBuilders::mutedText(QStringLiteral("—"), 13, 1),
            amountCell(opening, whole(opening) < 0 ? AccountsUi::outflow() : AppTheme::current().text(), false,
                       QStringLiteral("openingBalance")),
            nullptr},
           QStringLiteral("openingRow"), QString(), tone);
    return box;
}

QCoro::Task<void> AccountLedger::deleteMovement(Json movement) {
    const bool transfer = JsonFields::textOf(movement, "Type").startsWith(QLatin1String("transfer"));
    QPointer<AccountLedger> self(this);
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asking = AppDialog::showConfirmDialog(
        this, AccountsUi::tone(m_config), 0xE92E, transfer ? QStringLiteral("حذف انتقال") : QStringLiteral("حذف تراکنش"),
        transfer ? QStringLiteral("این انتقال از هر دو حساب مبدأ و مقصد حذف می‌شود.")
                 : QStringLiteral("این تراکنش حذف و موجودی حساب دوباره محاسبه می‌شود."),
        QStringLiteral("حذف"), options);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    const auto showNotDeleted = [self](const WriteOutcome& outcome) {
        if (!self) return;
        GlassToast::showGlassToast(outcome.reason.isEmpty() ? QStringLiteral("ذخیره نشد") : outcome.reason,
                                   {.caption = QStringLiteral("حذف نشد"), .context = self.data(),
                                    .kind = GlassToastKind::error});
    };
    if (transfer) {
        const WriteOutcome outcome =
            co_await AccountConfig::removeAccountTransfer(JsonFields::textOf(movement, "RefTag"));
        if (!outcome.isDone()) showNotDeleted(outcome);
        co_return;
    }
    QCoro::Task<std::optional<WriteOutcome>> deleting =
        AccountRecords::deleteMovement(m_config, m_tag, JsonFields::textOf(movement, "Tag"));
    const std::optional<WriteOutcome> outcome = co_await std::move(deleting);
    if (outcome && !outcome->isDone()) showNotDeleted(*outcome);
}

#include "moc_AccountLedger.cpp"
