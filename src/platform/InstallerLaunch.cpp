#include "platform/InstallerLaunch.h"

#include <QProcess>
#include <atomic>

namespace {
std::atomic<InstallerLaunch*> installedInstallerLaunch{nullptr};
} // namespace

QString InstallerLaunch::notAvailableText() {
    return QStringLiteral("اجرای نصب‌کننده روی این سیستم‌عامل ممکن نیست.");
}

InstallerLaunch& InstallerLaunch::current() {
    static SystemInstallerLaunch system;
    InstallerLaunch* launcher = installedInstallerLaunch.load();
    return launcher ? *launcher : system;
}

void InstallerLaunch::install(InstallerLaunch* launcher) { installedInstallerLaunch.store(launcher); }

std::optional<QString> SystemInstallerLaunch::startDetached(const QString& program, const QStringList& arguments) {
#ifdef Q_OS_WIN
    if (QProcess::startDetached(program, arguments)) return std::nullopt;
    return QStringLiteral("نصب‌کننده اجرا نشد.");
#else
    Q_UNUSED(program);
    Q_UNUSED(arguments);
    return notAvailableText();
#endif
}
