// The person form itself: its lists' captions, the page's bar, two columns
// and bottom bar, opening a record into its fields, and the identifier.
// Its sections are built in NewpersonSections.cpp, shown in
// NewpersonPreview.cpp and saved in NewpersonSave.cpp.
#include "persons/ui/Newperson.h"
#include "persons/ui/NewpersonParts.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "persons/PersonGroups.h"
#include "persons/PersonsService.h"
#include "persons/ui/PersonsUiParts.h"
#include "widgets/AccentFormTheme.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/HoldToCancelButton.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageOrderTraversalPolicy.h"
#include "widgets/PageShortcuts.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <cmath>

using JsonFields::textOf;
using PersonRecord::IdStatus;
using namespace PersonsUi;
namespace {
using NewpersonUi::listKey;
} // namespace

const std::array<const char*, 4> Newperson::kBankKeys = {"BankName", "AccountNumber", "CardNumber", "Sheba"};

QString Newperson::_Entry::text() const {
    return line ? line->text() : lines ? lines->toPlainText() : QString();
}

QWidget* Newperson::_Entry::field() const {
    return line ? static_cast<QWidget*>(line) : lines;
}

Newperson::Newperson(std::optional<Json> record, QWidget* parent) : QWidget(parent), editData(std::move(record)), m_opened(editData) {
    setObjectName(QStringLiteral("Newperson"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto setList = [this](ListKind kind, QString label, char32_t icon, QString addLabel, bool ltr = true,
                          int maxLines = 1) {
        EntryList& list = m_lists[kind];
        list.key = listKey(kind);
        list.label = std::move(label);
        list.icon = icon;
        list.addLabel = std::move(addLabel);
        list.ltr = ltr;
        list.maxLines = maxLines;
    };
    setList(mobiles, QStringLiteral("موبایل"), Glyphs::mobile3, QStringLiteral("افزودن موبایل"));
    setList(phones, QStringLiteral("تلفن"), Glyphs::mobile3, QStringLiteral("افزودن تلفن"));
    setList(emails, QStringLiteral("ایمیل"), Glyphs::info, QStringLiteral("افزودن ایمیل"));
    setList(postalCodes, QStringLiteral("کد پستی"), Glyphs::badge, QStringLiteral("افزودن کد پستی"));
    setList(addresses, QStringLiteral("آدرس"), Glyphs::storefront, QStringLiteral("افزودن آدرس"), false, 3);

    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // App bar.
    auto* bar = new QWidget;
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 12, 8);
    auto* back = new AppBackButton(std::nullopt, [this] { close(); });
    back->setObjectName(QStringLiteral("back"));
    back->setToolTip(QStringLiteral("بازگشت"));
    back->setFocusPolicy(Qt::NoFocus);
    barRow->addWidget(back);
    barRow->addStretch(1);
    barRow->addWidget(new IconBox(isEditing() ? Glyphs::edit : Glyphs::personAdd, _personsTone(),
                               {.box = 32, .glyphSize = 20, .tintAlpha = 30, .radius = 9, .weight = 400}));
    TextBlock* title = TextBuilders::text(isEditing() ? QStringLiteral("ویرایش شخص") : QStringLiteral("شخص جدید"),
                                          18, QFont::Bold, 1);
    title->setObjectName(QStringLiteral("title"));
    barRow->addWidget(title);
    barRow->addStretch(1);
    barRow->addSpacing(40);
    page->addWidget(bar);

    const PageKit::Column column = PageKit::centredColumn(1240);
    m_column = column.column;
    auto* columns = new QWidget;
    m_columns = new QBoxLayout(QBoxLayout::TopToBottom, columns);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(14);
    auto* first = new QVBoxLayout;
    first->setSpacing(14);
    auto* second = new QVBoxLayout;
    second->setSpacing(14);
    first->addWidget(_preview());
    first->addWidget(identitySection());
    first->addWidget(balanceSection());
    first->addStretch(1);
    second->addWidget(_contactSection());
    second->addWidget(_addressSection());
    second->addWidget(_bankSection());
    second->addStretch(1);
    m_columns->addLayout(first, 1);
    m_columns->addLayout(second, 1);
    column.layout->addWidget(columns);
    column.layout->addStretch(1);
    page->addWidget(column.scroll, 1);
    page->addWidget(bottomBar());
    PageOrderTraversalPolicy::install(content);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* themed = new AccentFormTheme(_personsTone(), content);
    outer->addWidget(new PageShortcuts(themed, {.onSave = [this] { _savePerson(); }}, true));

    if (isEditing())
        _populateFromEditData();
    else
        _assignNextId();
    m_baseline = comparableValues();
    connect(m_id, &QLineEdit::textChanged, this, [this] { _onIdChanged(); });
    for (QLineEdit* edit : {m_name, m_family, m_amount})
        connect(edit, &QLineEdit::textChanged, this, [this] { _refresh(); });
    connect(&Database::personCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QStringLiteral("PersonsGroup")) rebuildGroupMenu();
    });
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { setSide(m_creditor); });
    rebuildGroupMenu();
    setSide(m_creditor);
    _refresh();
    setFocusProxy(m_name);
}

Newperson::~Newperson() = default;

Json Newperson::comparableValues() const {
    Json values = formValues();
    if (m_idStatus == PersonRecord::IdStatus::automatic) values.erase("ID");
    return values;
}

QStringList Newperson::unsavedItems() const {
    if (comparableValues() == m_baseline) return {};
    const QString name = PersonRecord::fullName(
        Json::object({{"Name", m_name->text().trimmed().toStdString()}, {"Family", m_family->text().trimmed().toStdString()}}));
    return {name.isEmpty() ? QStringLiteral("شخص جدید") : QStringLiteral("شخص ") + name};
}

QCoro::Task<bool> Newperson::saveUnsaved() {
    const QPointer<Newperson> self(this);
    QCoro::Task<void> saving = _savePerson();
    co_await std::move(saving);
    // A stored form closes its page; one still open tells by its values.
    co_return !self || self->unsavedItems().isEmpty();
}

// ---- bottom bar ----

QWidget* Newperson::bottomBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    // Save stands first so that Tab reaches it before cancel.
    m_save = ButtonBuilders::filledShortcutButton(
        isEditing() ? QStringLiteral("ذخیره تغییرات") : QStringLiteral("ذخیره شخص"), QStringLiteral("S"),
        QColor::fromRgba(kFilled));
    m_save->setObjectName(QStringLiteral("save"));
    connect(m_save, &QPushButton::clicked, this, [this] { _savePerson(); });
    row->addWidget(m_save);
    auto* cancel = new HoldToCancelButton(
        QStringLiteral("cancel"), PersonsUi::personsTones().outflow(), QStringLiteral("انصراف (نگه دارید)"),
        QStringLiteral("برای انصراف، دکمه را نگه دارید — با ماوس یا کلید Enter"), [this] { close(); });
    row->addWidget(cancel);
    row->addStretch(1);
    if (isEditing()) {
        QPushButton* remove = ButtonBuilders::textButton(QStringLiteral("حذف شخص"), PersonsUi::personsTones().outflow());
        remove->setObjectName(QStringLiteral("delete"));
        remove->setIcon(ElementStyle::glyphIcon(Glyphs::deleteIcon, PersonsUi::personsTones().outflow(), 18));
        remove->setFocusPolicy(Qt::NoFocus);
        connect(remove, &QPushButton::clicked, this, [this] { _deletePerson(); });
        row->addWidget(remove);
    }
    return bar;
}

// ---- state ----

void Newperson::_populateFromEditData() {
    const Json& record = *editData;
    if (record.contains("ID") && PersonRecord::idOf(record) != 0) {
        m_numberWhenOpened = PersonRecord::idOf(record);
        m_id->setText(QString::number(*m_numberWhenOpened));
    }
    m_name->setText(textOf(record, "Name"));
    m_family->setText(textOf(record, "Family"));
    m_parent->setText(textOf(record, "ParentName"));
    m_parentShown = !m_parent->text().isEmpty();
    for (int kind = 0; kind < kListCount; ++kind) {
        auto found = record.find(listKey(ListKind(kind)).toStdString());
        if (found == record.end() || !found->is_array()) continue;
        for (const Json& item : *found) _addEntry(ListKind(kind), JsonFields::asText(item));
    }
    if (auto found = record.find("BankAccounts"); found != record.end() && found->is_array())
        for (const Json& account : *found) addBank(account.is_object() ? account : Json::object());
    const double stored = AmountText::parseAmount(JsonFields::anyTextOf(record, "StartBalance"));
    m_creditor = stored < 0;
    if (stored != 0) {
        m_storedAmount = std::abs(stored);
        m_openedAmountText = AmountText::formatNumber(std::abs(stored));
        m_amount->setText(m_openedAmountText);
    }
    const QString unit = textOf(record, "StartBalanceCurrency");
    m_unit = unit.isEmpty() ? QStringLiteral("IRT") : unit;
    const QString group = textOf(record, "GroupTag");
    const Json groups = Database::personCTRL().get("PersonsGroup");
    if (!group.isEmpty() && group != QLatin1String(PersonGroups::allKey) && groups.is_object() &&
        groups.contains(group.toStdString()))
        m_group = group;
    m_idStatus = IdStatus::automatic;
}

void Newperson::_assignNextId() {
    m_id->setText(QString::number(PersonRecord::_nextPersonId(Database::personCTRL().view("PersonsList"))));
    m_idStatus = IdStatus::automatic;
    _refresh();
}

void Newperson::_onIdChanged() {
    const IdStatus status =
        PersonRecord::checkId(Database::personCTRL().view("PersonsList"), m_id->text(), m_numberWhenOpened);
    if (status == m_idStatus) {
        _refresh();
        return;
    }
    m_idStatus = status;
    _refresh();
}

void Newperson::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = width() >= 1000;
    m_columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_column->setMaximumWidth(wide ? 1240 : 720);
}

void Newperson::focusLater(QWidget* target, int delayMs) {
    // The timer belongs to the page: a page that has gone drops it.
    QPointer<QWidget> where(target);
    QTimer::singleShot(delayMs, this, [where] {
        if (where) where->setFocus(Qt::OtherFocusReason);
    });
}

bool Newperson::stillShown() const {
    Navigator* navigator = PageKit::navigatorOf(this);
    return navigator ? navigator->top() == this : isVisible();
}

void Newperson::close() {
    if (Navigator* navigator = PageKit::navigatorOf(this); navigator && navigator->top() == this) navigator->pop();
}

#include "moc_Newperson.cpp"
