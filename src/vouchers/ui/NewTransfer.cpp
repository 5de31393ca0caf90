#include "vouchers/ui/NewTransfer.h"

#include "accounts/AccountConfig.h"
#include "accounts/ui/AccountSearchMenu.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/PersianWords.h"
#include "core/Units.h"
#include "invoice/ui/PersonSearchField.h"
#include "platform/Clock.h"
#include "storage/Jalali.h"
#include "vouchers/VoucherBooks.h"
#include "vouchers/ui/VouchersUi.h"
#include "widgets/AppShortcuts.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/HoldToCancelButton.h"
#include "widgets/IconBox.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/PriceInput.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/StaleRecordDialog.h"
#include "widgets/UnchangedSave.h"

#include <QComboBox>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>
#include <cmath>

using JsonFields::textOf;

namespace {

bool receipt(const QString& type) { return type != QLatin1String("Payment"); }

// Cash boxes for cash, bank accounts for transfers and card terminals.
Json accountsFor(const QString& kind) {
    Json chosen = Json::array();
    const QString wanted = kind == QLatin1String("Cash") ? QStringLiteral("cash") : QStringLiteral("bank");
    if (kind != QLatin1String("Cash") && kind != QLatin1String("Transfer") && kind != QLatin1String("POS"))
        return chosen;
    for (const Json& account : AccountConfig::allAccounts())
        if (textOf(account, "_kind") == wanted) chosen.push_back(account);
    return chosen;
}

QString currencyOfAccount(const QString& tag) {
    if (tag.isEmpty()) return QStringLiteral("IRT");
    const std::optional<Json> account = AccountConfig::findAccountByTag(tag);
    if (!account) return QStringLiteral("IRT");
    const QString code = textOf(*account, "Currency");
    return code.isEmpty() ? QStringLiteral("IRT") : code;
}

QWidget* captioned(const QString& caption, QWidget* field, TextBlock** label = nullptr) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    TextBlock* text = TextBuilders::mutedText(caption, 12);
    text->setObjectName(QStringLiteral("caption"));
    column->addWidget(text);
    column->addWidget(field);
    if (label) *label = text;
    return box;
}

} // namespace

NewTransfer::NewTransfer(QString type, std::optional<_VoucherViewModel> editData, QString presetVoucherType,
                         QWidget* parent)
    : QWidget(parent), m_type(std::move(type)), m_edit(std::move(editData)), m_preset(std::move(presetVoucherType)) {
    setObjectName(QStringLiteral("NewTransfer"));
    setLayoutDirection(Qt::RightToLeft);
    if (m_edit) m_opened.remember(Vouchers::findVoucher(m_type, m_edit->voucherTag));
    const bool rc = receipt(m_type);
    const QColor tone = VouchersUi::directionTone(m_type);
    confirmer = [this](QString title, QString message, QString confirmLabel) -> QCoro::Task<bool> {
        const bool yes = co_await AppDialog::showConfirmDialog(this, VouchersUi::danger(), Glyphs::deleteIcon, title, message,
                                                               confirmLabel, {.danger = true});
        co_return yes;
    };
    m_invoiceManager = std::make_unique<InvoiceManager>(rc ? QStringLiteral("Receipt") : QStringLiteral("Payment"), false);

    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new QWidget;
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(12, 8, 12, 8);
    barLine->addWidget(new AppBackButton(tone, [this] { close(); }));
    barLine->addStretch(1);
    barLine->addWidget(new IconBox(rc ? Glyphs::arrowDownward : Glyphs::arrowUpward, tone, {.box = 24, .glyphSize = 22}));
    TextBlock* title = TextBuilders::text(m_edit ? QStringLiteral("ویرایش رسید")
                                          : rc   ? QStringLiteral("دریافتی جدید")
                                                 : QStringLiteral("پرداختی جدید"),
                                          17, QFont::Bold, 1);
    title->setObjectName(QStringLiteral("title"));
    title->setColor(tone);
    barLine->addWidget(title);
    barLine->addStretch(1);
    page->addWidget(bar);

    PageKit::Column column = PageKit::centredColumn(720);
    page->addWidget(column.scroll, 1);
    m_column = column.column;
    // Two columns side by side on wide bodies, one under the other otherwise.
    auto* pair = new QWidget;
    m_pair = new QBoxLayout(QBoxLayout::TopToBottom, pair);
    m_pair->setContentsMargins(0, 0, 0, 0);
    m_pair->setSpacing(24);
    auto* firstColumn = new QWidget;
    firstColumn->setObjectName(QStringLiteral("firstColumn"));
    auto* secondColumn = new QWidget;
    secondColumn->setObjectName(QStringLiteral("secondColumn"));
    QVBoxLayout* body = new QVBoxLayout(firstColumn);
    QVBoxLayout* second = new QVBoxLayout(secondColumn);
    for (QVBoxLayout* l : {body, second}) {
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(12);
    }
    m_pair->addWidget(firstColumn, 1, Qt::AlignTop);
    m_pair->addWidget(secondColumn, 1, Qt::AlignTop);
    column.layout->addWidget(pair);
    column.layout->addStretch(1);

    // Summary card.
    auto* summary = new QWidget;
    summary->setObjectName(QStringLiteral("summary"));
    auto* summaryLine = new QVBoxLayout(summary);
    m_headline = TextBuilders::text(QString(), 17, QFont::Bold, 1);
    m_headline->setObjectName(QStringLiteral("headline"));
    m_badge = TextBuilders::mutedText(QString(), 12, 1);
    m_badge->setObjectName(QStringLiteral("badge"));
    m_figure = TextBuilders::text(QString(), 22, QFont::Bold, 1);
    m_figure->setObjectName(QStringLiteral("figure"));
    summaryLine->addWidget(m_headline);
    summaryLine->addWidget(m_badge);
    summaryLine->addWidget(m_figure);
    body->addWidget(summary);

    // Person.
    QVBoxLayout* personBody = nullptr;
    body->addWidget(section(Glyphs::person, rc ? QStringLiteral("پرداخت‌کننده") : QStringLiteral("دریافت‌کننده"),
                            rc ? QStringLiteral("این مبلغ از چه کسی دریافت می‌شود")
                               : QStringLiteral("این مبلغ به چه کسی پرداخت می‌شود"),
                            QStringLiteral("person"), personBody));
    // A name may also be typed without picking anyone.
    m_personField = new PersonSearchField(
        {.text = m_edit ? m_edit->personName : QString(),
         .mode = rc ? QStringLiteral("AccSell") : QStringLiteral("AccBuy"),
         .autofocus = !m_edit,
         .onSelected = [this](const Json& p) { choosePerson(p); },
         .initialTag = m_edit ? m_edit->personTag : QString(),
         .label = rc ? QStringLiteral("نام پرداخت‌کننده:") : QStringLiteral("نام دریافت‌کننده:")});
    m_personField->setObjectName(QStringLiteral("personField"));
    QLineEdit* person = m_personField->input();
    person->setObjectName(QStringLiteral("person"));
    person->setMinimumHeight(40);
    m_fields.insert(QStringLiteral("person"), person);
    personBody->addWidget(m_personField);

    // Kind.
    QVBoxLayout* kindBody = nullptr;
    body->addWidget(section(Glyphs::viewList, rc ? QStringLiteral("نوع دریافت") : QStringLiteral("نوع پرداخت"),
                            QStringLiteral("نقدی و پوز و حواله روی بانک یا صندوق ثبت می‌شوند؛ چک در دفتر چک می‌ماند"),
                            QStringLiteral("kind"), kindBody));
    auto* kinds = new QHBoxLayout;
    for (const char* kind : Vouchers::kinds) {
        const QString key = QString::fromLatin1(kind);
        QPushButton* button = ButtonBuilders::outlinedButton(Vouchers::kindName(key), VouchersUi::typeTone(key));
        button->setObjectName(QStringLiteral("kind-") + key);
        button->setCheckable(true);
        // The chosen kind stands out in its own tone.
        const QColor tone = VouchersUi::typeTone(key);
        QColor fill = tone;
        fill.setAlpha(46);
        button->setStyleSheet(button->styleSheet() +
                              QStringLiteral("QPushButton:checked { background: %1; border: 2px solid %2; font-weight: bold; }")
                                  .arg(fill.name(QColor::HexArgb), tone.name(QColor::HexArgb)));
        connect(button, &QPushButton::clicked, this, [this, key] { _chooseType(key); });
        m_kindButtons.insert(key, button);
        kinds->addWidget(button);
    }
    kindBody->addLayout(kinds);

    // Amount.
    QVBoxLayout* amountBody = nullptr;
    body->addWidget(section(Glyphs::sell, QStringLiteral("مبلغ"), QString(), QStringLiteral("amount"), amountBody));
    auto* amount = new QLineEdit;
    amount->setObjectName(QStringLiteral("amount"));
    amount->setPlaceholderText(QStringLiteral("۰"));
    amount->setValidator(priceInputFormatters());
    amount->setAlignment(Qt::AlignCenter);
    amount->setMinimumHeight(44);
    m_fields.insert(QStringLiteral("amount"), amount);
    m_unit = new QComboBox;
    AppShortcuts::passCommandKeys(m_unit);
    m_unit->setObjectName(QStringLiteral("unit"));
    for (const auto& [code, unit] : Database::theMoniesUnit().items()) {
        const QString name = textOf(unit, "NamePr");
        m_unit->addItem(name.isEmpty() ? QString::fromStdString(code) : name, QString::fromStdString(code));
    }
    connect(m_unit, &QComboBox::activated, this, [this](int index) {
        m_moneyUnit = m_unit->itemData(index).toString();
        if (m_moneyUnit.isEmpty()) m_moneyUnit = QStringLiteral("IRT");
        refresh();
    });
    m_unitName = TextBuilders::text(QString(), 14, QFont::DemiBold, 1);
    m_unitName->setObjectName(QStringLiteral("unitName"));
    auto* moneyRow = new QHBoxLayout;
    moneyRow->addWidget(captioned(QStringLiteral("مبلغ"), amount), 3);
    auto* unitBox = new QWidget;
    auto* unitLine = new QVBoxLayout(unitBox);
    unitLine->setContentsMargins(0, 0, 0, 0);
    unitLine->addWidget(m_unit);
    unitLine->addWidget(m_unitName);
    moneyRow->addWidget(captioned(QStringLiteral("واحد پول"), unitBox), 2);
    amountBody->addLayout(moneyRow);
    m_words = TextBuilders::mutedText(QString(), 12, 1);
    m_words->setObjectName(QStringLiteral("words"));
    amountBody->addWidget(m_words);

    // Details.
    second->addWidget(section(Glyphs::calendarToday, QStringLiteral("جزئیات"),
                            QStringLiteral("تاریخ و اطلاعات بانک، صندوق یا چک"), QStringLiteral("details"), m_details));
    m_date = new JalaliDateField({.value = QString(),
                                  .onChanged =
                                      [this](const QString& text) {
                                          // The field shows what its owner holds.
                                          m_date->setValue(text);
                                          refresh();
                                      },
                                  .accent = tone, .showKeyHint = true});
    m_date->setObjectName(QStringLiteral("date"));
    m_details->addWidget(m_date);
    for (const char* name : {"fromBank", "bank", "number"}) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMinimumHeight(40);
        m_fields.insert(QString::fromLatin1(name), edit);
    }
    m_fields.value(QStringLiteral("number"))->setLayoutDirection(Qt::LeftToRight);
    m_detailsExtra = new QWidget;
    m_detailsExtra->setObjectName(QStringLiteral("detailsExtra"));
    new QVBoxLayout(m_detailsExtra);
    m_detailsExtra->layout()->setContentsMargins(0, 0, 0, 0);
    m_details->addWidget(m_detailsExtra);

    // Note.
    QVBoxLayout* noteBody = nullptr;
    second->addWidget(section(Glyphs::edit, QStringLiteral("یادداشت"),
                            QStringLiteral("اختیاری — روی گزارش‌ها و کارتابل شخص دیده می‌شود"), QStringLiteral("note"),
                            noteBody));
    auto* note = new QLineEdit;
    note->setObjectName(QStringLiteral("note"));
    note->setMinimumHeight(40);
    m_fields.insert(QStringLiteral("note"), note);
    noteBody->addWidget(captioned(QStringLiteral("یادداشت"), note));

    // Bottom bar.
    auto* bottom = new QWidget;
    auto* bottomLine = new QHBoxLayout(bottom);
    bottomLine->setContentsMargins(16, 10, 16, 12);
    if (m_edit) {
        m_delete = ButtonBuilders::textButton(QStringLiteral("حذف رسید"), VouchersUi::danger());
        m_delete->setObjectName(QStringLiteral("delete"));
        m_delete->setFocusPolicy(Qt::NoFocus);
        m_delete->setIcon(ElementStyle::glyphIcon(Glyphs::deleteIcon, VouchersUi::danger(), 18));
        connect(m_delete, &QPushButton::clicked, this, [this] { _deleteReceipt(); });
        bottomLine->addWidget(m_delete);
    }
    bottomLine->addStretch(1);
    m_save = ButtonBuilders::filledShortcutButton(m_edit ? QStringLiteral("ذخیره تغییرات")
                                                  : rc   ? QStringLiteral("ثبت دریافت")
                                                         : QStringLiteral("ثبت پرداخت"),
                                                  QStringLiteral("S"),
                                                  rc ? QColor::fromRgb(0x2E7D32) : QColor::fromRgb(0xE64A19));
    m_save->setObjectName(QStringLiteral("save"));
    connect(m_save, &QPushButton::clicked, this, [this] { _saveVoucher(); });
    bottomLine->addWidget(m_save);
    // Leaving without saving takes a held press, so a stray click loses nothing.
    auto* cancel = new HoldToCancelButton(
        QStringLiteral("cancel"), tone, QStringLiteral("انصراف (نگه دارید)"),
        QStringLiteral("برای انصراف، دکمه را نگه دارید — با ماوس یا کلید Enter"), [this] { close(); });
    bottomLine->addWidget(cancel);
    page->addWidget(bottom);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(content, {.onSave = [this] { _saveVoucher(); }}, true));

    if (m_edit) {
        const _VoucherViewModel& v = *m_edit;
        m_voucherType = v.type;
        m_fields.value(QStringLiteral("fromBank"))->setText(v.fromBank);
        m_fields.value(QStringLiteral("bank"))->setText(v.bank);
        m_fields.value(QStringLiteral("number"))->setText(v.id);
        m_date->setValue(v.date);
        const double parsed = v.amount();
        amount->setText(v.price.trimmed().isEmpty() ? QString() : AmountText::formatNumber(parsed));
        note->setText(v.note);
        m_accountTag = v.accountTag;
        m_moneyUnit = v.moneyUnit.isEmpty() ? currencyOfAccount(v.accountTag) : v.moneyUnit;
        m_editingTag = v.voucherTag;
        m_initialPersonTag = v.personTag;
        m_initialPersonName = v.personName;
    } else {
        m_date->setValue(JalaliDates::formatJalali(Jalali::today()));
        m_voucherType = m_preset;
        setFocusProxy(person);
    }
    for (QLineEdit* edit : std::as_const(m_fields)) connect(edit, &QLineEdit::textChanged, this, [this] { refresh(); });
    rebuildDetails();
    refresh();
    m_baseline = comparableFields();
}

QStringList NewTransfer::comparableFields() const {
    const Vouchers::VoucherFields f = collect();
    return {f.voucherType, f.date,       f.price,     f.fromBank,    f.bank,        f.note,
            f.personName,  f.personTag,  f.accountTag, f.accountName, f.accountKind, f.moneyUnit};
}

QStringList NewTransfer::unsavedItems() const {
    if (comparableFields() == m_baseline) return {};
    // A voucher by its own name, as the lists call it: a receipt or a payment.
    const QString name = receipt(m_type) ? QStringLiteral("دریافت") : QStringLiteral("پرداخت");
    const QString kind = Vouchers::kindName(m_voucherType);
    return {kind.isEmpty() ? name : name + QLatin1Char(' ') + kind};
}

QCoro::Task<bool> NewTransfer::saveUnsaved() {
    const QPointer<NewTransfer> self(this);
    QCoro::Task<void> saving = _saveVoucher();
    co_await std::move(saving);
    // A stored form closes its page; one still open tells by its fields.
    co_return !self || self->unsavedItems().isEmpty();
}

NewTransfer::~NewTransfer() = default;

bool NewTransfer::twoColumns() const { return m_pair->direction() != QBoxLayout::TopToBottom; }

void NewTransfer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // On a phone the person field reads left to right.
    m_personField->setLayoutDirection(LedgerUi::isPhoneWidth(this) ? Qt::LeftToRight : Qt::RightToLeft);
    const bool wide = width() >= kTwoColumnsFrom;
    if (wide == twoColumns()) return;
    // Right to left, the first column stands at the right.
    m_pair->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_column->setMaximumWidth(wide ? 1180 : 720);
}

QWidget* NewTransfer::section(char32_t icon, const QString& title, const QString& subtitle, const QString& key,
                              QVBoxLayout*& body) {
    const QColor tone = VouchersUi::directionTone(m_type);
    auto* box = new QWidget;
    box->setObjectName(key + QStringLiteral("Section"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 14, 0, 4);
    column->setSpacing(8);
    TextBlock* sub = nullptr;
    column->addLayout(PageKit::sectionHead(icon, tone, title, subtitle, &sub));
    sub->setObjectName(QStringLiteral("subtitle"));
    body = new QVBoxLayout;
    body->setSpacing(8);
    column->addLayout(body);
    TextBlock* error = TextBuilders::text(QString(), 12);
    error->setObjectName(key + QStringLiteral("Error"));
    error->setColor(VouchersUi::danger());
    error->hide();
    column->addWidget(error);
    m_errors.insert(key, error);
    m_sections.insert(key, box);
    return box;
}

void NewTransfer::rebuildDetails() {
    QLayout* layout = m_detailsExtra->layout();
    // The one-line fields keep their text across kinds; only their boxes go.
    for (QLineEdit* edit : {m_fields.value(QStringLiteral("fromBank")), m_fields.value(QStringLiteral("bank")),
                            m_fields.value(QStringLiteral("number"))})
        edit->setParent(this), edit->hide();
    if (m_accountMenu) m_accountMenu = nullptr;
    PageKit::clearLayout(layout);
    const bool rc = receipt(m_type);
    const QString kind = m_voucherType;
    auto add = [&](const QString& caption, const char* name) {
        QLineEdit* edit = m_fields.value(QString::fromLatin1(name));
        edit->show();
        layout->addWidget(captioned(caption, edit));
    };
    if (kind == QLatin1String("Transfer") || kind == QLatin1String("POS") || kind == QLatin1String("Cash")) {
        const bool cash = kind == QLatin1String("Cash");
        if (!cash) {
            if (rc) add(QStringLiteral("بانک فرستنده"), "fromBank");
            else add(QStringLiteral("بانک گیرنده"), "bank");
        }
        const Json accounts = accountsFor(kind);
        if (accounts.empty()) {
            TextBlock* notice = TextBuilders::text(QStringLiteral("ابتدا یک ") +
                                                       (cash ? QStringLiteral("صندوق") : QStringLiteral("بانک")) +
                                                       QStringLiteral(" بسازید."),
                                                   13);
            notice->setObjectName(QStringLiteral("noAccount"));
            notice->setColor(LedgerTones::of().warning());
            layout->addWidget(notice);
        } else {
            const QString caption = cash ? (rc ? QStringLiteral("صندوق مقصد") : QStringLiteral("صندوق مبدأ"))
                                         : (rc ? QStringLiteral("بانک مقصد (حساب ما)") : QStringLiteral("بانک مبدأ (حساب ما)"));
            m_accountMenu = new AccountSearchMenu(accounts, m_accountTag,
                                                  {.hint = caption,
                                                   .onSelected = [this](const QString& tag) { chooseAccount(tag); },
                                                   .accent = VouchersUi::directionTone(m_type)});
            m_accountMenu->setObjectName(QStringLiteral("account"));
            layout->addWidget(captioned(caption, m_accountMenu));
        }
        if (!cash) add(kind == QLatin1String("Transfer") ? QStringLiteral("شماره حواله") : QStringLiteral("شماره تراکنش"), "number");
    } else if (kind == QLatin1String("Check")) {
        add(QStringLiteral("بانک صادرکننده"), "bank");
        add(QStringLiteral("شماره چک"), "number");
        TextBlock* notice = TextBuilders::text(
            QStringLiteral("این چک در «دفتر چک» نگهداری می‌شود؛ هنگام وصول، از آنجا به بانک منتقل می‌شود."), 12);
        notice->setObjectName(QStringLiteral("chequeNotice"));
        notice->setColor(VouchersUi::typeTone(kind));
        layout->addWidget(notice);
    } else {
        TextBlock* hint = TextBuilders::mutedText(
            QStringLiteral("ابتدا نوع رسید را انتخاب کنید تا جزئیات آن نمایش داده شود."), 12);
        hint->setObjectName(QStringLiteral("kindHint"));
        layout->addWidget(hint);
    }
}

void NewTransfer::refresh() {
    const bool rc = receipt(m_type);
    const bool cheque = m_voucherType == QLatin1String("Check");
    for (auto it = m_kindButtons.begin(); it != m_kindButtons.end(); ++it) it.value()->setChecked(it.key() == m_voucherType);
    const QString name = _personName();
    m_headline->setText((rc ? QStringLiteral("دریافت از ") : QStringLiteral("پرداخت به ")) +
                        (name.isEmpty() ? QStringLiteral("…") : name));
    QStringList badge;
    badge << (m_voucherType.isEmpty() ? QStringLiteral("نوع انتخاب نشده") : VoucherList::typeLabel(m_voucherType));
    badge << m_date->value();
    if (const std::optional<Json> account = AccountConfig::findAccountByTag(m_accountTag))
        badge << textOf(*account, "Name");
    if (m_edit) {
        QString number = QStringLiteral("سند ") + AmountText::formatNumber(m_edit->number);
        if (m_edit->hasInvoice) number += QStringLiteral(" • فاکتور ") + AmountText::formatNumber(m_edit->invoiceID);
        badge << number;
    }
    m_badge->setText(badge.join(QStringLiteral("  ")));
    const double amount = _amount();
    m_figure->setText(QStringLiteral("مبلغ ") + AmountText::formatWhole(amount) + QLatin1Char(' ') +
                      Database::moneyUnitName(m_moneyUnit));
    m_unit->setVisible(cheque);
    m_unitName->setVisible(!cheque);
    m_unitName->setText(Database::moneyUnitName(m_moneyUnit));
    const int shown = m_unit->findData(m_moneyUnit);
    m_unit->setCurrentIndex(shown >= 0 ? shown : m_unit->findData(QStringLiteral("IRT")));
    m_words->setVisible(amount > 0);
    m_words->setText(amount > 0 ? numberToPersianWords(amount) + QLatin1Char(' ') + Database::moneyUnitName(m_moneyUnit)
                                : QString());
    if (auto* sub = m_sections.value(QStringLiteral("amount"))->findChild<TextBlock*>(QStringLiteral("subtitle")))
        sub->setText(cheque ? QStringLiteral("واحد پول چک را خودتان انتخاب کنید")
                            : QStringLiteral("واحد پول از بانک یا صندوق انتخاب‌شده گرفته می‌شود"));
    auto showError = [&](const QString& key, const QString& text) {
        TextBlock* label = m_errors.value(key);
        label->setText(text);
        label->setVisible(m_submitted && !text.isEmpty());
    };
    showError(QStringLiteral("person"), name.isEmpty() ? QStringLiteral("شخص را انتخاب کنید") : QString());
    showError(QStringLiteral("kind"), m_voucherType.isEmpty() ? QStringLiteral("نوع رسید را انتخاب کنید") : QString());
    showError(QStringLiteral("details"), _accountError().value_or(QString()));
    m_save->setEnabled(!m_saving);
}

QString NewTransfer::sectionError(const QString& section) const {
    TextBlock* label = m_errors.value(section);
    return label && label->isVisibleTo(this) ? label->text() : QString();
}

void NewTransfer::_chooseType(const QString& kind) {
    if (kind != m_voucherType) m_accountTag.clear();
    m_voucherType = kind;
    rebuildDetails();
    refresh();
    m_fields.value(QStringLiteral("amount"))->setFocus();
}

void NewTransfer::chooseAccount(const QString& tag) {
    m_accountTag = tag;
    m_moneyUnit = currencyOfAccount(tag);
    if (m_accountMenu) m_accountMenu->update(accountsFor(m_voucherType), m_accountTag);
    refresh();
}

void NewTransfer::choosePerson(const Json& person) {
    m_pickedPerson = person;
    QLineEdit* field = m_fields.value(QStringLiteral("person"));
    const QSignalBlocker quiet(field);
    field->setText(PersonSearchField::personName(person));
    refresh();
}

QString NewTransfer::_personName() const {
    if (m_pickedPerson) return PersonSearchField::personName(*m_pickedPerson);
    return m_fields.value(QStringLiteral("person"))->text().trimmed();
}

QString NewTransfer::_personTag() const {
    if (m_pickedPerson && !textOf(*m_pickedPerson, "Tag").isEmpty()) return textOf(*m_pickedPerson, "Tag");
    if (m_initialPersonTag.isEmpty()) return {};
    return m_fields.value(QStringLiteral("person"))->text().trimmed() == m_initialPersonName.trimmed()
               ? m_initialPersonTag
               : QString();
}

double NewTransfer::_amount() const { return AmountText::parseAmount(m_fields.value(QStringLiteral("amount"))->text()); }

std::optional<QString> NewTransfer::_accountError() const {
    const bool cash = m_voucherType == QLatin1String("Cash");
    if (!cash && m_voucherType != QLatin1String("Transfer") && m_voucherType != QLatin1String("POS")) return std::nullopt;
    if (accountsFor(m_voucherType).empty() || !m_accountTag.isEmpty()) return std::nullopt;
    return cash ? QStringLiteral("صندوق را انتخاب کنید") : QStringLiteral("بانک را انتخاب کنید");
}

QString NewTransfer::permission() const {
    if (!m_edit && m_preset == QLatin1String("Check")) return QStringLiteral("finance.checkbook");
    return receipt(m_type) ? QStringLiteral("finance.receipt") : QStringLiteral("finance.payment");
}

Vouchers::VoucherFields NewTransfer::collect() const {
    Vouchers::VoucherFields f;
    f.voucherType = m_voucherType;
    f.date = m_date->value().trimmed();
    f.price = m_fields.value(QStringLiteral("amount"))->text().trimmed();
    f.id = m_fields.value(QStringLiteral("number"))->text().trimmed();
    f.note = m_fields.value(QStringLiteral("note"))->text().trimmed();
    f.personName = _personName();
    f.personTag = _personTag();
    QString accountName;
    if (const std::optional<Json> account = AccountConfig::findAccountByTag(m_accountTag)) {
        f.accountTag = m_accountTag;
        accountName = textOf(*account, "Name");
        f.accountName = accountName;
        f.accountKind = AccountConfig::accountKindLabel(m_accountTag) == QStringLiteral("صندوق") ? QStringLiteral("cash")
                                                                                                 : QStringLiteral("bank");
    } else {
        // A chosen account that left the books: the save says so.
        f.accountTag = m_accountTag;
    }
    const Vouchers::BankFields banks =
        Vouchers::resolveBankFields(m_voucherType, m_type, accountName, m_fields.value(QStringLiteral("fromBank"))->text(),
                                    m_fields.value(QStringLiteral("bank"))->text());
    f.bank = banks.bank;
    f.fromBank = banks.fromBank;
    f.moneyUnit = m_moneyUnit;
    return f;
}

void NewTransfer::close() {
    if (Navigator* nav = PageKit::navigatorOf(this); nav && nav->top() == this) nav->pop();
}

QCoro::Task<void> NewTransfer::_saveVoucher() {
    if (m_saving) co_return;
    m_submitted = true;
    refresh();
    const QString caption = QStringLiteral("خطا");
    if (!VouchersUi::allowed(permission())) {
        VouchersUi::toast(this, VouchersUi::deniedText(), true, caption);
        co_return;
    }
    std::optional<QString> problem;
    if (_personName().isEmpty()) problem = QStringLiteral("شخص را انتخاب کنید");
    else if (m_voucherType.isEmpty()) problem = QStringLiteral("نوع رسید را انتخاب کنید");
    else if (const std::optional<QString> account = _accountError()) problem = account;
    else if (m_date->value().trimmed().isEmpty()) problem = QStringLiteral("تاریخ را وارد کنید");
    if (problem) {
        VouchersUi::toast(this, *problem, true, caption);
        co_return;
    }
    if (m_edit && !m_editingTag.isEmpty() && comparableFields() == m_baseline &&
        Vouchers::findVoucher(m_type, m_editingTag)) {
        // Nothing was changed: nothing is written, not even the amount's
        // text in another form (a voucher removed meanwhile is asked about below).
        QWidget* host = parentWidget();
        close();
        UnchangedSave::tell(host ? host : this);
        co_return;
    }
    // Busy from here: a second save while the warning is open does nothing.
    m_saving = true;
    refresh();
    QPointer<NewTransfer> self(this);
    bool asNew = false;
    if (m_edit && !m_editingTag.isEmpty()) {
        // Changed or removed on another computer since the form opened: ask.
        // Kept, the edit goes over the live voucher; a removed one is added
        // again under a new number.
        QCoro::Task<OpenedRecord::Step> settling =
            m_opened.settle(Vouchers::findVoucher(m_type, m_editingTag), Vouchers::formFieldNames(),
                            StaleRecordDialog::asker(this, VouchersUi::directionTone(m_type)));
        const OpenedRecord::Step step = co_await std::move(settling);
        if (!self) co_return;
        if (step != OpenedRecord::Step::write && step != OpenedRecord::Step::writeAsNew) {
            m_saving = false;
            refresh();
            const std::optional<Json> live = Vouchers::findVoucher(m_type, m_editingTag);
            if (step == OpenedRecord::Step::takeTheirs && live)
                StaleRecordDialog::reopen(this, new NewTransfer(m_type, _VoucherViewModel::fromRecord(*live, m_edit->index)));
            else if (step == OpenedRecord::Step::drop)
                close();
            co_return;
        }
        asNew = step == OpenedRecord::Step::writeAsNew;
    }
    const Vouchers::VoucherFields fields = collect();
    if (!receipt(m_type) && !fields.accountTag.isEmpty()) {
        AccountConfig::Outflows outflows{{fields.accountTag, _amount()}};
        const bool go = co_await AccountConfig::confirmSandoghOutflow(outflows, m_editingTag);
        if (!self) co_return;
        if (!go) {
            m_saving = false;
            refresh();
            co_return;
        }
    }
    const bool editing = m_edit && !m_editingTag.isEmpty() && !asNew;
    if (!editing && !m_managerLoaded) {
        co_await m_invoiceManager->load();
        if (!self) co_return;
        m_managerLoaded = true;
    }
    Vouchers::SaveRequest request{m_type, editing ? m_editingTag : QString(), fields};
    const Vouchers::Result result = co_await Vouchers::saveVoucher(request, m_invoiceManager.get());
    if (!self) co_return;
    m_saving = false;
    refresh();
    if (!result.ok) {
        VouchersUi::toast(this, result.message, true, caption);
        co_return;
    }
    m_baseline = comparableFields();
    // What was saved: the direction and kind, the amount and the person.
    const bool rc = receipt(m_type);
    const QString saved = (rc ? QStringLiteral("دریافت ") : QStringLiteral("پرداخت ")) +
                          Vouchers::kindName(m_voucherType) + QLatin1Char(' ') +
                          AmountText::localizeFigure(AmountText::formatWhole(_amount())) + QLatin1Char(' ') +
                          Database::moneyUnitName(m_moneyUnit) + (rc ? QStringLiteral(" از ") : QStringLiteral(" به ")) +
                          fields.personName;
    QWidget* host = parentWidget();
    close();
    if (!result.kept)
        VouchersUi::toast(host ? host : this, saved, false,
                          editing ? QStringLiteral("بروزرسانی شد") : QStringLiteral("ذخیره شد"));
}

QCoro::Task<void> NewTransfer::_deleteReceipt() {
    if (m_saving || m_editingTag.isEmpty()) co_return;
    const QString kind = Vouchers::kindName(m_voucherType).isEmpty() ? m_voucherType : Vouchers::kindName(m_voucherType);
    QPointer<NewTransfer> self(this);
    const QString message =
        QStringLiteral("رسید ") + kind + QStringLiteral(" حذف شود؟ مبلغ آن از بانک یا صندوق برگردانده می‌شود.");
    const bool yes = co_await confirmer(QStringLiteral("حذف رسید"), message, QStringLiteral("حذف"));
    if (!self || !yes) co_return;
    if (!VouchersUi::allowed(permission())) {
        VouchersUi::toast(this, VouchersUi::deniedText(), true, QStringLiteral("خطا"));
        co_return;
    }
    m_saving = true;
    refresh();
    const Vouchers::Result result = co_await Vouchers::deleteVoucher(m_type, m_editingTag);
    if (!self) co_return;
    m_saving = false;
    refresh();
    if (!result.ok) {
        VouchersUi::toast(this, result.message, true, QStringLiteral("خطا"));
        co_return;
    }
    QWidget* host = parentWidget();
    close();
    if (!result.kept)
        VouchersUi::toast(host ? host : this,
                          result.message.isEmpty() ? Vouchers::kindName(m_voucherType) : result.message,
                          false, QStringLiteral("حذف شد"));
}

#include "moc_NewTransfer.cpp"
