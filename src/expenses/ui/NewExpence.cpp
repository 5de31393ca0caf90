#include "expenses/ui/NewExpence.h"

#include "accounts/AccountConfig.h"
#include "accounts/ui/AccountSearchMenu.h"
#include "accounts/ui/AccountsUi.h"
#include "accounts/ui/OutflowWarningDialog.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/PersianWords.h"
#include "expenses/ExpenceCatalogue.h"
#include "expenses/ExpenceSaving.h"
#include "expenses/ui/ExpencesList.h"
#include "expenses/ui/ExpencesUi.h"
#include "widgets/AppShortcuts.h"
#include "widgets/AccentFormTheme.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/FormColumns.h"
#include "widgets/GlassToast.h"
#include "widgets/HoldToCancelButton.h"
#include "widgets/IconBox.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageOrderTraversalPolicy.h"
#include "widgets/PageShortcuts.h"
#include "widgets/StaleRecordDialog.h"
#include "widgets/PriceInput.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"

#include <QComboBox>
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace {

DataController& expences() { return Database::expenceCTRL(); }
const Json& groups() { return ExpenceCatalogue::groups(); }

QWidget* labelled(const QString& label, QWidget* field) { return AccountsUi::labelled(label, field); }

} // namespace

NewExpence::NewExpence(std::optional<Json> editData, QWidget* parent)
    : QWidget(parent), m_editData(std::move(editData)), m_opened(m_editData) {
    setObjectName(QStringLiteral("NewExpence"));
    const QColor tone = ExpencesUi::tone();
    const bool editing = m_editData.has_value();
    // The cash-box question needs someone to ask.
    if (!AccountConfig::outflowPrompt()) OutflowWarningDialog::install();
    if (editing) {
        m_categoryTag = JsonFields::anyTextOf(*m_editData, "CategoryTag");
        m_itemTag = JsonFields::anyTextOf(*m_editData, "ItemTag");
        m_sourceTag = JsonFields::anyTextOf(*m_editData, "SourceTag");
        m_currency = JsonFields::anyTextOf(*m_editData, "Currency", QStringLiteral("IRT"));
        m_dateText = JsonFields::anyTextOf(*m_editData, "Date");
    } else {
        m_dateText = JalaliDates::formatJalali(Jalali::today());
    }

    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(ExpencesUi::titleBar(this, editing ? QStringLiteral("ویرایش هزینه") : QStringLiteral("هزینه جدید"),
                                         ExpencesUi::kExpense, &ExpencesUi::tone, 35));

    m_form = new FormColumns;
    m_form->setObjectName(QStringLiteral("expenceBody"));
    page->addWidget(m_form, 1);

    // Preview.
    m_preview = new QWidget;
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setAttribute(Qt::WA_StyledBackground);
    auto* previewLine = new QHBoxLayout(m_preview);
    previewLine->setContentsMargins(18, 14, 18, 14);
    auto* names = new QVBoxLayout;
    m_previewItem = TextBuilders::text(QString(), 19, QFont::Bold, 1);
    m_previewItem->setObjectName(QStringLiteral("previewItem"));
    names->addWidget(m_previewItem);
    m_previewBadges = new QWidget;
    m_previewBadges->setObjectName(QStringLiteral("previewBadges"));
    new WrapLayout(m_previewBadges, 8, 6);
    names->addWidget(m_previewBadges);
    previewLine->addLayout(names, 1);
    auto* figure = new QVBoxLayout;
    figure->addWidget(TextBuilders::mutedText(QStringLiteral("مبلغ"), 12, 1));
    m_previewAmount = TextBuilders::text(QString(), 24, QFont::Bold, 1);
    m_previewAmount->setObjectName(QStringLiteral("previewAmount"));
    m_previewAmount->setTextFont(AccountsUi::figureFont(24));
    // The sign stands before the digits.
    m_previewAmount->setLayoutDirection(Qt::LeftToRight);
    figure->addWidget(m_previewAmount);
    m_previewUnit = TextBuilders::mutedText(QString(), 12, 1);
    m_previewUnit->setObjectName(QStringLiteral("previewUnit"));
    figure->addWidget(m_previewUnit);
    previewLine->addLayout(figure);

    // Kind.
    QBoxLayout* kindControls = nullptr;
    m_kindSection = section(QStringLiteral("kind"), ExpencesUi::kCategory, QStringLiteral("نوع هزینه"),
                            QStringLiteral("دسته کلی و نوع دقیق — هر دو را می‌توانید همین‌جا اضافه کنید"), kindControls);
    m_categoryMenu = new QComboBox;
    AppShortcuts::passCommandKeys(m_categoryMenu);
    m_categoryMenu->setMinimumHeight(40);
    m_categoryMenu->setPlaceholderText(QStringLiteral("انتخاب دسته"));
    m_categoryMenu->setMaxVisibleItems(9);
    m_itemMenu = new QComboBox;
    AppShortcuts::passCommandKeys(m_itemMenu);
    m_itemMenu->setMinimumHeight(40);
    m_itemMenu->setMaxVisibleItems(9);
    auto* menus = new QHBoxLayout;
    menus->setSpacing(12);
    menus->addWidget(labelled(QStringLiteral("دسته هزینه"), m_categoryMenu), 1);
    menus->addWidget(labelled(QStringLiteral("نوع هزینه"), m_itemMenu), 1);
    kindControls->addLayout(menus);
    m_noItemsNote = ExpencesUi::hintNote(QStringLiteral("این دسته هنوز نوعی ندارد — از همین فهرست یکی اضافه کنید."));
    kindControls->addWidget(m_noItemsNote);
    connect(m_categoryMenu, &QComboBox::activated, this,
            [this](int index) { chooseCategory(m_categoryMenu->itemData(index).toString()); });
    connect(m_itemMenu, &QComboBox::activated, this,
            [this](int index) { chooseItem(m_itemMenu->itemData(index).toString()); });

    // Money.
    QBoxLayout* moneyControls = nullptr;
    m_moneySection = section(QStringLiteral("money"), 0xE850, QStringLiteral("مبلغ و منبع پرداخت"),
                             QStringLiteral("مبلغ از بانک یا صندوق انتخاب‌شده کم می‌شود؛ واحد پول از همان حساب است"),
                             moneyControls);
    m_accountMenu = new AccountSearchMenu(sources(), m_sourceTag,
                                          {.hint = QStringLiteral("پرداخت از (بانک یا صندوق)"),
                                           .onSelected = [this](const QString& tag) { chooseSource(tag); },
                                           .accent = tone});
    moneyControls->addWidget(m_accountMenu);
    m_noAccountNote = ExpencesUi::hintNote(QStringLiteral(
        "هنوز بانک یا صندوقی تعریف نشده است. ابتدا یک حساب بسازید تا هزینه از آن پرداخت شود."));
    moneyControls->addWidget(m_noAccountNote);
    m_amount = new QLineEdit;
    m_amount->setObjectName(QStringLiteral("expence-amount"));
    m_amount->setPlaceholderText(QStringLiteral("۰"));
    m_amount->setValidator(priceInputFormatters());
    m_amount->setAlignment(Qt::AlignCenter);
    m_amount->setMinimumHeight(44);
    m_amount->setFont(AccountsUi::figureFont(20));
    {
        QPalette p = m_amount->palette();
        p.setColor(QPalette::Text, ExpencesUi::outflow());
        m_amount->setPalette(p);
    }
    if (editing) {
        const double stored = JsonFields::numberOf(*m_editData, "Amount", 0);
        if (stored != 0) m_amount->setText(AmountText::formatNumber(stored));
    }
    connect(m_amount, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    m_unit = new QLineEdit;
    m_unit->setObjectName(QStringLiteral("expence-unit"));
    m_unit->setReadOnly(true);
    m_unit->setFocusPolicy(Qt::NoFocus);
    m_unit->setMinimumHeight(44);
    auto* unitBox = new QWidget;
    auto* unitColumn = new QVBoxLayout(unitBox);
    unitColumn->setContentsMargins(0, 0, 0, 0);
    unitColumn->setSpacing(2);
    unitColumn->addWidget(labelled(QStringLiteral("واحد پول"), m_unit));
    m_unitHelp = TextBuilders::mutedText(QStringLiteral("با انتخاب منبع تعیین می‌شود"), 11, 1);
    unitColumn->addWidget(m_unitHelp);
    auto* amountRow = new QHBoxLayout;
    amountRow->setSpacing(12);
    amountRow->addWidget(labelled(QStringLiteral("مبلغ"), m_amount), 3);
    amountRow->addWidget(unitBox, 2);
    moneyControls->addLayout(amountRow);
    m_words = TextBuilders::mutedText(QString(), 12);
    m_words->setObjectName(QStringLiteral("amountWords"));
    moneyControls->addWidget(m_words);

    // Date and note.
    QBoxLayout* dateControls = nullptr;
    m_dateSection = section(QStringLiteral("date"), ExpencesUi::kDate, QStringLiteral("تاریخ و یادداشت"),
                            QStringLiteral("تاریخ خرج و توضیح دلخواه"), dateControls);
    m_date = new JalaliDateField({.value = m_dateText,
                                  .onChanged =
                                      [this](const QString& text) {
                                          m_dateText = text;
                                          refresh();
                                      },
                                  .decoration = {.label = QStringLiteral("تاریخ")}, // its calendar button is the icon
                                  .accent = tone,
                                  .onSubmitted = [this] { m_note->setFocus(Qt::OtherFocusReason); },
                                  .allowEmpty = false,
                                  .showKeyHint = true});
    m_date->setObjectName(QStringLiteral("expence-date"));
    dateControls->addWidget(m_date);
    m_note = new QPlainTextEdit;
    m_note->setObjectName(QStringLiteral("expence-note"));
    m_note->setTabChangesFocus(true);
    m_note->setFixedHeight(84);
    if (editing) m_note->setPlainText(JsonFields::anyTextOf(*m_editData, "Note"));
    dateControls->addWidget(labelled(QStringLiteral("توضیحات (اختیاری)"), m_note));

    // Bottom bar.
    auto* bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("bottomBar"));
    auto* bottomLine = new QHBoxLayout(bottom);
    bottomLine->setContentsMargins(16, 10, 16, 12);
    bottomLine->setSpacing(12);
    const bool phone = LedgerUi::isPhoneWidth(window());
    if (editing) {
        if (phone) {
            m_delete = ButtonBuilders::iconButton(ExpencesUi::kDelete, QStringLiteral("حذف هزینه"),
                                                  [] { return ExpencesUi::outflow(); });
        } else {
            QPushButton* text = ButtonBuilders::textButton(QStringLiteral("حذف هزینه"), ExpencesUi::outflow());
            text->setIcon(AccountsUi::glyphIcon(ExpencesUi::kDelete, ExpencesUi::outflow()));
            m_delete = text;
        }
        m_delete->setObjectName(QStringLiteral("expence-delete"));
        m_delete->setFocusPolicy(Qt::NoFocus);
        connect(m_delete, &QAbstractButton::clicked, this, [this] { remove(); });
        bottomLine->addWidget(m_delete);
    }
    if (!phone) bottomLine->addStretch(1);
    m_cancel = new HoldToCancelButton(
        QStringLiteral("expence-cancel"), tone, phone ? QStringLiteral("انصراف") : QStringLiteral("انصراف (نگه دارید)"),
        QStringLiteral("برای بستن فرم نگه دارید"), [this] { close(); },
        [this] {
            showSnack(QStringLiteral("انصراف"),
                      QStringLiteral("برای انصراف و بستن فرم، دکمه را نگه دارید — با ماوس یا کلید Enter"),
                      static_cast<int>(GlassToastKind::info));
        });
    const QString saveLabel = editing ? QStringLiteral("ذخیره تغییرات") : QStringLiteral("ثبت هزینه");
    m_save = phone ? ButtonBuilders::filledButton(saveLabel, ExpencesUi::actionFill())
                   : ButtonBuilders::filledShortcutButton(saveLabel, QStringLiteral("S"), ExpencesUi::actionFill());
    m_save->setObjectName(QStringLiteral("expence-save"));
    // An amber ring while the keyboard is on it.
    m_save->setStyleSheet(m_save->styleSheet() +
                          QStringLiteral("QPushButton:focus { border: 3px solid #FFC107; }"));
    if (m_save->layout()) m_save->layout()->activate();
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Right to left: the save button first, the hold-to-cancel second.
    bottomLine->addWidget(m_cancel);
    bottomLine->addWidget(m_save, phone ? 1 : 0);
    setTabOrder(m_save, m_cancel);
    page->addWidget(bottom);

    m_themed = new AccentFormTheme(tone, content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(m_themed, {.onSave = [this] { save(); }}, false));
    // The form may stay open while the theme changes under it.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        restyle();
        refresh();
    });

    connect(m_amount, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    connect(&expences(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String(ExpenceRecords::kGroupsKey)) refresh();
    });
    for (DataController* accounts : {static_cast<DataController*>(&Database::bankCTRL()),
                                     static_cast<DataController*>(&Database::sandoghCTRL())})
        connect(accounts, &DataController::changed, this, [this] { refresh(); });

    // Tab follows the page: kind, money, then date and note.
    PageOrderTraversalPolicy::install(m_form->body());
    if (!editing) setFocusProxy(m_categoryMenu);
    layOut();
    restyle();
    refresh();
}

// The colours drawn once, in the accent of the theme in force; refresh()
// draws the rest.
void NewExpence::restyle() {
    const QColor tone = ExpencesUi::tone();
    const QColor former = QColor::fromRgba(ExpenceRecords::expencesTone(!ExpencesUi::dark()));
    m_preview->setStyleSheet(QStringLiteral("#preview { background: %1; border: 1px solid %2; border-radius: 18px; }")
                                 .arg(ElementStyle::hexWithAlpha(tone, 26), ElementStyle::hexWithAlpha(tone, 90)));
    if (m_themed->accent() != tone) m_themed->setAccent(tone);
    m_cancel->setColour(tone);
    // The section heads' icons, drawn in the accent.
    for (IconBox* icon : findChildren<IconBox*>())
        if (icon->colour() == former) icon->setColour(tone);
}

QWidget* NewExpence::section(const QString& key, char32_t icon, const QString& title, const QString& subtitle,
                             QBoxLayout*& controls) {
    const QColor tone = ExpencesUi::tone();
    auto* box = new QWidget;
    box->setObjectName(key + QStringLiteral("Section"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addLayout(PageKit::sectionHead(icon, tone, title, subtitle));
    controls = new QVBoxLayout;
    controls->setSpacing(10);
    column->addLayout(controls);
    auto* error = new QWidget;
    error->setObjectName(key + QStringLiteral("Error"));
    auto* errorLine = new QHBoxLayout(error);
    errorLine->setContentsMargins(0, 0, 0, 0);
    errorLine->addWidget(new IconBox(ExpencesUi::kError, ExpencesUi::outflow(), {.box = 18, .glyphSize = 16}));
    TextBlock* message = TextBuilders::text(QString(), 12, QFont::DemiBold);
    message->setObjectName(QStringLiteral("message"));
    message->setColor(ExpencesUi::outflow());
    errorLine->addWidget(message, 1);
    error->hide();
    column->addWidget(error);
    return box;
}

void NewExpence::layOut() {
    m_form->arrange(m_twoColumns, {m_preview, m_kindSection}, {m_moneySection, m_dateSection});
}

void NewExpence::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool two = width() >= kTwoColumnsFrom;
    if (two != m_twoColumns) {
        m_twoColumns = two;
        layOut();
    }
    m_form->fit();
}

Json NewExpence::sources() const { return AccountConfig::allAccounts(); }

double NewExpence::amount() const { return ExpenceRecords::amountOf(m_amount->text()); }

std::optional<QString> NewExpence::kindError() const {
    return ExpenceRecords::kindError(m_submitted, groups(), m_categoryTag, m_itemTag);
}

std::optional<QString> NewExpence::moneyError() const {
    return ExpenceRecords::moneyError(m_submitted, amount(), ExpenceRecords::sourceOf(sources(), m_sourceTag));
}

long long NewExpence::nextExpenceId() const {
    return ExpenceRecords::nextExpenceId(expences().view(ExpenceRecords::kListKey));
}

void NewExpence::refreshMenus() {
    const Json& all = groups();
    const bool categoryShown = ExpenceRecords::categoryOf(all, m_categoryTag) != nullptr;
    const QColor tone = ExpencesUi::tone();
    QFont addFont = m_categoryMenu->font();
    addFont.setBold(true);

    QSignalBlocker blockCategories(m_categoryMenu);
    m_categoryMenu->clear();
    int selected = -1;
    if (all.is_object())
        for (const auto& [key, entry] : all.items()) {
            const QString tag = QString::fromStdString(key);
            const QString name = JsonFields::anyTextOf(entry, "Name", tag);
            m_categoryMenu->addItem(name, tag);
            if (tag == m_categoryTag) selected = m_categoryMenu->count() - 1;
        }
    m_categoryMenu->addItem(AccountsUi::glyphIcon(ExpencesUi::kAdd, tone), QStringLiteral("افزودن دسته"), kAddValue);
    m_categoryMenu->setItemData(m_categoryMenu->count() - 1, addFont, Qt::FontRole);
    m_categoryMenu->setItemData(m_categoryMenu->count() - 1, tone, Qt::ForegroundRole);
    m_categoryMenu->setCurrentIndex(selected);
    m_categoryMenu->setObjectName(QStringLiteral("expence-category-%1-%2").arg(all.is_object() ? all.size() : 0).arg(
        categoryShown ? m_categoryTag : QString()));

    QSignalBlocker blockItems(m_itemMenu);
    m_itemMenu->clear();
    const Json items = ExpenceRecords::itemsOf(all, m_categoryTag);
    int itemSelected = -1;
    for (const Json& item : items) {
        const QString tag = JsonFields::anyTextOf(item, "Tag");
        m_itemMenu->addItem(JsonFields::anyTextOf(item, "Name"), tag);
        if (tag == m_itemTag) itemSelected = m_itemMenu->count() - 1;
    }
    if (categoryShown) {
        m_itemMenu->addItem(AccountsUi::glyphIcon(ExpencesUi::kAdd, tone),
                            QStringLiteral("افزودن نوع به «") + ExpenceRecords::categoryName(all, m_categoryTag) +
                                QStringLiteral("»") + QChar(0x200F),
                            kAddValue);
        m_itemMenu->setItemData(m_itemMenu->count() - 1, addFont, Qt::FontRole);
        m_itemMenu->setItemData(m_itemMenu->count() - 1, tone, Qt::ForegroundRole);
    }
    m_itemMenu->setPlaceholderText(categoryShown ? QStringLiteral("انتخاب نوع") : QStringLiteral("اول دسته را انتخاب کنید"));
    m_itemMenu->setCurrentIndex(itemSelected);
    m_itemMenu->setEnabled(categoryShown);
    m_itemMenu->setObjectName(QStringLiteral("expence-item-%1-%2-%3")
                                  .arg(m_categoryTag)
                                  .arg(items.size())
                                  .arg(itemSelected >= 0 ? m_itemTag : QString()));
    m_noItemsNote->setVisible(categoryShown && items.empty());

    const Json accounts = sources();
    const bool any = accounts.is_array() && !accounts.empty();
    m_accountMenu->setVisible(any);
    m_noAccountNote->setVisible(!any);
    m_accountMenu->update(accounts, ExpenceRecords::sourceOf(accounts, m_sourceTag) ? m_sourceTag : QString());
}

void NewExpence::refreshSection(const QString& key, const std::optional<QString>& message) {
    QWidget* box = key == QLatin1String("kind") ? m_kindSection : m_moneySection;
    const AppTheme& theme = AppTheme::current();
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 16px; }")
                           .arg(box->objectName(), theme.surface().name(QColor::HexArgb), message ? "2" : "1",
                                (message ? ExpencesUi::outflow() : theme.outlineVariant()).name(QColor::HexArgb)));
    auto* error = box->findChild<QWidget*>(key + QStringLiteral("Error"));
    error->findChild<TextBlock*>(QStringLiteral("message"))->setText(message.value_or(QString()));
    error->setVisible(message.has_value());
}

void NewExpence::refresh() {
    refreshMenus();
    refreshSection(QStringLiteral("kind"), kindError());
    refreshSection(QStringLiteral("money"), moneyError());
    const AppTheme& theme = AppTheme::current();
    m_dateSection->setStyleSheet(QStringLiteral("#dateSection { background: %1; border: 1px solid %2; border-radius: 16px; }")
                                     .arg(theme.surface().name(QColor::HexArgb), theme.outlineVariant().name(QColor::HexArgb)));

    const Json& all = groups();
    const QString item = ExpenceRecords::itemName(all, m_categoryTag, m_itemTag);
    m_previewItem->setText(item.isEmpty() ? QStringLiteral("نوع هزینه") : item);
    m_previewItem->setColor(item.isEmpty() ? ExpencesUi::muted() : theme.text());
    auto* wrap = static_cast<WrapLayout*>(m_previewBadges->layout());
    PageKit::clearLayout(wrap);
    const QString category = ExpenceRecords::categoryName(all, m_categoryTag);
    auto* badge = new LedgerBadge(category.isEmpty() ? QStringLiteral("دسته انتخاب نشده") : category,
                                  ExpencesUi::kCategory, category.isEmpty() ? ExpencesUi::muted() : ExpencesUi::tone());
    badge->setObjectName(QStringLiteral("previewCategory"));
    wrap->addWidget(badge);
    const auto addPiece = [wrap](const QString& text, const char* name) {
        TextBlock* piece = TextBuilders::mutedText(text, 12, 1);
        piece->setObjectName(QString::fromLatin1(name));
        wrap->addWidget(piece);
    };
    addPiece(m_dateText, "previewDate");
    const std::optional<Json> source = ExpenceRecords::sourceOf(sources(), m_sourceTag);
    if (source) addPiece(QStringLiteral("از ") + JsonFields::anyTextOf(*source, "Name"), "previewSource");
    if (m_editData)
        addPiece(QStringLiteral("شناسه ") + AmountText::formatNumber(JsonFields::field(*m_editData, "ID").is_null()
                                                                          ? Json(0)
                                                                          : JsonFields::field(*m_editData, "ID")),
                 "previewId");

    const double value = amount();
    const double whole = DecimalMath::decWhole(value);
    m_previewAmount->setText(value == 0 ? QStringLiteral("—") : AccountConfig::balanceFigure(-whole));
    m_previewAmount->setColor(value == 0 ? ExpencesUi::muted() : ExpencesUi::outflow());
    m_previewUnit->setText(ExpencesUi::unitName(m_currency));
    m_unit->setText(ExpencesUi::unitName(m_currency));
    m_unitHelp->setVisible(!source);
    m_words->setText(value > 0 ? numberToPersianWords(value) + QLatin1Char(' ') + ExpencesUi::unitName(m_currency)
                               : QString());
    m_words->setVisible(value > 0);
    m_save->setEnabled(!m_saving);
}

void NewExpence::focusLater(QWidget* target, int delayMs) {
    QPointer<QWidget> aim(target);
    QTimer::singleShot(delayMs, this, [this, aim] {
        // Taking the focus would end a hold of the cancel button under way.
        if (m_cancel && m_cancel->isHolding()) return;
        if (aim && aim->isEnabled()) aim->setFocus(Qt::OtherFocusReason);
    });
}

void NewExpence::chooseCategory(const QString& value) {
    if (value == kAddValue) {
        addCategory();
        return;
    }
    m_categoryTag = value;
    m_itemTag.clear();
    refresh();
    focusLater(m_itemMenu, 150);
}

void NewExpence::chooseItem(const QString& value) {
    if (value == kAddValue) {
        addItem();
        return;
    }
    m_itemTag = value;
    refresh();
    focusLater(m_amount, 150);
}

void NewExpence::chooseSource(const QString& tag) {
    const std::optional<Json> source = ExpenceRecords::sourceOf(sources(), tag);
    m_sourceTag = tag;
    m_currency = source ? JsonFields::anyTextOf(*source, "Currency", QStringLiteral("IRT")) : QStringLiteral("IRT");
    if (m_currency.isEmpty()) m_currency = QStringLiteral("IRT");
    refresh();
    focusLater(m_amount, 150);
}

QCoro::Task<std::optional<QString>> NewExpence::askName(QString hint, QString label, QString subtitle,
                                                        QString title) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("name"));
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    column->addWidget(labelled(label, field));
    auto typed = std::make_shared<QString>();
    connect(field, &QLineEdit::textChanged, body, [typed](const QString& text) { *typed = text; });
    QPushButton* cancel = ButtonBuilders::textButton(QStringLiteral("انصراف"), ExpencesUi::tone());
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* add = ButtonBuilders::filledButton(QStringLiteral("افزودن"), ExpencesUi::actionFill());
    add->setObjectName(QStringLiteral("add"));
    connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body, false); });
    connect(add, &QPushButton::clicked, body, [body] { AppDialog::close(body, true); });
    connect(field, &QLineEdit::returnPressed, body, [body] { AppDialog::close(body, true); });
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    AppDialogShellOptions options;
    options.subtitle = subtitle;
    options.actions = {cancel, add};
    options.maxWidth = 420;
    QCoro::Task<std::optional<bool>> shown =
        AppDialog::showAppDialog<bool>(this, ExpencesUi::tone(), ExpencesUi::kCategory, title, body, options);
    const std::optional<bool> answer = co_await std::move(shown);
    const QString name = typed->trimmed();
    if (!answer.value_or(false) || name.isEmpty()) co_return std::nullopt;
    co_return name;
}

QCoro::Task<void> NewExpence::addCategory() {
    QPointer<NewExpence> self(this);
    const std::optional<QString> name =
        co_await askName(QStringLiteral("مثلاً «حمل و نقل»"), QStringLiteral("نام دسته"),
                         QStringLiteral("مثل حمل و نقل، قبوض یا اجاره"), QStringLiteral("دسته هزینه جدید"));
    if (!self) co_return;
    if (!name) {
        refresh();
        focusLater(m_categoryMenu, 0);
        co_return;
    }
    const QString tag = co_await ExpenceCatalogue::addCategory(*name);
    if (!self || tag.isEmpty()) co_return;
    m_categoryTag = tag;
    m_itemTag.clear();
    refresh();
    focusLater(m_itemMenu, 0);
}

QCoro::Task<void> NewExpence::addItem() {
    if (m_categoryTag.isEmpty()) co_return;
    QPointer<NewExpence> self(this);
    const QString category = m_categoryTag;
    const std::optional<QString> name = co_await askName(
        QStringLiteral("مثلاً «تاکسی»"), QStringLiteral("نام نوع"),
        QStringLiteral("در دسته «") + ExpenceRecords::categoryName(groups(), category) + QStringLiteral("»"),
        QStringLiteral("نوع هزینه جدید"));
    if (!self) co_return;
    if (!name) {
        refresh();
        focusLater(m_itemMenu, 0);
        co_return;
    }
    const QString tag = co_await ExpenceCatalogue::addItem(category, *name);
    if (!self || tag.isEmpty()) co_return;
    m_itemTag = tag;
    refresh();
    focusLater(m_amount, 0);
}

ExpenceRecords::Form NewExpence::form() const {
    ExpenceRecords::Form f;
    f.editData = m_editData;
    f.categoryTag = m_categoryTag;
    f.itemTag = m_itemTag;
    f.currency = m_currency;
    f.sourceTag = m_sourceTag;
    f.amountText = m_amount->text();
    f.dateText = m_dateText;
    f.noteText = m_note->toPlainText();
    return f;
}

void NewExpence::showSnack(const QString& title, const QString& message, int kind) {
    GlassToastOptions options;
    options.context = this;
    options.kind = static_cast<GlassToastKind>(kind);
    if (message.isEmpty()) {
        GlassToast::showGlassToast(title, options);
        return;
    }
    options.caption = title;
    GlassToast::showGlassToast(message, options);
}

void NewExpence::close() {
    if (Navigator* nav = PageKit::navigatorOf(this); nav && nav->top() == this) nav->pop();
}

QCoro::Task<void> NewExpence::save() {
    // Set before anything else, so a second Ctrl+S or click posts nothing.
    if (m_saving) co_return;
    m_saving = true;
    m_submitted = true;
    refresh();
    QPointer<NewExpence> self(this);
    const auto stop = [this] {
        m_saving = false;
        refresh();
        Q_EMIT saveEnded();
    };
    if (kindError()) {
        (m_categoryTag.isEmpty() ? static_cast<QWidget*>(m_categoryMenu) : m_itemMenu)->setFocus(Qt::OtherFocusReason);
        stop();
        co_return;
    }
    if (moneyError()) {
        if (!(amount() > 0)) m_amount->setFocus(Qt::OtherFocusReason);
        stop();
        co_return;
    }
    ExpenceRecords::Form typed = form();
    if (m_editData) {
        // Changed or removed on another computer since the form opened: ask.
        // Kept, the typed fields go over the live record, not the one opened.
        const QString tag = JsonFields::anyTextOf(*m_editData, "Tag");
        std::optional<Json> live = ExpenceSaving::expenceByTag(tag);
        QCoro::Task<OpenedRecord::Step> settling =
            m_opened.settle(live, ExpenceSaving::expenceFieldNames(), StaleRecordDialog::asker(this, ExpencesUi::tone()));
        const OpenedRecord::Step step = co_await std::move(settling);
        if (!self) co_return;
        live = ExpenceSaving::expenceByTag(tag);
        if (step == OpenedRecord::Step::takeTheirs || step == OpenedRecord::Step::drop ||
            step == OpenedRecord::Step::cancel) {
            stop();
            if (step == OpenedRecord::Step::takeTheirs && live) StaleRecordDialog::reopen(this, new NewExpence(live));
            else if (step == OpenedRecord::Step::drop) close();
            co_return;
        }
        typed.editData = step == OpenedRecord::Step::write && live ? live : std::nullopt;
    }
    QCoro::Task<ExpenceSaving::SaveAnswer> saving = ExpenceSaving::saveExpence(std::move(typed));
    const ExpenceSaving::SaveAnswer answer = co_await std::move(saving);
    if (!self) co_return;
    if (answer.status == ExpenceSaving::SaveAnswer::Status::saved || answer.pending) {
        // The books hold this form's version: saving again asks only when it
        // changes again elsewhere.
        if (std::optional<Json> stored = ExpenceSaving::expenceByTag(JsonFields::anyTextOf(answer.record, "Tag"))) {
            m_editData = stored;
            m_opened.remember(std::move(stored));
        }
    }
    using Status = ExpenceSaving::SaveAnswer::Status;
    switch (answer.status) {
    case Status::declined:
        stop();
        co_return;
    case Status::accountGone:
        stop();
        showSnack(QStringLiteral("ذخیره نشد"),
                  QStringLiteral("بانک یا صندوق پرداخت دیگر وجود ندارد؛ هزینه ثبت نشد."),
                  static_cast<int>(GlassToastKind::error));
        co_return;
    case Status::notStored:
        // Kept and being sent again: saving once more edits it.
        if (answer.pending && !m_editData) m_editData = answer.record;
        stop();
        showSnack(QStringLiteral("ذخیره نشد"), answer.reason.isEmpty() ? QStringLiteral("ذخیره نشد") : answer.reason,
                  static_cast<int>(GlassToastKind::error));
        co_return;
    case Status::saved:
        break;
    }
    QWidget* context = window();
    const QString text = JsonFields::anyTextOf(answer.record, "ItemName") + QStringLiteral(" از ") +
                         JsonFields::anyTextOf(answer.record, "SourceName") + QStringLiteral(" کسر شد");
    m_saving = false;
    Q_EMIT saveEnded();
    close();
    if (!answer.kept)
        GlassToast::showGlassToast(
            text,
            {.caption = QStringLiteral("ذخیره شد"), .context = context, .kind = GlassToastKind::success});
}

QCoro::Task<void> NewExpence::remove() {
    if (!m_editData) co_return;
    QPointer<NewExpence> self(this);
    QCoro::Task<bool> deleting = ExpencesList::deleteExpenceRecord(this, *m_editData);
    const bool deleted = co_await std::move(deleting);
    if (deleted && self) close();
}

#include "moc_NewExpence.cpp"
