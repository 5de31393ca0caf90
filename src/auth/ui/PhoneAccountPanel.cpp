#include "auth/ui/PhoneAccountPanel.h"

#include "auth/AccountService.h"
#include "auth/PhoneNumbers.h"
#include "auth/UserService.h"
#include "auth/ui/SignInStyle.h"
#include "core/Database.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/FailureText.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ViewerAllowed.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

using namespace SignInStyle;
using ButtonBuilders::outlinedButton;
using TextBuilders::themedText;

PhoneAccountPanel::PhoneAccountPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PhoneAccountPanel"));
    setLayoutDirection(Qt::RightToLeft);
    // Changing the account phone stays possible while the books are read-only.
    viewerEditableScreen(this);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->addWidget(themedText(QStringLiteral("شماره همراه"), 13, QFont::Medium, &muted));
    m_phone = themedText(QString(), 18, QFont::DemiBold, &TextBuilders::themeText);
    m_phone->setObjectName(QStringLiteral("accountPhone"));
    // Numbers run left to right; the line still starts at the page's start.
    m_phone->setLayoutDirection(Qt::LeftToRight);
    m_phone->setHorizontalAlignment(Qt::AlignRight);
    column->addWidget(m_phone);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 8, 0, 0);
    m_row->addStretch();
    column->addLayout(m_row);
    column->addStretch();

    connect(&AccountService::accountCTRL(), &AccountController::changed, this, [this](const QString& field) {
        if (field == QLatin1String("activePhone")) refresh();
    });
    connect(&Database::usersCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("currentUser") || key == QLatin1String("RequireLogin")) refresh();
    });
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { restyle(); });
    restyle();
}

void PhoneAccountPanel::restyle() {
    // The button takes its tone when built.
    if (m_signOut) {
        m_row->removeWidget(m_signOut);
        m_signOut->deleteLater();
    }
    m_signOut = outlinedButton(QStringLiteral("خروج از شماره همراه"), danger());
    m_signOut->setObjectName(QStringLiteral("signOutButton"));
    m_signOut->setIcon(ElementStyle::glyphIcon(Glyphs::logout, danger(), 18));
    connect(m_signOut, &QPushButton::clicked, this, [this] { signOut(); });
    m_row->insertWidget(0, m_signOut);
    refresh();
}

void PhoneAccountPanel::refresh() {
    m_phone->setText(PhoneNumbers::prettyPhone(AccountService::accountCTRL().activePhone()));
    // Only an administrator (anyone while signing in is off) may sign the
    // number out.
    m_signOut->setVisible(UserService::isAdmin());
    m_signOut->setEnabled(!m_busy);
}

QCoro::Task<void> PhoneAccountPanel::signOut() {
    if (m_busy || !UserService::isAdmin()) co_return;
    QPointer<PhoneAccountPanel> self(this);
    ConfirmDialogOptions options;
    options.cancelLabel = QStringLiteral("انصراف");
    options.danger = true;
    const bool yes = co_await AppDialog::showConfirmDialog(
        this, danger(), Glyphs::logout, QStringLiteral("خروج از شماره همراه"),
        QStringLiteral(
            "دفتر حساب این شماره بسته می‌شود و صفحه ورود نمایش داده می‌شود. اطلاعات روی این دستگاه باقی "
            "می‌ماند و با ورود دوباره در دسترس است."),
        QStringLiteral("خروج"), options);
    if (!yes || !self) co_return;
    m_busy = true;
    refresh();
    std::exception_ptr failure;
    try {
        co_await AccountService::signOut();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    m_busy = false;
    refresh();
    if (failure)
        GlassToast::showGlassToast(failureText(failure), {.context = this, .kind = GlassToastKind::error});
}

#include "moc_PhoneAccountPanel.cpp"
