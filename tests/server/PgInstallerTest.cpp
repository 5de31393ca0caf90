// Getting PostgreSQL: the release list, the installer search on a loopback
// vendor, the download and its digest check against the trusted list, and
// the elevated run with its option file (through a fake runner; the real one
// on this system only says it is not available).
#include "server/PgInstaller.h"

#include "platform/DevLog.h"
#include "platform/ElevatedRun.h"
#include "platform/Folders.h"
#include "platform/testing/FakeElevatedRun.h"
#include "platform/testing/FakeRegistryQuery.h"
#include "platform/testing/FaultyFileSystem.h"
#include "platform/testing/ScriptedRandom.h"
#include "platform/testing/SteppedWaits.h"
#include "support/Await.h"
#include "support/LoopbackHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace PgInstaller;

namespace {

QString digestOf(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QString messageOf(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const PgInstallError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return {};
}

// Endpoints, limits, folders and the option root of one test, put back after.
class PgInstallerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_endpoints = endpoints();
        m_limits = limits();
        m_optionRoot = optionFolderRoot();
        ASSERT_TRUE(m_root.isValid());
        m_folders = std::make_unique<FixedFolders>(m_root.filePath(QStringLiteral("home")));
        Folders::install(m_folders.get());
        optionFolderRoot() = m_root.filePath(QStringLiteral("temp"));
        QDir().mkpath(optionFolderRoot());
        limits().probe = std::chrono::milliseconds(3000);
        limits().connect = std::chrono::milliseconds(3000);
        limits().block = std::chrono::milliseconds(3000);
        m_previousSink = DevLog::installSink([this](const QString& line) { devLog << line; });
    }
    void TearDown() override {
        DevLog::installSink(m_previousSink);
        Folders::install(nullptr);
        endpoints() = m_endpoints;
        limits() = m_limits;
        optionFolderRoot() = m_optionRoot;
    }

    QString downloads() const { return m_folders->documents() + QStringLiteral("/Accounting/PostgreSQL"); }

    QTemporaryDir m_root;
    QStringList devLog;

  private:
    Endpoints m_endpoints;
    Limits m_limits;
    QString m_optionRoot;
    std::unique_ptr<FixedFolders> m_folders;
    DevLog::Sink m_previousSink;
};

// ---- release list ----

TEST(PgVersionsTest, ReadsNumbersOrTextsKeepsSupportedSortsNewestFirst) {
    struct Case {
        const char* name;
        const char* json;
        QStringList versions;
    };
    const Case cases[] = {
        {"numbers", R"([{"major":16,"latestMinor":6},{"major":17,"latestMinor":2}])", {"17.2", "16.6"}},
        {"texts", R"([{"major":"17","latestMinor":" 2 "},{"major":"16","latestMinor":"6"}])", {"17.2", "16.6"}},
        {"real numbers truncated", R"([{"major":15.9,"latestMinor":10.7}])", {"15.10"}},
        {"supported false left out",
         R"([{"major":18,"latestMinor":0,"supported":false},{"major":17,"latestMinor":2,"supported":true}])",
         {"17.2"}},
        {"only false itself counts", R"([{"major":17,"latestMinor":2,"supported":"false"}])", {"17.2"}},
        {"below 10 left out", R"([{"major":9,"latestMinor":6},{"major":10,"latestMinor":23}])", {"10.23"}},
        {"missing or bad fields skipped",
         R"([{"major":17},{"latestMinor":3},{"major":"x","latestMinor":1},7,"s",{"major":14,"latestMinor":13,"eol":1}])",
         {"14.13"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList versions;
        for (const PgRelease& r : parsePgVersions(QString::fromUtf8(c.json))) versions << r.version();
        EXPECT_EQ(versions, c.versions);
    }
}

TEST(PgVersionsTest, RefusesWhatIsNotAListOrHoldsNothingSupported) {
    struct Case {
        const char* json;
        const char* message; // nullptr: any format failure
    };
    const Case cases[] = {
        {R"({"major":17})", "versions.json: not a list"},
        {R"([])", "versions.json: no supported release"},
        {R"([{"major":17,"latestMinor":1,"supported":false}])", "versions.json: no supported release"},
        {R"([{"major":17,)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            parsePgVersions(QString::fromUtf8(c.json));
            ADD_FAILURE() << "accepted";
        } catch (const PgFormatError& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

TEST_F(PgInstallerTest, FetchesTheReleaseListWithoutCacheAndReportsStatusWithoutTheQuery) {
    LoopbackHttpServer site;
    site.answer(200, R"([{"major":16,"latestMinor":4},{"major":17,"latestMinor":0}])");
    endpoints().releases = site.url(QStringLiteral("/versions.json"));
    const QList<PgRelease> releases = await(fetchPgReleases());
    ASSERT_EQ(releases.size(), 2);
    EXPECT_EQ(releases[0], (PgRelease{17, 0}));
    ASSERT_EQ(site.requests().size(), 1u);
    EXPECT_EQ(site.requests()[0].headers.value("cache-control"), "no-cache");
    EXPECT_EQ(site.requests()[0].headers.value("user-agent"), "Tovinel-PostgreSQL-Setup");

    site.answer(503, "{}");
    endpoints().releases = site.url(QStringLiteral("/versions.json?key=secret"));
    try {
        await(fetchPgReleases());
        ADD_FAILURE() << "accepted a 503";
    } catch (const PgNetworkError& e) {
        EXPECT_EQ(e.status(), 503);
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("HTTP 503")));
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("secret")));
    }
    for (const QString& line : devLog) EXPECT_FALSE(line.contains(QStringLiteral("secret")));
}

// ---- the vendor ----

// A vendor server holding some installers; HEAD may be refused with 405.
struct FakeVendor {
    LoopbackHttpServer server;
    std::map<QByteArray, qint64> files; // path -> size
    bool refuseHead = false;
    bool rangeHeader = true;

    FakeVendor() {
        server.handle([this](const RecordedRequest& r) -> QByteArray {
            const auto it = files.find(r.path);
            if (r.method == "HEAD") {
                if (refuseHead) return LoopbackHttpServer::response(405, {});
                if (it == files.end()) return LoopbackHttpServer::response(404, {});
                return "HTTP/1.1 200 OK\r\ncontent-length: " + QByteArray::number(it->second) +
                       "\r\nconnection: close\r\n\r\n";
            }
            if (it == files.end()) return LoopbackHttpServer::response(404, "missing");
            if (r.headers.value("range") != "bytes=0-0") return LoopbackHttpServer::response(500, {});
            const QByteArray range =
                rangeHeader ? "content-range: bytes 0-0/" + QByteArray::number(it->second) + "\r\n" : QByteArray();
            return LoopbackHttpServer::response(206, "x", range, "application/octet-stream");
        });
        endpoints().vendor = server.url();
    }
    void add(const QString& version, int build, qint64 size) {
        files["/postgresql/" + edbFileName(version, build).toLatin1()] = size;
    }
};

TEST_F(PgInstallerTest, NamesAndAddressesOfInstallers) {
    endpoints().vendor = QStringLiteral("https://vendor.example/");
    EXPECT_EQ(edbFileName(QStringLiteral("17.2"), 1), QStringLiteral("postgresql-17.2-1-windows-x64.exe"));
    EXPECT_EQ(edbUrl(QStringLiteral("16.6"), 3),
              QStringLiteral("https://vendor.example/postgresql/postgresql-16.6-3-windows-x64.exe"));
    PgPackage package{QStringLiteral("17.2"), edbUrl(QStringLiteral("17.2"), 2), 5};
    EXPECT_EQ(package.fileName(), QStringLiteral("postgresql-17.2-2-windows-x64.exe"));
}

TEST_F(PgInstallerTest, ProbeTellsTheSizeByHeadOrByARangedGet) {
    FakeVendor vendor;
    vendor.add(QStringLiteral("17.2"), 1, 345678901);
    const QString there = edbUrl(QStringLiteral("17.2"), 1);
    const QString missing = edbUrl(QStringLiteral("17.2"), 2);

    EXPECT_EQ(await(_probe(there)), std::optional<qint64>(345678901));
    EXPECT_EQ(await(_probe(missing)), std::nullopt);

    vendor.refuseHead = true;
    EXPECT_EQ(await(_probe(there)), std::optional<qint64>(345678901));
    EXPECT_EQ(vendor.server.requests().back().method, "GET");
    EXPECT_EQ(await(_probe(missing)), std::nullopt);
    vendor.rangeHeader = false;
    EXPECT_EQ(await(_probe(there)), std::optional<qint64>(0));

    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const int port = closed.serverPort();
    closed.close();
    EXPECT_EQ(await(_probe(QStringLiteral("http://127.0.0.1:%1/postgresql/x.exe").arg(port))), std::nullopt);
}

TEST_F(PgInstallerTest, FindsTheNewestPublishedInstaller) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> published;
        bool headRefused;
        QString version; // empty: nothing found
        int build;
        QStringList tried;
    };
    const QList<PgRelease> releases{{17, 2}, {16, 6}, {15, 10}};
    const Case cases[] = {
        {"builds 1 and 2 give 2", {{"17.2", 1}, {"17.2", 2}}, false, "17.2", 2, {"17.2"}},
        {"newest minor missing", {{"17.1", 1}, {"17.0", 4}}, false, "17.1", 1, {"17.2", "17.1"}},
        {"next major after three minors", {{"16.5", 8}, {"17.3", 1}}, false, "16.5", 8,
         {"17.2", "17.1", "17.0", "16.6", "16.5"}},
        {"by ranged GET", {{"17.2", 3}}, true, "17.2", 3, {"17.2"}},
        {"third major never looked at", {{"15.10", 1}}, false, "", 0,
         {"17.2", "17.1", "17.0", "16.6", "16.5", "16.4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVendor vendor;
        vendor.refuseHead = c.headRefused;
        for (const auto& [version, build] : c.published) vendor.add(QString::fromLatin1(version), build, 1000 + build);
        QStringList tried;
        auto task = findEdbPackage(releases, [&](const QString& v) { tried << v; });
        if (c.version.isEmpty()) {
            EXPECT_EQ(messageOf(failureOf(std::move(task))),
                      QStringLiteral("فایل نصب PostgreSQL روی سایت EDB پیدا نشد."));
        } else {
            const PgPackage package = await(std::move(task));
            EXPECT_EQ(package.version, c.version);
            EXPECT_EQ(package.url, edbUrl(c.version, c.build));
            EXPECT_EQ(package.size, 1000 + c.build);
        }
        EXPECT_EQ(tried, c.tried);
    }
}

TEST_F(PgInstallerTest, MinorsNeverGoBelowZero) {
    FakeVendor vendor;
    QStringList tried;
    EXPECT_FALSE(messageOf(failureOf(findEdbPackage({{18, 0}}, [&](const QString& v) { tried << v; }))).isEmpty());
    EXPECT_EQ(tried, QStringList{QStringLiteral("18.0")});
    EXPECT_EQ(vendor.server.requests().size(), 8u);
}

// ---- download ----

// A vendor with one installer and our digest list beside it.
struct InstallerSite {
    LoopbackHttpServer server;
    QByteArray body = QByteArray(300000, 'p') + "installer";
    QByteArray listed; // the digest list's text
    QByteArray raw;    // when set, the installer's answer as exact bytes
    int installerRequests = 0;
    std::function<void()> onInstallerRequest;

    explicit InstallerSite(LoopbackHttpServer::Mode mode = LoopbackHttpServer::Mode::Plain) : server(mode) {
        server.handle([this](const RecordedRequest& r) -> QByteArray {
            if (r.path == "/sha256sums.txt") return LoopbackHttpServer::response(200, listed, {}, "text/plain");
            ++installerRequests;
            if (onInstallerRequest) onInstallerRequest();
            if (!raw.isEmpty()) return raw;
            return LoopbackHttpServer::response(200, body, {}, "application/octet-stream");
        });
        endpoints().vendor = server.url();
        endpoints().digests = server.url(QStringLiteral("/sha256sums.txt"));
        listTrue();
    }
    PgPackage package() const {
        return PgPackage{QStringLiteral("17.2"), edbUrl(QStringLiteral("17.2"), 1), body.size()};
    }
    void listTrue() { listed = "# trusted\n" + digestOf(body).toLatin1() + "  " + fileName() + "\n"; }
    static QByteArray fileName() { return edbFileName(QStringLiteral("17.2"), 1).toLatin1(); }
};

TEST_F(PgInstallerTest, DownloadWithTheTrustedDigestIsKept) {
    InstallerSite site;
    QList<std::pair<qint64, qint64>> progress;
    const QString file =
        await(downloadPackage(site.package(), [] { return false; }, [&](qint64 r, qint64 e) { progress << std::pair(r, e); }));
    EXPECT_EQ(file, downloads() + QLatin1Char('/') + QString::fromLatin1(InstallerSite::fileName()));
    EXPECT_EQ(readFile(file), site.body);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral(".part")));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.back().first, site.body.size());
    EXPECT_EQ(progress.back().second, site.body.size());
    EXPECT_EQ(site.server.requests()[0].path, "/sha256sums.txt");

    // The same file again is reused without a second download.
    await(downloadPackage(site.package(), [] { return false; }, {}));
    EXPECT_EQ(site.installerRequests, 1);
}

TEST_F(PgInstallerTest, DigestListOverTlsIsTrusted) {
    trustLoopbackCertificate();
    InstallerSite site(LoopbackHttpServer::Mode::Tls);
    ASSERT_TRUE(endpoints().digests.startsWith(QStringLiteral("https://127.0.0.1:")));
    const QString file = await(downloadPackage(site.package(), [] { return false; }, {}));
    EXPECT_EQ(readFile(file), site.body);
}

TEST_F(PgInstallerTest, AnInstallerNobodyVouchesForIsRefusedAndRemoved) {
    struct Case {
        const char* name;
        QByteArray list;
        bool downloads;
    };
    const QByteArray other = QByteArray(64, 'a');
    const Case cases[] = {
        {"another digest", other + "  " + InstallerSite::fileName() + "\n", true},
        {"unlisted", other + "  postgresql-16.1-1-windows-x64.exe\n", false},
        {"empty list", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerSite site;
        site.listed = c.list;
        const QString message =
            messageOf(failureOf(downloadPackage(site.package(), [] { return false; }, {})));
        EXPECT_FALSE(message.isEmpty());
        EXPECT_FALSE(message.startsWith(QStringLiteral("other:"))) << message.toStdString();
        EXPECT_EQ(site.installerRequests, c.downloads ? 1 : 0);
        EXPECT_TRUE(QDir(downloads()).entryList(QDir::Files).isEmpty()) << c.name;
    }
}

TEST_F(PgInstallerTest, DigestListOnlyOverHttpsOrLoopback) {
    endpoints().digests = QStringLiteral("http://update.example/sha256sums.txt");
    EXPECT_FALSE(messageOf(failureOf(trustedDigest(QStringLiteral("x.exe")))).startsWith(QStringLiteral("other:")));
}

TEST_F(PgInstallerTest, AnEarlierFileOfEqualSizeButAnotherDigestIsFetchedAgain) {
    InstallerSite site;
    QDir().mkpath(downloads());
    const QString target = downloads() + QLatin1Char('/') + QString::fromLatin1(InstallerSite::fileName());
    writeFile(target, QByteArray(site.body.size(), 'x'));
    const QString file = await(downloadPackage(site.package(), [] { return false; }, {}));
    EXPECT_EQ(site.installerRequests, 1);
    EXPECT_EQ(readFile(file), site.body);
}

TEST_F(PgInstallerTest, CancelKeepsAnEarlierCompleteFileAndLeavesNoPart) {
    InstallerSite site;
    QDir().mkpath(downloads());
    const QString target = downloads() + QLatin1Char('/') + QString::fromLatin1(InstallerSite::fileName());
    writeFile(target, "an earlier, smaller installer");
    const QString message = messageOf(failureOf(downloadPackage(site.package(), [] { return true; }, {})));
    EXPECT_EQ(message, QStringLiteral("دانلود لغو شد."));
    EXPECT_EQ(readFile(target), QByteArray("an earlier, smaller installer"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
}

TEST_F(PgInstallerTest, ShortBodyOrBadStatusFailsWithoutAPart) {
    struct Case {
        const char* name;
        QByteArray raw;
        QString message;
    };
    const Case cases[] = {
        {"short body",
         "HTTP/1.1 200 OK\r\ncontent-length: 5000\r\nconnection: close\r\n\r\nonly a little",
         QStringLiteral("دانلود نیمه‌کاره ماند.")},
        {"not found", LoopbackHttpServer::response(404, "gone"), QStringLiteral("دانلود ناموفق بود (کد 404).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerSite site;
        site.raw = c.raw;
        const QString message = messageOf(failureOf(downloadPackage(site.package(), [] { return false; }, {})));
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(QDir(downloads()).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(PgInstallerTest, WithoutALengthThereIsNoExpectedSize) {
    InstallerSite site;
    site.raw = "HTTP/1.1 200 OK\r\nconnection: close\r\n\r\n" + site.body;
    PgPackage package = site.package();
    package.size = -1;
    qint64 lastExpected = 1;
    const QString file =
        await(downloadPackage(package, [] { return false; }, [&](qint64, qint64 e) { lastExpected = e; }));
    EXPECT_LE(lastExpected, 0);
    EXPECT_EQ(readFile(file), site.body);
}

// ---- this computer ----

TEST(PgMachineTest, ArchitectureNames) {
    struct Case {
        const char* text;
        CpuArch arch;
    };
    const Case cases[] = {{"x86_64", CpuArch::x64}, {" AMD64 ", CpuArch::x64}, {"x64", CpuArch::x64},
                          {"ARM64", CpuArch::arm64}, {"aarch64", CpuArch::arm64}, {"armv8", CpuArch::arm64},
                          {"arm64e", CpuArch::arm64}, {"x86", CpuArch::other}, {"", CpuArch::other}};
    for (const Case& c : cases) EXPECT_EQ(parseArch(QString::fromLatin1(c.text)), c.arch) << c.text;
    EXPECT_EQ(cpuArchLabel(CpuArch::x64), QStringLiteral("x86-64 (64-bit)"));
    EXPECT_EQ(cpuArchLabel(CpuArch::arm64), QStringLiteral("ARM64"));
    EXPECT_EQ(cpuArchLabel(CpuArch::other), QStringLiteral("ناشناخته"));
}

TEST(PgMachineTest, DetectArchAsksTheVariablesThenTheRegistry) {
    const QByteArray w6432 = qgetenv("PROCESSOR_ARCHITEW6432"), arch = qgetenv("PROCESSOR_ARCHITECTURE");
    struct Case {
        const char* name;
        std::optional<QByteArray> w6432;
        std::optional<QByteArray> arch;
        std::optional<QString> registry;
        CpuArch expected;
        bool asked;
    };
    const Case cases[] = {
        {"ARM64 variable without registry", std::nullopt, "ARM64", std::nullopt, CpuArch::arm64, false},
        {"WOW64 variable first", "ARM64", "x86", std::nullopt, CpuArch::arm64, false},
        {"x64 confirmed by registry", std::nullopt, "AMD64", QStringLiteral("PROCESSOR_ARCHITECTURE REG_SZ AMD64"),
         CpuArch::x64, true},
        {"emulated x64 on ARM", std::nullopt, "AMD64", QStringLiteral("    PROCESSOR_ARCHITECTURE    REG_SZ    arm64"),
         CpuArch::arm64, true},
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, CpuArch::other, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.w6432 ? qputenv("PROCESSOR_ARCHITEW6432", *c.w6432) : qunsetenv("PROCESSOR_ARCHITEW6432");
        c.arch ? qputenv("PROCESSOR_ARCHITECTURE", *c.arch) : qunsetenv("PROCESSOR_ARCHITECTURE");
        FakeRegistryQuery registry(c.registry);
        EXPECT_EQ(detectArch(), c.expected);
        EXPECT_EQ(!registry.queries.isEmpty(), c.asked);
    }
    w6432.isNull() ? qunsetenv("PROCESSOR_ARCHITEW6432") : qputenv("PROCESSOR_ARCHITEW6432", w6432);
    arch.isNull() ? qunsetenv("PROCESSOR_ARCHITECTURE") : qputenv("PROCESSOR_ARCHITECTURE", arch);
}

TEST(PgMachineTest, PortInUseMeansSomethingAccepts) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(await(portInUse(listener.serverPort())));
    const int port = listener.serverPort();
    listener.close();
    EXPECT_FALSE(await(portInUse(port)));
}

TEST(PgMachineTest, PasswordDrawsUniformlyFromTheAlphabet) {
    // 57 letters: bytes 228..255 would favour the first 28, so they are drawn again.
    ScriptedRandom random({228, 255, 0, 56, 57, 227}, 1);
    const QString password = randomPgPassword();
    ASSERT_EQ(password.size(), 14);
    EXPECT_EQ(password.left(4), QStringLiteral("A9A9"));
    EXPECT_EQ(password.mid(4), QString(10, QLatin1Char('B')));
    EXPECT_EQ(random.drawn(), 16u);

    SecureRandom::install(nullptr);
    const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    for (QChar c : randomPgPassword()) EXPECT_TRUE(alphabet.contains(c));
}

TEST(PgMachineTest, SteppedWaitsMoveTheClockOrHoldUntilReleased) {
    FakeClock clock(1'000'000);
    SteppedWaits waits(&clock);
    await(Waits::current().pause(std::chrono::seconds(2)));
    EXPECT_EQ(clock.nowMillis(), 1000 + 2000);
    waits.hold(true);
    bool done = false;
    // A named lambda: a coroutine's captures live in the closure, which must
    // outlast it.
    auto holding = [&]() -> QCoro::Task<void> {
        co_await Waits::current().pause(std::chrono::milliseconds(500));
        done = true;
    };
    auto held = holding();
    await(QCoro::sleepFor(std::chrono::milliseconds(20)));
    EXPECT_FALSE(done);
    EXPECT_EQ(waits.pending(), 1);
    waits.release();
    await(std::move(held));
    EXPECT_TRUE(done);
    EXPECT_EQ(waits.pauses.size(), 2);
}

TEST(PgMachineTest, OptionFileHasTheSevenLines) {
    EXPECT_EQ(edbOptionFile(QStringLiteral("Secret23"), 5433),
              QStringLiteral("mode=unattended\nunattendedmodeui=none\nsuperaccount=postgres\n"
                             "superpassword=Secret23\nserverport=5433\nlocale=C\n"
                             "disable-components=pgAdmin,stackbuilder\n"));
}

// ---- the elevated run ----

TEST_F(PgInstallerTest, InstallerRunsFromAnArgumentVectorWithAPrivateOptionFile) {
    const QString password = QStringLiteral("Pw9secretXYZab");
    QString seenOptions;
    QByteArray seenContent;
    QFile::Permissions folderPermissions, filePermissions;
    FakeElevatedRun runner([&](const QString&, const QStringList& args) {
        seenOptions = args.value(3);
        seenContent = readFile(seenOptions);
        filePermissions = QFileInfo(seenOptions).permissions();
        folderPermissions = QFileInfo(QFileInfo(seenOptions).path()).permissions();
        return FakeElevatedRun::exited(0);
    });
    QStringList log;
    const QString installer = m_root.filePath(QStringLiteral("it's here/postgresql-17.2-1-windows-x64.exe"));
    await(installOnWindows(installer, [&](const QString& line) { log << line; }, password, 5433));

    ASSERT_EQ(runner.calls.size(), 1);
    EXPECT_EQ(runner.calls[0].program, QDir::toNativeSeparators(installer));
    EXPECT_EQ(runner.calls[0].arguments,
              (QStringList{QStringLiteral("--mode"), QStringLiteral("unattended"), QStringLiteral("--optionfile"),
                           seenOptions}));
    EXPECT_TRUE(QFileInfo(seenOptions).fileName() == QStringLiteral("options.ini"));
    EXPECT_TRUE(QFileInfo(QFileInfo(seenOptions).path()).fileName().startsWith(QStringLiteral("tovinel-pg-")));
    EXPECT_EQ(seenContent, edbOptionFile(password, 5433).toUtf8());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(filePermissions & others);
    EXPECT_FALSE(folderPermissions & others);
    EXPECT_TRUE(folderPermissions & QFile::ExeOwner);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(seenOptions).path()));
    EXPECT_EQ(log, QStringList{QStringLiteral("> ") + QDir::toNativeSeparators(installer) +
                               QStringLiteral(" --mode unattended")});
}

TEST_F(PgInstallerTest, FailedRunsSayWhyAndNeverShowThePassword) {
    const QString password = QStringLiteral("Kq7pass2word8Z");
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TEMP");
    qputenv("TEMP", temp.path().toUtf8());
    QStringList installerLog;
    for (int i = 1; i <= 20; ++i) installerLog << QStringLiteral("line %1").arg(i);
    installerLog[17] = QStringLiteral("Executing initdb --pwfile with superpassword=") + password;
    installerLog[19] = QStringLiteral("Failed: password ") + password + QStringLiteral(" rejected ") + password;
    writeFile(temp.filePath(QStringLiteral("install-postgresql.log")), installerLog.join(QLatin1Char('\n')).toUtf8());

    struct Case {
        const char* name;
        ElevatedRunResult answer;
        bool throws;
        QString message;
        bool tail;
    };
    ElevatedRunResult notStarted;
    notStarted.failure = QStringLiteral("برنامه اجرا نشد.");
    const Case cases[] = {
        {"exit code 1", FakeElevatedRun::exited(1), false, QStringLiteral("نصب PostgreSQL انجام نشد (کد 1)."), true},
        {"refused prompt", FakeElevatedRun::refused(), false,
         QStringLiteral("اجازه مدیر سیستم داده نشد. برای نصب باید در پنجره ویندوز «Yes» را بزنید."), false},
        {"not started", notStarted, false, QStringLiteral("برنامه اجرا نشد."), false},
        {"runner throws", {}, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devLog.clear();
        QString optionFolder;
        FakeElevatedRun runner([&](const QString&, const QStringList& args) -> ElevatedRunResult {
            optionFolder = QFileInfo(args.value(3)).path();
            if (c.throws) throw std::runtime_error("runner broke");
            return c.answer;
        });
        QStringList log;
        std::exception_ptr failure =
            failureOf(installOnWindows(QStringLiteral("/x/setup.exe"), [&](const QString& l) { log << l; }, password, 5432));
        ASSERT_TRUE(failure);
        EXPECT_FALSE(optionFolder.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(optionFolder));
        if (c.throws) {
            EXPECT_EQ(messageOf(failure), QStringLiteral("other: runner broke"));
            continue;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const PgInstallError& e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_FALSE(e.detail().contains(password));
            if (c.tail) {
                const QStringList lines = e.detail().split(QLatin1Char('\n'));
                ASSERT_EQ(lines.size(), 12);
                EXPECT_EQ(lines[0], QStringLiteral("line 9"));
                EXPECT_TRUE(lines[11].startsWith(QStringLiteral("Failed: password ")));
                EXPECT_TRUE(log.contains(lines[11]));
            } else {
                EXPECT_TRUE(e.detail().isEmpty());
            }
        }
        for (const QString& line : log + devLog) EXPECT_FALSE(line.contains(password)) << line.toStdString();
    }
    oldTemp.isNull() ? qunsetenv("TEMP") : qputenv("TEMP", oldTemp);
}

TEST_F(PgInstallerTest, ThisSystemHasNoElevatedRun) {
#ifndef Q_OS_WIN
    SystemElevatedRun real;
    const ElevatedRunResult result = await(real.run(QStringLiteral("/bin/true"), {}));
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.failure, QStringLiteral("نصب خودکار PostgreSQL روی این سیستم‌عامل ممکن نیست."));
    // Through the installer too, and the option file is gone again.
    EXPECT_EQ(messageOf(failureOf(installOnWindows(QStringLiteral("/x/setup.exe"), {}, QStringLiteral("pw"), 5432))),
              ElevatedRun::notAvailableText());
    EXPECT_TRUE(QDir(optionFolderRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
#endif
}

TEST_F(PgInstallerTest, LeftoverOptionFoldersGoAndAFailedRemovalIsLoggedWithoutContent) {
    const QString root = optionFolderRoot();
    QDir(root).mkpath(QStringLiteral("tovinel-pg-a1"));
    QDir(root).mkpath(QStringLiteral("tovinel-pg-b2/inner"));
    writeFile(root + QStringLiteral("/tovinel-pg-b2/options.ini"), "superpassword=leftover");
    QDir(root).mkpath(QStringLiteral("someone-else"));
    removeLeftoverOptionFolders();
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("someone-else")});

    {
        FaultyFileSystem faulty;
        faulty.failOn(FaultyFileSystem::Op::RemoveFolder);
        FakeElevatedRun runner;
        await(installOnWindows(QStringLiteral("/x/setup.exe"), {}, QStringLiteral("Zz9secretpw123"), 5432));
    }
    ASSERT_EQ(devLog.size(), 1);
    EXPECT_TRUE(devLog[0].contains(QStringLiteral("tovinel-pg-")));
    EXPECT_FALSE(devLog[0].contains(QStringLiteral("Zz9secretpw123")));
    removeLeftoverOptionFolders();
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("someone-else")});
}

} // namespace
