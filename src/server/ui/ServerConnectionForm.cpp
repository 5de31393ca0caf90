#include "server/ui/ServerConnectionForm.h"

#include "auth/UserService.h"
#include "auth/ui/SignInStyle.h"
#include "platform/ElevatedRun.h"
#include "server/PgErrorText.h"
#include "server/PgRoles.h"
#include "server/PgTls.h"
#include "server/ui/PgSetupWizard.h"
#include "server/ui/ServerLoginDialogs.h"
#include "server/ui/StoragePanel.h"
#include "storage/StorageService.h"
#include "widgets/AppDialog.h"
#include "widgets/AppTheme.h"
#include "widgets/ButtonBuilders.h"
#include "widgets/ElementStyle.h"
#include "widgets/Glyphs.h"
#include "widgets/LedgerHeader.h"
#include "widgets/LedgerTones.h"
#include "widgets/SwitchToggle.h"
#include "widgets/TextBlock.h"
#include "widgets/TextBuilders.h"
#include "widgets/WrapLayout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

LedgerTones scfTones() { return LedgerTones::of(QColor(0xFF00695C), QColor(0xFF80CBC4)); }

// Every field of the form holds an identifier (an address, a port, a login
// name): shown in Latin digits.
QLineEdit* scfLabelled(QVBoxLayout* column, const QString& label, const char* name) {
    column->addWidget(TextBuilders::themedText(label, 12, QFont::Medium, &SignInStyle::muted));
    auto* field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(label);
    SignInStyle::styleField(field, scfTones().accent());
    field->setFont(ElementStyle::identifierFont(field->font()));
    column->addWidget(field);
    return field;
}

QFrame* scfDivider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:%1;").arg(LedgerTones::line(AppTheme::current()).name()));
    return line;
}

// A found server's chip text: "host:port" kept left to right.
QString scfChipLabel(const FoundPgServer& server) {
    const QString address = ElementStyle::isolatedLtr(server.toString());
    return server.host == QLatin1String("127.0.0.1") ? QStringLiteral("همین دستگاه (") + address + QLatin1Char(')')
                                                     : address;
}

// Asks the panel, while it still stands, for the new connection password.
QCoro::Task<std::optional<QString>> scfAskLogin(QPointer<StoragePanel> panel) {
    if (!panel) co_return std::nullopt;
    std::optional<QString> password = co_await panel->askNewLogin();
    co_return password;
}

} // namespace

QString ServerConnectionForm::ascii(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9) c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
    }
    return out;
}

bool ServerConnectionForm::isRemote(const QString& address) {
    const QString a = ascii(address.trimmed()).toLower();
    if (a.isEmpty()) return false;
    return a != QLatin1String("127.0.0.1") && a != QLatin1String("localhost") && a != QLatin1String("::1") &&
           a != QLatin1String("[::1]");
}

PgSettings ServerConnectionForm::typedSettings(const PgSettings& stored, const QString& host, const QString& port,
                                               bool ssl, const QString& certSha256, const QString& certFor) {
    PgSettings s = stored;
    const QString h = ascii(host.trimmed());
    s.host = h.isEmpty() ? QStringLiteral("127.0.0.1") : h;
    bool ok = false;
    const int p = ascii(port.trimmed()).toInt(&ok, 10);
    s.port = ok ? p : 5432;
    s.ssl = ssl;
    s.certSha256 = s.host + QLatin1Char(':') + QString::number(s.port) == certFor ? certSha256 : QString();
    return s;
}

QString ServerConnectionForm::pinnedText(const QString& certSha256) {
    return QStringLiteral("گواهی سرور تأیید شده است: ") + certSha256.left(23) + QStringLiteral("…");
}

// The server card of the panel.

void StoragePanel::buildServer(QVBoxLayout* column) {
    const LedgerTones tones = scfTones();
    const PgSettings stored = StorageService::storageCTRL().settings();
    QVBoxLayout* rows = nullptr;
    QWidget* frame = card(Glyphs::dns, QStringLiteral("سرور PostgreSQL"),
                          QStringLiteral("روی همین کامپیوتر، روی دستگاه دیگری در شبکه یا روی اینترنت. برای استفاده‌ی "
                                         "چند دستگاه از یک دفتر، همه به یک سرور وصل شوند."),
                          &rows);
    frame->setObjectName(QStringLiteral("serverCard"));
    frame->setStyleSheet(frame->styleSheet().replace(QStringLiteral("#storageCard"), QStringLiteral("#serverCard")));

    m_scanButton = ButtonBuilders::tonalButton(QStringLiteral("جستجوی خودکار سرور"), tones.accent());
    m_scanButton->setObjectName(QStringLiteral("scanServers"));
    connect(m_scanButton, &QPushButton::clicked, this, [this] { scan(); });
    rows->addWidget(m_scanButton, 0, Qt::AlignLeading);
    m_scanBar = new QProgressBar;
    m_scanBar->setObjectName(QStringLiteral("scanProgress"));
    m_scanBar->setRange(0, 1000);
    m_scanBar->setTextVisible(false);
    m_scanBar->setFixedHeight(4);
    rows->addWidget(m_scanBar);
    m_chips = new QWidget;
    m_chips->setObjectName(QStringLiteral("foundServers"));
    new WrapLayout(m_chips, 8, 8);
    rows->addWidget(m_chips);
    m_notFound = TextBuilders::mutedText(
        QStringLiteral("سروری پیدا نشد. PostgreSQL را نصب و روشن کنید، یا آدرس را دستی وارد کنید."), 12);
    m_notFound->setObjectName(QStringLiteral("noServerFound"));
    rows->addWidget(m_notFound);

    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(10);
    auto* hostColumn = new QVBoxLayout;
    m_host = scfLabelled(hostColumn, QStringLiteral("آدرس سرور"), "serverHost");
    m_host->setText(stored.host);
    auto* portColumn = new QVBoxLayout;
    m_port = scfLabelled(portColumn, QStringLiteral("پورت"), "serverPort");
    m_port->setText(QString::number(stored.port));
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    addressRow->addLayout(hostColumn, 3);
    addressRow->addLayout(portColumn, 1);
    rows->addLayout(addressRow);
    connect(m_host, &QLineEdit::textChanged, this, [this] { onHostChanged(); });
    // What follows the address is redrawn when an edit ends, not per key.
    connect(m_host, &QLineEdit::editingFinished, this, [this] { refresh(); });
    connect(m_port, &QLineEdit::editingFinished, this, [this] { refresh(); });

    auto* sslRow = new QHBoxLayout;
    sslRow->addWidget(TextBuilders::text(QStringLiteral("اتصال رمزگذاری‌شده (SSL)"), 13), 1);
    m_sslSwitch = new SwitchToggle(m_ssl);
    m_sslSwitch->setObjectName(QStringLiteral("serverSsl"));
    m_sslSwitch->setAccent([] { return scfTones().accent(); });
    connect(m_sslSwitch, &SwitchToggle::flipped, this, [this](bool wanted) {
        m_ssl = wanted;
        refresh();
    });
    sslRow->addWidget(m_sslSwitch);
    rows->addLayout(sslRow);

    m_certRow = new QWidget;
    auto* certRow = new QHBoxLayout(m_certRow);
    certRow->setContentsMargins(0, 0, 0, 0);
    m_certIcon = new QLabel;
    m_certIcon->setFont(ElementStyle::iconFont(20));
    certRow->addWidget(m_certIcon, 0, Qt::AlignTop);
    m_certText = TextBuilders::text(QString(), 12);
    m_certText->setObjectName(QStringLiteral("certText"));
    certRow->addWidget(m_certText, 1);
    m_certButton = ButtonBuilders::textButton(QString(), tones.accent());
    m_certButton->setObjectName(QStringLiteral("verifyCert"));
    connect(m_certButton, &QPushButton::clicked, this, [this] { verifyCert(); });
    certRow->addWidget(m_certButton);
    rows->addWidget(m_certRow);

    m_sslWarning = TextBuilders::text(
        QStringLiteral("بدون SSL، اطلاعات دفتر و رمز اتصال بی‌رمزگذاری از شبکه می‌گذرد. فقط برای سروری در شبکه‌ی "
                       "داخلی که SSL ندارد خاموشش کنید؛ برای سرور اینترنتی همیشه روشن بماند."),
        12);
    m_sslWarning->setObjectName(QStringLiteral("sslWarning"));
    rows->addWidget(m_sslWarning);

    // No connection password saved: the phone's user and the password field.
    m_loginNone = new QWidget;
    auto* none = new QVBoxLayout(m_loginNone);
    none->setContentsMargins(0, 0, 0, 0);
    none->setSpacing(8);
    auto* caption = TextBuilders::text(QStringLiteral("اتصال به دفتر"), 13, QFont::DemiBold);
    caption->setColor(tones.accent());
    none->addWidget(caption);
    none->addWidget(TextBuilders::mutedText(
        QStringLiteral("نام کاربری دفتر هر شماره ثابت است؛ فقط رمز اتصال را وارد کنید. رمز را دستگاهی که دفتر را روی "
                       "سرور ساخته دارد و می‌تواند آن را به شماره همراه شما پیامک کند."),
        12));
    auto* loginRow = new QHBoxLayout;
    loginRow->setSpacing(10);
    auto* userColumn = new QVBoxLayout;
    m_user = scfLabelled(userColumn, QStringLiteral("کاربر"), "serverUser");
    m_user->setReadOnly(true);
    m_user->setFocusPolicy(Qt::ClickFocus);
    auto* passwordColumn = new QVBoxLayout;
    m_password = scfLabelled(passwordColumn, QStringLiteral("رمز اتصال"), "serverPassword");
    m_password->setEchoMode(QLineEdit::Password);
    loginRow->addLayout(userColumn, 1);
    loginRow->addLayout(passwordColumn, 1);
    none->addLayout(loginRow);
    connect(m_password, &QLineEdit::returnPressed, this, [this] { useLogin(m_password->text()); });
    m_connectNone = ButtonBuilders::filledButton(QStringLiteral("اتصال"), tones.accent());
    m_connectNone->setObjectName(QStringLiteral("connectWithPassword"));
    connect(m_connectNone, &QPushButton::clicked, this, [this] { useLogin(m_password->text()); });
    none->addWidget(m_connectNone, 0, Qt::AlignLeading);
    rows->addWidget(m_loginNone);

    // A password saved: test, or see and change it.
    m_loginSaved = new QWidget;
    auto* savedRow = new QHBoxLayout(m_loginSaved);
    savedRow->setContentsMargins(0, 0, 0, 0);
    m_connectSaved = ButtonBuilders::filledButton(QStringLiteral("اتصال"), tones.accent());
    m_connectSaved->setObjectName(QStringLiteral("testConnection"));
    connect(m_connectSaved, &QPushButton::clicked, this, [this] { testConnection(); });
    m_loginButton = ButtonBuilders::outlinedButton(QStringLiteral("رمز اتصال"), tones.accent());
    m_loginButton->setObjectName(QStringLiteral("connectionPassword"));
    connect(m_loginButton, &QPushButton::clicked, this, [this] { loginDialog(); });
    savedRow->addWidget(m_connectSaved);
    savedRow->addWidget(m_loginButton);
    savedRow->addStretch(1);
    rows->addWidget(m_loginSaved);

    m_statusText = TextBuilders::text(QString(), 12, QFont::Medium);
    m_statusText->setObjectName(QStringLiteral("serverStatus"));
    rows->addWidget(m_statusText);

    m_useServerBox = new QFrame;
    m_useServerBox->setObjectName(QStringLiteral("useServerBox"));
    auto* useColumn = new QVBoxLayout(m_useServerBox);
    useColumn->addWidget(TextBuilders::text(
        QStringLiteral("این دستگاه رمز اتصال این سرور را دارد، ولی اطلاعات هنوز در فایل‌های محلی ذخیره می‌شود؛ پس "
                       "با دستگاه‌های دیگر همگام نمی‌شود."),
        12));
    m_useServerButton = ButtonBuilders::filledButton(QStringLiteral("استفاده از این سرور"), tones.danger());
    m_useServerButton->setObjectName(QStringLiteral("useServer"));
    connect(m_useServerButton, &QPushButton::clicked, this, [this] { switchStorage(StorageKind::postgres); });
    useColumn->addWidget(m_useServerButton, 0, Qt::AlignLeading);
    rows->addWidget(m_useServerBox);

    m_createBlock = new QWidget;
    auto* create = new QVBoxLayout(m_createBlock);
    create->setContentsMargins(0, 0, 0, 0);
    create->addWidget(scfDivider());
    create->addWidget(TextBuilders::mutedText(
        QStringLiteral("این شماره هنوز روی این سرور دفتری ندارد؟ نخستین دستگاه یک بار با حساب مدیر سرور، دفتر را روی "
                       "آن می‌سازد و رمز اتصال را انتخاب می‌کند."),
        12));
    m_createButton = ButtonBuilders::outlinedButton(QStringLiteral("ساختن دفتر روی سرور"), tones.accent());
    m_createButton->setObjectName(QStringLiteral("createBooks"));
    connect(m_createButton, &QPushButton::clicked, this, [this] { createUser(); });
    create->addWidget(m_createButton, 0, Qt::AlignLeading);
    rows->addWidget(m_createBlock);

    rows->addWidget(scfDivider());
    // Where no installer can run, the card says so and offers what works:
    // finding a server running here once it is installed by hand.
    const bool installs = PgSetup::installPossible();
    TextBlock* installNote = TextBuilders::mutedText(
        installs ? QStringLiteral("PostgreSQL روی این کامپیوتر نصب نیست؟ توینل آخرین نسخه را از منبع رسمی دانلود و نصب "
                                  "می‌کند و حساب خودش را روی آن می‌سازد.")
                 : ElevatedRun::notAvailableText() + QLatin1Char(' ') +
                       PgSetup::manualInstallText(PgSetup::hostOs()) +
                       QStringLiteral("؛ سپس «یافتن PostgreSQL روی این کامپیوتر» را بزنید تا توینل آن را پیدا کند. "
                                      "سروری را که روی کامپیوتر دیگری است «جستجوی خودکار سرور» پیدا می‌کند، یا نشانی "
                                      "آن را بالا بنویسید."),
        12);
    installNote->setObjectName(QStringLiteral("installNote"));
    rows->addWidget(installNote);
    m_installButton = ButtonBuilders::outlinedButton(installs ? QStringLiteral("نصب PostgreSQL روی این کامپیوتر")
                                                              : QStringLiteral("یافتن PostgreSQL روی این کامپیوتر"),
                                                     tones.accent());
    m_installButton->setObjectName(QStringLiteral("installPostgres"));
    connect(m_installButton, &QPushButton::clicked, this, [this] { install(); });
    rows->addWidget(m_installButton, 0, Qt::AlignLeading);
    column->addWidget(frame);
}

void StoragePanel::refreshServer() {
    const LedgerTones tones = scfTones();
    const StorageController& storage = StorageService::storageCTRL();
    const PgSettings s = typedSettings();
    const QString p = phone();
    refreshScan();
    if (m_sslSwitch->isOn() != m_ssl) m_sslSwitch->setOn(m_ssl);
    const bool pinned = m_ssl && !s.certSha256.isEmpty();
    m_certRow->setVisible(m_ssl);
    m_certIcon->setText(ElementStyle::glyph(pinned ? Glyphs::verifiedUser : Glyphs::warning));
    m_certIcon->setStyleSheet(QStringLiteral("color:%1;").arg((pinned ? tones.inflow() : tones.danger()).name()));
    m_certText->setText(pinned ? ServerConnectionForm::pinnedText(m_certSha256)
                               : QStringLiteral("گواهی سرور هنوز تأیید نشده؛ اتصال رمزگذاری می‌شود ولی هویت سرور "
                                                "بررسی نمی‌شود."));
    if (pinned)
        m_certText->setColor(AppTheme::current().isDark() ? QColor(0xFFBDBDBD) : QColor(0xFF757575));
    else
        m_certText->setColor(tones.danger());
    m_certButton->setText(pinned ? QStringLiteral("تأیید دوباره") : QStringLiteral("تأیید گواهی"));
    m_certButton->setEnabled(!m_busy);
    m_sslWarning->setVisible(!m_ssl && ServerConnectionForm::isRemote(m_host->text()));
    m_sslWarning->setColor(tones.danger());

    const bool saved = StorageService::savedLogin(s, p).has_value();
    m_loginNone->setVisible(!saved);
    m_loginSaved->setVisible(saved);
    m_user->setText(PgSettings::pgUserFor(p));
    m_connectNone->setEnabled(!m_busy);
    m_connectSaved->setEnabled(!m_busy);
    m_loginButton->setEnabled(!m_busy);

    m_statusText->setVisible(m_status.has_value());
    m_statusText->setText(m_status.value_or(QString()));
    m_statusText->setColor(m_statusOk ? tones.inflow() : tones.danger());

    const bool manage = !m_inDialog && UserService::isAdmin();
    m_useServerBox->setVisible(manage && saved && storage.kind() != StorageKind::postgres);
    m_useServerBox->setStyleSheet(QStringLiteral("QFrame#useServerBox{background:%1;border-radius:12px;}")
                                      .arg(ElementStyle::hexWithAlpha(tones.danger(), 30)));
    m_useServerButton->setEnabled(!m_busy);
    // Making the books on the server decides where all books are kept.
    m_createBlock->setVisible(UserService::isAdmin());
    m_createButton->setEnabled(!m_busy);
    m_installButton->setEnabled(!m_busy && !m_scanning);
}

void StoragePanel::refreshScan() {
    const LedgerTones tones = scfTones();
    m_scanButton->setText(m_scanning ? QStringLiteral("در حال جستجو ...") : QStringLiteral("جستجوی خودکار سرور"));
    m_scanButton->setIcon(ElementStyle::glyphIcon(Glyphs::search, tones.accent(), 18));
    m_scanButton->setEnabled(!m_scanning && !m_busy);
    m_scanBar->setVisible(m_scanning);
    m_scanBar->setValue(qRound(m_scanProgress * 1000));
    m_scanBar->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:2px;}"
                                            "QProgressBar::chunk{background:%2;border-radius:2px;}")
                                 .arg(ElementStyle::hexWithAlpha(tones.accent(), 40),
                                      tones.accent().name()));

    // The chips are made again; the one clicked may be the caller, so the
    // old ones go once the event is over.
    auto* wrap = static_cast<WrapLayout*>(m_chips->layout());
    while (QLayoutItem* item = wrap->takeAt(0)) {
        if (QWidget* chip = item->widget()) {
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    const QString host = m_host->text();
    const QString port = m_port->text();
    for (const FoundPgServer& server : std::as_const(m_found)) {
        const bool selected = host == server.host && port == QString::number(server.port);
        const bool here = server.host == QLatin1String("127.0.0.1") || server.local;
        auto* chip = new QPushButton(scfChipLabel(server));
        chip->setObjectName(QStringLiteral("serverChip"));
        chip->setCheckable(true);
        chip->setChecked(selected);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFont(ElementStyle::identifierFont(ElementStyle::font(12, QFont::Medium)));
        const QColor ink = selected ? tones.accent() : TextBuilders::themeText();
        chip->setIcon(ElementStyle::glyphIcon(here ? Glyphs::database : Glyphs::dns, ink, 18));
        chip->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:8px;"
                                           "padding:6px 12px;}")
                                .arg(selected ? ElementStyle::hexWithAlpha(tones.accent(), 36)
                                              : QStringLiteral("transparent"),
                                     ink.name(),
                                     (selected ? tones.accent() : LedgerTones::line(AppTheme::current()))
                                         .name(QColor::HexArgb)));
        const FoundPgServer chosen = server;
        connect(chip, &QPushButton::clicked, this, [this, chosen] { useServer(chosen); });
        wrap->addWidget(chip);
    }
    m_chips->setVisible(!m_found.isEmpty());
    m_notFound->setVisible(m_found.isEmpty() && !m_scanning && m_scanProgress == 1.0);
}

PgProber& StoragePanel::scanProber() {
    static PgProber prober;
    return prober;
}

QCoro::Task<void> StoragePanel::scan() {
    if (m_scanning || m_busy) co_return;
    QPointer<StoragePanel> self(this);
    m_scanning = true;
    m_scanProgress = 0;
    m_found.clear();
    refresh();
    std::function<void(const FoundPgServer&)> onFound = [self](const FoundPgServer& server) {
        if (!self) return;
        self->m_found << server;
        // The first find lands in the form; later ones only add chips.
        if (self->m_found.size() == 1)
            self->useServer(server);
        else
            self->refresh();
    };
    std::function<void(double)> onProgress = [self](double fraction) {
        if (!self) return;
        self->m_scanProgress = fraction;
        self->refresh();
    };
    co_await discoverPostgres(onFound, onProgress, std::nullopt, scanProber());
    if (!self) co_return;
    m_scanning = false;
    refresh();
}

void StoragePanel::useServer(const FoundPgServer& server) {
    // The address first: its change of remoteness sets SSL, which the
    // server's own answer then replaces.
    m_host->setText(server.host);
    m_port->setText(QString::number(server.port));
    m_ssl = server.ssl;
    m_status.reset();
    refresh();
}

QCoro::Task<void> StoragePanel::install() {
    if (m_busy || m_scanning) co_return;
    QPointer<StoragePanel> self(this);
    PgSetupJob::AskLogin ask = [self] { return scfAskLogin(self); };
    const PgSettings typed = typedSettings();
    const std::optional<PgSetupResult> result =
        co_await showPgSetupWizard(this, ask, typed.database, phone(), mayManage());
    if (!self || !result) co_return;
    m_host->setText(result->settings.host);
    m_port->setText(QString::number(result->settings.port));
    m_ssl = false;
    m_found.clear();
    refresh();
    if (result->installed) {
        toast(QStringLiteral("PostgreSQL نصب شد"), QStringLiteral("توینل از این پس خودش به این سرور وصل می‌شود."));
        co_await testConnection();
        if (!self) co_return;
        const std::optional<QString> saved = StorageService::savedLogin(result->settings, phone());
        if (saved) co_await offerSms(*saved, true);
    } else if (mayManage()) {
        co_await createUser();
    } else {
        // The books on a server are made by an administrator; this user
        // connects to them with the connection password.
        toast(QStringLiteral("نشانی سرور وارد شد"),
              QStringLiteral("ساختن دفتر روی سرور کار مدیر برنامه است؛ وقتی دفتر این شماره ساخته شد، «رمز اتصال» را "
                             "وارد کنید و «اتصال» را بزنید."));
    }
}

void StoragePanel::onHostChanged() {
    const bool remote = ServerConnectionForm::isRemote(m_host->text());
    if (remote == m_remote) return;
    m_remote = remote;
    m_ssl = remote;
    m_status.reset();
    refresh();
}

QCoro::Task<bool> StoragePanel::serverTrusted() {
    if (m_ssl && ServerConnectionForm::isRemote(m_host->text()) && typedSettings().certSha256.isEmpty()) {
        const bool verified = co_await verifyCert();
        co_return verified;
    }
    co_return true;
}

QCoro::Task<bool> StoragePanel::verifyCert() {
    QPointer<StoragePanel> self(this);
    const PgSettings s = typedSettings();
    setBusy(true, QStringLiteral("دریافت گواهی سرور"));
    QString fetched;
    std::exception_ptr failure;
    try {
        fetched = co_await PgTls::fetchPgFingerprint(s.host, s.port);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return false;
    setBusy(false);
    if (failure) {
        toast(QStringLiteral("گواهی سرور دریافت نشد"), describePgError(failure, s), true);
        co_return false;
    }
    const std::optional<QString> pasted = co_await ServerLoginDialogs::certDialog(this, fetched);
    if (!self || !pasted) co_return false;
    const QString normalised = PgTls::normalizeFingerprint(*pasted);
    if (!normalised.isEmpty() && normalised != PgTls::normalizeFingerprint(fetched)) {
        toast(QStringLiteral("گواهی تأیید نشد"),
              QStringLiteral("اثرانگشتی که چسباندید با گواهی سرور یکی نیست. به این سرور وصل نشوید و موضوع را با "
                             "مدیر سرور بررسی کنید."),
              true);
        co_return false;
    }
    m_certSha256 = fetched;
    m_certFor = s.host + QLatin1Char(':') + QString::number(s.port);
    refresh();
    std::exception_ptr storing;
    try {
        co_await StorageService::saveConfig(std::nullopt, typedSettings());
    } catch (...) {
        storing = std::current_exception();
    }
    if (!self) co_return !storing;
    if (storing) {
        toast(QStringLiteral("گواهی تأیید نشد"), describePgError(storing), true);
        co_return false;
    }
    toast(QStringLiteral("گواهی تأیید شد"), QStringLiteral("از این پس فقط سروری با همین گواهی پذیرفته می‌شود."));
    co_return true;
}

QCoro::Task<void> StoragePanel::testConnection() {
    QPointer<StoragePanel> self(this);
    const bool trusted = co_await serverTrusted();
    if (!self || !trusted) co_return;
    m_status.reset();
    setBusy(true);
    const PgSettings s = typedSettings();
    const PgSettings login = connection();
    bool ok = false;
    QString text;
    try {
        const QString version = co_await PgRoles::test(login);
        co_await StorageService::saveConfig(std::nullopt, s);
        ok = true;
        text = QStringLiteral("اتصال برقرار شد — PostgreSQL ") + ElementStyle::isolatedLtr(version);
    } catch (...) {
        text = describePgError(std::current_exception(), login);
    }
    if (!self) co_return;
    m_statusOk = ok;
    m_status = text;
    setBusy(false);
    if (ok && !m_inDialog && UserService::isAdmin() &&
        StorageService::storageCTRL().kind() != StorageKind::postgres) {
        const bool use = co_await askUseServer();
        if (self && use) co_await switchStorage(StorageKind::postgres);
    }
}

QCoro::Task<bool> StoragePanel::askUseServer() {
    const QList<ServerLoginDialogs::Choice> choices{
        {QStringLiteral("بعداً"), 0, ServerLoginDialogs::Choice::Look::text},
        {QStringLiteral("استفاده از سرور"), 1, ServerLoginDialogs::Choice::Look::filled}};
    const std::optional<int> answer = co_await ServerLoginDialogs::askChoice(
        this, accent(), Glyphs::dns, QStringLiteral("استفاده از این سرور"),
        QStringLiteral("اتصال برقرار شد، ولی اطلاعات این دستگاه هنوز در فایل‌های محلی ذخیره می‌شود؛ پس نه چیزی روی "
                       "سرور ثبت می‌شود و نه کار دستگاه‌های دیگر اینجا دیده می‌شود.\n\nاز این پس اطلاعات از این سرور "
                       "خوانده و در آن ذخیره شود؟"),
        choices, 420);
    co_return answer && *answer == 1;
}
