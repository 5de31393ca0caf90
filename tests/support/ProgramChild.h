// The program run as a child process by the exit driver (tests/app/ExitDriver.cpp)
// in a home folder of the test's: its environment, the steps it reports on
// standard output as they come, and what a sanitizer wrote.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>

// What a sanitizer writes when it finds a fault.
inline const QStringList& sanitizerMarks() {
    static const QStringList marks = {
        QStringLiteral("ERROR: AddressSanitizer"),
        QStringLiteral("ERROR: LeakSanitizer"),
        QStringLiteral("runtime error:"),
        QStringLiteral("SUMMARY: UndefinedBehaviorSanitizer"),
        QStringLiteral("SUMMARY: AddressSanitizer"),
        QStringLiteral("double free"),
        QStringLiteral("corrupted size"),
    };
    return marks;
}

// The first sanitizer mark in the text, or empty.
inline QString sanitizerMarkIn(const QString& errors) {
    for (const QString& mark : sanitizerMarks())
        if (errors.contains(mark)) return mark;
    return {};
}

// The system's environment with the home folder (and the desktop's folders
// under it) moved to `home`, on the offscreen platform.
inline QProcessEnvironment childEnvironment(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.insert(QString::fromLatin1(name),
                           home + QStringLiteral("/.xdg/") + QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

class ProgramChild {
  public:
    // Starts `program` with the arguments in the home folder.
    ProgramChild(const QString& program, const QString& home, const QStringList& arguments)
        : m_process(std::make_unique<QProcess>()) {
        m_process->setProcessEnvironment(childEnvironment(home));
        m_process->setWorkingDirectory(home);
        m_process->start(program, arguments);
    }
    ~ProgramChild() {
        if (m_process->state() != QProcess::NotRunning) kill();
    }
    ProgramChild(const ProgramChild&) = delete;
    ProgramChild& operator=(const ProgramChild&) = delete;

    bool started() { return m_process->waitForStarted(); }
    QString errorString() const { return m_process->errorString(); }

    // Waits until the child reports the step; false when it ended first or
    // gave no sign for limitMs (which only keeps a hung child from hanging
    // the run).
    bool waitForStep(const QString& step, int limitMs) {
        const QString line = QStringLiteral("step: ") + step + QLatin1Char('\n');
        for (;;) {
            m_out += QString::fromUtf8(m_process->readAllStandardOutput());
            if (m_out.contains(line)) return true;
            if (m_process->state() == QProcess::NotRunning) return false;
            if (!m_process->waitForReadyRead(limitMs)) {
                m_out += QString::fromUtf8(m_process->readAllStandardOutput());
                return m_out.contains(line);
            }
        }
    }
    // Waits for the end; false when the child did not end within limitMs
    // (it is killed then).
    bool finish(int limitMs) {
        const bool ended = m_process->state() == QProcess::NotRunning || m_process->waitForFinished(limitMs);
        if (!ended) kill();
        collect();
        return ended;
    }
    // SIGKILL, as a crash or the task manager would, and reaped.
    void kill() {
        m_process->kill();
        m_process->waitForFinished();
        collect();
    }

    // Everything it wrote on standard output so far: its steps.
    QString output() {
        collect();
        return m_out;
    }
    const QString& errors() const { return m_err; }
    bool endedNormally() const {
        return m_process->exitStatus() == QProcess::NormalExit && m_process->state() == QProcess::NotRunning;
    }
    int exitCode() const { return m_process->exitCode(); }

  private:
    void collect() {
        m_out += QString::fromUtf8(m_process->readAllStandardOutput());
        m_err += QString::fromUtf8(m_process->readAllStandardError());
    }

    std::unique_ptr<QProcess> m_process;
    QString m_out, m_err;
};
