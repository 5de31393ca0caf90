#include "auth/ui/NewUser.h"

#include "auth/Permissions.h"
#include "auth/UserService.h"
#include "auth/ui/UsersPageParts.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerTones.h"
#include "widgets/Navigator.h"
#include "widgets/PageKit.h"
#include "widgets/RoundedCard.h"
#include "widgets/PageOrderTraversalPolicy.h"
#include "widgets/PageShortcuts.h"
#include "widgets/TextBlock.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"
#include "widgets/WrapLayout.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

using namespace UsersUi;
using ButtonBuilders::filledShortcutButton;
using JsonFields::textOf;
using PageKit::centredColumn;
using PageKit::Column;
using PageKit::navigatorOf;
using TextBuilders::text;

namespace {

// The record's granted keys when it has a list of them, else the keys a new
// user starts with.
QStringList grantedOf(const std::optional<Json>& record) {
    if (!record) return Permissions::defaultUserKeys();
    auto found = record->find("Permissions");
    if (found == record->end() || !found->is_array()) return Permissions::defaultUserKeys();
    QStringList keys;
    for (const Json& entry : *found)
        if (entry.is_string()) {
            const QString key = QString::fromStdString(entry.get_ref<const std::string&>());
            if (!keys.contains(key)) keys << key;
        }
    return keys;
}

QLineEdit* field(QVBoxLayout* into, const QString& caption, const QString& name, const QString& value,
                 Qt::LayoutDirection direction) {
    into->addWidget(text(caption, 12, QFont::Medium));
    auto* edit = new QLineEdit(value);
    edit->setObjectName(name);
    edit->setLayoutDirection(direction);
    edit->setAlignment(direction == Qt::LeftToRight ? Qt::AlignLeft : Qt::AlignRight);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; padding: 7px 8px; }"));
    into->addWidget(edit);
    into->addSpacing(6);
    return edit;
}

// A thin line between the groups of the matrix.
QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    auto paint = [line] {
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, LedgerTones::line(AppTheme::current()));
        line->setPalette(palette);
    };
    paint();
    QObject::connect(AppTheme::notifier(), &AppThemeNotifier::changed, line, paint);
    return line;
}

const QString kAllLabel = QStringLiteral("همه");
const QString kNoneLabel = QStringLiteral("هیچکدام");

} // namespace

NewUser::NewUser(std::optional<Json> record, QWidget* parent)
    : QWidget(parent), m_record(std::move(record)),
      m_isAdmin(m_record && m_record->contains("IsAdmin") && m_record->at("IsAdmin") == Json(true)),
      m_isActive(!m_record || !m_record->contains("IsActive") || m_record->at("IsActive") == Json(true)),
      m_granted(grantedOf(m_record)) {
    setObjectName(QStringLiteral("NewUser"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);

    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(
        new PageTitleBar(isEditing() ? QStringLiteral("ویرایش کاربر") : QStringLiteral("کاربر جدید")));

    const Column column = centredColumn();
    page->addWidget(column.scroll, 1);
    column.layout->addWidget(
        section(Glyphs::badge, QStringLiteral("مشخصات کاربر"), nullptr, identityFields()));
    TextBlock* passwordNote =
        isEditing() ? TextBuilders::mutedText(
                          QStringLiteral("برای حفظ گذرواژه فعلی، این دو فیلد را خالی بگذارید."), 11.5)
                    : nullptr;
    column.layout->addWidget(section(Glyphs::key, QStringLiteral("گذرواژه"), passwordNote, passwordFields()));
    column.layout->addWidget(
        section(Glyphs::verifiedUser, QStringLiteral("نوع حساب"), nullptr, accountFlags()));
    m_permissionsSubtitle = TextBuilders::mutedText(QString(), 11.5);
    column.layout->addWidget(
        section(Glyphs::checklist, QStringLiteral("دسترسی‌ها"), m_permissionsSubtitle, permissionMatrix()));

    m_errorRow = new QWidget;
    auto* errorLine = new QHBoxLayout(m_errorRow);
    errorLine->setContentsMargins(4, 0, 4, 0);
    errorLine->setSpacing(6);
    errorLine->addWidget(
        new IconBox(Glyphs::error, QColor::fromRgba(kDangerColour),
                    {.box = 20, .glyphSize = 20, .tintAlpha = 0, .radius = 0, .weight = 400}),
        0, Qt::AlignTop);
    m_errorLabel = text(QString(), 13, QFont::Medium);
    m_errorLabel->setObjectName(QStringLiteral("error"));
    m_errorLabel->setColor(QColor::fromRgba(kDangerColour));
    errorLine->addWidget(m_errorLabel, 1);
    column.layout->addWidget(m_errorRow);

    QPushButton* saveButton = filledShortcutButton(QStringLiteral("ذخیره‌سازی"), QStringLiteral("S"),
                                                   AppTheme::current().primary());
    saveButton->setObjectName(QStringLiteral("save"));
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    column.layout->addWidget(saveButton, 0, Qt::AlignHCenter);
    column.layout->addStretch(1);
    PageOrderTraversalPolicy::install(column.column);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageShortcuts(content, {.onSave = [this] { save(); }}, true));
    refresh();
}

QWidget* NewUser::section(char32_t icon, const QString& title, TextBlock* subtitle, QWidget* content) {
    auto* card = new RoundedCard;
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* box = new IconBox(icon, AppTheme::current().primary(),
                            {.box = 32, .glyphSize = 20, .tintAlpha = 30, .radius = 9, .weight = 400});
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, box,
            [box] { box->setColour(AppTheme::current().primary()); });
    head->addWidget(box);
    head->addWidget(text(title, 15, QFont::Bold, 1), 1);
    card->body()->addLayout(head);
    if (subtitle) card->body()->addWidget(subtitle);
    card->body()->addSpacing(4);
    card->body()->addWidget(content);
    return card;
}

QWidget* NewUser::identityFields() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_displayName = field(column, QStringLiteral("نام و نام خانوادگی"), QStringLiteral("displayName"),
                          m_record ? textOf(*m_record, "DisplayName") : QString(), Qt::RightToLeft);
    m_username = field(column, QStringLiteral("نام کاربری برای ورود (انگلیسی)"), QStringLiteral("username"),
                       m_record ? textOf(*m_record, "Username") : QString(), Qt::LeftToRight);
    return box;
}

QWidget* NewUser::passwordFields() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_password =
        field(column, QStringLiteral("گذرواژه"), QStringLiteral("password"), QString(), Qt::LeftToRight);
    m_repeat =
        field(column, QStringLiteral("تکرار گذرواژه"), QStringLiteral("repeat"), QString(), Qt::LeftToRight);
    m_reveal = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_reveal->setObjectName(QStringLiteral("reveal"));
    connect(m_reveal, &QAction::triggered, this, [this] {
        m_passwordHidden = !m_passwordHidden;
        refresh();
    });
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, &NewUser::refresh);
    return box;
}

QWidget* NewUser::accountFlags() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* admin =
        new SwitchRow(0, QStringLiteral("مدیر (دسترسی کامل)"),
                      QStringLiteral("مدیر به همه بخش‌ها و به مدیریت کاربران دسترسی دارد."), m_isAdmin);
    auto* active = new SwitchRow(0, QStringLiteral("حساب فعال"),
                                 QStringLiteral("حساب غیرفعال نمی‌تواند وارد برنامه شود."), m_isActive);
    m_adminSwitch = admin->toggle();
    m_adminSwitch->setObjectName(QStringLiteral("isAdmin"));
    m_activeSwitch = active->toggle();
    m_activeSwitch->setObjectName(QStringLiteral("isActive"));
    connect(m_adminSwitch, &SwitchToggle::flipped, this, [this](bool on) {
        m_isAdmin = on;
        refresh();
    });
    connect(m_activeSwitch, &SwitchToggle::flipped, this, [this](bool on) {
        m_isActive = on;
        refresh();
    });
    column->addWidget(admin);
    column->addWidget(active);
    return box;
}

QWidget* NewUser::permissionMatrix() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const std::vector<PermissionGroup>& groups = Permissions::groups();
    for (int g = 0; g < int(groups.size()); ++g) {
        auto* head = new QHBoxLayout;
        head->addWidget(text(groups[g].title, 13.5, QFont::Bold, 1), 1, Qt::AlignVCenter);
        QPushButton* all = AppDialogShell::textButton(kAllLabel, AppTheme::current().primary());
        all->setObjectName(QStringLiteral("group-%1").arg(g));
        connect(all, &QPushButton::clicked, this, [this, g] { toggleGroup(g); });
        m_groupButtons << all;
        head->addWidget(all);
        column->addLayout(head);

        auto* chips = new QWidget;
        auto* wrap = new WrapLayout(chips, 8, 8);
        for (const FeaturePermission& item : groups[g].items) {
            auto* chip = new ChoiceChip(item.label);
            chip->setObjectName(item.key);
            connect(chip, &ChoiceChip::clicked, this, [this, key = item.key] { toggleKey(key); });
            wrap->addWidget(chip);
            m_chips.insert(item.key, chip);
        }
        column->addWidget(chips);
        if (g + 1 < int(groups.size())) column->addWidget(divider());
    }
    return box;
}

void NewUser::toggleGroup(int group) {
    if (m_isAdmin) return;
    const std::vector<FeaturePermission>& items = Permissions::groups().at(std::size_t(group)).items;
    const bool whole = std::all_of(items.begin(), items.end(),
                                   [this](const auto& item) { return m_granted.contains(item.key); });
    for (const FeaturePermission& item : items) {
        if (whole)
            m_granted.removeAll(item.key);
        else if (!m_granted.contains(item.key))
            m_granted << item.key;
    }
    refresh();
}

void NewUser::toggleKey(const QString& key) {
    if (m_isAdmin) return;
    if (!m_granted.removeAll(key)) m_granted << key;
    refresh();
}

void NewUser::refresh() {
    m_adminSwitch->setOn(m_isAdmin);
    m_activeSwitch->setOn(m_isActive);
    const QLineEdit::EchoMode echo = m_passwordHidden ? QLineEdit::Password : QLineEdit::Normal;
    m_password->setEchoMode(echo);
    m_repeat->setEchoMode(echo);
    m_reveal->setIcon(ElementStyle::glyphIcon(m_passwordHidden ? Glyphs::visibility : Glyphs::visibilityOff,
                                              Database::mutedText(), 20));

    m_permissionsSubtitle->setText(
        m_isAdmin ? QStringLiteral("حساب مدیر همیشه به همه بخش‌ها دسترسی دارد.")
                  : QStringLiteral("فقط بخش‌های انتخاب‌شده در صفحه اصلی این کاربر نمایش داده می‌شود."));
    // An administrator may use everything: the choice below is kept, but
    // shown whole and locked until the flag is off again.
    const std::vector<PermissionGroup>& groups = Permissions::groups();
    for (int g = 0; g < int(groups.size()); ++g) {
        const auto& items = groups[std::size_t(g)].items;
        const bool whole = std::all_of(items.begin(), items.end(),
                                       [this](const auto& item) { return m_granted.contains(item.key); });
        QPushButton* button = m_groupButtons[g];
        button->setText(whole ? kNoneLabel : kAllLabel);
        button->setEnabled(!m_isAdmin);
    }
    for (auto it = m_chips.begin(); it != m_chips.end(); ++it) {
        it.value()->setSelected(m_isAdmin || m_granted.contains(it.key()));
        it.value()->setEnabled(!m_isAdmin);
    }
    m_errorLabel->setText(m_error);
    m_errorRow->setVisible(!m_error.isEmpty());
}

UserService::UserEdits NewUser::edits() const {
    UserService::UserEdits input;
    input.displayName = m_displayName->text();
    input.username = m_username->text();
    input.password = m_password->text();
    input.isAdmin = m_isAdmin;
    input.isActive = m_isActive;
    input.permissions = m_granted;
    return input;
}

void NewUser::setError(const QString& message) {
    m_error = message;
    refresh();
}

QCoro::Task<void> NewUser::save() {
    if (m_saving) co_return;
    UserService::UserEdits input = edits();
    if (const std::optional<QString> refusal = UserService::validateUser(input, m_repeat->text(), m_record)) {
        setError(*refusal);
        co_return;
    }
    setError(QString());
    // One write at a time: a second press while this one is stored is ignored.
    struct Saving {
        QPointer<NewUser> form;
        explicit Saving(NewUser* f) : form(f) { form->m_saving = true; }
        ~Saving() {
            if (form) form->m_saving = false;
        }
    } saving(this);
    const QPointer<NewUser> self(this);
    const QString username = UserService::normalizeUsername(m_username->text());
    const bool editing = isEditing();
    const bool made = !editing || m_madeHere;
    WriteOutcome outcome;
    Json created;
    if (editing) {
        QCoro::Task<WriteOutcome> writing = UserService::editUser(textOf(*m_record, "Tag"), std::move(input));
        outcome = co_await std::move(writing);
    } else {
        created = UserService::buildUser(m_displayName->text(), m_isAdmin, m_password->text(), m_username->text(),
                                         m_isActive, m_granted);
        Json record = created;
        QCoro::Task<WriteOutcome> writing = UserService::addUser(std::move(record));
        outcome = co_await std::move(writing);
    }
    if (!self) co_return;
    const QPointer<QWidget> where = self->window();
    const bool queued = outcome.status == WriteOutcome::Status::queued;
    if (!outcome.isDone()) {
        // The form stays open with what was typed.
        // The tag, never the person's details.
        Database::logWarning(QStringLiteral("The user was not stored: ") +
                             textOf(editing ? *m_record : created, "Tag"));
        // Kept in the list until stored: saving again edits that record.
        if (!editing && outcome.status != WriteOutcome::Status::refused) {
            self->m_record = created;
            self->m_madeHere = true;
        }
        GlassToast::showGlassToast(outcome.reason, {.caption = QStringLiteral("کاربر ذخیره نشد"),
                                                    .context = where,
                                                    .kind = GlassToastKind::warning});
        co_return;
    }
    Navigator* navigator = navigatorOf(self);
    const bool shown = navigator ? navigator->top() == self : self->isVisible();
    if (!shown) co_return;
    if (navigator) navigator->pop();
    const QString caption = made ? QStringLiteral("کاربر ساخته شد") : QStringLiteral("کاربر ویرایش شد");
    if (!outcome.isKept())
        GlassToast::showGlassToast(queued ? outcome.reason : username,
                                   {.caption = caption,
                                    .context = where,
                                    .kind = queued ? GlassToastKind::info : GlassToastKind::success});
}

#include "moc_NewUser.cpp"
