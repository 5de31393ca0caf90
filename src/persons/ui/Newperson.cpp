#include "persons/ui/Newperson.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/PersianWords.h"
#include "core/Tags.h"
#include "core/Units.h"
#include "persons/PersonGroups.h"
#include "persons/PersonsService.h"
#include "persons/ui/PersonsUiParts.h"
#include "widgets/AppShortcuts.h"
#include "widgets/AccentFormTheme.h"
#include "widgets/AppBackButton.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/StaleRecordDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/HoldToCancelButton.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/PageOrderTraversalPolicy.h"
#include "widgets/PageShortcuts.h"
#include "widgets/PriceInput.h"
#include "widgets/RoundedCard.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <cmath>

using JsonFields::textOf;
using PersonRecord::IdStatus;
using namespace PersonsUi;

const std::array<const char*, 4> Newperson::kBankKeys = {"BankName", "AccountNumber", "CardNumber", "Sheba"};

namespace {

const QString kNewGroupItem = QStringLiteral("\x01new");

QLineEdit* lineField(const QString& name, const QString& placeholder, char32_t icon, bool ltr = false) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setLayoutDirection(ltr ? Qt::LeftToRight : Qt::RightToLeft);
    edit->setAlignment(ltr ? Qt::AlignLeft : Qt::AlignRight);
    if (icon) edit->addAction(ElementStyle::glyphIcon(icon, _personsTone(), 20), QLineEdit::LeadingPosition);
    edit->setStyleSheet(QStringLiteral("QLineEdit { padding: 7px 8px; }"));
    // Enter goes on to the next control, as Tab does.
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [edit] {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(edit, &tab);
    });
    return edit;
}

// A field with its caption above it.
QWidget* labelled(const QString& caption, QWidget* field) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(TextBuilders::mutedText(caption, 11.5));
    column->addWidget(field);
    return box;
}

// The icon buttons the keyboard passes over: back, remove, the ID's helper.
QAbstractButton* removeButton(const QString& name) {
    QAbstractButton* button =
        ButtonBuilders::iconButton(Glyphs::deleteIcon, QStringLiteral("حذف"), [] { return PersonsUi::personsTones().outflow(); });
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QString listKey(Newperson::ListKind kind) {
    static const char* keys[] = {"Mobiles", "Phones", "Emails", "PostalCodes", "Addresses"};
    return QString::fromLatin1(keys[kind]);
}

// A removed line goes later (its own button is being handled): until then
// its names must not be found in place of the lines that moved up.
void forgetNames(QWidget* removed) {
    removed->setObjectName(QString());
    for (QObject* child : removed->findChildren<QObject*>()) child->setObjectName(QString());
}

// The avatar circle with the initials.
class Avatar final : public QWidget {
  public:
    Avatar() { setFixedSize(60, 60); }
    void set(QColor colour, QString initials) {
        m_colour = colour;
        m_initials = std::move(initials);
        update();
    }
    QString initials() const { return m_initials; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(rect());
        QFont font = this->font();
        font.setBold(true);
        font.setPixelSize(20);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, m_initials);
    }

  private:
    QColor m_colour;
    QString m_initials;
};

} // namespace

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

// ---- preview ----

QWidget* Newperson::_preview() {
    auto* card = new RoundedCard;
    card->setObjectName(QStringLiteral("preview"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* avatar = new Avatar;
    avatar->setObjectName(QStringLiteral("avatar"));
    m_avatar = avatar;
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    m_previewName = TextBuilders::text(QString(), 17, QFont::Bold, 1);
    m_previewName->setObjectName(QStringLiteral("previewName"));
    words->addWidget(m_previewName);
    auto* tags = new QHBoxLayout;
    m_previewGroup = TextBuilders::text(QString(), 12, QFont::Medium, 1);
    m_previewGroup->setObjectName(QStringLiteral("previewGroup"));
    m_previewId = TextBuilders::mutedText(QString(), 12, 1);
    m_previewId->setObjectName(QStringLiteral("previewId"));
    tags->addWidget(m_previewGroup);
    tags->addWidget(m_previewId);
    tags->addStretch(1);
    words->addLayout(tags);
    row->addLayout(words, 1);
    auto* balance = new QVBoxLayout;
    balance->setSpacing(2);
    balance->addWidget(TextBuilders::mutedText(QStringLiteral("مانده اول دوره"), 11.5, 1));
    m_previewAmount = TextBuilders::text(QString(), 22, QFont::Bold, 1);
    m_previewAmount->setObjectName(QStringLiteral("previewAmount"));
    m_previewSide = TextBuilders::text(QString(), 12, QFont::Medium, 1);
    m_previewSide->setObjectName(QStringLiteral("previewSide"));
    balance->addWidget(m_previewAmount);
    balance->addWidget(m_previewSide);
    row->addLayout(balance);
    card->body()->addLayout(row);
    return card;
}

// ---- identity ----

QWidget* Newperson::identitySection() {
    RoundedCard* card = section(Glyphs::badge, QStringLiteral("مشخصات"),
                         QStringLiteral("نام، گروه و شناسه — نام یا نام خانوادگی الزامی است"));
    auto* names = new QHBoxLayout;
    names->setSpacing(10);
    m_name = lineField(QStringLiteral("name"), QString(), Glyphs::person);
    m_family = lineField(QStringLiteral("family"), QString(), Glyphs::person);
    auto* nameBox = new QWidget;
    auto* nameColumn = new QVBoxLayout(nameBox);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(3);
    nameColumn->addWidget(labelled(QStringLiteral("نام"), m_name));
    m_nameError = TextBuilders::text(QStringLiteral("نام یا نام خانوادگی را وارد کنید"), 11.5, QFont::Medium);
    m_nameError->setObjectName(QStringLiteral("nameError"));
    nameColumn->addWidget(m_nameError);
    names->addWidget(nameBox, 1, Qt::AlignTop);
    names->addWidget(labelled(QStringLiteral("نام خانوادگی"), m_family), 1, Qt::AlignTop);
    card->body()->addLayout(names);

    m_addParent = ButtonBuilders::outlinedButton(QStringLiteral("افزودن نام پدر / مادر"), _personsTone());
    m_addParent->setObjectName(QStringLiteral("addParent"));
    connect(m_addParent, &QPushButton::clicked, this, [this] {
        m_parentShown = true;
        _refresh();
        focusLater(m_parent);
    });
    card->body()->addWidget(m_addParent, 0, Qt::AlignLeading);
    m_parentRow = new QWidget;
    auto* parentLine = new QHBoxLayout(m_parentRow);
    parentLine->setContentsMargins(0, 0, 0, 0);
    m_parent = lineField(QStringLiteral("parentName"), QString(), Glyphs::person);
    parentLine->addWidget(labelled(QStringLiteral("نام پدر / مادر"), m_parent), 1);
    QAbstractButton* removeParent = removeButton(QStringLiteral("removeParent"));
    connect(removeParent, &QAbstractButton::clicked, this, [this] {
        m_parent->clear();
        m_parentShown = false;
        _refresh();
    });
    parentLine->addWidget(removeParent, 0, Qt::AlignBottom);
    card->body()->addWidget(m_parentRow);

    auto* groupRow = new QHBoxLayout;
    groupRow->setSpacing(10);
    m_groupMenu = new QComboBox;
    AppShortcuts::passCommandKeys(m_groupMenu);
    m_groupMenu->setObjectName(QStringLiteral("group"));
    m_groupMenu->setMaxVisibleItems(8);
    connect(m_groupMenu, &QComboBox::activated, this, [this](int index) {
        if (m_buildingGroups) return;
        const QString key = m_groupMenu->itemData(index).toString();
        if (key == kNewGroupItem) {
            _addGroup();
            return;
        }
        m_group = key;
        _refresh();
        focusLater(m_id, 150);
    });
    groupRow->addWidget(labelled(QStringLiteral("گروه"), m_groupMenu), 3, Qt::AlignTop);
    m_id = lineField(QStringLiteral("id"), QString(), Glyphs::badge, true);
    m_id->setAlignment(Qt::AlignCenter);
    QFont idFont = m_id->font();
    idFont.setBold(true);
    idFont.setPointSize(17);
    m_id->setFont(idFont);
    QAction* idAction = m_id->addAction(QIcon(), QLineEdit::TrailingPosition);
    idAction->setObjectName(QStringLiteral("idAction"));
    connect(idAction, &QAction::triggered, this, [this] {
        if (m_idStatus == IdStatus::taken)
            m_id->setText(QString::number(PersonRecord::_firstFreeId(Database::personCTRL().view("PersonsList"))));
        else
            _assignNextId();
    });
    auto* idBox = new QWidget;
    auto* idColumn = new QVBoxLayout(idBox);
    idColumn->setContentsMargins(0, 0, 0, 0);
    idColumn->setSpacing(3);
    idColumn->addWidget(labelled(QStringLiteral("شناسه"), m_id));
    m_idLine = TextBuilders::text(QString(), 11.5, QFont::Medium, 1);
    m_idLine->setObjectName(QStringLiteral("idStatus"));
    idColumn->addWidget(m_idLine);
    groupRow->addWidget(idBox, 2, Qt::AlignTop);
    card->body()->addLayout(groupRow);
    return card;
}

void Newperson::rebuildGroupMenu() {
    m_buildingGroups = true;
    m_groupMenu->clear();
    m_groupMenu->addItem(QStringLiteral("بدون گروه"), QString());
    const Json groups = Database::personCTRL().get("PersonsGroup");
    for (const auto& [key, group] : PersonGroups::listedGroups(groups)) {
        const QString name = textOf(group, "Name");
        m_groupMenu->addItem(name.isEmpty() ? QString::fromStdString(key) : name, QString::fromStdString(key));
    }
    m_groupMenu->addItem(ElementStyle::glyphIcon(Glyphs::add, _personsTone(), 18),
                         QStringLiteral("افزودن گروه جدید"), kNewGroupItem);
    const int at = m_group.isEmpty() ? 0 : m_groupMenu->findData(m_group);
    m_groupMenu->setCurrentIndex(at > 0 ? at : 0);
    m_buildingGroups = false;
}

// ---- opening balance ----

QWidget* Newperson::balanceSection() {
    RoundedCard* card = section(Glyphs::accountBalanceWallet, QStringLiteral("مانده اول دوره"),
                         QStringLiteral("بدهی یا طلبِ این شخص هنگام شروع کار با برنامه"));
    auto* sides = new QHBoxLayout;
    sides->setSpacing(10);
    m_debtor = new QPushButton(QStringLiteral("بدهکار — به ما بدهکار است"));
    m_debtor->setObjectName(QStringLiteral("debtor"));
    m_creditorButton = new QPushButton(QStringLiteral("بستانکار — از ما طلب دارد"));
    m_creditorButton->setObjectName(QStringLiteral("creditor"));
    connect(m_debtor, &QPushButton::clicked, this, [this] {
        setSide(false);
        m_amount->setFocus(Qt::OtherFocusReason);
    });
    connect(m_creditorButton, &QPushButton::clicked, this, [this] {
        setSide(true);
        m_amount->setFocus(Qt::OtherFocusReason);
    });
    sides->addWidget(m_debtor, 1);
    sides->addWidget(m_creditorButton, 1);
    card->body()->addLayout(sides);

    auto* amountRow = new QHBoxLayout;
    amountRow->setSpacing(10);
    m_amount = lineField(QStringLiteral("amount"), QStringLiteral("۰"), Glyphs::accountBalanceWallet, true);
    m_amount->setAlignment(Qt::AlignCenter);
    m_amount->setValidator(priceInputFormatters());
    QFont amountFont = m_amount->font();
    amountFont.setBold(true);
    amountFont.setPointSize(22);
    m_amount->setFont(amountFont);
    amountRow->addWidget(labelled(QStringLiteral("مبلغ"), m_amount), 3);
    m_unitMenu = new QComboBox;
    AppShortcuts::passCommandKeys(m_unitMenu);
    m_unitMenu->setObjectName(QStringLiteral("unit"));
    const Json& units = Database::theMoniesUnit();
    for (const auto& [code, unit] : units.items()) {
        const QString name = textOf(unit, "NamePr");
        m_unitMenu->addItem(name.isEmpty() ? QString::fromStdString(code) : name, QString::fromStdString(code));
    }
    connect(m_unitMenu, &QComboBox::activated, this, [this](int index) {
        m_unit = m_unitMenu->itemData(index).toString();
        _refresh();
        // After the menu: the first mobile line, else the add-mobile button.
        const QList<_Entry>& lines = m_lists[mobiles].entries;
        focusLater(lines.isEmpty() ? static_cast<QWidget*>(m_lists[mobiles].add) : lines.first().field(), 150);
    });
    amountRow->addWidget(labelled(QStringLiteral("واحد پول"), m_unitMenu), 2, Qt::AlignBottom);
    card->body()->addLayout(amountRow);
    m_words = TextBuilders::mutedText(QString(), 12);
    m_words->setObjectName(QStringLiteral("words"));
    card->body()->addWidget(m_words);
    return card;
}

void Newperson::setSide(bool creditor) {
    m_creditor = creditor;
    const LedgerTones tone = PersonsUi::personsTones();
    const QColor muted = QColor(0x9E, 0x9E, 0x9E);
    auto paint = [&](QPushButton* button, bool chosen, QColor colour) {
        QColor tint = colour;
        tint.setAlpha(30);
        button->setStyleSheet(
            chosen ? QStringLiteral("QPushButton { color: %1; background: %2; border: 2px solid %1; border-radius: "
                                    "10px; padding: 9px; font-weight: bold; }")
                         .arg(colour.name(), tint.name(QColor::HexArgb))
                   : QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1; "
                                    "border-radius: 10px; padding: 9px; }")
                         .arg(muted.name()));
    };
    paint(m_debtor, !creditor, tone.outflow());
    paint(m_creditorButton, creditor, tone.inflow());
    _refresh();
}

double Newperson::amount() const {
    if (m_storedAmount && m_amount->text() == m_openedAmountText) return *m_storedAmount;
    return AmountText::parseAmount(m_amount->text().trimmed());
}

// ---- contact, address and bank lists ----

QWidget* Newperson::_entryList(ListKind kind) {
    EntryList& list = m_lists[kind];
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    list.rows = new QVBoxLayout;
    list.rows->setSpacing(6);
    column->addLayout(list.rows);
    list.add = ButtonBuilders::outlinedButton(list.addLabel, _personsTone());
    list.add->setObjectName(list.key + QStringLiteral("-add"));
    list.add->setIcon(ElementStyle::glyphIcon(Glyphs::add, _personsTone(), 18));
    connect(list.add, &QPushButton::clicked, this, [this, kind] {
        _Entry& line = _addEntry(kind, QString());
        focusLater(line.field());
    });
    column->addWidget(list.add, 0, Qt::AlignLeading);
    return box;
}

Newperson::_Entry& Newperson::_addEntry(ListKind kind, const QString& text) {
    EntryList& list = m_lists[kind];
    _Entry line;
    line.row = new QWidget;
    auto* row = new QHBoxLayout(line.row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* fieldColumn = new QVBoxLayout;
    fieldColumn->setSpacing(3);
    line.label = TextBuilders::mutedText(QString(), 11.5, 1);
    fieldColumn->addWidget(line.label);
    if (list.maxLines > 1) {
        line.lines = new QPlainTextEdit(text);
        line.lines->setTabChangesFocus(true);
        line.lines->setLayoutDirection(Qt::RightToLeft);
        line.lines->setFixedHeight(fontMetrics().lineSpacing() * list.maxLines + 16);
        fieldColumn->addWidget(line.lines);
    } else {
        line.line = lineField(QString(), QString(), list.icon, list.ltr);
        line.line->setText(text);
        fieldColumn->addWidget(line.line);
    }
    row->addLayout(fieldColumn, 1);
    QAbstractButton* remove = removeButton(QString());
    row->addWidget(remove, 0, Qt::AlignBottom);
    connect(remove, &QAbstractButton::clicked, this, [this, kind, row = line.row] {
        const QList<_Entry>& lines = m_lists[kind].entries;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].row == row) return _removeEntry(kind, i);
    });
    list.rows->addWidget(line.row);
    list.entries.append(line);
    relabel(kind);
    return list.entries.last();
}

void Newperson::_removeEntry(ListKind kind, int position) {
    QList<_Entry>& lines = m_lists[kind].entries;
    if (position < 0 || position >= lines.size()) return;
    QWidget* row = lines.takeAt(position).row;
    forgetNames(row);
    row->hide();
    row->deleteLater();
    relabel(kind);
}

void Newperson::relabel(ListKind kind) {
    EntryList& list = m_lists[kind];
    for (int i = 0; i < list.entries.size(); ++i) {
        _Entry& line = list.entries[i];
        const QString position = AmountText::formatNumber(i + 1);
        line.label->setText(list.label + QLatin1Char(' ') + position);
        line.label->setObjectName(list.key + QStringLiteral("-label-%1").arg(i));
        line.field()->setObjectName(list.key + QStringLiteral("-%1").arg(i));
        if (auto* remove = line.row->findChild<QAbstractButton*>())
            remove->setObjectName(list.key + QStringLiteral("-remove-%1").arg(i));
    }
}

QWidget* Newperson::_contactSection() {
    RoundedCard* card = section(Glyphs::mobile3, QStringLiteral("راه‌های تماس"), QStringLiteral("هر تعداد شماره یا ایمیل که لازم است"));
    const std::pair<ListKind, QString> parts[] = {{mobiles, QStringLiteral("تلفن همراه")},
                                                  {phones, QStringLiteral("تلفن ثابت")},
                                                  {emails, QStringLiteral("ایمیل")},
                                                  {postalCodes, QStringLiteral("کد پستی")}};
    for (const auto& [kind, heading] : parts) {
        TextBlock* head = TextBuilders::mutedText(heading, 12, 1);
        card->body()->addWidget(head);
        card->body()->addWidget(_entryList(kind));
    }
    return card;
}

QWidget* Newperson::_addressSection() {
    RoundedCard* card = section(Glyphs::storefront, QStringLiteral("آدرس"), QStringLiteral("آدرسها روی فاکتور و گزارش چاپ می‌شوند"));
    card->body()->addWidget(_entryList(addresses));
    return card;
}

QWidget* Newperson::_bankSection() {
    RoundedCard* card = section(Glyphs::accountBalanceWallet, QStringLiteral("حساب‌های بانکی"),
                         QStringLiteral("برای واریز به این شخص یا دریافت از او"));
    m_bankRows = new QVBoxLayout;
    m_bankRows->setSpacing(10);
    card->body()->addLayout(m_bankRows);
    QPushButton* add = ButtonBuilders::outlinedButton(QStringLiteral("افزودن حساب بانکی"), _personsTone());
    add->setObjectName(QStringLiteral("bank-add"));
    add->setIcon(ElementStyle::glyphIcon(Glyphs::add, _personsTone(), 18));
    connect(add, &QPushButton::clicked, this, [this] {
        _BankEntry& entry = addBank(Json::object());
        focusLater(entry.fields[0]);
    });
    card->body()->addWidget(add, 0, Qt::AlignLeading);
    return card;
}

Newperson::_BankEntry& Newperson::addBank(const Json& account) {
    _BankEntry entry;
    auto* card = new RoundedCard;
    entry.card = card;
    auto* head = new QHBoxLayout;
    entry.title = TextBuilders::themedText(QString(), 13, QFont::Bold, &_personsTone);
    head->addWidget(entry.title, 1);
    QAbstractButton* remove = removeButton(QString());
    connect(remove, &QAbstractButton::clicked, this, [this, card] {
        for (int i = 0; i < m_banks.size(); ++i)
            if (m_banks[i].card == card) return removeBank(i);
    });
    head->addWidget(remove);
    card->body()->addLayout(head);
    const QString captions[] = {QStringLiteral("نام بانک"), QStringLiteral("شماره حساب"), QStringLiteral("شماره کارت"),
                                QStringLiteral("شماره شبا")};
    for (std::size_t i = 0; i < kBankKeys.size(); ++i) {
        QLineEdit* edit = lineField(QString(), i == 3 ? QStringLiteral("IR…") : QString(), 0, i != 0);
        edit->setText(JsonFields::anyTextOf(account, kBankKeys[i]));
        entry.fields[i] = edit;
        card->body()->addWidget(labelled(captions[i], edit));
    }
    m_bankRows->addWidget(card);
    m_banks.append(entry);
    relabelBanks();
    return m_banks.last();
}

void Newperson::removeBank(int position) {
    if (position < 0 || position >= m_banks.size()) return;
    QWidget* card = m_banks.takeAt(position).card;
    forgetNames(card);
    card->hide();
    card->deleteLater();
    relabelBanks();
}

void Newperson::relabelBanks() {
    for (int i = 0; i < m_banks.size(); ++i) {
        _BankEntry& entry = m_banks[i];
        entry.title->setText(QStringLiteral("حساب ") + AmountText::formatNumber(i + 1));
        entry.card->setObjectName(QStringLiteral("bank-%1").arg(i));
        for (std::size_t k = 0; k < kBankKeys.size(); ++k)
            entry.fields[k]->setObjectName(QStringLiteral("bank-%1-").arg(i) + QString::fromLatin1(kBankKeys[k]));
        if (auto* remove = entry.card->findChild<QAbstractButton*>())
            remove->setObjectName(QStringLiteral("bank-remove-%1").arg(i));
    }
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

void Newperson::_refresh() {
    if (!m_save) return;
    const LedgerTones tone = PersonsUi::personsTones();
    const QString name = m_name->text().trimmed();
    const QString family = m_family->text().trimmed();
    m_nameError->setColor(tone.danger());
    m_nameError->setVisible(m_submitted && name.isEmpty() && family.isEmpty());
    m_addParent->setVisible(!m_parentShown);
    m_parentRow->setVisible(m_parentShown);

    // The number's status.
    const bool taken = m_idStatus == IdStatus::taken;
    const QColor idColour = taken ? tone.outflow() : tone.inflow();
    m_idLine->setText(m_idStatus == IdStatus::automatic ? QStringLiteral("خودکار")
                      : taken                           ? QStringLiteral("این شناسه قبلاً استفاده شده")
                                                        : QStringLiteral("شناسه آزاد است"));
    m_idLine->setColor(idColour);
    // A style sheet repolishes the field and its children: set only when the
    // colour changes, not on every keystroke.
    if (std::exchange(m_idStyled, idColour) != idColour)
        m_id->setStyleSheet(QStringLiteral("QLineEdit { padding: 7px 8px; color: %1; border: 1px solid %1; "
                                           "border-radius: 6px; }")
                                .arg(idColour.name()));
    if (auto* action = m_id->findChild<QAction*>(QStringLiteral("idAction"));
        action && (m_idIconTaken != taken || m_idIconColour != idColour)) {
        m_idIconTaken = taken;
        m_idIconColour = idColour;
        action->setIcon(ElementStyle::glyphIcon(taken ? Glyphs::update : Glyphs::restartAlt, idColour, 20));
        action->setToolTip(taken ? QStringLiteral("اولین شناسه خالی") : QStringLiteral("شناسه خودکار"));
    }

    // The opening balance.
    const double value = amount();
    const QColor sideColour = m_creditor ? tone.inflow() : tone.outflow();
    if (std::exchange(m_amountStyled, sideColour) != sideColour) {
        QPalette palette = m_amount->palette();
        palette.setColor(QPalette::Text, sideColour);
        m_amount->setPalette(palette);
    }
    m_words->setText(value > 0 ? numberToPersianWords(value) + QLatin1Char(' ') + Database::moneyUnitName(m_unit)
                               : QString());
    m_words->setVisible(value > 0);
    const int unitAt = m_unitMenu->findData(m_unit);
    m_unitMenu->setCurrentIndex(unitAt >= 0 ? unitAt : std::max(0, m_unitMenu->findData(QStringLiteral("IRT"))));

    // The preview.
    Json typed = Json::object({{"Name", m_name->text().toStdString()}, {"Family", m_family->text().toStdString()}});
    const QColor avatar = QColor::fromRgba(PersonRecord::avatarColor(typed));
    static_cast<Avatar*>(m_avatar)->set(avatar, PersonRecord::initials(typed));
    const QString full = PersonRecord::fullName(typed);
    m_previewName->setText(full.isEmpty() ? QStringLiteral("نام شخص") : full);
    if (full.isEmpty())
        m_previewName->setColor(tone.isDark() ? QColor(0x9E, 0x9E, 0x9E) : QColor(0x75, 0x75, 0x75));
    else
        m_previewName->setColor(AppTheme::current().text());
    const QString groupName =
        m_group.isEmpty() ? QString()
                          : PersonGroups::_groupName(Json::object({{"GroupTag", m_group.toStdString()}}),
                                                     Database::personCTRL().get("PersonsGroup"));
    m_previewGroup->setText(groupName.isEmpty() ? QStringLiteral("بدون گروه") : groupName);
    m_previewGroup->setColor(groupName.isEmpty() ? QColor(0x9E, 0x9E, 0x9E) : avatar);
    m_previewId->setText(QStringLiteral("شناسه ") + m_id->text());
    if (value != 0) {
        m_previewAmount->setText(AmountText::formatWhole(value));
        m_previewAmount->setColor(sideColour);
        m_previewSide->setText((m_creditor ? QStringLiteral("بستانکار") : QStringLiteral("بدهکار")) +
                               QStringLiteral(" • ") + Database::moneyUnitName(m_unit));
        m_previewSide->setColor(sideColour);
        m_previewSide->show();
    } else {
        m_previewAmount->setText(QStringLiteral("تسویه"));
        m_previewAmount->setColor(AppTheme::current().text());
        m_previewSide->hide();
    }
    m_save->setEnabled(!m_saving);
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

Json Newperson::formValues() const {
    Json form = Json::object();
    const QString idText = AmountText::normalizeNumbers(m_id->text().trimmed());
    bool ok = false;
    const long long number = idText.toLongLong(&ok);
    form["ID"] = ok ? number : PersonRecord::_nextPersonId(Database::personCTRL().view("PersonsList"));
    form["Name"] = m_name->text().trimmed().toStdString();
    form["Family"] = m_family->text().trimmed().toStdString();
    form["ParentName"] = m_parentShown ? m_parent->text().trimmed().toStdString() : std::string();
    form["GroupTag"] = m_group.toStdString();
    const double value = amount();
    form["StartBalance"] = m_creditor && value != 0 ? -value : value;
    form["StartBalanceCurrency"] = m_unit.toStdString();
    for (int kind = 0; kind < kListCount; ++kind) {
        Json items = Json::array();
        for (const _Entry& line : m_lists[kind].entries) {
            const QString text = line.text().trimmed();
            if (!text.isEmpty()) items.push_back(text.toStdString());
        }
        form[listKey(ListKind(kind)).toStdString()] = std::move(items);
    }
    Json banks = Json::array();
    for (const _BankEntry& entry : m_banks) {
        Json account = Json::object();
        for (std::size_t k = 0; k < kBankKeys.size(); ++k)
            account[kBankKeys[k]] = entry.fields[k]->text().trimmed().toStdString();
        banks.push_back(std::move(account));
    }
    form["BankAccounts"] = std::move(banks);
    return form;
}

// ---- the writes ----

QCoro::Task<void> Newperson::_savePerson() {
    if (m_saving) co_return;
    m_submitted = true;
    if (m_name->text().trimmed().isEmpty() && m_family->text().trimmed().isEmpty()) {
        _refresh();
        m_name->setFocus(Qt::OtherFocusReason);
        co_return;
    }
    if (m_idStatus == IdStatus::taken) {
        const long long free = PersonRecord::_firstFreeId(Database::personCTRL().view("PersonsList"));
        m_id->setText(QString::number(free));
        m_idStatus = IdStatus::automatic;
        _refresh();
        m_id->setFocus(Qt::OtherFocusReason);
        GlassToast::showGlassToast(QStringLiteral("شناسه تکراری است. شناسه خالی اول (") + QString::number(free) +
                                       QStringLiteral(") جایگزین شد."),
                                   {.caption = QStringLiteral("خطا"), .context = this, .kind = GlassToastKind::error});
        co_return;
    }
    const QPointer<Newperson> self(this);
    m_saving = true;
    _refresh();
    Json form = formValues();
    const QString number = JsonFields::anyTextOf(form, "ID");
    bool editing = isEditing();
    if (editing) {
        // Changed or removed on another computer since the form opened: ask.
        const QString tag = textOf(*editData, "Tag");
        QCoro::Task<OpenedRecord::Step> settling = m_opened.settle(
            PersonsService::personByTag(tag), PersonsService::personFieldNames(),
            StaleRecordDialog::asker(this, _personsTone()));
        const OpenedRecord::Step step = co_await std::move(settling);
        if (!self) co_return;
        if (step != OpenedRecord::Step::write && step != OpenedRecord::Step::writeAsNew) {
            self->m_saving = false;
            self->_refresh();
            if (step == OpenedRecord::Step::takeTheirs)
                StaleRecordDialog::reopen(self, new Newperson(PersonsService::personByTag(tag)));
            else if (step == OpenedRecord::Step::drop)
                self->close();
            co_return;
        }
        editing = step == OpenedRecord::Step::write;
    }
    std::optional<WriteOutcome> outcome;
    QString addedTag;
    if (editing) {
        QCoro::Task<std::optional<WriteOutcome>> writing =
            PersonsService::savePersonEdit(textOf(*editData, "Tag"), std::move(form));
        outcome = co_await std::move(writing);
    } else {
        QCoro::Task<PersonsService::Added> writing = PersonsService::addPerson(std::move(form));
        PersonsService::Added added = co_await std::move(writing);
        outcome = added.outcome;
        addedTag = added.tag;
    }
    if (!self) co_return;
    self->m_saving = false;
    self->_refresh();
    if (outcome && outcome->status != WriteOutcome::Status::refused) {
        // The books hold this form's version now: saving again asks only when
        // it changes again elsewhere.
        const QString held = editing ? textOf(*self->editData, "Tag") : addedTag;
        if (std::optional<Json> stored = PersonsService::personByTag(held)) {
            self->editData = stored;
            self->m_opened.remember(std::move(stored));
        }
    }
    if (!outcome) {
        // Removed meanwhile, here or on another computer: nothing was written.
        GlassToast::showGlassToast(QStringLiteral("این شخص دیگر وجود ندارد و تغییرات ذخیره نشد."),
                                   {.caption = QStringLiteral("خطا"), .context = self, .kind = GlassToastKind::error});
        co_return;
    }
    const bool queued = outcome->status == WriteOutcome::Status::queued;
    if (!outcome->isStored() && !queued) {
        // Kept in the list and retried: saving again edits that record
        // instead of adding a second one.
        GlassToast::showGlassToast(outcome->reason, {.caption = QStringLiteral("شخص ذخیره نشد"),
                                                     .context = self,
                                                     .kind = GlassToastKind::warning});
        co_return;
    }
    const QPointer<QWidget> where = self->window();
    if (self->stillShown()) self->close();
    GlassToast::showGlassToast(queued ? outcome->reason : QStringLiteral("شناسه: ") + number,
                               {.caption = editing ? QStringLiteral("بروزرسانی شد") : QStringLiteral("ذخیره شد"),
                                .context = where,
                                .kind = queued ? GlassToastKind::info : GlassToastKind::success});
}

QCoro::Task<void> Newperson::_deletePerson() {
    if (!isEditing()) co_return;
    const QPointer<Newperson> self(this);
    const QString full =
        PersonRecord::fullName(Json::object({{"Name", m_name->text().toStdString()}, {"Family", m_family->text().toStdString()}}));
    QCoro::Task<bool> asking = AppDialog::showConfirmDialog(
        this, _personsTone(), Glyphs::deleteIcon, QStringLiteral("حذف شخص"),
        QStringLiteral("«") + (full.isEmpty() ? QStringLiteral("این شخص") : full) +
            QStringLiteral("» حذف شود؟ این کار قابل بازگشت نیست."),
        QStringLiteral("حذف"), {.danger = true});
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) co_return;
    QCoro::Task<WriteOutcome> writing = PersonsService::deletePerson(textOf(*self->editData, "Tag"));
    const WriteOutcome outcome = co_await std::move(writing);
    if (!self) co_return;
    const bool queued = outcome.status == WriteOutcome::Status::queued;
    if (!outcome.isStored() && !queued) {
        GlassToast::showGlassToast(outcome.reason, {.caption = QStringLiteral("شخص حذف نشد"),
                                                    .context = self,
                                                    .kind = GlassToastKind::warning});
        co_return;
    }
    const QPointer<QWidget> where = self->window();
    if (self->stillShown()) self->close();
    GlassToast::showGlassToast(full.isEmpty() ? QStringLiteral("شخص حذف شد")
                                              : QStringLiteral("«") + full + QStringLiteral("» حذف شد"),
                               {.caption = QStringLiteral("حذف شد"),
                                .context = where,
                                .icon = Glyphs::deleteIcon,
                                .kind = GlassToastKind::success});
}

QCoro::Task<void> Newperson::_addGroup() {
    const QPointer<Newperson> self(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("groupName"));
    field->setPlaceholderText(QStringLiteral("نام گروه"));
    column->addWidget(labelled(QStringLiteral("نام گروه"), field));
    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), _personsTone());
    cancel->setObjectName(QStringLiteral("groupCancel"));
    QPushButton* add = AppDialogShell::filledButton(QStringLiteral("افزودن"), QColor::fromRgba(kFilled));
    add->setObjectName(QStringLiteral("groupAdd"));
    QPointer<QLineEdit> typed(field);
    QString name;
    connect(cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body, QVariant(false)); });
    auto confirm = [body, typed, &name] {
        if (typed) name = typed->text().trimmed();
        AppDialog::close(body, QVariant(true));
    };
    connect(add, &QPushButton::clicked, body, confirm);
    connect(field, &QLineEdit::returnPressed, body, confirm);
    QTimer::singleShot(0, field, [typed] {
        if (typed) typed->setFocus(Qt::OtherFocusReason);
    });
    QCoro::Task<std::optional<bool>> shown = AppDialog::showAppDialog<bool>(
        this, _personsTone(), Glyphs::group, QStringLiteral("گروه جدید"), body,
        {.actions = {cancel, add}, .maxWidth = 420});
    const std::optional<bool> answer = co_await std::move(shown);
    if (!self) co_return;
    if (!answer || !*answer || name.isEmpty()) {
        self->rebuildGroupMenu();
        self->focusLater(self->m_groupMenu);
        co_return;
    }
    // Unlike the group manager, the form takes a name another group has.
    const QString key = Database::generateTag(TagPrefix::group);
    Json groups = Database::personCTRL().get("PersonsGroup");
    if (!groups.is_object()) groups = Json::object();
    const auto order = static_cast<long long>(groups.size());
    groups[key.toStdString()] = Json::object({{"Name", name.toStdString()}, {"Key", key.toStdString()}, {"Order", order}});
    const QString chosenBefore = self->m_group;
    self->m_group = key;
    QCoro::Task<WriteOutcome> writing = PersonsService::_saveGroups(std::move(groups));
    const WriteOutcome outcome = co_await std::move(writing);
    if (!self) co_return;
    if (!outcome.isStored()) {
        // The group is not in the books: the form keeps the group it had.
        self->m_group = chosenBefore;
        GlassToast::showGlassToast(outcome.reason, {.caption = QStringLiteral("گروه ذخیره نشد"), .context = self.data(),
                                                    .kind = GlassToastKind::error});
    }
    self->rebuildGroupMenu();
    self->_refresh();
    self->focusLater(self->m_id);
}
