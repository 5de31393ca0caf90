// Getting PostgreSQL onto this computer: the project's release list, the
// newest installer the vendor publishes, its download (checked against the
// digest our update host lists for it), and the installer's silent,
// elevated run with an option file that holds the superuser password.
#pragma once

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class QNetworkAccessManager;

namespace PgInstaller {

// One entry of the release list.
struct PgRelease {
    int major = 0;
    int latestMinor = 0;
    // "17.2"
    QString version() const;
    QString toString() const { return version(); }
    bool operator==(const PgRelease&) const = default;
};

// An installer found on the vendor server.
struct PgPackage {
    // "17.2"
    QString version;
    QString url;
    // As the vendor server reported it; 0 or -1 when it did not tell.
    qint64 size = 0;
    // The last path segment of url.
    QString fileName() const;
    bool operator==(const PgPackage&) const = default;
};

enum class CpuArch { x64, arm64, other };
// "x86-64 (64-bit)", "ARM64", "ناشناخته".
QString cpuArchLabel(CpuArch arch);

// A failure with a Persian message for the user and a technical detail for
// the setup log (empty when there is none).
class PgInstallError : public std::runtime_error {
public:
    explicit PgInstallError(QString message, QString detail = {});
    const QString& message() const { return m_message; }
    const QString& detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};

// No connection, a refused one, a time-out, or an HTTP status other than the
// one expected (status > 0). Its text names the shown address only.
class PgNetworkError : public std::runtime_error {
public:
    PgNetworkError(const QString& what, int status = 0, bool timedOut = false);
    int status() const { return m_status; }
    bool timedOut() const { return m_timedOut; }

private:
    int m_status;
    bool m_timedOut;
};

// A release list that cannot be read.
class PgFormatError : public std::runtime_error {
public:
    explicit PgFormatError(const QString& what);
};

// Addresses, build settings by default; tests point them at a loopback server.
struct Endpoints {
    // The project's release list ("versions.json").
    QString releases;
    // The vendor's download host; installers lie under its /postgresql/.
    QString vendor;
    // Our list of trusted installer digests ("<sha256 hex>  <file name>" lines).
    QString digests;
};
Endpoints& endpoints();
// The release list site's name for texts ("www.postgresql.org").
QString releaseSiteName();

// Time limits; tests shorten them.
struct Limits {
    std::chrono::milliseconds connect{20000};
    std::chrono::milliseconds releaseList{30000};
    std::chrono::milliseconds probe{20000};
    std::chrono::milliseconds block{60000};
};
Limits& limits();

struct DeleteLaterClient {
    void operator()(QNetworkAccessManager* client) const;
};
using Client = std::unique_ptr<QNetworkAccessManager, DeleteLaterClient>;
// A new HTTP client for one operation: proxy from the environment; requests
// made with _request carry the user agent "Tovinel-PostgreSQL-Setup".
Client _client();

// The releases, newest major first. Throws PgNetworkError or PgFormatError.
QCoro::Task<QList<PgRelease>> fetchPgReleases();
// Throws PgFormatError ("versions.json: not a list", "versions.json: no supported release").
QList<PgRelease> parsePgVersions(const QString& text);
// The newest installer of the two newest majors (three minors each, builds
// 1 to 8); onTry gets each version text before it is looked for. Throws
// PgInstallError when nothing is found.
QCoro::Task<PgPackage> findEdbPackage(QList<PgRelease> releases, std::function<void(const QString&)> onTry);
// "postgresql-17.2-1-windows-x64.exe"
QString edbFileName(const QString& version, int build);
QString edbUrl(const QString& version, int build);
// The size of the file at the address (-1 or 0 when the server did not tell),
// or nothing when it is not there. Never throws.
QCoro::Task<std::optional<qint64>> _probe(QString url);

// "<documents>/Accounting/PostgreSQL", made when missing.
QString pgDownloadsDir();

// The SHA-256 (lower-case hex) our digest list gives for the file name.
// Throws PgInstallError when the list has no entry for it, PgNetworkError
// when the list cannot be fetched.
QCoro::Task<QString> trustedDigest(QString fileName);
// The file's SHA-256 (lower-case hex), computed off the calling thread.
QCoro::Task<QString> sha256OfFile(QString path);

// The installer in pgDownloadsDir, downloaded or an earlier copy, whose
// SHA-256 equals the trusted digest of its name; isCancelled is asked before
// each block is written, onProgress gets (received, expected; expected <= 0
// when unknown). Throws PgInstallError (cancelled, short, refused digest,
// HTTP status) or PgNetworkError; never leaves a ".part" file behind, nor a
// file whose digest was refused.
QCoro::Task<QString> downloadPackage(PgPackage package, std::function<bool()> isCancelled,
                                     std::function<void(qint64 received, qint64 expected)> onProgress);

// Never throws.
CpuArch detectArch();
CpuArch parseArch(const QString& text);

// A TCP connection to 127.0.0.1:port succeeds within 400 ms.
QCoro::Task<bool> portInUse(int port);
// 14 characters, uniform over "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789".
QString randomPgPassword();
// The installer's option file text (seven lines, each ending in "\n").
QString edbOptionFile(const QString& password, int port);

// Where option folders are made; the system's temporary folder when empty.
QString& optionFolderRoot();
// Removes "tovinel-pg-*" folders a crashed run left in the option folder root.
void removeLeftoverOptionFolders();

// Runs the installer elevated and unattended with a fresh owner-only option
// file (removed afterwards, whatever happens). log gets the technical lines,
// the password cut out. Throws PgInstallError.
QCoro::Task<void> installOnWindows(QString file, std::function<void(const QString&)> log, QString password,
                                   int port);

// The text with every occurrence of the secret replaced (empty secret: unchanged).
QString _withoutSecret(QString text, const QString& secret);
// The last `count` lines of the trimmed text.
QString _tail(const QString& text, int count = 12);

} // namespace PgInstaller
