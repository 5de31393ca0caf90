// Starting a downloaded installer as a process of its own that outlives the
// program: one program path and an argument vector, never a command line for
// a shell. Only Windows runs installers; elsewhere the real launch refuses
// with a Persian text. Tests install a double (platform/testing).
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class InstallerLaunch {
  public:
    virtual ~InstallerLaunch() = default;
    // Starts the program detached; the Persian reason when it did not start.
    virtual std::optional<QString> startDetached(const QString& program, const QStringList& arguments) = 0;

    // "اجرای نصب‌کننده روی این سیستم‌عامل ممکن نیست."
    static QString notAvailableText();
    // The installed launcher; the system's until another is installed.
    static InstallerLaunch& current();
    // Installs a launcher (not owned); nullptr restores the system's.
    static void install(InstallerLaunch* launcher);
};

class SystemInstallerLaunch final : public InstallerLaunch {
  public:
    std::optional<QString> startDetached(const QString& program, const QStringList& arguments) override;
};
