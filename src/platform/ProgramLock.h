// One running program per books on this computer: a lock file the holder
// keeps while it runs, which the system frees when the holder ends (killed or
// crashed too), and a local socket named after it through which a second
// start asks the holder to bring its window forward.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class ProgramLock {
public:
    // Takes the lock kept in `file` (its folder made when missing) and starts
    // listening for second starts; nullptr while another running program
    // holds it. A lock whose holder has ended is taken over. When no lock
    // can be made there at all (a folder that cannot be written), the
    // program runs as before, holding nothing: holds() is false.
    static std::unique_ptr<ProgramLock> take(const QString& file);
    // Asks the running holder of the lock in `file` to bring its window
    // forward; true once it answered that it did. Gives up after a few
    // seconds without an answer.
    static bool askHolderForward(const QString& file);

    ~ProgramLock();
    ProgramLock(const ProgramLock&) = delete;
    ProgramLock& operator=(const ProgramLock&) = delete;

    bool holds() const { return m_file != nullptr; }
    // Runs on the event loop for every second start's ask; answers true when
    // a window came forward. Empty: the ask is answered "no".
    void onForwardAsked(std::function<bool()> handler) { m_handler = std::move(handler); }

private:
    ProgramLock() = default;
    void listen(const QString& name);
    void answer(QLocalSocket* socket);

    std::unique_ptr<QLockFile> m_file;
    std::unique_ptr<QLocalServer> m_server;
    std::function<bool()> m_handler;
};
