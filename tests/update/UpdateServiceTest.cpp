// The update check, the version rule, the download with its digest test and
// the installer's start, against an HTTPS server on 127.0.0.1.
#include "update/UpdateService.h"

#include "backup/ExitFlush.h"
#include "platform/DevLog.h"
#include "platform/Folders.h"
#include "support/Await.h"
#include "support/LoopbackUpdateHost.h"
#include "platform/InstallerLaunch.h"
#include "platform/testing/FakeInstallerLaunch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString sha(const QByteArray& bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()); }

Json parsed(const char* text) { return Json::parse(text); }

class UpdateServiceTest : public ::testing::Test {
  protected:
    QTemporaryDir home;
    std::unique_ptr<FixedFolders> folders;
    std::unique_ptr<LoopbackUpdateHost> server;
    QStringList log;
    DevLog::Sink previousSink;

    void SetUp() override {
        folders = std::make_unique<FixedFolders>(home.path());
        Folders::install(folders.get());
        server = std::make_unique<LoopbackUpdateHost>();
        UpdateService::overrideRunningVersion(QStringLiteral("1.4.9"), 0);
        previousSink = DevLog::installSink([this](const QString& line) { log << line; });
    }
    void TearDown() override {
        DevLog::installSink(previousSink);
        UpdateService::overrideRunningVersion(std::nullopt);
        server.reset();
        Folders::install(nullptr);
    }
    QString updates() const { return QDir(Folders::current().documents()).filePath(QStringLiteral("Accounting/Updates")); }
    UpdateInfo release(const QString& version, const QByteArray& body, const QByteArray& path = "/files/setup.exe") {
        UpdateInfo info;
        info.version = version;
        info.url = server->url(QString::fromLatin1(path));
        info.sha256 = sha(body);
        return info;
    }
};

TEST(UpdateVersions, PartsAndComparison) {
    EXPECT_EQ(UpdateService::_parts(QStringLiteral("2.1.0-beta+7")), (std::vector<std::int64_t>{2, 1, 0}));
    EXPECT_EQ(UpdateService::_parts(QStringLiteral("1.x")), (std::vector<std::int64_t>{1, 0}));
    EXPECT_EQ(UpdateService::_parts(QStringLiteral(" 3 . 4 ")), (std::vector<std::int64_t>{3, 4}));
    struct Case {
        const char* a;
        std::int64_t buildA;
        const char* b;
        std::int64_t buildB;
        int sign;
    };
    const Case cases[] = {
        {"1.2.10", 0, "1.2.9", 0, 1},  {"1.2", 0, "1.2.0", 0, 0},     {"1.4.0+33", 5, "1.4", 5, 0},
        {"1.4.0+33", 4, "1.4", 5, -1}, {"1.4.0", 13, "1.4.0", 12, 1}, {"2.0", 0, "10.0", 0, -1},
    };
    for (const Case& c : cases) {
        const int got = UpdateService::compareVersions(QString::fromLatin1(c.a), c.buildA, QString::fromLatin1(c.b), c.buildB);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(UpdateManifestReading, EntriesAndMerging) {
    // The top level repeats the newest release without its notes: it takes them.
    const UpdateManifest merged = UpdateManifest::fromJson(parsed(R"({"version":"2.0.0","url":"https://h/a.exe",
        "releases":[{"version":"1.9","notes":["old"]},{"version":"2.0.0","notes":["new", "  "],"date":"1403/01/02",
        "mandatory":true}, 7]})"));
    EXPECT_EQ(merged.latest.notes, QStringList{QStringLiteral("new")});
    EXPECT_EQ(merged.latest.date, QStringLiteral("1403/01/02"));
    EXPECT_TRUE(merged.latest.mandatory);
    ASSERT_EQ(merged.releases.size(), 2u);
    EXPECT_EQ(merged.releases[0].version, QStringLiteral("2.0.0"));
    // A release without its own url takes the top level's.
    EXPECT_EQ(merged.releases[1].url, QStringLiteral("https://h/a.exe"));
    EXPECT_EQ(merged.releasesNewerThan(QStringLiteral("1.9"), 0).size(), 1u);

    const UpdateInfo info = UpdateInfo::fromJson(parsed(R"({"version":1.5,"url":"u","build":12.9,"sha256":" AB ",
        "mandatory":"true","date":null,"size":null})"));
    EXPECT_EQ(info.version, QStringLiteral("1.5"));
    EXPECT_EQ(info.build, 12);
    EXPECT_EQ(info.sha256, QStringLiteral("ab"));
    EXPECT_FALSE(info.mandatory);
    EXPECT_EQ(info.size, 0);
    EXPECT_EQ(info.label(), QStringLiteral("1.5 (12)"));

    const char* broken[] = {R"({"url":"u"})", R"({"version":"1","url":"u","releases":[{"url":"x"}]})",
                            R"({"version":" ","url":"u"})", R"({"version":"1"})", R"({"version":"1","url":"u","build":"3"})"};
    for (const char* text : broken) EXPECT_THROW(UpdateManifest::fromJson(parsed(text)), UpdateError) << text;
}

TEST_F(UpdateServiceTest, CheckFindsNewerReleasesOnTheTrustedHost) {
    server->answer("/Tovinel/Versions.json", 200,
                   QStringLiteral(R"({"version":"1.5.0","url":"%1"})").arg(server->url(QStringLiteral("/a.exe"))).toUtf8());
    const UpdateCheckResult result = await(UpdateService::check());
    ASSERT_FALSE(result.error) << result.error->toStdString();
    ASSERT_TRUE(result.latest);
    EXPECT_EQ(result.latest->version, QStringLiteral("1.5.0"));
    EXPECT_EQ(result.releases.size(), 1u);
    EXPECT_EQ(result.currentVersion, QStringLiteral("1.4.9"));

    UpdateService::overrideRunningVersion(QStringLiteral("1.5.0"), 0);
    const UpdateCheckResult same = await(UpdateService::check());
    EXPECT_FALSE(same.error);
    EXPECT_FALSE(same.latest);
}

TEST_F(UpdateServiceTest, CheckFailuresAreCarriedAndLogged) {
    struct Case {
        int status;
        QByteArray body;
        QString error;
    };
    const QString otherHost = QStringLiteral("https://example.com/a.exe");
    const QString plain = QStringLiteral("http://") + server->host() + QStringLiteral("/a.exe");
    const std::vector<Case> cases = {
        {404, "", QStringLiteral("کد 404")},
        {200, "[1,2]", QStringLiteral("پاسخ سرور به‌روزرسانی خوانا نبود؛ کمی بعد دوباره تلاش کنید.")},
        {200, R"({"url":"u"})", QStringLiteral("پاسخ سرور به‌روزرسانی خوانا نبود؛ کمی بعد دوباره تلاش کنید.")},
        {200, QStringLiteral(R"({"version":"9","url":"%1"})").arg(otherHost).toUtf8(),
         QStringLiteral("نشانی نصب‌کننده معتبر نیست: ") + otherHost},
        {200, QStringLiteral(R"({"version":"9","url":"%1"})").arg(plain).toUtf8(),
         QStringLiteral("نشانی نصب‌کننده معتبر نیست: ") + plain},
    };
    for (const Case& c : cases) {
        log.clear();
        server->answer("/Tovinel/Versions.json", c.status, c.body);
        const UpdateCheckResult result = await(UpdateService::check());
        ASSERT_TRUE(result.error);
        EXPECT_EQ(*result.error, c.error);
        EXPECT_FALSE(result.latest);
        EXPECT_TRUE(result.releases.empty());
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.join('\n').contains(QStringLiteral("Update check failed: ") + c.error)) << log.join('\n').toStdString();
    }
}

// A host that cannot be reached, or whose certificate is refused: the user
// reads in Persian what happened and what to do; the network library's own
// words (its English, the address) go only to the developer log.
TEST_F(UpdateServiceTest, ConnectionFailuresAreToldInPersian) {
    // Answers plain http the moment it is reached, where https is asked:
    // the handshake fails.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
        while (QTcpSocket* socket = plain.nextPendingConnection()) {
            socket->setParent(&plain);
            socket->write("HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\n{}");
        }
    });
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    struct Case {
        QString host;
        QString starts;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("127.0.0.1:%1").arg(plain.serverPort()), QStringLiteral("هویت سرور به‌روزرسانی تأیید نشد")},
        {QStringLiteral("127.0.0.1:%1").arg(closedPort), QStringLiteral("سرور به‌روزرسانی در دسترس نبود")},
    };
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const Case& c : cases) {
        log.clear();
        UpdateService::overrideUpdateHost(c.host);
        const UpdateCheckResult result = await(UpdateService::check());
        ASSERT_TRUE(result.error) << c.host.toStdString();
        EXPECT_TRUE(result.error->startsWith(c.starts)) << result.error->toStdString();
        EXPECT_FALSE(result.error->contains(latin)) << result.error->toStdString();
        EXPECT_TRUE(log.join('\n').contains(QStringLiteral("Update GET https://") + c.host))
            << log.join('\n').toStdString();
    }
    UpdateService::overrideUpdateHost(server->host());
}

TEST_F(UpdateServiceTest, DownloadChecksTheDigest) {
    const QByteArray body(300000, 'x');
    server->answer("/files/setup.exe", 200, body);
    std::vector<double> fractions;
    const QString file = await(UpdateService::download(release(QStringLiteral("1.5.0"), body),
                                                       [&](double f, std::int64_t, std::int64_t) { fractions.push_back(f); }));
    EXPECT_EQ(file, QDir(updates()).filePath(QStringLiteral("Tovinel-Setup-1.5.0.exe")));
    QFile got(file);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), body);
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    // One changed byte: refused, and nothing is left behind.
    QByteArray changed = body;
    changed[1000] = 'y';
    server->answer("/files/other.exe", 200, changed);
    UpdateInfo tampered = release(QStringLiteral("1.6.0"), body, "/files/other.exe");
    tampered.sha256 = tampered.sha256.toUpper(); // digests compare whatever their case
    try {
        await(UpdateService::download(tampered));
        FAIL() << "a changed file was accepted";
    } catch (const UpdateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("فایل دانلود شده سالم نیست (امضای فایل مطابقت ندارد)."));
    }
    EXPECT_EQ(QDir(updates()).entryList(QDir::Files), QStringList{QStringLiteral("Tovinel-Setup-1.5.0.exe")});
}

TEST_F(UpdateServiceTest, ReleasesWithoutADigestAreRefusedBeforeAnyRequest) {
    server->answer("/files/setup.exe", 200, "abc");
    for (const QString& digest : {QString(), QStringLiteral("abc"), QString(64, QLatin1Char('g')), QString(63, QLatin1Char('a'))}) {
        UpdateInfo info = release(QStringLiteral("1.5.0"), "abc");
        info.sha256 = digest;
        try {
            await(UpdateService::download(info));
            FAIL() << "accepted " << digest.toStdString();
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("این نسخه امضای فایل ندارد و نصب نمی‌شود."));
        }
    }
    EXPECT_TRUE(server->paths().empty());
}

TEST_F(UpdateServiceTest, InstallerNamesStayInsideTheUpdatesFolder) {
    EXPECT_EQ(UpdateService::installerFileName(QStringLiteral("../../evil")), QStringLiteral("Tovinel-Setup-....evil.exe"));
    EXPECT_EQ(UpdateService::installerFileName(QStringLiteral("1.0\\x:y")), QStringLiteral("Tovinel-Setup-1.0xy.exe"));
    EXPECT_EQ(UpdateService::installerFileName(QString(60, QLatin1Char('7'))).size(), QStringLiteral("Tovinel-Setup-.exe").size() + 40);
    EXPECT_THROW(UpdateService::installerFileName(QStringLiteral("/\\:")), UpdateError);
    EXPECT_THROW(UpdateService::installerFileName(QStringLiteral("..")), UpdateError);

    const QByteArray body = "installer";
    server->answer("/files/setup.exe", 200, body);
    const QString file = await(UpdateService::download(release(QStringLiteral("../../evil"), body)));
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(updates()).absoluteFilePath());
}

TEST_F(UpdateServiceTest, WithoutALengthTheProgressRuns) {
    const QByteArray body(5000, 'z');
    server->answer("/files/setup.exe", 200, body, /*withLength=*/false);
    std::vector<std::pair<double, std::int64_t>> reports;
    await(UpdateService::download(release(QStringLiteral("2.0"), body),
                                  [&](double f, std::int64_t, std::int64_t total) { reports.emplace_back(f, total); }));
    ASSERT_FALSE(reports.empty());
    for (const auto& [fraction, total] : reports) {
        EXPECT_EQ(fraction, -1.0);
        EXPECT_LT(total, 1);
    }
}

TEST_F(UpdateServiceTest, ALaterDownloadReplacesTheKeptInstaller) {
    server->answer("/files/setup.exe", 200, "first");
    const QString first = await(UpdateService::download(release(QStringLiteral("3.0"), "first")));
    server->answer("/files/setup.exe", 200, "second");
    const QString second = await(UpdateService::download(release(QStringLiteral("3.0"), "second")));
    EXPECT_EQ(first, second);
    QFile got(second);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), QByteArray("second"));
}

TEST_F(UpdateServiceTest, HttpFailuresOfTheDownload) {
    server->answer("/files/setup.exe", 500, "no");
    try {
        await(UpdateService::download(release(QStringLiteral("3.0"), "no")));
        FAIL();
    } catch (const UpdateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("دریافت فایل ناموفق بود (کد 500)"));
    }
}

TEST_F(UpdateServiceTest, InstallerStartsAfterTheFlushThenTheProgramEnds) {
    FakeInstallerLaunch launcher;
    int quits = 0;
    auto previous = BackupService::installQuit([&] { ++quits; });
    const QString file = QDir(home.path()).filePath(QStringLiteral("setup.exe"));
    QFile(file).open(QIODevice::WriteOnly);
    await(UpdateService::runInstaller(file));
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].program, file);
    EXPECT_TRUE(launcher.starts[0].arguments.isEmpty());
    EXPECT_EQ(quits, 1);

    // A failed start keeps the program running.
    launcher.failure = QStringLiteral("اجرا نشد");
    EXPECT_THROW(await(UpdateService::runInstaller(file)), UpdateError);
    EXPECT_EQ(quits, 1);
    // A missing file is never started.
    EXPECT_THROW(await(UpdateService::runInstaller(file + QStringLiteral(".gone"))), UpdateError);
    EXPECT_EQ(launcher.starts.size(), 2u);
    BackupService::installQuit(previous);
}

TEST(UpdateInstallerLaunch, TheRealLaunchIsNotAvailableHere) {
#ifndef Q_OS_WIN
    SystemInstallerLaunch system;
    EXPECT_EQ(system.startDetached(QStringLiteral("/bin/true"), {}), InstallerLaunch::notAvailableText());
#endif
}

} // namespace
