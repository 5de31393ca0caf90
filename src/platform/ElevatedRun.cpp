#include "platform/ElevatedRun.h"

#include <atomic>

#ifdef Q_OS_WIN
#include <QDir>
#include <QRegularExpression>
#include <chrono>
#include <qcoro/qcorotimer.h>
#include <windows.h>
#include <shellapi.h>
#endif

namespace {
SystemElevatedRun systemElevatedRun;
std::atomic<ElevatedRun*> installedElevatedRun{nullptr};

#ifdef Q_OS_WIN
// One argument as the Windows command-line parser reads it back
// (CommandLineToArgvW rules): quoted, backslashes before quotes doubled.
QString quotedArgument(const QString& argument) {
    if (!argument.isEmpty() && !argument.contains(QRegularExpression(QStringLiteral("[\\s\"]"))))
        return argument;
    QString out = QStringLiteral("\"");
    int backslashes = 0;
    for (QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') out += QString(backslashes * 2 + 1, u'\\');
        else out += QString(backslashes, u'\\');
        backslashes = 0;
        out += c;
    }
    out += QString(backslashes * 2, u'\\');
    out += u'"';
    return out;
}
#endif
} // namespace

QString ElevatedRun::notAvailableText() {
    return QStringLiteral("نصب خودکار PostgreSQL روی این سیستم‌عامل ممکن نیست.");
}

ElevatedRun& ElevatedRun::current() {
    ElevatedRun* runner = installedElevatedRun.load();
    return runner ? *runner : systemElevatedRun;
}

void ElevatedRun::install(ElevatedRun* runner) { installedElevatedRun.store(runner); }

bool SystemElevatedRun::available() const {
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

#ifdef Q_OS_WIN
QCoro::Task<ElevatedRunResult> SystemElevatedRun::run(QString program, QStringList arguments) {
    ElevatedRunResult result;
    QStringList quoted;
    for (const QString& argument : arguments) quoted << quotedArgument(argument);
    const std::wstring file = QDir::toNativeSeparators(program).toStdWString();
    const std::wstring parameters = quoted.join(u' ').toStdWString();
    SHELLEXECUTEINFOW info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info)) {
        const DWORD code = GetLastError();
        // The system's own answer to a refused permission prompt.
        if (code == ERROR_CANCELLED) {
            result.cancelled = true;
        } else {
            result.failure = QStringLiteral("برنامه نصب اجرا نشد (کد خطای ویندوز %1).").arg(code);
        }
        co_return result;
    }
    result.started = true;
    if (!info.hProcess) {
        result.exitCode = 0;
        co_return result;
    }
    // The installer runs for minutes: look now and then instead of blocking
    // the window's thread.
    while (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT)
        co_await QCoro::sleepFor(std::chrono::milliseconds(250));
    DWORD exitCode = 0;
    GetExitCodeProcess(info.hProcess, &exitCode);
    CloseHandle(info.hProcess);
    result.exitCode = static_cast<int>(exitCode);
    co_return result;
}
#else
QCoro::Task<ElevatedRunResult> SystemElevatedRun::run(QString, QStringList) {
    ElevatedRunResult result;
    result.failure = notAvailableText();
    co_return result;
}
#endif
