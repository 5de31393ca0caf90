#include "vouchers/ui/CheckbookList.h"

#include "accounts/AccountConfig.h"
#include "accounts/ui/AccountSearchMenu.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "invoice/ui/PersonSearchField.h"
#include "storage/Jalali.h"
#include "vouchers/CheckBook.h"
#include "vouchers/VoucherBooks.h"
#include "vouchers/VoucherRecords.h"
#include "vouchers/ui/NewTransfer.h"
#include "vouchers/ui/VouchersUi.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/SignedAmount.h"
#include "widgets/SortMenuButton.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

using JsonFields::anyTextOf;
using JsonFields::textOf;

namespace {

const char* const kStatuses[] = {"pending", "cleared", "bounced", "endorsed", "void"};

QColor endorsedTone() { return QColor::fromRgb(VouchersUi::dark() ? 0xCE93D8 : 0x8E24AA); }
QColor dueSoonTone() { return QColor::fromRgb(VouchersUi::dark() ? 0xFFD54F : 0xF9A825); }
QColor inflow() { return LedgerTones::of().inflow(); }
QColor outflow() { return LedgerTones::of().outflow(); }

char32_t statusIcon(const QString& status) {
    if (status == QLatin1String("cleared")) return Glyphs::checkCircle;
    if (status == QLatin1String("bounced")) return Glyphs::error;
    if (status == QLatin1String("endorsed")) return Glyphs::arrowForward;
    if (status == QLatin1String("void")) return Glyphs::close;
    return Glyphs::schedule;
}

bool received(const Json& cheque) { return textOf(cheque, "_direction") != QLatin1String("Payment"); }

QString today() { return JalaliDates::formatJalali(Jalali::today()); }

} // namespace

QColor checkStatusTone(const QString& status) {
    if (status == QLatin1String("cleared")) return inflow();
    if (status == QLatin1String("bounced")) return outflow();
    if (status == QLatin1String("endorsed")) return endorsedTone();
    if (status == QLatin1String("void")) return VouchersUi::muted();
    return VouchersUi::checksTone();
}

_CheckCard::_CheckCard(const Json& row, const QString& statusLine, std::function<void()> onTap, bool phone,
                       QWidget* parent)
    : QWidget(parent), m_row(row), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("check-row-") + textOf(row, "_direction") + QLatin1Char('-') + textOf(row, "voucherTag"));
    const QString status = Vouchers::checkStatusOf(row);
    const bool in = received(row);
    const QColor direction = in ? inflow() : outflow();
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(12);
    line->addWidget(new IconBox(in ? Glyphs::arrowDownward : Glyphs::arrowUpward, direction,
                                {.box = phone ? 32.0 : 44.0, .glyphSize = 22, .tintAlpha = 36, .radius = 10}));
    auto* middle = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    const QString person = anyTextOf(row, "personName");
    // At a phone's width the name takes a line of its own, above the badges:
    // beside them both were cut to a few letters.
    TextBlock* name =
        TextBuilders::text(person.isEmpty() ? QStringLiteral("(بدون نام)") : person, 15, QFont::Bold, phone ? 2 : 1);
    name->setObjectName(QStringLiteral("name"));
    if (phone) middle->addWidget(name);
    else head->addWidget(name);
    head->addWidget(new LedgerBadge(CheckEngine::statusLabel(status), statusIcon(status), checkStatusTone(status)));
    if (status == QLatin1String("pending")) {
        if (const std::optional<int> days = checkDaysToDue(row)) {
            if (*days < 0) m_due = QStringLiteral("سررسید گذشته — ") + CheckBook::dueWords(*days);
            else if (*days <= 7) m_due = CheckBook::dueWords(*days);
            if (!m_due.isEmpty())
                head->addWidget(new LedgerBadge(m_due, Glyphs::schedule,
                                                *days < 0 ? LedgerTones::of().warning() : dueSoonTone()));
        }
    }
    head->addStretch(1);
    middle->addLayout(head);
    QStringList info{QStringLiteral("چک ") + anyTextOf(row, "id")};
    if (!anyTextOf(row, "bank").isEmpty()) info << anyTextOf(row, "bank");
    info << QStringLiteral("سررسید ") + anyTextOf(row, "date");
    middle->addWidget(TextBuilders::mutedText(info.join(QStringLiteral("   •   ")), 12, phone ? 2 : 1));
    if (!statusLine.isEmpty()) {
        TextBlock* state = TextBuilders::text(statusLine, 12, QFont::DemiBold, phone ? 2 : 1);
        state->setObjectName(QStringLiteral("statusLine"));
        state->setColor(checkStatusTone(status));
        middle->addWidget(state);
    }
    line->addLayout(middle, 1);
    auto* money = new QVBoxLayout;
    money->addWidget(TextBuilders::mutedText(QStringLiteral("مبلغ"), 11, 1));
    const double amount = CheckEngine::checkAmount(row);
    QFont figureFont(QStringLiteral("IRANSansXBoldFaNum"));
    figureFont.setPixelSize(phone ? 16 : 20);
    figureFont.setStrikeOut(status == QLatin1String("void"));
    auto* figure = new SignedAmount(in ? amount : -amount,
                                    {.font = figureFont,
                                     .colour = status == QLatin1String("void") ? VouchersUi::muted() : direction},
                                    true);
    figure->setObjectName(QStringLiteral("amount"));
    money->addWidget(figure);
    money->addWidget(TextBuilders::mutedText(Database::moneyUnitName(CheckBook::currencyOf(row)), 11, 1));
    line->addLayout(money);
    setMinimumHeight(76);
}

void _CheckCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
}

void _CheckCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tone = checkStatusTone(Vouchers::checkStatusOf(m_row));
    painter.setBrush(ElementStyle::withAlpha(tone, 16));
    painter.setPen(QPen(ElementStyle::withAlpha(tone, 110), 1.2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
}

CheckbookList::CheckbookList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CheckbookList"));
    setLayoutDirection(Qt::RightToLeft);
    installDialogs();
    const VouchersUi::ListFrame frame = VouchersUi::mountListFrame(
        this, QStringLiteral("جستجو در نام، شماره چک، بانک یا تاریخ..."),
        [this] { _newCheck(QStringLiteral("Receipt")); });
    m_bar = frame.bar;
    m_barRow = frame.barRow;
    m_body = frame.body;
    m_search = frame.search;
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text;
        redraw();
    });
    connect(&Database::transferCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("ReceiptList") || key == QLatin1String("PaymentList")) redraw();
    });
    m_fab = VouchersUi::floatingButton(this, QStringLiteral("چک جدید"), VouchersUi::checksTone());
    connect(m_fab, &QPushButton::clicked, this, [this] { _pickNewCheckKind(); });
    redraw();
}

void CheckbookList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wasPhone = m_fab && !m_fab->isHidden();
    placeFab();
    if (m_fab && wasPhone != !m_fab->isHidden()) redraw();
}

void CheckbookList::placeFab() {
    VouchersUi::placeFloating(m_fab, this, LedgerUi::isPhoneWidth(this));
}

void CheckbookList::_pickNewCheckKind() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setLayoutDirection(Qt::RightToLeft);
    QAction* got = menu->addAction(ElementStyle::glyphIcon(Glyphs::arrowDownward, inflow(), 20), QStringLiteral("چک دریافتی"));
    got->setObjectName(QStringLiteral("kind-Receipt"));
    got->setToolTip(QStringLiteral("چکی که از کسی می‌گیرید"));
    connect(got, &QAction::triggered, this, [this] { _newCheck(QStringLiteral("Receipt")); });
    QAction* paid = menu->addAction(ElementStyle::glyphIcon(Glyphs::arrowUpward, outflow(), 20), QStringLiteral("چک پرداختی"));
    paid->setObjectName(QStringLiteral("kind-Payment"));
    paid->setToolTip(QStringLiteral("چکی که به کسی می‌دهید"));
    connect(paid, &QAction::triggered, this, [this] { _newCheck(QStringLiteral("Payment")); });
    const QPoint at = m_fab && m_fab->isVisible() ? m_fab->mapToGlobal(QPoint(0, 0)) : mapToGlobal(rect().center());
    menu->popup(at - QPoint(0, menu->sizeHint().height()));
}

QStringList CheckbookList::actionKeys(const Json& cheque) {
    const QString status = Vouchers::checkStatusOf(cheque);
    if (status == QLatin1String("pending")) {
        QStringList keys{QStringLiteral("clear")};
        if (received(cheque)) keys << QStringLiteral("endorse");
        keys << QStringLiteral("void");
        return keys;
    }
    if (status == QLatin1String("endorsed")) return {QStringLiteral("revertEndorse")};
    if (status == QLatin1String("bounced")) return {QStringLiteral("revertReturn")};
    if (status == QLatin1String("cleared")) return {QStringLiteral("return"), QStringLiteral("void")};
    return {};
}

QString CheckbookList::actionLabel(const QString& key) {
    if (key == QLatin1String("clear")) return QStringLiteral("وصول چک");
    if (key == QLatin1String("endorse")) return QStringLiteral("خرج به شخص دیگر");
    if (key == QLatin1String("void")) return QStringLiteral("باطل کردن");
    if (key == QLatin1String("revertEndorse")) return QStringLiteral("لغو خرج");
    if (key == QLatin1String("revertReturn")) return QStringLiteral("لغو برگشت");
    if (key == QLatin1String("return")) return QStringLiteral("برگشت چک");
    if (key == QLatin1String("delete")) return QStringLiteral("حذف چک");
    return key;
}

void CheckbookList::setDirectionFilter(const QString& key) {
    m_directionFilter = key;
    redraw();
}
void CheckbookList::setStatusFilter(const QString& key) {
    m_statusFilter = key;
    redraw();
}
void CheckbookList::setQuery(const QString& query) {
    m_searching = true;
    m_search->setText(query);
}
void CheckbookList::setSortBy(const QString& key) {
    m_sortBy = key;
    redraw();
}

QPushButton* CheckbookList::pill(const QString& group, const QString& key) const {
    for (QPushButton* p : m_pills)
        if (p->objectName() == group + QLatin1Char('-') + key) return p;
    return nullptr;
}

void CheckbookList::drawBar() {
    m_barRow->removeWidget(m_search);
    m_search->setParent(this);
    m_search->hide();
    PageKit::clearLayout(m_barRow);
    const QColor accent = VouchersUi::checksTone();
    m_bar->setStyleSheet(QStringLiteral("#appBar { background: %1; }").arg(ElementStyle::hexWithAlpha(accent, 22)));
    m_barRow->addWidget(new AppBackButton(accent, [this] {
        if (Navigator* nav = PageKit::navigatorOf(this); nav && nav->top() == this) nav->pop();
    }));
    m_barRow->addStretch(1);
    if (m_searching) {
        m_barRow->addWidget(m_search, 4);
        m_search->show();
        m_barRow->addStretch(1);
        QPushButton* close = ButtonBuilders::textButton(QStringLiteral("بستن"), accent);
        close->setObjectName(QStringLiteral("closeSearch"));
        connect(close, &QPushButton::clicked, this, [this] {
            m_searching = false;
            const QSignalBlocker quiet(m_search);
            m_search->clear();
            m_query.clear();
            redraw();
        });
        m_barRow->addWidget(close);
        return;
    }
    TextBlock* title = TextBuilders::text(QStringLiteral("دفتر چک"), 17, QFont::Bold, 1);
    title->setObjectName(QStringLiteral("title"));
    title->setColor(accent);
    m_barRow->addWidget(title);
    m_barRow->addStretch(1);
    QPushButton* search = ButtonBuilders::textButton(QString(), accent);
    search->setObjectName(QStringLiteral("openSearch"));
    search->setToolTip(QStringLiteral("جستجو"));
    search->setIcon(ElementStyle::glyphIcon(Glyphs::search, accent, 22));
    connect(search, &QPushButton::clicked, this, [this] {
        m_searching = true;
        redraw();
        m_search->setFocus();
    });
    m_barRow->addWidget(search);
    m_barRow->addWidget(new _SortMenuButton(
        m_sortBy,
        {_SortMenuButton::_sortItem(QStringLiteral("due"), QStringLiteral("سررسید نزدیک‌تر"), Glyphs::schedule),
         _SortMenuButton::_sortItem(QStringLiteral("recent"), QStringLiteral("جدیدترین"), Glyphs::update),
         _SortMenuButton::_sortItem(QStringLiteral("amount"), QStringLiteral("مبلغ"), Glyphs::sell)},
        accent, [this](QString key) { setSortBy(key); }));
    if (!LedgerUi::isPhoneWidth(this)) {
        QPushButton* paid = ButtonBuilders::outlinedButton(QStringLiteral("چک پرداختی"), outflow());
        paid->setObjectName(QStringLiteral("newPaid"));
        connect(paid, &QPushButton::clicked, this, [this] { _newCheck(QStringLiteral("Payment")); });
        m_barRow->addWidget(paid);
        QPushButton* got = ButtonBuilders::filledShortcutButton(QStringLiteral("چک دریافتی"), QStringLiteral("N"), accent);
        got->setObjectName(QStringLiteral("newReceived"));
        connect(got, &QPushButton::clicked, this, [this] { _newCheck(QStringLiteral("Receipt")); });
        m_barRow->addWidget(got);
    }
}

QWidget* CheckbookList::pills(const QString& group, const QList<std::pair<QString, QString>>& options,
                              const QString& selected, const std::function<int(const QString&)>& count,
                              const std::function<QColor(const QString&)>& colour,
                              const std::function<void(const QString&)>& choose) {
    auto* box = new QWidget;
    auto* wrap = new WrapLayout(box, 8, 8);
    for (const auto& [key, label] : options) {
        const bool chosen = key == selected;
        QPushButton* pill = chosen ? ButtonBuilders::tonalButton(QString(), colour(key))
                                   : ButtonBuilders::outlinedButton(QString(), VouchersUi::muted());
        pill->setText(label + QStringLiteral("  ") + AmountText::formatNumber(count(key)));
        pill->setObjectName(group + QLatin1Char('-') + key);
        pill->setCheckable(true);
        pill->setChecked(chosen);
        connect(pill, &QPushButton::clicked, this, [choose, key = key] { choose(key); });
        m_pills << pill;
        wrap->addWidget(pill);
    }
    return box;
}

void CheckbookList::redraw() {
    drawBar();
    placeFab();
    PageKit::clearLayout(m_body);
    m_cards.clear();
    m_stats.clear();
    m_pills.clear();
    const Json rows = CheckEngine::allChecks();
    const QColor accent = VouchersUi::checksTone();
    if (rows.empty()) {
        auto* paid = ButtonBuilders::textButton(QStringLiteral("ثبت چک پرداختی"), outflow());
        connect(paid, &QPushButton::clicked, this, [this] { _newCheck(QStringLiteral("Payment")); });
        m_body->addWidget(new EmptyStateCard(
            Glyphs::checklist, QStringLiteral("هنوز چکی ثبت نشده"),
            QStringLiteral("چک‌هایی که از اشخاص می‌گیرید یا به آن‌ها می‌دهید اینجا دنبال می‌شوند: تا سررسید «در جریان» "
                           "می‌مانند و با وصول، پول به حساب می‌رود یا از آن کم می‌شود."),
            QStringLiteral("ثبت چک دریافتی"), Glyphs::arrowDownward, [this] { _newCheck(QStringLiteral("Receipt")); },
            accent, paid));
        m_body->addStretch(1);
        return;
    }
    // Summary of the pending cheques, whatever the filters.
    const CheckBook::Summary sum = CheckBook::summary(rows);
    auto* summaryBox = new QWidget;
    summaryBox->setObjectName(QStringLiteral("summary"));
    auto* wrap = new WrapLayout(summaryBox, 10, 10);
    auto addTotals = [&](const QString& label, const std::vector<std::pair<QString, Decimal>>& totals,
                         char32_t icon, const QColor& colour) {
        if (totals.empty()) m_stats << new LedgerStat(label, QStringLiteral("۰"), QString(), icon, colour);
        for (const auto& [unit, total] : totals)
            m_stats << new LedgerStat(label, AmountText::formatWhole(total), Database::moneyUnitName(unit),
                                      icon, colour);
    };
    addTotals(QStringLiteral("دریافتنی در جریان"), sum.received, Glyphs::arrowDownward, inflow());
    addTotals(QStringLiteral("پرداختنی در جریان"), sum.paid, Glyphs::arrowUpward, outflow());
    m_stats << new LedgerStat(QStringLiteral("سررسید گذشته"), AmountText::formatNumber(sum.overdue), QStringLiteral("چک"),
                              Glyphs::warning, sum.overdue ? LedgerTones::of().warning() : VouchersUi::muted());
    m_stats << new LedgerStat(QStringLiteral("سررسید تا ۷ روز"), AmountText::formatNumber(sum.dueSoon), QStringLiteral("چک"),
                              Glyphs::schedule, sum.dueSoon ? dueSoonTone() : VouchersUi::muted());
    for (LedgerStat* stat : std::as_const(m_stats)) wrap->addWidget(stat);
    m_body->addWidget(summaryBox);

    m_body->addWidget(pills(
        QStringLiteral("direction"),
        {{QStringLiteral("all"), QStringLiteral("همه")},
         {QStringLiteral("Receipt"), QStringLiteral("دریافتی")},
         {QStringLiteral("Payment"), QStringLiteral("پرداختی")}},
        m_directionFilter, [&](const QString& key) { return CheckBook::countDirection(rows, key); },
        [&](const QString& key) {
            return key == QLatin1String("Receipt") ? inflow() : key == QLatin1String("Payment") ? outflow() : accent;
        },
        [this](const QString& key) { setDirectionFilter(key); }));
    QList<std::pair<QString, QString>> statuses{{QStringLiteral("all"), QStringLiteral("همه وضعیت‌ها")}};
    for (const char* s : kStatuses)
        statuses.append({QString::fromLatin1(s), CheckEngine::statusLabel(QString::fromLatin1(s))});
    m_body->addWidget(pills(
        QStringLiteral("status"), statuses, m_statusFilter,
        [&](const QString& key) { return CheckBook::countStatus(rows, m_directionFilter, key); },
        [&](const QString& key) { return key == QLatin1String("all") ? accent : checkStatusTone(key); },
        [this](const QString& key) { setStatusFilter(key); }));

    const Json shown = CheckBook::filtered(rows, m_directionFilter, m_statusFilter, m_query, m_sortBy);
    if (shown.empty()) {
        TextBlock* none = TextBuilders::text(QStringLiteral("نتیجه‌ای یافت نشد"), 15, QFont::Bold, 1);
        none->setObjectName(QStringLiteral("noResult"));
        m_body->addWidget(none);
        m_body->addWidget(TextBuilders::mutedText(QStringLiteral("فیلتر یا جستجو را تغییر دهید"), 12, 1));
    }
    const bool phone = LedgerUi::isPhoneWidth(this);
    for (const Json& row : shown) {
        m_cards << new _CheckCard(row, CheckBook::statusSummaryLine(row), [this, row] { _openActions(row); }, phone);
        m_body->addWidget(m_cards.back());
    }
    m_body->addStretch(1);
}

QCoro::Task<void> CheckbookList::_openActions(Json cheque) {
    QPointer<CheckbookList> self(this);
    const std::optional<QString> key = co_await prompts.actions(cheque);
    if (!self || !key) co_return;
    co_await _runAction(*key, cheque);
}

QCoro::Task<void> CheckbookList::_runAction(QString key, Json cheque) {
    if (!VouchersUi::allowed(QStringLiteral("finance.checkbook"))) {
        VouchersUi::toast(this, VouchersUi::deniedText(), true);
        co_return;
    }
    QPointer<CheckbookList> self(this);
    const QString id = anyTextOf(cheque, "id");
    const bool cleared = Vouchers::checkStatusOf(cheque) == QLatin1String("cleared");
    if (key == QLatin1String("clear")) {
        co_await _clearDialog(cheque);
    } else if (key == QLatin1String("endorse")) {
        co_await _endorseDialog(cheque);
    } else if (key == QLatin1String("return")) {
        co_await _returnDialog(cheque);
    } else {
        // The steps that only ask first.
        QString title, message, label;
        bool danger = false;
        if (key == QLatin1String("void")) {
            title = QStringLiteral("باطل کردن چک");
            message = cleared ? QStringLiteral("این چک باطل شود؟ حرکت‌های بانکی آن برمیگردد.")
                              : QStringLiteral("این چک باطل شود؟");
            label = QStringLiteral("باطل شود");
            danger = cleared;
        } else if (key == QLatin1String("revertEndorse")) {
            title = QStringLiteral("لغو خرج چک");
            message = QStringLiteral("خرج این چک لغو شود؟ پرداخت ثبت‌شده برای گیرنده حذف می‌شود و چک به «در جریان» برمیگردد.");
            label = QStringLiteral("لغو خرج");
        } else if (key == QLatin1String("revertReturn")) {
            title = QStringLiteral("لغو برگشت چک");
            message = QStringLiteral("برگشت این چک لغو شود؟ حرکت برگشتی حذف و چک به حالت وصول‌شده برمیگردد.");
            label = QStringLiteral("لغو برگشت");
        } else if (key == QLatin1String("delete")) {
            title = QStringLiteral("حذف چک");
            message = QStringLiteral("چک ") + id + QStringLiteral(" حذف شود؟ این کار قابل بازگشت نیست.");
            label = QStringLiteral("حذف");
            danger = true;
        } else {
            co_return;
        }
        const bool yes = co_await prompts.confirm(title, message, label, danger);
        if (!self || !yes) co_return;
        CheckEngine::Result result;
        if (key == QLatin1String("void")) result = co_await CheckEngine::voidCheck(cheque);
        else if (key == QLatin1String("revertEndorse")) result = co_await CheckEngine::revertEndorse(cheque);
        else if (key == QLatin1String("revertReturn")) result = co_await CheckEngine::revertReturn(cheque);
        else result = co_await CheckEngine::deleteCheck(cheque);
        if (self && !result.ok) VouchersUi::toast(this, result.message, true);
    }
    if (self) redraw();
}

QCoro::Task<void> CheckbookList::_clearDialog(Json cheque) {
    QPointer<CheckbookList> self(this);
    const Json accounts = AccountConfig::allAccounts();
    if (accounts.empty()) {
        VouchersUi::toast(this, QStringLiteral("ابتدا یک بانک یا صندوق بسازید"), true, QStringLiteral("حساب موجود نیست"));
        co_return;
    }
    const std::optional<std::pair<QString, QString>> answer = co_await prompts.clear(cheque, accounts);
    if (!self || !answer) co_return;
    if (answer->first.isEmpty()) {
        VouchersUi::toast(this, QStringLiteral("برای وصول، حساب را انتخاب کنید"), true, QStringLiteral("حساب انتخاب نشده"));
        co_return;
    }
    if (!received(cheque)) {
        AccountConfig::Outflows outflows{{answer->first, CheckEngine::checkAmount(cheque)}};
        const bool go = co_await AccountConfig::confirmSandoghOutflow(outflows);
        if (!self || !go) co_return;
    }
    const CheckEngine::Result result = co_await CheckEngine::clearCheck(answer->first, cheque, answer->second.trimmed());
    if (self && !result.ok) VouchersUi::toast(this, result.message, true);
}

QCoro::Task<void> CheckbookList::_endorseDialog(Json cheque) {
    QPointer<CheckbookList> self(this);
    const std::optional<Prompts::Endorsement> answer = co_await prompts.endorse(cheque);
    if (!self || !answer || answer->name.trimmed().isEmpty()) co_return;
    const CheckEngine::Result result =
        co_await CheckEngine::endorseCheck(cheque, answer->date.trimmed(), answer->name.trimmed(), answer->tag);
    if (self && !result.ok) VouchersUi::toast(this, result.message, true);
}

QCoro::Task<void> CheckbookList::_returnDialog(Json cheque) {
    QPointer<CheckbookList> self(this);
    const std::optional<QString> date = co_await prompts.returning(cheque);
    if (!self || !date) co_return;
    if (received(cheque)) {
        AccountConfig::Outflows outflows{{textOf(cheque, "checkAccountTag"), CheckEngine::checkAmount(cheque)}};
        const bool go = co_await AccountConfig::confirmSandoghOutflow(outflows);
        if (!self || !go) co_return;
    }
    const CheckEngine::Result result = co_await CheckEngine::returnCheck(cheque, date->trimmed());
    if (self && !result.ok) VouchersUi::toast(this, result.message, true);
}

QCoro::Task<void> CheckbookList::_newCheck(QString kind) {
    if (!VouchersUi::allowed(QStringLiteral("finance.checkbook"))) {
        VouchersUi::toast(this, VouchersUi::deniedText(), true);
        co_return;
    }
    PageKit::openPage(this, new NewTransfer(kind, std::nullopt, QStringLiteral("Check")));
}

AppDialogShell* CheckbookList::actionsShell(const Json& cheque) {
    const QString status = Vouchers::checkStatusOf(cheque);
    const bool in = received(cheque);
    auto* body = new QWidget;
    body->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(body);
    const QString figure = AmountText::formatWhole(CheckEngine::checkAmount(cheque)) + QLatin1Char(' ') +
                           Database::moneyUnitName(CheckBook::currencyOf(cheque));
    TextBlock* pill = TextBuilders::text(CheckEngine::statusLabel(status) + QStringLiteral("  ") + figure, 14, QFont::Bold, 1);
    pill->setColor(in ? inflow() : outflow());
    column->addWidget(pill);
    auto detail = [&](const QString& label, const QString& value) {
        if (value.isEmpty()) return;
        column->addWidget(TextBuilders::mutedText(label, 11, 1));
        column->addWidget(TextBuilders::text(value, 13, QFont::Normal, 1));
    };
    detail(in ? QStringLiteral("دریافت از") : QStringLiteral("پرداخت به"), anyTextOf(cheque, "personName"));
    QString due = anyTextOf(cheque, "date");
    if (status == QLatin1String("pending"))
        if (const std::optional<int> days = checkDaysToDue(cheque)) due += QStringLiteral("  —  ") + CheckBook::dueWords(*days);
    detail(QStringLiteral("سررسید"), due);
    detail(QStringLiteral("بانک"), anyTextOf(cheque, "bank"));
    detail(QStringLiteral("یادداشت"), anyTextOf(cheque, "note"));
    if (status == QLatin1String("cleared")) {
        detail(in ? QStringLiteral("واریز به") : QStringLiteral("پرداخت از"), anyTextOf(cheque, "checkAccountName"));
        detail(QStringLiteral("تاریخ وصول"), anyTextOf(cheque, "checkClearDate"));
    } else if (status == QLatin1String("endorsed")) {
        detail(QStringLiteral("خرج شده به"), anyTextOf(cheque, "endorsedTo"));
        detail(QStringLiteral("تاریخ خرج"), anyTextOf(cheque, "endorseDate"));
    } else if (status == QLatin1String("bounced")) {
        detail(QStringLiteral("از حساب"), anyTextOf(cheque, "checkAccountName"));
        detail(QStringLiteral("تاریخ برگشت"), anyTextOf(cheque, "checkReturnDate"));
    }
    auto* buttons = new QWidget;
    auto* wrap = new WrapLayout(buttons, 8, 8);
    for (const QString& key : actionKeys(cheque)) {
        const QColor tone = key == QLatin1String("clear")                                    ? inflow()
                            : key == QLatin1String("endorse") || key == QLatin1String("revertEndorse") ? endorsedTone()
                            : key == QLatin1String("void")                                   ? VouchersUi::muted()
                                                                                             : outflow();
        QPushButton* button = ButtonBuilders::outlinedButton(actionLabel(key), tone);
        button->setObjectName(QStringLiteral("action-") + key);
        connect(button, &QPushButton::clicked, button, [button, key] { AppDialog::close(button, key); });
        wrap->addWidget(button);
    }
    column->addWidget(buttons);
    QPushButton* remove = AppDialogShell::textButton(QStringLiteral("حذف چک"), VouchersUi::danger());
    remove->setObjectName(QStringLiteral("action-delete"));
    remove->setProperty(AppDialogShell::kOwnColourProperty, true);
    connect(remove, &QPushButton::clicked, remove, [remove] { AppDialog::close(remove, QStringLiteral("delete")); });
    QPushButton* close = AppDialogShell::filledButton(QStringLiteral("بستن"), VouchersUi::checksTone());
    connect(close, &QPushButton::clicked, close, [close] { AppDialog::close(close); });
    AppDialogShellOptions options;
    options.subtitle = in ? QStringLiteral("چک دریافتی") : QStringLiteral("چک پرداختی");
    options.actions = QList<QWidget*>() << remove << close;
    options.maxWidth = 500;
    return new AppDialogShell(Glyphs::checklist, QStringLiteral("چک ") + anyTextOf(cheque, "id"), checkStatusTone(status),
                              body, options);
}

void CheckbookList::installDialogs() {
    // The actions dialog: the cheque's details and what its status allows.
    prompts.actions = [this](Json cheque) -> QCoro::Task<std::optional<QString>> {
        AppDialogShell* shell = actionsShell(cheque);
        const std::optional<QVariant> chosen = co_await AppDialog::showShell(this, shell);
        std::optional<QString> key;
        if (chosen && chosen->metaType() == QMetaType::fromType<QString>()) key = chosen->toString();
        co_return key;
    };
    prompts.confirm = [this](QString title, QString message, QString confirmLabel, bool danger) -> QCoro::Task<bool> {
        const bool yes = co_await AppDialog::showConfirmDialog(this, VouchersUi::checksTone(), Glyphs::help, title, message,
                                                               confirmLabel, {.danger = danger});
        co_return yes;
    };
    prompts.clear = [this](Json cheque, Json accounts) -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
        const bool in = received(cheque);
        auto state = std::make_shared<std::pair<QString, QString>>(QString(), today());
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        auto* menu = new AccountSearchMenu(accounts, QString(),
                                           {.hint = in ? QStringLiteral("واریز به حساب") : QStringLiteral("پرداخت از حساب"),
                                            .onSelected = [state](const QString& tag) { state->first = tag; },
                                            .accent = inflow()});
        column->addWidget(menu);
        column->addWidget(new JalaliDateField({.value = state->second,
                                               .onChanged = [state](const QString& date) { state->second = date; },
                                               .accent = inflow(), .showKeyHint = true}));
        QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), inflow());
        connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel); });
        QPushButton* ok = AppDialogShell::filledButton(QStringLiteral("وصول"), inflow());
        connect(ok, &QPushButton::clicked, ok, [ok] { AppDialog::close(ok, true); });
        const QString subtitle = QStringLiteral("چک ") + anyTextOf(cheque, "id") + QStringLiteral(" • ") +
                                 anyTextOf(cheque, "personName") + QStringLiteral(" • ") +
                                 AmountText::formatNumber(CheckEngine::checkAmount(cheque)) + QLatin1Char(' ') +
                                 Database::moneyUnitName(CheckBook::currencyOf(cheque));
        AppDialogShellOptions options;
        options.subtitle = subtitle;
        options.actions = QList<QWidget*>() << cancel << ok;
        options.maxWidth = 440;
        const QString title = in ? QStringLiteral("وصول چک — واریز به حساب") : QStringLiteral("وصول چک — پرداخت از حساب");
        const std::optional<bool> yes =
            co_await AppDialog::showAppDialog<bool>(this, inflow(), Glyphs::checkCircle, title, body, options);
        if (!yes || !*yes) co_return std::nullopt;
        std::pair<QString, QString> picked = *state;
        co_return picked;
    };
    prompts.endorse = [this](Json cheque) -> QCoro::Task<std::optional<Prompts::Endorsement>> {
        auto state = std::make_shared<Prompts::Endorsement>();
        state->date = today();
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        // The picked person wins over the text; without one a typed name
        // endorses to someone outside the persons list.
        auto chosen = std::make_shared<std::optional<Json>>();
        auto typed = std::make_shared<QString>();
        auto* name = new PersonSearchField({.mode = QStringLiteral("Payment"),
                                            .autofocus = true,
                                            .onSelected = [chosen](const Json& p) { *chosen = p; },
                                            .onTextChanged = [typed](const QString& text) { *typed = text; },
                                            .label = QStringLiteral("به نام (گیرنده)")});
        name->setObjectName(QStringLiteral("receiver"));
        column->addWidget(name);
        column->addWidget(new JalaliDateField({.value = state->date,
                                               .onChanged = [state](const QString& date) { state->date = date; },
                                               .accent = endorsedTone(), .showKeyHint = true}));
        QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), endorsedTone());
        connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel); });
        QPushButton* ok = AppDialogShell::filledButton(QStringLiteral("ثبت خرج"), endorsedTone());
        connect(ok, &QPushButton::clicked, ok, [ok] { AppDialog::close(ok, true); });
        AppDialogShellOptions options;
        options.subtitle = QStringLiteral("چک ") + anyTextOf(cheque, "id") + QStringLiteral(" از ") +
                           anyTextOf(cheque, "personName") + QStringLiteral(" به دیگری داده می‌شود");
        options.actions = QList<QWidget*>() << cancel << ok;
        options.maxWidth = 440;
        const std::optional<bool> yes = co_await AppDialog::showAppDialog<bool>(
            this, endorsedTone(), Glyphs::arrowForward, QStringLiteral("خرج چک به شخص"), body, options);
        if (!yes || !*yes) co_return std::nullopt;
        Prompts::Endorsement picked = *state;
        picked.name = (*chosen ? PersonSearchField::personName(**chosen) : *typed).trimmed();
        picked.tag = *chosen ? textOf(**chosen, "Tag") : QString();
        co_return picked;
    };
    prompts.returning = [this](Json cheque) -> QCoro::Task<std::optional<QString>> {
        auto date = std::make_shared<QString>(today());
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->addWidget(TextBuilders::mutedText(QStringLiteral("مبلغ چک از حساب کسر و بهعنوان برگشت ثبت می‌شود."), 12));
        column->addWidget(new JalaliDateField({.value = *date,
                                               .onChanged = [date](const QString& text) { *date = text; },
                                               .accent = outflow(), .showKeyHint = true}));
        QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), outflow());
        connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel); });
        QPushButton* ok = AppDialogShell::filledButton(QStringLiteral("ثبت برگشت"), outflow());
        connect(ok, &QPushButton::clicked, ok, [ok] { AppDialog::close(ok, true); });
        AppDialogShellOptions options;
        options.subtitle = QStringLiteral("چک ") + anyTextOf(cheque, "id") + QStringLiteral(" • ") + anyTextOf(cheque, "personName");
        options.actions = QList<QWidget*>() << cancel << ok;
        options.maxWidth = 420;
        const std::optional<bool> yes =
            co_await AppDialog::showAppDialog<bool>(this, outflow(), Glyphs::error, QStringLiteral("برگشت چک"), body, options);
        if (!yes || !*yes) co_return std::nullopt;
        QString picked = *date;
        co_return picked;
    };
}

#include "moc_CheckbookList.cpp"
