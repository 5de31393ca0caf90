#include "auth/ui/UsersList.h"

#include "auth/UserService.h"
#include "auth/ui/NewUser.h"
#include "auth/ui/UsersPageParts.h"
#include "auth/ui/UsersPanel.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/PageKit.h"
#include "widgets/PageShortcuts.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ThemeRules.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace UsersUi;
using ButtonBuilders::iconButton;
using JsonFields::textOf;
using PageKit::openPage;
using TextBuilders::text;

namespace {

// A password field with its caption above it.
QLineEdit* passwordField(QVBoxLayout* into, const QString& caption, const QString& name) {
    TextBlock* label = text(caption, 12, QFont::Medium);
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    field->setLayoutDirection(Qt::LeftToRight);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: 8226; padding: 6px 8px; }"));
    into->addWidget(label);
    into->addWidget(field);
    into->addSpacing(4);
    return field;
}

struct PasswordForm {
    QPointer<QWidget> body;
    QPointer<QLineEdit> current, fresh, repeat;
    QPointer<TextBlock> error;
    QPointer<QPushButton> save;
    QPointer<QWidget> window; // where the toast goes once the dialog is gone
    QString tag;
};

void showError(const PasswordForm& form, const QString& message) {
    if (!form.error) return;
    form.error->setText(message);
    form.error->setVisible(!message.isEmpty());
}

QCoro::Task<void> submitPasswords(PasswordForm form) {
    if (!form.body || !form.save || !form.save->isEnabled()) co_return;
    const QString fresh = form.fresh->text();
    if (const std::optional<QString> refusal = UserService::validatePasswordChange(
            form.tag, form.current->text(), fresh, form.repeat->text())) {
        showError(form, *refusal);
        co_return;
    }
    showError(form, QString());
    form.save->setEnabled(false); // one write per press
    UserService::UserEdits edits;
    edits.password = fresh;
    QCoro::Task<WriteOutcome> writing = UserService::editUser(form.tag, std::move(edits));
    const WriteOutcome outcome = co_await std::move(writing);
    const bool queued = outcome.status == WriteOutcome::Status::queued;
    if (!outcome.isDone()) {
        // The dialog stays with what was typed, and says why.
        Database::logWarning(QStringLiteral("The new password was not stored"));
        showError(form, outcome.reason);
        if (form.save) form.save->setEnabled(true);
        co_return;
    }
    if (form.body) AppDialog::close(form.body);
    if (!outcome.isKept())
        GlassToast::showGlassToast(queued ? outcome.reason : QStringLiteral("گذرواژه تغییر کرد"),
                                   {.caption = QString(),
                                    .context = form.window,
                                    .kind = queued ? GlassToastKind::info : GlassToastKind::success});
}

// Builds the dialog; kept out of the coroutine, which only awaits it.
QCoro::Task<std::optional<QVariant>> openPasswordDialog(QWidget* context, const Json& record) {
    const QColor accent = AppTheme::current().primary();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("changePasswordForm"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    PasswordForm form;
    form.body = body;
    form.current = passwordField(column, QStringLiteral("گذرواژه فعلی"), QStringLiteral("current"));
    form.fresh = passwordField(column, QStringLiteral("گذرواژه جدید"), QStringLiteral("new"));
    form.repeat = passwordField(column, QStringLiteral("تکرار گذرواژه جدید"), QStringLiteral("repeat"));
    TextBlock* error = text(QString(), 12);
    error->setObjectName(QStringLiteral("error"));
    error->setColor(QColor::fromRgba(kDangerColour));
    error->hide();
    column->addWidget(error);
    form.error = error;
    form.window = context ? context->window() : nullptr;
    form.tag = textOf(record, "Tag");

    QPushButton* cancel = AppDialogShell::textButton(QStringLiteral("انصراف"), accent);
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton* save = AppDialogShell::filledButton(QStringLiteral("ذخیره"), accent);
    save->setObjectName(QStringLiteral("save"));
    form.save = save;
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { AppDialog::close(cancel); });
    QObject::connect(save, &QPushButton::clicked, save, [form] { submitPasswords(form); });

    AppDialogShellOptions options;
    options.actions = {cancel, save};
    options.maxWidth = 320;
    return AppDialog::showAppDialog(context, accent, Glyphs::key, QStringLiteral("تغییر گذرواژه"), body,
                                    options);
}

// The refusal shown to everyone who is not an administrator.
QWidget* notAllowed() {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("notAllowed"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(24, 24, 24, 24);
    TextBlock* refusal = text(QStringLiteral("فقط مدیر برنامه به مدیریت کاربران دسترسی دارد."), 14);
    refusal->setHorizontalAlignment(Qt::AlignHCenter);
    column->addStretch(1);
    column->addWidget(refusal);
    column->addStretch(1);
    return holder;
}

} // namespace

UsersList::UsersList(QWidget* parent)
    : QWidget(parent), m_newUser(iconButton(Glyphs::personAdd, QStringLiteral("کاربر جدید"),
                                            [] { return AppTheme::current().primary(); })),
      m_bodyHolder(new QWidget) {
    setObjectName(QStringLiteral("UsersList"));
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    m_newUser->setObjectName(QStringLiteral("newUser"));
    connect(m_newUser, &QAbstractButton::clicked, this, &UsersList::openNewUser);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PageTitleBar(QStringLiteral("کاربران"), {m_newUser}));
    auto* bodyLayout = new QVBoxLayout(m_bodyHolder);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_bodyHolder, 1);

    m_shortcuts = new PageShortcuts(content, {.onNew = [this] { openNewUser(); }}, true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_shortcuts);

    follow();
    connect(&Database::usersCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("currentUser") || key == QLatin1String("RequireLogin")) follow();
    });
}

UsersPanel* UsersList::panel() const {
    return qobject_cast<UsersPanel*>(m_body.data());
}

void UsersList::follow() {
    const bool admin = UserService::isAdmin();
    m_newUser->setVisible(admin);
    if (int(admin) == m_shownAdmin) return;
    m_shownAdmin = int(admin);
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = admin ? static_cast<QWidget*>(new UsersPanel(false)) : notAllowed();
    m_bodyHolder->layout()->addWidget(m_body);
}

void UsersList::openNewUser() {
    // Ctrl+N reaches here too: only administrators make users.
    if (!UserService::isAdmin()) return;
    openPage(this, new NewUser());
}

QCoro::Task<void> UsersList::showChangePasswordDialog(QWidget* context, Json record) {
    QCoro::Task<std::optional<QVariant>> shown = openPasswordDialog(context, record);
    co_await std::move(shown);
}

#include "moc_UsersList.cpp"
