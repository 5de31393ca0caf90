#include "auth/ui/UsersPanel.h"

#include "auth/Permissions.h"
#include "auth/UserService.h"
#include "auth/ui/NewUser.h"
#include "auth/ui/UsersList.h"
#include "auth/ui/UsersPageParts.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "storage/StorageErrors.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/PageKit.h"
#include "widgets/RoundedCard.h"
#include "widgets/TextBlock.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <cmath>

using namespace UsersUi;
using ButtonBuilders::filledShortcutButton;
using ButtonBuilders::iconButton;
using JsonFields::textOf;
using PageKit::centredColumn;
using PageKit::Column;
using PageKit::openPage;
using TextBuilders::mutedText;
using TextBuilders::text;

namespace {

UsersController& users() {
    return Database::usersCTRL();
}

bool isAdminRecord(const Json& record) {
    auto found = record.find("IsAdmin");
    return found != record.end() && *found == Json(true);
}

bool isActiveRecord(const Json& record) {
    auto found = record.find("IsActive");
    return found == record.end() || *found == Json(true);
}

bool isSignedIn(const Json& record) {
    const std::optional<Json>& current = users().currentUser();
    const QString tag = textOf(record, "Tag");
    return current && !tag.isEmpty() && textOf(*current, "Tag") == tag;
}

// The violet of administrators reads too dark on the dark theme's cards.
QColor roleColour(bool admin) {
    if (!admin) return QColor::fromRgba(kUserColour);
    return Database::themedAccent(QColor(0xFFC4B8E8), QColor::fromRgba(kAdminColour));
}

void logFailure(const QString& what, std::exception_ptr failure) {
    Database::logError(what + QStringLiteral(": ") + describeFailure(failure));
}

const QString kRefusedCaption = QStringLiteral("حذف ممکن نیست");
const QString kNoAdminCaption = QStringLiteral("ورود فعال نشد");
const QString kNoAdminText = QStringLiteral("ابتدا یک کاربر مدیر فعال تعریف کنید.");
const QString kRefusedText = QStringLiteral("این تنها مدیر فعال برنامه است.");

// A change the page made is not stored: the reason, as a warning.
void warnNotStored(QWidget* where, const QString& caption, const WriteOutcome& outcome) {
    GlassToast::showGlassToast(outcome.reason,
                               {.caption = caption, .context = where, .kind = GlassToastKind::warning});
}

bool failed(const WriteOutcome& outcome) {
    return !outcome.isDone();
}

const QString kSwitchNotStored = QStringLiteral("تغییر ورود ذخیره نشد");

void refuseLastAdmin(QWidget* where) {
    GlassToast::showGlassToast(
        kRefusedText, {.caption = kRefusedCaption, .context = where, .kind = GlassToastKind::warning});
}

} // namespace

LoginSwitchCard::LoginSwitchCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginSwitchCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new RoundedCard;
    outer->addWidget(card);
    auto* row = new SwitchRow(
        Glyphs::login, QStringLiteral("ورود با نام کاربری"),
        QStringLiteral("با خاموش بودن این گزینه، برنامه بدون ورود باز می‌شود و همه بخش‌ها در دسترس است."),
        users().requireLogin());
    m_toggle = row->toggle();
    m_toggle->setObjectName(QStringLiteral("loginSwitch"));
    card->body()->addWidget(row);
    connect(m_toggle, &SwitchToggle::flipped, this, [this](bool wanted) { confirmToggle(wanted); });
    connect(&users(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("RequireLogin")) m_toggle->setOn(users().requireLogin());
    });
}

QCoro::Task<void> LoginSwitchCard::confirmToggle(bool on) {
    if (m_busy) co_return;
    // Cleared however the flip ends, also when the card went meanwhile.
    struct Busy {
        QPointer<LoginSwitchCard> card;
        explicit Busy(LoginSwitchCard* c) : card(c) { card->m_busy = true; }
        ~Busy() {
            if (card) card->m_busy = false;
        }
    } busy(this);
    const QPointer<QWidget> where = window();
    try {
        if (on) {
            // Signing in with users but no active administrator would shut
            // everyone out of managing users for good.
            if (!users().get(QStringLiteral("UsersList")).empty() && UserService::activeAdminCount() == 0) {
                GlassToast::showGlassToast(kNoAdminText, {.caption = kNoAdminCaption,
                                                          .context = where.data(),
                                                          .kind = GlassToastKind::warning});
                co_return;
            }
            const WriteOutcome outcome = co_await UserService::setRequireLogin(true);
            if (failed(outcome)) warnNotStored(where, kSwitchNotStored, outcome);
            // Refused: the switch stays off.
            if (outcome.status == WriteOutcome::Status::refused) co_return;
            co_await UserService::seedDefaultAdminIfEmpty();
            // The sign-in gate shows the login page once back on the first page.
            if (!users().currentUser()) UserService::endSession();
        } else {
            const bool yes = co_await AppDialog::showConfirmDialog(
                where, AppTheme::current().primary(), Glyphs::lock, QStringLiteral("غیرفعال کردن ورود"),
                QStringLiteral("با این کار همه محدودیت‌های دسترسی برداشته می‌شود و برنامه بدون پرسیدن نام "
                               "کاربری باز خواهد شد. ادامه می‌دهید؟"),
                QStringLiteral("غیرفعال کن"), {.cancelLabel = QStringLiteral("انصراف"), .danger = true});
            if (!yes) co_return;
            const WriteOutcome outcome = co_await UserService::setRequireLogin(false);
            if (failed(outcome)) warnNotStored(where, kSwitchNotStored, outcome);
        }
    } catch (...) {
        logFailure(QStringLiteral("The login switch was not saved"), std::current_exception());
    }
}

MyAccountCard::MyAccountCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("myAccountCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rebuild();
    connect(&users(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("currentUser")) rebuild();
    });
}

void MyAccountCard::rebuild() {
    delete m_card;
    const std::optional<Json>& current = users().currentUser();
    setVisible(current.has_value());
    if (!current) return;
    const Json record = *current;
    auto* card = new RoundedCard;
    m_card = card;
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    card->body()->addLayout(row);
    auto* avatar = new IconBox(Glyphs::person, AppTheme::current().primary(),
                               {.box = 44, .glyphSize = 26, .tintAlpha = 36, .radius = 22, .weight = 400});
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, avatar,
            [avatar] { avatar->setColour(AppTheme::current().primary()); });
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(textOf(record, "DisplayName"), 15, QFont::Bold, 1));
    texts->addWidget(
        mutedText(QStringLiteral("وارد شده با نام کاربری ") + textOf(record, "Username"), 12, 1));
    row->addLayout(texts, 1);
    QPushButton* change =
        AppDialogShell::textButton(QStringLiteral("تغییر گذرواژه"), AppTheme::current().primary());
    change->setObjectName(QStringLiteral("changePassword"));
    connect(change, &QPushButton::clicked, this,
            [this, record] { UsersList::showChangePasswordDialog(this, record); });
    row->addWidget(change, 0, Qt::AlignVCenter);
    layout()->addWidget(card);
}

UserCard::UserCard(Json record, QWidget* parent) : QWidget(parent), m_record(std::move(record)) {
    setObjectName(QStringLiteral("userCard"));
    const bool admin = isAdminRecord(m_record);
    const bool active = isActiveRecord(m_record);
    const QColor colour = roleColour(admin);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new RoundedCard;
    outer->addWidget(card);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    card->body()->addLayout(row);
    row->addWidget(new IconBox(admin ? Glyphs::adminPanelSettings : Glyphs::person, colour,
                               {.box = 40, .glyphSize = 22, .tintAlpha = 36, .radius = 10, .weight = 400}),
                   0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(text(textOf(m_record, "DisplayName"), 14.5, QFont::Bold, 1));
    first->addWidget(new Chip(admin ? QStringLiteral("مدیر") : QStringLiteral("کاربر"), colour));
    // The grey and the teal read too dark on the dark theme's cards.
    if (!active)
        first->addWidget(
            new Chip(QStringLiteral("غیرفعال"),
                     Database::themedAccent(QColor(0xFFBDBDBD), QColor::fromRgba(kInactiveColour))));
    if (isSignedIn(m_record))
        first->addWidget(new Chip(QStringLiteral("شما"),
                                  Database::themedAccent(QColor(0xFF4DB6AC), QColor::fromRgba(kSelfColour))));
    first->addStretch(1);
    lines->addLayout(first);
    // A right-to-left mark after the user name keeps the digits of the
    // summary out of a Latin name's run.
    lines->addWidget(mutedText(textOf(m_record, "Username") + QChar(0x200F) + QStringLiteral("  ·  ") +
                                   accessSummary(m_record),
                               12.5, 1));
    lines->addWidget(mutedText(lastSeen(m_record), 11.5, 1));
    row->addLayout(lines, 1);

    QAbstractButton* edit =
        iconButton(Glyphs::edit, QStringLiteral("ویرایش"), [admin] { return roleColour(admin); });
    edit->setObjectName(QStringLiteral("edit"));
    QAbstractButton* remove =
        iconButton(Glyphs::deleteIcon, QStringLiteral("حذف"), [] { return QColor::fromRgba(kDangerColour); });
    remove->setObjectName(QStringLiteral("delete"));
    row->addWidget(edit, 0, Qt::AlignVCenter);
    row->addWidget(remove, 0, Qt::AlignVCenter);
    connect(edit, &QAbstractButton::clicked, this, [this] { openPage(this, new NewUser(m_record)); });
    connect(remove, &QAbstractButton::clicked, this, [this] { deleteRecord(this, m_record); });

    if (!active) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.55);
        setGraphicsEffect(dim);
    }
}

QStringList UserCard::chipTexts() const {
    QStringList texts;
    for (const Chip* chip : findChildren<Chip*>())
        texts << chip->text();
    return texts;
}

QString UserCard::accessSummary(const Json& record) {
    if (isAdminRecord(record)) return QStringLiteral("دسترسی کامل");
    const QStringList table = Permissions::allPermissionKeys();
    // Each key counts once, so a list holding a key twice never claims more
    // sections than the table has.
    QSet<QString> granted;
    auto found = record.find("Permissions");
    if (found != record.end() && found->is_array())
        for (const Json& entry : *found)
            if (entry.is_string()) {
                const QString key = QString::fromStdString(entry.get_ref<const std::string&>());
                if (table.contains(key)) granted.insert(key);
            }
    if (granted.isEmpty()) return QStringLiteral("بدون دسترسی");
    return AmountText::localizeDigits(QString::number(granted.size()) + QStringLiteral(" بخش از ") +
                                      QString::number(table.size()));
}

QString UserCard::lastSeen(const Json& record) {
    const double at = std::trunc(JsonFields::numberOf(record, "LastLoginAt"));
    if (!(at >= 1)) return QStringLiteral("تا کنون وارد نشده");
    const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(std::min(at, 9e15))).toLocalTime().date();
    return QStringLiteral("آخرین ورود: ") +
           AmountText::localizeDigits(JalaliDates::formatJalali(Jalali::fromGregorian(day)));
}

QCoro::Task<void> UserCard::deleteRecord(QWidget* context, Json record) {
    const QPointer<QWidget> where = context ? context->window() : nullptr;
    const QString tag = textOf(record, "Tag");
    if (UserService::isLastActiveAdmin(record)) {
        refuseLastAdmin(where);
        co_return;
    }
    const bool yes = co_await AppDialog::showConfirmDialog(
        where, AppTheme::current().primary(), Glyphs::deleteIcon, QStringLiteral("حذف کاربر"),
        QStringLiteral("حساب «") + textOf(record, "DisplayName") +
            QStringLiteral("» حذف شود؟ این کار برگشت‌پذیر نیست."),
        QStringLiteral("حذف"), {.cancelLabel = QStringLiteral("انصراف"), .danger = true});
    if (!yes) co_return;
    // The list may have changed while the question was open.
    if (const std::optional<Json> stored = UserService::userByTag(tag);
        stored && UserService::isLastActiveAdmin(*stored)) {
        refuseLastAdmin(where);
        co_return;
    }
    try {
        const WriteOutcome outcome = co_await UserService::deleteUser(tag);
        if (failed(outcome)) warnNotStored(where, QStringLiteral("حذف ذخیره نشد"), outcome);
    } catch (...) {
        logFailure(QStringLiteral("Deleting a user was not saved"), std::current_exception());
    }
}

UsersPanel::UsersPanel(bool embedded, QWidget* parent)
    : QWidget(parent), m_embedded(embedded), m_header(text(QString(), 15, QFont::Bold, 1)),
      m_cards(new QWidget), m_cardList(new QVBoxLayout(m_cards)) {
    setObjectName(QStringLiteral("UsersPanel"));
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const Column column = centredColumn();
    outer->addWidget(column.scroll);

    column.layout->addWidget(new LoginSwitchCard);
    column.layout->addWidget(new MyAccountCard);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 8, 4, 0);
    header->setSpacing(8);
    auto* groupIcon = new IconBox(Glyphs::group, AppTheme::current().primary(),
                                  {.box = 24, .glyphSize = 22, .tintAlpha = 0, .radius = 0, .weight = 400});
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, groupIcon,
            [groupIcon] { groupIcon->setColour(AppTheme::current().primary()); });
    header->addWidget(groupIcon);
    m_header->setObjectName(QStringLiteral("usersHeader"));
    header->addWidget(m_header, 1);
    column.layout->addLayout(header);

    m_cardList->setContentsMargins(0, 0, 0, 0);
    m_cardList->setSpacing(10);
    column.layout->addWidget(m_cards);

    if (m_embedded) {
        QPushButton* add = filledShortcutButton(QStringLiteral("کاربر جدید"), QStringLiteral("N"),
                                                AppTheme::current().primary());
        add->setObjectName(QStringLiteral("newUser"));
        connect(add, &QPushButton::clicked, this, [this] { openPage(this, new NewUser()); });
        column.layout->addWidget(add, 0, Qt::AlignHCenter);
    }
    column.layout->addStretch(1);

    rebuildCards();
    connect(&users(), &DataController::changed, this, [this](const QString& key) {
        // The "شما" chip follows the signed-in user.
        if (key == QLatin1String("UsersList") || key == QLatin1String("currentUser")) rebuildCards();
    });
}

QList<UserCard*> UsersPanel::cards() const {
    QList<UserCard*> shown;
    for (int i = 0; i < m_cardList->count(); ++i)
        if (auto* card = qobject_cast<UserCard*>(m_cardList->itemAt(i)->widget())) shown << card;
    return shown;
}

void UsersPanel::rebuildCards() {
    PageKit::clearLayout(m_cardList);
    const Json& list = users().get(QStringLiteral("UsersList"));
    const qsizetype count = list.is_array() ? qsizetype(list.size()) : 0;
    m_header->setText(QStringLiteral("حساب‌های کاربری (") +
                      AmountText::localizeDigits(QString::number(count)) + QStringLiteral(")"));
    if (!list.is_array()) return;
    for (const Json& record : list)
        if (record.is_object()) m_cardList->addWidget(new UserCard(record));
}

#include "moc_UsersPanel.cpp"
