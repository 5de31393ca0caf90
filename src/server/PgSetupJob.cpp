#include "server/PgSetupJob.h"

#include "platform/Clock.h"
#include "platform/DevLog.h"
#include "platform/ElevatedRun.h"
#include "platform/HostSystem.h"
#include "platform/Waits.h"
#include "server/PgErrorText.h"
#include "server/PgRoles.h"
#include "storage/StorageService.h"

#include <QFileInfo>
#include <QUrl>
#include <limits>

namespace {

// The part of a path after its last separator, either kind.
QString psjFileName(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

// An address as texts show it: no user info, no query.
QString psjShown(const QString& address) {
    return QUrl(address).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString psjFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// An identifier (a port, a version, a processor's name) inside a Persian
// sentence: one left-to-right run that keeps its Latin digits.
QString psjId(const QString& identifier) { return QChar(0x2066) + identifier + QChar(0x2069); }
QString psjId(int number) { return psjId(QString::number(number)); }

} // namespace

QString PgSetup::stepLabel(PgSetupStep step) {
    switch (step) {
    case PgSetupStep::check: return QStringLiteral("بررسی سیستم");
    case PgSetupStep::version: return QStringLiteral("یافتن آخرین نسخه");
    case PgSetupStep::download: return QStringLiteral("دانلود");
    case PgSetupStep::install: return QStringLiteral("نصب");
    case PgSetupStep::start: return QStringLiteral("راه‌اندازی سرور");
    case PgSetupStep::account: return QStringLiteral("آماده‌سازی حساب توینل");
    }
    return QString();
}

QString PgSetup::hostOsLabel(HostOs os) {
    switch (os) {
    case HostOs::windows: return QStringLiteral("ویندوز");
    case HostOs::mac: return QStringLiteral("مک");
    case HostOs::linuxDesktop: return QStringLiteral("لینوکس");
    case HostOs::other: break;
    }
    return QStringLiteral("سیستم‌عامل دیگر");
}

HostOs PgSetup::hostOs() {
    switch (HostSystem::current().kind()) {
    case HostSystem::Kind::windows: return HostOs::windows;
    case HostSystem::Kind::mac: return HostOs::mac;
    case HostSystem::Kind::gnuLinux: return HostOs::linuxDesktop;
    case HostSystem::Kind::other: break;
    }
    return HostOs::other;
}

bool PgSetup::installPossible() { return ElevatedRun::current().available(); }

QString PgSetup::manualInstallText(HostOs os) {
    switch (os) {
    case HostOs::linuxDesktop:
        return QStringLiteral("PostgreSQL را با مدیر بسته‌های سیستم نصب کنید؛ برای نمونه در دبیان و اوبونتو: ") +
               psjId(QStringLiteral("sudo apt install postgresql"));
    case HostOs::mac:
        return QStringLiteral("PostgreSQL را با Homebrew نصب و روشن کنید: ") +
               psjId(QStringLiteral("brew install postgresql")) + QStringLiteral(" و ") +
               psjId(QStringLiteral("brew services start postgresql"));
    case HostOs::windows:
    case HostOs::other:
        break;
    }
    return QStringLiteral("PostgreSQL را به روش نصب برنامه‌های همین سیستم‌عامل نصب کنید (راهنما: ") +
           psjId(PgInstaller::releaseSiteName() + QStringLiteral("/download")) + QStringLiteral(")");
}

QString PgSetup::megabytes(qint64 bytes) { return QString::number(double(bytes) / 1048576.0, 'f', 1); }

QString PgSetup::windowsDownloadPage() { return PgInstaller::releaseSiteName() + QStringLiteral("/download/windows"); }

PgSetup::Limits& PgSetup::limits() {
    static Limits values;
    return values;
}

PgSetupJob::PgSetupJob(AskLogin ask, QString db, QString ph)
    : askLogin(std::move(ask)), database(std::move(db)), phone(std::move(ph)),
      canInstall(PgSetup::installPossible()) {
    // An option file a crashed run left behind holds a superuser password.
    PgInstaller::removeLeftoverOptionFolders();
}

PgSetupJob::~PgSetupJob() = default;

bool PgSetupJob::ready() const {
    return !busy && error.isEmpty() && !existing && !finished && (package || localFile);
}

PgSettings PgSetupJob::server() const {
    PgSettings s = StorageService::storageCTRL().settings();
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.ssl = false;
    return s;
}

void PgSetupJob::dispose() {
    m_disposed = true;
    disconnect(this, &PgSetupJob::changed, nullptr, nullptr);
}

void PgSetupJob::notifyListeners() {
    if (!m_disposed) Q_EMIT changed();
}

QString PgSetupJob::scrub(const QString& text) const { return PgInstaller::_withoutSecret(text, m_secret); }

std::optional<PgSetupStep> PgSetupJob::_current() const {
    for (PgSetupStep step : PgSetup::steps)
        if (state(step).status == StepStatus::running) return step;
    return std::nullopt;
}

void PgSetupJob::_set(PgSetupStep step, StepStatus status, const QString& detail, std::optional<double> progress) {
    StepState& s = steps[std::size_t(step)];
    s.status = status;
    s.detail = scrub(detail);
    s.progress = progress;
    notifyListeners();
}

void PgSetupJob::_log(const QString& line) {
    log.append(scrub(line));
    while (log.size() > kLogLimit) log.removeFirst();
    notifyListeners();
}

void PgSetupJob::_reset() {
    for (StepState& s : steps) s = StepState{};
    error.clear();
    errorDetail.clear();
    cancelled = false;
    finished = false;
    existing.reset();
}

void PgSetupJob::_fail(std::exception_ptr failure) {
    const std::optional<PgSetupStep> running = _current();
    QString message;
    QString detail;
    try {
        std::rethrow_exception(failure);
    } catch (const PgInstaller::PgInstallError& e) {
        message = e.message();
        detail = e.detail();
    } catch (const PgInstaller::PgNetworkError& e) {
        message = QStringLiteral("اتصال به اینترنت یا سایت دانلود برقرار نشد. اینترنت را بررسی کنید و دوباره تلاش "
                                 "کنید.");
        detail = QString::fromUtf8(e.what());
    } catch (...) {
        message = describePgError(failure);
        detail = psjFailureText(failure);
    }
    error = scrub(message);
    errorDetail = scrub(detail);
    if (!errorDetail.isEmpty()) {
        _log(errorDetail);
        DevLog::write(QStringLiteral("PostgreSQL setup failed: ") + errorDetail);
    }
    if (running) _set(*running, StepStatus::failed, error);
    busy = false;
    notifyListeners();
}

QCoro::Task<void> PgSetupJob::prepare() {
    // A wizard closed meanwhile lets go of the job; the run keeps it alive.
    const std::shared_ptr<PgSetupJob> keep = weak_from_this().lock();
    _reset();
    busy = true;
    notifyListeners();
    std::exception_ptr failure;
    try {
        const PgSetup::Limits limits = PgSetup::limits();
        _set(PgSetupStep::check, StepStatus::running, QStringLiteral("شناسایی سیستم‌عامل و پردازنده ..."));
        os = PgSetup::hostOs();
        // Windows tells an emulated x64 process its real processor only
        // through its own variables and registry.
        arch = os == HostOs::windows ? PgInstaller::detectArch()
                                     : PgInstaller::parseArch(HostSystem::current().cpuArchitecture());
        canInstall = PgSetup::installPossible();
        QString checkText = PgSetup::hostOsLabel(os) + QStringLiteral(" — ") + psjId(PgInstaller::cpuArchLabel(arch));
        if (os == HostOs::windows && arch == PgInstaller::CpuArch::arm64)
            checkText += QStringLiteral("\nPostgreSQL برای ویندوز ARM نسخه بومی ندارد؛ نسخه ") +
                         psjId(QStringLiteral("x86-64")) +
                         QStringLiteral(" که ویندوز ۱۱ آن را اجرا می‌کند نصب می‌شود.");
        _log(QStringLiteral("System: ") + checkText);

        for (const int candidate : limits.existingPorts) {
            const std::optional<FoundPgServer> found =
                co_await probePostgres(QStringLiteral("127.0.0.1"), candidate, true, limits.firstProbeMs);
            if (!found) continue;
            existing = found;
            _set(PgSetupStep::check, StepStatus::done,
                 checkText + QStringLiteral("\nPostgreSQL از قبل روی این کامپیوتر روشن است (پورت ") +
                     psjId(candidate) + QStringLiteral(")."));
            busy = false;
            notifyListeners();
            co_return;
        }
        if (!canInstall) {
            // Nothing to download or install here: the check tells what
            // it found, and the wizard how to install one by hand.
            QStringList ports;
            for (const int candidate : limits.existingPorts) ports << psjId(candidate);
            _set(PgSetupStep::check, StepStatus::done,
                 checkText + QStringLiteral("\nPostgreSQL روشنی روی این کامپیوتر پیدا نشد (پورت ") +
                     ports.join(QStringLiteral(" و ")) + QStringLiteral(")."));
            busy = false;
            notifyListeners();
            co_return;
        }

        int chosen = limits.firstPort;
        while (chosen < limits.lastPort) {
            const bool taken = co_await PgInstaller::portInUse(chosen);
            if (!taken) break;
            ++chosen;
        }
        port = chosen;
        if (port != limits.firstPort)
            checkText += QStringLiteral("\nپورت ") + psjId(limits.firstPort) +
                         QStringLiteral(" در اختیار برنامه دیگری است؛ پورت ") + psjId(port) +
                         QStringLiteral(" استفاده می‌شود.");
        _set(PgSetupStep::check, StepStatus::done, checkText);

        if (!localFile) {
            const QString site = PgInstaller::releaseSiteName();
            _set(PgSetupStep::version, StepStatus::running,
                 QStringLiteral("خواندن فهرست نسخه‌ها از ") + psjId(site) + QStringLiteral(" ..."));
            const QList<PgInstaller::PgRelease> releases = co_await PgInstaller::fetchPgReleases();
            QStringList versions;
            for (const PgInstaller::PgRelease& r : releases) versions << r.version();
            _log(site + QStringLiteral(": ") + versions.join(QStringLiteral(", ")));
            const QString newest = releases.isEmpty() ? QString() : releases.first().version();
            std::function<void(const QString&)> onTry = [this, newest](const QString& version) {
                _set(PgSetupStep::version, StepStatus::running,
                     QStringLiteral("آخرین نسخه: ") + psjId(newest) + QStringLiteral(" — جستجوی فایل نصب ") + psjId(version) +
                         QStringLiteral(" ..."));
            };
            const PgInstaller::PgPackage found = co_await PgInstaller::findEdbPackage(releases, onTry);
            package = found;
            _log(QStringLiteral("Installer: ") + psjShown(found.url));
            const QString size = found.size >= 1
                                     ? QStringLiteral(" — ") + PgSetup::megabytes(found.size) + QStringLiteral(" مگابایت")
                                     : QString();
            _set(PgSetupStep::version, StepStatus::done,
                 QStringLiteral("PostgreSQL ") + psjId(found.version) + size + QLatin1Char('\n') + psjId(found.fileName()));
        } else {
            _set(PgSetupStep::version, StepStatus::skipped,
                 QStringLiteral("فایل انتخاب‌شده: ") + psjId(psjFileName(*localFile)));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _fail(failure);
        co_return;
    }
    busy = false;
    notifyListeners();
}

QCoro::Task<void> PgSetupJob::install() {
    if (!ready()) co_return;
    const std::shared_ptr<PgSetupJob> keep = weak_from_this().lock();
    busy = true;
    error.clear();
    notifyListeners();
    std::exception_ptr failure;
    try {
        const QString password = PgInstaller::randomPgPassword();
        m_secret = password;
        QString file;
        if (!localFile) {
            const PgInstaller::PgPackage chosen = *package;
            _set(PgSetupStep::download, StepStatus::running,
                 QStringLiteral("اتصال به ") + psjId(QUrl(chosen.url).host()) + QStringLiteral(" ..."), 0.0);
            m_downloadStartMs = Clock::current().nowMillis();
            m_lastReportMs = std::numeric_limits<qint64>::min() / 2;
            std::function<bool()> isCancelled = [this] { return cancelled; };
            std::function<void(qint64, qint64)> onProgress = [this](qint64 received, qint64 expected) {
                _downloadProgress(received, expected);
            };
            file = co_await PgInstaller::downloadPackage(chosen, isCancelled, onProgress);
            _log(QStringLiteral("Downloaded: ") + file);
            _set(PgSetupStep::download, StepStatus::done,
                 psjId(psjFileName(file)) + QStringLiteral(" — ") + PgSetup::megabytes(QFileInfo(file).size()) +
                     QStringLiteral(" مگابایت"),
                 1.0);
        } else {
            _set(PgSetupStep::download, StepStatus::skipped, QStringLiteral("از فایل انتخاب‌شده نصب می‌شود."));
            file = *localFile;
        }
        _set(PgSetupStep::install, StepStatus::running,
             QStringLiteral("در پنجره ویندوز «Yes» را بزنید. نصب چند دقیقه طول می‌کشد ..."));
        std::function<void(const QString&)> onLine = [this](const QString& line) { _log(line); };
        co_await PgInstaller::installOnWindows(file, onLine, password, port);
        _set(PgSetupStep::install, StepStatus::done,
             QStringLiteral("PostgreSQL ") + (package ? psjId(package->version) + QLatin1Char(' ') : QString()) +
                 QStringLiteral("نصب شد."));
        _set(PgSetupStep::start, StepStatus::running,
             QStringLiteral("منتظر روشن شدن سرور روی پورت ") + psjId(port) + QStringLiteral(" ..."));
        QList<int> newPorts;
        newPorts << port;
        co_await _waitForServer(newPorts);
        co_await _prepareAccount(password);
        finished = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) _fail(failure);
    m_secret.clear();
    busy = false;
    notifyListeners();
}

void PgSetupJob::_downloadProgress(qint64 received, qint64 expected) {
    const qint64 now = Clock::current().nowMillis();
    if (now - m_lastReportMs < 150 && received != expected) return;
    m_lastReportMs = now;
    const qint64 seconds = (now - m_downloadStartMs) / 1000;
    const double speed = seconds > 0 ? double(received) / double(seconds) : 0.0;
    std::optional<double> fraction;
    if (expected >= 1) fraction = double(received) / double(expected);
    const QString speedText = speed > 0 ? QStringLiteral(" — ") + QString::number(speed / 1024 / 1024, 'f', 1) +
                                              QStringLiteral(" MB/s")
                                        : QString();
    QString text;
    if (!fraction)
        text = PgSetup::megabytes(received) + QStringLiteral(" مگابایت") + speedText;
    else
        text = QString::number(qRound(*fraction * 100)) + QStringLiteral("٪ — ") + PgSetup::megabytes(received) +
               QStringLiteral(" از ") + PgSetup::megabytes(expected) + QStringLiteral(" مگابایت") + speedText;
    _set(PgSetupStep::download, StepStatus::running, text, fraction);
}

QCoro::Task<void> PgSetupJob::_waitForServer(QList<int> ports) {
    const PgSetup::Limits limits = PgSetup::limits();
    const qint64 deadline = Clock::current().nowMillis() + limits.serverWait.count();
    while (Clock::current().nowMillis() < deadline) {
        for (const int candidate : ports) {
            const std::optional<FoundPgServer> found =
                co_await probePostgres(QStringLiteral("127.0.0.1"), candidate, true, limits.waitProbeMs);
            if (!found) continue;
            port = candidate;
            _set(PgSetupStep::start, StepStatus::done,
                 QStringLiteral("سرور روی پورت ") + psjId(candidate) + QStringLiteral(" روشن است."), 1.0);
            co_return;
        }
        if (cancelled) break;
        co_await Waits::current().pause(limits.pause);
    }
    throw PgInstaller::PgInstallError(QStringLiteral("PostgreSQL نصب شد ولی سرور روشن نشد. کامپیوتر را یک بار دوباره "
                                                     "راه‌اندازی کنید و «جستجوی خودکار سرور» را بزنید."));
}

QCoro::Task<void> PgSetupJob::_prepareAccount(QString password) {
    const PgSetup::Limits limits = PgSetup::limits();
    _set(PgSetupStep::account, StepStatus::running, QStringLiteral("ساخت کاربر و پایگاه داده توینل ..."));
    PgSettings admin = server();
    admin.user = QStringLiteral("postgres");
    admin.password = password;
    admin.database = QStringLiteral("postgres");
    co_await StorageService::saveAdmin(admin);

    std::optional<QString> login;
    if (askLogin) login = co_await askLogin();
    if (!login || login->isEmpty())
        throw PgInstaller::PgInstallError(QStringLiteral(
            "رمز اتصال وارد نشد. «ادامه» را بزنید و رمزی برای اتصال به سرور انتخاب کنید."));

    std::exception_ptr last;
    for (int attempt = 1; attempt <= limits.createAttempts; ++attempt) {
        last = nullptr;
        try {
            co_await PgRoles::createAppUser(admin, database, PgSettings::pgDatabaseFor(phone), *login, phone,
                                            PgSettings::pgUserFor(phone));
        } catch (...) {
            last = std::current_exception();
        }
        if (!last) break;
        _log(QStringLiteral("Creating the books' login failed (attempt ") + QString::number(attempt) +
             QStringLiteral("): ") + psjFailureText(last));
        co_await Waits::current().pause(limits.pause);
    }
    if (last) std::rethrow_exception(last);

    const PgSettings s = server();
    co_await StorageService::saveLogin(s, phone, *login);
    co_await StorageService::saveConfig(std::nullopt, s);
    serverVersion = co_await PgRoles::test(StorageService::loginFor(s, phone));
    _set(PgSetupStep::account, StepStatus::done,
         QStringLiteral("توینل آماده است — PostgreSQL ") + psjId(serverVersion) + QStringLiteral(" روی ") +
             psjId(QStringLiteral("127.0.0.1:") + QString::number(port)),
         1.0);
}

#include "moc_PgSetupJob.cpp"
