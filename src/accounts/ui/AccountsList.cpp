#include "accounts/ui/AccountsList.h"

#include "accounts/RecordReferences.h"

#include "accounts/ui/AccountLedger.h"
#include "accounts/ui/AccountMovementDialog.h"
#include "accounts/ui/AccountsUi.h"
#include "accounts/ui/NewAccount.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Navigator.h"
#include "widgets/AppDialog.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerStat.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace {

// A card or row that opens the ledger when clicked anywhere but its menu.
class Tappable final : public QFrame {
  public:
    explicit Tappable(std::function<void()> onTap) : m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
        QFrame::mouseReleaseEvent(event);
    }

  private:
    std::function<void()> m_onTap;
};

QWidget* currencyChip(const QString& code, const QColor& colour) {
    TextBlock* chip = TextBuilders::text(AccountsUi::unitName(code), 11, QFont::DemiBold, 1);
    chip->setObjectName(QStringLiteral("currency"));
    chip->setColor(colour);
    chip->setAttribute(Qt::WA_StyledBackground);
    chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px;")
                            .arg(ElementStyle::hexWithAlpha(colour, 30)));
    return chip;
}

SignedAmount* balanceFigure(double balance, qreal size) {
    const double whole = DecimalMath::decWhole(balance);
    auto* figure = new SignedAmount(whole, {.font = AccountsUi::figureFont(size),
                                            .colour = whole < 0 ? AccountsUi::outflow()
                                                                : AppTheme::current().text()});
    figure->setObjectName(QStringLiteral("balance"));
    return figure;
}

} // namespace

// ---- grid ----

AccountGrid::AccountGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("accountGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AccountGrid::addCard(QWidget* card) {
    card->setParent(this);
    m_cards.append(card);
    place();
}

int AccountGrid::columnsFor(int width) {
    return std::clamp((width + kGap) / kPitch, 1, kMaxColumns);
}

int AccountGrid::cardWidth() const {
    const int n = columns();
    return (width() - (n - 1) * kGap) / n;
}

int AccountGrid::heightForWidth(int width) const {
    const int n = columnsFor(width);
    const int rows = (int(m_cards.size()) + n - 1) / n;
    return rows == 0 ? 0 : rows * kCardHeight + (rows - 1) * kGap;
}

QSize AccountGrid::sizeHint() const {
    return {kPitch, heightForWidth(kPitch)};
}

void AccountGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void AccountGrid::place() {
    const int n = columns();
    const int w = cardWidth();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_cards.size(); ++i) {
        const int col = i % n;
        const int row = i / n;
        const int x = rtl ? width() - (col + 1) * w - col * kGap : col * (w + kGap);
        m_cards[i]->setGeometry(x, row * (kCardHeight + kGap), w, kCardHeight);
        m_cards[i]->show();
    }
}

// ---- page ----

QString AccountsList::lastMovementDate(JsonView account) {
    const JsonView moves = account["Movements"];
    if (!account.is_object() || !moves.is_array()) return QString();
    std::optional<JsonView> newest;
    double newestAt = 0;
    for (const JsonView move : moves) {
        const double at = JsonFields::numberOf(move, "CreatedAt", 0);
        // The earlier entry wins among equal moments.
        if (!newest || at > newestAt) {
            newest = move;
            newestAt = at;
        }
    }
    return newest ? JsonFields::textOf(*newest, "Date") : QString();
}

QString AccountsList::subtitle(const AccountConfig& config, JsonView account) {
    if (!config.isBank) return QStringLiteral("صندوق نقدی");
    QStringList parts;
    const QString bank = JsonFields::textOf(account, "BankName");
    const QString branch = JsonFields::textOf(account, "Branch");
    if (!bank.isEmpty()) parts << bank;
    if (!branch.isEmpty()) parts << QStringLiteral("شعبه ") + branch;
    return parts.isEmpty() ? QStringLiteral("حساب بانکی") : parts.join(QStringLiteral(" • "));
}

AccountsList::AccountsList(AccountConfig config, QWidget* parent) : QWidget(parent), m_config(std::move(config)) {
    setObjectName(QStringLiteral("AccountsList"));
    const QColor tone = AccountsUi::tone(m_config);
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#titleBar { background: %1; }").arg(ElementStyle::hexWithAlpha(tone, 22)));
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(12, 8, 12, 8);
    barLine->addWidget(new AppBackButton(tone, [this] {
        if (Navigator* nav = PageKit::navigatorOf(this)) nav->pop();
    }));
    barLine->addWidget(new IconBox(m_config.icon, tone, {.box = 26, .glyphSize = 24}));
    TextBlock* title = TextBuilders::text(m_config.pluralTitle, 18, QFont::Bold, 1);
    title->setObjectName(QStringLiteral("title"));
    title->setColor(tone);
    barLine->addWidget(title, 1);
    QPushButton* add =
        ButtonBuilders::filledShortcutButton(m_config.newLabel, QStringLiteral("N"), QColor::fromRgba(m_config.accentFill));
    add->setObjectName(QStringLiteral("newAccount"));
    add->layout()->activate();
    connect(add, &QPushButton::clicked, this, [this] { openForm(nullptr); });
    barLine->addWidget(add);
    m_newButton = add;
    page->addWidget(bar);

    auto* holder = new QWidget;
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(0, 0, 0, 0);
    page->addWidget(holder, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(content, {.onNew = [this] { openForm(nullptr); }}, true));

    DataController& controller = m_config.isBank ? static_cast<DataController&>(Database::bankCTRL())
                                                 : static_cast<DataController&>(Database::sandoghCTRL());
    connect(&controller, &DataController::changed, this, [this](const QString& key) {
        if (key == m_config.listKey) rebuild();
    });
    connect(&Database::mainCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("accountsView")) rebuild();
    });
    // The cards' figures and tints are made in the theme's colours.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { rebuild(); });
    rebuild();
}

void AccountsList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The heading, the rows and the new-account button are made for a
    // phone's width or a wider one.
    if (LedgerUi::isPhoneWidth(window()) != m_phone) rebuild();
}

bool AccountsList::showsRows() const {
    return Database::mainCTRL().accountsView() == QLatin1String("list");
}

void AccountsList::rebuild() {
    PageKit::clearLayout(m_body);
    const QColor tone = AccountsUi::tone(m_config);
    const JsonHold list = m_config.view();
    const bool phone = LedgerUi::isPhoneWidth(window());
    m_phone = phone;
    m_newButton->setVisible(!phone);
    if (!list.is_array() || list.empty()) {
        auto* empty = new EmptyStateCard(
            m_config.icon, QStringLiteral("هنوز ") + m_config.singular + QStringLiteral("ی تعریف نشده"),
            m_config.isBank ? QStringLiteral("حساب‌های بانکی کسب‌وکار را اینجا تعریف کنید تا دریافت‌ها، پرداخت‌ها و "
                                             "هزینه‌ها روی موجودی آن‌ها ثبت شود.")
                            : QStringLiteral("صندوق‌های نقدی را اینجا تعریف کنید تا پول نقد دریافتی و پرداختی روی "
                                             "آن‌ها ثبت شود."),
            m_config.newLabel, 0xE145, [this] { openForm(nullptr); }, QColor::fromRgba(m_config.accentFill));
        empty->setObjectName(QStringLiteral("emptyState"));
        m_body->addWidget(empty);
        return;
    }
    PageKit::Column column = AccountsUi::fullColumn(1200);
    column.scroll->setObjectName(QStringLiteral("accountsBody"));
    column.layout->setSpacing(14);
    column.layout->addWidget(figures(list));

    auto* heading = new QHBoxLayout;
    TextBlock* all = TextBuilders::text(QStringLiteral("همه ") + m_config.pluralTitle, 15, QFont::Bold, 1);
    all->setColor(tone);
    heading->addWidget(all, 1);
    QPushButton* transfer = ButtonBuilders::outlinedButton(QStringLiteral("انتقال بین حساب‌ها"), tone);
    transfer->setObjectName(QStringLiteral("transfer"));
    connect(transfer, &QPushButton::clicked, this, [this] { openMovement(QStringLiteral("transfer"), QString()); });
    if (!phone) heading->addWidget(transfer);
    const bool rows = showsRows();
    for (const auto& [value, tip] : {std::pair{QStringLiteral("grid"), QStringLiteral("نمایش کارتی")},
                                     std::pair{QStringLiteral("list"), QStringLiteral("نمایش فهرستی")}}) {
        auto* segment = new QToolButton;
        segment->setObjectName(QStringLiteral("view-") + value);
        segment->setToolTip(tip);
        segment->setCheckable(true);
        segment->setChecked((value == QLatin1String("list")) == rows);
        segment->setFont(QFont(AppFonts::icons()));
        const char32_t glyph = value == QLatin1String("grid") ? 0xE9B0 : 0xE8E9;
        segment->setText(QString::fromUcs4(&glyph, 1));
        connect(segment, &QToolButton::clicked, this, [value = value] { Database::mainCTRL().setAccountsView(value); });
        heading->addWidget(segment);
    }
    column.layout->addLayout(heading);
    if (phone) column.layout->addWidget(transfer);

    if (rows) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(10);
        for (const JsonView account : list) stack->addWidget(card(account, true));
        column.layout->addLayout(stack);
    } else {
        auto* grid = new AccountGrid;
        for (const JsonView account : list) grid->addCard(card(account, false));
        column.layout->addWidget(grid);
    }
    column.layout->addStretch(1);
    if (phone) {
        QPushButton* floating = ButtonBuilders::filledButton(m_config.newLabel, QColor::fromRgba(m_config.accentFill));
        floating->setObjectName(QStringLiteral("newAccountFloating"));
        connect(floating, &QPushButton::clicked, this, [this] { openForm(nullptr); });
        column.layout->addWidget(floating, 0, Qt::AlignLeading);
    }
    m_body->addWidget(column.scroll);
}

QWidget* AccountsList::figures(JsonView list) {
    std::vector<std::pair<QString, Decimal>> totals;
    for (const JsonView account : list) {
        const QString code = AccountsUi::currencyOf(account);
        auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& entry) { return entry.first == code; });
        if (it == totals.end()) it = totals.insert(totals.end(), {code, Decimal()});
        it->second = it->second + DecimalMath::decOf(AccountConfig::accountBalance(account));
    }
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("figures"));
    auto* wrap = new WrapLayout(box);
    const bool dark = AccountsUi::dark();
    for (const auto& [code, sum] : totals) {
        const QString figure = AccountsUi::wholeFigure(sum);
        const bool negative = sum < Decimal() && figure != QLatin1String("0");
        const QString label = totals.size() == 1 ? QStringLiteral("موجودی کل")
                                                 : QStringLiteral("موجودی کل — ") + AccountsUi::unitName(code);
        auto* stat = new LedgerStat(label, figure, AccountsUi::unitName(code), 0xE850,
                                    negative ? LedgerTones::inTheme(dark).outflow()
                                             : AccountsUi::tone(m_config),
                                    negative ? -1 : 0);
        wrap->addWidget(stat);
    }
    wrap->addWidget(new LedgerStat(QStringLiteral("تعداد ") + m_config.singular, QString::number(list.size()),
                                   QString(), m_config.icon, AccountsUi::muted()));
    return box;
}

QWidget* AccountsList::card(JsonView account, bool asRow) {
    const QColor tone = AccountsUi::tone(m_config);
    const Json copy = account.toJson();
    auto* frame = new Tappable([this, copy] { openLedger(copy); });
    frame->setObjectName(asRow ? QStringLiteral("accountRow") : QStringLiteral("accountCard"));
    frame->setProperty("tag", JsonFields::textOf(account, "Tag"));
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                             .arg(frame->objectName(), ElementStyle::hexWithAlpha(tone, 16), ElementStyle::hexWithAlpha(tone, 70)));

    auto* icon = new IconBox(m_config.icon, tone, {.box = 40, .glyphSize = 22, .tintAlpha = 40, .radius = 12});
    // A row leaves the name less room than a card: it takes a second line
    // there before it is cut.
    TextBlock* name = TextBuilders::text(JsonFields::textOf(account, "Name"), 15, QFont::Bold, asRow ? 2 : 1);
    name->setObjectName(QStringLiteral("name"));
    const QString number = JsonFields::textOf(account, "AccountNumber");
    QString sub = subtitle(m_config, account);
    if (asRow && !number.isEmpty()) sub += QStringLiteral("  •  ") + number;
    TextBlock* subLine = TextBuilders::mutedText(sub, 12, 1);
    subLine->setObjectName(QStringLiteral("subtitle"));

    auto* menuButton = new QToolButton;
    menuButton->setObjectName(QStringLiteral("accountMenu"));
    menuButton->setToolTip(QStringLiteral("عملیات"));
    menuButton->setFont(QFont(AppFonts::icons()));
    const char32_t dots = 0xE5D4;
    menuButton->setText(QString::fromUcs4(&dots, 1));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setAutoRaise(true);
    auto* menu = new QMenu(menuButton);
    const QString tag = JsonFields::textOf(account, "Tag");
    const LedgerTones tones = LedgerTones::of();
    const auto addAction = [&](const QString& value, const QString& label, char32_t glyph, const QColor& colour,
                               std::function<void()> run) {
        QAction* action = menu->addAction(AccountsUi::glyphIcon(glyph, colour), label);
        action->setObjectName(value);
        connect(action, &QAction::triggered, this, std::move(run));
    };
    addAction(QStringLiteral("deposit"), QStringLiteral("واریز"), 0xF1E5, tones.inflow(), [this, tag] { openMovement(QStringLiteral("deposit"), tag); });
    addAction(QStringLiteral("withdraw"), QStringLiteral("برداشت"), 0xF1E1, tones.outflow(), [this, tag] { openMovement(QStringLiteral("withdraw"), tag); });
    addAction(QStringLiteral("transfer"), QStringLiteral("انتقال به حساب دیگر"), 0xEA18, tones.accent(),
              [this, tag] { openMovement(QStringLiteral("transfer"), tag); });
    menu->addSeparator();
    addAction(QStringLiteral("edit"), QStringLiteral("ویرایش"), 0xF097, tone, [this, copy] { openForm(&copy); });
    addAction(QStringLiteral("delete"), QStringLiteral("حذف"), 0xE92E, tones.outflow(), [this, copy] { deleteAccount(copy); });
    menuButton->setMenu(menu);

    const double balance = AccountConfig::accountBalance(account);
    const QString last = lastMovementDate(account);
    TextBlock* lastLine = TextBuilders::mutedText(
        last.isEmpty() ? QStringLiteral("بدون تراکنش") : QStringLiteral("آخرین: ") + last, 11, 1);
    lastLine->setObjectName(QStringLiteral("lastMovement"));
    QWidget* chip = currencyChip(AccountsUi::currencyOf(account), tone);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(name);
    names->addWidget(subLine);
    auto* balanceColumn = new QVBoxLayout;
    balanceColumn->setSpacing(0);
    balanceColumn->addWidget(TextBuilders::mutedText(QStringLiteral("موجودی"), 11, 1));
    balanceColumn->addWidget(balanceFigure(balance, asRow ? 18 : 22));

    if (asRow) {
        auto* line = new QHBoxLayout(frame);
        line->setContentsMargins(14, 10, 14, 10);
        line->addWidget(icon);
        line->addLayout(names, 1);
        line->addWidget(chip, 0, Qt::AlignVCenter);
        auto* column = new QWidget;
        // The balances of the rows line up; at a phone's width the name
        // needs that room more.
        if (!m_phone) column->setMinimumWidth(170);
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->addLayout(balanceColumn);
        columnLayout->addWidget(lastLine);
        line->addWidget(column);
        line->addWidget(menuButton);
        return frame;
    }
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(names, 1);
    top->addWidget(menuButton, 0, Qt::AlignTop);
    column->addLayout(top);
    column->addStretch(1);
    if (!number.isEmpty()) {
        TextBlock* numberLine = TextBuilders::mutedText(number, 13, 1);
        numberLine->setObjectName(QStringLiteral("number"));
        numberLine->setLayoutDirection(Qt::LeftToRight);
        QFont font = AccountsUi::figureFont(13, QFont::Normal);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        numberLine->setTextFont(font);
        column->addWidget(numberLine);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(balanceColumn, 1);
    auto* end = new QVBoxLayout;
    end->addWidget(chip, 0, Qt::AlignLeading);
    end->addWidget(lastLine);
    bottom->addLayout(end);
    column->addLayout(bottom);
    return frame;
}

void AccountsList::openForm(const Json* account) {
    PageKit::openPage(this, new NewAccount(m_config, account ? std::optional<Json>(*account) : std::nullopt));
}

void AccountsList::openLedger(const Json& account) {
    PageKit::openPage(this, new AccountLedger(m_config, JsonFields::textOf(account, "Tag")));
}

void AccountsList::openMovement(const QString& kind, const QString& tag) {
    showAccountMovementDialog(this, m_config, kind, tag);
}

QCoro::Task<void> AccountsList::deleteAccount(Json account) {
    QPointer<AccountsList> self(this);
    // An account the books still use, or that holds money, is not deleted:
    // the refusal says why.
    const QStringList tags(JsonFields::textOf(account, "Tag"));
    if (const std::optional<QString> refusal = RecordReferences::accountsRefusal(tags)) {
        QCoro::Task<void> shown = AppDialog::showRefusalDialog(
            this, AccountsUi::tone(m_config), QStringLiteral("این ") + m_config.singular + QStringLiteral(" حذف نمی‌شود"),
            *refusal);
        co_await std::move(shown);
        co_return;
    }
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asking = AppDialog::showConfirmDialog(
        this, AccountsUi::tone(m_config), 0xE92E, QStringLiteral("حذف ") + m_config.singular,
        QStringLiteral("«") + JsonFields::textOf(account, "Name") + QStringLiteral("» حذف شود؟ ") +
            QStringLiteral("این کار قابل بازگشت نیست."),
        QStringLiteral("حذف"), options);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    const QString tag = JsonFields::textOf(account, "Tag");
    const AccountConfig config = m_config;
    const std::optional<WriteOutcome> removed = co_await config.removeAccount(tag);
    // Gone already (another computer, another window): nothing to say.
    if (!removed) co_return;
    const WriteOutcome& outcome = *removed;
    if (!outcome.isDone() && self)
        GlassToast::showGlassToast(outcome.reason.isEmpty() ? QStringLiteral("ذخیره نشد") : outcome.reason,
                                   {.caption = QStringLiteral("حذف نشد"), .context = this,
                                    .kind = GlassToastKind::error});
}

#include "moc_AccountsList.cpp"
