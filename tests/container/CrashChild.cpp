// The other side of the crash tests: a process that saves numbered values
// until it is killed, and a verifier that reports what a container holds.
//
//   write  <folder> <name> <first> [--faults <seed> | --die-at <point>] [--count <n>]
//     Writes "v<first>", "v<first+1>", … one flush each and prints "ack <n>"
//     once a flush succeeded, "fail <n> <reason>" when it did not; "pause"
//     before a rest that lets the delayed compaction run, so that a kill can
//     be aimed at it. Runs until killed, or until --count values are written,
//     then shuts down cleanly.
//     --faults injects file failures at random points; a container that
//     stops saving for good prints "dead <reason>" and exits with 3.
//     --die-at <op>:<stage>:<nth>:<cut> ends the process abruptly (exit 77)
//     at the nth call of one file operation: atomic:mid (the .tmp written,
//     never renamed), atomic:after, append:mid (part of a record on disk),
//     append:after (a whole record on disk, never acknowledged), copy:mid.
//   verify <folder> <name> [--failing-reads <skip>:<times>]
//     Opens the container and prints "bad <key>" for each key that does not
//     hold exactly what a writer writes under it, then "keys 0-41,43,…", the
//     numbers of the keys that do, then "end".
//     --failing-reads makes reads fail while opening, after `skip` succeed.
#include "platform/testing/DyingFileSystem.h"
#include "platform/testing/FaultyFileSystem.h"
#include "platform/testing/ForwardingFileSystem.h"
#include "support/ContainerFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <random>
#include <set>

namespace {

// Past the 64 KiB journal bound, so its save is a compaction at once.
bool isBig(qint64 n) { return std::mt19937_64(std::uint64_t(n) * 0x2545F4914F6CDD1Dull)() % 100 == 0; }

// The value under "v<n>": sizes vary so that saves go to the journal, fill it
// past its bound, or skip it; a few non-ASCII characters and a real with a
// fraction must come back unchanged.
Json valueFor(qint64 n) {
    std::mt19937_64 rng(std::uint64_t(n) * 0x9E3779B97F4A7C15ull + 1);
    const std::size_t size = isBig(n) ? 66'000 + rng() % 6'000 : 20 + rng() % 1'000;
    std::string piece;
    for (int i = 0; i < 24; ++i) piece += char('a' + rng() % 26);
    piece += "سود";
    std::string pad;
    while (pad.size() < size) pad += piece;
    return Json{{"n", n}, {"half", double(n) + 0.5}, {"pad", pad}};
}

// A pause long enough for the worker's delayed compaction to start.
bool pausesAfter(qint64 n) { return std::mt19937_64(std::uint64_t(n) ^ 0x5bd1e995)() % 16 == 0; }

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Failures armed at random points; each one lands on whichever save, delayed
// compaction or recovery next makes that kind of call.
class RandomFaults {
public:
    explicit RandomFaults(std::uint32_t seed) : m_rng(seed) {}

    // Sometimes a failure is armed before opening, to hit the recovery of
    // what the last killed process left.
    void beforeOpen() {
        if (m_rng() % 4 == 0) arm();
    }
    void beforeWrite() {
        if (m_fullFor > 0 && --m_fullFor == 0) m_fs.setDiskFull(false);
        if (m_fullFor == 0 && m_rng() % 5 == 0) arm();
    }

private:
    void arm() {
        using Op = FaultyFileSystem::Op;
        m_fs.setShortWrites(m_rng() % 2 == 0);
        switch (m_rng() % 7) {
        case 0: m_fs.failOn(Op::Append, int(m_rng() % 3)); break;
        case 1: m_fs.failOn(Op::Sync, int(m_rng() % 3)); break;
        // One of a compaction's three atomic writes (snapshot, copy, journal
        // header); the worker's renames happen inside them.
        case 2: m_fs.failOn(Op::WriteAtomic, int(m_rng() % 3), 1 + int(m_rng() % 2)); break;
        case 3: m_fs.failOn(Op::OpenAppendable, int(m_rng() % 2)); break;
        case 4: m_fs.failOn(Op::Copy); break;
        default:
            m_fs.setDiskFull(true);
            m_fullFor = 1 + int(m_rng() % 4);
            break;
        }
    }

    FaultyFileSystem m_fs;
    std::mt19937 m_rng;
    int m_fullFor = 0;
};

VeskSecureStorage* openOrSay(const QString& folder, const QString& name) {
    VeskSecureStorage* box = VeskSecureStorage::open(name, testContainerKey(), folder);
    try {
        await(box->ready());
    } catch (const std::exception& e) {
        say(QByteArray("open-failed ") + e.what());
        VeskSecureStorage::shutdownAll();
        return nullptr;
    }
    return box;
}

int write(const QStringList& args) {
    const QString folder = args.value(0), name = args.value(1);
    qint64 n = args.value(2).toLongLong();
    std::unique_ptr<RandomFaults> faults;
    std::unique_ptr<DyingFileSystem> dying;
    qint64 count = -1;
    for (qsizetype i = 3; i + 1 < args.size(); i += 2) {
        if (args[i] == "--faults") faults = std::make_unique<RandomFaults>(args[i + 1].toUInt());
        if (args[i] == "--die-at") dying = std::make_unique<DyingFileSystem>(args[i + 1]);
        if (args[i] == "--count") count = args[i + 1].toLongLong();
    }
    if (faults) faults->beforeOpen();
    VeskSecureStorage* box = openOrSay(folder, name);
    if (!box) return 2;
    say("ready");
    for (; count != 0; ++n, --count) {
        if (faults) faults->beforeWrite();
        box->write(QStringLiteral("v%1").arg(n), valueFor(n));
        try {
            await(box->flush());
            say("ack " + QByteArray::number(n));
        } catch (const StorageSaveError& e) {
            const QByteArray reason(e.what());
            say("fail " + QByteArray::number(n) + ' ' + reason);
            // Refused or a dead worker: nothing will be saved in this process.
            if (reason.contains("refused") || reason.contains("worker failed")) {
                say("dead " + reason);
                VeskSecureStorage::shutdownAll();
                return 3;
            }
        }
        if (pausesAfter(n)) {
            say("pause");
            QThread::msleep(350);
        }
    }
    VeskSecureStorage::shutdownAll();
    say("end");
    return 0;
}

int verify(const QStringList& args) {
    std::unique_ptr<FaultyFileSystem> faulty;
    if (args.value(2) == "--failing-reads") {
        faulty = std::make_unique<FaultyFileSystem>();
        const QStringList plan = args.value(3).split(':');
        faulty->failOn(FaultyFileSystem::Op::ReadAll, plan.value(0).toInt(), plan.value(1).toInt());
    }
    VeskSecureStorage* box = openOrSay(args.value(0), args.value(1));
    if (!box) return 2;
    static const QRegularExpression numbered(QStringLiteral("^v(\\d+)$"));
    std::set<qint64> good;
    for (const QString& key : box->getKeys()) {
        const QRegularExpressionMatch match = numbered.match(key);
        const Json* value = box->read(key);
        const qint64 n = match.captured(1).toLongLong();
        if (match.hasMatch() && value && value->dump() == valueFor(n).dump())
            good.insert(n);
        else
            say("bad " + key.toUtf8());
    }
    // As ranges, so that the parent's pipe never fills up while it is busy elsewhere.
    QByteArray ranges;
    for (auto it = good.begin(); it != good.end();) {
        const qint64 first = *it;
        qint64 last = first;
        while (++it != good.end() && *it == last + 1) ++last;
        if (!ranges.isEmpty()) ranges += ',';
        ranges += QByteArray::number(first);
        if (last > first) ranges += '-' + QByteArray::number(last);
    }
    say("keys " + ranges);
    VeskSecureStorage::shutdownAll();
    say("end");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == "write" && args.size() >= 4) return write(args.mid(1));
    if (args.value(0) == "verify" && args.size() >= 3) return verify(args.mid(1));
    std::fprintf(stderr, "usage: %s write <folder> <name> <first> [--faults <seed> | --die-at <point>] [--count <n>]\n"
                         "       %s verify <folder> <name> [--failing-reads <skip>:<times>]\n",
                 argv[0], argv[0]);
    return 64;
}
