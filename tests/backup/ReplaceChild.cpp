// The other side of the replacement's crash tests: opens the books of a
// folder, then replaces them with the second test books (or none) and ends
// the process abruptly (exit 77) at the nth change of the file system; an
// atomic write ended so leaves its half-written temporary file.
//
//   ReplaceChild <folder> <phone> <nth> <b|empty>
#include "ReplaceBooks.h"

#include "container/VeskSecureStorage.h"
#include "platform/testing/ForwardingFileSystem.h"

#include <QCoreApplication>
#include <QFile>
#include <atomic>
#include <unistd.h>

namespace {

// Counts every call that changes the disk, on any thread, once armed.
class EndingFileSystem final : public ForwardingFileSystem {
  public:
    explicit EndingFileSystem(int nth) : m_nth(nth) { FileSystem::install(this); }
    ~EndingFileSystem() override { FileSystem::install(nullptr); }
    void arm() { m_armed = true; }

    void writeAtomic(const QString& path, const QByteArray& bytes) override {
        // Ended inside the write: its temporary file stays, half written.
        if (ends()) {
            QFile partial(FileSystem::tmpName(path));
            if (partial.open(QIODevice::WriteOnly)) partial.write(bytes.left(bytes.size() / 2));
            partial.close();
            _exit(77);
        }
        m_real.writeAtomic(path, bytes);
    }
    void rename(const QString& from, const QString& to) override {
        step();
        m_real.rename(from, to);
    }
    void remove(const QString& path) override {
        step();
        m_real.remove(path);
    }
    void removeFolder(const QString& path) override {
        step();
        m_real.removeFolder(path);
    }

  private:
    bool ends() { return m_armed && ++m_calls >= m_nth; }
    void step() {
        if (ends()) _exit(77);
    }
    const int m_nth;
    std::atomic<bool> m_armed{false};
    std::atomic<int> m_calls{0};
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString phone = QString::fromLocal8Bit(argv[2]);
    EndingFileSystem files(std::atoi(argv[3]));
    {
        FileBackend backend(folder, phone);
        ReplaceBooks::read(backend);
        files.arm();
        const bool toB = std::string(argv[4]) == "b";
        await(backend.replaceBooks(toB ? ReplaceBooks::whole(ReplaceBooks::booksB()) : WholeBooks()));
    }
    VeskSecureStorage::shutdownAll();
    return 0;
}
