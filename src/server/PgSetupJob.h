// Installing PostgreSQL on this computer and preparing the books' login on
// it, as six steps with a status and a detail line each and a technical log.
// The setup wizard shows the job and forwards the user's choices to it. The
// superuser password made for the new server reaches only the installer's
// option file and the saved administrator login: every text the job keeps or
// logs has it cut out.
#pragma once

#include "server/PgDiscovery.h"
#include "server/PgInstaller.h"
#include "storage/PgSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

enum class PgSetupStep { check, version, download, install, start, account };
enum class StepStatus { waiting, running, done, failed, skipped };

struct StepState {
    StepStatus status = StepStatus::waiting;
    QString detail{};
    std::optional<double> progress{}; // 0..1; none: no fraction known
};

// This program only ever runs the installation on Windows.
enum class HostOs { windows, mac, linuxDesktop, other };

namespace PgSetup {
inline constexpr std::array<PgSetupStep, 6> steps{PgSetupStep::check,   PgSetupStep::version,
                                                  PgSetupStep::download, PgSetupStep::install,
                                                  PgSetupStep::start,   PgSetupStep::account};
QString stepLabel(PgSetupStep step);
QString hostOsLabel(HostOs os);
// Whether this system can run PostgreSQL's installer (the platform's
// elevated run); where it cannot, the set-up only finds a running server.
bool installPossible();
// How to install PostgreSQL by hand on a system where the set-up cannot
// (the package manager's command): a Persian clause without a full stop.
QString manualInstallText(HostOs os);
// The system this program runs on (through the platform layer).
HostOs hostOs();
// Bytes as megabytes with one decimal ("12.3").
QString megabytes(qint64 bytes);
// The address of the release list site's Windows download page.
QString windowsDownloadPage();

// The job's ports, waits and limits; tests shorten them.
struct Limits {
    QList<int> existingPorts{5432, 5433};     // looked at for a running server
    int firstPort = 5432;                      // the new server's candidates,
    int lastPort = 5440;                       // first to last
    int firstProbeMs = 800;                    // probe of a running server
    int waitProbeMs = 1000;                    // probe while waiting for the new one
    std::chrono::milliseconds serverWait{120000};
    std::chrono::milliseconds pause{2000};     // between passes and attempts
    int createAttempts = 5;
};
Limits& limits();
} // namespace PgSetup

class PgSetupJob final : public QObject, public std::enable_shared_from_this<PgSetupJob> {
    Q_OBJECT
  public:
    using AskLogin = std::function<QCoro::Task<std::optional<QString>>()>;
    static constexpr int kLogLimit = 400;

    PgSetupJob(AskLogin askLogin, QString database, QString phone);
    ~PgSetupJob() override;

    AskLogin askLogin;
    const QString database;
    const QString phone;
    std::array<StepState, 6> steps{};
    QStringList log;
    bool busy = false;
    bool cancelled = false;
    QString error;
    QString errorDetail;
    bool finished = false;
    QString serverVersion;
    // What prepare() found of this computer.
    HostOs os = HostOs::other;
    // The installer can be run here (PgSetup::installPossible()); where it
    // cannot, prepare() only looks for a running server.
    bool canInstall = true;
    // The user may make books on a server (an administrator of the
    // program); the wizard offers only what the user can do.
    bool mayManage = true;
    PgInstaller::CpuArch arch = PgInstaller::CpuArch::other;
    int port = 5432;
    std::optional<PgInstaller::PgPackage> package;
    std::optional<QString> localFile;
    std::optional<FoundPgServer> existing;

    const StepState& state(PgSetupStep step) const { return steps[std::size_t(step)]; }
    bool ready() const;
    bool disposed() const { return m_disposed; }
    // The stored server settings on this computer's new (or found) port,
    // without SSL.
    PgSettings server() const;

    // Looks at the system and finds the installer; never throws.
    QCoro::Task<void> prepare();
    // Downloads, installs and starts the server and prepares the books'
    // login; does nothing unless ready(); never throws.
    QCoro::Task<void> install();

    // No more notices after this; an operation still running ends quietly.
    void dispose();

    // The step running now, if any.
    std::optional<PgSetupStep> _current() const;
    void _set(PgSetupStep step, StepStatus status, const QString& detail,
              std::optional<double> progress = std::nullopt);
    void _log(const QString& line);
    void _reset();
    void _fail(std::exception_ptr failure);
    QCoro::Task<void> _waitForServer(QList<int> ports);
    QCoro::Task<void> _prepareAccount(QString password);
    // A download's progress, at most every 150 ms unless complete.
    void _downloadProgress(qint64 received, qint64 expected);

  Q_SIGNALS:
    void changed();

  private:
    void notifyListeners();
    // The text with every occurrence of the password being used cut out.
    QString scrub(const QString& text) const;

    bool m_disposed = false;
    QString m_secret;
    qint64 m_downloadStartMs = 0;
    qint64 m_lastReportMs = 0;
};
