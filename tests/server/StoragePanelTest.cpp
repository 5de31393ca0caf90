// The storage panel against a real PostgreSQL server: the form's rules, the
// connection password, switching the books and who may do what.
#include "auth/AccountService.h"
#include "auth/UserService.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/StorageSwitch.h"
#include "platform/Folders.h"
#include "server/PgRoles.h"
#include "server/PgServerAccess.h"
#include "server/testing/PgTestServer.h"
#include "server/ui/ServerConnectionForm.h"
#include "server/ui/StoragePage.h"
#include "server/ui/StoragePanel.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "support/TestPhone.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

const QString kSpRight = QStringLiteral("right 'pw' رمز");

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

class SpBackups final : public SwitchBackups {
  public:
    SpBackups() { SwitchBackups::install(this); }
    ~SpBackups() override { SwitchBackups::install(nullptr); }
    QCoro::Task<void> preConvertBackup(std::shared_ptr<SliceBackend>) override {
        ++made;
        co_return;
    }
    QCoro::Task<void> refreshAllSections() override { co_return; }
    int made = 0;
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

  private slots:
    void initTestCase() {
        AppFonts::load();
        StoragePage::install();
        ServerAccess::install(&access_);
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
            nav_->pop();
        }
        AppTheme::setDarkMode(false);
    }
};

QTEST_MAIN(StoragePanelTest)
#include "StoragePanelTest.moc"
