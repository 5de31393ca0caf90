#include "persons/ui/PersonCard.h"

#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "persons/PersonGroups.h"
#include "persons/PersonRecord.h"
#include "persons/ui/PersonLedgerDialog.h"
#include "persons/ui/PersonsUiParts.h"
#include "core/Database.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/LedgerTones.h"
#include "widgets/RoundedCard.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using JsonFields::textOf;

namespace PersonsUi {

namespace {

QStringList listOf(const Json& person, const char* key) {
    QStringList items;
    auto found = person.find(key);
    if (found == person.end() || !found->is_array()) return items;
    for (const Json& item : *found) {
        const QString text = JsonFields::asText(item);
        if (!text.isEmpty() && !item.is_null()) items << text;
    }
    return items;
}

QString nameOrNone(const Json& person) {
    const QString full = PersonRecord::fullName(person);
    return full.isEmpty() ? QStringLiteral("(بدون نام)") : full;
}

QWidget* groupBadge(const Json& person) {
    const QString group = PersonGroups::_groupName(person, Database::personCTRL().get("PersonsGroup"));
    auto* badge = new LedgerBadge(group.isEmpty() ? QStringLiteral("بدون گروه") : group, Glyphs::group,
                                  group.isEmpty() ? QColor(0x9E, 0x9E, 0x9E)
                                                  : QColor::fromRgba(PersonRecord::avatarColor(person)));
    badge->setObjectName(QStringLiteral("groupBadge"));
    return badge;
}


} // namespace

QString _primaryContact(const Json& person) {
    for (const char* key : {"Mobiles", "Phones", "Emails"}) {
        auto found = person.find(key);
        if (found == person.end() || !found->is_array() || found->empty()) continue;
        const Json& first = found->front();
        if (first.is_string() && !first.get_ref<const std::string&>().empty())
            return QString::fromStdString(first.get<std::string>());
    }
    return QString();
}

BalanceLook balanceLook(double amount, const QString& code) {
    if (DecimalMath::isSettledAmount(code, amount))
        return {.settled = true, .figure = QStringLiteral("تسویه"), .badge = QStringLiteral("بی‌حساب")};
    const Decimal rounded =
        DecimalMath::decRoundTo(DecimalMath::decOf(std::abs(amount)), DecimalMath::moneyStep(code));
    return {.settled = false,
            .figure = AmountText::formatNumber(rounded.toDouble()),
            .badge = amount > 0 ? QStringLiteral("بدهکار") : QStringLiteral("بستانکار")};
}

_BalanceFigure::_BalanceFigure(double amount, const QString& code, qreal size, QWidget* parent)
    : QWidget(parent), m_amount(amount), m_look(balanceLook(amount, code)) {
    setObjectName(QStringLiteral("balanceFigure"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QColor colour = tone();
    TextBlock* figure = TextBuilders::text(m_look.figure, m_look.settled ? size * 0.72 : size, QFont::Bold, 1);
    figure->setObjectName(QStringLiteral("figure"));
    figure->setColor(m_look.settled ? AppTheme::current().text() : colour);
    if (!m_look.settled) figure->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(figure);
    const char32_t icon = m_look.settled ? Glyphs::check : m_amount > 0 ? Glyphs::arrowUpward : Glyphs::arrowDownward;
    auto* badge = new LedgerBadge(m_look.badge, icon, colour);
    badge->setObjectName(QStringLiteral("badge"));
    row->addWidget(badge);
    row->addStretch(1);
}

QColor _BalanceFigure::tone() const {
    if (m_look.settled) return QColor(0x9E, 0x9E, 0x9E);
    return m_amount > 0 ? PersonsUi::personsTones().outflow() : PersonsUi::personsTones().inflow();
}

_CardAction::_CardAction(char32_t icon, const QString& tooltip, std::function<QColor()> colour, int diameter,
                         QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_colour(std::move(colour)), m_diameter(diameter) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
}

void _CardAction::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_colour();
    const bool dark = PersonsUi::personsTones().isDark();
    painter.setBrush(ElementStyle::withAlpha(colour, dark ? 50 : 30));
    painter.setPen(QPen(ElementStyle::withAlpha(colour, dark ? 110 : 80), 1));
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    // No icon (an unselected card's circle) draws none: code point 0 would
    // show the font's missing-glyph box.
    if (m_icon == 0) return;
    const int side = m_diameter * 16 / 30;
    const QRect box((width() - side) / 2, (height() - side) / 2, side, side);
    ElementStyle::glyphIcon(m_icon, colour, side).paint(&painter, box);
}

int _PersonCard::heightOf(Size size) {
    return size == Size::tiny ? 140 : size == Size::compact ? 148 : 156;
}

_PersonCard::_PersonCard(Json person, double balance, QString code, Size size, bool selected, bool selecting,
                         Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_person(std::move(person)), m_size(size), m_selected(selected),
      m_callbacks(std::move(callbacks)), m_hold(new QTimer(this)) {
    setObjectName(QStringLiteral("person-card-") + textOf(m_person, "Tag"));
    setFixedHeight(heightOf(size));
    setCursor(Qt::PointingHandCursor);
    m_hold->setSingleShot(true);
    m_hold->setInterval(kLongPressMs);
    connect(m_hold, &QTimer::timeout, this, [this] {
        m_held = true;
        if (m_callbacks.longPress) m_callbacks.longPress();
    });
    const bool tiny = size == Size::tiny, normal = size == Size::normal;
    const int avatar = tiny ? 28 : normal ? 48 : 36;
    const qreal initials = tiny ? 11 : normal ? 16 : 13;
    const qreal nameSize = tiny ? 13 : normal ? 16.5 : 14.5;
    const qreal idSize = tiny ? 9.5 : normal ? 11.5 : 10.5;
    const qreal figureSize = tiny ? 15 : normal ? 21 : 17;
    const int action = tiny ? 26 : normal ? 36 : 30;

    auto* outer = new QBoxLayout(tiny ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    if (tiny)
        outer->setContentsMargins(8, 8, 9, 8);
    else if (normal)
        outer->setContentsMargins(12, 12, 14, 12);
    else
        outer->setContentsMargins(10, 10, 12, 10);
    outer->setSpacing(6);
    auto* content = new QVBoxLayout;
    content->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    if (selecting) {
        auto* check = new _CardAction(selected ? Glyphs::check : 0, QString(),
                                      [selected] { return selected ? _personsTone() : QColor(0x9E, 0x9E, 0x9E); },
                                      avatar);
        check->setObjectName(QStringLiteral("check"));
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        head->addWidget(check);
    } else {
        head->addWidget(new PersonsUi::Avatar(avatar, initials, QColor::fromRgba(PersonRecord::avatarColor(m_person)),
                                              PersonRecord::initials(m_person)));
    }
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    // A long name takes a second line, in a smaller size if it must, and
    // is cut only past that (fitName).
    TextBlock* name = TextBuilders::text(nameOrNone(m_person), nameSize, QFont::Bold, 1);
    name->setObjectName(QStringLiteral("name"));
    names->addWidget(name);
    m_name = name;
    m_nameSize = nameSize;
    const QString id = QStringLiteral("شناسه ") + AmountText::formatNumber(PersonRecord::idOf(m_person));
    m_idUnder = TextBuilders::mutedText(id, idSize, 1);
    m_idUnder->setObjectName(QStringLiteral("id"));
    names->addWidget(m_idUnder);
    // Beside the group when the name takes the id's line.
    m_idBeside = TextBuilders::mutedText(id, idSize, 1);
    m_idBeside->setObjectName(QStringLiteral("id"));
    m_idBeside->hide();
    head->addLayout(names, 1);
    content->addLayout(head);
    auto* tags = new QHBoxLayout;
    tags->setSpacing(6);
    tags->addWidget(groupBadge(m_person));
    tags->addWidget(m_idBeside, 0, Qt::AlignVCenter);
    const QString contact = _primaryContact(m_person);
    if (normal && !contact.isEmpty()) {
        TextBlock* phone = TextBuilders::mutedText(contact, 11.5, 1);
        phone->setObjectName(QStringLiteral("contact"));
        phone->setLayoutDirection(Qt::LeftToRight);
        tags->addWidget(phone);
    }
    tags->addStretch(1);
    content->addLayout(tags);
    auto* balanceLine = new QBoxLayout(normal ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom);
    balanceLine->setDirection(normal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    balanceLine->setSpacing(4);
    if (!tiny) balanceLine->addWidget(TextBuilders::mutedText(QStringLiteral("مانده حساب"), 11, 1));
    balanceLine->addWidget(new _BalanceFigure(balance, code, figureSize));
    content->addLayout(balanceLine);
    outer->addLayout(content, 1);

    if (!selecting) {
        auto* actions = new QBoxLayout(tiny ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        actions->setSpacing(tiny ? 3 : normal ? 6 : 4);
        auto add = [&](char32_t icon, const QString& tip, std::function<QColor()> colour, std::function<void()> run,
                       const char* name) {
            auto* button = new _CardAction(icon, tip, std::move(colour), action);
            button->setObjectName(QString::fromLatin1(name));
            connect(button, &QAbstractButton::clicked, this, [run] {
                if (run) run();
            });
            actions->addWidget(button);
        };
        add(Glyphs::viewList, QStringLiteral("گزارش حساب"), &_personsTone, [this] {
                PersonLedgerDialog::showPersonLedgerDialog(
                    this, m_person, PersonGroups::_groupName(m_person, Database::personCTRL().get("PersonsGroup")));
            }, "ledger");
        add(Glyphs::edit, QStringLiteral("ویرایش"),
            [] { return PersonsUi::personsTones().purchases(); }, m_callbacks.edit, "edit");
        add(Glyphs::deleteIcon, QStringLiteral("حذف"), [] { return PersonsUi::personsTones().outflow(); }, m_callbacks.remove,
            "delete");
        outer->addLayout(actions);
    }
}

void _PersonCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitName();
}

void _PersonCard::fitName() {
    if (!m_name || m_name->width() <= 0) return;
    const int width = m_name->width();
    const QFont full = ElementStyle::font(m_nameSize, QFont::Bold);
    const auto cut = [this, width] {
        const QStringList shown = m_name->lines(width);
        return !shown.isEmpty() && shown.last().endsWith(QChar(0x2026)) && !m_name->text().endsWith(QChar(0x2026));
    };
    m_name->setMaxLines(1);
    m_name->setTextFont(full);
    bool twoLines = false;
    if (cut()) {
        // Two lines in the room of the name's line and the id's under it,
        // in the largest size down to three quarters of its own; past that
        // the name keeps one line, cut.
        const int room = m_name->heightForWidth(width) + 1 + m_idUnder->sizeHint().height();
        m_name->setMaxLines(2);
        for (qreal size = m_nameSize; size >= m_nameSize * 0.75 && !twoLines; size -= 0.5) {
            m_name->setTextFont(ElementStyle::font(size, QFont::Bold));
            twoLines = !cut() && m_name->heightForWidth(width) <= room;
        }
        if (!twoLines) {
            m_name->setMaxLines(1);
            m_name->setTextFont(full);
        }
    }
    // A second line of the name takes the id's: the id stands beside the group.
    if (m_idBeside->isVisibleTo(this) != twoLines) {
        m_idUnder->setVisible(!twoLines);
        m_idBeside->setVisible(twoLines);
    }
}

void _PersonCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_size == Size::normal ? 22 : 18;
    const bool dark = PersonsUi::personsTones().isDark();
    const QColor avatar = QColor::fromRgba(PersonRecord::avatarColor(m_person));
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, ElementStyle::withAlpha(avatar, dark ? 66 : 44));
    gradient.setColorAt(1, ElementStyle::withAlpha(avatar, dark ? 20 : 10));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1.2, 1.2, -1.2, -1.2), radius, radius);
    painter.fillPath(path, AppTheme::current().surface());
    painter.fillPath(path, gradient);
    painter.setPen(m_selected ? QPen(_personsTone(), 2.4) : QPen(ElementStyle::withAlpha(avatar, dark ? 110 : 90), 1.2));
    painter.drawPath(path);
}

void _PersonCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_held = false;
    m_hold->start();
}

void _PersonCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const bool wasHeld = m_held;
    m_hold->stop();
    m_held = false;
    if (!wasHeld && rect().contains(event->position().toPoint()) && m_callbacks.tap) m_callbacks.tap();
}

void _PersonCard::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (m_callbacks.longPress) m_callbacks.longPress();
}

// ---- detail dialog ----

namespace {

QWidget* infoRow(char32_t icon, const QString& label, const QString& value, bool ltr = false) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(10);
    auto* box = new IconBox(icon, _personsTone(),
                            {.box = 36, .glyphSize = 20, .tintAlpha = PersonsUi::personsTones().isDark() ? 50 : 30, .radius = 9,
                             .weight = 400});
    line->addWidget(box);
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    words->addWidget(TextBuilders::mutedText(label, 11, 1));
    TextBlock* shown = TextBuilders::text(value, 14, QFont::DemiBold);
    shown->setObjectName(QStringLiteral("info"));
    if (ltr) shown->setLayoutDirection(Qt::LeftToRight);
    words->addWidget(shown);
    line->addLayout(words, 1);
    return row;
}

} // namespace

QCoro::Task<void> showPersonDetailDialog(QWidget* context, Json person, std::function<void()> onEdit, QString code,
                                         double balance) {
    const QPointer<QWidget> caller(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("personDetail"));
    body->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new RoundedCard;
    auto* headRow = new QHBoxLayout;
    headRow->setSpacing(12);
    headRow->addWidget(new PersonsUi::Avatar(60, 19, QColor::fromRgba(PersonRecord::avatarColor(person)),
                                             PersonRecord::initials(person)));
    auto* names = new QVBoxLayout;
    TextBlock* name = TextBuilders::text(nameOrNone(person), 19, QFont::Bold, 1);
    name->setObjectName(QStringLiteral("name"));
    names->addWidget(name);
    auto* tags = new QHBoxLayout;
    tags->addWidget(groupBadge(person));
    tags->addWidget(TextBuilders::mutedText(
        QStringLiteral("شناسه ") + AmountText::formatNumber(PersonRecord::idOf(person)), 12, 1));
    tags->addStretch(1);
    names->addLayout(tags);
    headRow->addLayout(names, 1);
    header->body()->addLayout(headRow);
    column->addWidget(header);

    auto* balanceBox = new RoundedCard;
    auto* balanceRow = new QHBoxLayout;
    auto* now = new QVBoxLayout;
    now->addWidget(TextBuilders::mutedText(QStringLiteral("مانده حساب"), 11.5, 1));
    now->addWidget(new _BalanceFigure(balance, code, 24));
    balanceRow->addLayout(now, 1);
    const double opening = JsonFields::numberOf(person, "StartBalance");
    if (opening != 0) {
        auto* start = new QVBoxLayout;
        start->addWidget(TextBuilders::mutedText(QStringLiteral("مانده اول دوره"), 11.5, 1));
        const QString unit = textOf(person, "StartBalanceCurrency", QStringLiteral("IRT"));
        TextBlock* line = TextBuilders::text(AmountText::formatNumber(std::abs(opening)) + QLatin1Char(' ') +
                                                 Database::moneyUnitName(unit.isEmpty() ? QStringLiteral("IRT") : unit) +
                                                 QStringLiteral(" — ") +
                                                 (opening > 0 ? QStringLiteral("بد") : QStringLiteral("بس")),
                                             13, QFont::Bold, 1);
        line->setObjectName(QStringLiteral("opening"));
        line->setColor(opening > 0 ? PersonsUi::personsTones().outflow() : PersonsUi::personsTones().inflow());
        start->addWidget(line);
        balanceRow->addLayout(start);
    }
    balanceBox->body()->addLayout(balanceRow);
    column->addWidget(balanceBox);

    QList<QWidget*> rows;
    const QString parentName = textOf(person, "ParentName");
    if (!parentName.isEmpty()) rows << infoRow(Glyphs::person, QStringLiteral("نام پدر"), parentName);
    const std::tuple<const char*, QString, char32_t, bool> lists[] = {
        {"Mobiles", QStringLiteral("موبایل"), Glyphs::mobile3, true},
        {"Phones", QStringLiteral("تلفن"), Glyphs::mobile3, true},
        {"Emails", QStringLiteral("ایمیل"), Glyphs::info, true},
        {"PostalCodes", QStringLiteral("کد پستی"), Glyphs::badge, true},
        {"Addresses", QStringLiteral("آدرس"), Glyphs::storefront, false}};
    for (const auto& [key, label, icon, ltr] : lists)
        for (const QString& item : listOf(person, key)) rows << infoRow(icon, label, item, ltr);
    QList<Json> banks;
    if (auto found = person.find("BankAccounts"); found != person.end() && found->is_array())
        for (const Json& account : *found)
            if (account.is_object()) banks << account;
    if (rows.isEmpty() && banks.isEmpty()) {
        TextBlock* none = TextBuilders::mutedText(QStringLiteral("اطلاعات تماسی ثبت نشده است."), 12.5);
        none->setObjectName(QStringLiteral("noContacts"));
        column->addWidget(none);
    }
    for (QWidget* row : rows) column->addWidget(row);
    if (!banks.isEmpty()) {
        TextBlock* heading = TextBuilders::themedText(QStringLiteral("حساب‌های بانکی"), 13.5, QFont::Bold, &_personsTone);
        heading->setObjectName(QStringLiteral("banksHeading"));
        column->addWidget(heading);
        for (const Json& account : banks) {
            auto* box = new RoundedCard;
            const std::tuple<const char*, QString, bool> fields[] = {{"BankName", QStringLiteral("بانک"), false},
                                                                     {"AccountNumber", QStringLiteral("شماره حساب"), true},
                                                                     {"CardNumber", QStringLiteral("شماره کارت"), true},
                                                                     {"Sheba", QStringLiteral("شبا"), true}};
            for (const auto& [key, label, ltr] : fields) {
                const QString value = JsonFields::anyTextOf(account, key);
                if (!value.isEmpty()) box->body()->addWidget(infoRow(Glyphs::accountBalanceWallet, label, value, ltr));
            }
            column->addWidget(box);
        }
    }
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    scroll->setMinimumHeight(std::min(560, int((context && context->window() ? context->window()->height() : 700) * 0.7)));

    QPushButton* close = AppDialogShell::textButton(QStringLiteral("بستن"), _personsTone());
    close->setObjectName(QStringLiteral("detailClose"));
    QPushButton* edit = AppDialogShell::textButton(QStringLiteral("ویرایش"), _personsTone());
    edit->setObjectName(QStringLiteral("detailEdit"));
    QPushButton* ledger = AppDialogShell::filledButton(QStringLiteral("گزارش حساب"), QColor::fromRgba(kFilled));
    ledger->setObjectName(QStringLiteral("detailLedger"));
    QObject::connect(close, &QPushButton::clicked, scroll, [scroll] { AppDialog::close(scroll); });
    QObject::connect(edit, &QPushButton::clicked, scroll, [scroll] { AppDialog::close(scroll, QStringLiteral("edit")); });
    QObject::connect(ledger, &QPushButton::clicked, scroll,
                     [scroll] { AppDialog::close(scroll, QStringLiteral("ledger")); });
    QCoro::Task<std::optional<QString>> shown = AppDialog::showAppDialog<QString>(
        context, _personsTone(), Glyphs::person, QStringLiteral("جزئیات شخص"), scroll,
        {.actions = {close, edit, ledger}, .maxWidth = 520});
    const std::optional<QString> answer = co_await std::move(shown);
    if (answer && *answer == QStringLiteral("edit") && onEdit) onEdit();
    if (answer && *answer == QStringLiteral("ledger") && caller) {
        QCoro::Task<void> ledger = PersonLedgerDialog::showPersonLedgerDialog(
            caller, person, PersonGroups::_groupName(person, Database::personCTRL().get("PersonsGroup")));
        co_await std::move(ledger);
    }
}

} // namespace PersonsUi

#include "moc_PersonCard.cpp"
