#include "auth/ui/LoginPage.h"

#include "auth/AccountService.h"
#include "auth/PhoneNumbers.h"
#include "auth/UserService.h"
#include "auth/ui/SignInCard.h"
#include "auth/ui/SignInNotice.h"
#include "auth/ui/SignInStyle.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/FailureText.h"
#include "widgets/Glyphs.h"
#include "widgets/IconBox.h"
#include "widgets/LedgerBadge.h"
#include "widgets/PageKit.h"
#include "widgets/PageOrderTraversalPolicy.h"
#include "widgets/PrimaryButton.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/ViewerAllowed.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <exception>
#include <qcoro/qcorotimer.h>

using namespace SignInStyle;
using PageKit::clearLayout;
using TextBuilders::themedText;

namespace {

constexpr int kLoginCardWidth = 400;
// Long enough for the busy state to be drawn before the password hash holds
// the thread.
constexpr std::chrono::milliseconds kPaintPause{16};

QColor errorColour() {
    return AppTheme::current().error();
}

QLineEdit* centredField(const QString& name) {
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setAlignment(Qt::AlignCenter);
    return field;
}

} // namespace

LoginPage::LoginPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LoginPage"));
    setLayoutDirection(Qt::RightToLeft);
    // Signing in stays possible while the books are read-only.
    viewerEditableScreen(this);
    setAutoFillBackground(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* card = new SignInCard(SignInCard::Frame::plain, kLoginCardWidth);
    root->addWidget(card->centredInScroll());
    QVBoxLayout* column = card->column();

    column->addWidget(badge(Glyphs::lockPerson));
    m_title = themedText(QString(), 22, QFont::Bold, &TextBuilders::themeText, Qt::AlignHCenter);
    m_title->setObjectName(QStringLiteral("businessTitle"));
    m_title->setMaxLines(1);
    column->addWidget(m_title);
    column->addWidget(themedText(QStringLiteral("برای ورود به برنامه، مشخصات کاربری خود را وارد کنید"), 14,
                                 QFont::Normal, &muted, Qt::AlignHCenter));
    auto* phone = new QWidget;
    m_phoneSlot = new QVBoxLayout(phone);
    m_phoneSlot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(phone);

    column->addWidget(themedText(QStringLiteral("نام کاربری"), 14, QFont::Medium, &TextBuilders::themeText));
    m_username = centredField(QStringLiteral("usernameField"));
    column->addWidget(m_username);
    column->addWidget(themedText(QStringLiteral("گذرواژه"), 14, QFont::Medium, &TextBuilders::themeText));
    m_password = centredField(QStringLiteral("passwordField"));
    m_toggle = m_password->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_toggle->setObjectName(QStringLiteral("showPassword"));
    column->addWidget(m_password);

    m_errorRow = new QWidget;
    m_errorRow->setObjectName(QStringLiteral("errorRow"));
    auto* errorLine = new QHBoxLayout(m_errorRow);
    errorLine->setContentsMargins(0, 0, 0, 0);
    errorLine->setSpacing(6);
    auto* errorIcon = new IconBox(Glyphs::error, errorColour(), IconBox::Look{.box = 20, .glyphSize = 20});
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, errorIcon,
            [errorIcon] { errorIcon->setColour(errorColour()); });
    errorLine->addWidget(errorIcon, 0, Qt::AlignTop);
    m_errorText = themedText(QString(), 14, QFont::Medium, &errorColour);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    errorLine->addWidget(m_errorText, 1);
    m_errorRow->hide();
    column->addWidget(m_errorRow);

    m_button = new PrimaryButton(QStringLiteral("ورود"), Glyphs::login, QStringLiteral("در حال بررسی…"));
    m_button->setObjectName(QStringLiteral("loginButton"));
    column->addWidget(m_button);
    auto* defaults = new QWidget;
    m_defaultSlot = new QVBoxLayout(defaults);
    m_defaultSlot->setContentsMargins(0, 0, 0, 0);
    column->addWidget(defaults);
    setFocusProxy(m_username);

    connect(m_username, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] { _submit(); });
    connect(m_button, &QAbstractButton::clicked, this, [this] { _submit(); });
    connect(m_toggle, &QAction::triggered, this, [this] {
        m_hidden = !m_hidden;
        restyle();
    });
    connect(&Database::mainCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("jobSpec")) refreshTitle();
    });
    connect(&Database::usersCTRL(), &DataController::changed, this, [this](const QString& key) {
        if (key == QLatin1String("UsersList")) refreshDefaultBox();
    });
    connect(&AccountService::accountCTRL(), &AccountController::changed, this, [this](const QString& field) {
        if (field == QLatin1String("activePhone")) refreshPhone();
    });
    connect(AppTheme::notifier(), &AppThemeNotifier::changed, this, [this] { restyle(); });
    refreshTitle();
    restyle();
    PageOrderTraversalPolicy::install(this);
}

QString LoginPage::businessTitle() {
    return JsonFields::textOf(Database::mainCTRL().jobSpec(), "Title", QStringLiteral("توینل"));
}

void LoginPage::refreshTitle() {
    m_title->setText(businessTitle());
}

void LoginPage::refreshPhone() {
    clearLayout(m_phoneSlot);
    const QString phone = AccountService::accountCTRL().activePhone();
    if (phone.isEmpty()) return;
    auto* pill = new LedgerBadge(PhoneNumbers::prettyPhone(phone), kPhoneHandsetGlyph, teal());
    pill->setObjectName(QStringLiteral("phonePill"));
    // Numbers run left to right.
    pill->setLayoutDirection(Qt::LeftToRight);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(pill);
    row->addStretch();
    auto* holder = new QWidget;
    holder->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    m_phoneSlot->addWidget(holder);
}

void LoginPage::refreshDefaultBox() {
    const bool shown = UserService::defaultAdminPasswordUnchanged();
    if (shown == (m_defaultBox != nullptr)) return;
    clearLayout(m_defaultSlot);
    m_defaultBox = nullptr;
    if (!shown) return;
    m_defaultBox = new SignInNotice(
        {.tone = warning(),
         .icon = Glyphs::adminPanelSettings,
         .heading = QStringLiteral("ورود پیش‌فرض مدیر"),
         .lines = {QStringLiteral("نام کاربری: ") + UserService::defaultAdminUsername() +
                       QStringLiteral("   —   گذرواژه: ") + UserService::initialAdminPassword(),
                   QStringLiteral("پس از ورود، حتماً گذرواژه را از بخش تنظیمات ← کاربران تغییر دهید.")}});
    m_defaultBox->setObjectName(QStringLiteral("defaultAdminBox"));
    m_defaultSlot->addWidget(m_defaultBox);
}

void LoginPage::restyle() {
    for (QLineEdit* field : {m_username, m_password})
        styleField(field, AppTheme::current().primary());
    m_password->setEchoMode(m_hidden ? QLineEdit::Password : QLineEdit::Normal);
    m_toggle->setIcon(
        ElementStyle::glyphIcon(m_hidden ? Glyphs::visibility : Glyphs::visibilityOff, muted()));
    refreshPhone();
    // The box takes its tone when built.
    clearLayout(m_defaultSlot);
    m_defaultBox = nullptr;
    refreshDefaultBox();
}

void LoginPage::setBusy(bool busy) {
    m_busy = busy;
    m_button->setBusy(busy);
}

void LoginPage::setError(const std::optional<QString>& error) {
    m_error = error;
    m_errorText->setText(error.value_or(QString()));
    m_errorRow->setVisible(error.has_value());
}

void LoginPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshDefaultBox();
    // After whoever showed the page has placed the focus: the user name takes
    // it unless something on the page already has it.
    QTimer::singleShot(0, this, [this] {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || !isAncestorOf(focused)) m_username->setFocus();
    });
}

QCoro::Task<void> LoginPage::_submit() {
    if (m_busy) co_return;
    QPointer<LoginPage> self(this);
    const QString username = m_username->text();
    const QString password = m_password->text();
    setBusy(true);
    setError(std::nullopt);
    co_await QCoro::sleepFor(kPaintPause);
    if (!self) co_return;
    std::optional<QString> refusal;
    std::exception_ptr failure;
    try {
        const std::optional<QString> answer = co_await UserService::login(username, password);
        refusal = answer;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // A failure of the storage ends the wait like a refusal: the page never
    // stays busy.
    setBusy(false);
    if (failure)
        setError(QStringLiteral("ورود ناموفق بود: ") + failureText(failure));
    else
        setError(refusal);
    if (!failure && !refusal) m_password->clear();
}

#include "moc_LoginPage.cpp"
