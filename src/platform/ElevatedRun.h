// Running a program as administrator and waiting for its exit code: the
// system's own permission prompt, an argument vector (never a command text),
// and a refused prompt told apart by the system's answer. Only Windows has
// one; elsewhere the real run fails at once. Tests install a double.
#pragma once

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

struct ElevatedRunResult {
    // The program was started (the user allowed it) and has ended.
    bool started = false;
    // The user refused the permission prompt.
    bool cancelled = false;
    // Meaningful only when started.
    int exitCode = -1;
    // Why it could not be started (Persian, for the user); empty otherwise.
    QString failure;
};

class ElevatedRun {
public:
    virtual ~ElevatedRun() = default;
    // Starts the program with the arguments, elevated and without a window,
    // and finishes when it has ended. Never throws.
    virtual QCoro::Task<ElevatedRunResult> run(QString program, QStringList arguments) = 0;
    // Whether this system can run a program elevated at all (installers
    // need it); the set-up offers installing only where it can.
    virtual bool available() const = 0;

    // The text of a system without an elevated run.
    static QString notAvailableText();

    // The installed runner; the system's until another is installed.
    static ElevatedRun& current();
    // Installs a runner (not owned); nullptr restores the system's.
    static void install(ElevatedRun* runner);
};

// Windows: ShellExecuteEx with "runas"; elsewhere: "not available".
class SystemElevatedRun final : public ElevatedRun {
public:
    QCoro::Task<ElevatedRunResult> run(QString program, QStringList arguments) override;
    bool available() const override;
};
