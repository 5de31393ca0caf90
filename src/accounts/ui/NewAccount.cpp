#include "accounts/ui/NewAccount.h"

#include "accounts/AccountRecords.h"
#include "accounts/ui/AccountsUi.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/PersianWords.h"
#include "core/Units.h"
#include "widgets/AppShortcuts.h"
#include "widgets/AppBackButton.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/IconBox.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/PriceInput.h"
#include "widgets/StaleRecordDialog.h"
#include "widgets/UnchangedSave.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

const char* const kBankKeys[] = {"BankName", "Branch", "AccountNumber", "CardNumber", "Sheba"};

} // namespace

NewAccount::NewAccount(AccountConfig config, std::optional<Json> record, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_record(std::move(record)), m_opened(m_record) {
    setObjectName(QStringLiteral("NewAccount"));
    const bool bank = m_config.isBank;
    const QColor tone = AccountsUi::tone(m_config);
    m_currencyCode = m_record ? AccountsUi::currencyOf(*m_record) : QStringLiteral("IRT");

    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // Title bar.
    auto* bar = new QWidget;
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(12, 8, 12, 8);
    barLine->addWidget(new AppBackButton(tone, [this] { close(); }));
    barLine->addStretch(1);
    barLine->addWidget(new IconBox(m_record ? 0xE3C9 : 0xE145, tone, {.box = 24, .glyphSize = 22}));
    TextBlock* title =
        TextBuilders::text(m_record ? QStringLiteral("ویرایش ") + m_config.singular : m_config.newLabel, 17,
                           QFont::Bold, 1);
    title->setObjectName(QStringLiteral("title"));
    title->setColor(tone);
    barLine->addWidget(title);
    barLine->addStretch(1);
    page->addWidget(bar);

    PageKit::Column column = AccountsUi::fullColumn(820);
    m_body = column.column;
    page->addWidget(column.scroll, 1);

    // Preview card.
    auto* preview = new QWidget;
    preview->setObjectName(QStringLiteral("preview"));
    preview->setFixedHeight(190);
    preview->setAttribute(Qt::WA_StyledBackground);
    preview->setStyleSheet(QStringLiteral("#preview { background: %1; border: 1px solid %2; border-radius: 18px; }")
                               .arg(ElementStyle::hexWithAlpha(tone, 28), ElementStyle::hexWithAlpha(tone, 90)));
    auto* card = new QVBoxLayout(preview);
    card->setContentsMargins(18, 14, 18, 14);
    auto* top = new QHBoxLayout;
    top->addWidget(new IconBox(m_config.icon, tone, {.box = 44, .glyphSize = 26, .tintAlpha = 40, .radius = 12}));
    auto* names = new QVBoxLayout;
    m_previewName = TextBuilders::text(QString(), 17, QFont::Bold, 1);
    m_previewName->setObjectName(QStringLiteral("previewName"));
    m_previewSub = TextBuilders::mutedText(QString(), 12, 1);
    m_previewSub->setObjectName(QStringLiteral("previewSubtitle"));
    names->addWidget(m_previewName);
    names->addWidget(m_previewSub);
    top->addLayout(names, 1);
    m_previewChip = TextBuilders::text(QString(), 12, QFont::DemiBold, 1);
    m_previewChip->setObjectName(QStringLiteral("previewCurrency"));
    m_previewChip->setColor(tone);
    top->addWidget(m_previewChip);
    card->addLayout(top);
    m_previewNumber = TextBuilders::mutedText(QString(), 14, 1);
    m_previewNumber->setObjectName(QStringLiteral("previewNumber"));
    m_previewNumber->setLayoutDirection(Qt::LeftToRight);
    m_previewNumber->setVisible(bank);
    card->addWidget(m_previewNumber);
    card->addStretch(1);
    card->addWidget(TextBuilders::mutedText(QStringLiteral("موجودی اولیه"), 12, 1));
    m_previewOpening = TextBuilders::text(QString(), 24, QFont::Bold, 1);
    m_previewOpening->setObjectName(QStringLiteral("previewOpening"));
    m_previewOpening->setTextFont(AccountsUi::figureFont(26));
    card->addWidget(m_previewOpening);
    column.layout->addWidget(preview);

    // Details.
    Section details;
    const QString nameLabel = bank ? QStringLiteral("عنوان حساب") : QStringLiteral("نام ") + m_config.singular;
    addField(QStringLiteral("Name"), nameLabel,
             bank ? QStringLiteral("مثلاً حساب جاری") : QStringLiteral("مثلاً صندوق فروشگاه"));
    details.fields << m_boxes.value(QStringLiteral("Name"));
    if (bank) {
        addField(QStringLiteral("BankName"), QStringLiteral("نام بانک (اختیاری)"), QString());
        addField(QStringLiteral("Branch"), QStringLiteral("شعبه (اختیاری)"), QString());
        details.fields << m_boxes.value(QStringLiteral("BankName")) << m_boxes.value(QStringLiteral("Branch"));
    }
    column.layout->addWidget(section(m_config.icon, QStringLiteral("مشخصات"),
                                     bank ? QStringLiteral("نامی که حساب با آن در برنامه دیده می‌شود، و بانک آن")
                                          : QStringLiteral("نامی که صندوق با آن در برنامه دیده می‌شود"),
                                     details));
    if (bank) {
        Section numbers;
        addField(QStringLiteral("AccountNumber"), QStringLiteral("شماره حساب"), QString());
        addField(QStringLiteral("CardNumber"), QStringLiteral("شماره کارت (اختیاری)"),
                 QStringLiteral("6037 •••• •••• ••••"));
        addField(QStringLiteral("Sheba"), QStringLiteral("شماره شبا (اختیاری)"),
                 QStringLiteral("IR•• •••• •••• •••• •••• ••••"));
        for (const char* key : {"AccountNumber", "CardNumber", "Sheba"}) {
            QLineEdit* edit = m_fields.value(QString::fromLatin1(key));
            edit->setLayoutDirection(Qt::LeftToRight);
            edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            QFont font = AccountsUi::figureFont(15, QFont::Normal);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
            edit->setFont(font);
            numbers.fields << m_boxes.value(QString::fromLatin1(key));
        }
        column.layout->addWidget(section(0xE8A1, QStringLiteral("اطلاعات حساب"),
                                         QStringLiteral("شماره‌ها برای چاپ روی اسناد و یافتن سریع حساب"), numbers));
    }

    // Opening balance and money unit, three fifths and two fifths of a row.
    Section money;
    QLineEdit* openingField = addField(QStringLiteral("OpeningBalance"), QStringLiteral("موجودی اولیه"),
                                       QStringLiteral("۰"));
    openingField->setValidator(priceInputFormatters());
    openingField->setAlignment(Qt::AlignCenter);
    openingField->setFont(AccountsUi::figureFont(20));
    m_currency = new QComboBox;
    AppShortcuts::passCommandKeys(m_currency);
    m_currency->setObjectName(QStringLiteral("Currency"));
    m_currency->setMinimumHeight(40);
    const Json& units = Database::theMoniesUnit();
    for (const auto& [code, unit] : units.items()) {
        const QString name = JsonFields::textOf(unit, "NamePr");
        m_currency->addItem(name.isEmpty() ? QString::fromStdString(code) : name, QString::fromStdString(code));
    }
    const int shown = m_currency->findData(m_currencyCode);
    m_currency->setCurrentIndex(shown >= 0 ? shown : m_currency->findData(QStringLiteral("IRT")));
    connect(m_currency, &QComboBox::activated, this, [this](int index) {
        m_currencyCode = m_currency->itemData(index).toString();
        refresh();
    });
    auto* moneyRow = new QWidget;
    auto* moneyLine = new QHBoxLayout(moneyRow);
    moneyLine->setContentsMargins(0, 0, 0, 0);
    moneyLine->setSpacing(12);
    moneyLine->addWidget(m_boxes.value(QStringLiteral("OpeningBalance")), 3);
    moneyLine->addWidget(AccountsUi::labelled(QStringLiteral("واحد پول"), m_currency), 2);
    money.fields << moneyRow;
    QWidget* moneySection = section(0xE850, QStringLiteral("موجودی اولیه"),
                                    QStringLiteral("مبلغی که ") + m_config.singular +
                                        QStringLiteral(" هنگام شروع کار با برنامه در خود دارد"),
                                    money);
    m_words = TextBuilders::mutedText(QString(), 12, 1);
    m_words->setObjectName(QStringLiteral("openingWords"));
    moneySection->layout()->addWidget(m_words);
    column.layout->addWidget(moneySection);
    column.layout->addStretch(1);

    // Bottom bar.
    auto* bottom = new QWidget;
    auto* bottomLine = new QHBoxLayout(bottom);
    bottomLine->setContentsMargins(16, 10, 16, 12);
    bottomLine->setSpacing(12);
    bottomLine->addStretch(1);
    QPushButton* cancel = ButtonBuilders::textButton(QStringLiteral("انصراف"), tone);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setMinimumWidth(cancel->sizeHint().width() + 24);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    bottomLine->addWidget(cancel);
    const QString saveLabel = m_record ? QStringLiteral("ذخیره تغییرات") : QStringLiteral("ذخیره ") + m_config.singular;
    m_save = ButtonBuilders::filledShortcutButton(saveLabel, QStringLiteral("S"), QColor::fromRgba(m_config.accentFill));
    m_save->setObjectName(QStringLiteral("save"));
    // Its own size first, so the bar leaves room for it.
    m_save->layout()->activate();
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    bottomLine->addWidget(m_save);
    page->addWidget(bottom);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(content, {.onSave = [this] { save(); }}, true));

    // The record's values.
    if (m_record) {
        for (const char* key : {"Name", "BankName", "Branch", "AccountNumber", "CardNumber", "Sheba"})
            if (QLineEdit* edit = m_fields.value(QString::fromLatin1(key)))
                edit->setText(JsonFields::textOf(*m_record, key));
        const double stored = JsonFields::numberOf(*m_record, "OpeningBalance", 0);
        if (stored != 0) openingField->setText(AmountText::formatNumber(stored));
    }
    for (QLineEdit* edit : std::as_const(m_fields))
        connect(edit, &QLineEdit::textChanged, this, [this] { refresh(); });
    if (!m_record) setFocusProxy(m_fields.value(QStringLiteral("Name")));
    layOut();
    refresh();
}

QLineEdit* NewAccount::addField(const QString& key, const QString& label, const QString& hint) {
    auto* edit = new QLineEdit;
    edit->setObjectName(key);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(40);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(AccountsUi::labelled(label, edit));
    auto* message = TextBuilders::text(QString(), 12);
    message->setObjectName(key + QStringLiteral("Error"));
    message->setColor(AccountsUi::outflow());
    // A field that can be refused keeps its message's line while it is
    // hidden, so that a message showing up does not move the rows.
    if (key == QLatin1String("Name") || key == QLatin1String("AccountNumber")) {
        message->setText(QStringLiteral(" "));
        message->setMinimumHeight(message->heightForWidth(QWIDGETSIZE_MAX));
        message->setText(QString());
        QSizePolicy policy = message->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        message->setSizePolicy(policy);
    }
    message->hide();
    column->addWidget(message);
    m_fields.insert(key, edit);
    m_boxes.insert(key, box);
    m_messages.insert(key, message);
    return edit;
}

QWidget* NewAccount::section(char32_t icon, const QString& title, const QString& subtitle, Section& out) {
    const QColor tone = AccountsUi::tone(m_config);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 14, 0, 4);
    column->setSpacing(10);
    column->addLayout(PageKit::sectionHead(icon, tone, title, subtitle));
    out.grid = new QGridLayout;
    out.grid->setHorizontalSpacing(12);
    out.grid->setVerticalSpacing(10);
    column->addLayout(out.grid);
    m_sections.append(out);
    return box;
}

void NewAccount::layOut() {
    const int across = m_pairs ? 2 : 1;
    for (Section& section : m_sections) {
        for (QWidget* field : std::as_const(section.fields)) section.grid->removeWidget(field);
        // A lone field (the money row holds its own two parts) takes the whole row.
        if (section.fields.size() == 1) {
            section.grid->addWidget(section.fields.front(), 0, 0, 1, 2, Qt::AlignTop);
        } else {
            for (int i = 0; i < section.fields.size(); ++i)
                // At the top of their cells: a neighbour's message does not move them.
                section.grid->addWidget(section.fields[i], i / across, i % across, 1, 3 - across, Qt::AlignTop);
        }
        section.grid->setColumnStretch(0, 1);
        section.grid->setColumnStretch(1, 1);
    }
}

void NewAccount::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool pairs = std::min(width(), 820) >= kPairsFrom;
    if (pairs != m_pairs) {
        m_pairs = pairs;
        layOut();
    }
}

QString NewAccount::text(const QString& key) const {
    const QLineEdit* edit = m_fields.value(key);
    return edit ? edit->text().trimmed() : QString();
}

double NewAccount::opening() const {
    return AccountsUi::typedAmount(m_fields.value(QStringLiteral("OpeningBalance"))->text());
}

QString NewAccount::nameError() const {
    if (!m_submitted || !text(QStringLiteral("Name")).isEmpty()) return QString();
    return (m_config.isBank ? QStringLiteral("عنوان حساب") : QStringLiteral("نام ") + m_config.singular) +
           QStringLiteral(" را وارد کنید");
}

QString NewAccount::accountNumberError() const {
    if (!m_submitted || !m_config.isBank || !text(QStringLiteral("AccountNumber")).isEmpty()) return QString();
    return QStringLiteral("شماره حساب را وارد کنید");
}

int NewAccount::nextId() const {
    return AccountRecords::nextAccountId(m_config.view());
}

void NewAccount::refresh() {
    const bool bank = m_config.isBank;
    const QString name = text(QStringLiteral("Name"));
    m_previewName->setText(name.isEmpty() ? (bank ? QStringLiteral("عنوان حساب") : QStringLiteral("نام صندوق"))
                                          : name);
    if (name.isEmpty())
        m_previewName->setColor(AccountsUi::muted());
    else
        m_previewName->setColor(palette().color(QPalette::WindowText));
    if (bank) {
        QStringList parts;
        if (!text(QStringLiteral("BankName")).isEmpty()) parts << text(QStringLiteral("BankName"));
        if (!text(QStringLiteral("Branch")).isEmpty()) parts << QStringLiteral("شعبه ") + text(QStringLiteral("Branch"));
        m_previewSub->setText(parts.isEmpty() ? QStringLiteral("نام بانک و شعبه") : parts.join(QStringLiteral(" • ")));
        const QString number = text(QStringLiteral("AccountNumber"));
        m_previewNumber->setText(number.isEmpty() ? QStringLiteral("•••• •••• ••••") : number);
    } else {
        m_previewSub->setText(QStringLiteral("صندوق نقدی"));
    }
    // The chip shows the stored code even when the table lacks it.
    m_previewChip->setText(AccountsUi::unitName(m_currencyCode));
    const double value = opening();
    m_previewOpening->setText(AccountsUi::wholeFigure(value));
    m_words->setText(value > 0 ? numberToPersianWords(value) + QLatin1Char(' ') + AccountsUi::unitName(m_currencyCode)
                               : QString());
    m_words->setVisible(value > 0);
    const std::pair<QString, QString> messages[] = {{QStringLiteral("Name"), nameError()},
                                                    {QStringLiteral("AccountNumber"), accountNumberError()}};
    for (const auto& [key, message] : messages)
        if (TextBlock* line = m_messages.value(key)) {
            line->setText(message);
            line->setVisible(!message.isEmpty());
        }
    m_save->setEnabled(!m_saving);
}

void NewAccount::close() {
    if (Navigator* nav = PageKit::navigatorOf(this); nav && nav->top() == this) nav->pop();
}

QCoro::Task<void> NewAccount::save() {
    m_submitted = true;
    refresh();
    if (!nameError().isEmpty() || !accountNumberError().isEmpty() || m_saving) co_return;
    m_saving = true;
    refresh();
    QPointer<NewAccount> self(this);
    const QString tag = m_record ? JsonFields::textOf(*m_record, "Tag") : QString();
    if (m_record) {
        // Changed or removed on another computer since the form opened: ask.
        // Kept, an account removed meanwhile is added again.
        QCoro::Task<OpenedRecord::Step> settling =
            m_opened.settle(m_config.accountByTag(tag), m_config.formFieldNames(),
                            StaleRecordDialog::asker(this, AccountsUi::tone(m_config)));
        const OpenedRecord::Step step = co_await std::move(settling);
        if (!self) co_return;
        if (step != OpenedRecord::Step::write && step != OpenedRecord::Step::writeAsNew) {
            m_saving = false;
            refresh();
            const std::optional<Json> live = m_config.accountByTag(tag);
            if (step == OpenedRecord::Step::takeTheirs && live)
                StaleRecordDialog::reopen(this, new NewAccount(m_config, live));
            else if (step == OpenedRecord::Step::drop)
                close();
            co_return;
        }
    }

    const QString name = text(QStringLiteral("Name"));
    AccountRecords::AccountFields fields{.name = name, .currency = m_currencyCode, .opening = opening(), .bank = {}};
    if (m_config.isBank)
        for (const char* key : kBankKeys) fields.bank[key] = text(QString::fromLatin1(key));
    QCoro::Task<AccountRecords::SavedAccount> saving =
        AccountRecords::saveAccount(m_config, m_record, std::move(fields));
    const AccountRecords::SavedAccount saved = co_await std::move(saving);
    const WriteOutcome& outcome = saved.outcome;
    if (!self) co_return;
    if (outcome.status != WriteOutcome::Status::refused)
        if (std::optional<Json> stored = m_config.accountByTag(saved.tag)) {
            // The books hold this form's version: saving again asks only when
            // it changes again elsewhere.
            m_record = stored;
            m_opened.remember(std::move(stored));
        }
    if (!outcome.isDone()) {
        // The books did not take it: the page stays with what was typed. An
        // unsaved record is kept and retried, so saving again edits it
        // instead of adding a second account.
        m_saving = false;
        refresh();
        GlassToast::showGlassToast(outcome.reason.isEmpty() ? QStringLiteral("ذخیره نشد") : outcome.reason,
                                   {.caption = QStringLiteral("ذخیره نشد"), .context = this,
                                    .kind = GlassToastKind::error});
        co_return;
    }
    QWidget* context = window();
    close();
    if (saved.unchanged) {
        UnchangedSave::tell(context);
        co_return;
    }
    if (outcome.isStored())
        GlassToast::showGlassToast(
            QStringLiteral("«") + name + QStringLiteral("» ذخیره شد"),
            {.caption = QStringLiteral("ذخیره شد"), .context = context, .kind = GlassToastKind::success});
}

#include "moc_NewAccount.cpp"
