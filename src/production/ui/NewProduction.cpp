#include "production/ui/NewProduction.h"

#include "accounts/AccountConfig.h"
#include "accounts/ui/AccountSearchMenu.h"
#include "accounts/ui/AccountsUi.h"
#include "accounts/ui/OutflowWarningDialog.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "expenses/ExpenceCatalogue.h"
#include "expenses/ExpenceRecords.h"
#include "inventory/WarehouseService.h"
#include "rates/ExchangeRates.h"
#include "widgets/AccentFormTheme.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppShortcuts.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/FormColumns.h"
#include "widgets/EmptyStateCard.h"
#include "widgets/GlassToast.h"
#include "widgets/HoldToCancelButton.h"
#include "widgets/IconBox.h"
#include "widgets/JalaliDateField.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerTones.h"
#include "widgets/LedgerUi.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/PriceInput.h"
#include "widgets/ReportLine.h"
#include "widgets/RoundedDropdownField.h"
#include "widgets/SignedAmount.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

using JsonFields::field;
using JsonFields::textOf;

namespace {

constexpr char32_t kNpFactory = 0xEBBC;   // factory
constexpr char32_t kNpRecipe = 0xE873;    // description
constexpr char32_t kNpProduct = 0xE8F6;   // view_in_ar? a box
constexpr char32_t kNpWarehouse = 0xE1BD; // warehouse
constexpr char32_t kNpCount = 0xE9E4;     // tag? numbers
constexpr char32_t kNpParts = 0xE8EF;     // view_list
constexpr char32_t kNpExpense = 0xEF63;   // payments
constexpr char32_t kNpCost = 0xE227;      // attach_money
constexpr char32_t kNpBank = 0xE84F;      // account_balance
constexpr char32_t kNpCash = 0xE2EB;      // point_of_sale
constexpr char32_t kNpDelete = 0xE872;    // delete
constexpr char32_t kNpAdd = 0xE145;       // add
constexpr char32_t kNpWarning = 0xE002;   // warning
constexpr char32_t kNpError = 0xE000;     // error
constexpr char32_t kNpCheck = 0xE5CA;     // check
constexpr char32_t kNpLink = 0xE16F;      // link_off
constexpr char32_t kNpHelp = 0xE887;      // help
constexpr char32_t kNpInfo = 0xE88E;      // info

bool npDark() { return AppTheme::current().isDark(); }
QColor npMuted() { return AppTheme::current().onSurfaceVariant(); }
QColor npRed() { return LedgerTones::of().outflow(); }
QColor npOrange() { return LedgerTones::of().warning(); }

// Persian digits for what the page shows of numbers.
QString npShown(const QString& text) { return AmountText::localizeDigits(text); }
QString npWhole(const Decimal& value) { return npShown(AmountText::formatWhole(value)); }
QString npNumber(double value) { return npShown(AmountText::formatNumber(value)); }

TextBlock* npText(const QString& text, qreal size, int weight, const char* name = nullptr, int lines = 1) {
    TextBlock* block = TextBuilders::text(text, size, weight, lines);
    if (name) block->setObjectName(QString::fromLatin1(name));
    return block;
}

TextBlock* npMutedText(const QString& text, qreal size, const char* name = nullptr, int lines = 0) {
    TextBlock* block = TextBuilders::mutedText(text, size, lines);
    if (name) block->setObjectName(QString::fromLatin1(name));
    return block;
}

// A field with its label over it and an optional note under it.
QWidget* npLabelled(const QString& label, QWidget* field, const QString& note = QString()) {
    return PageKit::labelled(label, field, {.captionLines = 1, .note = note, .noteLines = 2});
}

QList<RoundedDropdownField::Choice> npChoices(JsonView list, bool (*keep)(JsonView) = nullptr) {
    QList<RoundedDropdownField::Choice> choices;
    if (!list.is_array()) return choices;
    for (JsonView record : list) {
        if (!record.is_object() || (keep && !keep(record))) continue;
        choices.append({textOf(record, "Name"), textOf(record, "Tag")});
    }
    return choices;
}

QVariant npValue(const QList<RoundedDropdownField::Choice>& choices, const QString& value) {
    for (const auto& choice : choices)
        if (choice.second.toString() == value) return value;
    return QVariant();
}

// Empties the holder and gives it one new content widget to fill: a
// layout inside a layout would outlive the clearing with its widgets.
QVBoxLayout* npFresh(QVBoxLayout* holder, int spacing = 10) {
    PageKit::clearLayout(holder);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    holder->addWidget(content);
    return column;
}

bool npTracks(JsonView product) { return Database::productTracksStock(product); }

JsonHold npMethods() { return Database::productionCTRL().view(QStringLiteral("MasterList")); }
JsonHold npProducts() { return Database::productCTRL().view(QStringLiteral("ProductsList")); }

// The production expense dialog's body: its state and its fields.
class NpExpenceForm final : public QWidget {
  public:
    NpExpenceForm() {
        const Json& groups = ExpenceCatalogue::groups();
        if (groups.is_object() && !groups.empty()) m_category = QString::fromStdString(groups.begin().key());
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        m_menus = new QVBoxLayout;
        m_menus->setSpacing(12);
        column->addLayout(m_menus);
        m_accounts = AccountConfig::allAccounts();
        if (m_accounts.is_array() && !m_accounts.empty()) {
            m_accountMenu = new AccountSearchMenu(m_accounts, QString(),
                                                  {.hint = QStringLiteral("پرداخت از (بانک یا صندوق)"),
                                                   .onSelected =
                                                       [this](const QString& tag) {
                                                           m_account = tag;
                                                           refresh();
                                                       },
                                                   .accent = NewProduction::accent()});
            m_accountMenu->setObjectName(QStringLiteral("production-expence-account"));
            column->addWidget(m_accountMenu);
        } else {
            auto* none = new QWidget;
            none->setObjectName(QStringLiteral("noAccounts"));
            none->setAttribute(Qt::WA_StyledBackground);
            none->setStyleSheet(QStringLiteral("#noAccounts { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                    .arg(ElementStyle::hexWithAlpha(npOrange(), 26), ElementStyle::hexWithAlpha(npOrange(), 110)));
            auto* line = new QHBoxLayout(none);
            line->setContentsMargins(12, 8, 12, 8);
            line->addWidget(new IconBox(kNpWarning, npOrange(), {.box = 18, .glyphSize = 16}));
            TextBlock* words = npText(QStringLiteral("هنوز بانک یا صندوقی تعریف نشده است."), 12, QFont::DemiBold);
            words->setColor(npOrange());
            line->addWidget(words, 1);
            column->addWidget(none);
        }
        m_amount = new QLineEdit;
        m_amount->setObjectName(QStringLiteral("production-expence-amount"));
        m_amount->setPlaceholderText(QStringLiteral("۰"));
        m_amount->setValidator(priceInputFormatters());
        m_amount->setAlignment(Qt::AlignCenter);
        m_amount->setMinimumHeight(44);
        m_amount->setFont(AccountsUi::figureFont(20));
        QPalette palette = m_amount->palette();
        palette.setColor(QPalette::Text, npRed());
        m_amount->setPalette(palette);
        m_unit = npMutedText(QString(), 12, "production-expence-unit", 1);
        auto* amountLine = new QHBoxLayout;
        amountLine->setSpacing(8);
        amountLine->addWidget(m_amount, 1);
        amountLine->addWidget(m_unit);
        auto* amountBox = new QWidget;
        auto* amountColumn = new QVBoxLayout(amountBox);
        amountColumn->setContentsMargins(0, 0, 0, 0);
        amountColumn->setSpacing(4);
        amountColumn->addWidget(npMutedText(QStringLiteral("مبلغ"), 12, "caption", 1));
        amountColumn->addLayout(amountLine);
        m_unitNote = npMutedText(QStringLiteral("واحد پول از حساب انتخاب‌شده گرفته می‌شود"), 11, "unitNote", 2);
        amountColumn->addWidget(m_unitNote);
        column->addWidget(amountBox);
        m_message = npText(QString(), 12, QFont::DemiBold, "production-expence-message", 2);
        m_message->setColor(npRed());
        column->addWidget(m_message);
        connect(m_amount, &QLineEdit::textChanged, this, [this] { refresh(); });
        refresh();
    }

    QLineEdit* amountField() const { return m_amount; }
    const QString& category() const { return m_category; }

    void chooseCategory(const QString& tag) {
        m_category = tag;
        m_item.clear();
        refresh();
    }
    void chooseItem(const QString& tag) {
        m_item = tag;
        refresh();
    }

    std::optional<QString> message(bool tried) const {
        const Json& groups = ExpenceCatalogue::groups();
        if (auto kind = ExpenceRecords::kindError(tried, groups, shownCategory(), m_item)) return kind;
        return ExpenceRecords::moneyError(tried, ExpenceRecords::amountOf(m_amount->text()), account());
    }

    // The pending expense, when every field is valid.
    std::optional<Json> pending() const {
        if (message(true)) return std::nullopt;
        const Json& groups = ExpenceCatalogue::groups();
        const std::optional<Json> source = account();
        const QString category = shownCategory();
        Json expence = Json::object();
        expence["CategoryTag"] = category.toStdString();
        expence["CategoryName"] = ExpenceRecords::categoryName(groups, category).toStdString();
        expence["ItemTag"] = m_item.toStdString();
        expence["ItemName"] = ExpenceRecords::itemName(groups, category, m_item).toStdString();
        expence["Amount"] = ExpenceRecords::amountOf(m_amount->text());
        expence["Currency"] = AccountsUi::currencyOf(*source).toStdString();
        expence["SourceTag"] = m_account.toStdString();
        expence["SourceName"] = textOf(*source, "Name").toStdString();
        expence["SourceKind"] = textOf(*source, "_kind").toStdString();
        return expence;
    }

    void setTried() {
        m_tried = true;
        refresh();
    }

  private:
    // The stored category while it exists, else the first.
    QString shownCategory() const {
        const Json& groups = ExpenceCatalogue::groups();
        if (ExpenceRecords::categoryOf(groups, m_category)) return m_category;
        if (groups.is_object() && !groups.empty()) return QString::fromStdString(groups.begin().key());
        return QString();
    }
    std::optional<Json> account() const { return ExpenceRecords::sourceOf(m_accounts, m_account); }

    void refresh() {
        const Json& groups = ExpenceCatalogue::groups();
        m_category = shownCategory();
        const QString key = m_category + QLatin1Char('|') + m_item;
        if (key != m_menusKey) {
            m_menusKey = key;
            QWidget* focused = focusWidget();
            const bool hadFocus = focused && (focused == m_categoryMenu || focused == m_itemMenu);
            const bool itemFocus = focused && focused == m_itemMenu;
            QVBoxLayout* menus = npFresh(m_menus, 12);
            QList<RoundedDropdownField::Choice> categories;
            if (groups.is_object())
                for (auto it = groups.begin(); it != groups.end(); ++it)
                    categories.append({textOf(it.value(), "Name"), QString::fromStdString(it.key())});
            m_categoryMenu = new RoundedDropdownField(
                {.value = m_category.isEmpty() ? QVariant() : QVariant(m_category),
                 .choices = categories,
                 .onChanged = [this](const QVariant& value) { chooseCategory(value.toString()); },
                 .label = QStringLiteral("دسته هزینه"),
                 .icon = 0xE574,
                 .hint = QStringLiteral("انتخاب کنید"),
                 .colour = NewProduction::accent()});
            m_categoryMenu->setObjectName(QStringLiteral("production-expence-category"));
            menus->addWidget(m_categoryMenu);
            const Json items = ExpenceRecords::itemsOf(groups, m_category);
            const QList<RoundedDropdownField::Choice> itemChoices = npChoices(items);
            RoundedDropdownField::Options itemOptions{
                .value = npValue(itemChoices, m_item),
                .choices = itemChoices,
                .onChanged = {},
                .label = QStringLiteral("نوع هزینه"),
                .icon = 0xE892,
                .hint = itemChoices.isEmpty() ? QStringLiteral("این دسته آیتمی ندارد") : QStringLiteral("انتخاب کنید"),
                .colour = NewProduction::accent()};
            if (!itemChoices.isEmpty())
                itemOptions.onChanged = [this](const QVariant& value) { chooseItem(value.toString()); };
            m_itemMenu = new RoundedDropdownField(std::move(itemOptions));
            m_itemMenu->setObjectName(QStringLiteral("production-expence-item"));
            menus->addWidget(m_itemMenu);
            setTabOrder(m_categoryMenu, m_itemMenu);
            if (hadFocus) (itemFocus ? m_itemMenu : m_categoryMenu)->setFocus(Qt::OtherFocusReason);
        }
        const std::optional<Json> source = account();
        m_unit->setText(Database::moneyUnitName(source ? AccountsUi::currencyOf(*source) : QStringLiteral("IRT")));
        m_unitNote->setVisible(!source);
        const std::optional<QString> shown = message(m_tried);
        m_message->setText(shown.value_or(QString()));
        m_message->setVisible(shown.has_value());
    }

    Json m_accounts;
    QString m_category;
    QString m_item;
    QString m_account;
    bool m_tried = false;
    QString m_menusKey = QStringLiteral("-");
    QVBoxLayout* m_menus = nullptr;
    RoundedDropdownField* m_categoryMenu = nullptr;
    RoundedDropdownField* m_itemMenu = nullptr;
    AccountSearchMenu* m_accountMenu = nullptr;
    QLineEdit* m_amount = nullptr;
    TextBlock* m_unit = nullptr;
    TextBlock* m_unitNote = nullptr;
    TextBlock* m_message = nullptr;
};

} // namespace

QColor NewProduction::accent() { return QColor::fromRgba(npDark() ? 0xFFB0BEC5 : 0xFF455A64); }

QColor NewProduction::produceFill() { return QColor::fromRgba(0xFF455A64); }

NewProduction::NewProduction(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NewProduction"));
    const QColor tone = accent();
    // The cash-box question needs someone to ask.
    if (!AccountConfig::outflowPrompt()) OutflowWarningDialog::install();
    m_runner.date = JalaliDates::formatJalali(Jalali::today());
    m_runner.shortageQuestion = this;

    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // App bar.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    m_titleBar = bar;
    auto* barLine = new QHBoxLayout(bar);
    barLine->setContentsMargins(12, 8, 12, 8);
    auto* back = new AppBackButton(tone, [this] { close(); });
    back->setFocusPolicy(Qt::NoFocus);
    barLine->addWidget(back);
    barLine->addStretch(1);
    barLine->addWidget(new IconBox(kNpFactory, tone, {.box = 24, .glyphSize = 22}));
    m_title = npText(QStringLiteral("تولید جدید"), 17, QFont::Bold, "title");
    barLine->addWidget(m_title);
    barLine->addStretch(1);
    QAbstractButton* help = ButtonBuilders::iconButton(kNpHelp, QStringLiteral("راهنما"), [] { return accent(); });
    help->setObjectName(QStringLiteral("help"));
    help->setFocusPolicy(Qt::NoFocus);
    connect(help, &QAbstractButton::clicked, this, [this] { showHelp(); });
    barLine->addWidget(help);
    page->addWidget(bar);

    // Empty state.
    m_empty = new EmptyStateCard(
        kNpFactory, QStringLiteral("ابتدا یک الگوی محاسبه بسازید"),
        QStringLiteral("تولید از روی یک «الگوی محاسبه» انجام می‌شود — دستور ساختی که می‌گوید چه اجزایی، به چه مقدار، "
                       "وارد این محصول می‌شوند. بدون آن چیزی برای اجرا وجود ندارد."),
        QStringLiteral("رفتن به الگوی محاسبه"), kNpRecipe, [this] { close(); }, produceFill());
    m_empty->setObjectName(QStringLiteral("emptyState"));
    page->addWidget(m_empty, 1);

    // Form.
    m_form = new FormColumns;
    m_form->setObjectName(QStringLiteral("productionBody"));
    page->addWidget(m_form, 1);

    // Headline card.
    m_preview = new QWidget;
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setAttribute(Qt::WA_StyledBackground);
    m_previewBody = new QVBoxLayout(m_preview);
    m_previewBody->setContentsMargins(18, 14, 18, 14);

    // Section 1: what is made.
    QVBoxLayout* what = nullptr;
    m_whatSection = section(QStringLiteral("۱"), kNpRecipe, QStringLiteral("چه چیزی می‌سازید؟"),
                            QStringLiteral("دستور ساخت، محصول، تعداد و تاریخ"), what);
    m_menusBody = new QVBoxLayout;
    m_menusBody->setSpacing(12);
    what->addLayout(m_menusBody);
    m_multiplier = new QLineEdit(m_runner.multiplierText);
    m_multiplier->setObjectName(QStringLiteral("production-multiplier"));
    m_multiplier->setValidator(priceInputFormatters());
    m_multiplier->setAlignment(Qt::AlignCenter);
    m_multiplier->setMinimumHeight(44);
    m_multiplier->setFont(AccountsUi::figureFont(20));
    connect(m_multiplier, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_runner.multiplierText = text;
        refresh();
    });
    m_date = new JalaliDateField({.value = m_runner.date,
                                  .onChanged =
                                      [this](const QString& text) {
                                          m_runner.date = text;
                                          refresh();
                                      },
                                  .decoration = {.label = QStringLiteral("تاریخ")},
                                  .accent = tone,
                                  .onSubmitted = {},
                                  .allowEmpty = false,
                                  .showKeyHint = true});
    m_date->setObjectName(QStringLiteral("production-date"));
    auto* countLine = new QHBoxLayout;
    countLine->setSpacing(12);
    countLine->addWidget(npLabelled(QStringLiteral("تعداد تولید"), m_multiplier, QStringLiteral("ضریب اجرای دستور ساخت")), 1);
    countLine->addWidget(m_date, 1, Qt::AlignTop);
    what->addLayout(countLine);
    m_whatError = new QWidget;
    m_whatError->setObjectName(QStringLiteral("whatError"));
    auto* errorLine = new QHBoxLayout(m_whatError);
    errorLine->setContentsMargins(0, 0, 0, 0);
    errorLine->addWidget(new IconBox(kNpError, npRed(), {.box = 18, .glyphSize = 16}));
    m_whatErrorText = npText(QString(), 12, QFont::DemiBold, "message", 2);
    m_whatErrorText->setColor(npRed());
    errorLine->addWidget(m_whatErrorText, 1);
    m_whatError->hide();
    m_whatSection->layout()->addWidget(m_whatError);

    // Section 2: the components.
    m_componentsSection =
        section(QStringLiteral("۲"), kNpParts, QStringLiteral("اجزای مصرفی"),
                QStringLiteral("مقدار هر جزء × تعداد تولید — اجزای انبارشده از موجودی کسر می‌شوند"), m_componentsBody);

    // Section 3: the expenses.
    QVBoxLayout* expences = nullptr;
    m_expencesSection =
        section(QStringLiteral("۳"), kNpExpense, QStringLiteral("هزینه‌های تولید"),
                QStringLiteral("اجرت، حمل یا برق — هزینه واقعی ثبت و از حساب انتخابی کسر می‌شود"), expences);
    m_expencesBody = new QVBoxLayout;
    m_expencesBody->setSpacing(8);
    expences->addLayout(m_expencesBody);
    m_addExpence = ButtonBuilders::outlinedButton(QStringLiteral("افزودن هزینه"), tone);
    m_addExpence->setObjectName(QStringLiteral("production-add-expence"));
    connect(m_addExpence, &QPushButton::clicked, this, [this] { addExpence(); });
    expences->addWidget(m_addExpence, 0, Qt::AlignLeading);

    // Section 4: the cost.
    m_costSection = section(QStringLiteral("۴"), kNpCost, QStringLiteral("بهای تمام‌شده"),
                            QStringLiteral("جمع اجزا و هزینه‌ها، تقسیم بر تعداد"), m_costBody);

    // Bottom bar.
    auto* bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("bottomBar"));
    bottom->setAttribute(Qt::WA_StyledBackground);
    m_bottom = bottom;
    m_blockedLine = new QWidget(bottom);
    m_blockedLine->setObjectName(QStringLiteral("blockedLine"));
    auto* blockedRow = new QHBoxLayout(m_blockedLine);
    blockedRow->setContentsMargins(0, 0, 0, 0);
    blockedRow->addWidget(new IconBox(kNpWarning, npRed(), {.box = 18, .glyphSize = 16}));
    // Wrapped whole on a narrow window, never cut.
    m_blockedText = npText(QString(), 12, QFont::DemiBold, "blocked", 0);
    m_blockedText->setColor(npRed());
    blockedRow->addWidget(m_blockedText, 1);
    m_bottomSpace = new QWidget(bottom);
    m_cancel = new HoldToCancelButton(
        QStringLiteral("production-cancel"), tone, QStringLiteral("انصراف (نگه دارید)"),
        QStringLiteral("برای انصراف، دکمه را نگه دارید — با ماوس یا کلید Enter"), [this] { close(); }, [this] {
            GlassToast::showGlassToast(
                QStringLiteral("برای انصراف و بستن فرم، دکمه را نگه دارید — با ماوس یا کلید Enter"),
                {.caption = QStringLiteral("انصراف"), .context = this, .kind = GlassToastKind::info});
        });
    m_cancel->setParent(bottom);
    // The shortcut chip hides itself on a narrow window.
    m_produce = ButtonBuilders::filledShortcutButton(QStringLiteral("تولید کن"), QStringLiteral("S"), produceFill());
    m_produce->setParent(bottom);
    m_produce->setObjectName(QStringLiteral("production-produce"));
    if (m_produce->layout()) m_produce->layout()->activate();
    connect(m_produce, &QPushButton::clicked, this, [this] { produce(); });
    placeBottomBar(false);
    page->addWidget(bottom);

    m_themed = new AccentFormTheme(tone, content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(m_themed, {.onSave = [this] { produce(); }}, false));
    // The form may stay open while the theme changes under it.
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] {
        restyle();
        refresh();
    });

    const auto redraw = [this](const QString& key) {
        if (key == QLatin1String("MasterList") || key == QLatin1String("ProductsList") ||
            key == QLatin1String("Warehouses") || key == QLatin1String("allowNegativeStock") ||
            key == QLatin1String("ExpencesGroups"))
            refresh();
    };
    connect(&Database::productionCTRL(), &DataController::changed, this, redraw);
    connect(&Database::productCTRL(), &DataController::changed, this, redraw);
    connect(&Database::mainCTRL(), &DataController::changed, this, redraw);
    // A rate set meanwhile may be what the run lacked.
    if (ExchangeRateController* rates = ExchangeRates::_rateCtrl())
        connect(rates, &ExchangeRateController::changed, this, [this] { refresh(); });
    setFocusProxy(m_multiplier);
    layOut();
    restyle();
    refresh();
}

// The colours drawn once, in the accent of the theme in force; refresh()
// draws the rest.
void NewProduction::restyle() {
    const QColor tone = accent();
    const QColor former = QColor::fromRgba(npDark() ? 0xFF455A64 : 0xFFB0BEC5);
    m_titleBar->setStyleSheet(QStringLiteral("#titleBar { background: %1; }").arg(ElementStyle::hexWithAlpha(tone, 30)));
    if (auto* back = m_titleBar->findChild<AppBackButton*>()) back->setColour(tone);
    m_title->setColor(tone);
    for (QWidget* box : {m_whatSection, m_componentsSection, m_expencesSection, m_costSection})
        if (auto* badge = box->findChild<TextBlock*>(QStringLiteral("number"))) {
            badge->setStyleSheet(
                QStringLiteral("background: %1; border-radius: 12px;").arg(ElementStyle::hexWithAlpha(tone, 40)));
            badge->setColor(tone);
        }
    m_addExpence->setStyleSheet(ButtonBuilders::outlinedStyle(tone));
    m_bottom->setStyleSheet(QStringLiteral("#bottomBar { border-top: 1px solid %1; }")
                                .arg(LedgerTones::line(AppTheme::current()).name(QColor::HexArgb)));
    if (m_themed->accent() != tone) m_themed->setAccent(tone);
    m_cancel->setColour(tone);
    // The icons drawn in the accent.
    for (IconBox* icon : findChildren<IconBox*>())
        if (icon->colour() == former) icon->setColour(tone);
    // The menus are made again in the new accent.
    m_menusKey.clear();
}

QWidget* NewProduction::section(const QString& number, char32_t icon, const QString& title, const QString& subtitle,
                                QVBoxLayout*& content) {
    const QColor tone = accent();
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("section-") + AmountText::normalizeNumbers(number));
    box->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    TextBlock* badge = npText(number, 12, QFont::Bold, "number");
    badge->setHorizontalAlignment(Qt::AlignHCenter);
    badge->setFixedSize(24, 24);
    badge->setAttribute(Qt::WA_StyledBackground);
    head->addWidget(badge, 0, Qt::AlignTop);
    head->addLayout(PageKit::sectionHead(icon, tone, title, subtitle), 1);
    column->addLayout(head);
    content = new QVBoxLayout;
    content->setSpacing(10);
    column->addLayout(content);
    return box;
}

void NewProduction::layOut() {
    m_form->arrange(m_twoColumns, {m_preview, m_whatSection, m_componentsSection},
                    {m_expencesSection, m_costSection});
}

// A phone-wide window stacks the shortage line over the buttons, and the
// cancel button says only «انصراف».
void NewProduction::placeBottomBar(bool phone) {
    m_phone = phone;
    delete m_bottom->layout();
    m_cancel->setLabel(phone ? QStringLiteral("انصراف") : QStringLiteral("انصراف (نگه دارید)"));
    if (phone) {
        auto* stack = new QVBoxLayout(m_bottom);
        stack->setContentsMargins(16, 10, 16, 12);
        stack->setSpacing(8);
        stack->addWidget(m_blockedLine);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        buttons->addWidget(m_cancel);
        buttons->addWidget(m_produce, 1);
        stack->addLayout(buttons);
        m_bottomSpace->hide();
    } else {
        auto* row = new QHBoxLayout(m_bottom);
        row->setContentsMargins(16, 10, 16, 12);
        row->setSpacing(12);
        row->addWidget(m_blockedLine, 1);
        row->addWidget(m_bottomSpace, 1);
        row->addWidget(m_cancel);
        row->addWidget(m_produce);
        m_bottomSpace->setVisible(!m_blockedLine->isVisibleTo(m_bottom));
    }
}

void NewProduction::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool two = width() >= kTwoColumnsFrom;
    if (two != m_twoColumns) {
        m_twoColumns = two;
        layOut();
    }
    if (const bool phone = LedgerUi::isPhoneWidth(this); phone != m_phone) placeBottomBar(phone);
    m_form->fit();
}

bool NewProduction::showsEmptyState() const { return !m_empty->isHidden(); }

bool NewProduction::blocked() const { return m_runner.blockReason().has_value(); }

QString NewProduction::blockedReason() const { return m_runner.blockReason().value_or(QString()); }

std::optional<QString> NewProduction::whatMessage() const {
    if (!m_runner.tried()) return std::nullopt;
    if (!m_runner._costMethod()) return QStringLiteral("الگوی محاسبه را انتخاب کنید");
    const std::optional<Json> product = m_runner._outputProduct();
    if (!product || !Database::productTracksStock(*product)) return QStringLiteral("محصول خروجی را انتخاب کنید");
    if (m_runner._multiplier() == 0) return QStringLiteral("تعداد تولید نامعتبر است");
    return std::nullopt;
}

void NewProduction::chooseMethod(const QString& tag) {
    m_runner.costMethodTag = tag;
    refresh();
}

void NewProduction::chooseProduct(const QString& tag) {
    m_runner.outputProductTag = tag;
    refresh();
}

void NewProduction::chooseMaterials(const QString& tag) {
    m_runner.materialsWarehouse = WarehouseService::normalizeWarehouseTag(Json(tag.toStdString()));
    refresh();
}

void NewProduction::chooseOutputWarehouse(const QString& tag) {
    m_runner.outputWarehouse = WarehouseService::normalizeWarehouseTag(Json(tag.toStdString()));
    refresh();
}

void NewProduction::removeExpence(int index) {
    if (index < 0 || index >= static_cast<int>(m_runner.pendingExpences.size())) return;
    m_runner.pendingExpences.erase(m_runner.pendingExpences.begin() + index);
    refresh();
}

void NewProduction::refresh() {
    const bool anyMethod = npMethods().is_array() && !npMethods().empty();
    m_empty->setVisible(!anyMethod);
    m_form->setVisible(anyMethod);
    refreshMenus();
    const std::optional<QString> message = whatMessage();
    m_whatErrorText->setText(message.value_or(QString()));
    m_whatError->setVisible(message.has_value());
    const AppTheme& theme = AppTheme::current();
    for (QWidget* box : {m_whatSection, m_componentsSection, m_expencesSection, m_costSection}) {
        const bool red = box == m_whatSection && message;
        box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 16px; }")
                               .arg(box->objectName(), theme.surface().name(QColor::HexArgb), red ? "2" : "1",
                                    (red ? npRed() : theme.outlineVariant()).name(QColor::HexArgb)));
    }
    refreshPreview();
    refreshComponents();
    refreshExpences();
    refreshCosts();
    refreshBottom();
}

void NewProduction::refreshMenus() {
    const JsonHold methods = npMethods();
    const QList<RoundedDropdownField::Choice> methodChoices = npChoices(methods);
    const QList<RoundedDropdownField::Choice> productChoices = npChoices(npProducts(), &npTracks);
    const Json active = WarehouseService::allWarehouses(true);
    const bool several = active.is_array() && active.size() > 1;
    const Json materials = WarehouseService::warehouseChoices(Json(m_runner.materialsWarehouse.toStdString()));
    const Json outputs = WarehouseService::warehouseChoices(Json(m_runner.outputWarehouse.toStdString()));
    const QList<RoundedDropdownField::Choice> materialChoices = npChoices(materials);
    const QList<RoundedDropdownField::Choice> outputChoices = npChoices(outputs);
    // Made again only when what they offer changed, so a focused menu keeps the focus.
    QString key;
    for (const auto* list : {&methodChoices, &productChoices, &materialChoices, &outputChoices}) {
        for (const auto& choice : *list) key += choice.first + QChar(0x1F) + choice.second.toString() + QChar(0x1E);
        key += QChar(0x1D);
    }
    key += several ? QLatin1Char('2') : QLatin1Char('1');
    if (key != m_menusKey) {
        m_menusKey = key;
        QWidget* focused = focusWidget();
        int focusAt = -1;
        const RoundedDropdownField* old[] = {m_methodMenu, m_productMenu, m_materialsMenu, m_outputMenu};
        for (int i = 0; i < 4; ++i)
            if (old[i] && focused == old[i]) focusAt = i;
        QVBoxLayout* menus = npFresh(m_menusBody, 12);
        const QColor tone = accent();
        m_methodMenu = new RoundedDropdownField({.value = QVariant(),
                                                 .choices = methodChoices,
                                                 .onChanged = [this](const QVariant& v) { chooseMethod(v.toString()); },
                                                 .label = QStringLiteral("الگوی محاسبه"),
                                                 .icon = kNpRecipe,
                                                 .helperText = QStringLiteral("اجزای مصرفی از این دستور ساخت خوانده می‌شود"),
                                                 .hint = QStringLiteral("انتخاب کنید"),
                                                 .colour = tone});
        m_methodMenu->setObjectName(QStringLiteral("production-method"));
        menus->addWidget(m_methodMenu);
        m_productMenu = new RoundedDropdownField({.value = QVariant(),
                                                  .choices = productChoices,
                                                  .onChanged = [this](const QVariant& v) { chooseProduct(v.toString()); },
                                                  .label = QStringLiteral("محصول خروجی"),
                                                  .icon = kNpProduct,
                                                  .helperText = QStringLiteral("به موجودی این کالا اضافه می‌شود"),
                                                  .hint = QStringLiteral("انتخاب کنید"),
                                                  .colour = tone});
        m_productMenu->setObjectName(QStringLiteral("production-product"));
        menus->addWidget(m_productMenu);
        m_materialsMenu = nullptr;
        m_outputMenu = nullptr;
        if (several) {
            m_materialsMenu = new RoundedDropdownField(
                {.value = QVariant(),
                 .choices = materialChoices,
                 .onChanged = [this](const QVariant& v) { chooseMaterials(v.toString()); },
                 .label = QStringLiteral("برداشت مواد از"),
                 .icon = kNpWarehouse,
                 .helperText = QStringLiteral("موجودی اجزا در این انبار سنجیده می‌شود"),
                 .hint = QStringLiteral("انتخاب کنید"),
                 .colour = tone});
            m_materialsMenu->setObjectName(QStringLiteral("production-materials"));
            m_outputMenu = new RoundedDropdownField(
                {.value = QVariant(),
                 .choices = outputChoices,
                 .onChanged = [this](const QVariant& v) { chooseOutputWarehouse(v.toString()); },
                 .label = QStringLiteral("ورود محصول به"),
                 .icon = kNpWarehouse,
                 .helperText = QStringLiteral("محصول ساخته‌شده در این انبار قرار می‌گیرد"),
                 .hint = QStringLiteral("انتخاب کنید"),
                 .colour = tone});
            m_outputMenu->setObjectName(QStringLiteral("production-output-warehouse"));
            auto* pair = new QHBoxLayout;
            pair->setSpacing(12);
            pair->addWidget(m_materialsMenu, 1, Qt::AlignTop);
            pair->addWidget(m_outputMenu, 1, Qt::AlignTop);
            menus->addLayout(pair);
        }
        RoundedDropdownField* now[] = {m_methodMenu, m_productMenu, m_materialsMenu, m_outputMenu};
        if (focusAt >= 0 && now[focusAt]) now[focusAt]->setFocus(Qt::OtherFocusReason);
    }
    m_methodMenu->setValue(npValue(methodChoices, m_runner.costMethodTag));
    m_productMenu->setValue(npValue(productChoices, m_runner.outputProductTag));
    if (m_materialsMenu) m_materialsMenu->setValue(npValue(materialChoices, m_runner.materialsWarehouse));
    if (m_outputMenu) m_outputMenu->setValue(npValue(outputChoices, m_runner.outputWarehouse));
}

void NewProduction::refreshPreview() {
    const QColor tone = accent();
    m_preview->setStyleSheet(QStringLiteral("#preview { background: %1; border: 1px solid %2; border-radius: 18px; }")
                                 .arg(ElementStyle::hexWithAlpha(tone, 26), ElementStyle::hexWithAlpha(tone, 90)));
    QVBoxLayout* body = npFresh(m_previewBody);
    auto* line = new QHBoxLayout;
    line->setSpacing(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(6);
    const std::optional<Json> product = m_runner._outputProduct();
    const QString productName = product ? textOf(*product, "Name") : QString();
    auto* headline = new QHBoxLayout;
    headline->setSpacing(6);
    TextBlock* count = npText(npNumber(m_runner._multiplier()) + QStringLiteral(" ×"), 19, QFont::Bold, "previewCount");
    count->setColor(tone);
    headline->addWidget(count);
    TextBlock* name = npText(product ? productName : QStringLiteral("محصول خروجی"), 19, QFont::Bold, "previewProduct");
    if (!product) name->setColor(npMuted());
    headline->addWidget(name, 1);
    names->addLayout(headline);
    auto* badges = new QWidget;
    badges->setObjectName(QStringLiteral("previewBadges"));
    auto* wrap = new WrapLayout(badges, 8, 6);
    const std::optional<Json> method = m_runner._costMethod();
    if (method) {
        auto* badge = new LedgerBadge(textOf(*method, "Name"), kNpRecipe, tone, npDark());
        badge->setObjectName(QStringLiteral("previewMethod"));
        wrap->addWidget(badge);
    } else {
        wrap->addWidget(npMutedText(QStringLiteral("الگو انتخاب نشده"), 12, "previewMethod", 1));
    }
    wrap->addWidget(npMutedText(npShown(m_runner.date), 12, "previewDate", 1));
    if (m_runner._hasShortage()) {
        auto* shortage = new LedgerBadge(QStringLiteral("کمبود موجودی"), kNpWarning, npRed(), npDark());
        shortage->setObjectName(QStringLiteral("previewShortage"));
        wrap->addWidget(shortage);
    }
    names->addWidget(badges);
    line->addLayout(names, 1);
    auto* figure = new QVBoxLayout;
    figure->setSpacing(0);
    figure->addWidget(npMutedText(QStringLiteral("بهای هر واحد"), 12, nullptr, 1));
    const ProductionCosts costs = m_runner.costs();
    // Without every rate or material the figure would be short of the lines
    // left out: marked as the totals below mark it.
    const bool incomplete = method && (costs.missingRate || costs.missingMaterial);
    const bool none = !method || incomplete || AmountText::formatWhole(costs.unit) == QLatin1String("0");
    TextBlock* unit = npText(none ? QStringLiteral("—") : npWhole(costs.unit), 24, QFont::Bold, "previewUnitCost");
    unit->setColor(none ? npMuted() : tone);
    figure->addWidget(unit);
    if (incomplete) {
        TextBlock* mark = npText(QStringLiteral("ناقص"), 12, QFont::DemiBold, "previewIncomplete", 1);
        mark->setColor(npRed());
        figure->addWidget(mark);
    } else if (!none) {
        figure->addWidget(npMutedText(m_runner._costCurrency(), 12, "previewCurrency", 1));
    }
    line->addLayout(figure);
    body->addLayout(line);
}

void NewProduction::refreshComponents() {
    QVBoxLayout* body = npFresh(m_componentsBody, 4);
    if (!m_runner._costMethod()) {
        body->addWidget(npMutedText(
            QStringLiteral("ابتدا یک الگوی محاسبه انتخاب کنید تا اجزای مصرفی اینجا نشان داده شود."), 13, "componentsNote"));
        return;
    }
    const Json rows = m_runner._componentRows();
    if (rows.empty()) {
        TextBlock* note = npText(QStringLiteral("این پروفایل جزئی ندارد؛ فقط هزینه‌های تولید در بها لحاظ می‌شود."), 13,
                                 QFont::Normal, "componentsNote", 0);
        note->setColor(npOrange());
        body->addWidget(note);
        return;
    }
    const auto cells = [](QHBoxLayout* line, QWidget* a, QWidget* b, QWidget* c, QWidget* d) {
        line->addWidget(a, 4);
        line->addWidget(b, 2);
        line->addWidget(c, 2);
        line->addWidget(d, 2);
    };
    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 0, 10, 0);
    cells(header, npMutedText(QStringLiteral("جزء"), 12, nullptr, 1), npMutedText(QStringLiteral("موجودی"), 12, nullptr, 1),
          npMutedText(QStringLiteral("مصرف"), 12, nullptr, 1), npMutedText(QStringLiteral("بها"), 12, nullptr, 1));
    body->addLayout(header);
    int plain = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json& row = rows[i];
        const bool tracked = row["Tracked"] == true;
        const bool linked = row["Linked"] == true;
        const bool short_ = row["Shortage"] == true;
        auto* tile = new QWidget;
        tile->setObjectName(QStringLiteral("component-%1").arg(i));
        tile->setProperty("shortage", short_);
        tile->setAttribute(Qt::WA_StyledBackground);
        QString background = QStringLiteral("transparent");
        if (short_)
            background = ElementStyle::hexWithAlpha(npRed(), 26);
        else if (plain++ % 2 == 1)
            background = ElementStyle::hexWithAlpha(AppTheme::current().text(), 10);
        tile->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }").arg(tile->objectName(), background));
        auto* line = new QHBoxLayout(tile);
        line->setContentsMargins(10, 6, 10, 6);
        auto* nameBox = new QWidget;
        auto* nameColumn = new QVBoxLayout(nameBox);
        nameColumn->setContentsMargins(0, 0, 0, 0);
        nameColumn->setSpacing(2);
        nameColumn->addWidget(npText(JsonFields::anyTextOf(row, "Name"), 13, QFont::Bold, "name"));
        QString status;
        char32_t icon = kNpCheck;
        QColor statusColour = npMuted();
        if (row["Missing"] == true) {
            status = CostMethodModel::goneRowText();
            icon = kNpWarning;
            statusColour = npRed();
        } else if (row["MissingRate"].is_string()) {
            status = QStringLiteral("نرخ «") + Database::moneyUnitName(JsonFields::anyTextOf(row, "MissingRate")) +
                     QStringLiteral("» ثبت نشده؛ بهای این ردیف در جمع نیست");
            icon = kNpWarning;
            statusColour = npRed();
        } else if (tracked && short_) {
            status = QStringLiteral("کمبود موجودی");
            icon = kNpWarning;
            statusColour = npRed();
        } else if (tracked) {
            status = QStringLiteral("از انبار کسر می‌شود");
            statusColour = npOrange();
        } else if (linked) {
            status = QStringLiteral("بدون موجودی (فقط هزینه)");
            icon = kNpInfo;
        } else {
            status = QStringLiteral("بدون اتصال به کالا (فقط هزینه)");
            icon = kNpLink;
        }
        auto* statusLine = new QHBoxLayout;
        statusLine->setSpacing(4);
        statusLine->addWidget(new IconBox(icon, statusColour, {.box = 14, .glyphSize = 13}));
        TextBlock* statusText = npText(status, 11, QFont::Normal, "status");
        statusText->setColor(statusColour);
        statusLine->addWidget(statusText, 1);
        nameColumn->addLayout(statusLine);
        const Json& stock = row["Stock"];
        TextBlock* stockText = npText(stock.is_number() ? npNumber(stock.get<double>()) : QStringLiteral("—"), 13,
                                      QFont::DemiBold, "stock");
        if (short_) stockText->setColor(npRed());
        auto* use = new SignedAmount(-Database::quantityDec(row["Needed"]).toDouble(),
                                     {.font = std::nullopt,
                                      .colour = short_ ? npRed() : tracked ? npOrange() : npMuted()});
        use->setObjectName(QStringLiteral("use"));
        // The amount used with its unit, wrapped under it when the column is narrow.
        auto* useBox = new QWidget;
        useBox->setObjectName(QStringLiteral("useCell"));
        auto* useColumn = new QVBoxLayout(useBox);
        useColumn->setContentsMargins(0, 0, 0, 0);
        useColumn->setSpacing(0);
        useColumn->addWidget(use);
        const QString unit = JsonFields::anyTextOf(row, "Unit");
        if (!unit.isEmpty()) useColumn->addWidget(npMutedText(unit, 11, "useUnit", 1));
        // A line whose currency has no rate has no figure (not a zero).
        TextBlock* cost = npText(row["LineCost"].is_number() ? npWhole(Database::quantityDec(row["LineCost"]))
                                                             : QStringLiteral("—"),
                                 13, QFont::DemiBold, "cost");
        cells(line, nameBox, stockText, useBox, cost);
        body->addWidget(tile);
    }
}

void NewProduction::refreshExpences() {
    QVBoxLayout* body = npFresh(m_expencesBody, 8);
    const Json& pending = m_runner.pendingExpences;
    if (!pending.is_array() || pending.empty()) {
        body->addWidget(npMutedText(QStringLiteral("هزینه‌ای اضافه نشده"), 13, "expencesNote", 1));
        return;
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const Json& expence = pending[i];
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("pending-%1").arg(i));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                                .arg(card->objectName(), ElementStyle::hexWithAlpha(npRed(), 14),
                                     ElementStyle::hexWithAlpha(npRed(), 60)));
        auto* line = new QHBoxLayout(card);
        line->setContentsMargins(12, 8, 8, 8);
        line->setSpacing(10);
        const bool cash = textOf(expence, "SourceKind") == QLatin1String("cash");
        line->addWidget(new IconBox(cash ? kNpCash : kNpBank, accent(),
                                    {.box = 32, .glyphSize = 18, .tintAlpha = 40, .radius = 10}));
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(npText(textOf(expence, "CategoryName") + QStringLiteral(" — ") + textOf(expence, "ItemName"), 13,
                                QFont::Bold, "title"));
        names->addWidget(npMutedText(QStringLiteral("از ") + textOf(expence, "SourceName"), 11, "source", 1));
        line->addLayout(names, 1);
        auto* figure = new QVBoxLayout;
        figure->setSpacing(0);
        const Decimal amount = Database::quantityDec(field(expence, "Amount"));
        auto* sum = new SignedAmount(-DecimalMath::decRoundTo(amount, Decimal::fromInt(1)).toDouble(),
                                     {.font = AccountsUi::figureFont(15), .colour = npRed()});
        sum->setObjectName(QStringLiteral("amount"));
        figure->addWidget(sum, 0, Qt::AlignLeading);
        figure->addWidget(
            npMutedText(Database::moneyUnitName(textOf(expence, "Currency", QStringLiteral("IRT"))), 11, "currency", 1));
        line->addLayout(figure);
        QAbstractButton* remove = ButtonBuilders::iconButton(kNpDelete, QStringLiteral("حذف"), [] { return npRed(); });
        remove->setObjectName(QStringLiteral("remove"));
        const int index = static_cast<int>(i);
        connect(remove, &QAbstractButton::clicked, this, [this, index] { removeExpence(index); });
        line->addWidget(remove);
        body->addWidget(card);
    }
}

void NewProduction::refreshCosts() {
    QVBoxLayout* body = npFresh(m_costBody, 8);
    const bool shown = m_runner._costMethod().has_value();
    m_costSection->setVisible(shown);
    if (!shown) return;
    const ProductionCosts costs = m_runner.costs();
    const QString currency = m_runner._costCurrency();
    const QColor text = AppTheme::current().text();
    // A figure that is not what a run takes says so under its label.
    const auto line = [&](const QString& label, const Decimal& amount, const std::optional<QString>& gap,
                          const char* name, bool emphasised) {
        auto* shown = new ReportLine({.label = label,
                                      .amount = amount.toDouble(),
                                      .emphasised = emphasised,
                                      .colour = text,
                                      .detail = gap.value_or(QString())});
        shown->setObjectName(QString::fromLatin1(name));
        shown->setProperty("whole", !gap.has_value());
        if (TextBlock* detail = shown->detailText())
            detail->setPaint([red = npRed()](const QRectF&) { return QBrush(red); });
        body->addWidget(shown);
    };
    line(QStringLiteral("هزینه اجزا"), costs.components, costs.componentsGap, "componentsCost", false);
    line(QStringLiteral("هزینه‌های تولید"), costs.expences, costs.expencesGap, "expencesCost", false);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: %1;").arg(LedgerTones::line(AppTheme::current()).name(QColor::HexArgb)));
    body->addWidget(rule);
    line(QStringLiteral("جمع بهای تولید — ") + currency, costs.total, costs.gap(), "totalCost", true);
    if (costs.missingMaterial) {
        // A material the run cannot take from stock: named, and the run refuses.
        TextBlock* gone =
            npText(ProductionRunner::missingMaterialText(*costs.missingMaterial), 12, QFont::DemiBold, "missingMaterial", 0);
        gone->setColor(npRed());
        body->addWidget(gone);
    }
    if (costs.missingRate) {
        // An amount the run cannot turn into the cost currency: named, and the run refuses.
        TextBlock* missing = npText(ProductionRunner::missingRateText(*costs.missingRate), 12, QFont::DemiBold, "missingRate", 0);
        missing->setColor(npRed());
        body->addWidget(missing);
    }
    const QColor tone = accent();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("unitCostBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#unitCostBox { background: %1; border-radius: 12px; }").arg(ElementStyle::hexWithAlpha(tone, 26)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(4);
    auto* figureLine = new QHBoxLayout;
    figureLine->addWidget(npText(QStringLiteral("بهای هر واحد"), 13, QFont::Bold), 1);
    // Without every rate or material the figure would be short of the lines left out.
    TextBlock* unit = npText(costs.missingRate || costs.missingMaterial ? QStringLiteral("—") : npWhole(costs.unit), 24,
                             QFont::Bold, "unitCost");
    unit->setColor(tone);
    figureLine->addWidget(unit);
    figureLine->addWidget(npMutedText(currency, 12, "unitCurrency", 1));
    column->addLayout(figureLine);
    column->addWidget(npMutedText(QStringLiteral("همین عدد روی محصول ثبت می‌شود و مبنای سود فروش آن است."), 11, nullptr, 2));
    body->addWidget(box);
}

void NewProduction::refreshBottom() {
    const QString reason = blockedReason();
    const bool isBlocked = !reason.isEmpty();
    m_blockedText->setText(reason);
    m_blockedLine->setVisible(isBlocked);
    if (!m_phone) m_bottomSpace->setVisible(!isBlocked);
    m_produce->setEnabled(!isBlocked && !m_runner.busy());
    // A blocked button says why, to the pointer and to a screen reader.
    m_produce->setToolTip(reason);
    m_produce->setAccessibleDescription(reason);
    m_produce->setCursor(m_produce->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void NewProduction::close() {
    if (Navigator* nav = PageKit::navigatorOf(this); nav && nav->top() == this) nav->pop();
}

QCoro::Task<bool> NewProduction::confirmShortage() {
    ConfirmDialogOptions options;
    options.danger = true;
    QCoro::Task<bool> asking =
        AppDialog::showConfirmDialog(this, accent(), kNpWarning, ProductionRunner::shortageCaption(),
                                     ProductionRunner::shortageQuestionText(), QStringLiteral("ادامه تولید"), options);
    const bool yes = co_await std::move(asking);
    co_return yes;
}

QCoro::Task<void> NewProduction::produce() {
    if (m_runner.busy()) co_return;
    QPointer<NewProduction> self(this);
    QCoro::Task<ProduceResult> running = m_runner._produce();
    // The runner is busy from its first step: the button goes grey meanwhile.
    refresh();
    const ProduceResult result = co_await std::move(running);
    if (!self) co_return;
    refresh();
    Q_EMIT produceEnded();
    using Happened = ProduceResult::Happened;
    if (result.happened == Happened::busy || result.happened == Happened::incomplete ||
        result.happened == Happened::declined)
        co_return;
    if (result.succeeded()) {
        QWidget* context = window();
        close();
        // Kept for the server: told where every kept change is.
        if (!result.outcome.isKept())
            GlassToast::showGlassToast(
                result.message,
                {.caption = result.caption, .context = context, .kind = GlassToastKind::success});
        co_return;
    }
    if (result.happened == Happened::written) {
        // Kept by the server to be sent again: the run is in the list, so the
        // page goes (a second press would make it twice), without a success.
        QWidget* context = window();
        close();
        GlassToast::showGlassToast(result.outcome.reason.isEmpty() ? result.message : result.outcome.reason,
                                   {.caption = QStringLiteral("هنوز ذخیره نشد"), .context = context,
                                    .kind = GlassToastKind::warning});
        co_return;
    }
    // Refused: the page keeps its inputs and pending expenses.
    GlassToast::showGlassToast(result.message.isEmpty() ? result.outcome.reason : result.message,
                               {.caption = result.caption.isEmpty() ? QStringLiteral("تولید ثبت نشد") : result.caption,
                                .context = this,
                                .kind = GlassToastKind::error});
}

QCoro::Task<void> NewProduction::addExpence() {
    const Json& groups = ExpenceCatalogue::groups();
    if (!groups.is_object() || groups.empty()) {
        GlassToast::showGlassToast(QStringLiteral("ابتدا از صفحه هزینه‌ها دسته و آیتم بسازید"),
                                   {.caption = QStringLiteral("هزینه‌ای تعریف نشده"), .context = this,
                                    .kind = GlassToastKind::warning});
        co_return;
    }
    QPointer<NewProduction> self(this);
    auto* form = new NpExpenceForm;
    form->setObjectName(QStringLiteral("production-expence-form"));
    QPushButton* cancel = ButtonBuilders::textButton(QStringLiteral("انصراف"), accent());
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* add = ButtonBuilders::filledButton(QStringLiteral("افزودن هزینه"), produceFill());
    add->setObjectName(QStringLiteral("add"));
    auto chosen = std::make_shared<std::optional<Json>>();
    connect(cancel, &QPushButton::clicked, form, [form] { AppDialog::close(form, false); });
    connect(add, &QPushButton::clicked, form, [form, chosen] {
        *chosen = form->pending();
        if (*chosen)
            AppDialog::close(form, true);
        else
            form->setTried();
    });
    AppDialogShellOptions options;
    options.subtitle = QStringLiteral("هزینه واقعی ثبت و از حساب انتخابی کسر می‌شود");
    options.actions = {cancel, add};
    options.maxWidth = 460;
    QCoro::Task<std::optional<bool>> shown = AppDialog::showAppDialog<bool>(
        this, accent(), kNpExpense, QStringLiteral("افزودن هزینه تولید"), form, options);
    const std::optional<bool> answer = co_await std::move(shown);
    if (!self || !answer.value_or(false) || !*chosen) co_return;
    m_runner.pendingExpences.push_back(**chosen);
    refresh();
}

QCoro::Task<void> NewProduction::showHelp() {
    QList<HelpStep> steps = {
        {kNpRecipe, QStringLiteral("الگوی محاسبه"),
         QStringLiteral("دستور ساختی که قبلاً در «الگوی محاسبه» تعریف کرده‌اید. اجزای مصرفی از همین‌جا خوانده می‌شود.")},
        {kNpProduct, QStringLiteral("محصول خروجی"),
         QStringLiteral("کالایی که ساخته می‌شود و به موجودی‌اش اضافه می‌گردد. فقط کالاهای دارای موجودی در فهرست می‌آیند.")},
        {kNpCount, QStringLiteral("تعداد تولید"),
         QStringLiteral("ضریب اجرای دستور ساخت. با ۳، هر جزء سه برابر مصرف می‌شود و سه واحد محصول ساخته می‌شود.")},
        {kNpExpense, QStringLiteral("هزینه‌های تولید"),
         QStringLiteral("هزینه‌های جانبی مثل اجرت، حمل یا برق. این‌ها هزینه واقعی ثبت می‌شوند و از حساب انتخابی کسر "
                        "می‌گردند.")},
        {kNpCost, QStringLiteral("بهای تمام‌شده"),
         QStringLiteral("جمع اجزا و هزینه‌ها، تقسیم بر تعداد. همین عدد روی محصول ثبت می‌شود و مبنای سود و زیان فروش آن "
                        "است.")},
    };
    co_await AppDialog::showHelpDialog(
        this, accent(), QStringLiteral("تولید جدید"),
        QStringLiteral("در این صفحه یک «الگوی محاسبه» را به تعداد دلخواه اجرا می‌کنید. نتیجه، ساخت واقعی کالاست: مواد از "
                       "انبار کم، محصول به انبار اضافه، و هزینه‌ها ثبت می‌شوند."),
        steps,
        QStringLiteral("اجزایی که به کالای انبارشده وصل نیستند (خدمات یا اقلام بدون موجودی) فقط در بها لحاظ می‌شوند و "
                       "از انبار کسر نمی‌گردند."));
}

#include "moc_NewProduction.cpp"
