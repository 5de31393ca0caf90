// The person form's sections: identity (names, parent, group, identifier),
// the opening balance, and the contact, address and bank lists.
#include "persons/ui/Newperson.h"
#include "persons/ui/NewpersonParts.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "persons/PersonGroups.h"
#include "persons/PersonsService.h"
#include "persons/ui/PersonsUiParts.h"
#include "widgets/AppShortcuts.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerTones.h"
#include "widgets/PriceInput.h"
#include "widgets/RoundedCard.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using JsonFields::textOf;
using PersonRecord::IdStatus;
using namespace PersonsUi;
namespace {
using NewpersonUi::kNewGroupItem;
using NewpersonUi::lineField;
using NewpersonUi::labelled;
using NewpersonUi::removeButton;
using NewpersonUi::forgetNames;
} // namespace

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
    RoundedCard* card = section(Glyphs::storefront, QStringLiteral("آدرس"), QStringLiteral("آدرس‌ها روی فاکتور و گزارش چاپ می‌شوند"));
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
