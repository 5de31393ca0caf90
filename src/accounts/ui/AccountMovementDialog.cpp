#include "accounts/ui/AccountMovementDialog.h"

#include "accounts/ui/AccountPicker.h"
#include "accounts/ui/AccountsUi.h"
#include "accounts/ui/OutflowWarningDialog.h"
#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/PersianWords.h"
#include "platform/Clock.h"
#include "storage/Jalali.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/IconBox.h"
#include "widgets/JalaliDateField.h"
#include "widgets/PageKit.h"
#include "widgets/PriceInput.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kDeposit = QStringLiteral("deposit");
const QString kWithdraw = QStringLiteral("withdraw");
const QString kTransfer = QStringLiteral("transfer");
const QString kKinds[3] = {kDeposit, kWithdraw, kTransfer};

constexpr char32_t kDepositIcon = 0xF1E5;
constexpr char32_t kWithdrawIcon = 0xF1E1;
constexpr char32_t kTransferIcon = 0xEA18;

char32_t iconOf(const QString& kind) {
    return kind == kDeposit ? kDepositIcon : kind == kWithdraw ? kWithdrawIcon : kTransferIcon;
}

std::optional<Json> accountByTag(const QString& tag) {
    if (tag.isEmpty()) return std::nullopt;
    return AccountConfig::findAccountByTag(tag);
}

} // namespace

QString AccountMovementDialog::normalKind(const QString& kind) {
    for (const QString& known : kKinds)
        if (kind == known) return kind;
    return kDeposit;
}

QString AccountMovementDialog::jalaliNow() {
    const QDate today = QDateTime::fromMSecsSinceEpoch(Clock::current().nowMillis()).date();
    return JalaliDates::formatJalali(Jalali::fromGregorian(today));
}

QString AccountMovementDialog::titleOf(const QString& kind) {
    if (kind == kWithdraw) return QStringLiteral("برداشت از حساب");
    if (kind == kTransfer) return QStringLiteral("انتقال بین حساب‌ها");
    return QStringLiteral("واریز به حساب");
}

AccountMovementDialog::AccountMovementDialog(AccountConfig config, const QString& kind, const QString& accountTag,
                                             QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_kind(normalKind(kind)), m_accountTag(accountTag),
      m_date(jalaliNow()) {
    setObjectName(QStringLiteral("accountMovementDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_subtitle = TextBuilders::mutedText(QString(), 12, 1);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    column->addWidget(m_subtitle);

    auto* kinds = new QHBoxLayout;
    kinds->setSpacing(6);
    const QString labels[3] = {QStringLiteral("واریز"), QStringLiteral("برداشت"), QStringLiteral("انتقال")};
    for (int i = 0; i < 3; ++i) {
        auto* segment = new QPushButton(labels[i]);
        segment->setObjectName(QStringLiteral("kind-") + kKinds[i]);
        segment->setCheckable(true);
        segment->setMinimumHeight(38);
        connect(segment, &QPushButton::clicked, this, [this, i] { setKind(kKinds[i]); });
        kinds->addWidget(segment, 1);
        m_kinds[i] = segment;
    }
    column->addLayout(kinds);

    m_source = new AccountPicker(QString(), [this](const QString& tag) {
        m_accountTag = tag;
        redraw();
    });
    m_source->setObjectName(QStringLiteral("sourcePicker"));
    column->addWidget(m_source);
    m_swap = ButtonBuilders::iconButton(0xE8D5, QStringLiteral("جابهجایی مبدأ و مقصد"),
                                        [this] { return AccountsUi::movementTone(m_config); });
    m_swap->setObjectName(QStringLiteral("swap"));
    connect(m_swap, &QAbstractButton::clicked, this, [this] { swap(); });
    auto* swapRow = new QHBoxLayout;
    swapRow->addStretch(1);
    swapRow->addWidget(m_swap);
    swapRow->addStretch(1);
    column->addLayout(swapRow);
    m_destination = new AccountPicker(QStringLiteral("به حساب"), [this](const QString& tag) {
        m_destinationTag = tag;
        redraw();
    });
    m_destination->setObjectName(QStringLiteral("destinationPicker"));
    column->addWidget(m_destination);
    m_route = TextBuilders::mutedText(QString(), 12, 1);
    m_route->setObjectName(QStringLiteral("route"));
    m_route->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(m_route);

    m_amount = new QLineEdit;
    m_amount->setObjectName(QStringLiteral("amount"));
    m_amount->setPlaceholderText(QStringLiteral("۰"));
    m_amount->setValidator(priceInputFormatters());
    m_amount->setAlignment(Qt::AlignCenter);
    m_amount->setFont(AccountsUi::figureFont(22));
    m_amount->setMinimumHeight(48);
    connect(m_amount, &QLineEdit::textChanged, this, [this] { redraw(); });
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { submit(); });
    auto* amountRow = new QWidget;
    auto* amountLine = new QHBoxLayout(amountRow);
    amountLine->setContentsMargins(0, 0, 0, 0);
    amountLine->addWidget(m_amount, 1);
    m_unit = TextBuilders::mutedText(QString(), 13, 1);
    m_unit->setObjectName(QStringLiteral("unit"));
    amountLine->addWidget(m_unit);
    column->addWidget(AccountsUi::labelled(QStringLiteral("مبلغ"), amountRow));
    auto* under = new QHBoxLayout;
    m_words = TextBuilders::mutedText(QString(), 12, 1);
    m_words->setObjectName(QStringLiteral("amountWords"));
    under->addWidget(m_words, 1);
    m_whole = ButtonBuilders::tonalButton(QString(), AccountsUi::movementTone(m_config));
    m_whole->setObjectName(QStringLiteral("wholeBalance"));
    connect(m_whole, &QPushButton::clicked, this, [this] {
        if (const std::optional<Json> source = accountByTag(m_accountTag))
            m_amount->setText(AmountText::formatNumber(AccountConfig::accountBalance(*source)));
    });
    under->addWidget(m_whole);
    column->addLayout(under);

    m_dateField = new JalaliDateField({.value = m_date,
                                       .onChanged = [this](const QString& text) { m_date = text; },
                                       .decoration = {.label = QStringLiteral("تاریخ")},
                                       .accent = AccountsUi::movementTone(m_config)});
    m_dateField->setObjectName(QStringLiteral("date"));
    column->addWidget(m_dateField);

    m_note = new QLineEdit;
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setMinimumHeight(40);
    column->addWidget(AccountsUi::labelled(QStringLiteral("توضیح (اختیاری)"), m_note));

    m_preview = new QWidget;
    m_preview->setObjectName(QStringLiteral("preview"));
    m_previewRows = new QVBoxLayout(m_preview);
    m_previewRows->setContentsMargins(12, 10, 12, 10);
    m_previewRows->setSpacing(6);
    column->addWidget(m_preview);

    m_error = TextBuilders::text(QString(), 13);
    m_error->setObjectName(QStringLiteral("validation"));
    column->addWidget(m_error);

    m_cancel = ButtonBuilders::textButton(QStringLiteral("انصراف"), kindFill());
    m_cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { AppDialog::close(this, false); });
    m_submit = ButtonBuilders::filledButton(QString(), kindFill());
    m_submit->setObjectName(QStringLiteral("submit"));
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });

    // Enter belongs to the amount field: no button of the dialog takes it.
    for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    m_submit->setAutoDefault(false);
    setFocusProxy(m_amount);
    redraw();
}

QPushButton* AccountMovementDialog::kindButton(const QString& kind) const {
    for (int i = 0; i < 3; ++i)
        if (kKinds[i] == kind) return m_kinds[i];
    return nullptr;
}

double AccountMovementDialog::amount() const {
    return AccountsUi::typedAmount(m_amount->text());
}

QString AccountMovementDialog::shownError() const {
    return m_error->isVisibleTo(this) ? m_error->text() : QString();
}

QColor AccountMovementDialog::kindTone() const {
    if (m_kind == kDeposit) return AccountsUi::inflow();
    if (m_kind == kWithdraw) return AccountsUi::outflow();
    return AccountsUi::movementTone(m_config);
}

QColor AccountMovementDialog::kindFill() const {
    if (m_kind == kDeposit) return QColor::fromRgba(0xFF2E7D32);
    if (m_kind == kWithdraw) return QColor::fromRgba(0xFFC62828);
    return QColor::fromRgba(m_config.movementFill);
}

QString AccountMovementDialog::currency(const std::optional<Json>& source,
                                        const std::optional<Json>& destination) const {
    if (source && !JsonFields::textOf(*source, "Currency").isEmpty()) return JsonFields::textOf(*source, "Currency");
    if (destination && !JsonFields::textOf(*destination, "Currency").isEmpty())
        return JsonFields::textOf(*destination, "Currency");
    return QStringLiteral("IRT");
}

void AccountMovementDialog::setKind(const QString& kind) {
    m_kind = normalKind(kind);
    redraw();
}

void AccountMovementDialog::swap() {
    std::swap(m_accountTag, m_destinationTag);
    redraw();
}

void AccountMovementDialog::redraw() {
    const bool transfer = m_kind == kTransfer;
    const std::optional<Json> source = accountByTag(m_accountTag);
    const std::optional<Json> destination = accountByTag(m_destinationTag);
    const QString code = currency(source, destination);
    const QColor tone = kindTone();
    const QColor fill = kindFill();

    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* shell = qobject_cast<AppDialogShell*>(up)) {
            shell->titleText()->setText(titleOf(m_kind));
            break;
        }
    m_subtitle->setText(transfer ? QStringLiteral("بانک یا صندوق به بانک یا صندوق — موجودی کل تغییر نمی‌کند")
                                 : QStringLiteral("افزایش یا کاهش موجودی یک بانک یا صندوق"));
    for (int i = 0; i < 3; ++i) {
        const bool on = kKinds[i] == m_kind;
        m_kinds[i]->setChecked(on);
        m_kinds[i]->setStyleSheet(
            on ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1.5px solid %2; border-radius: 10px; "
                                "font-weight: bold; }")
                     .arg(ElementStyle::hexWithAlpha(tone, 40), tone.name())
               : QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px; }")
                     .arg(AccountsUi::muted().name()));
    }

    m_source->findChild<TextBlock*>(QStringLiteral("caption"))
        ->setText(transfer ? QStringLiteral("از حساب")
                           : m_kind == kDeposit ? QStringLiteral("واریز به") : QStringLiteral("برداشت از"));
    m_source->refresh(m_accountTag, transfer ? m_destinationTag : QString());
    m_destination->refresh(m_destinationTag, m_accountTag);
    m_swap->setVisible(transfer);
    m_destination->setVisible(transfer);
    if (transfer && source && destination) {
        m_route->setText(QStringLiteral("انتقال از ") + AccountConfig::accountKindLabel(m_accountTag) +
                         QStringLiteral(" به ") + AccountConfig::accountKindLabel(m_destinationTag));
        m_route->setVisible(true);
    } else {
        m_route->setVisible(false);
    }

    const double value = amount();
    m_unit->setText(AccountsUi::unitName(code));
    m_amount->setStyleSheet(QStringLiteral("QLineEdit { color: %1; } QLineEdit:focus { border: 2px solid %1; }")
                                .arg(tone.name()));
    m_words->setText(value > 0 ? numberToPersianWords(value) + QLatin1Char(' ') + AccountsUi::unitName(code)
                               : QString());
    const double balance = source ? AccountConfig::accountBalance(*source) : 0;
    const bool chip = m_kind != kDeposit && source && balance > 0;
    m_whole->setVisible(chip);
    if (chip) m_whole->setText(QStringLiteral("کل موجودی"));

    rebuildPreview(source, destination);

    const std::optional<QString> error = AccountConfig::accountMovementError(source, destination, m_kind, value);
    m_error->setText(error.value_or(QString()));
    m_error->setColor(AccountsUi::outflow());
    m_error->setVisible(m_submitted && error.has_value());

    m_submit->setText(m_kind == kDeposit ? QStringLiteral("ثبت واریز")
                                         : m_kind == kWithdraw ? QStringLiteral("ثبت برداشت")
                                                               : QStringLiteral("ثبت انتقال"));
    const QString fillStyle =
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; padding: 8px 18px; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(fill.name(), ElementStyle::hexWithAlpha(fill, 120));
    m_submit->setStyleSheet(fillStyle);
    m_submit->setEnabled(!m_busy);
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; padding: 8px 14px; }")
                                .arg(fill.name()));
}

void AccountMovementDialog::rebuildPreview(const std::optional<Json>& source, const std::optional<Json>& destination) {
    PageKit::clearLayout(m_previewRows);
    const double value = amount();
    std::vector<std::pair<Json, double>> entries;
    if (source) entries.emplace_back(*source, m_kind == kDeposit ? value : -value);
    if (m_kind == kTransfer && destination) entries.emplace_back(*destination, value);
    m_preview->setVisible(!entries.empty());
    m_preview->setStyleSheet(QStringLiteral("#preview { border: 1px solid %1; border-radius: 12px; }")
                                 .arg(AccountsUi::muted().name()));
    for (const auto& [account, change] : entries) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("previewRow"));
        row->setProperty("tag", JsonFields::textOf(account, "Tag"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        const QString tag = JsonFields::textOf(account, "Tag");
        const bool bank = AccountConfig::accountKindLabel(tag) == QStringLiteral("بانک");
        auto* icon = new IconBox(bank ? AccountPicker::kBankIcon : AccountPicker::kCashIcon,
                                 AccountsUi::movementTone(m_config), {.box = 22, .glyphSize = 20});
        icon->setObjectName(QStringLiteral("previewIcon"));
        line->addWidget(icon);
        TextBlock* name = TextBuilders::text(JsonFields::textOf(account, "Name"), 13, QFont::DemiBold, 1);
        line->addWidget(name, 1);
        const double balance = AccountConfig::accountBalance(account);
        const double after = DecimalMath::decAdd(balance, change);
        auto* now = new SignedAmount(balance, {.font = AccountsUi::figureFont(14), .colour = AccountsUi::muted()});
        now->setObjectName(QStringLiteral("previewBalance"));
        line->addWidget(now);
        line->addWidget(new IconBox(0xE5C4, AccountsUi::muted(), {.box = 18, .glyphSize = 16}));
        const QColor afterTone = change >= 0 && after >= 0 ? AccountsUi::inflow() : AccountsUi::outflow();
        auto* next = new SignedAmount(after, {.font = AccountsUi::figureFont(14), .colour = afterTone});
        next->setObjectName(QStringLiteral("previewAfter"));
        line->addWidget(next);
        m_previewRows->addWidget(row);
    }
}

QCoro::Task<void> AccountMovementDialog::submit() {
    m_submitted = true;
    redraw();
    const std::optional<QString> error = AccountConfig::accountMovementError(
        accountByTag(m_accountTag), accountByTag(m_destinationTag), m_kind, amount());
    if (error || m_busy) co_return;
    // Busy from here on, so a second Enter while the cash-box question is
    // open or the posting runs does nothing.
    m_busy = true;
    redraw();
    QPointer<AccountMovementDialog> self(this);
    const double value = amount();
    const QString date = m_date;
    const QString note = m_note->text().trimmed();
    const QString kind = m_kind;
    const QString source = m_accountTag;
    const QString destination = m_destinationTag;
    if (kind != kDeposit) {
        AccountConfig::Outflows outflows{{source, value}};
        const bool go = co_await AccountConfig::confirmSandoghOutflow(std::move(outflows));
        if (!self) co_return;
        if (!go) {
            m_busy = false;
            redraw();
            co_return;
        }
    }
    bool stored = false;
    std::optional<QString> failure;
    std::optional<QString> notStoredYet;
    if (kind == kTransfer) {
        const std::optional<QString> ref =
            co_await AccountConfig::postAccountTransfer(date, source, note, destination, value);
        stored = ref.has_value();
    } else {
        const std::optional<WriteOutcome> outcome = co_await AccountConfig::postAccountMovement(
            date, note, source, kind, kind == kDeposit ? value : -value);
        // Refused: nothing changed, the dialog keeps what was typed. Unsaved:
        // the movement is kept and retried, so it closes, but says so.
        if (outcome && outcome->status == WriteOutcome::Status::refused) failure = outcome->reason;
        else if (outcome && outcome->status == WriteOutcome::Status::unsaved) notStoredYet = outcome->reason;
        stored = outcome.has_value() && !failure;
    }
    if (!self) co_return;
    m_busy = false;
    redraw();
    if (failure || notStoredYet)
        GlassToast::showGlassToast(QStringLiteral("حرکت ذخیره نشد: ") + (failure ? *failure : *notStoredYet),
                                   {.caption = QStringLiteral("ذخیره نشد"), .context = window(),
                                    .kind = GlassToastKind::warning});
    if (stored) AppDialog::close(this, true);
}

QCoro::Task<bool> showAccountMovementDialog(QWidget* context, AccountConfig config, QString kind, QString accountTag) {
    if (!AccountConfig::outflowPrompt()) OutflowWarningDialog::install();
    const QColor tone = AccountsUi::movementTone(config);
    auto* body = new AccountMovementDialog(std::move(config), kind, accountTag);
    const QString normal = AccountMovementDialog::normalKind(kind);
    AppDialogShellOptions options;
    options.actions.append(body->cancelButton());
    options.actions.append(body->submitButton());
    options.maxWidth = 560;
    QCoro::Task<std::optional<bool>> shown =
        AppDialog::showAppDialog<bool>(context, tone, iconOf(normal), AccountMovementDialog::titleOf(normal), body, options);
    const std::optional<bool> result = co_await std::move(shown);
    co_return result.value_or(false);
}

#include "moc_AccountMovementDialog.cpp"
