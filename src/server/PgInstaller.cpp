#include "server/PgInstaller.h"

#include "server/SignalWake.h"

#include "container/Json.h"
#include "platform/Addresses.h"
#include "platform/DevLog.h"
#include "platform/ElevatedRun.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "platform/PlatformError.h"
#include "platform/RegistryQuery.h"
#include "platform/SecureRandom.h"
#include "server/PgSetupConfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <exception>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <vector>

namespace PgInstaller {
namespace {

const char kUserAgent[] = "Tovinel-PostgreSQL-Setup";
const char kPasswordAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
const char kOptionFolderPrefix[] = "tovinel-pg-";

struct InstallerReplyDrop {
    void operator()(QNetworkReply* reply) const {
        if (!reply->isFinished()) reply->abort();
        reply->deleteLater();
    }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, InstallerReplyDrop>;

QNetworkRequest installerRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

int statusOf(const QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : 0;
}

[[noreturn]] void failNetwork(const QUrl& url, QNetworkReply* reply, bool timedOut) {
    const QString shown = Addresses::shown(url);
    const QString reason = timedOut ? QStringLiteral("time limit passed")
                                    : Addresses::scrubbed(reply ? reply->errorString() : QString(), url);
    DevLog::write(QStringLiteral("PgInstaller GET ") + shown + QStringLiteral(" failed: ") + reason);
    throw PgNetworkError(QStringLiteral("GET ") + shown + QStringLiteral(": ") + reason, 0, timedOut);
}

[[noreturn]] void failStatus(const QUrl& url, int status) {
    const QString shown = Addresses::shown(url);
    DevLog::write(QStringLiteral("PgInstaller GET ") + shown + QStringLiteral(" answered ") + QString::number(status));
    throw PgNetworkError(QStringLiteral("HTTP ") + QString::number(status) + QStringLiteral(" (") + shown +
                             QLatin1Char(')'),
                         status);
}

// A whole small answer: status 200 and a strict UTF-8 body.
QCoro::Task<QString> getText(QUrl url, std::chrono::milliseconds limit, bool noCache) {
    Client client = _client();
    QNetworkRequest request = installerRequest(url);
    if (noCache) request.setRawHeader("cache-control", "no-cache");
    ReplyHandle reply(client->get(request));
    const bool finished = co_await qCoro(reply.get()).waitForFinished(limit);
    if (!finished) failNetwork(url, reply.get(), true);
    const int status = statusOf(reply.get());
    if (status == 0)
        failNetwork(url, reply.get(),
                    reply->error() == QNetworkReply::TimeoutError ||
                        reply->error() == QNetworkReply::OperationCanceledError);
    if (status != 200) failStatus(url, status);
    if (reply->error() != QNetworkReply::NoError) failNetwork(url, reply.get(), false);
    const QByteArray bytes = reply->readAll();
    QStringDecoder strictUtf8(QStringConverter::Utf8);
    QString text = strictUtf8.decode(bytes);
    if (strictUtf8.hasError())
        throw PgFormatError(Addresses::shown(url) + QStringLiteral(": not valid UTF-8"));
    co_return text;
}

// A JSON value as an integer: numbers truncated, anything else read as a
// trimmed decimal text.
std::optional<int> integerOf(const Json& value) {
    if (value.is_number_integer()) {
        const auto n = value.get<long long>();
        if (n < INT_MIN || n > INT_MAX) return std::nullopt;
        return static_cast<int>(n);
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || d < INT_MIN || d > INT_MAX) return std::nullopt;
        return static_cast<int>(d);
    }
    QString text;
    if (value.is_string()) text = QString::fromStdString(value.get<std::string>());
    else text = QString::fromStdString(value.dump());
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

// Where the option folders are made.
QString optionRoot() {
    const QString root = optionFolderRoot();
    return root.isEmpty() ? QDir::tempPath() : root;
}

// Removes an option folder; a failure is logged by path and reason only.
void forgetOptionFolder(const QString& folder) {
    try {
        FileSystem::current().removeFolder(folder);
    } catch (const PlatformError& e) {
        DevLog::write(QStringLiteral("PgInstaller: option folder not removed: ") + folder + QStringLiteral(": ") +
                      e.reason());
    } catch (...) {
        DevLog::write(QStringLiteral("PgInstaller: option folder not removed: ") + folder);
    }
}

void removePartQuietly(const QString& part) {
    try {
        FileSystem::current().remove(part);
    } catch (...) {
    }
}

QString installerLogTail() {
    QString temp = qEnvironmentVariable("TEMP");
    if (temp.isEmpty()) return {};
    const QString path = temp + QStringLiteral("/install-postgresql.log");
    try {
        const std::optional<QByteArray> text = FileSystem::current().readAll(path);
        if (!text) return {};
        return _tail(QString::fromUtf8(*text), 12);
    } catch (...) {
        return {};
    }
}

} // namespace

QString PgRelease::version() const { return QString::number(major) + QLatin1Char('.') + QString::number(latestMinor); }

QString PgPackage::fileName() const {
    const QString path = QUrl(url).path();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString cpuArchLabel(CpuArch arch) {
    switch (arch) {
    case CpuArch::x64:
        return QStringLiteral("x86-64 (64-bit)");
    case CpuArch::arm64:
        return QStringLiteral("ARM64");
    case CpuArch::other:
        break;
    }
    return QStringLiteral("ناشناخته");
}

PgInstallError::PgInstallError(QString message, QString detail)
    : std::runtime_error(message.toStdString()), m_message(std::move(message)), m_detail(std::move(detail)) {}

PgNetworkError::PgNetworkError(const QString& what, int status, bool timedOut)
    : std::runtime_error(what.toStdString()), m_status(status), m_timedOut(timedOut) {}

PgFormatError::PgFormatError(const QString& what) : std::runtime_error(what.toStdString()) {}

Endpoints& endpoints() {
    static Endpoints settings{QStringLiteral(TOVINEL_PG_RELEASES_URL), QStringLiteral(TOVINEL_PG_VENDOR_URL),
                              QStringLiteral(TOVINEL_PG_DIGESTS_URL)};
    return settings;
}

QString releaseSiteName() { return QUrl(endpoints().releases).host(); }

Limits& limits() {
    static Limits values;
    return values;
}

void DeleteLaterClient::operator()(QNetworkAccessManager* client) const { client->deleteLater(); }

Client _client() {
    // The proxy comes from the standard environment variables (and the
    // system's settings where it has them).
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    Client client(new QNetworkAccessManager);
    client->setTransferTimeout(static_cast<int>(limits().connect.count()));
    return client;
}

QCoro::Task<QList<PgRelease>> fetchPgReleases() {
    const QUrl url(endpoints().releases);
    const QString text = co_await getText(url, limits().releaseList, true);
    co_return parsePgVersions(text);
}

QList<PgRelease> parsePgVersions(const QString& text) {
    Json document;
    try {
        document = Json::parse(text.toStdString());
    } catch (const std::exception& e) {
        throw PgFormatError(QStringLiteral("versions.json: ") + QString::fromUtf8(e.what()));
    }
    if (!document.is_array()) throw PgFormatError(QStringLiteral("versions.json: not a list"));
    QList<PgRelease> releases;
    for (const Json& element : document) {
        if (!element.is_object()) continue;
        if (!element.contains("major") || !element.contains("latestMinor")) continue;
        const std::optional<int> major = integerOf(element["major"]);
        const std::optional<int> minor = integerOf(element["latestMinor"]);
        if (!major || !minor || *major < 10) continue;
        if (element.contains("supported") && element["supported"].is_boolean() && !element["supported"].get<bool>())
            continue;
        releases << PgRelease{*major, *minor};
    }
    std::stable_sort(releases.begin(), releases.end(),
                     [](const PgRelease& a, const PgRelease& b) { return a.major > b.major; });
    if (releases.isEmpty()) throw PgFormatError(QStringLiteral("versions.json: no supported release"));
    return releases;
}

QString edbFileName(const QString& version, int build) {
    return QStringLiteral("postgresql-") + version + QLatin1Char('-') + QString::number(build) +
           QStringLiteral("-windows-x64.exe");
}

QString edbUrl(const QString& version, int build) {
    QString host = endpoints().vendor;
    while (host.endsWith(QLatin1Char('/'))) host.chop(1);
    return host + QStringLiteral("/postgresql/") + edbFileName(version, build);
}

QCoro::Task<std::optional<qint64>> _probe(QString address) {
    try {
        const QUrl url(address);
        Client client = _client();
        ReplyHandle head(client->head(installerRequest(url)));
        if (!co_await qCoro(head.get()).waitForFinished(limits().probe)) co_return std::nullopt;
        const int status = statusOf(head.get());
        if (status == 200) {
            const QVariant length = head->header(QNetworkRequest::ContentLengthHeader);
            co_return length.isValid() ? length.toLongLong() : -1;
        }
        if (status != 405) co_return std::nullopt;

        QNetworkRequest ranged = installerRequest(url);
        ranged.setRawHeader("range", "bytes=0-0");
        ReplyHandle get(client->get(ranged));
        // Only the head matters: a server that ignores the range would send
        // the whole installer.
        int rangedStatus = 0;
        QByteArray contentRange;
        QNetworkReply* raw = get.get();
        QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, &rangedStatus, &contentRange] {
            rangedStatus = statusOf(raw);
            contentRange = raw->rawHeader("content-range");
            // Not from inside the reply's own signal.
            if (rangedStatus != 0)
                QTimer::singleShot(0, raw, [raw] {
                    if (!raw->isFinished()) raw->abort();
                });
        });
        co_await qCoro(raw).waitForFinished(limits().probe);
        if (rangedStatus == 0) rangedStatus = statusOf(raw);
        if (contentRange.isEmpty()) contentRange = raw->rawHeader("content-range");
        if (rangedStatus != 200 && rangedStatus != 206) co_return std::nullopt;
        const QByteArray tail = contentRange.mid(contentRange.lastIndexOf('/') + 1).trimmed();
        bool ok = false;
        const qint64 size = tail.toLongLong(&ok);
        co_return (contentRange.isEmpty() || !ok) ? 0 : size;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<PgPackage> findEdbPackage(QList<PgRelease> releases, std::function<void(const QString&)> onTry) {
    const qsizetype majors = std::min<qsizetype>(2, releases.size());
    for (qsizetype r = 0; r < majors; ++r) {
        const PgRelease release = releases[r];
        for (int minor = release.latestMinor; minor >= std::max(0, release.latestMinor - 2); --minor) {
            const QString version = QString::number(release.major) + QLatin1Char('.') + QString::number(minor);
            if (onTry) onTry(version);
            std::vector<QCoro::Task<std::optional<qint64>>> probes;
            for (int build = 1; build <= 8; ++build) probes.push_back(_probe(edbUrl(version, build)));
            std::vector<std::optional<qint64>> sizes;
            for (auto& probe : probes) {
                std::optional<qint64> size = co_await std::move(probe);
                sizes.push_back(size);
            }
            for (int build = 8; build >= 1; --build) {
                if (!sizes[static_cast<std::size_t>(build - 1)]) continue;
                PgPackage package;
                package.version = version;
                package.url = edbUrl(version, build);
                package.size = *sizes[static_cast<std::size_t>(build - 1)];
                co_return package;
            }
        }
    }
    throw PgInstallError(QStringLiteral("فایل نصب PostgreSQL روی سایت EDB پیدا نشد."));
}

QString pgDownloadsDir() {
    const QString folder = Folders::current().documents() + QStringLiteral("/Accounting/PostgreSQL");
    FileSystem::current().makeFolders(folder);
    return folder;
}

QCoro::Task<QString> trustedDigest(QString fileName) {
    const QUrl url(endpoints().digests);
    // The list decides what runs as administrator: it is taken over TLS
    // only (plain http is left for the tests' loopback server).
    const bool https = url.scheme() == u"https";
    const bool loopback = url.scheme() == u"http" && url.host() == u"127.0.0.1";
    if (!url.isValid() || (!https && !loopback))
        throw PgInstallError(QStringLiteral("فهرست امضای فایل‌های نصب در دسترس نیست."),
                             QStringLiteral("digest list address not allowed: ") + Addresses::shown(url));
    const QString text = co_await getText(url, limits().releaseList, true);
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        if (space != 64) continue;
        QString name = line.mid(space).trimmed();
        if (name.startsWith(QLatin1Char('*'))) name.remove(0, 1);
        const QString digest = line.left(64).toLower();
        static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
        if (name == fileName && hex.match(digest).hasMatch()) co_return digest;
    }
    throw PgInstallError(QStringLiteral("فایل نصب PostgreSQL در فهرست فایل‌های مطمئن نیست؛ اجرا نمی‌شود."),
                         QStringLiteral("no trusted digest for ") + fileName);
}

QCoro::Task<QString> sha256OfFile(QString path) {
    struct Outcome {
        QString hex;
        bool failed = false;
    };
    auto outcome = std::make_shared<Outcome>();
    std::unique_ptr<QThread> worker(QThread::create([path, outcome] {
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
            outcome->failed = true;
            return;
        }
        outcome->hex = QString::fromLatin1(hash.result().toHex());
    }));
    SignalWake wake;
    wake.on(worker.get(), &QThread::finished);
    worker->start();
    while (!worker->isFinished()) co_await wake.wait(std::chrono::milliseconds(1000));
    worker->wait();
    if (outcome->failed)
        throw PgInstallError(QStringLiteral("فایل نصب PostgreSQL خوانده نشد."), QStringLiteral("cannot read ") + path);
    co_return outcome->hex;
}

QCoro::Task<QString> downloadPackage(PgPackage package, std::function<bool()> isCancelled,
                                     std::function<void(qint64, qint64)> onProgress) {
    FileSystem& fs = FileSystem::current();
    const QString fileName = package.fileName();
    const QString target = pgDownloadsDir() + QLatin1Char('/') + fileName;
    const QString part = target + QStringLiteral(".part");

    QString trusted;
    try {
        trusted = co_await trustedDigest(fileName);
    } catch (const PgInstallError&) {
        // An installer nobody vouches for is not kept to be run later.
        removePartQuietly(target);
        throw;
    }

    if (package.size > 0 && fs.size(target) == package.size) {
        const QString digest = co_await sha256OfFile(target);
        if (digest == trusted) {
            if (onProgress) onProgress(package.size, package.size);
            co_return target;
        }
        DevLog::write(QStringLiteral("PgInstaller: an earlier ") + fileName +
                      QStringLiteral(" has another digest; downloading it again"));
    }
    fs.remove(part);

    std::exception_ptr failure;
    try {
        const QUrl url(package.url);
        Client client = _client();
        QNetworkRequest request = installerRequest(url);
        request.setTransferTimeout(static_cast<int>(limits().block.count()));
        ReplyHandle reply(client->get(request));
        SignalWake wake;
        wake.on(reply.get(), &QNetworkReply::metaDataChanged);
        wake.on(reply.get(), &QNetworkReply::readyRead);
        wake.on(reply.get(), &QNetworkReply::finished);

        // The head first: status and announced length.
        while (statusOf(reply.get()) == 0 && !reply->isFinished()) {
            if (!co_await wake.wait(limits().connect)) failNetwork(url, reply.get(), true);
        }
        const int status = statusOf(reply.get());
        if (status == 0)
            failNetwork(url, reply.get(), reply->error() == QNetworkReply::TimeoutError ||
                                              reply->error() == QNetworkReply::OperationCanceledError);
        if (status != 200)
            throw PgInstallError(QStringLiteral("دانلود ناموفق بود (کد %1).").arg(status), Addresses::shown(url));
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 expected =
            announced.isValid() && announced.toLongLong() > 0 ? announced.toLongLong() : package.size;

        qint64 received = 0;
        {
            std::unique_ptr<AppendableFile> out = fs.openAppendable(part);
            for (;;) {
                if (reply->bytesAvailable() > 0) {
                    const QByteArray block = reply->read(1 << 20);
                    if (isCancelled && isCancelled()) throw PgInstallError(QStringLiteral("دانلود لغو شد."));
                    out->append(block);
                    received += block.size();
                    if (onProgress) onProgress(received, expected);
                    continue;
                }
                if (reply->isFinished()) break;
                if (!co_await wake.wait(limits().block)) failNetwork(url, reply.get(), true);
            }
            out->sync();
        }
        if (expected > 0 && received != expected)
            throw PgInstallError(QStringLiteral("دانلود نیمه‌کاره ماند."),
                                 QStringLiteral("%1 / %2 bytes").arg(received).arg(expected));
        if (reply->error() != QNetworkReply::NoError) failNetwork(url, reply.get(), false);

        const QString digest = co_await sha256OfFile(part);
        if (digest != trusted) {
            DevLog::write(QStringLiteral("PgInstaller: ") + fileName + QStringLiteral(" refused: digest ") + digest +
                          QStringLiteral(" is not the trusted one"));
            throw PgInstallError(
                QStringLiteral("فایل دانلودشده با نسخه اصلی یکی نیست و اجرا نمی‌شود. دوباره تلاش کنید."),
                QStringLiteral("SHA-256 %1, expected %2").arg(digest, trusted));
        }
        fs.remove(target);
        fs.rename(part, target);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        removePartQuietly(part);
        std::rethrow_exception(failure);
    }
    co_return target;
}

CpuArch parseArch(const QString& text) {
    const QString arch = text.trimmed().toLower();
    if (arch == u"x86_64" || arch == u"amd64" || arch == u"x64") return CpuArch::x64;
    if (arch == u"arm64" || arch == u"aarch64" || arch == u"armv8" || arch == u"arm64e") return CpuArch::arm64;
    return CpuArch::other;
}

CpuArch detectArch() {
    try {
        QString variable = qEnvironmentVariable("PROCESSOR_ARCHITEW6432");
        if (!qEnvironmentVariableIsSet("PROCESSOR_ARCHITEW6432"))
            variable = qEnvironmentVariable("PROCESSOR_ARCHITECTURE");
        if (parseArch(variable) == CpuArch::arm64) return CpuArch::arm64;
        const std::optional<QString> answer = RegistryQuery::current().query(
            QStringLiteral("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"),
            QStringLiteral("PROCESSOR_ARCHITECTURE"));
        if (answer && answer->toUpper().contains(QStringLiteral("ARM64"))) return CpuArch::arm64;
        return parseArch(variable);
    } catch (...) {
        return CpuArch::other;
    }
}

QCoro::Task<bool> portInUse(int port) {
    try {
        std::unique_ptr<QTcpSocket> socket(new QTcpSocket);
        SignalWake wake;
        wake.on(socket.get(), &QTcpSocket::connected);
        wake.on(socket.get(), &QTcpSocket::errorOccurred);
        socket->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
        while (socket->state() != QAbstractSocket::ConnectedState &&
               socket->state() != QAbstractSocket::UnconnectedState) {
            if (!co_await wake.wait(std::chrono::milliseconds(400))) break;
        }
        const bool connected = socket->state() == QAbstractSocket::ConnectedState;
        socket->abort();
        co_return connected;
    } catch (...) {
    }
    co_return false;
}

QString randomPgPassword() {
    constexpr int alphabetSize = sizeof kPasswordAlphabet - 1;
    static_assert(alphabetSize == 57);
    SecureRandom& random = SecureRandom::current();
    QString password;
    for (int i = 0; i < 14; ++i) password += QLatin1Char(kPasswordAlphabet[random.uniformBelow(alphabetSize)]);
    return password;
}

QString edbOptionFile(const QString& password, int port) {
    const QStringList lines{QStringLiteral("mode=unattended"),
                            QStringLiteral("unattendedmodeui=none"),
                            QStringLiteral("superaccount=postgres"),
                            QStringLiteral("superpassword=") + password,
                            QStringLiteral("serverport=") + QString::number(port),
                            QStringLiteral("locale=C"),
                            QStringLiteral("disable-components=pgAdmin,stackbuilder")};
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString& optionFolderRoot() {
    static QString root;
    return root;
}

void removeLeftoverOptionFolders() {
    const QString root = optionRoot();
    QStringList entries;
    try {
        entries = FileSystem::current().listEntries(root);
    } catch (...) {
        return;
    }
    for (const QString& name : entries)
        if (name.startsWith(QLatin1String(kOptionFolderPrefix))) forgetOptionFolder(root + QLatin1Char('/') + name);
}

QString _withoutSecret(QString text, const QString& secret) {
    if (!secret.isEmpty()) text.replace(secret, QStringLiteral("********"));
    return text;
}

QString _tail(const QString& text, int count) {
    const QStringList lines = text.trimmed().split(QRegularExpression(QStringLiteral("\r?\n")));
    return lines.mid(std::max<qsizetype>(0, lines.size() - count)).join(QLatin1Char('\n'));
}

QCoro::Task<void> installOnWindows(QString file, std::function<void(const QString&)> log, QString password,
                                   int port) {
    auto say = [&](const QString& line) {
        if (log) log(_withoutSecret(line, password));
    };
    FileSystem& fs = FileSystem::current();
    const QString folder = optionRoot() + QLatin1Char('/') + QLatin1String(kOptionFolderPrefix) +
                           QString::fromLatin1(SecureRandom::current().bytes(12).toHex());
    const QString options = folder + QStringLiteral("/options.ini");
    try {
        fs.makeFolders(folder);
        // Nobody else may look in before the password is written.
        fs.setOwnerOnly(folder);
        fs.writeAtomic(options, edbOptionFile(password, port).toUtf8());
        fs.setOwnerOnly(options);
    } catch (const PlatformError& e) {
        forgetOptionFolder(folder);
        throw PgInstallError(QStringLiteral("فایل تنظیمات نصب PostgreSQL ساخته نشد."),
                             e.operation() + QStringLiteral(" ") + e.path() + QStringLiteral(": ") + e.reason());
    }

    std::exception_ptr failure;
    ElevatedRunResult result;
    try {
        say(QStringLiteral("> ") + QDir::toNativeSeparators(file) + QStringLiteral(" --mode unattended"));
        const QStringList arguments{QStringLiteral("--mode"), QStringLiteral("unattended"),
                                    QStringLiteral("--optionfile"), QDir::toNativeSeparators(options)};
        result = co_await ElevatedRun::current().run(QDir::toNativeSeparators(file), arguments);
    } catch (...) {
        failure = std::current_exception();
    }
    forgetOptionFolder(folder);
    if (failure) std::rethrow_exception(failure);

    if (result.cancelled)
        throw PgInstallError(
            QStringLiteral("اجازه مدیر سیستم داده نشد. برای نصب باید در پنجره ویندوز «Yes» را بزنید."));
    if (!result.started)
        throw PgInstallError(result.failure.isEmpty() ? QStringLiteral("برنامه نصب PostgreSQL اجرا نشد.")
                                                      : result.failure);
    if (result.exitCode != 0) {
        say(QStringLiteral("Installer exit code ") + QString::number(result.exitCode));
        const QString tail = _withoutSecret(installerLogTail(), password);
        for (const QString& line : tail.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) say(line);
        throw PgInstallError(QStringLiteral("نصب PostgreSQL انجام نشد (کد %1).").arg(result.exitCode), tail);
    }
    co_return;
}

} // namespace PgInstaller
