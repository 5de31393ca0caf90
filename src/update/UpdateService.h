// src/update/ holds the update check (UpdateService: manifest from the update
// host, versions compared, only https to that host), the download checked
// against its SHA-256 before anything runs, the installer started after the
// books are flushed; src/update/ui/UpdateDialog behind the settings page's two
// update buttons.
//
// Updating the program: the check against the host's manifest, the version
// rule, the download of a release's installer with its digest test, and the
// start of the installer, after which the program ends.
#pragma once

#include "update/UpdateManifest.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace UpdateService {

// The running program's version and build number (a build that is no whole
// number counts as 0).
QString runningVersion();
std::int64_t runningBuild();
// The update host with its port when it has one, e.g. "update.tovinel.ir".
QString updateHost();
// "https://" + the host + "/Tovinel/Versions.json".
QString manifestAddress();

// Tests point these at a loopback server; nullopt restores the build's.
void overrideUpdateHost(std::optional<QString> host);
void overrideRunningVersion(std::optional<QString> version, std::int64_t build = 0);
// Shortens the 15 s limits of _getString for a server that stays silent.
void overrideFetchLimitMs(std::optional<int> ms);

// Never throws: a failure is carried in `error` and logged.
QCoro::Task<UpdateCheckResult> check();
// The body of a GET as strict UTF-8; throws UpdateError ("کد 404").
QCoro::Task<QString> _getString(QString address);
// Negative, zero or positive as A is older than, the same as, or newer than B.
int compareVersions(const QString& versionA, std::int64_t buildA, const QString& versionB, std::int64_t buildB);
std::vector<std::int64_t> _parts(const QString& version);
// Throws UpdateError (format) unless the address is https on the update host.
void _assertTrustedUrl(const QString& address);

// <documents>/Accounting/Updates, made when missing.
QCoro::Task<QString> updatesDir();
// "Tovinel-Setup-<version>.exe" with the version reduced to ASCII letters,
// digits, ".", "+" and "-", at most 40 of them; throws UpdateError when
// nothing is left.
QString installerFileName(const QString& version);
// A release refused before anything is fetched: untrusted address, or no
// 64-digit hexadecimal digest.
void assertDownloadable(const UpdateInfo& info);

// fraction (-1 while the total is unknown), bytes received, total (0 or less
// when unknown).
using DownloadProgress = std::function<void(double fraction, std::int64_t received, std::int64_t total)>;
// Downloads into "<installer>.part", checks the digest and renames it onto
// the installer file; gives the installer's path or throws UpdateError.
QCoro::Task<QString> download(UpdateInfo info, DownloadProgress onProgress = {});
// 64 lower-case hexadecimal digits, computed on a pool thread.
QCoro::Task<QString> fileSha256(QString path);
// Saves everything (BackupService::flushForExit), starts the installer on
// its own and ends the program 600 ms later. Throws UpdateError when the
// file is missing or could not be started; the program then keeps running.
QCoro::Task<void> runInstaller(QString file);

} // namespace UpdateService
