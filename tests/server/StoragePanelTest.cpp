// The storage panel against a real PostgreSQL server: the form's rules, the
// connection password, switching the books and who may do what.
#include "auth/AccountService.h"
#include "auth/AuthContainer.h"
#include "auth/UserService.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/StorageSwitch.h"
#include "platform/Folders.h"
#include "server/PgRoles.h"
#include "server/PgServerAccess.h"
#include "server/PgTls.h"
#include "server/testing/PgTestServer.h"
#include "server/ui/ServerConnectionForm.h"
#include "server/ui/StoragePage.h"
#include "server/ui/StoragePanel.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackProbes.h"
#include "support/TestPhone.h"
#include "support/TypeText.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <stdexcept>

namespace {

const QString kSpRight = QStringLiteral("right 'pw' رمز");
// Phones whose logins and books on the server only one case changes.
const QString kSpFreshPhone = QStringLiteral("+989351110052");
const QString kSpSealedPhone = QStringLiteral("+989351110053");

AppDialogWindow* spOpenDialog() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(top); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

// Presses the dialog's button labelled `label`.
bool spAnswer(const QString& label) {
    AppDialogWindow* dialog = spOpenDialog();
    if (!dialog) return false;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == label) {
            button->click();
            QCoreApplication::processEvents();
            return true;
        }
    return false;
}

QString spToastText() {
    GlassToast* toast = GlassToast::current();
    return toast ? toast->caption() : QString();
}

void spDropToast() {
    if (GlassToast* toast = GlassToast::current()) delete toast;
}

// The open dialog that has a button labelled `label`, if any.
AppDialogWindow* spDialogWith(const QString& label) {
    AppDialogWindow* dialog = spOpenDialog();
    if (!dialog) return nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == label) return dialog;
    return nullptr;
}

QPushButton* spDialogButton(const QString& label) {
    AppDialogWindow* dialog = spOpenDialog();
    if (!dialog) return nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == label) return button;
    return nullptr;
}

void spTypeInDialog(const char* field, const QString& text) {
    spOpenDialog()->findChild<QLineEdit*>(QString::fromLatin1(field))->setText(text);
}

class SpBackups final : public SwitchBackups {
  public:
    SpBackups() { SwitchBackups::install(this); }
    ~SpBackups() override { SwitchBackups::install(nullptr); }
    QCoro::Task<void> preConvertBackup(std::shared_ptr<SliceBackend>) override {
        ++made;
        co_return;
    }
    // The next `failRefreshes` refreshes fail, as a reopening that breaks.
    QCoro::Task<void> refreshAllSections() override {
        ++refreshes;
        if (failRefreshes > 0) {
            --failRefreshes;
            throw std::runtime_error("the sections could not be read again");
        }
        co_return;
    }
    int made = 0;
    int refreshes = 0;
    int failRefreshes = 0;
};

// The test server listens on 127.0.0.1 alone; this relay on 127.0.0.2 is a
// server the panel counts as remote. It counts the connections it takes.
class SpRemoteRelay final : public QObject {
  public:
    explicit SpRemoteRelay(int target) : m_target(target) {
        m_server.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = m_server.nextPendingConnection()) {
                ++m_accepted;
                client->setParent(this);
                auto* server = new QTcpSocket(this);
                const auto pump = [client, server] {
                    if (server->state() == QAbstractSocket::ConnectedState && client->bytesAvailable())
                        server->write(client->readAll());
                    if (server->bytesAvailable()) client->write(server->readAll());
                };
                connect(client, &QTcpSocket::readyRead, this, pump);
                connect(server, &QTcpSocket::readyRead, this, pump);
                connect(server, &QTcpSocket::connected, this, pump);
                connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
                server->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_target));
            }
        });
    }
    ~SpRemoteRelay() override {
        // A socket closed while its partner is being deleted must not reach it.
        for (QTcpSocket* socket : findChildren<QTcpSocket*>()) socket->disconnect();
    }
    bool listening() const { return m_server.isListening(); }
    int port() const { return m_server.serverPort(); }
    int accepted() const { return m_accepted; }

  private:
    QTcpServer m_server;
    int m_target;
    int m_accepted = 0;
};

} // namespace

class StoragePanelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<FixedFolders> folders_;
    PgServerAccess access_;
    std::unique_ptr<SpBackups> backups_;
    QWidget* window_ = nullptr;
    Navigator* nav_ = nullptr;
    QPointer<StoragePanel> panel_;
    PgSettings server_;

    // The phone's own login on the test server, made once.
    void makeLogin() {
        static bool made = false;
        if (made) return;
        PgTestServer& pg = PgTestServer::shared();
        const PgSettings admin = pg.settings(QStringLiteral("postgres"));
        await(PgRoles::createAppUser(admin, QStringLiteral("postgres"), PgSettings::pgDatabaseFor(kPhone), kSpRight,
                                     kPhone, PgSettings::pgUserFor(kPhone)));
        made = true;
    }
    StoragePanel* showPanel(bool inDialog = false) {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        panel_ = new StoragePanel(inDialog);
        column->addWidget(panel_);
        nav_->push(page);
        QCoreApplication::processEvents();
        return panel_;
    }
    void typeAddress(const QString& host, int port) {
        auto* hostField = panel_->findChild<QLineEdit*>(QStringLiteral("serverHost"));
        auto* portField = panel_->findChild<QLineEdit*>(QStringLiteral("serverPort"));
        hostField->setText(host);
        portField->setText(QString::number(port));
        Q_EMIT hostField->editingFinished();
    }
    QPushButton* button(const char* name) { return panel_->findChild<QPushButton*>(QString::fromLatin1(name)); }
    bool shown(const char* name) {
        QWidget* w = panel_->findChild<QWidget*>(QString::fromLatin1(name));
        return w && w->isVisibleTo(panel_);
    }

    // The phone's books, nobody asked to sign in (every user counts as an
    // administrator).
    void openBooks() {
        await(Database::databaseInit(kPhone));
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
        QVERIFY(UserService::isAdmin());
    }
    // The next start of the program with the books of `phone`: nothing of
    // this run is remembered but what was stored.
    void restartWith(const QString& phone) {
        if (auto pg = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend))
            await(pg->close());
        UserService::resetForTests();
        BooksRun::forget();
        BooksRun::registerControllers();
        ControllerRegistry::make<AccountController>();
        await(StorageService::loadConfig(await(Database::resolveDbPath())));
        await(Database::databaseInit(phone));
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
    }
    // A signed-in account: its phone stored, a session, the account service
    // at `serviceUrl`.
    void useAccount(const QString& phone, const QString& serviceUrl) {
        VeskSecureStorage* box =
            await(FileBackend::openContainer(AuthContainer::name, await(Database::resolveDbPath())));
        QVERIFY(box);
        AccountService::accountCTRL().setAccountStore(box);
        box->write(AuthContainer::activePhone, Json(phone.toStdString()));
        box->write(AuthContainer::token, Json("session-token"));
        await(box->flush());
        AccountService::accountCTRL().setServerUrl(serviceUrl);
        QCOMPARE(AccountService::storedPhone(), phone);
    }
    // The open phone's books on the server too (copied there now), the
    // open ones back on local files and the stored server the default.
    void putBooksOnTheServer() {
        await(StorageSwitch::switchStorage(true, nullptr, server_, StorageKind::postgres));
        QCOMPARE(StorageService::storageCTRL().kind(), StorageKind::postgres);
        await(StorageSwitch::switchStorage(false, nullptr, std::nullopt, StorageKind::files));
        QCOMPARE(StorageService::storageCTRL().kind(), StorageKind::files);
        await(StorageService::saveConfig(std::nullopt, PgSettings()));
        backups_->made = 0;
        backups_->refreshes = 0;
    }

  private slots:
    void initTestCase() {
        AppFonts::load();
        StoragePage::install();
        ServerAccess::install(&access_);
        // TLS on from the start: plain connections are still taken.
        PgTestServer::shared().enableTls();
        server_.port = PgTestServer::shared().port();
    }
    void cleanupTestCase() { ServerAccess::install(nullptr); }

    void init() {
        tmp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp_->isValid());
        folders_ = std::make_unique<FixedFolders>(tmp_->path());
        Folders::install(folders_.get());
        BooksRun::registerControllers();
        ControllerRegistry::make<AccountController>();
        backups_ = std::make_unique<SpBackups>();
        const QString folder = await(Database::resolveDbPath());
        await(StorageService::loadConfig(folder));
        openBooks();
        window_ = new QWidget;
        window_->setLayoutDirection(Qt::RightToLeft);
        nav_ = new Navigator;
        auto* frame = new QVBoxLayout(window_);
        frame->setContentsMargins(0, 0, 0, 0);
        frame->addWidget(new EscapeToBack(nav_));
        nav_->push(new QWidget);
        window_->resize(1000, 900);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }
    void cleanup() {
        while (AppDialogWindow* dialog = spOpenDialog()) dialog->finish(std::nullopt), QCoreApplication::processEvents();
        delete window_;
        window_ = nullptr;
        if (auto pg = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend))
            await(pg->close());
        backups_.reset();
        UserService::resetForTests();
        BooksRun::forget();
        Folders::install(nullptr);
        folders_.reset();
        tmp_.reset();
    }

    void asciiDigits() {
        QCOMPARE(ServerConnectionForm::ascii(QStringLiteral("۵۴۳۳")), QStringLiteral("5433"));
        QCOMPARE(ServerConnectionForm::ascii(QStringLiteral("١٩٢.a")), QStringLiteral("192.a"));
        QCOMPARE(ServerConnectionForm::ascii(QStringLiteral("x٫۸")), QStringLiteral("x٫8"));
    }
    // The panel's automatic search on a computer in a private network walks
    // the network's 254 hosts; under the tests none of them is connected:
    // only loopback is probed, everything else stops at the fence.
    void theSearchConnectsNowhereButLoopback() {
        LoopbackProbes probes({FakeNetworkInterfaces::with(QStringLiteral("lo"), {QStringLiteral("127.0.0.1")}),
                               FakeNetworkInterfaces::with(QStringLiteral("eth0"), {QStringLiteral("192.168.7.20")})});
        StoragePanel* panel = showPanel();
        auto* search = panel->findChild<QPushButton*>(QStringLiteral("scanServers"));
        QVERIFY(search && search->isVisible());
        QTest::mouseClick(search, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(probes.beyond().size() == 254 * 2 && search->isEnabled(), 30000);
        QVERIFY(probes.beyond().contains(QStringLiteral("192.168.7.1:5432")));
        QCOMPARE(probes.probed(), (QStringList{QStringLiteral("127.0.0.1:5432"), QStringLiteral("127.0.0.1:5433")}));
        // The address field ends its edit now, not while the window goes.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        QCoreApplication::processEvents();
    }
    void remoteAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("remote");
        QTest::newRow("empty") << "  " << false;
        QTest::newRow("loopback") << "127.0.0.1" << false;
        QTest::newRow("persian loopback") << "۱۲۷.۰.۰.۱" << false;
        QTest::newRow("LOCALHOST") << " LOCALHOST " << false;
        QTest::newRow("::1") << "::1" << false;
        QTest::newRow("[::1]") << "[::1]" << false;
        QTest::newRow("other loopback") << "127.0.0.2" << true;
        QTest::newRow("lan") << "192.168.1.20" << true;
    }
    void remoteAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, remote);
        QCOMPARE(ServerConnectionForm::isRemote(address), remote);
    }
    void typedSettings_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("wantHost");
        QTest::addColumn<int>("wantPort");
        QTest::addColumn<bool>("keepsCert");
        QTest::newRow("empty address") << "" << "5432" << "127.0.0.1" << 5432 << false;
        QTest::newRow("persian port") << "db" << "۵۴۳۳" << "db" << 5433 << true;
        QTest::newRow("letters in port") << "db" << "abc" << "db" << 5432 << false;
        QTest::newRow("other port") << "db" << "5434" << "db" << 5434 << false;
    }
    void typedSettings() {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, wantHost);
        QFETCH(int, wantPort);
        QFETCH(bool, keepsCert);
        PgSettings stored;
        stored.database = QStringLiteral("Books");
        const PgSettings s =
            ServerConnectionForm::typedSettings(stored, host, port, true, QStringLiteral("AA:BB"), QStringLiteral("db:5433"));
        QCOMPARE(s.host, wantHost);
        QCOMPARE(s.port, wantPort);
        QCOMPARE(s.database, QStringLiteral("Books"));
        QVERIFY(s.ssl);
        QCOMPARE(s.certSha256, keepsCert ? QStringLiteral("AA:BB") : QString());
    }

    // SSL follows the remote-ness of the address, not each edit.
    void sslFollowsTheAddress() {
        showPanel();
        auto* host = panel_->findChild<QLineEdit*>(QStringLiteral("serverHost"));
        host->clear();
        QVERIFY(!panel_->ssl());
        host->setText(QStringLiteral("192.168.1.20"));
        QVERIFY(panel_->ssl());
        host->setText(QStringLiteral("10.0.0.5"));
        QVERIFY(panel_->ssl());
        host->setText(QStringLiteral("LOCALHOST"));
        QVERIFY(!panel_->ssl());
    }

    // The address, the port and the login name are identifiers: shown in
    // Latin digits, left to right.
    void identifiersKeepTheirLatinDigits() {
        showPanel();
        for (const char* name : {"serverHost", "serverPort", "serverUser"}) {
            auto* field = panel_->findChild<QLineEdit*>(QString::fromLatin1(name));
            QVERIFY2(field, name);
            QVERIFY2(QFontInfo(field->font()).family() != AppFonts::persianFaNum(), name);
            QCOMPARE(field->layoutDirection(), Qt::LeftToRight);
        }
    }

    // A wrong connection password stores nothing; the right one is saved,
    // the form changes to its two buttons and the status shows the version.
    void connectionPassword() {
        makeLogin();
        showPanel();
        typeAddress(QStringLiteral("127.0.0.1"), server_.port);
        const PgSettings before = StorageService::storageCTRL().settings();
        auto* password = panel_->findChild<QLineEdit*>(QStringLiteral("serverPassword"));
        QVERIFY(shown("serverPassword"));
        password->setText(QStringLiteral("wrong"));
        await(panel_->useLogin(password->text()));
        QCOMPARE(spToastText(), QStringLiteral("رمز اتصال پذیرفته نشد"));
        QVERIFY(!StorageService::savedLogin(panel_->typedSettings(), kPhone));
        QCOMPARE(StorageService::storageCTRL().settings(), before);
        QCOMPARE(password->text(), QStringLiteral("wrong"));
        QVERIFY(!panel_->busy());

        password->setText(QStringLiteral("  ") + kSpRight + QStringLiteral(" "));
        button("connectWithPassword")->click();
        QTRY_VERIFY(panel_->status().has_value());
        QTRY_VERIFY(!panel_->busy());
        QCOMPARE(StorageService::savedLogin(panel_->typedSettings(), kPhone), std::optional<QString>(kSpRight));
        QCOMPARE(StorageService::storageCTRL().settings().port, server_.port);
        QVERIFY(panel_->statusOk());
        QVERIFY(panel_->status()->startsWith(QStringLiteral("اتصال برقرار شد — PostgreSQL ")));
        // The server's own version ("15.18 (Debian 15.18-0+deb12u1)") as a
        // left-to-right run that keeps its Latin digits.
        static const QRegularExpression version(QStringLiteral("PostgreSQL \\x{2066}[0-9][^\\x{2069}]*\\x{2069}$"));
        QVERIFY2(panel_->status()->contains(version), qPrintable(*panel_->status()));
        QVERIFY(password->text().isEmpty());
        QVERIFY(!shown("serverPassword"));
        QVERIFY(shown("testConnection"));
        QVERIFY(shown("connectionPassword"));
        // The books are on local files: the panel offers to use the server.
        QTRY_VERIFY(spOpenDialog());
        QVERIFY(spAnswer(QStringLiteral("بعداً")));
        QCOMPARE(StorageService::storageCTRL().kind(), StorageKind::files);
        QVERIFY(shown("useServerBox"));
    }

    // Switching: the kind in use does nothing; cancelling keeps the stored
    // server; going ahead moves the books onto the server.
    void switchToTheServer() {
        makeLogin();
        await(StorageService::saveLogin(server_, kPhone, kSpRight));
        showPanel();
        typeAddress(QStringLiteral("127.0.0.1"), server_.port);
        const PgSettings before = StorageService::storageCTRL().settings();
        QVERIFY(before.port != server_.port);

        await(panel_->switchStorage(StorageKind::files));
        QVERIFY(!spOpenDialog());

        QCoro::Task<void> cancelled = panel_->switchStorage(StorageKind::postgres);
        QTRY_VERIFY2(spOpenDialog(), qPrintable(spToastText() + QLatin1Char(' ') + (GlassToast::current() ? GlassToast::current()->message() : QString())));
        QVERIFY(spAnswer(QStringLiteral("انصراف")));
        await(std::move(cancelled));
        QCOMPARE(StorageService::storageCTRL().settings(), before);
        QCOMPARE(backups_->made, 0);

        QCoro::Task<void> moved = panel_->switchStorage(StorageKind::postgres);
        QTRY_VERIFY(spOpenDialog());
        // An empty server: carry the books or start empty, never the red question.
        QVERIFY(spAnswer(QStringLiteral("انتقال اطلاعات فعلی")));
        await(std::move(moved));
        QCOMPARE(spToastText(), QStringLiteral("انجام شد"));
        QCOMPARE(StorageService::storageCTRL().kind(), StorageKind::postgres);
        QCOMPARE(StorageService::storageCTRL().settings().port, server_.port);
        QVERIFY(std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend));
        QVERIFY(backups_->made >= 1);
        QVERIFY(!panel_->busy());
        QVERIFY(shown("encryptionOff"));
        QVERIFY(!shown("useServerBox"));

        // Back to files, which hold books: use them or replace them, no red
        // question.
        QCoro::Task<void> back = panel_->switchStorage(StorageKind::files);
        QTRY_VERIFY(spOpenDialog());
        QVERIFY(spAnswer(QStringLiteral("استفاده از اطلاعات موجود")));
        await(std::move(back));
        QCOMPARE(StorageService::storageCTRL().kind(), StorageKind::files);
    }

    // Protecting the books asks a new password twice; changing it checks the
    // current one first.
    void wrongCurrentPassword() {
        makeLogin();
        await(StorageService::saveLogin(server_, kPhone, kSpRight));
        await(StorageService::saveConfig(StorageKind::postgres, server_));
        BooksRun::forget();
        BooksRun::registerControllers();
        ControllerRegistry::make<AccountController>();
        await(StorageService::loadConfig(await(Database::resolveDbPath())));
        openBooks();
        showPanel();
        QVERIFY2(shown("encryptionOff"), qPrintable(StorageService::storageCTRL().openError() + StorageKinds::slug(StorageService::storageCTRL().kind())));
        QCoro::Task<void> protecting = panel_->protect();
        QTRY_VERIFY(spOpenDialog());
        spOpenDialog()->findChild<QLineEdit*>(QStringLiteral("booksPasswordNew"))->setText(QStringLiteral("books-pw-1"));
        spOpenDialog()->findChild<QLineEdit*>(QStringLiteral("booksPasswordRepeat"))->setText(QStringLiteral("books-pw-1"));
        QVERIFY(spAnswer(QStringLiteral("رمزگذاری")));
        await(std::move(protecting));
        QVERIFY(StorageService::storageCTRL().encrypted());
        QTRY_VERIFY(shown("encryptionOn"));

        QCoro::Task<void> changing = panel_->changePassword();
        QTRY_VERIFY(spOpenDialog());
        spOpenDialog()->findChild<QLineEdit*>(QStringLiteral("booksPasswordCurrent"))->setText(QStringLiteral("nope"));
        spOpenDialog()->findChild<QLineEdit*>(QStringLiteral("booksPasswordNew"))->setText(QStringLiteral("books-pw-2"));
        spOpenDialog()->findChild<QLineEdit*>(QStringLiteral("booksPasswordRepeat"))->setText(QStringLiteral("books-pw-2"));
        QVERIFY(spAnswer(QStringLiteral("تغییر رمز")));
        await(std::move(changing));
        QCOMPARE(spToastText(), QStringLiteral("انجام نشد"));

        QCoro::Task<void> removing = panel_->unprotect();
        QTRY_VERIFY(spOpenDialog());
        spOpenDialog()->findChild<QLineEdit*>(QStringLiteral("booksPasswordCurrent"))->setText(QStringLiteral("books-pw-1"));
        QVERIFY(spAnswer(QStringLiteral("برداشتن رمز")));
        await(std::move(removing));
        QVERIFY(!StorageService::storageCTRL().encrypted());
    }

    // Closed while it works: what was begun is stored, nothing is shown.
    void closedMidOperationShowsNothing() {
        makeLogin();
        showPanel();
        typeAddress(QStringLiteral("127.0.0.1"), server_.port);
        if (GlassToast* toast = GlassToast::current()) delete toast;
        QCoro::Task<void> trying = panel_->useLogin(kSpRight);
        QVERIFY(panel_->busy());
        nav_->pop();
        QTRY_VERIFY(!panel_);
        await(std::move(trying));
        QVERIFY(!GlassToast::current());
        QCOMPARE(StorageService::savedLogin(ServerConnectionForm::typedSettings(StorageService::storageCTRL().settings(),
                                                                               QStringLiteral("127.0.0.1"),
                                                                               QString::number(server_.port), false,
                                                                               QString(), QString()),
                                            kPhone),
                 std::optional<QString>(kSpRight));
    }

    // Someone who is not an administrator gets the connection form alone.
    void nonAdministratorGetsTheFormAlone() {
        Json user = Json::object();
        user["Tag"] = "USR_u";
        user["Username"] = "u";
        user["IsAdmin"] = false;
        user["IsActive"] = true;
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), true));
        Database::usersCTRL().setCurrentUser(user);
        QVERIFY(!UserService::isAdmin());
        showPanel();
        QVERIFY(shown("serverCard"));
        QVERIFY(!panel_->findChild<QWidget*>(QStringLiteral("kindFiles")));
        QVERIFY(!panel_->findChild<QWidget*>(QStringLiteral("encryptionOff")));
        QVERIFY(!panel_->findChild<QWidget*>(QStringLiteral("move")));
        QVERIFY(!shown("createBooks"));
        await(panel_->switchStorage(StorageKind::postgres));
        QVERIFY(!spOpenDialog());
        QCOMPARE(StorageService::storageCTRL().kind(), StorageKind::files);
    }

    // A remote server's certificate: a pasted fingerprint that differs pins
    // nothing, the right one however it is written pins and is stored; the
    // pin belongs to its address and port, and testing the pinned server
    // asks for nothing again.
    void pinningTheCertificate() {
        makeLogin();
        SpRemoteRelay relay(server_.port);
        QVERIFY(relay.listening());
        PgSettings remote = server_;
        remote.host = QStringLiteral("127.0.0.2");
        remote.port = relay.port();
        await(StorageService::saveLogin(remote, kPhone, kSpRight));
        const QString fingerprint = await(PgTls::fetchPgFingerprint(QStringLiteral("127.0.0.1"), server_.port));
        QCOMPARE(fingerprint.size(), 95);
        showPanel();
        typeAddress(remote.host, remote.port);
        QVERIFY(panel_->ssl());
        const PgSettings before = StorageService::storageCTRL().settings();
        auto* certText = panel_->findChild<TextBlock*>(QStringLiteral("certText"));
        QPushButton* certButton = button("verifyCert");
        QVERIFY(certText && certButton);
        QCOMPARE(certButton->text(), QStringLiteral("تأیید گواهی"));

        QString spaced = QStringLiteral(" ") + fingerprint.toLower() + QStringLiteral(" ");
        spaced.replace(QLatin1Char(':'), QLatin1Char(' '));
        QString other = fingerprint;
        other[0] = other[0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        struct Paste {
            const char* name;
            QString text;
            QString press;
            bool pins;
            QString toast;
        };
        const Paste pastes[] = {
            {"cancelled", fingerprint, QStringLiteral("انصراف"), false, QString()},
            {"another fingerprint", other, QStringLiteral("یکی است، تأیید"), false, QStringLiteral("گواهی تأیید نشد")},
            {"lower case, spaces for colons", spaced, QStringLiteral("یکی است، تأیید"), true,
             QStringLiteral("گواهی تأیید شد")},
        };
        for (const Paste& paste : pastes) {
            spDropToast();
            const int connections = relay.accepted();
            QCoro::Task<bool> verifying = panel_->verifyCert();
            QTRY_VERIFY2_WITH_TIMEOUT(spDialogWith(QStringLiteral("یکی است، تأیید")), paste.name, 15000);
            // Fetched from the typed server.
            QVERIFY2(relay.accepted() > connections, paste.name);
            QCOMPARE(spOpenDialog()->findChild<QLabel*>(QStringLiteral("certFingerprint"))->text(), fingerprint);
            spTypeInDialog("certPaste", paste.text);
            QVERIFY(spAnswer(paste.press));
            QVERIFY2(await(std::move(verifying)) == paste.pins, paste.name);
            QCOMPARE(spToastText(), paste.toast);
            QVERIFY(!panel_->busy());
            if (paste.pins) continue;
            QVERIFY2(StorageService::storageCTRL().settings() == before, paste.name);
            QVERIFY2(panel_->typedSettings().certSha256.isEmpty(), paste.name);
            QCOMPARE(certButton->text(), QStringLiteral("تأیید گواهی"));
        }
        const PgSettings pinned = StorageService::storageCTRL().settings();
        QCOMPARE(pinned.host, remote.host);
        QCOMPARE(pinned.port, remote.port);
        QVERIFY(pinned.ssl);
        QCOMPARE(pinned.certSha256, fingerprint);
        QCOMPARE(StorageService::storageCTRL().kind(), StorageKind::files);
        QCOMPARE(certText->text(), ServerConnectionForm::pinnedText(fingerprint));
        QCOMPARE(certButton->text(), QStringLiteral("تأیید دوباره"));

        // Another port is another server.
        const int connections = relay.accepted();
        typeAddress(remote.host, server_.port);
        QVERIFY(panel_->typedSettings().certSha256.isEmpty());
        QVERIFY(certText->text() != ServerConnectionForm::pinnedText(fingerprint));
        QCOMPARE(certButton->text(), QStringLiteral("تأیید گواهی"));

        // Back to the pinned one: pinned again, and the test goes straight
        // to the server over the pinned TLS connection.
        typeAddress(remote.host, remote.port);
        QCOMPARE(panel_->typedSettings().certSha256, fingerprint);
        QCOMPARE(certText->text(), ServerConnectionForm::pinnedText(fingerprint));
        QCOMPARE(certButton->text(), QStringLiteral("تأیید دوباره"));
        QCOMPARE(relay.accepted(), connections);
        QCoro::Task<void> testing = panel_->testConnection();
        QTRY_VERIFY_WITH_TIMEOUT(spOpenDialog(), 15000);
        QVERIFY(!spDialogWith(QStringLiteral("یکی است، تأیید")));
        QVERIFY2(panel_->statusOk(), qPrintable(panel_->status().value_or(QString())));
        QVERIFY(spAnswer(QStringLiteral("بعداً")));
        await(std::move(testing));
        QCOMPARE(StorageService::storageCTRL().settings(), pinned);
    }

    // Making the books on the server asks for the administrator, unless one
    // is stored for the typed address; with a saved connection password it
    // goes straight on to the connection test.
    void storedAdministratorIsNotAsked() {
        makeLogin();
        await(StorageService::saveLogin(server_, kPhone, kSpRight));
        showPanel();
        typeAddress(QStringLiteral("127.0.0.1"), server_.port);
        QCoro::Task<void> asking = panel_->createUser();
        QTRY_VERIFY(spOpenDialog());
        QVERIFY(spOpenDialog()->findChild<QWidget*>(QStringLiteral("adminDialogBody")));
        QVERIFY(spAnswer(QStringLiteral("انصراف")));
        await(std::move(asking));
        QVERIFY(!spOpenDialog());
        QVERIFY(!panel_->busy());

        spDropToast();
        await(StorageService::saveAdmin(PgTestServer::shared().settings(QStringLiteral("postgres"))));
        QCoro::Task<void> preparing = panel_->createUser();
        QTRY_VERIFY_WITH_TIMEOUT(spOpenDialog(), 15000);
        QVERIFY(!spOpenDialog()->findChild<QWidget*>(QStringLiteral("adminDialogBody")));
        QVERIFY(spDialogWith(QStringLiteral("استفاده از سرور")));
        QCOMPARE(spToastText(), QStringLiteral("دفتر روی سرور آماده است"));
        QVERIFY2(panel_->statusOk(), qPrintable(panel_->status().value_or(QString())));
        QVERIFY(spAnswer(QStringLiteral("بعداً")));
        await(std::move(preparing));
        QVERIFY(!spOpenDialog());
        QCOMPARE(StorageService::savedLogin(panel_->typedSettings(), kPhone), std::optional<QString>(kSpRight));
    }

    // The phone's login is on the server but no password here: cancel does
    // nothing, "enter it" opens the connection-password dialog, "make a new
    // one" gives the login a new password, stores it and offers to text it.
    void existingLoginWithNothingSaved() {
        makeLogin();
        const PgSettings admin = PgTestServer::shared().settings(QStringLiteral("postgres"));
        await(StorageService::saveAdmin(admin));
        showPanel();
        typeAddress(QStringLiteral("127.0.0.1"), server_.port);
        const QString keep = QStringLiteral("وارد کردن رمز اتصال");
        const QString fresh = QStringLiteral("رمز را ندارم؛ رمز تازه بساز");

        QCoro::Task<void> cancelled = panel_->createUser();
        QTRY_VERIFY_WITH_TIMEOUT(spDialogWith(keep), 15000);
        QVERIFY(spDialogButton(fresh)->property(AppDialogShell::kOwnColourProperty).toBool());
        QVERIFY(spAnswer(QStringLiteral("انصراف")));
        await(std::move(cancelled));
        QVERIFY(!spOpenDialog());
        QVERIFY(!panel_->busy());
        QVERIFY(!StorageService::savedLogin(panel_->typedSettings(), kPhone));

        // The existing password, typed into the dialog.
        QCoro::Task<void> entered = panel_->createUser();
        QTRY_VERIFY_WITH_TIMEOUT(spDialogWith(keep), 15000);
        QVERIFY(spAnswer(keep));
        QTRY_VERIFY(spDialogWith(QStringLiteral("ذخیره")));
        QVERIFY(!spOpenDialog()->findChild<QWidget*>(QStringLiteral("savedPasswordBox")));
        spTypeInDialog("loginDialogPassword", kSpRight);
        QVERIFY(spAnswer(QStringLiteral("ذخیره")));
        QTRY_VERIFY_WITH_TIMEOUT(spDialogWith(QStringLiteral("بعداً")), 15000);
        QVERIFY(panel_->statusOk());
        QVERIFY(spAnswer(QStringLiteral("بعداً")));
        await(std::move(entered));
        QCOMPARE(StorageService::savedLogin(panel_->typedSettings(), kPhone), std::optional<QString>(kSpRight));

        // Another account phone, whose login exists with a password lost:
        // a new one, then the SMS offer of a connection password.
        await(PgRoles::createAppUser(admin, QStringLiteral("postgres"), PgSettings::pgDatabaseFor(kSpFreshPhone),
                                     QStringLiteral("lost password"), kSpFreshPhone,
                                     PgSettings::pgUserFor(kSpFreshPhone)));
        LoopbackHttpServer service;
        QVERIFY(service.listening());
        service.answer(200, R"({"ok": true, "data": {"resendAfter": 60}})");
        useAccount(kSpFreshPhone, service.url(QStringLiteral("/tovinel/v1/")));
        QCOMPARE(panel_->phone(), kSpFreshPhone);
        const QString newPassword = QStringLiteral("new connection ۱۲");
        QCoro::Task<void> renewed = panel_->createUser();
        QTRY_VERIFY_WITH_TIMEOUT(spDialogWith(fresh), 15000);
        QVERIFY(spAnswer(fresh));
        QTRY_VERIFY(spDialogWith(QStringLiteral("ساختن")));
        spTypeInDialog("booksPasswordNew", newPassword);
        spTypeInDialog("booksPasswordRepeat", newPassword);
        QVERIFY(spAnswer(QStringLiteral("ساختن")));
        QTRY_VERIFY_WITH_TIMEOUT(spDialogWith(QStringLiteral("بعداً")), 15000);
        QVERIFY2(panel_->statusOk(), qPrintable(panel_->status().value_or(QString())));
        QVERIFY(spAnswer(QStringLiteral("بعداً")));
        QTRY_VERIFY(spDialogWith(QStringLiteral("پیامک شود")));
        QVERIFY(spAnswer(QStringLiteral("پیامک شود")));
        await(std::move(renewed));
        QCOMPARE(StorageService::savedLogin(panel_->typedSettings(), kSpFreshPhone),
                 std::optional<QString>(newPassword));
        QVERIFY(!await(PgRoles::test(server_.forPhone(kSpFreshPhone, newPassword))).isEmpty());
        QCOMPARE(service.requests().size(), std::size_t(1));
        QCOMPARE(Json::parse(service.requests().front().body.toStdString()),
                 Json({{"phone", kSpFreshPhone.toStdString()},
                       {"password", newPassword.toStdString()},
                       {"kind", "connection"}}));
        QCOMPARE(spToastText(), QStringLiteral("فرستاده شد"));
    }

    // The SMS offer: only with a stored account phone, shown with that
    // phone, sending the kind of password it was given.
    void smsOffer() {
        LoopbackHttpServer service;
        QVERIFY(service.listening());
        showPanel();
        await(panel_->offerSms(QStringLiteral("secret-pw-1")));
        QVERIFY(!spOpenDialog());
        QVERIFY(service.requests().empty());

        useAccount(kPhone, service.url(QStringLiteral("/tovinel/v1/")));
        struct Offer {
            const char* name;
            bool connection;
            QString press;
            QByteArray answer;
            const char* kind; // sent, of this kind; nullptr: nothing sent
            QString caption;
            QString text;
        };
        const QString books = QStringLiteral("رمز دفتر به ") + kPhone + QStringLiteral(" پیامک شد.");
        const QString connection = QStringLiteral("رمز اتصال به سرور به ") + kPhone + QStringLiteral(" پیامک شد.");
        const Offer offers[] = {
            {"books password", false, QStringLiteral("پیامک شود"), R"({"ok": true})", "books",
             QStringLiteral("فرستاده شد"), books},
            {"connection password", true, QStringLiteral("پیامک شود"), R"({"ok": true})", "connection",
             QStringLiteral("فرستاده شد"), connection},
            {"declined", false, QStringLiteral("نه، لازم نیست"), R"({"ok": true})", nullptr, QString(), QString()},
            {"refused by the service", true, QStringLiteral("پیامک شود"),
             R"({"ok": false, "error": {"code": "invalid_phone", "message": "  پیام خود سرور  "}})", "connection",
             QStringLiteral("فرستاده نشد"), QStringLiteral("پیام خود سرور")},
        };
        for (const Offer& offer : offers) {
            spDropToast();
            service.answer(offer.answer.contains("false") ? 400 : 200, offer.answer);
            const std::size_t sent = service.requests().size();
            QCoro::Task<void> offering = panel_->offerSms(QStringLiteral("secret-pw-1"), offer.connection);
            QTRY_VERIFY2(spDialogWith(offer.press), offer.name);
            QCOMPARE(spOpenDialog()->findChild<TextBlock*>(QStringLiteral("smsPhone"))->text(), kPhone);
            QVERIFY(spAnswer(offer.press));
            await(std::move(offering));
            QVERIFY2(!panel_->busy(), offer.name);
            QCOMPARE(spToastText(), offer.caption);
            if (GlassToast* toast = GlassToast::current()) QCOMPARE(toast->message(), offer.text);
            if (!offer.kind) {
                QVERIFY2(service.requests().size() == sent, offer.name);
                continue;
            }
            QVERIFY2(service.requests().size() == sent + 1, offer.name);
            const RecordedRequest& request = service.requests().back();
            QCOMPARE(request.path, QByteArray("/tovinel/v1/books/password-sms"));
            QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer session-token"));
            const Json body = Json::parse(request.body.toStdString());
            QCOMPARE(body.value("kind", std::string()), std::string(offer.kind));
            QCOMPARE(body.value("phone", std::string()), kPhone.toStdString());
            QCOMPARE(body.value("password", std::string()), std::string("secret-pw-1"));
        }
    }

    // Replacing the server's books asks a second, red question; cancelling
    // or dismissing it changes nothing; confirming backs up both books and
    // moves these onto the server. An empty address is this computer.
    void replacingTheServerBooks() {
        makeLogin();
        await(StorageService::saveLogin(server_, kPhone, kSpRight));
        putBooksOnTheServer();
        showPanel();
        typeAddress(QString(), server_.port);
        QCOMPARE(panel_->typedSettings().host, QStringLiteral("127.0.0.1"));
        const PgSettings before = StorageService::storageCTRL().settings();
        QVERIFY(before.port != server_.port);
        const QString replace = QStringLiteral("جایگزینی با اطلاعات فعلی");
        const QString yes = QStringLiteral("بله، جایگزین شود");
        for (const bool dismissed : {false, true}) {
            QCoro::Task<void> asking = panel_->switchStorage(StorageKind::postgres);
            QTRY_VERIFY_WITH_TIMEOUT(spDialogWith(replace), 15000);
            QVERIFY(spAnswer(replace));
            QTRY_VERIFY(spDialogWith(yes));
            QPushButton* confirm = spDialogButton(yes);
            QVERIFY(confirm->property(AppDialogShell::kOwnColourProperty).toBool());
            QVERIFY2(confirm->styleSheet().contains(QStringLiteral("background: #ffd32f2f")),
                     qPrintable(confirm->styleSheet()));
            if (dismissed) {
                spOpenDialog()->finish(std::nullopt);
                QCoreApplication::processEvents();
            } else {
                QVERIFY(spAnswer(QStringLiteral("انصراف")));
            }
            await(std::move(asking));
            QVERIFY(!spOpenDialog());
            QCOMPARE(StorageService::storageCTRL().kind(), StorageKind::files);
            QCOMPARE(StorageService::storageCTRL().settings(), before);
            QCOMPARE(backups_->made, 0);
            QVERIFY(!panel_->busy());
        }

        QCoro::Task<void> replacing = panel_->switchStorage(StorageKind::postgres);
        QTRY_VERIFY_WITH_TIMEOUT(spDialogWith(replace), 15000);
        QVERIFY(spAnswer(replace));
        QTRY_VERIFY(spDialogWith(yes));
        QVERIFY(spAnswer(yes));
        await(std::move(replacing));
        QCOMPARE(spToastText(), QStringLiteral("انجام شد"));
        QCOMPARE(StorageService::storageCTRL().kind(), StorageKind::postgres);
        QCOMPARE(StorageService::storageCTRL().settings().host, QStringLiteral("127.0.0.1"));
        QCOMPARE(StorageService::storageCTRL().settings().port, server_.port);
        // The books here and those on the server were both backed up.
        QCOMPARE(backups_->made, 2);
        QVERIFY(!panel_->busy());
    }

    // A switch whose reopening fails goes back to the kind and the server
    // stored before, pinned fingerprint included.
    void failedReopenRestoresTheSettings() {
        makeLogin();
        await(StorageService::saveLogin(server_, kPhone, kSpRight));
        PgSettings elsewhere;
        elsewhere.host = QStringLiteral("db.example.org");
        elsewhere.port = 5433;
        elsewhere.ssl = true;
        elsewhere.certSha256 = QStringLiteral("AB:CD:EF:01:23:45:67:89");
        await(StorageService::saveConfig(std::nullopt, elsewhere));
        showPanel();
        typeAddress(QStringLiteral("127.0.0.1"), server_.port);
        QVERIFY(!panel_->ssl());
        backups_->failRefreshes = 1;
        QCoro::Task<void> moving = panel_->switchStorage(StorageKind::postgres);
        QTRY_VERIFY_WITH_TIMEOUT(spDialogWith(QStringLiteral("انصراف")), 15000);
        // Whatever the server holds, nothing is carried.
        QVERIFY(spAnswer(QStringLiteral("استفاده از اطلاعات موجود")) || spAnswer(QStringLiteral("شروع با دفتر خالی")));
        await(std::move(moving));
        QCOMPARE(spToastText(), QStringLiteral("انتقال انجام نشد"));
        QCOMPARE(StorageService::storageCTRL().kind(), StorageKind::files);
        QCOMPARE(StorageService::storageCTRL().settings(), elsewhere);
        QVERIFY(!std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend));
        QVERIFY(Database::mainCTRL().store());
        QCOMPARE(backups_->refreshes, 2);
        QVERIFY(!panel_->busy());
    }

    // Books sealed with a password on the server: the switch asks for it; a
    // wrong one ends with the books password toast and changes nothing; the
    // right one opens them there.
    void sealedServerBooks() {
        const PgSettings admin = PgTestServer::shared().settings(QStringLiteral("postgres"));
        const QString connectionPassword = QStringLiteral("sealed 'login' ۷");
        const QString booksPassword = QStringLiteral("sealed-books-1");
        await(PgRoles::createAppUser(admin, QStringLiteral("postgres"), PgSettings::pgDatabaseFor(kSpSealedPhone),
                                     connectionPassword, kSpSealedPhone, PgSettings::pgUserFor(kSpSealedPhone)));
        await(StorageService::saveLogin(server_, kSpSealedPhone, connectionPassword));
        restartWith(kSpSealedPhone);
        await(StorageSwitch::switchStorage(true, nullptr, server_, StorageKind::postgres));
        await(StorageService::encrypt(booksPassword, false));
        QVERIFY(StorageService::storageCTRL().encrypted());
        await(StorageSwitch::switchStorage(false, nullptr, std::nullopt, StorageKind::files));
        await(StorageService::saveConfig(std::nullopt, PgSettings()));
        // A later start: the key was not kept.
        restartWith(kSpSealedPhone);
        backups_->made = 0;
        showPanel();
        typeAddress(QStringLiteral("127.0.0.1"), server_.port);
        const PgSettings before = StorageService::storageCTRL().settings();

        QCoro::Task<void> wrong = panel_->switchStorage(StorageKind::postgres);
        QTRY_VERIFY_WITH_TIMEOUT(spDialogWith(QStringLiteral("باز کردن")), 15000);
        spTypeInDialog("booksPasswordNew", QStringLiteral("not-the-password"));
        QVERIFY(spAnswer(QStringLiteral("باز کردن")));
        await(std::move(wrong));
        QVERIFY(!spOpenDialog());
        QCOMPARE(spToastText(), QStringLiteral("رمز دفتر"));
        QCOMPARE(StorageService::storageCTRL().kind(), StorageKind::files);
        QCOMPARE(StorageService::storageCTRL().settings(), before);
        QCOMPARE(backups_->made, 0);
        QVERIFY(!panel_->busy());

        QCoro::Task<void> right = panel_->switchStorage(StorageKind::postgres);
        QTRY_VERIFY_WITH_TIMEOUT(spDialogWith(QStringLiteral("باز کردن")), 15000);
        spTypeInDialog("booksPasswordNew", booksPassword);
        QVERIFY(spAnswer(QStringLiteral("باز کردن")));
        QTRY_VERIFY_WITH_TIMEOUT(spDialogWith(QStringLiteral("استفاده از اطلاعات موجود")), 15000);
        QVERIFY(spAnswer(QStringLiteral("استفاده از اطلاعات موجود")));
        await(std::move(right));
        QCOMPARE(spToastText(), QStringLiteral("انجام شد"));
        QCOMPARE(StorageService::storageCTRL().kind(), StorageKind::postgres);
        QVERIFY(StorageService::storageCTRL().encrypted());
        QCOMPARE(Database::mainCTRL().phone(), kSpSealedPhone);
    }

    // The panel on files and on the server, and the connection dialog, in
    // both themes.
    void screens() {
        makeLogin();
        QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/gallery")};
        if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
        for (const QString& folder : folders) QVERIFY(QDir().mkpath(folder));
        const auto save = [&](const QImage& image, const QString& name, bool dark) {
            for (const QString& folder : folders)
                QVERIFY(image.save(folder + QLatin1Char('/') + name +
                                   (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        };
        window_->resize(1000, 1500);
        for (const bool dark : {false, true}) {
            AppTheme::setDarkMode(dark);
            nav_->push(new StoragePage::Page);
            QCoreApplication::processEvents();
            save(window_->grab().toImage(), QStringLiteral("storage-panel-files"), dark);
            nav_->pop();
            QCoro::Task<void> dialog = StoragePage::showDialog(window_);
            QTRY_VERIFY(spOpenDialog());
            QCoreApplication::processEvents();
            save(window_->grab().toImage(), QStringLiteral("storage-connection-dialog"), dark);
            QVERIFY(spAnswer(QStringLiteral("ذخیره و تلاش دوباره")));
            await(std::move(dialog));
        }
        AppTheme::setDarkMode(false);
        await(StorageService::saveLogin(server_, kPhone, kSpRight));
        await(StorageSwitch::switchStorage(true, nullptr, server_, StorageKind::postgres));
        for (const bool dark : {false, true}) {
            AppTheme::setDarkMode(dark);
            nav_->push(new StoragePage::Page);
            QCoreApplication::processEvents();
            save(window_->grab().toImage(), QStringLiteral("storage-panel-server"), dark);
            // The server card at a common laptop's size, its login block and buttons whole.
            window_->resize(1200, 800);
            QCoreApplication::processEvents();
            save(window_->grab().toImage(), QStringLiteral("storage-panel-server-laptop"), dark);
            window_->resize(1000, 1500);
            nav_->pop();
        }
        // Back to the files, which hold books: how to go on, each choice whole.
        window_->resize(1200, 800);
        for (const bool dark : {false, true}) {
            AppTheme::setDarkMode(dark);
            QCoro::Task<void> back = showPanel()->switchStorage(StorageKind::files);
            QTRY_VERIFY_WITH_TIMEOUT(spDialogWith(QStringLiteral("استفاده از اطلاعات موجود")), 15000);
            QCoreApplication::processEvents();
            save(spOpenDialog()->grab().toImage(), QStringLiteral("storage-continue-dialog"), dark);
            QVERIFY(spAnswer(QStringLiteral("انصراف")));
            await(std::move(back));
            nav_->pop();
        }
        AppTheme::setDarkMode(false);
    }
};

QTEST_MAIN(StoragePanelTest)
#include "StoragePanelTest.moc"
