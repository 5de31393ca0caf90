#include "invoice/ui/FactorDialogs.h"

#include "accounts/AccountConfig.h"
#include "accounts/ui/AccountSearchMenu.h"
#include "accounts/ui/AccountsUi.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/MainController.h"
#include "core/PersianWords.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"

#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerTones.h"
#include "widgets/PriceInput.h"
#include "widgets/SwitchToggle.h"
#include "widgets/WrapLayout.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {

QLabel* label(const QString& text, qreal size, std::optional<int> weight = std::nullopt, bool muted = false) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(ElementStyle::font(size, weight));
    if (muted) l->setStyleSheet(QStringLiteral("color: %1;").arg(ElementStyle::cssRgba(AppTheme::current().hint())));
    return l;
}

QLineEdit* amountInput(const QString& text, qreal size) {
    auto* field = new QLineEdit(text);
    field->setValidator(priceInputFormatters());
    field->setAlignment(Qt::AlignCenter);
    field->setFont(ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), size, QFont::Bold));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// A field the dialog also writes its figures into, beside the ones it shows:
// they read as the shown ones do.
QLineEdit* figureInput(const QString& text, qreal size) {
    QLineEdit* field = amountInput(text, size);
    field->setValidator(shownPriceInputFormatters());
    return field;
}

QLineEdit* textInput(const QString& text, const QString& placeholder) {
    auto* field = new QLineEdit(text);
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(36);
    return field;
}

// A labelled column: the caption over the field.
QWidget* labelled(const QString& caption, QWidget* field, QLabel** captionOut = nullptr) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    QLabel* l = label(caption, 12, std::nullopt, true);
    column->addWidget(l);
    column->addWidget(field);
    if (captionOut) *captionOut = l;
    return box;
}

// A choice chip drawn in a tone; it never takes the focus itself.
class ToneChip final : public QPushButton {
  public:
    ToneChip(const QString& text, char32_t icon, QColor tone) : QPushButton(text), m_icon(icon), m_tone(tone) {
        setFocusPolicy(Qt::NoFocus);
        setCheckable(true);
        setFont(ElementStyle::font(13));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override {
        return QSize(QFontMetrics(ElementStyle::font(13, QFont::Bold)).horizontalAdvance(text()) + (m_icon ? 46 : 28),
                     36);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const bool dark = AppTheme::current().isDark();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        QPen pen(on ? m_tone : ElementStyle::withAlpha(m_tone, 70));
        pen.setWidthF(on ? 2.5 : 1);
        painter.setPen(pen);
        painter.setBrush(ElementStyle::withAlpha(m_tone, on ? (dark ? 60 : 36) : (dark ? 14 : 8)));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 12, 12);
        QRectF box = QRectF(rect()).adjusted(10, 0, -10, 0);
        if (m_icon) {
            ElementStyle::drawGlyph(painter, QRectF(box.right() - 18, box.top(), 18, box.height()), m_icon, 17,
                                    on ? m_tone : ElementStyle::withAlpha(m_tone, 170), on ? 700 : 400);
            box.setRight(box.right() - 24);
        }
        painter.setFont(ElementStyle::font(13, on ? QFont::Bold : QFont::Normal));
        painter.setPen(on ? m_tone : AppTheme::current().text());
        painter.drawText(box, Qt::AlignCenter, text());
    }

  private:
    char32_t m_icon;
    QColor m_tone;
};

// The group of kind chips: one focus stop, ringed while it has the focus.
class KindGroup final : public QWidget {
  public:
    std::function<QColor()> tone;
    KindGroup() { setFocusPolicy(Qt::StrongFocus); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(hasFocus() ? ElementStyle::withAlpha(tone(), 140) : QColor(Qt::transparent));
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }
};

QString moneyLabel(const QString& unit) {
    return Database::factorMoneyUnitLabel(Json(unit.toStdString()));
}

} // namespace

// ---------------------------------------------------------------- voucher

const QStringList& FactorVoucherDialog::kinds() {
    static const QStringList list{QStringLiteral("Cash"), QStringLiteral("POS"), QStringLiteral("Transfer"),
                                  QStringLiteral("Check")};
    return list;
}

QString FactorVoucherDialog::kindLabel(const QString& kind) {
    if (kind == QLatin1String("POS")) return QStringLiteral("پوز فروشگاهی");
    if (kind == QLatin1String("Transfer")) return QStringLiteral("حواله");
    if (kind == QLatin1String("Check")) return QStringLiteral("چک");
    return QStringLiteral("نقدی");
}

QColor FactorVoucherDialog::payTone(const QString& kind, bool dark) {
    const LedgerTones tones = LedgerTones::inTheme(dark);
    if (kind == QLatin1String("POS")) return tones.warning();
    if (kind == QLatin1String("Transfer")) return QColor::fromRgba(dark ? 0xFFCE93D8 : 0xFF8E24AA);
    if (kind == QLatin1String("Check")) return QColor::fromRgba(dark ? 0xFF64B5F6 : 0xFF1976D2);
    return tones.inflow();
}

namespace {
char32_t kindIcon(const QString& kind) {
    if (kind == QLatin1String("POS")) return 0xE870;      // credit card
    if (kind == QLatin1String("Transfer")) return 0xE8D4; // swap
    if (kind == QLatin1String("Check")) return 0xE873;    // description
    return 0xE227;                                        // money
}
} // namespace

FactorVoucherDialog::FactorVoucherDialog(FactorVoucherInputs inputs, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)) {
    setLayoutDirection(Qt::RightToLeft);
    const std::optional<ReceiptEntry>& entry = m_inputs.entry;
    m_type = entry && kinds().contains(entry->voucherType) ? entry->voucherType : QStringLiteral("Cash");
    m_date = entry && !entry->date.isEmpty() ? entry->date : m_inputs.defaultDate;
    if (m_inputs.offersAccount) m_accountTag = m_inputs.accountTag;
    const QString price = entry && entry->price != QLatin1String("0") ? entry->price : QString();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(label(QStringLiteral("نوع ") + what(), 12, std::nullopt, true));

    auto* group = new KindGroup;
    group->setObjectName(QStringLiteral("pay-method"));
    group->tone = [this] { return payTone(m_type, AppTheme::current().isDark()); };
    m_kindGroup = group;
    auto* chips = new WrapLayout(group, 8, 8);
    chips->setContentsMargins(4, 4, 4, 4);
    for (const QString& kind : kinds()) {
        auto* chip = new ToneChip(kindLabel(kind), kindIcon(kind), payTone(kind, AppTheme::current().isDark()));
        chip->setObjectName(kind);
        connect(chip, &QPushButton::clicked, this, [this, kind] {
            setType(kind);
            m_kindGroup->setFocus(Qt::MouseFocusReason);
        });
        chips->addWidget(chip);
        m_chips << chip;
    }
    group->installEventFilter(this);
    column->addWidget(group);

    m_price = amountInput(price, 26);
    m_price->setObjectName(QStringLiteral("voucher-price"));
    m_price->setPlaceholderText(QStringLiteral("۰"));
    m_price->setStyleSheet(QStringLiteral("color: %1;").arg(m_inputs.accent.name()));
    m_price->installEventFilter(this);
    auto* priceRow = new QHBoxLayout;
    priceRow->addWidget(m_price, 1);
    priceRow->addWidget(label(moneyLabel(m_inputs.moneyUnit), 13, std::nullopt, true));
    auto* priceBox = new QWidget;
    priceBox->setLayout(priceRow);
    priceRow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(labelled(QStringLiteral("مبلغ"), priceBox));
    m_words = label(QString(), 11.5, std::nullopt, true);
    m_words->setWordWrap(true);
    column->addWidget(m_words);
    connect(m_price, &QLineEdit::textChanged, this, [this] { refresh(); });

    m_dateField = new JalaliDateField({.value = m_date,
                                       .onChanged = [this](const QString& d) {
                                           m_date = d;
                                           refresh();
                                       },
                                       .decoration = {.icon = Glyphs::calendarToday},
                                       .accent = m_inputs.accent,
                                       .allowEmpty = false,
                                       .showKeyHint = true});
    m_dateField->setObjectName(QStringLiteral("voucher-date"));
    column->addWidget(labelled(QStringLiteral("تاریخ"), m_dateField, &m_dateLabel));

    if (m_inputs.offersAccount) {
        m_account = new AccountSearchMenu(offeredAccounts(), m_accountTag,
                                          {.hint = QStringLiteral("اختیاری"),
                                           .onSelected = [this](const QString& tag) { chooseAccount(tag); },
                                           .accent = m_inputs.accent});
        m_account->setObjectName(QStringLiteral("voucher-account"));
        m_accountRow = labelled(QString(), m_account, &m_accountCaption);
        column->addWidget(m_accountRow);
    }

    m_fromBank = textInput(entry ? entry->fromBank : QString(), QStringLiteral("بانک مبدأ"));
    m_bank = textInput(entry ? entry->bank : QString(), QStringLiteral("بانک مقصد"));
    m_bankRow = new QWidget;
    auto* banks = new QHBoxLayout(m_bankRow);
    banks->setContentsMargins(0, 0, 0, 0);
    banks->addWidget(m_fromBank, 1);
    banks->addWidget(m_bank, 1);
    column->addWidget(m_bankRow);
    m_id = textInput(entry ? entry->id : QString(), QString());
    m_id->setLayoutDirection(Qt::LeftToRight);
    m_idLabel = label(QString(), 12, std::nullopt, true);
    column->addWidget(m_idLabel);
    column->addWidget(m_id);
    m_note = textInput(entry ? entry->note : QString(), QStringLiteral("توضیحات (اختیاری)"));
    m_note->setVisible(m_inputs.withNote);
    column->addWidget(m_note);

    m_problem = label(QString(), 12.5);
    m_problem->setObjectName(QStringLiteral("voucher-problem"));
    m_problem->setStyleSheet(QStringLiteral("color: %1;").arg(LedgerTones::of().outflow().name()));
    column->addWidget(m_problem);

    auto* buttons = new QHBoxLayout;
    if (editing()) {
        m_delete = AppDialogShell::textButton(QStringLiteral("حذف"), LedgerTones::of().outflow());
        m_delete->setIcon(ElementStyle::glyphIcon(Glyphs::deleteIcon, LedgerTones::of().outflow()));
        connect(m_delete, &QPushButton::clicked, this, [this] { deleteVoucher(); });
        buttons->addWidget(m_delete);
    }
    buttons->addStretch(1);
    m_cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), m_inputs.accent);
    connect(m_cancel, &QPushButton::clicked, this, [this] { AppDialog::close(this); });
    buttons->addWidget(m_cancel);
    m_submit = AppDialogShell::filledButton(editing() ? QStringLiteral("ذخیره تغییرات") : QStringLiteral("ثبت ") + what(),
                                            m_inputs.accent);
    m_submit->setObjectName(QStringLiteral("voucher-submit"));
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    buttons->addWidget(m_submit);
    column->addLayout(buttons);

    setTabOrder(m_kindGroup, m_price);
    setTabOrder(m_price, m_dateField);
    if (m_account) {
        setTabOrder(m_dateField, m_account->field());
        setTabOrder(m_account->field(), m_fromBank);
    } else {
        setTabOrder(m_dateField, m_fromBank);
    }
    setTabOrder(m_fromBank, m_bank);
    setTabOrder(m_bank, m_id);
    setTabOrder(m_id, m_note);
    setFocusProxy(m_price);
    refresh();
}

void FactorVoucherDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_price->setFocus(Qt::OtherFocusReason); // the amount is typed first
}

QString FactorVoucherDialog::what() const {
    return m_inputs.receives ? QStringLiteral("دریافت") : QStringLiteral("پرداخت");
}

QString FactorVoucherDialog::title() const {
    return (editing() ? QStringLiteral("ویرایش ") : QStringLiteral("نحوه ")) + what();
}

QString FactorVoucherDialog::subtitle() const {
    return m_inputs.receives ? QStringLiteral("پولی که بابت این فاکتور دریافت شده است")
                             : QStringLiteral("پولی که بابت این فاکتور پرداخت شده است");
}

double FactorVoucherDialog::amount() const {
    return AmountText::parseAmount(m_price->text());
}

QString FactorVoucherDialog::shownProblem() const {
    return m_problem->isVisible() ? m_problem->text() : QString();
}

void FactorVoucherDialog::setType(const QString& kind) {
    // Another kind offers other accounts, as in the voucher form.
    if (kind != m_type) m_accountTag.clear();
    m_type = kind;
    refresh();
}

void FactorVoucherDialog::chooseAccount(const QString& tag) {
    m_accountTag = tag;
    refresh();
}

Json FactorVoucherDialog::offeredAccounts() const {
    Json offered = Json::array();
    const bool cash = m_type == QLatin1String("Cash");
    if (!m_inputs.offersAccount || (!cash && m_type != QLatin1String("Transfer") && m_type != QLatin1String("POS")))
        return offered;
    // The voucher takes the invoice's money unit, so only accounts kept in it
    // can take its amount as it is.
    const QString unit = Database::normalizeMoneyUnit(m_inputs.moneyUnit);
    const QLatin1String kind = cash ? QLatin1String("cash") : QLatin1String("bank");
    for (const Json& account : AccountConfig::allAccounts())
        if (JsonFields::textOf(account, "_kind") == kind &&
            Database::normalizeMoneyUnit(AccountsUi::currencyOf(account)) == unit)
            offered.push_back(account);
    return offered;
}

void FactorVoucherDialog::stepType(int step) {
    const int index = int(kinds().indexOf(m_type));
    setType(kinds()[((index + step) % 4 + 4) % 4]);
}

void FactorVoucherDialog::refresh() {
    for (QAbstractButton* chip : m_chips) {
        chip->setChecked(chip->objectName() == m_type);
        chip->update();
    }
    m_kindGroup->update();
    const double value = amount();
    m_words->setText(value > 0 ? numberToPersianWords(value) + QLatin1Char(' ') + moneyLabel(m_inputs.moneyUnit)
                               : QString());
    const bool check = m_type == QLatin1String("Check");
    const bool cash = m_type == QLatin1String("Cash");
    m_dateLabel->setText(check ? QStringLiteral("تاریخ سررسید") : QStringLiteral("تاریخ"));
    // A chosen account is our side of a transfer or card payment: the
    // receiving bank of a receipt, the sending one of a payment.
    const bool accountSide = m_account && !m_accountTag.isEmpty() && !cash && !check;
    m_bankRow->setVisible(!cash);
    m_fromBank->setVisible(!cash && !check && !(accountSide && !m_inputs.receives));
    m_bank->setVisible(!(accountSide && m_inputs.receives));
    m_bank->setPlaceholderText(check ? QStringLiteral("نام بانک") : QStringLiteral("بانک مقصد"));
    m_id->setVisible(!cash);
    m_idLabel->setVisible(!cash);
    m_idLabel->setText(m_type == QLatin1String("POS")        ? QStringLiteral("شماره تراکنش")
                       : m_type == QLatin1String("Transfer") ? QStringLiteral("شماره حواله")
                                                             : QStringLiteral("شماره چک"));
    m_id->setPlaceholderText(m_idLabel->text());
    if (m_account) {
        const Json accounts = offeredAccounts();
        m_accountRow->setVisible(!accounts.empty());
        m_account->update(accounts, m_accountTag);
        const bool receives = m_inputs.receives;
        m_accountCaption->setText(cash ? (receives ? QStringLiteral("صندوق مقصد") : QStringLiteral("صندوق مبدأ"))
                                       : (receives ? QStringLiteral("بانک مقصد (حساب ما)")
                                                   : QStringLiteral("بانک مبدأ (حساب ما)")));
    }
    const bool problem = m_attempted && value <= 0;
    m_problem->setText(problem ? QStringLiteral("مبلغ را وارد کنید.") : QString());
    m_problem->setVisible(problem);
}

void FactorVoucherDialog::submit() {
    m_attempted = true;
    refresh();
    if (amount() <= 0) return;
    const bool cash = m_type == QLatin1String("Cash");
    const bool twoBanks = m_type == QLatin1String("POS") || m_type == QLatin1String("Transfer");
    *answer = FactorVoucherAnswer{.deleted = false,
                                  .voucherType = m_type,
                                  .date = m_date,
                                  .price = m_price->text().trimmed(),
                                  .fromBank = twoBanks ? m_fromBank->text().trimmed() : QString(),
                                  .bank = cash ? QString() : m_bank->text().trimmed(),
                                  .id = cash ? QString() : m_id->text().trimmed(),
                                  // An edited voucher keeps its note even where the field is hidden.
                                  .note = m_note->text().trimmed(),
                                  .accountTag = m_accountTag};
    AppDialog::close(this, true);
}

QCoro::Task<void> FactorVoucherDialog::deleteVoucher() {
    QPointer<FactorVoucherDialog> self(this);
    const QString word = what();
    const bool yes = co_await AppDialog::showConfirmDialog(
        this, LedgerTones::of().outflow(), Glyphs::deleteIcon, QStringLiteral("حذف ") + word,
        QStringLiteral("این ") + word + QStringLiteral(" از فاکتور حذف می‌شود."), QStringLiteral("حذف"),
        {.danger = true});
    if (!yes || !self) co_return;
    *self->answer = FactorVoucherAnswer::deleteAnswer();
    AppDialog::close(self, true);
}

bool FactorVoucherDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_price) {
        switch (key->key()) {
        case Qt::Key_Down: stepType(+1); return true;
        case Qt::Key_Up: stepType(-1); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: submit(); return true;
        default: break;
        }
    } else if (watched == m_kindGroup) {
        switch (key->key()) {
        // Right to left: the next chip lies to the left.
        case Qt::Key_Left:
        case Qt::Key_Down: stepType(+1); return true;
        case Qt::Key_Right:
        case Qt::Key_Up: stepType(-1); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* factorVoucherShell(FactorVoucherDialog* content) {
    return new AppDialogShell(content->editing() ? Glyphs::edit : Glyphs::accountBalanceWallet, content->title(),
                              content->accent(), content, {.subtitle = content->subtitle(), .actions = {}, .maxWidth = 520});
}

QCoro::Task<std::optional<FactorVoucherAnswer>> showFactorVoucherDialog(QWidget* context, QColor accent,
                                                                        QString defaultDate,
                                                                        std::optional<ReceiptEntry> entry,
                                                                        QString moneyUnit, bool receives,
                                                                        bool withNote) {
    return showFactorVoucherDialog(context, {.accent = accent,
                                             .defaultDate = defaultDate,
                                             .entry = std::move(entry),
                                             .moneyUnit = moneyUnit,
                                             .receives = receives,
                                             .withNote = withNote});
}

QCoro::Task<std::optional<FactorVoucherAnswer>> showFactorVoucherDialog(QWidget* context, FactorVoucherInputs inputs) {
    auto* content = new FactorVoucherDialog(std::move(inputs));
    std::shared_ptr<std::optional<FactorVoucherAnswer>> answer = content->answer;
    co_await AppDialog::showShell(context, factorVoucherShell(content));
    std::optional<FactorVoucherAnswer> result = *answer;
    co_return result;
}

// ---------------------------------------------------------------- VAT

QString factorVatLabel(const InvoiceController& controller) {
    return controller.vatEnabled
               ? AmountText::localizeFigure(QStringLiteral("ارزش افزوده ") + InvoiceController::vatRateLabel(controller.vatRate))
               : QStringLiteral("مالیات");
}

FactorVatDialog::FactorVatDialog(InvoiceController& controller, QColor accent, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_accent(accent) {
    setLayoutDirection(Qt::RightToLeft);
    // Switched on at every opening, whatever the invoice holds.
    m_enabled = true;
    m_rate = controller.vatRate > 0 ? controller.vatRate : Database::mainCTRL().vatRate();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(label(QStringLiteral("این فاکتور مشمول مالیات است"), 13.5, 600));
    texts->addWidget(label(QStringLiteral("مالیات به مبلغ نهایی فاکتور اضافه می‌شود"), 11.5, std::nullopt, true));
    head->addLayout(texts, 1);
    m_switch = new SwitchToggle(true);
    m_switch->setAccent([accent] { return accent; });
    connect(m_switch, &SwitchToggle::flipped, this, [this](bool on) { setEnabledSwitch(on); });
    head->addWidget(m_switch);
    column->addLayout(head);

    m_rateRow = new QWidget;
    auto* rateRow = new QHBoxLayout(m_rateRow);
    rateRow->setContentsMargins(0, 0, 0, 0);
    m_rateField = figureInput(AmountText::formatShown(m_rate), 16);
    m_rateField->setObjectName(QStringLiteral("vat-rate"));
    m_rateField->setFixedWidth(130);
    connect(m_rateField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_rate = AmountText::parseAmount(text); // not bounded
        refresh();
    });
    rateRow->addWidget(labelled(QStringLiteral("نرخ ٪"), m_rateField));
    for (const double quick : kQuickRates) {
        auto* chip = new ToneChip(AmountText::percentShown(AmountText::formatNumber(quick)), 0, accent);
        connect(chip, &QPushButton::clicked, this, [this, quick] { chooseRate(quick); });
        rateRow->addWidget(chip, 0, Qt::AlignBottom);
        m_chips << chip;
    }
    rateRow->addStretch(1);
    column->addWidget(m_rateRow);

    auto* preview = new QWidget;
    preview->setObjectName(QStringLiteral("vat-preview"));
    const bool dark = AppTheme::current().isDark();
    preview->setStyleSheet(QStringLiteral("#vat-preview { background: %1; border: 1px solid %2; border-radius: 14px; }")
                               .arg(ElementStyle::hexWithAlpha(accent, dark ? 36 : 20),
                                    ElementStyle::hexWithAlpha(accent, 90)));
    auto* lines = new QGridLayout(preview);
    lines->setContentsMargins(12, 10, 12, 10);
    const QString unit = moneyLabel(controller.factorMoneyUnit);
    auto amountLabel = [&](qreal size) {
        QLabel* l = label(QString(), size, 700);
        l->setFont(ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), size, 700));
        l->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        return l;
    };
    m_taxable = amountLabel(14);
    m_vatLabel = label(QString(), 12.5, std::nullopt, true);
    m_vat = amountLabel(14);
    m_vat->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
    m_total = amountLabel(17);
    lines->addWidget(label(QStringLiteral("مبلغ مشمول مالیات"), 12.5, std::nullopt, true), 0, 0);
    lines->addWidget(m_taxable, 0, 1);
    lines->addWidget(m_vatLabel, 1, 0);
    lines->addWidget(m_vat, 1, 1);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    lines->addWidget(divider, 2, 0, 1, 2);
    lines->addWidget(label(QStringLiteral("جمع با مالیات"), 12.5, 700), 3, 0);
    lines->addWidget(m_total, 3, 1);
    for (int row : {0, 1, 3}) lines->addWidget(label(unit, 11, std::nullopt, true), row, 2);
    column->addWidget(preview);

    m_expencesNote = label(QStringLiteral("هزینه‌های فاکتور مشمول مالیات نیستند و جداگانه به مبلغ نهایی اضافه می‌شوند."),
                           11, std::nullopt, true);
    m_expencesNote->setWordWrap(true);
    m_expencesNote->setVisible(controller.sumOfExpences() != 0);
    column->addWidget(m_expencesNote);

    m_cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), accent);
    connect(m_cancel, &QPushButton::clicked, this, [this] { AppDialog::close(this, false); });
    m_confirm = AppDialogShell::filledButton(QStringLiteral("ثبت"), accent);
    m_confirm->setIcon(ElementStyle::glyphIcon(Glyphs::check, Qt::white));
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        *choice = std::pair(m_enabled && m_rate > 0, m_rate);
        AppDialog::close(this, true);
    });
    refresh();
}

void FactorVatDialog::setEnabledSwitch(bool on) {
    m_enabled = on;
    m_switch->setOn(on);
    refresh();
}

void FactorVatDialog::chooseRate(double rate) {
    m_rate = rate;
    m_rateField->setText(AmountText::formatShown(rate));
    refresh();
}

QString FactorVatDialog::taxableText() const { return m_taxable->text(); }
QString FactorVatDialog::vatLabelText() const { return m_vatLabel->text(); }
QString FactorVatDialog::vatText() const { return m_vat->text(); }
QString FactorVatDialog::totalText() const { return m_total->text(); }

void FactorVatDialog::refresh() {
    // Faded and out of reach while the switch is off.
    m_rateRow->setEnabled(m_enabled);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_rateRow->graphicsEffect());
    if (!fade) {
        fade = new QGraphicsOpacityEffect(m_rateRow);
        m_rateRow->setGraphicsEffect(fade);
    }
    fade->setOpacity(m_enabled ? 1.0 : 0.4);
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setChecked(m_rate == kQuickRates[i]);
        m_chips[i]->update();
    }
    const double taxable = m_controller.taxableAmount();
    const double vat = m_enabled ? InvoiceController::computeVat(taxable, m_controller.factorMoneyUnit, m_rate) : 0;
    m_taxable->setText(AmountText::formatShown(taxable));
    m_vatLabel->setText(AmountText::localizeFigure(
        (QStringLiteral("مالیات ") + (m_enabled ? InvoiceController::vatRateLabel(m_rate) : QString())).trimmed()));
    m_vat->setText(AmountText::formatShown(vat));
    m_total->setText(AmountText::formatShown(DecimalMath::decAdd(taxable, vat)));
}

QWidget* factorVatShell(FactorVatDialog* content) {
    return new AppDialogShell(0xE8B0, QStringLiteral("مالیات بر ارزش افزوده"), content->accent(), content,
                              {.subtitle = QStringLiteral("روی مبلغ کالا و خدمات پس از کسر تخفیف‌ها"),
                               .actions = {content->cancelButton(), content->confirmButton()},
                               .maxWidth = 440});
}

QCoro::Task<bool> showFactorVatDialog(QWidget* context, InvoiceController& controller, QColor accent) {
    auto* content = new FactorVatDialog(controller, accent);
    std::shared_ptr<std::optional<std::pair<bool, double>>> choice = content->choice;
    QPointer<InvoiceController> guard(&controller);
    const std::optional<QVariant> closed = co_await AppDialog::showShell(context, factorVatShell(content));
    if (!closed || !closed->toBool() || !guard || !*choice) co_return false;
    guard->setVat((*choice)->first, (*choice)->second);
    co_return true;
}

// ---------------------------------------------------------------- discount

FactorDiscountDialog::FactorDiscountDialog(InvoiceController& controller, QColor accent, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_accent(accent) {
    setLayoutDirection(Qt::RightToLeft);
    m_base = controller.sumOfPurePrices();
    m_amount = controller.lastTimeDiscount;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    const QString unit = moneyLabel(controller.factorMoneyUnit);
    m_percent = figureInput(m_amount != 0 ? AmountText::formatShown(percentOf(m_amount)) : QString(), 17);
    m_percent->setObjectName(QStringLiteral("discount-percent"));
    m_amountField = figureInput(m_amount != 0 ? AmountText::formatShown(m_amount) : QString(), 17);
    m_amountField->setObjectName(QStringLiteral("discount-amount"));
    auto* fields = new QHBoxLayout;
    fields->addWidget(labelled(QStringLiteral("درصد ٪"), m_percent), 2, Qt::AlignTop);
    fields->addWidget(labelled(QStringLiteral("مبلغ (") + unit + QLatin1Char(')'), m_amountField), 3, Qt::AlignTop);
    column->addLayout(fields);
    // Each field rewrites only the other one: the one being typed in keeps
    // its text and caret.
    connect(m_percent, &QLineEdit::textEdited, this, [this](const QString& text) {
        setPercent(AmountText::parseAmount(text));
    });
    connect(m_amountField, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_amount = AmountText::parseAmount(text);
        m_percent->setText(m_amount != 0 ? AmountText::formatShown(percentOf(m_amount)) : QString());
        refresh();
    });

    auto* chips = new QHBoxLayout;
    for (const double quick : kQuickPercents) {
        auto* chip = new ToneChip(AmountText::percentShown(AmountText::formatNumber(quick)), 0, accent);
        chip->setCheckable(false);
        connect(chip, &QPushButton::clicked, this, [this, quick] {
            m_percent->setText(AmountText::formatShown(quick));
            setPercent(quick);
        });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch(1);
    column->addLayout(chips);

    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("discount-summary"));
    summary->setStyleSheet(QStringLiteral("#discount-summary { border: 1px solid %1; border-radius: 12px; }")
                               .arg(LedgerTones::line(AppTheme::current()).name(QColor::HexArgb)));
    auto* lines = new QGridLayout(summary);
    lines->setContentsMargins(12, 8, 12, 8);
    lines->addWidget(label(QStringLiteral("جمع کالاها"), 12.5, std::nullopt, true), 0, 0);
    lines->addWidget(label(QStringLiteral("پس از تخفیف"), 12.5, std::nullopt, true), 1, 0);
    m_baseLabel = label(QString(), 13.5);
    m_baseLabel->setFont(ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 13.5));
    m_after = label(QString(), 16);
    m_after->setFont(ElementStyle::designFont(QStringLiteral("IRANSansXBoldFaNum"), 16));
    m_after->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
    for (QLabel* l : {m_baseLabel, m_after}) l->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    lines->addWidget(m_baseLabel, 0, 1);
    lines->addWidget(m_after, 1, 1);
    column->addWidget(summary);

    m_refusal = label(QString(), 12.5);
    m_refusal->setObjectName(QStringLiteral("discount-refusal"));
    m_refusal->setWordWrap(true);
    m_refusal->setStyleSheet(QStringLiteral("color: %1;").arg(LedgerTones::of().danger().name()));
    column->addWidget(m_refusal);

    auto* buttons = new QHBoxLayout;
    if (controller.lastTimeDiscount != 0) {
        m_remove = AppDialogShell::textButton(QStringLiteral("حذف تخفیف"), LedgerTones::of().danger());
        m_remove->setIcon(ElementStyle::glyphIcon(Glyphs::deleteIcon, LedgerTones::of().danger()));
        connect(m_remove, &QPushButton::clicked, this, [this] {
            *choice = 0.0;
            AppDialog::close(this, true);
        });
        buttons->addWidget(m_remove);
    }
    buttons->addStretch(1);
    m_cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), accent);
    connect(m_cancel, &QPushButton::clicked, this, [this] { AppDialog::close(this, false); });
    buttons->addWidget(m_cancel);
    m_confirm = AppDialogShell::filledButton(QStringLiteral("ثبت"), accent);
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    setFocusProxy(m_amountField);
    refresh();
}

void FactorDiscountDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_amountField->setFocus(Qt::OtherFocusReason);
}

double FactorDiscountDialog::percentOf(double x) const {
    if (m_base == 0) return 0;
    return DecimalMath::decMul(DecimalMath::decQuotient(x, m_base), 100);
}

void FactorDiscountDialog::setPercent(double p) {
    m_typedPercent = p;
    // Exact, not rounded to the money step.
    m_amount = DecimalMath::decQuotient(DecimalMath::decMul(p, m_base), 100);
    m_amountField->setText(m_amount != 0 ? AmountText::formatShown(m_amount) : QString());
    refresh();
}

QString FactorDiscountDialog::baseText() const { return m_baseLabel->text(); }
QString FactorDiscountDialog::afterText() const { return m_after->text(); }

QString FactorDiscountDialog::refusal() const {
    // A discount beyond the goods would turn the invoice's total negative.
    if (AmountText::parseAmount(m_percent->text()) > 100)
        return QStringLiteral("درصد تخفیف نمی‌تواند بیشتر از ۱۰۰ باشد.");
    // The goods as the invoice counts them: after the rows' own discounts.
    if (m_amount > m_controller.allItemsFinalPrice())
        return QStringLiteral("مبلغ تخفیف نمی‌تواند بیشتر از جمع کالاها باشد.");
    if (m_amount < 0) return QStringLiteral("مبلغ تخفیف نمی‌تواند منفی باشد.");
    return {};
}

void FactorDiscountDialog::refresh() {
    m_baseLabel->setText(AmountText::formatShown(m_base));
    m_after->setText(AmountText::formatShown(DecimalMath::decSubtract(m_base, m_amount)));
    const QString why = refusal();
    m_refusal->setText(why);
    m_refusal->setVisible(!why.isEmpty());
    m_confirm->setEnabled(why.isEmpty());
}

void FactorDiscountDialog::confirm() {
    if (!refusal().isEmpty()) return;
    *choice = m_amount;
    AppDialog::close(this, true);
}

QWidget* factorDiscountShell(FactorDiscountDialog* content) {
    return new AppDialogShell(0xE54E, QStringLiteral("تخفیف فاکتور"), content->accent(), content,
                              {.subtitle = QStringLiteral("تخفیفی که روی جمع کالاهای این فاکتور داده می‌شود"),
                               .actions = {},
                               .maxWidth = 480});
}

QCoro::Task<bool> showFactorDiscountDialog(QWidget* context, InvoiceController& controller, QColor accent) {
    auto* content = new FactorDiscountDialog(controller, accent);
    std::shared_ptr<std::optional<double>> choice = content->choice;
    QPointer<InvoiceController> guard(&controller);
    const std::optional<QVariant> closed = co_await AppDialog::showShell(context, factorDiscountShell(content));
    if (!closed || !closed->toBool() || !guard || !*choice) co_return false;
    guard->lastTimeDiscount = **choice;
    guard->markDirty();
    co_return true;
}

#include "moc_FactorDialogs.cpp"
