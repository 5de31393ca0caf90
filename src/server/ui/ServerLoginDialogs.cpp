#include "server/ui/ServerLoginDialogs.h"

#include "auth/ui/SignInStyle.h"
#include "server/PgErrorText.h"
#include "server/PgRoles.h"
#include "server/ui/BooksPasswordDialog.h"
#include "server/ui/StoragePanel.h"
#include "storage/StorageService.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/GlyphButton.h"
#include "widgets/Glyphs.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QColor sldDanger() { return QColor(0xFFD32F2F); }

QLineEdit* sldField(QVBoxLayout* column, const QString& label, const char* name, bool masked) {
    column->addWidget(TextBuilders::themedText(label, 12, QFont::Medium, &SignInStyle::muted));
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(label);
    if (masked) field->setEchoMode(QLineEdit::Password);
    SignInStyle::styleField(field, SignInStyle::accent());
    column->addWidget(field);
    return field;
}

QPushButton* sldButton(const ServerLoginDialogs::Choice& choice, const QColor& accent) {
    using Look = ServerLoginDialogs::Choice::Look;
    QPushButton* button = nullptr;
    switch (choice.look) {
    case Look::filled: button = ButtonBuilders::filledButton(choice.label, accent); break;
    case Look::danger: button = ButtonBuilders::filledButton(choice.label, sldDanger()); break;
    case Look::dangerText: button = ButtonBuilders::textButton(choice.label, sldDanger()); break;
    case Look::text: button = ButtonBuilders::textButton(choice.label, accent); break;
    }
    if (choice.look == Look::danger || choice.look == Look::dangerText)
        button->setProperty(AppDialogShell::kOwnColourProperty, true);
    button->setAutoDefault(false);
    return button;
}

// A dialog's body: a column 10 apart.
QVBoxLayout* sldBody(QWidget* body, const char* name) {
    body->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    return column;
}

TextBlock* sldIntro(const QString& text) {
    TextBlock* intro = TextBuilders::text(text, 13);
    intro->setLineHeight(1.7);
    return intro;
}

// The dialog's foot: the text button "cancel", the filled one "confirm".
struct SldFoot {
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;
    AppDialogShellOptions shell;
};

SldFoot sldFoot(const QString& cancel, const QString& confirm, const QColor& accent, int maxWidth) {
    using Look = ServerLoginDialogs::Choice::Look;
    SldFoot foot;
    foot.cancel = sldButton({cancel, 0, Look::text}, accent);
    foot.cancel->setObjectName(QStringLiteral("cancel"));
    foot.confirm = sldButton({confirm, 1, Look::filled}, accent);
    foot.confirm->setObjectName(QStringLiteral("confirm"));
    foot.shell.actions = QList<QWidget*>{foot.cancel, foot.confirm};
    foot.shell.maxWidth = maxWidth;
    return foot;
}

void sldCloseLogin(QWidget* body, ServerLoginDialogs::LoginAnswer::Kind kind, const QString& password = {}) {
    QVariantMap answer;
    answer[QStringLiteral("kind")] = int(kind);
    if (kind == ServerLoginDialogs::LoginAnswer::Kind::typed) answer[QStringLiteral("password")] = password;
    AppDialog::close(body, QVariant(answer));
}

} // namespace

QCoro::Task<std::optional<int>> ServerLoginDialogs::askChoice(QWidget* context, QColor accent, char32_t icon,
                                                              QString title, QString text, QList<Choice> choices,
                                                              int width) {
    TextBlock* body = TextBuilders::text(text, 13);
    body->setObjectName(QStringLiteral("choiceText"));
    body->setLineHeight(1.8);
    QList<QWidget*> actions;
    for (const Choice& choice : choices) {
        QPushButton* button = sldButton(choice, accent);
        const int answer = choice.answer;
        QObject::connect(button, &QPushButton::clicked, body, [body, answer] { AppDialog::close(body, answer); });
        actions << button;
    }
    AppDialogShellOptions shell;
    shell.actions = actions;
    shell.maxWidth = width;
    const std::optional<int> answer = co_await AppDialog::showAppDialog<int>(context, accent, icon, title, body, shell);
    co_return answer;
}

QCoro::Task<bool> ServerLoginDialogs::askSms(QWidget* context, QColor accent, QString phone, bool connection) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(sldIntro(
        connection ? QStringLiteral("رمز اتصال به سرور به این شماره پیامک شود تا بتوانید دستگاه‌های دیگر را هم به "
                                    "همین دفتر وصل کنید؟")
                   : QStringLiteral("رمز دفتر به این شماره پیامک شود تا اگر فراموشش کردید، از دست نرود؟")));
    TextBlock* number = TextBuilders::text(phone, 15, QFont::DemiBold);
    number->setObjectName(QStringLiteral("smsPhone"));
    number->setLayoutDirection(Qt::LeftToRight);
    number->setHorizontalAlignment(Qt::AlignHCenter);
    column->addWidget(number);
    column->addWidget(TextBuilders::mutedText(
        QStringLiteral("رمز از راه سرور توینل و سامانه پیامک فرستاده می‌شود و در گوشی شما می‌ماند؛ هر کس به این "
                       "گوشی دسترسی داشته باشد، آن را می‌بیند."),
        11));
    const SldFoot foot = sldFoot(QStringLiteral("نه، لازم نیست"), QStringLiteral("پیامک شود"), accent, 400);
    QObject::connect(foot.cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body, false); });
    QObject::connect(foot.confirm, &QPushButton::clicked, body, [body] { AppDialog::close(body, true); });
    const std::optional<bool> answer = co_await AppDialog::showAppDialog<bool>(
        context, accent, Glyphs::mobile3, QStringLiteral("پیامک رمز به شماره همراه"), body, foot.shell);
    co_return answer.value_or(false);
}

QCoro::Task<ServerLoginDialogs::LoginAnswer> ServerLoginDialogs::loginDialog(QWidget* context,
                                                                            std::optional<QString> saved) {
    const QColor accent = SignInStyle::accent();
    auto* body = new QWidget;
    QVBoxLayout* column = sldBody(body, "loginDialogBody");
    column->addWidget(TextBuilders::mutedText(
        QStringLiteral("اطلاعات هر شماره روی سرور پایگاه داده‌ای جداگانه با رمز خودش دارد. هر دستگاهی که به این "
                       "دفتر وصل می‌شود، باید همین رمز را داشته باشد."),
        12));
    if (saved) {
        const QString password = *saved;
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("savedPasswordBox"));
        box->setStyleSheet(QStringLiteral("QFrame#savedPasswordBox{background:%1;border-radius:12px;}")
                               .arg(ElementStyle::hexWithAlpha(accent, 28)));
        auto* row = new QHBoxLayout(box);
        row->setDirection(QBoxLayout::LeftToRight);
        auto* shown = new QLabel(QString(password.size(), QChar(0x2022)));
        shown->setObjectName(QStringLiteral("savedPassword"));
        shown->setTextFormat(Qt::PlainText);
        shown->setLayoutDirection(Qt::LeftToRight);
        shown->setAlignment(Qt::AlignCenter);
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(20);
        shown->setFont(mono);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(shown, 1);
        auto* eye = new QPushButton(ElementStyle::glyph(Glyphs::visibility));
        eye->setObjectName(QStringLiteral("revealPassword"));
        eye->setFont(ElementStyle::iconFont(20));
        eye->setFlat(true);
        eye->setAutoDefault(false);
        eye->setCheckable(true);
        eye->setToolTip(QStringLiteral("نمایش رمز"));
        QObject::connect(eye, &QPushButton::toggled, shown, [shown, eye, password](bool on) {
            shown->setText(on ? password : QString(password.size(), QChar(0x2022)));
            eye->setText(ElementStyle::glyph(on ? Glyphs::visibilityOff : Glyphs::visibility));
        });
        row->addWidget(eye);
        column->addWidget(box);
        auto* buttons = new QHBoxLayout;
        QPushButton* copy = ButtonBuilders::textButton(QStringLiteral("کپی"), accent);
        copy->setObjectName(QStringLiteral("copyPassword"));
        QPushButton* sms = ButtonBuilders::textButton(QStringLiteral("پیامک به شماره همراه"), accent);
        sms->setObjectName(QStringLiteral("smsPassword"));
        for (QPushButton* b : {copy, sms}) b->setAutoDefault(false);
        QObject::connect(copy, &QPushButton::clicked, body, [body] { sldCloseLogin(body, LoginAnswer::Kind::copy); });
        QObject::connect(sms, &QPushButton::clicked, body, [body] { sldCloseLogin(body, LoginAnswer::Kind::sms); });
        buttons->addWidget(copy);
        buttons->addWidget(sms);
        buttons->addStretch(1);
        column->addLayout(buttons);
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
    }
    QLineEdit* field = sldField(column,
                                saved ? QStringLiteral("رمز اتصال دیگری دارید؟ اینجا وارد کنید")
                                      : QStringLiteral("رمز اتصال"),
                                "loginDialogPassword", true);
    const SldFoot foot = sldFoot(QStringLiteral("بستن"), QStringLiteral("ذخیره"), accent, 420);
    QObject::connect(foot.cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body); });
    QObject::connect(foot.confirm, &QPushButton::clicked, body,
                     [body, field] { sldCloseLogin(body, LoginAnswer::Kind::typed, field->text().trimmed()); });
    const std::optional<QVariantMap> closed = co_await AppDialog::showAppDialog<QVariantMap>(
        context, accent, Glyphs::key, QStringLiteral("رمز اتصال به سرور"), body, foot.shell);
    LoginAnswer answer;
    if (closed) {
        answer.kind = LoginAnswer::Kind(closed->value(QStringLiteral("kind")).toInt());
        answer.password = closed->value(QStringLiteral("password")).toString();
    }
    co_return answer;
}

QCoro::Task<std::optional<bool>> ServerLoginDialogs::askReplaceLogin(QWidget* context) {
    const QList<Choice> choices{{QStringLiteral("انصراف"), -1, Choice::Look::text},
                                {QStringLiteral("رمز را ندارم؛ رمز تازه بساز"), 1, Choice::Look::dangerText},
                                {QStringLiteral("وارد کردن رمز اتصال"), 0, Choice::Look::filled}};
    const std::optional<int> answer = co_await askChoice(
        context, SignInStyle::accent(), Glyphs::key, QStringLiteral("دفتر این شماره روی سرور هست"),
        QStringLiteral("دفتر این شماره پیش‌تر روی این سرور ساخته شده و برای اتصال فقط رمز اتصال لازم است؛ آن را از "
                       "دستگاهی که دفتر را ساخته یا از پیامک آن بردارید.\n\nاگر رمز را به هیچ راهی ندارید، می‌توانید "
                       "رمز تازه بسازید؛ اطلاعات دفتر دست نمی‌خورد، ولی دستگاه‌های دیگر تا وقتی رمز تازه در آن‌ها "
                       "وارد نشده به سرور وصل نمی‌شوند."),
        choices, 420);
    std::optional<bool> fresh;
    if (answer && *answer >= 0) fresh = *answer == 1;
    co_return fresh;
}

QCoro::Task<std::optional<PgSettings>> ServerLoginDialogs::adminDialog(QWidget* context, PgSettings base) {
    const QColor accent = SignInStyle::accent();
    auto* body = new QWidget;
    QVBoxLayout* column = sldBody(body, "adminDialogBody");
    column->addWidget(sldIntro(
        QStringLiteral("فقط یک بار و فقط در نخستین دستگاه، با حساب مدیر PostgreSQL وارد شوید تا دفتر این شماره روی "
                       "سرور ساخته شود. دستگاه‌های دیگر فقط با رمز اتصال وصل می‌شوند.\nحساب مدیر همان است که هنگام "
                       "نصب PostgreSQL ساختید (معمولاً postgres).")));
    QLineEdit* user = sldField(column, QStringLiteral("نام کاربری مدیر"), "adminUser", false);
    user->setFont(ElementStyle::identifierFont(user->font()));
    user->setText(QStringLiteral("postgres"));
    const QString osUser = PgRoles::osUserName();
    if (!osUser.isEmpty()) {
        QPushButton* mine = ButtonBuilders::textButton(QStringLiteral("نام کاربری این کامپیوتر"), accent);
        mine->setObjectName(QStringLiteral("osUser"));
        mine->setAutoDefault(false);
        QObject::connect(mine, &QPushButton::clicked, user, [user, osUser] { user->setText(osUser); });
        column->addWidget(mine, 0, Qt::AlignLeading);
    }
    QLineEdit* password = sldField(column, QStringLiteral("رمز عبور مدیر"), "adminPassword", true);
    const SldFoot foot = sldFoot(QStringLiteral("انصراف"), QStringLiteral("ساختن"), accent, 420);
    QObject::connect(foot.cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body, false); });
    QObject::connect(foot.confirm, &QPushButton::clicked, body, [body] { AppDialog::close(body, true); });
    QPointer<QLineEdit> userField(user), passwordField(password);
    // The fields are read before the dialog is gone: keep their texts as
    // they change.
    auto typedUser = std::make_shared<QString>(user->text());
    auto typedPassword = std::make_shared<QString>();
    QObject::connect(user, &QLineEdit::textChanged, body, [typedUser](const QString& t) { *typedUser = t; });
    QObject::connect(password, &QLineEdit::textChanged, body,
                     [typedPassword](const QString& t) { *typedPassword = t; });
    const std::optional<bool> answer = co_await AppDialog::showAppDialog<bool>(
        context, accent, Glyphs::adminPanelSettings, QStringLiteral("ساختن دفتر روی سرور"), body, foot.shell);
    std::optional<PgSettings> admin;
    if (answer && *answer) {
        admin = base;
        admin->user = typedUser->trimmed();
        admin->password = *typedPassword;
    }
    co_return admin;
}

QCoro::Task<std::optional<QString>> ServerLoginDialogs::certDialog(QWidget* context, QString fingerprint) {
    const QColor accent = SignInStyle::accent();
    auto* body = new QWidget;
    QVBoxLayout* column = sldBody(body, "certDialogBody");
    column->addWidget(sldIntro(
        QStringLiteral("سرور این اثرانگشت را برای گواهی خود فرستاده است. آن را با اثرانگشت «گواهی SSL» در پنل سرور "
                       "(مثلاً صفحه‌ی همین پایگاه داده در Vesk) مقایسه کنید. اگر یکی بود، توینل از این پس فقط به سروری "
                       "با همین گواهی وصل می‌شود و اگر کسی میان راه خود را جای سرور جا بزند، اتصال را قطع می‌کند.")));
    auto* shown = new QLabel(fingerprint);
    shown->setObjectName(QStringLiteral("certFingerprint"));
    shown->setTextFormat(Qt::PlainText);
    shown->setWordWrap(true);
    shown->setLayoutDirection(Qt::LeftToRight);
    shown->setAlignment(Qt::AlignCenter);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    shown->setFont(mono);
    shown->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;padding:10px;")
                             .arg(ElementStyle::hexWithAlpha(accent, 28)));
    column->addWidget(shown);
    QLineEdit* paste =
        sldField(column, QStringLiteral("اثرانگشت پنل سرور را اینجا بچسبانید (اختیاری، برای مقایسه‌ی خودکار)"),
                 "certPaste", false);
    paste->setLayoutDirection(Qt::LeftToRight);
    const SldFoot foot = sldFoot(QStringLiteral("انصراف"), QStringLiteral("یکی است، تأیید"), accent, 460);
    QObject::connect(foot.cancel, &QPushButton::clicked, body, [body] { AppDialog::close(body, QVariant()); });
    QObject::connect(foot.confirm, &QPushButton::clicked, body, [body, paste] {
        QVariantMap answer;
        answer[QStringLiteral("pasted")] = paste->text();
        AppDialog::close(body, QVariant(answer));
    });
    const std::optional<QVariantMap> answer = co_await AppDialog::showAppDialog<QVariantMap>(
        context, accent, Glyphs::verifiedUser, QStringLiteral("تأیید گواهی امنیتی سرور"), body, foot.shell);
    std::optional<QString> pasted;
    if (answer) pasted = answer->value(QStringLiteral("pasted")).toString();
    co_return pasted;
}

// The panel's login steps.

QCoro::Task<void> StoragePanel::useLogin(QString password) {
    const QString trimmed = password.trimmed();
    if (trimmed.isEmpty()) co_return;
    QPointer<StoragePanel> self(this);
    const bool trusted = co_await serverTrusted();
    if (!self || !trusted) co_return;
    const PgSettings s = typedSettings();
    const QString p = phone();
    const PgSettings login = s.forPhone(p, trimmed);
    setBusy(true, QStringLiteral("آزمایش رمز اتصال"));
    std::exception_ptr failure;
    try {
        co_await PgRoles::test(login);
        co_await StorageService::saveLogin(s, p, trimmed);
        co_await StorageService::saveConfig(std::nullopt, s);
        co_await StorageService::adoptLogin(p);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self) co_return;
        toast(QStringLiteral("رمز اتصال پذیرفته نشد"), describePgError(failure, login), true);
        setBusy(false);
        co_return;
    }
    if (!self) co_return;
    m_password->clear();
    toast(QStringLiteral("ذخیره شد"), QStringLiteral("این دستگاه از این پس با این رمز به سرور وصل می‌شود."));
    setBusy(false);
    co_await testConnection();
}

QCoro::Task<void> StoragePanel::loginDialog() {
    QPointer<StoragePanel> self(this);
    const std::optional<QString> saved = StorageService::savedLogin(typedSettings(), phone());
    const ServerLoginDialogs::LoginAnswer answer = co_await ServerLoginDialogs::loginDialog(this, saved);
    if (!self) co_return;
    switch (answer.kind) {
    case ServerLoginDialogs::LoginAnswer::Kind::copy:
        if (saved) QApplication::clipboard()->setText(*saved);
        toast(QStringLiteral("کپی شد"), QStringLiteral("رمز اتصال کپی شد."));
        break;
    case ServerLoginDialogs::LoginAnswer::Kind::sms:
        if (saved) co_await offerSms(*saved, true);
        break;
    case ServerLoginDialogs::LoginAnswer::Kind::typed:
        if (!answer.password.isEmpty()) co_await useLogin(answer.password);
        break;
    case ServerLoginDialogs::LoginAnswer::Kind::none: break;
    }
}

QCoro::Task<std::optional<QString>> StoragePanel::askNewLogin() {
    BooksPasswordOptions options;
    options.confirm = true;
    options.remember = false;
    options.message = QStringLiteral(
        "اطلاعات این شماره روی سرور در پایگاه داده‌ای جداگانه نگهداری می‌شود. برای اتصال به آن رمزی انتخاب کنید؛ "
        "هر دستگاه دیگری که بخواهد به همین دفتر وصل شود، همین رمز را لازم دارد.\n\nپس از ساخته شدن، می‌توانید رمز "
        "را به شماره همراه خود پیامک کنید.");
    const std::optional<BooksPasswordEntry> entry = co_await BooksPasswordDialog::askBooksPassword(
        this, QStringLiteral("ساختن"), QStringLiteral("رمز اتصال به سرور"), options);
    std::optional<QString> password;
    if (entry) password = entry->password;
    co_return password;
}

QCoro::Task<void> StoragePanel::createUser() {
    if (!mayManage()) co_return;
    QPointer<StoragePanel> self(this);
    const bool trusted = co_await serverTrusted();
    if (!self || !trusted) co_return;
    const PgSettings s = typedSettings();
    if (const std::optional<PgSettings> stored = StorageService::adminFor(s)) {
        co_await prepareWith(*stored);
        co_return;
    }
    const std::optional<PgSettings> admin = co_await ServerLoginDialogs::adminDialog(this, s);
    if (!self || !admin) co_return;
    co_await prepareWith(*admin);
}
