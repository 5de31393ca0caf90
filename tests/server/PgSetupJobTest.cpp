// The PostgreSQL setup job end to end: the installer's elevated run is a
// double that starts a real PostgreSQL with the option file's password on
// its port; the release list, the vendor and the digest list are loopback
// servers; pauses are stepped.
#include "core/Database.h"
#include "platform/DevLog.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FakeElevatedRun.h"
#include "platform/testing/SteppedWaits.h"
#include "server/PgRoles.h"
#include "server/PgServerAccess.h"
#include "server/PgSetupJob.h"
#include "server/testing/PgTestServer.h"
#include "storage/StorageService.h"
#include "support/Await.h"
#include "support/BooksFixture.h"
#include "support/LoopbackHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

const QString kSjPhone = QStringLiteral("+989121110077");
const QString kSjLogin = QStringLiteral("books-login-1");
const QByteArray kSjInstaller = QByteArrayLiteral("MZ a PostgreSQL installer stand-in");
const QString kSjFile = QStringLiteral("postgresql-17.2-8-windows-x64.exe");
// Ports, versions and file names stand in the details as left-to-right runs
// that keep their Latin digits.
QString sjId(const QString& identifier) { return QChar(0x2066) + identifier + QChar(0x2069); }
QString sjId(int number) { return sjId(QString::number(number)); }

// Runs a command, as the "postgres" user when the tests run as root.
void sjRun(QStringList command, bool asOwner = true) {
    if (asOwner && getuid() == 0) command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"),
                                             QStringLiteral("postgres"), QStringLiteral("--")} + command;
    QProcess process;
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw std::runtime_error("command failed: " + command.join(u' ').toStdString() + "\n" +
                                 process.readAllStandardError().toStdString());
}

// The server an installer would have set up: a fresh cluster whose
// superuser "postgres" has the option file's password, on its port.
class SjInstalledServer {
  public:
    SjInstalledServer(int port, const QString& password) : m_port(port) {
        QByteArray pattern = (QDir::tempPath() + QStringLiteral("/sj-pg-XXXXXX")).toLocal8Bit();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no folder for the server");
        m_folder = QString::fromLocal8Bit(pattern);
        QFile pw(m_folder + QStringLiteral("/pw"));
        pw.open(QIODevice::WriteOnly);
        pw.write(password.toUtf8() + "\n");
        pw.close();
        if (getuid() == 0) sjRun({QStringLiteral("chown"), QStringLiteral("-R"), QStringLiteral("postgres"), m_folder}, false);
        const QString bin = QStringLiteral("/usr/lib/postgresql/15/bin/");
        sjRun({bin + QStringLiteral("initdb"), QStringLiteral("-D"), data(), QStringLiteral("-U"),
               QStringLiteral("postgres"), QStringLiteral("--pwfile=") + m_folder + QStringLiteral("/pw"),
               QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("--auth-local=trust"),
               QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
               QStringLiteral("--no-sync")});
        QFile::remove(m_folder + QStringLiteral("/pw"));
        sjRun({bin + QStringLiteral("pg_ctl"), QStringLiteral("-D"), data(), QStringLiteral("-l"),
               m_folder + QStringLiteral("/log"), QStringLiteral("-o"),
               QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -k '%2' -c fsync=off").arg(port).arg(m_folder),
               QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("start")});
    }
    ~SjInstalledServer() {
        try {
            sjRun({QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl"), QStringLiteral("-D"), data(),
                   QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
        } catch (...) {
        }
        QDir(m_folder).removeRecursively();
    }
    // A statement as the superuser over the local socket (trusted).
    void exec(const QString& sql, const QString& database = QStringLiteral("template1")) const {
        sjRun({QStringLiteral("psql"), QStringLiteral("-h"), m_folder, QStringLiteral("-p"),
               QString::number(m_port), QStringLiteral("-d"), database, QStringLiteral("-c"), sql});
    }

  private:
    QString data() const { return m_folder + QStringLiteral("/data"); }
    QString m_folder;
    int m_port;
};

// Two neighbouring free loopback ports.
int sjFreePorts() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer first;
        if (!first.listen(QHostAddress::LocalHost, 0)) continue;
        QTcpServer second;
        if (second.listen(QHostAddress::LocalHost, first.serverPort() + 1)) return first.serverPort();
    }
    throw std::runtime_error("no two free neighbouring ports");
}

// Lets the event loop run until `done` holds (or a generous bound passes).
bool sjUntil(const std::function<bool()>& done, int boundMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < boundMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QStringList sjTexts(const PgSetupJob& job) {
    QStringList texts = job.log;
    for (const StepState& s : job.steps) texts << s.detail;
    texts << job.error << job.errorDetail;
    return texts;
}

} // namespace

class PgSetupJobTest : public BooksFixture {
  public:
    PgServerAccess access;
    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<SteppedWaits> waits;
    LoopbackHttpServer releases, vendor, digests;
    QTemporaryDir scratch;
    int port = 0;
    QStringList devLog;
    DevLog::Sink previousSink;
    // What the installer double saw.
    QString optionPath, optionText, superPassword;
    QFile::Permissions optionPermissions, folderPermissions;
    std::unique_ptr<SjInstalledServer> installed;
    // The new server refuses connections to its "postgres" database for now.
    bool closedAdminDatabase = false;

    void SetUp() override {
        BooksFixture::SetUp();
        ServerAccess::install(&access);
        await(StorageService::loadConfig(await(Database::resolveDbPath())));
        clock = std::make_unique<FakeClock>(std::int64_t(1'700'000'000'000'000));
        waits = std::make_unique<SteppedWaits>(clock.get());
        port = sjFreePorts();
        PgSetup::Limits& limits = PgSetup::limits();
        limits = PgSetup::Limits{};
        limits.existingPorts = {port, port + 1};
        limits.firstPort = port;
        limits.lastPort = port + 1;
        limits.firstProbeMs = 300;
        limits.waitProbeMs = 300;
        PgInstaller::optionFolderRoot() = scratch.path() + QStringLiteral("/options");
        QDir().mkpath(PgInstaller::optionFolderRoot());
        qputenv("TEMP", scratch.path().toLocal8Bit());
        releases.answer(200, R"([{"major":17,"latestMinor":2,"supported":true},{"major":16,"latestMinor":6}])");
        vendor.answer(200, kSjInstaller);
        digests.answer(200, QCryptographicHash::hash(kSjInstaller, QCryptographicHash::Sha256).toHex() + "  " +
                                kSjFile.toUtf8() + "\n");
        PgInstaller::endpoints() = {releases.url(QStringLiteral("/versions.json")), vendor.url(),
                                    digests.url(QStringLiteral("/sha256sums.txt"))};
        previousSink = DevLog::installSink([this](const QString& line) { devLog << line; });
    }
    void TearDown() override {
        DevLog::installSink(previousSink);
        installed.reset();
        waits.reset();
        clock.reset();
        PgSetup::limits() = PgSetup::Limits{};
        PgInstaller::optionFolderRoot().clear();
        ServerAccess::install(nullptr);
        BooksFixture::TearDown();
    }

    // The installer double: notes the option file, then does what `then` says.
    FakeElevatedRun::Behaviour installer(std::function<ElevatedRunResult()> then) {
        return [this, then](const QString&, const QStringList& arguments) {
            optionPath = arguments.value(3);
            QFile file(optionPath);
            file.open(QIODevice::ReadOnly);
            optionText = QString::fromUtf8(file.readAll());
            optionPermissions = QFileInfo(optionPath).permissions();
            folderPermissions = QFileInfo(QFileInfo(optionPath).absolutePath()).permissions();
            for (const QString& line : optionText.split(u'\n'))
                if (line.startsWith(QLatin1String("superpassword="))) superPassword = line.mid(14);
            return then();
        };
    }
    // Starts the server the option file describes.
    ElevatedRunResult startServer() {
        int optionPort = 0;
        for (const QString& line : optionText.split(u'\n'))
            if (line.startsWith(QLatin1String("serverport="))) optionPort = line.mid(11).toInt();
        installed = std::make_unique<SjInstalledServer>(optionPort, superPassword);
        if (closedAdminDatabase) installed->exec(QStringLiteral("ALTER DATABASE postgres ALLOW_CONNECTIONS false"));
        return FakeElevatedRun::exited(0);
    }

    std::shared_ptr<PgSetupJob> makeJob(std::optional<QString> login = kSjLogin,
                                        QString database = QStringLiteral("postgres")) {
        PgSetupJob::AskLogin ask = [login]() -> QCoro::Task<std::optional<QString>> { co_return login; };
        return std::make_shared<PgSetupJob>(ask, database, kSjPhone);
    }
    QString localInstaller() {
        const QString path = scratch.path() + QStringLiteral("/picked-installer.exe");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(kSjInstaller);
        return path;
    }
    void expectNoPassword(const PgSetupJob& job) {
        ASSERT_FALSE(superPassword.isEmpty());
        for (const QString& text : sjTexts(job)) EXPECT_FALSE(text.contains(superPassword)) << text.toStdString();
        for (const QString& line : std::as_const(devLog)) EXPECT_FALSE(line.contains(superPassword)) << line.toStdString();
    }
    void expectOptionsGone() {
        ASSERT_FALSE(optionPath.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(optionPath));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(optionPath).absolutePath()));
    }
};

// A fresh computer whose first port is taken by another program: the next
// port goes into the option file, the installer runs from an argument
// vector, and the books' own login works on the new server at the end.
TEST_F(PgSetupJobTest, InstallsOnTheNextFreePortAndPreparesTheBooksLogin) {
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, quint16(port)));
    FakeElevatedRun runner(installer([this] { return startServer(); }));
    auto job = makeJob();
    await(job->prepare());
    ASSERT_TRUE(job->error.isEmpty()) << job->error.toStdString();
    EXPECT_EQ(job->port, port + 1);
    EXPECT_TRUE(job->state(PgSetupStep::check).detail.contains(
        QStringLiteral("در اختیار برنامه دیگری است؛ پورت ") + sjId(port + 1) + QStringLiteral(" استفاده می‌شود.")));
    EXPECT_EQ(job->state(PgSetupStep::version).status, StepStatus::done);
    EXPECT_EQ(job->state(PgSetupStep::version).detail,
              QStringLiteral("PostgreSQL ") + sjId(QStringLiteral("17.2")) + QStringLiteral(" — 0.0 مگابایت\n") +
                  sjId(kSjFile));
    ASSERT_TRUE(job->ready());

    await(job->install());
    ASSERT_TRUE(job->finished) << job->error.toStdString() << job->errorDetail.toStdString();
    for (PgSetupStep step : PgSetup::steps) EXPECT_EQ(job->state(step).status, StepStatus::done);
    EXPECT_FALSE(job->busy);

    ASSERT_EQ(runner.calls.size(), 1);
    const QString downloaded = PgInstaller::pgDownloadsDir() + QLatin1Char('/') + kSjFile;
    EXPECT_EQ(runner.calls[0].program, downloaded);
    EXPECT_EQ(runner.calls[0].arguments, (QStringList{QStringLiteral("--mode"), QStringLiteral("unattended"),
                                                      QStringLiteral("--optionfile"), optionPath}));
    EXPECT_EQ(optionText, QStringLiteral("mode=unattended\nunattendedmodeui=none\nsuperaccount=postgres\n"
                                         "superpassword=%1\nserverport=%2\nlocale=C\n"
                                         "disable-components=pgAdmin,stackbuilder\n")
                              .arg(superPassword)
                              .arg(port + 1));
    EXPECT_EQ(superPassword.size(), 14);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(optionPermissions & others);
    EXPECT_FALSE(folderPermissions & others);
    expectOptionsGone();
    expectNoPassword(*job);

    // Stored: the server, the administrator login, the books' login.
    const PgSettings server = job->server();
    EXPECT_EQ(server.port, port + 1);
    EXPECT_EQ(StorageService::storageCTRL().settings().port, port + 1);
    EXPECT_EQ(StorageService::savedLogin(server, kSjPhone), kSjLogin);
    ASSERT_TRUE(StorageService::adminFor(server));
    EXPECT_EQ(StorageService::adminFor(server)->password, superPassword);
    const QString version = await(PgRoles::test(StorageService::loginFor(server, kSjPhone)));
    EXPECT_EQ(job->serverVersion, version);
    EXPECT_EQ(job->state(PgSetupStep::account).detail,
              QStringLiteral("توینل آماده است — PostgreSQL ") + sjId(version) + QStringLiteral(" روی ") +
                  sjId(QStringLiteral("127.0.0.1:") + QString::number(port + 1)));
}

// A PostgreSQL already answering here: only the check runs, and it names
// the port; nothing is fetched.
TEST_F(PgSetupJobTest, FindsARunningServer) {
    const int running = PgTestServer::shared().port();
    PgSetup::limits().existingPorts = {port, running};
    FakeElevatedRun runner;
    auto job = makeJob();
    await(job->prepare());
    ASSERT_TRUE(job->existing);
    EXPECT_EQ(job->existing->port, running);
    EXPECT_EQ(job->state(PgSetupStep::check).status, StepStatus::done);
    EXPECT_TRUE(job->state(PgSetupStep::check).detail.endsWith(
        QStringLiteral("\nPostgreSQL از قبل روی این کامپیوتر روشن است (پورت ") + sjId(running) + QStringLiteral(").")));
    for (PgSetupStep step : {PgSetupStep::version, PgSetupStep::download, PgSetupStep::install, PgSetupStep::start,
                             PgSetupStep::account})
        EXPECT_EQ(job->state(step).status, StepStatus::waiting);
    EXPECT_FALSE(job->ready());
    EXPECT_FALSE(job->busy);
    EXPECT_TRUE(releases.requests().empty());
}

// Without an elevated run the job looks only for a server running here: no
// failure, nothing fetched, the steps after the check left alone.
TEST_F(PgSetupJobTest, OnlyLooksForAServerWhereNothingCanBeInstalled) {
    FakeElevatedRun runner;
    runner.possible = false;
    auto job = makeJob();
    EXPECT_FALSE(job->canInstall);
    await(job->prepare());
    EXPECT_TRUE(job->error.isEmpty()) << job->error.toStdString();
    EXPECT_EQ(job->state(PgSetupStep::check).status, StepStatus::done);
    EXPECT_TRUE(job->state(PgSetupStep::check).detail.contains(QStringLiteral("پیدا نشد")));
    for (PgSetupStep step : {PgSetupStep::version, PgSetupStep::download, PgSetupStep::install, PgSetupStep::start,
                             PgSetupStep::account})
        EXPECT_EQ(job->state(step).status, StepStatus::waiting);
    EXPECT_FALSE(job->busy);
    EXPECT_FALSE(job->ready());
    EXPECT_FALSE(job->package);
    EXPECT_TRUE(releases.requests().empty());
    EXPECT_TRUE(vendor.requests().empty());
}

// The installer's failures: the step that ran shows the message, the
// option file goes whatever happened, and the password is cut everywhere.
TEST_F(PgSetupJobTest, InstallerFailuresKeepThePasswordOut) {
    struct Case {
        const char* name;
        std::function<ElevatedRunResult(PgSetupJobTest&)> run;
        QString error;
    };
    const std::vector<Case> cases{
        {"refused", [](PgSetupJobTest&) { return FakeElevatedRun::refused(); },
         QStringLiteral("اجازه مدیر سیستم داده نشد. برای نصب باید در پنجره ویندوز «Yes» را بزنید.")},
        {"exit code 1 with a log",
         [](PgSetupJobTest& t) {
             QFile log(t.scratch.path() + QStringLiteral("/install-postgresql.log"));
             log.open(QIODevice::WriteOnly);
             log.write(QStringLiteral("start\nsuperpassword=%1\nfailed with %1 somewhere\n").arg(t.superPassword).toUtf8());
             return FakeElevatedRun::exited(1);
         },
         QStringLiteral("نصب PostgreSQL انجام نشد (کد 1).")},
        {"exception", [](PgSetupJobTest& t) -> ElevatedRunResult {
             throw std::runtime_error(("broken: " + t.superPassword).toStdString());
         },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devLog.clear();
        optionPath.clear();
        FakeElevatedRun runner(installer([this, &c] { return c.run(*this); }));
        auto job = makeJob();
        job->localFile = localInstaller();
        await(job->prepare());
        ASSERT_TRUE(job->ready());
        EXPECT_EQ(job->state(PgSetupStep::version).status, StepStatus::skipped);
        await(job->install());
        EXPECT_FALSE(job->finished);
        EXPECT_EQ(job->state(PgSetupStep::download).status, StepStatus::skipped);
        EXPECT_EQ(job->state(PgSetupStep::install).status, StepStatus::failed);
        EXPECT_EQ(job->state(PgSetupStep::start).status, StepStatus::waiting);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(job->error, c.error);
        }
        EXPECT_FALSE(job->error.isEmpty());
        EXPECT_EQ(job->state(PgSetupStep::install).detail, job->error);
        expectOptionsGone();
        expectNoPassword(*job);
        if (QString(c.name) == QLatin1String("exit code 1 with a log")) {
            EXPECT_TRUE(job->errorDetail.contains(QStringLiteral("failed with"))) << job->errorDetail.toStdString();
        }
        QFile::remove(scratch.path() + QStringLiteral("/install-postgresql.log"));
    }
}

// Installed, but no server comes up within the wait: the install step
// stays done and the start step asks for a restart; the wait was stepped.
TEST_F(PgSetupJobTest, NoServerWithinTheWait) {
    FakeElevatedRun runner(installer([] { return FakeElevatedRun::exited(0); }));
    auto job = makeJob();
    job->localFile = localInstaller();
    await(job->prepare());
    await(job->install());
    EXPECT_EQ(job->state(PgSetupStep::install).status, StepStatus::done);
    EXPECT_EQ(job->state(PgSetupStep::install).detail, QStringLiteral("PostgreSQL نصب شد."));
    EXPECT_EQ(job->state(PgSetupStep::start).status, StepStatus::failed);
    EXPECT_EQ(job->error, QStringLiteral("PostgreSQL نصب شد ولی سرور روشن نشد. کامپیوتر را یک بار دوباره راه‌اندازی "
                                         "کنید و «جستجوی خودکار سرور» را بزنید."));
    EXPECT_EQ(waits->pauses.size(), 60);
}

// The new server refuses the administrator three times (its "postgres"
// database takes no connections yet), then lets it in: about 6 s of
// pauses, then done.
TEST_F(PgSetupJobTest, RetriesMakingTheBooksLogin) {
    closedAdminDatabase = true;
    FakeElevatedRun runner(installer([this] { return startServer(); }));
    auto job = makeJob();
    job->localFile = localInstaller();
    await(job->prepare());
    waits->hold(true);
    QCoro::Task<void> running = job->install();
    for (int failure = 1; failure <= 3; ++failure) {
        ASSERT_TRUE(sjUntil([&] { return waits->pending() == 1 || !job->busy; }) && job->busy)
            << job->error.toStdString();
        if (failure == 3) installed->exec(QStringLiteral("ALTER DATABASE postgres ALLOW_CONNECTIONS true"));
        waits->release();
        ASSERT_TRUE(sjUntil([this] { return waits->pending() == 0; }));
    }
    await(std::move(running));
    EXPECT_TRUE(job->finished) << job->error.toStdString() << job->errorDetail.toStdString();
    EXPECT_EQ(waits->pauses, (QList<std::chrono::milliseconds>{std::chrono::milliseconds(2000),
                                                              std::chrono::milliseconds(2000),
                                                              std::chrono::milliseconds(2000)}));
    expectNoPassword(*job);
}

// The connection password dialog dismissed: the account step fails, the
// new server keeps running, and the next prepare finds it.
TEST_F(PgSetupJobTest, DismissedLoginLeavesARunningServer) {
    FakeElevatedRun runner(installer([this] { return startServer(); }));
    auto job = makeJob(std::nullopt);
    job->localFile = localInstaller();
    await(job->prepare());
    await(job->install());
    EXPECT_EQ(job->state(PgSetupStep::start).status, StepStatus::done);
    EXPECT_EQ(job->state(PgSetupStep::account).status, StepStatus::failed);
    EXPECT_EQ(job->error, QStringLiteral("رمز اتصال وارد نشد. «ادامه» را بزنید و رمزی برای اتصال به سرور انتخاب کنید."));
    await(job->prepare());
    ASSERT_TRUE(job->existing);
    EXPECT_EQ(job->existing->port, port);
    EXPECT_TRUE(job->error.isEmpty());
    expectNoPassword(*job);
}

TEST_F(PgSetupJobTest, KeepsTheLastFourHundredLogLines) {
    auto job = makeJob();
    int notices = 0;
    QObject::connect(job.get(), &PgSetupJob::changed, [&notices] { ++notices; });
    for (int i = 1; i <= 401; ++i) job->_log(QStringLiteral("line %1").arg(i));
    ASSERT_EQ(job->log.size(), 400);
    EXPECT_EQ(job->log.first(), QStringLiteral("line 2"));
    EXPECT_EQ(job->log.last(), QStringLiteral("line 401"));
    EXPECT_EQ(notices, 401);
    job->dispose();
    job->_log(QStringLiteral("after"));
    EXPECT_EQ(notices, 401);
}
