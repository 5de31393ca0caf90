#include "platform/ProgramLock.h"

#include "platform/DevLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

constexpr QByteArrayView kForwardAsk = "forward\n";
// Long enough for a holder busy opening large books to answer.
constexpr int kHolderAnswerMs = 10'000;

// The socket is named after the lock file's real path, so every start on the
// same books meets the same name, and starts on other books another.
QString programLockSocket(const QString& file) {
    const QFileInfo info(file);
    QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty()) folder = QDir::cleanPath(info.absolutePath());
    const QByteArray digest = QCryptographicHash::hash((folder + QLatin1Char('/') + info.fileName()).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return QStringLiteral("tovinel-") + QString::fromLatin1(digest.toHex().left(24));
}

} // namespace

std::unique_ptr<ProgramLock> ProgramLock::take(const QString& file) {
    std::unique_ptr<ProgramLock> lock(new ProgramLock);
    QDir().mkpath(QFileInfo(file).absolutePath());
    auto held = std::make_unique<QLockFile>(file);
    // Only a holder that has ended gives the lock up, however long it ran.
    held->setStaleLockTime(0);
    if (!held->tryLock(0)) {
        if (held->error() == QLockFile::LockFailedError) return nullptr;
        DevLog::write(QStringLiteral("ProgramLock: no lock could be made at ") + file);
        return lock;
    }
    lock->m_file = std::move(held);
    lock->listen(programLockSocket(file));
    return lock;
}

ProgramLock::~ProgramLock() {
    // The socket goes before the lock: a start that finds the lock free
    // finds no socket of ours either.
    m_server.reset();
    if (m_file) m_file->unlock();
}

void ProgramLock::listen(const QString& name) {
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // What a killed holder left: the lock is ours, so is the name.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        DevLog::write(QStringLiteral("ProgramLock: a second start cannot reach this one (") +
                      m_server->errorString() + QLatin1Char(')'));
        return;
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { answer(socket); });
            if (socket->bytesAvailable() > 0) answer(socket);
        }
    });
}

void ProgramLock::answer(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        // Nothing this program says is that long.
        if (socket->bytesAvailable() > 64) socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(64);
    const bool forward = line == kForwardAsk && m_handler && m_handler();
    socket->write(forward ? "forward\n" : "no\n");
    socket->flush();
    socket->disconnectFromServer();
}

bool ProgramLock::askHolderForward(const QString& file) {
#ifdef Q_OS_WIN
    // Windows lets the holder take the foreground only when this start allows it.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    const QString name = programLockSocket(file);
    QLocalSocket socket;
    // The holder listens right after taking the lock: a start a moment
    // behind it may find no socket yet.
    for (int attempt = 0; attempt < 20; ++attempt) {
        socket.connectToServer(name);
        if (socket.waitForConnected(kHolderAnswerMs)) break;
        socket.abort();
        QThread::msleep(100);
    }
    if (socket.state() != QLocalSocket::ConnectedState) return false;
    socket.write(kForwardAsk.data(), kForwardAsk.size());
    if (!socket.waitForBytesWritten(kHolderAnswerMs)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(kHolderAnswerMs)) return false;
    return socket.readLine(64) == "forward\n";
}
