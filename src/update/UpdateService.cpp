#include "update/UpdateService.h"

#include "backup/ExitFlush.h"
#include "core/Log.h"
#include "platform/DevLog.h"
#include "platform/Folders.h"
#include "storage/Background.h"
#include "storage/StorageErrors.h"
#include "platform/InstallerLaunch.h"
#include "update/UpdateConfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace {

std::optional<QString> updateHostOverride;
std::optional<std::pair<QString, std::int64_t>> runningOverride;
std::optional<int> fetchLimitOverride;

constexpr int kUpdateFetchLimitMs = 15000;
constexpr int kUpdateConnectLimitMs = 20000;
// Manifests are a few kilobytes; a larger answer is not read.
constexpr qint64 kUpdateMaxManifestBytes = 1 << 20;

struct UpdateDeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Addresses reach the log without user info or query.
QString updateShown(const QUrl& url) {
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// The user reads what happened and what to do; the network library's own
// words go to the developer log.
QString updateConnectionText(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("هویت سرور به‌روزرسانی تأیید نشد (گواهی امنیتی آن پذیرفته نشد)، پس چیزی از آن دریافت "
                              "نشد. اگر شبکه شما از پراکسی یا فیلتر می‌گذرد، بعداً یا از شبکه دیگری دوباره تلاش کنید.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("نشانی سرور به‌روزرسانی پیدا نشد. اتصال اینترنت را بررسی کنید و دوباره تلاش کنید.");
    default:
        return QStringLiteral("سرور به‌روزرسانی در دسترس نبود. اتصال اینترنت را بررسی کنید و کمی بعد دوباره تلاش "
                              "کنید.");
    }
}

const QString& updateUnreadableText() {
    static const QString text = QStringLiteral("پاسخ سرور به‌روزرسانی خوانا نبود؛ کمی بعد دوباره تلاش کنید.");
    return text;
}

QString updateFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const UpdateError& error) {
        return error.message();
    } catch (...) {
    }
    return describeFailure(failure);
}

} // namespace

namespace UpdateService {

QString runningVersion() {
    if (runningOverride) return runningOverride->first;
    return QStringLiteral(TOVINEL_UPDATE_VERSION);
}

std::int64_t runningBuild() {
    if (runningOverride) return runningOverride->second;
    bool whole = false;
    const qlonglong build = QStringLiteral(TOVINEL_UPDATE_BUILD_NUMBER).trimmed().toLongLong(&whole);
    return whole ? build : 0;
}

QString updateHost() {
    const QString setting = updateHostOverride ? *updateHostOverride : QStringLiteral(TOVINEL_UPDATE_HOST_SETTING);
    // The shared setting may be written as an address ("https://host").
    if (!setting.contains(QStringLiteral("://"))) return setting.trimmed().toLower();
    const QUrl url(setting.trimmed());
    QString host = url.host().toLower();
    if (url.port() != -1) host += QLatin1Char(':') + QString::number(url.port());
    return host;
}

QString manifestAddress() { return QStringLiteral("https://") + updateHost() + QStringLiteral("/Tovinel/Versions.json"); }

void overrideUpdateHost(std::optional<QString> host) { updateHostOverride = std::move(host); }

void overrideRunningVersion(std::optional<QString> version, std::int64_t build) {
    if (version)
        runningOverride.emplace(*version, build);
    else
        runningOverride.reset();
}

void overrideFetchLimitMs(std::optional<int> ms) { fetchLimitOverride = ms; }

std::vector<std::int64_t> _parts(const QString& version) {
    QString rest = version.section(QLatin1Char('+'), 0, 0);
    rest = rest.section(QLatin1Char('-'), 0, 0);
    std::vector<std::int64_t> parts;
    for (const QString& piece : rest.split(QLatin1Char('.'))) {
        bool whole = false;
        const QString trimmed = piece.trimmed();
        qlonglong number = 0;
        // Decimal digits only: "0x10" or "+3" are no numbers here.
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        if (digits.match(trimmed).hasMatch()) number = trimmed.toLongLong(&whole);
        parts.push_back(whole ? number : 0);
    }
    return parts;
}

int compareVersions(const QString& versionA, std::int64_t buildA, const QString& versionB, std::int64_t buildB) {
    const std::vector<std::int64_t> a = _parts(versionA);
    const std::vector<std::int64_t> b = _parts(versionB);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::int64_t x = i < a.size() ? a[i] : 0;
        const std::int64_t y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    if (buildA != buildB) return buildA < buildB ? -1 : 1;
    return 0;
}

void _assertTrustedUrl(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    bool trusted = url.isValid() && url.scheme() == u"https" && url.userInfo().isEmpty() && !url.host().isEmpty();
    if (trusted) {
        QString host = url.host().toLower();
        if (url.port() != -1) host += QLatin1Char(':') + QString::number(url.port());
        trusted = host == updateHost();
    }
    if (!trusted)
        throw UpdateError(UpdateError::Kind::format, QStringLiteral("نشانی نصب‌کننده معتبر نیست: ") + address, address);
}

QCoro::Task<QString> _getString(QString address) {
    const QUrl url(address, QUrl::StrictMode);
    const int limit = fetchLimitOverride.value_or(kUpdateFetchLimitMs);
    QNetworkRequest request(url);
    request.setRawHeader("cache-control", "no-cache");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Connecting, waiting for the head and reading each get the limit.
    request.setTransferTimeout(limit);
    std::unique_ptr<QNetworkAccessManager, UpdateDeleteLater> client(new QNetworkAccessManager);
    QNetworkReply* reply = client->get(request);
    const bool finished = co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(limit * 2));
    if (!finished) {
        reply->abort();
        throw UpdateError(UpdateError::Kind::http, QStringLiteral("سرور به‌روزرسانی در زمان مقرر پاسخ نداد."), address);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        DevLog::write(QStringLiteral("Update GET ") + updateShown(url) + QStringLiteral(": ") + reply->errorString());
        throw UpdateError(UpdateError::Kind::http, updateConnectionText(reply->error()), address);
    }
    if (status.toInt() != 200)
        throw UpdateError(UpdateError::Kind::http, QStringLiteral("کد ") + QString::number(status.toInt()), address,
                          status.toInt());
    if (reply->error() != QNetworkReply::NoError)
        throw UpdateError(UpdateError::Kind::http, QStringLiteral("پاسخ کامل نرسید."), address);
    const QByteArray bytes = reply->read(kUpdateMaxManifestBytes + 1);
    if (bytes.size() > kUpdateMaxManifestBytes) {
        DevLog::write(QStringLiteral("Update GET ") + updateShown(url) + QStringLiteral(": manifest is too large"));
        throw UpdateError(UpdateError::Kind::format, updateUnreadableText(), address);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        DevLog::write(QStringLiteral("Update GET ") + updateShown(url) + QStringLiteral(": answer is not UTF-8"));
        throw UpdateError(UpdateError::Kind::format, updateUnreadableText(), address);
    }
    co_return text;
}

QCoro::Task<UpdateCheckResult> check() {
    UpdateCheckResult result;
    result.currentVersion = runningVersion();
    const std::int64_t build = runningBuild();
    std::exception_ptr failure;
    try {
        const QString text = co_await _getString(manifestAddress());
        UpdateManifest manifest;
        try {
            const Json document = Json::parse(text.toStdString());
            if (!document.is_object())
                throw UpdateError(UpdateError::Kind::format, QStringLiteral("manifest is not a JSON object"));
            manifest = UpdateManifest::fromJson(document);
        } catch (const std::exception& e) {
            DevLog::write(QStringLiteral("Update manifest unreadable: ") + QString::fromUtf8(e.what()));
            throw UpdateError(UpdateError::Kind::format, updateUnreadableText());
        }
        _assertTrustedUrl(manifest.latest.url);
        result.releases = manifest.releasesNewerThan(result.currentVersion, build);
        if (!result.releases.empty()) result.latest = manifest.latest;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString text = updateFailureText(failure);
        Database::logError(QStringLiteral("Update check failed: ") + text);
        result.latest.reset();
        result.releases.clear();
        result.error = text;
    }
    co_return result;
}

QCoro::Task<QString> updatesDir() {
    const QString dir = QDir(Folders::current().documents()).filePath(QStringLiteral("Accounting/Updates"));
    if (!QDir().mkpath(dir))
        throw UpdateError(UpdateError::Kind::file, QStringLiteral("پوشه به‌روزرسانی ساخته نشد."), dir);
    co_return QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
}

QString installerFileName(const QString& version) {
    QString kept;
    for (const QChar c : version) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                             u == u'.' || u == u'+' || u == u'-';
        if (allowed) kept += c;
        if (kept.size() == 40) break;
    }
    // Dots alone would name nothing but a parent folder once joined.
    if (kept.isEmpty() || kept.count(QLatin1Char('.')) == kept.size())
        throw UpdateError(UpdateError::Kind::format, QStringLiteral("شماره این نسخه برای نام فایل نصب مناسب نیست."));
    return QStringLiteral("Tovinel-Setup-") + kept + QStringLiteral(".exe");
}

void assertDownloadable(const UpdateInfo& info) {
    _assertTrustedUrl(info.url);
    static const QRegularExpression digest(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!digest.match(info.sha256).hasMatch())
        throw UpdateError(UpdateError::Kind::format, QStringLiteral("این نسخه امضای فایل ندارد و نصب نمی‌شود."));
    installerFileName(info.version);
}

QCoro::Task<QString> fileSha256(QString path) {
    std::function<QString()> work = [path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw UpdateError(UpdateError::Kind::file, QStringLiteral("فایل نصب خوانده نشد."), path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&file))
            throw UpdateError(UpdateError::Kind::file, QStringLiteral("فایل نصب خوانده نشد."), path);
        return QString::fromLatin1(hash.result().toHex());
    };
    co_return co_await runInBackground(std::move(work));
}

QCoro::Task<QString> download(UpdateInfo info, DownloadProgress onProgress) {
    // Refused before anything is fetched or written.
    assertDownloadable(info);
    const QString dir = co_await updatesDir();
    const QString target = QDir(dir).filePath(installerFileName(info.version));
    if (QDir::cleanPath(QFileInfo(target).absolutePath()) != dir)
        throw UpdateError(UpdateError::Kind::format, QStringLiteral("نام فایل نصب معتبر نیست."), target);
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);

    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw UpdateError(UpdateError::Kind::file, QStringLiteral("فایل نصب در پوشه به‌روزرسانی نوشته نشد."), part);

    const QUrl url(info.url, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    std::unique_ptr<QNetworkAccessManager, UpdateDeleteLater> client(new QNetworkAccessManager);
    QNetworkReply* reply = client->get(request);

    struct State {
        int status = 0;
        bool answered = false;
        bool writeFailed = false;
        std::int64_t received = 0;
        std::int64_t total = 0;
    };
    auto state = std::make_shared<State>();
    // Receiver of the connections below: gone with this frame.
    QObject guard;
    // Only the connection has a limit; the transfer may take its time.
    QTimer connectLimit;
    connectLimit.setSingleShot(true);
    QObject::connect(&connectLimit, &QTimer::timeout, &guard, [reply, state] {
        if (!state->answered) reply->abort();
    });
    connectLimit.start(kUpdateConnectLimitMs);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &guard, [reply, state, &info] {
        state->answered = true;
        state->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        state->total = length >= 1 ? length : info.size;
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &guard, [reply, state, &file, &onProgress] {
        if (state->status != 200 || state->writeFailed) return;
        const QByteArray piece = reply->readAll();
        if (file.write(piece) != piece.size()) {
            state->writeFailed = true;
            reply->abort();
            return;
        }
        state->received += piece.size();
        if (onProgress)
            onProgress(state->total >= 1 ? double(state->received) / double(state->total) : -1.0, state->received,
                       state->total);
    });
    co_await qCoro(reply).waitForFinished();
    connectLimit.stop();
    const bool flushed = file.flush();
    file.close();
    const QString shown = updateShown(url);
    if (state->status != 0 && state->status != 200)
        throw UpdateError(UpdateError::Kind::http,
                          QStringLiteral("دریافت فایل ناموفق بود (کد ") + QString::number(state->status) +
                              QStringLiteral(")"),
                          shown, state->status);
    if (state->writeFailed || !flushed)
        throw UpdateError(UpdateError::Kind::file, QStringLiteral("فایل نصب در پوشه به‌روزرسانی نوشته نشد."), part);
    if (reply->error() != QNetworkReply::NoError) {
        DevLog::write(QStringLiteral("Update GET ") + shown + QStringLiteral(": ") + reply->errorString());
        throw UpdateError(UpdateError::Kind::http,
                          state->answered ? QStringLiteral("دانلود نیمه‌کاره ماند.")
                                          : QStringLiteral("اتصال به سرور به‌روزرسانی برقرار نشد."),
                          shown);
    }
    const QString sum = co_await fileSha256(part);
    if (sum.compare(info.sha256, Qt::CaseInsensitive) != 0) {
        QFile::remove(part);
        throw UpdateError(UpdateError::Kind::format,
                          QStringLiteral("فایل دانلود شده سالم نیست (امضای فایل مطابقت ندارد)."), shown);
    }
    QFile::remove(target);
    if (!QFile::rename(part, target))
        throw UpdateError(UpdateError::Kind::file, QStringLiteral("فایل نصب در پوشه به‌روزرسانی نوشته نشد."), target);
    co_return target;
}

QCoro::Task<void> runInstaller(QString file) {
    if (!QFileInfo(file).isFile())
        throw UpdateError(UpdateError::Kind::file, QStringLiteral("فایل نصب پیدا نشد"), file);
    // The installer replaces the program: everything is saved first.
    co_await BackupService::flushForExit();
    const std::optional<QString> failure = InstallerLaunch::current().startDetached(file, {});
    if (failure) {
        Database::logError(QStringLiteral("Starting the installer failed: ") + *failure);
        throw UpdateError(UpdateError::Kind::launch, *failure, file);
    }
    co_await BackupService::exitWait(600);
    co_await BackupService::closeServerForExit();
    BackupService::quitProgram();
}

} // namespace UpdateService
