// Kills a real writer process at random moments (mid-append, mid-compaction,
// mid-recovery), or lets it end itself at a chosen file operation, and checks
// that every value it acknowledged is still there, whole, when the container
// is opened again. The verifier is a fresh process each time, run on a copy
// of the folder, so the next writer meets exactly what the killed one left
// (and runs while the copy is checked).
//
// TOVINEL_CRASH_ROUNDS sets the rounds per test (default 40);
// TOVINEL_CRASH_SEED repeats a run.
#include "container/StorageCodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <random>
#include <set>

namespace {

const QString kChild = QStringLiteral(CRASH_CHILD);
constexpr int kMaxDelayMs = 400;
constexpr int kHangMs = 30'000;
constexpr int kDiedExitCode = 77; // the writer ended itself at its chosen point

enum class Writer { plain, faulty, dying };

int envNumber(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariable(name).toInt(&ok);
    return ok ? value : fallback;
}

struct ChildResult {
    QList<QByteArray> lines; // complete lines only: a kill may cut the last one
    QByteArray errors;
    bool finished = false;
    bool killed = false;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;

    bool has(const QByteArray& line) const { return lines.contains(line); }
    bool endedCleanly() const { return finished && status == QProcess::NormalExit && exitCode == 0 && has("end"); }
    std::string describe() const {
        return QStringLiteral("%1 killed=%2 exit=%3 status=%4\nstdout tail:\n%5\nstderr:\n%6")
            .arg(finished ? "finished" : "HUNG (no end within 30 s)")
            .arg(killed)
            .arg(exitCode)
            .arg(int(status))
            .arg(QString::fromUtf8(lines.mid(std::max<qsizetype>(0, lines.size() - 8)).join('\n')))
            .arg(QString::fromUtf8(errors.right(4000)))
            .toStdString();
    }
};

// When to kill: `delayMs` after the first line starting with `after`
// (empty: after the start). Without such a line within a few seconds of
// "ready" the kill comes anyway.
struct Kill {
    QByteArray after;
    int delayMs = -1; // -1: let the child run to its end
};

// How often each kind of state was met, to show the kills land everywhere.
struct Tally {
    int rounds = 0, endedBeforeReady = 0, diedAtPoint = 0, gaveUp = 0, acks = 0, fails = 0;
    int tmpLeft = 0, copyBehind = 0, journalOfOtherSnapshot = 0, tornJournal = 0, setAside = 0;
};

QProcessEnvironment childEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A killed or self-ended child never reaches the leak check and must not
    // leave a core behind; a clean exit is still checked for leaks.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    asan += QStringLiteral(":disable_coredump=1:detect_leaks=1:exitcode=86");
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    return env;
}

std::unique_ptr<QProcess> startChild(const QStringList& args) {
    auto child = std::make_unique<QProcess>();
    child->setProcessEnvironment(childEnvironment());
    child->start(kChild, args);
    return child;
}

ChildResult collect(QProcess& child, QByteArray out, bool killed) {
    ChildResult result;
    result.killed = killed;
    result.finished = child.waitForFinished(kHangMs) || child.state() == QProcess::NotRunning;
    if (!result.finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    out += child.readAllStandardOutput();
    result.errors = child.readAllStandardError();
    if (child.error() == QProcess::FailedToStart) result.errors += child.errorString().toUtf8();
    result.exitCode = child.exitCode();
    result.status = child.exitStatus();
    result.lines = out.left(out.lastIndexOf('\n') + 1).split('\n');
    result.lines.removeLast();
    return result;
}

// Runs the child to its end, or kills it as `kill` says.
ChildResult runChild(const QStringList& args, const Kill& kill = {}) {
    std::unique_ptr<QProcess> child = startChild(args);
    if (!child->waitForStarted(10'000)) return collect(*child, {}, false);
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    qsizetype scanned = 0;
    qint64 readyAt = -1, countFrom = kill.after.isEmpty() ? 0 : -1;
    bool killed = false;
    while (kill.delayMs >= 0 && child->state() != QProcess::NotRunning) {
        child->waitForReadyRead(1);
        out += child->readAllStandardOutput();
        for (qsizetype end; (end = out.indexOf('\n', scanned)) >= 0; scanned = end + 1) {
            const QByteArray line = out.mid(scanned, end - scanned);
            if (readyAt < 0 && line == "ready") readyAt = clock.elapsed();
            if (countFrom < 0 && line.startsWith(kill.after)) countFrom = clock.elapsed();
        }
        if (countFrom < 0 && readyAt >= 0 && clock.elapsed() - readyAt > 3000) countFrom = clock.elapsed();
        if (countFrom >= 0 && clock.elapsed() - countFrom >= kill.delayMs) {
            child->kill();
            killed = true;
            break;
        }
        if (clock.elapsed() > kHangMs) {
            child->kill();
            ChildResult hung = collect(*child, out, false);
            hung.finished = false;
            return hung;
        }
    }
    return collect(*child, out, killed);
}

// "0-41,43" → {0, …, 41, 43}
std::set<qint64> numbersIn(const QByteArray& ranges) {
    std::set<qint64> numbers;
    for (const QByteArray& range : ranges.split(',')) {
        if (range.isEmpty()) continue;
        const qsizetype dash = range.indexOf('-');
        const qint64 first = range.left(dash < 0 ? range.size() : dash).toLongLong();
        const qint64 last = dash < 0 ? first : range.mid(dash + 1).toLongLong();
        for (qint64 n = first; n <= last; ++n) numbers.insert(n);
    }
    return numbers;
}

class CrashSafetyTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString folder;
    const QString name = QStringLiteral("Box");
    std::uint32_t seed = 0;
    std::mt19937 rng;
    std::set<qint64> acked;
    qint64 next = 0;
    Tally tally;

    // A verifier still running on the copy of an earlier round.
    struct Check {
        std::unique_ptr<QProcess> verifier;
        QString dir;
        std::set<qint64> acked;
        QString context;
    };
    std::optional<Check> pending;

    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QFile::exists(kChild)) << kChild.toStdString();
        folder = tmp.filePath(QStringLiteral("box"));
        ASSERT_TRUE(QDir().mkpath(folder));
        seed = std::uint32_t(envNumber("TOVINEL_CRASH_SEED", int(std::random_device{}())));
        rng.seed(seed);
    }
    void TearDown() override {
        if (pending) pending->verifier->kill();
        if (HasFailure()) {
            // The folders stay for a look at what the kill left.
            tmp.setAutoRemove(false);
            std::printf("seed %u; files kept in %s\n", seed, qPrintable(tmp.path()));
        }
    }

    // Reads the writer's report: acknowledged numbers join `acked`.
    void takeAcks(const ChildResult& writer) {
        for (const QByteArray& line : writer.lines) {
            if (line.startsWith("ack ")) {
                const qint64 n = line.mid(4).toLongLong();
                acked.insert(n);
                next = std::max(next, n + 1);
                ++tally.acks;
            } else if (line.startsWith("fail ")) {
                ++tally.fails;
            }
        }
    }

    QByteArray fileBytes(const QString& extension) const {
        QFile f(QDir(folder).filePath(name + extension));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Counts which in-between states the kill left.
    void noteState() {
        if (!QDir(folder).entryList({"*.tmp"}, QDir::Files).isEmpty()) ++tally.tmpLeft;
        const QByteArray snapshot = fileBytes(".oss");
        if (snapshot != fileBytes(".ossbak")) ++tally.copyBehind;
        const auto header = StorageCodec::readLogHeader(fileBytes(".osslog"));
        if (!snapshot.isEmpty() && header && *header != StorageCodec::fingerprintOf(snapshot))
            ++tally.journalOfOtherSnapshot;
    }

    // At most five set-aside copies of each file.
    void checkSetAsideBound() {
        for (const char* extension : {".oss", ".ossbak", ".osslog"}) {
            const QString base = name + extension;
            const QStringList aside = QDir(folder).entryList({base + ".rejected", base + ".rejected.*"}, QDir::Files);
            EXPECT_LE(aside.size(), 5) << aside.join(' ').toStdString();
        }
    }

    // What a verifier found, checked against the values acknowledged before
    // the state it opened was left.
    void judge(const ChildResult& result, const std::set<qint64>& expected, const QString& context) {
        ASSERT_TRUE(result.endedCleanly()) << context.toStdString() << "\nverifier: " << result.describe();
        if (result.errors.contains("incomplete or damaged")) ++tally.tornJournal;
        if (result.errors.contains("kept as")) ++tally.setAside;
        std::set<qint64> present;
        QStringList bad;
        for (const QByteArray& line : result.lines) {
            if (line.startsWith("keys ")) present = numbersIn(line.mid(5));
            if (line.startsWith("bad ")) bad << QString::fromUtf8(line.mid(4));
        }
        EXPECT_TRUE(bad.isEmpty()) << context.toStdString() << "\ndamaged values: " << bad.join(' ').toStdString()
                                   << "\nverifier log:\n" << result.errors.right(4000).toStdString();
        QStringList lost;
        for (qint64 n : expected)
            if (!present.count(n)) lost << QString::number(n);
        EXPECT_TRUE(lost.isEmpty()) << context.toStdString() << "\n" << lost.size() << " of " << expected.size()
                                    << " acknowledged values lost, e.g. v" << lost.mid(0, 10).join(" v").toStdString()
                                    << "\nverifier log:\n" << result.errors.right(4000).toStdString();
    }

    void verifyNow(const QString& dir, const QString& context) { judge(runChild({"verify", dir, name}), acked, context); }

    void startCheck(const QString& dir, const QString& context) {
        pending = Check{startChild({"verify", dir, name}), dir, acked, context};
    }
    void finishCheck() {
        if (!pending) return;
        Check check = std::move(*pending);
        pending.reset();
        judge(collect(*check.verifier, {}, false), check.acked, check.context);
        if (!HasFailure()) QDir(check.dir).removeRecursively();
    }

    // A copy of the folder as the kill left it, .tmp files included.
    QString copyOfFolder(int round) {
        const QString copy = tmp.filePath(QStringLiteral("round%1").arg(round));
        QDir().mkpath(copy);
        for (const QString& file : QDir(folder).entryList(QDir::Files))
            QFile::copy(QDir(folder).filePath(file), QDir(copy).filePath(file));
        return copy;
    }

    // Aims a third of the kills at each kind of moment.
    Kill randomKill() {
        switch (rng() % 3) {
        case 0: return {"", 5 + int(rng() % 150)};      // opening: recovery and the compaction after it
        case 1: return {"pause", 280 + int(rng() % 80)}; // the delayed compaction
        default: return {"ready", 5 + int(rng() % kMaxDelayMs)};
        }
    }

    // Where a dying writer ends itself; see CrashChild.cpp. A compaction
    // makes three atomic writes, a save one append; copies happen only when
    // opening sets a damaged journal aside.
    QString randomDeath() {
        static const char* const points[] = {"atomic:mid", "atomic:after", "append:mid", "append:after", "copy:mid"};
        const QString point = QString::fromLatin1(points[rng() % 5]);
        const int most = point.startsWith("append") ? 16 : point.startsWith("copy") ? 2 : 7;
        return QStringLiteral("%1:%2:%3").arg(point).arg(1 + rng() % most).arg(rng());
    }

    void killRounds(Writer kind) {
        const int rounds = envNumber("TOVINEL_CRASH_ROUNDS", 40);
        for (int round = 0; round < rounds && !HasFailure(); ++round) {
            // A dying writer that never reaches its point is killed all the same.
            const Kill kill = kind == Writer::dying ? Kill{"ready", 500} : randomKill();
            QStringList args{"write", folder, name, QString::number(next)};
            if (kind == Writer::faulty) args << "--faults" << QString::number(rng());
            if (kind == Writer::dying) args << "--die-at" << randomDeath();
            const QString context = QStringLiteral("seed %1, round %2, kill %3 ms after \"%4\", writer %5")
                                        .arg(seed)
                                        .arg(round)
                                        .arg(kill.delayMs)
                                        .arg(QString::fromUtf8(kill.after.isEmpty() ? "start" : kill.after))
                                        .arg(args.join(' '));

            const ChildResult writer = runChild(args, kill);
            ++tally.rounds;
            ASSERT_TRUE(writer.finished) << context.toStdString() << "\n" << writer.describe();
            const bool exited = !writer.killed && writer.status == QProcess::NormalExit;
            if (kind == Writer::dying && exited && writer.exitCode == kDiedExitCode) {
                ++tally.diedAtPoint;
            } else if (!writer.killed) {
                // Only a faulty disk may end a writer early, and only the
                // documented ways: not opened, or saving stopped for good.
                const bool gaveUp = kind == Writer::faulty && exited && (writer.exitCode == 2 || writer.exitCode == 3);
                ASSERT_TRUE(gaveUp) << context.toStdString() << "\nwriter ended by itself: " << writer.describe();
                ++tally.gaveUp;
            }
            if (!writer.has("ready")) ++tally.endedBeforeReady;
            takeAcks(writer);
            noteState();
            checkSetAsideBound();

            finishCheck();
            startCheck(copyOfFolder(round), context);
        }
        finishCheck();
        if (HasFailure()) return;

        // After all that, a writer still saves and shuts down cleanly.
        const ChildResult last = runChild({"write", folder, name, QString::number(next), "--count", "5"});
        ASSERT_TRUE(last.endedCleanly()) << "seed " << seed << "\nlast writer: " << last.describe();
        for (qint64 n = next; n < next + 5; ++n) EXPECT_TRUE(last.has("ack " + QByteArray::number(n)));
        takeAcks(last);
        verifyNow(folder, QStringLiteral("seed %1, after the last writer").arg(seed));

        EXPECT_GT(tally.acks, 0);
        std::printf("seed %u: %d rounds, %d ended before ready, %d at their chosen point, %d gave up, %d acks, "
                    "%d failed saves;\nafter kills: .tmp left %d, copy behind snapshot %d, journal of another "
                    "snapshot %d; torn journal %d, set aside %d\n",
                    seed, tally.rounds, tally.endedBeforeReady, tally.diedAtPoint, tally.gaveUp, tally.acks,
                    tally.fails, tally.tmpLeft, tally.copyBehind, tally.journalOfOtherSnapshot, tally.tornJournal,
                    tally.setAside);
    }
};

} // namespace

// A read that fails while opening (a file held by a virus scanner, a network
// drive dropping out) is no sign of damage: no saved value may be lost to it,
// whether the open then loads, refuses to save, or fails.
TEST_F(CrashSafetyTest, ReadErrorsWhileOpeningLoseNoAcknowledgedValue) {
    // skip:times of the reads of snapshot, journal, copy, …
    for (const char* plan : {"0:1", "1:1", "0:2", "1:2"}) {
        const ChildResult writer = runChild({"write", folder, name, QString::number(next), "--count", "10"});
        ASSERT_TRUE(writer.endedCleanly()) << writer.describe();
        takeAcks(writer);
        const ChildResult opened = runChild({"verify", folder, name, "--failing-reads", plan});
        ASSERT_TRUE(opened.finished && opened.status == QProcess::NormalExit) << opened.describe();
        verifyNow(folder, QStringLiteral("reopened after an open whose reads failed (%1), which logged:\n%2")
                              .arg(plan, QString::fromUtf8(opened.errors.right(2000))));
    }
}

TEST_F(CrashSafetyTest, KilledWriterKeepsEveryAcknowledgedValue) { killRounds(Writer::plain); }

TEST_F(CrashSafetyTest, KilledWriterOnAFailingDiskKeepsEveryAcknowledgedValue) { killRounds(Writer::faulty); }

TEST_F(CrashSafetyTest, WriterEndingBetweenTwoFileStepsKeepsEveryAcknowledgedValue) { killRounds(Writer::dying); }
