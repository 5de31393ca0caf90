// The PostgreSQL setup wizard and the server card's scan and install rows,
// real widgets offscreen: the wizard's buttons in each state of its job, a
// cancelled download, a picked installer, closing while it prepares; the
// scan's found servers in the form and as chips. Network only on 127.0.0.1.
#include "auth/AccountService.h"
#include "auth/UserService.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "platform/Folders.h"
#include "platform/testing/FakeElevatedRun.h"
#include "platform/testing/FakeFileChooser.h"
#include "platform/testing/FakeHostSystem.h"
#include "platform/testing/FakeNetworkInterfaces.h"
#include "server/PgSetupJob.h"
#include "server/ui/PgSetupWizard.h"
#include "server/ui/StoragePanel.h"
#include "storage/StorageService.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestPhone.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/Glyphs.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

AppDialogWindow* pswOpenDialog() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(top); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

PgSetupWizard* pswWizard() {
    AppDialogWindow* dialog = pswOpenDialog();
    return dialog ? dialog->findChild<PgSetupWizard*>() : nullptr;
}

// The buttons shown in the wizard's action row, in order: "label" or
// "label (off)" for a disabled one.
QStringList pswActions(PgSetupWizard* wizard) {
    QStringList out;
    for (QPushButton* button : wizard->actionBox()->findChildren<QPushButton*>())
        if (!button->isHidden())
            out << button->text() + (button->isEnabled() ? QString() : QStringLiteral(" (off)"));
    return out;
}

QPushButton* pswButton(PgSetupWizard* wizard, const QString& label) {
    for (QPushButton* button : wizard->actionBox()->findChildren<QPushButton*>())
        if (!button->isHidden() && button->text() == label) return button;
    return nullptr;
}

// An HTTP server that answers HEAD with a length and GET with that many
// bytes sent slowly, a block at a time, so a download stays running.
class PswTrickle final : public QObject {
  public:
    PswTrickle() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequest(socket); });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int blocksSent = 0;

  private:
    void onRequest(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        const bool head = request.startsWith("HEAD");
        socket->write("HTTP/1.1 200 OK\r\ncontent-length: " + QByteArray::number(kTotal) + "\r\nconnection: close\r\n\r\n");
        if (head) {
            socket->disconnectFromHost();
            return;
        }
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket] {
            if (socket->state() != QAbstractSocket::ConnectedState) return;
            socket->write(QByteArray(4096, 'x'));
            ++blocksSent;
        });
        timer->start(20);
    }
    static constexpr qint64 kTotal = 400LL * 1024 * 1024;
    QTcpServer m_server;
};

// A PostgreSQL stand-in: answers the SSLRequest with "N".
class PswPgStandIn final : public QObject {
  public:
    PswPgStandIn() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("N");
                });
            }
        });
    }
    int port() const { return m_server.serverPort(); }

  private:
    QTcpServer m_server;
};

int pswFreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class PgSetupWizardTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<FixedFolders> folders_;
    std::unique_ptr<LoopbackHttpServer> releases_, digests_;
    std::unique_ptr<PswTrickle> vendor_;
    QWidget* window_ = nullptr;
    Navigator* nav_ = nullptr;
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/gallery")};

    PgSetupJob::AskLogin noLogin() {
        return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    }
    void save(QWidget* widget, const QString& name, bool dark) {
        const QImage image = widget->grab().toImage();
        for (const QString& folder : std::as_const(folders))
            QVERIFY(image.save(folder + QLatin1Char('/') + name +
                               (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
    }

  private slots:
    void initTestCase() {
        AppFonts::load();
        if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
        for (const QString& folder : std::as_const(folders)) QVERIFY(QDir().mkpath(folder));
    }

    void init() {
        tmp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp_->isValid());
        folders_ = std::make_unique<FixedFolders>(tmp_->path());
        Folders::install(folders_.get());
        // Option folders only ever in this test's own folder.
        PgInstaller::optionFolderRoot() = tmp_->path();
        BooksRun::registerControllers();
        ControllerRegistry::make<AccountController>();
        await(StorageService::loadConfig(await(Database::resolveDbPath())));
        await(Database::databaseInit(kPhone));
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));

        const int free = pswFreePort();
        PgSetup::Limits& limits = PgSetup::limits();
        limits = PgSetup::Limits{};
        limits.existingPorts = {free};
        limits.firstPort = free;
        limits.lastPort = free;
        limits.firstProbeMs = 300;
        releases_ = std::make_unique<LoopbackHttpServer>();
        releases_->answer(200, R"([{"major":17,"latestMinor":2}])");
        digests_ = std::make_unique<LoopbackHttpServer>();
        // Listed, so the download starts; its digest is never reached.
        digests_->answer(200, QByteArray(64, '0') + "  postgresql-17.2-8-windows-x64.exe\n");
        vendor_ = std::make_unique<PswTrickle>();
        PgInstaller::endpoints() = {releases_->url(QStringLiteral("/versions.json")), vendor_->url(),
                                    digests_->url(QStringLiteral("/sums.txt"))};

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
        while (AppDialogWindow* dialog = pswOpenDialog()) dialog->finish(std::nullopt), QCoreApplication::processEvents();
        delete window_;
        window_ = nullptr;
        StoragePanel::scanProber() = {};
        PgSetup::limits() = PgSetup::Limits{};
        PgInstaller::limits() = PgInstaller::Limits{};
        vendor_.reset();
        releases_.reset();
        digests_.reset();
        UserService::resetForTests();
        BooksRun::forget();
        PgInstaller::optionFolderRoot().clear();
        Folders::install(nullptr);
        folders_.reset();
        tmp_.reset();
    }

    // A fresh computer: ready to download; while the download runs only
    // "لغو دانلود" stands beside the disabled main button; cancelling fails
    // the download step and brings back the file, cancel and retry buttons.
    void cancelledDownload() {
        FakeElevatedRun runner;
        QCoro::Task<std::optional<PgSetupResult>> shown =
            showPgSetupWizard(window_, noLogin(), QStringLiteral("postgres"), kPhone);
        QTRY_VERIFY(pswWizard());
        PgSetupWizard* wizard = pswWizard();
        QTRY_VERIFY_WITH_TIMEOUT(wizard->job().ready(), 15000);
        QCOMPARE(pswActions(wizard), (QStringList{QStringLiteral("نصب از فایل دانلودشده"), QStringLiteral("انصراف"),
                                                 QStringLiteral("دانلود و نصب")}));
        QVERIFY(!wizard->findChild<QWidget*>(QStringLiteral("errorBox"))->isVisibleTo(wizard));
        QVERIFY(wizard->findChild<QWidget*>(QStringLiteral("logSection"))->isVisibleTo(wizard));

        pswButton(wizard, QStringLiteral("دانلود و نصب"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(vendor_->blocksSent > 3, 15000);
        QTRY_VERIFY(wizard->job().state(PgSetupStep::download).progress.value_or(0) > 0);
        QCOMPARE(pswActions(wizard), (QStringList{QStringLiteral("لغو دانلود"), QStringLiteral("دانلود و نصب (off)")}));
        for (const bool dark : {false, true}) {
            AppTheme::setDarkMode(dark);
            QCoreApplication::processEvents();
            save(pswOpenDialog(), QStringLiteral("pg-setup-wizard-downloading"), dark);
        }
        AppTheme::setDarkMode(false);

        pswButton(wizard, QStringLiteral("لغو دانلود"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->job().busy, 15000);
        QCOMPARE(wizard->job().state(PgSetupStep::download).status, StepStatus::failed);
        QCOMPARE(wizard->job().state(PgSetupStep::download).detail, QStringLiteral("دانلود لغو شد."));
        QCOMPARE(wizard->findChild<TextBlock*>(QStringLiteral("errorText"))->text(), QStringLiteral("دانلود لغو شد."));
        QVERIFY(wizard->findChild<QWidget*>(QStringLiteral("errorHint"))->isVisibleTo(wizard));
        QCOMPARE(pswActions(wizard), (QStringList{QStringLiteral("نصب از فایل دانلودشده"), QStringLiteral("انصراف"),
                                                 QStringLiteral("تلاش دوباره")}));
        QVERIFY(runner.calls.isEmpty());
        QVERIFY(!QFileInfo::exists(PgInstaller::pgDownloadsDir() +
                                   QStringLiteral("/postgresql-17.2-8-windows-x64.exe.part")));
        pswButton(wizard, QStringLiteral("انصراف"))->click();
        QVERIFY(!await(std::move(shown)));
    }

    // A picked installer: the version step is skipped and the main button
    // reads "نصب"; while it installs only a disabled "انصراف" stands; a
    // failure offers a retry without the download page's hint.
    void pickedFileInstalls() {
        FakeFileChooser chooser(tmp_->path() + QStringLiteral("\\Downloads\\postgresql-16.4-1-windows-x64.exe"));
        QStringList during;
        FakeElevatedRun runner([&during](const QString&, const QStringList&) {
            during = pswActions(pswWizard());
            return FakeElevatedRun::exited(3);
        });
        releases_->answer(500, "");
        QCoro::Task<std::optional<PgSetupResult>> shown =
            showPgSetupWizard(window_, noLogin(), QStringLiteral("postgres"), kPhone);
        QTRY_VERIFY(pswWizard());
        PgSetupWizard* wizard = pswWizard();
        // No internet: the version step fails with the hint to the download page.
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->job().error.isEmpty(), 15000);
        QCOMPARE(wizard->job().state(PgSetupStep::version).status, StepStatus::failed);
        QVERIFY(wizard->findChild<QWidget*>(QStringLiteral("errorHint"))->isVisibleTo(wizard));
        QVERIFY(wizard->findChild<TextBlock*>(QStringLiteral("errorHint"))
                    ->text()
                    .contains(PgInstaller::releaseSiteName() + QStringLiteral("/download/windows")));
        QCOMPARE(pswActions(wizard), (QStringList{QStringLiteral("نصب از فایل دانلودشده"), QStringLiteral("انصراف"),
                                                 QStringLiteral("تلاش دوباره")}));

        pswButton(wizard, QStringLiteral("نصب از فایل دانلودشده"))->click();
        QCOMPARE(chooser.asked.size(), 1);
        QCOMPARE(chooser.asked[0].title, QStringLiteral("انتخاب فایل نصب PostgreSQL"));
        QCOMPARE(chooser.asked[0].extension, QStringLiteral("exe"));
        QTRY_VERIFY_WITH_TIMEOUT(wizard->job().ready(), 15000);
        QCOMPARE(wizard->job().state(PgSetupStep::version).status, StepStatus::skipped);
        QCOMPARE(wizard->job().state(PgSetupStep::version).detail,
                 QStringLiteral("فایل انتخاب‌شده: ") + QChar(0x2066) +
                     QStringLiteral("postgresql-16.4-1-windows-x64.exe") + QChar(0x2069));
        QVERIFY(!wizard->findChild<QWidget*>(QStringLiteral("errorBox"))->isVisibleTo(wizard));
        QCOMPARE(pswActions(wizard), (QStringList{QStringLiteral("نصب از فایل دانلودشده"), QStringLiteral("انصراف"),
                                                 QStringLiteral("نصب")}));

        pswButton(wizard, QStringLiteral("نصب"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->job().busy && !wizard->job().error.isEmpty(), 15000);
        QCOMPARE(during, (QStringList{QStringLiteral("انصراف (off)"), QStringLiteral("نصب (off)")}));
        QCOMPARE(wizard->job().state(PgSetupStep::install).status, StepStatus::failed);
        QVERIFY(!wizard->findChild<QWidget*>(QStringLiteral("errorHint"))->isVisibleTo(wizard));
        QCOMPARE(pswActions(wizard), (QStringList{QStringLiteral("نصب از فایل دانلودشده"), QStringLiteral("انصراف"),
                                                 QStringLiteral("تلاش دوباره")}));
        // The retry prepares again and installs again.
        pswButton(wizard, QStringLiteral("تلاش دوباره"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(runner.calls.size(), 2, 15000);
        QTRY_VERIFY(!wizard->job().busy);
        pswButton(wizard, QStringLiteral("انصراف"))->click();
        QVERIFY(!await(std::move(shown)));
    }

    // A server already running here: the note and "استفاده از همین سرور",
    // which hands its port back, not installed.
    void existingServerIsUsed() {
        PswPgStandIn standIn;
        PgSetup::limits().existingPorts = {PgSetup::limits().firstPort, standIn.port()};
        FakeElevatedRun runner;
        QCoro::Task<std::optional<PgSetupResult>> shown =
            showPgSetupWizard(window_, noLogin(), QStringLiteral("postgres"), kPhone);
        QTRY_VERIFY(pswWizard());
        PgSetupWizard* wizard = pswWizard();
        QTRY_VERIFY_WITH_TIMEOUT(wizard->job().existing.has_value(), 15000);
        QVERIFY(wizard->findChild<QWidget*>(QStringLiteral("existingNote"))->isVisibleTo(wizard));
        QCOMPARE(pswActions(wizard), (QStringList{QStringLiteral("انصراف"), QStringLiteral("استفاده از همین سرور")}));
        pswButton(wizard, QStringLiteral("استفاده از همین سرور"))->click();
        const std::optional<PgSetupResult> result = await(std::move(shown));
        QVERIFY(result);
        QVERIFY(!result->installed);
        QCOMPARE(result->settings.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(result->settings.port, standIn.port());
        QVERIFY(!result->settings.ssl);
    }

    // Whether PostgreSQL can be installed here is the platform's answer (its
    // elevated run). Where it cannot, the storage card and the wizard say so
    // before anything else, promise no download or install, tell how to
    // install it with the system's own tools, and only look for a server
    // running here. The check names the system and its processor in Latin.
    void whatTheSystemAllows_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("cpu");
        QTest::addColumn<bool>("possible");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("command");
        const auto id = [](const char* text) { return QChar(0x2066) + QString::fromUtf8(text) + QChar(0x2069); };
        QTest::newRow("linux") << int(HostSystem::Kind::gnuLinux) << "x86_64" << false
                               << QStringLiteral("لینوکس — ") + id("x86-64 (64-bit)")
                               << id("sudo apt install postgresql");
        QTest::newRow("mac arm") << int(HostSystem::Kind::mac) << "arm64" << false
                                 << QStringLiteral("مک — ") + id("ARM64") << id("brew install postgresql");
        QTest::newRow("installer runs") << int(HostSystem::Kind::gnuLinux) << "x86_64" << true
                                        << QStringLiteral("لینوکس — ") + id("x86-64 (64-bit)") << QString();
    }
    void whatTheSystemAllows() {
        QFETCH(int, kind);
        QFETCH(QString, cpu);
        QFETCH(bool, possible);
        QFETCH(QString, shown);
        QFETCH(QString, command);
        FakeHostSystem system(HostSystem::Kind(kind), cpu);
        FakeElevatedRun runner;
        runner.possible = possible;

        // The storage card's row.
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* panel = new StoragePanel(false);
        column->addWidget(panel);
        nav_->push(page);
        QCoreApplication::processEvents();
        auto* note = panel->findChild<TextBlock*>(QStringLiteral("installNote"));
        auto* install = panel->findChild<QPushButton*>(QStringLiteral("installPostgres"));
        QVERIFY(note && install);
        if (possible) {
            QCOMPARE(install->text(), QStringLiteral("نصب PostgreSQL روی این کامپیوتر"));
            QVERIFY(note->text().contains(QStringLiteral("دانلود و نصب می‌کند")));
        } else {
            QCOMPARE(install->text(), QStringLiteral("یافتن PostgreSQL روی این کامپیوتر"));
            QVERIFY2(note->text().startsWith(ElevatedRun::notAvailableText()), qPrintable(note->text()));
            QVERIFY2(note->text().contains(command), qPrintable(note->text()));
            QVERIFY2(!note->text().contains(QStringLiteral("دانلود")), qPrintable(note->text()));
        }

        // The wizard the row opens.
        install->click();
        QTRY_VERIFY(pswWizard());
        PgSetupWizard* wizard = pswWizard();
        const QString intro = wizard->findChild<TextBlock*>(QStringLiteral("wizardIntro"))->text();
        QTRY_VERIFY_WITH_TIMEOUT(!wizard->job().busy && wizard->job().state(PgSetupStep::check).status == StepStatus::done,
                                 15000);
        QCOMPARE(wizard->job().log.value(0), QStringLiteral("System: ") + shown);
        QVERIFY(wizard->job().state(PgSetupStep::check).detail.startsWith(shown));
        QVERIFY(wizard->job().error.isEmpty());
        QStringList rows;
        for (_StepTile* tile : wizard->findChildren<_StepTile*>())
            if (tile->isVisibleTo(wizard)) rows << PgSetup::stepLabel(tile->step());
        if (possible) {
            QVERIFY(intro.contains(QStringLiteral("دانلود و نصب")));
            QCOMPARE(rows.size(), 6);
            QVERIFY(!wizard->findChild<QWidget*>(QStringLiteral("manualNote")));
            QTRY_COMPARE(pswActions(wizard), (QStringList{QStringLiteral("نصب از فایل دانلودشده"),
                                                          QStringLiteral("انصراف"), QStringLiteral("دانلود و نصب")}));
        } else {
            QVERIFY2(intro.startsWith(ElevatedRun::notAvailableText()), qPrintable(intro));
            QVERIFY2(!intro.contains(QStringLiteral("دانلود")), qPrintable(intro));
            QCOMPARE(rows, QStringList{PgSetup::stepLabel(PgSetupStep::check)});
            QVERIFY(wizard->job().state(PgSetupStep::check).detail.contains(QStringLiteral("پیدا نشد")));
            QVERIFY(!wizard->job().log.join(QLatin1Char('\n')).contains(QStringLiteral("ویندوز")));
            QVERIFY(wizard->findChild<QWidget*>(QStringLiteral("manualNote"))->isVisibleTo(wizard));
            QVERIFY(wizard->findChild<TextBlock*>(QStringLiteral("manualText"))->text().contains(command));
            QCOMPARE(pswActions(wizard), (QStringList{QStringLiteral("انصراف"), QStringLiteral("جستجوی دوباره")}));
            QVERIFY(!wizard->findChild<QWidget*>(QStringLiteral("errorBox"))->isVisibleTo(wizard));
            // A server started meanwhile is found by looking again.
            PswPgStandIn standIn;
            PgSetup::limits().existingPorts = {standIn.port()};
            pswButton(wizard, QStringLiteral("جستجوی دوباره"))->click();
            QTRY_VERIFY_WITH_TIMEOUT(wizard->job().existing.has_value(), 15000);
            QVERIFY(!wizard->findChild<QWidget*>(QStringLiteral("manualNote"))->isVisibleTo(wizard));
            QCOMPARE(pswActions(wizard), (QStringList{QStringLiteral("انصراف"), QStringLiteral("استفاده از همین سرور")}));
        }
        QVERIFY(runner.calls.isEmpty());
        pswButton(wizard, QStringLiteral("انصراف"))->click();
        QTRY_VERIFY(!pswWizard());
    }

    // Someone who is not an administrator has no «ساختن دفتر روی سرور»: the
    // found server's note does not send them there, and «استفاده از همین
    // سرور» puts its address into the form and says what comes next.
    void aFoundServerForSomeoneNotAnAdministrator() {
        Json user = Json::object();
        user["Tag"] = "USR_u";
        user["Username"] = "u";
        user["IsAdmin"] = false;
        user["IsActive"] = true;
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), true));
        Database::usersCTRL().setCurrentUser(user);
        QVERIFY(!UserService::isAdmin());
        PswPgStandIn standIn;
        PgSetup::limits().existingPorts = {standIn.port()};
        FakeElevatedRun runner;
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* panel = new StoragePanel(false);
        column->addWidget(panel);
        nav_->push(page);
        QCoreApplication::processEvents();
        auto* install = panel->findChild<QPushButton*>(QStringLiteral("installPostgres"));
        QVERIFY(install);
        install->click();
        QTRY_VERIFY(pswWizard());
        PgSetupWizard* wizard = pswWizard();
        QTRY_VERIFY_WITH_TIMEOUT(wizard->job().existing.has_value(), 15000);
        const QString note = wizard->findChild<TextBlock*>(QStringLiteral("existingText"))->text();
        QVERIFY2(!note.contains(QStringLiteral("«ساختن دفتر روی سرور»")), qPrintable(note));
        QVERIFY2(note.contains(QStringLiteral("«اتصال»")), qPrintable(note));
        pswButton(wizard, QStringLiteral("استفاده از همین سرور"))->click();
        QTRY_VERIFY(!pswOpenDialog());
        QTRY_COMPARE(panel->findChild<QLineEdit*>(QStringLiteral("serverPort"))->text(), QString::number(standIn.port()));
        QTRY_VERIFY(GlassToast::current());
        QCOMPARE(GlassToast::current()->caption(), QStringLiteral("نشانی سرور وارد شد"));
        delete GlassToast::current();
    }

    // Closing while the release list is awaited: nothing is returned, and
    // the job, let go, ends in the background without the window.
    void closingWhilePreparing() {
        FakeElevatedRun runner;
        releases_->stayMute();
        PgInstaller::limits().releaseList = std::chrono::milliseconds(1500);
        QCoro::Task<std::optional<PgSetupResult>> shown =
            showPgSetupWizard(window_, noLogin(), QStringLiteral("postgres"), kPhone);
        QTRY_VERIFY(pswWizard());
        PgSetupWizard* wizard = pswWizard();
        QTRY_COMPARE_WITH_TIMEOUT(wizard->job().state(PgSetupStep::version).status, StepStatus::running, 15000);
        const std::weak_ptr<PgSetupJob> job = wizard->job().weak_from_this();
        QVERIFY(pswButton(wizard, QStringLiteral("انصراف"))->isEnabled());
        pswButton(wizard, QStringLiteral("انصراف"))->click();
        QVERIFY(!await(std::move(shown)));
        QTRY_VERIFY(job.expired() || job.lock()->disposed());
        QTRY_VERIFY_WITH_TIMEOUT(job.expired(), 15000);
    }

    // The technical log is absent until its first line.
    void logSectionFollowsTheLog() {
        FakeElevatedRun runner;
        auto job = std::make_shared<PgSetupJob>(noLogin(), QStringLiteral("postgres"), kPhone);
        PgSetupWizard wizard(job);
        QVERIFY(!wizard.findChild<QWidget*>(QStringLiteral("logSection"))->isVisibleTo(&wizard));
        job->_log(QStringLiteral("System: ویندوز"));
        QVERIFY(wizard.findChild<QWidget*>(QStringLiteral("logSection"))->isVisibleTo(&wizard));
        QCOMPARE(pswActions(&wizard), (QStringList{QStringLiteral("نصب از فایل دانلودشده"), QStringLiteral("انصراف"),
                                                  QStringLiteral("دانلود و نصب (off)")}));
    }

    // The wizard fresh, failed and finished, in both themes.
    void screens() {
        struct Shot {
            QString name;
            std::function<void(PgSetupJob&)> set;
            bool installs = true;
        };
        FakeElevatedRun runner; // the installer's system
        const QList<Shot> shots{
            {QStringLiteral("pg-setup-wizard-fresh"),
             [](PgSetupJob& job) {
                 job._set(PgSetupStep::check, StepStatus::done, QStringLiteral("ویندوز — x86-64 (64-bit)"));
                 job.package = PgInstaller::PgPackage{QStringLiteral("17.2"),
                                                      QStringLiteral("https://get.enterprisedb.com/postgresql/"
                                                                     "postgresql-17.2-1-windows-x64.exe"),
                                                      380'000'000};
                 job._set(PgSetupStep::version, StepStatus::done,
                          QStringLiteral("PostgreSQL 17.2 — 362.4 مگابایت\npostgresql-17.2-1-windows-x64.exe"));
                 job._log(QStringLiteral("System: ویندوز — x86-64 (64-bit)"));
             }},
            {QStringLiteral("pg-setup-wizard-failed"),
             [](PgSetupJob& job) {
                 job._set(PgSetupStep::check, StepStatus::done, QStringLiteral("ویندوز — x86-64 (64-bit)"));
                 job._set(PgSetupStep::version, StepStatus::running, QString());
                 job._fail(std::make_exception_ptr(PgInstaller::PgNetworkError(
                     QStringLiteral("https://www.postgresql.org/versions.json: connection refused"))));
             }},
            {QStringLiteral("pg-setup-wizard-finished"),
             [](PgSetupJob& job) {
                 job.package = PgInstaller::PgPackage{QStringLiteral("17.2"), QString(), 0};
                 const QList<QPair<PgSetupStep, QString>> done{
                     {PgSetupStep::check, QStringLiteral("ویندوز — x86-64 (64-bit)")},
                     {PgSetupStep::version, QStringLiteral("PostgreSQL 17.2\npostgresql-17.2-1-windows-x64.exe")},
                     {PgSetupStep::download, QStringLiteral("postgresql-17.2-1-windows-x64.exe — 362.4 مگابایت")},
                     {PgSetupStep::install, QStringLiteral("PostgreSQL 17.2 نصب شد.")},
                     {PgSetupStep::start, QStringLiteral("سرور روی پورت 5432 روشن است.")},
                     {PgSetupStep::account, QStringLiteral("توینل آماده است — PostgreSQL 17.2 روی 127.0.0.1:5432")}};
                 for (const auto& [step, text] : done) job._set(step, StepStatus::done, text);
                 job.finished = true;
                 job._log(QStringLiteral("Installer: https://get.enterprisedb.com/postgresql/postgresql-17.2-1-"
                                         "windows-x64.exe"));
             }},
            {QStringLiteral("pg-setup-wizard-elsewhere"),
             [](PgSetupJob& job) {
                 job._set(PgSetupStep::check, StepStatus::done,
                          QStringLiteral("لینوکس — ") + ElementStyle::isolatedLtr(QStringLiteral("x86-64 (64-bit)")) +
                              QStringLiteral("\nPostgreSQL روشنی روی این کامپیوتر پیدا نشد (پورت ") +
                              ElementStyle::isolatedLtr(QStringLiteral("5432")) + QStringLiteral(" و ") +
                              ElementStyle::isolatedLtr(QStringLiteral("5433")) + QStringLiteral(")."));
             },
             false},
        };
        for (const Shot& shot : shots) {
            for (const bool dark : {false, true}) {
                AppTheme::setDarkMode(dark);
                runner.possible = shot.installs;
                auto job = std::make_shared<PgSetupJob>(noLogin(), QStringLiteral("postgres"), kPhone);
                auto* wizard = new PgSetupWizard(job);
                AppDialogShellOptions options;
                options.actions = QList<QWidget*>{wizard->actionBox()};
                options.maxWidth = 560;
                auto* shell = new AppDialogShell(Glyphs::database, QStringLiteral("نصب PostgreSQL روی این کامپیوتر"),
                                                 AppTheme::current().primary(), wizard, options);
                auto* dialog = new AppDialogWindow(window_, shell);
                QCoro::Task<std::optional<QVariant>> run = AppDialogWindow::run(dialog);
                QTRY_VERIFY(pswOpenDialog());
                shot.set(*job);
                if (auto* toggle = wizard->findChild<QPushButton*>(QStringLiteral("logToggle")))
                    toggle->setChecked(shot.name.endsWith(QLatin1String("failed")));
                QCoreApplication::processEvents();
                save(dialog, shot.name, dark);
                dialog->finish(std::nullopt);
                await(std::move(run));
            }
        }
        AppTheme::setDarkMode(false);
    }

    // The scan: the first find goes into the form with its own SSL answer,
    // later ones only add chips; a scan that finds nothing says so.
    void scanFillsTheForm_data() {
        QTest::addColumn<QStringList>("answering"); // "host:port:S|N"
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("ssl");
        QTest::newRow("here first") << QStringList{"127.0.0.1:5433:N", "192.168.7.5:5432:S", "192.168.7.20:5432:N"}
                                    << "127.0.0.1" << 5433 << false;
        QTest::newRow("network first") << QStringList{"192.168.7.5:5432:S", "192.168.7.20:5433:N"} << "192.168.7.5"
                                       << 5432 << true;
        QTest::newRow("nothing") << QStringList{} << "10.1.1.1" << 6000 << true;
    }
    void scanFillsTheForm() {
        QFETCH(QStringList, answering);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, ssl);
        FakeNetworkInterfaces interfaces({FakeNetworkInterfaces::with(QStringLiteral("eth0"), {"192.168.7.20"})});
        QStringList probed;
        StoragePanel::scanProber() = [answering, &probed](QString h, int p, bool local,
                                                          int) -> QCoro::Task<std::optional<FoundPgServer>> {
            probed << h;
            std::optional<FoundPgServer> found;
            for (const QString& a : answering) {
                const QStringList parts = a.split(u':');
                if (parts[0] == h && parts[1].toInt() == p)
                    found = FoundPgServer{h, p, local, parts[2] == QLatin1String("S")};
            }
            co_return found;
        };
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        auto* panel = new StoragePanel(true);
        column->addWidget(panel);
        nav_->push(page);
        QCoreApplication::processEvents();
        auto* hostField = panel->findChild<QLineEdit*>(QStringLiteral("serverHost"));
        auto* portField = panel->findChild<QLineEdit*>(QStringLiteral("serverPort"));
        hostField->setText(QStringLiteral("10.1.1.1"));
        portField->setText(QStringLiteral("6000"));
        QVERIFY(panel->ssl());
        QVERIFY(!panel->findChild<QWidget*>(QStringLiteral("noServerFound"))->isVisibleTo(panel));

        await(panel->scan());
        QCoreApplication::processEvents();
        QVERIFY(!panel->scanning());
        QCOMPARE(panel->scanProgress(), 1.0);
        QVERIFY(std::all_of(probed.begin(), probed.end(), [](const QString& h) {
            return h == QLatin1String("127.0.0.1") || h.startsWith(QLatin1String("192.168.7."));
        }));
        QCOMPARE(hostField->text(), host);
        QCOMPARE(portField->text(), QString::number(port));
        QCOMPARE(panel->ssl(), ssl);
        const QList<QPushButton*> chips = panel->findChildren<QPushButton*>(QStringLiteral("serverChip"));
        QList<QPushButton*> shown;
        for (QPushButton* chip : chips)
            if (!chip->isHidden()) shown << chip;
        QCOMPARE(shown.size(), answering.size());
        QCOMPARE(panel->findChild<QWidget*>(QStringLiteral("noServerFound"))->isVisibleTo(panel), answering.isEmpty());
        if (answering.isEmpty()) return;
        QVERIFY(shown.first()->isChecked());
        if (host == QLatin1String("127.0.0.1"))
            QCOMPARE(shown.first()->text(), QStringLiteral("همین دستگاه (\u2066127.0.0.1:5433\u2069)"));

        // Choosing a later chip puts it into the form with its answer.
        QPushButton* last = shown.last();
        last->click();
        QCoreApplication::processEvents();
        const FoundPgServer chosen = panel->found().last();
        QCOMPARE(hostField->text(), chosen.host);
        QCOMPARE(panel->ssl(), chosen.ssl);
        if (QTest::currentDataTag() == QByteArray("here first")) {
            for (const bool dark : {false, true}) {
                AppTheme::setDarkMode(dark);
                QCoreApplication::processEvents();
                save(panel, QStringLiteral("storage-server-found"), dark);
            }
            AppTheme::setDarkMode(false);
        }
        // A new scan empties the list and puts its first find in again.
        await(panel->scan());
        QCOMPARE(hostField->text(), host);
        QCOMPARE(panel->found().size(), answering.size());
    }
};

QTEST_MAIN(PgSetupWizardTest)
#include "PgSetupWizardTest.moc"
