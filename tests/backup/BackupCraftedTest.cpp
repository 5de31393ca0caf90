// Archives made to hurt the reader, met the way the user meets them: a
// server-form backup with one enormous row, or with rows each within their
// bound that are no books; a files-form backup with an enormous section file
// of zeros, with or without a container's start, or with a container whose
// document inflates to a gibibyte, all picked with «انتخاب فایل از سیستم»;
// and a backup in the folder whose "backup.json" is enormous, listed by
// opening the page. Beside them, the program's own backups restored with
// each bound set to what they need and one byte less. Each case runs in a child process of its own, so that
// the peak memory it measures (VmHWM) is its own; the child asserts the
// Persian message, that peak, and the longest gap between the ticks of a
// timer on the window's thread while the archive was read.
#include "backup/ui/BackupPage.h"
#include "backup/ui/BackupRow.h"

#include "../auth/SignInBooks.h"
#include "auth/UserService.h"
#include "backup/BackupArchive.h"
#include "backup/BackupService.h"
#include "container/BuiltInSecrets.h"
#include "container/StorageCodec.h"
#include "storage/FileBackend.h"
#include "storage/ServerBackends.h"
#include "storage/StorageService.h"
#include "core/Database.h"
#include "core/MainController.h"
#include "platform/testing/FakeClock.h"
#include "support/Await.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <zip.h>

namespace {

const QString kCaPhone = QStringLiteral("+989121234567");
const char* const kCaChildVariable = "TOVINEL_CRAFTED_CHILD";

// What a child may use at most, sanitizer overhead included; today's reader
// took gigabytes. Past the hard limit the child ends at once, so a reader
// that has gone wrong cannot take the machine with it.
constexpr long kCaPeakLimitKb = 300L * 1024;
constexpr long kCaHardLimitKb = 1200L * 1024;
// The window's thread never works this long at a stretch while an archive
// is read (its own processor time between two ticks of a timer: under the
// sanitizers the toast's blurred backdrop alone takes 100 to 150 ms), nor
// waits this long between ticks: the machine's load lengthens the wait,
// not the work.
constexpr qint64 kCaBusyLimitMs = 400;
constexpr qint64 kCaStallLimitMs = 1500;

long caStatusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray wanted = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(wanted)) return line.mid(wanted.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Ends the child with a message the moment it holds more than the hard limit.
class CaMemoryGuard {
  public:
    CaMemoryGuard()
        : m_watch([this] {
              while (!m_done.load()) {
                  const long rss = caStatusKb("VmRSS");
                  if (rss > kCaHardLimitKb) {
                      std::fprintf(stderr,
                                   "FAIL: resident memory reached %ld MB, over the hard limit of %ld MB\n",
                                   rss / 1024, kCaHardLimitKb / 1024);
                      std::fflush(stderr);
                      _exit(3);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~CaMemoryGuard() {
        m_done = true;
        m_watch.join();
    }

  private:
    std::atomic<bool> m_done{false};
    std::thread m_watch;
};

qint64 caThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Between two ticks of a timer on the window's thread: the longest wait, and
// the most processor time that thread spent.
struct CaStalls {
    qint64 wallMs = -1;
    qint64 busyMs = -1;
};

class CaStallMeter : public QObject {
  public:
    CaStallMeter() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_since.restart());
            const qint64 cpu = caThreadCpuMs();
            m_busiest = std::max(m_busiest, cpu - m_cpu);
            m_cpu = cpu;
        });
        m_since.start();
        m_cpu = caThreadCpuMs();
        m_timer.start();
    }
    CaStalls longest() const {
        return {std::max(m_longest, m_since.elapsed()), std::max(m_busiest, caThreadCpuMs() - m_cpu)};
    }

  private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    qint64 m_cpu = 0;
    qint64 m_busiest = 0;
};

// An entry's bytes made as libzip asks for them: a head, a unit repeated,
// a tail. Nothing of it is ever whole in memory.
struct CaStream {
    QByteArray head;
    QByteArray unit;
    qint64 units = 0;
    QByteArray tail;
    // Streams that follow this one in the same entry.
    std::vector<CaStream> then = {};

    qint64 ownSize() const { return head.size() + unit.size() * units + tail.size(); }
    qint64 size() const {
        qint64 total = ownSize();
        for (const CaStream& next : then) total += next.size();
        return total;
    }
};

struct CaPiece {
    CaStream stream;
    QByteArray block; // the unit repeated, so reads copy blocks
    qint64 start = 0;
};

struct CaSourceState {
    std::vector<CaPiece> pieces;
    qint64 at = 0;
    qint64 total = 0;
    zip_error_t error;

    void add(const CaStream& stream) {
        CaPiece piece{stream, {}, total};
        piece.stream.then.clear();
        piece.block = stream.unit.repeated(qsizetype(65536 / std::max<qsizetype>(stream.unit.size(), 1)));
        total += piece.stream.ownSize();
        pieces.push_back(std::move(piece));
        for (const CaStream& next : stream.then) add(next);
    }
};

zip_int64_t caSourceRead(CaSourceState& s, char* out, zip_uint64_t length) {
    zip_uint64_t done = 0;
    while (done < length && s.at < s.total) {
        std::size_t p = 0;
        while (p + 1 < s.pieces.size() && s.pieces[p + 1].start <= s.at) ++p;
        const CaPiece& piece = s.pieces[p];
        const CaStream& stream = piece.stream;
        const qint64 at = s.at - piece.start;
        const qint64 repeatedEnd = stream.head.size() + stream.unit.size() * stream.units;
        qint64 n = 0;
        if (at < stream.head.size()) {
            n = std::min<qint64>(stream.head.size() - at, qint64(length - done));
            std::memcpy(out + done, stream.head.constData() + at, size_t(n));
        } else if (at < repeatedEnd) {
            const qint64 offset = (at - stream.head.size()) % piece.block.size();
            n = std::min<qint64>({repeatedEnd - at, qint64(length - done), piece.block.size() - offset});
            std::memcpy(out + done, piece.block.constData() + offset, size_t(n));
        } else {
            n = std::min<qint64>(stream.ownSize() - at, qint64(length - done));
            std::memcpy(out + done, stream.tail.constData() + (at - repeatedEnd), size_t(n));
        }
        s.at += n;
        done += zip_uint64_t(n);
    }
    return zip_int64_t(done);
}

zip_int64_t caSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* s = static_cast<CaSourceState*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        s->at = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return caSourceRead(*s, static_cast<char*>(data), length);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = zip_uint64_t(s->total);
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&s->error);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// A zip of streamed entries, then random bytes stored as they are (they do
// not compress), so that the archive is large enough for the ratio cap to
// let the streamed entries through.
void caWriteZip(const QString& path, const std::vector<std::pair<std::string, CaStream>>& entries,
                qsizetype fillerBytes) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(archive);
    for (const auto& [name, stream] : entries) {
        auto* state = new CaSourceState;
        zip_error_init(&state->error);
        state->add(stream);
        zip_source_t* source = zip_source_function(archive, caSource, state);
        QVERIFY(source);
        const zip_int64_t i = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        QVERIFY(i >= 0);
        QCOMPARE(zip_set_file_compression(archive, zip_uint64_t(i), ZIP_CM_DEFLATE, 1), 0);
    }
    static QByteArray filler;
    filler.resize(fillerBytes);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32*>(filler.data()), filler.size() / 4);
    if (fillerBytes > 0) {
        zip_source_t* source = zip_source_buffer(archive, filler.constData(), zip_uint64_t(filler.size()), 0);
        const zip_int64_t i = zip_file_add(archive, "filler.bin", source, ZIP_FL_ENC_UTF_8);
        QVERIFY(i >= 0);
        QCOMPARE(zip_set_file_compression(archive, zip_uint64_t(i), ZIP_CM_STORE, 0), 0);
    }
    QCOMPARE(zip_close(archive), 0);
}

CaStream caInfo(const char* storage) {
    return {QByteArray("{\n  \"storage\": \"") + storage + "\"\n}", {}, 0, {}};
}

StorageCodec caCodec() {
    StorageCodecConfig config;
    config.password = BuiltInSecrets::legacyPassword;
    config.containerKey = FileBackend::containerKey();
    return StorageCodec(config);
}

// A section file whose document is one text of `units` MiB of "a", made by
// the container's own writer: one gzip member per MiB (all alike), sealed
// with the books' key. A few megabytes that decode to the whole.
QByteArray caInflatingContainer(const char* key, qint64 units) {
    const QByteArray mib(1 << 20, 'a');
    const QByteArray unit = StorageCodec::gzip(mib);
    QByteArray packed = StorageCodec::gzip(QByteArray("{\"") + key + "\":\"");
    packed.reserve(packed.size() + unit.size() * units + 64);
    for (qint64 i = 0; i < units; ++i) packed += unit;
    packed += StorageCodec::gzip("\"}");
    StorageCodec codec = caCodec();
    return codec.encodePacked(packed);
}

// The persons, the last backup time and the restore points: what a refused
// restore leaves as it was.
struct CaBooksState {
    Json persons;
    std::optional<std::int64_t> lastBackupAt;
    QStringList backups;
    static CaBooksState now() {
        return {Database::personCTRL().get(QStringLiteral("PersonsList")), BackupService::lastBackupAt(),
                QDir(BackupService::backupDir()).entryList(QDir::Files)};
    }
    bool operator==(const CaBooksState&) const = default;
};

QList<AppDialogWindow*> caDialogs() {
    QList<AppDialogWindow*> open;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible())
            open.append(dialog);
    return open;
}

QWidget* caInDialog(const char* name) {
    const QList<AppDialogWindow*> open = caDialogs();
    return open.isEmpty() ? nullptr : open.back()->findChild<QWidget*>(QString::fromLatin1(name));
}

QString caIsolated(const QString& name) {
    return QChar(0x2066) + name + QChar(0x2069);
}

} // namespace

class BackupCraftedTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { AppFonts::load(); }
    void init();
    void cleanup();

    void aServerFormRowOverItsBoundIsRefusedAsItInflates();
    void aSectionFileOfZerosIsRefusedAtItsFirstBytes();
    void anOversizedDescriptionListsAsLocalFilesWithoutBeingRead();
    void aContainerThatInflatesToAGibibyteIsRefusedUninflated();
    void serverFormRowsThatAreNoBooksAreRefusedAtTheFirst();
    void aSectionFileWithAContainersStartIsRefusedBeforeItInflates();
    void theProgramsOwnBackupsRestoreUpToEachBound();

  private:
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<SignInBooks> books_;
    std::unique_ptr<QWidget> window_;
    Navigator* nav_ = nullptr;

    // In the test run: starts this case in a child and answers false; in
    // the child: answers true, and the case runs.
    static bool inChild(const char* function) {
        if (qEnvironmentVariableIsSet(kCaChildVariable)) return true;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kCaChildVariable), QStringLiteral("1"));
        // The sanitizer keeps freed blocks (libzip's buffers among them) for a
        // while; a small quarantine lets the peak tell what the reader holds.
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer + (sanitizer.isEmpty() ? "" : ":") +
                                                               QStringLiteral("quarantine_size_mb=32"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("BackupCraftedTest"), QString::fromLatin1(function)});
        const bool ended = child.waitForFinished(600'000);
        const QByteArray output = child.readAll();
        std::fprintf(stderr, "%s", output.constData());
        if (!ended) child.kill();
        [&] {
            QVERIFY2(ended, "the child did not end");
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        }();
        return false;
    }

    BackupPage* open() {
        auto* page = new BackupPage;
        nav_->push(page);
        QCoreApplication::processEvents();
        return page;
    }

    // Picks `zip` as the user does and says yes to the question; answers
    // the longest stall of the window's thread until the restore is told.
    static CaStalls restorePicked(BackupPage* page, const QString& zip) {
        BackupPage::chooseZipFile() = [zip](QWidget*) -> QCoro::Task<QString> { co_return zip; };
        auto* pick = page->findChild<QPushButton*>(QStringLiteral("pickFile"));
        if (!pick) return {};
        QTest::mouseClick(pick, Qt::LeftButton);
        if (!QTest::qWaitFor([] { return caInDialog("restoreQuestion") != nullptr; })) return {};
        auto* confirm = qobject_cast<QPushButton*>(caInDialog("confirm"));
        if (!confirm) return {};
        CaStallMeter stalls;
        confirm->click();
        // A refusal is told by a toast, a restore by a dialog, closed here.
        QPointer<BackupPage> alive(page);
        bool restored = false;
        if (!QTest::qWaitFor(
                [&] {
                    if (!restored && !caDialogs().isEmpty()) {
                        restored = true;
                        caDialogs().back()->finish(std::nullopt);
                    }
                    return (GlassToast::current() || restored) && (!alive || !alive->busy());
                },
                300'000))
            return {};
        return stalls.longest();
    }

    static void checkStalls(CaStalls stalls) {
        QVERIFY2(stalls.busyMs >= 0 && stalls.busyMs < kCaBusyLimitMs, "the window's thread worked too long");
        QVERIFY2(stalls.wallMs >= 0 && stalls.wallMs < kCaStallLimitMs, "the window's thread stalled");
    }

    static void report(const char* what, CaStalls stalls) {
        const long peak = caStatusKb("VmHWM");
        std::fprintf(stderr, "%s: peak %ld MB, longest stall %lld ms (busy %lld ms)\n", what, peak / 1024,
                     stalls.wallMs, stalls.busyMs);
        QVERIFY2(peak > 0 && peak < kCaPeakLimitKb, "the peak memory is over its bound");
        checkStalls(stalls);
    }

    // Restores `zip` as the user does, expecting `message`; the books, the
    // last backup time and the restore points stay as they were.
    void refusedWith(const QString& zip, const QString& message, const char* what) {
        await(Database::personCTRL().write(QStringLiteral("PersonsList"),
                                           Json::array({Json{{"Tag", "PER_1"}, {"Name", "علی"}}})));
        await(BackupService::setLastBackupAt(1'700'000'000'000));
        const CaBooksState before = CaBooksState::now();
        BackupPage* page = open();
        QTRY_VERIFY(!page->loading());
        const CaStalls stall = restorePicked(page, zip);
        QCOMPARE(toastText(), message);
        QVERIFY(CaBooksState::now() == before);
        report(what, stall);
    }

    static QString toastText() {
        const GlassToast* toast = GlassToast::current();
        return toast && toast->icon() == GlassToast::kindIcon(GlassToastKind::error) ? toast->message()
                                                                                     : QString();
    }
};

void BackupCraftedTest::init() {
    clock_ = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    books_ = std::make_unique<SignInBooks>();
    await(Database::databaseInit(kCaPhone));
    BackupService::SessionHooks hooks;
    hooks.seedDefaultAdminIfEmpty = [] { return UserService::seedDefaultAdminIfEmpty(); };
    hooks.revalidateSession = [] { return UserService::revalidateSession(); };
    hooks.endSession = [] { UserService::endSession(); };
    BackupService::setSessionHooks(std::move(hooks));
    window_ = std::make_unique<QWidget>();
    window_->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(window_.get());
    column->setContentsMargins(0, 0, 0, 0);
    nav_ = new Navigator;
    column->addWidget(new EscapeToBack(nav_));
    nav_->push(new QWidget);
    await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
    window_->resize(1000, 900);
    window_->show();
}

void BackupCraftedTest::cleanup() {
    if (GlassToast* toast = GlassToast::current()) delete toast;
    for (AppDialogWindow* dialog : caDialogs())
        delete dialog;
    BackupPage::chooseZipFile() = nullptr;
    BackupService::setSessionHooks({});
    window_.reset();
    books_.reset();
    clock_.reset();
}

void BackupCraftedTest::aServerFormRowOverItsBoundIsRefusedAsItInflates() {
    if (!inChild("aServerFormRowOverItsBoundIsRefusedAsItInflates")) return;
    CaMemoryGuard guard;
    await(Database::personCTRL().write(QStringLiteral("PersonsList"),
                                       Json::array({Json{{"Tag", "PER_1"}, {"Name", "علی"}}})));
    // One row whose value is 160 MB of zeros in a list; 2 MB of filler keep
    // the archive within the ratio cap.
    QTemporaryDir drops;
    const QString zip = drops.filePath(QStringLiteral("server.zip"));
    const CaStream rows{
        QByteArray(R"({"format":"tovinel-postgres-2","table":"tovinel_rows","phone":")") + kCaPhone.toUtf8() +
            R"(","rows":[{"section":"PersonsDB","key":"PersonsList","year":0,"rid":"","pos":0,"value":[)",
        "0,", 80'000'000, "0]}]}"};
    caWriteZip(zip, {{"backup.json", caInfo("postgres")}, {"tovinel_books.json", rows}}, 2 << 20);

    BackupPage* page = open();
    QTRY_VERIFY(!page->loading());
    const CaStalls stall = restorePicked(page, zip);
    QCOMPARE(toastText(), QStringLiteral("یک ردیف از اطلاعات درون پشتیبان بیش از اندازه بزرگ است: ") +
                              caIsolated(QStringLiteral("tovinel_books.json")));
    // Refused before anything changed: no restore point, the books as they were.
    QVERIFY(QDir(BackupService::backupDir()).entryList(QDir::Files).isEmpty());
    QCOMPARE(Database::personCTRL().get(QStringLiteral("PersonsList")).size(), std::size_t(1));
    report("server-form row", stall);
}

void BackupCraftedTest::aSectionFileOfZerosIsRefusedAtItsFirstBytes() {
    if (!inChild("aSectionFileOfZerosIsRefusedAtItsFirstBytes")) return;
    CaMemoryGuard guard;
    // 1.5 GiB of zeros under a section file's name; 16 MB of filler let a
    // 1.5 GiB entry through the ratio cap.
    QTemporaryDir drops;
    const QString zip = drops.filePath(QStringLiteral("files.zip"));
    const QString section = QStringLiteral("PersonsDB") + kCaPhone + QStringLiteral("_1390.oss");
    caWriteZip(zip,
               {{"backup.json", caInfo("files")},
                {section.toStdString(), CaStream{{}, QByteArray(1, '\0'), 3LL << 29, {}}}},
               16 << 20);

    BackupPage* page = open();
    QTRY_VERIFY(!page->loading());
    const CaStalls stall = restorePicked(page, zip);
    QCOMPARE(toastText(), QStringLiteral("فایل پشتیبان قابل خواندن نیست. (") + caIsolated(section) + u')');
    QVERIFY(QDir(BackupService::backupDir()).entryList(QDir::Files).isEmpty());
    report("section file of zeros", stall);
}

void BackupCraftedTest::anOversizedDescriptionListsAsLocalFilesWithoutBeingRead() {
    if (!inChild("anOversizedDescriptionListsAsLocalFilesWithoutBeingRead")) return;
    CaMemoryGuard guard;
    // A "backup.json" of 160 MB (a list of zeros) in a backup of this phone.
    const QString zip = BackupService::backupDir() + QStringLiteral("/backup_") + kCaPhone +
                        QStringLiteral("_1404-12-01_10-00-00_manual.zip");
    caWriteZip(zip, {{"backup.json", CaStream{"[", "0,", 80'000'000, "0]"}}}, 2 << 20);

    CaStallMeter stalls;
    BackupPage* page = open();
    QVERIFY(QTest::qWaitFor([page] { return !page->loading(); }, 300'000));
    const CaStalls stall = stalls.longest();
    QCOMPARE(page->entries().size(), std::size_t(1));
    QCOMPARE(page->entries()[0].storage, StorageKind::files);
    const QList<BackupRow*> rows = page->findChildren<BackupRow*>();
    QCOMPARE(rows.size(), 1);
    const TextBlock* detail = rows[0]->findChild<TextBlock*>(QStringLiteral("detail0"));
    QVERIFY(detail);
    QCOMPARE(QString(detail->text()), QStringLiteral("فایل‌های محلی"));
    report("oversized description", stall);
}

void BackupCraftedTest::aContainerThatInflatesToAGibibyteIsRefusedUninflated() {
    if (!inChild("aContainerThatInflatesToAGibibyteIsRefusedUninflated")) return;
    CaMemoryGuard guard;
    QTemporaryDir drops;
    const QString zip = drops.filePath(QStringLiteral("files.zip"));
    const QString section = QStringLiteral("SellDB") + kCaPhone + QStringLiteral(".oss");
    caWriteZip(zip,
               {{"backup.json", caInfo("files")},
                {section.toStdString(), CaStream{caInflatingContainer("AccSellFactorsList", 1024), {}, 0, {}}}},
               0);
    refusedWith(zip, BackupArchive::booksTooLargeText(section), "container of a gibibyte");
}

void BackupCraftedTest::serverFormRowsThatAreNoBooksAreRefusedAtTheFirst() {
    if (!inChild("serverFormRowsThatAreNoBooksAreRefusedAtTheFirst")) return;
    CaMemoryGuard guard;
    // Six rows, each a list of 31 MiB of zeros under a key of the books.
    QTemporaryDir drops;
    const QString zip = drops.filePath(QStringLiteral("server.zip"));
    CaStream text{R"({"format":"tovinel-postgres-2","table":"tovinel_rows","phone":")" + kCaPhone.toUtf8() +
                      R"(","rows":[)",
                  {}, 0, {}};
    const char* const keys[][2] = {{"PersonsDB", "PersonsList"}, {"ProductsDB", "ProductsList"},
                                   {"BanksDB", "BanksList"},     {"SandoghDB", "SandoghList"},
                                   {"UsersDB", "UsersList"},     {"ProductionDB", "MasterList"}};
    for (const auto& [section, key] : keys)
        text.then.push_back(CaStream{QByteArray(text.then.empty() ? "" : ",") + R"({"section":")" + section +
                                         R"(","key":")" + key + R"(","year":0,"rid":"","pos":0,"value":[)",
                                     "0,", 16'000'000, "0]}"});
    text.then.push_back(CaStream{"]}", {}, 0, {}});
    caWriteZip(zip, {{"backup.json", caInfo("postgres")}, {"tovinel_books.json", text}}, 2 << 20);
    refusedWith(zip, BackupArchive::notBooksText(QStringLiteral("tovinel_books.json")), "server-form rows of zeros");
}

void BackupCraftedTest::aSectionFileWithAContainersStartIsRefusedBeforeItInflates() {
    if (!inChild("aSectionFileWithAContainersStartIsRefusedBeforeItInflates")) return;
    CaMemoryGuard guard;
    // A real container's first bytes, then a gibibyte of zeros; 12 MB of
    // filler let it through the zip's ratio cap.
    StorageCodec codec = caCodec();
    TextMap values;
    values.set("PersonsList", "[]");
    const QByteArray start = codec.encodeDocument(values).left(23);
    QTemporaryDir drops;
    const QString zip = drops.filePath(QStringLiteral("files.zip"));
    const QString section = QStringLiteral("PersonsDB") + kCaPhone + QStringLiteral(".oss");
    caWriteZip(zip,
               {{"backup.json", caInfo("files")},
                {section.toStdString(), CaStream{start, QByteArray(1, '\0'), 1LL << 30, {}}}},
               12 << 20);
    refusedWith(zip, BackupArchive::booksTooLargeText(section), "container start and zeros");
}

void BackupCraftedTest::theProgramsOwnBackupsRestoreUpToEachBound() {
    if (!inChild("theProgramsOwnBackupsRestoreUpToEachBound")) return;
    CaMemoryGuard guard;
    // Books made by the program: persons, a product, a bank, settings.
    Json persons = Json::array();
    for (int i = 0; i < 40; ++i)
        persons.push_back(Json{{"Tag", "PER_" + std::to_string(i)}, {"Name", "شخص " + std::to_string(i)}});
    await(Database::personCTRL().write(QStringLiteral("PersonsList"), persons));
    await(Database::productCTRL().write(QStringLiteral("ProductsList"),
                                        Json::array({Json{{"Tag", "PRD_1"}, {"Name", "کالا"}}})));
    await(Database::mainCTRL().setVatRate(9.0));
    const QString files = await(BackupService::createBackup(BackupKind::manual));

    // The same books in server form, one row per key.
    QTemporaryDir drops;
    const QString server = drops.filePath(QStringLiteral("server.zip"));
    std::vector<StoredRow> rows;
    const StorageService::WholeBooks books = await(StorageService::readAll(StorageService::storageCTRL().backend));
    for (const auto& [section, keys] : books)
        for (const auto& [key, years] : keys)
            for (const auto& [year, slice] : years)
                rows.push_back({section, QString::fromStdString(key), year, QString(), 0, slice.value});
    caWriteZip(server,
               {{"backup.json", caInfo("postgres")},
                {"tovinel_books.json", CaStream{StorageService::pgBackupJson(rows, kCaPhone).toUtf8(), {}, 0, {}}}},
               0);

    // What each bound has to allow for these backups.
    using Limits = BackupArchive::Limits;
    const Limits defaults = BackupArchive::defaultLimits();
    std::int64_t container = 0, document = 0, ratio = 0, total = 0, row = 0, rowsTotal = 0;
    BackupArchive archive = BackupArchive::open(files);
    for (const BackupArchive::Entry& entry : archive.entries()) {
        if (!entry.name.endsWith(QStringLiteral(".oss"))) continue;
        const QByteArray bytes = archive.read(entry.name);
        StorageCodec codec = caCodec();
        const std::int64_t text = std::int64_t(codec.decode(bytes).text.size());
        container = std::max(container, entry.size);
        document = std::max(document, text);
        ratio = std::max(ratio, (text + entry.size - 1) / entry.size);
        total += text;
    }
    for (const StoredRow& r : rows) {
        Json one = Json::object();
        one["section"] = r.section.toStdString();
        one["key"] = r.key.toStdString();
        one["year"] = r.year;
        one["rid"] = r.rid.toStdString();
        one["pos"] = r.pos;
        one["value"] = r.value;
        const std::int64_t size = std::int64_t(one.dump().size());
        row = std::max(row, size);
        rowsTotal += size;
    }
    QVERIFY(container > 0 && document > 0 && row > 0);

    struct Bound {
        const char* name;
        QString zip;
        std::function<void(Limits&, std::int64_t)> set;
        std::int64_t needed;
        QString over;
    };
    const QString pgEntry = QStringLiteral("tovinel_books.json");
    const QString firstSection = [&] {
        for (const BackupArchive::Entry& entry : archive.entries())
            if (entry.name.endsWith(QStringLiteral(".oss")) && entry.size == container) return entry.name;
        return QString();
    }();
    const std::vector<Bound> bounds = {
        {"defaults, files", files, [](Limits&, std::int64_t) {}, 0, {}},
        {"defaults, server form", server, [](Limits&, std::int64_t) {}, 0, {}},
        {"section file", files, [](Limits& l, std::int64_t n) { l.maxContainerBytes = n; }, container,
         BackupArchive::booksTooLargeText(firstSection)},
        {"document", files,
         [](Limits& l, std::int64_t n) {
             l.ratioFloor = 0;
             l.maxDocumentBytes = n;
         },
         document, {}},
        {"document ratio", files,
         [](Limits& l, std::int64_t n) {
             l.ratioFloor = 0;
             l.maxDocumentRatio = n;
         },
         ratio, {}},
        {"whole books, files", files, [](Limits& l, std::int64_t n) { l.maxBooksBytes = n; }, total, {}},
        {"row", server, [](Limits& l, std::int64_t n) { l.maxRecordBytes = n; }, row,
         BackupArchive::recordTooLargeText(pgEntry)},
        {"whole books, server form", server, [](Limits& l, std::int64_t n) { l.maxBooksBytes = n; }, rowsTotal,
         BackupArchive::booksTooLargeText(pgEntry)},
    };
    for (const Bound& bound : bounds) {
        for (const std::int64_t value : {bound.needed, bound.needed - 1}) {
            BackupPage* page = open();
            QTRY_VERIFY(!page->loading());
            if (value < 0 || (bound.needed == 0 && value != 0)) continue;
            const bool fits = value == bound.needed;
            Limits& limits = BackupArchive::defaultLimits();
            limits = defaults;
            bound.set(limits, value);
            if (GlassToast* toast = GlassToast::current()) delete toast;
            const CaBooksState before = CaBooksState::now();
            const CaStalls stall = restorePicked(page, bound.zip);
            const QString shown = GlassToast::current() ? GlassToast::current()->message() : QString();
            QVERIFY2(fits == toastText().isEmpty(),
                     qPrintable(QStringLiteral("%1 at %2: %3").arg(QLatin1String(bound.name)).arg(value).arg(shown)));
            if (fits) {
                QCOMPARE(Database::personCTRL().get(QStringLiteral("PersonsList")), persons);
                QCOMPARE(QDir(BackupService::backupDir()).entryList(QDir::Files).size(), before.backups.size() + 1);
            } else {
                if (!bound.over.isEmpty()) QCOMPARE(toastText(), bound.over);
                QVERIFY2(toastText().startsWith(QStringLiteral("اطلاعات درون پشتیبان")) ||
                             toastText().startsWith(QStringLiteral("یک ردیف")),
                         qPrintable(toastText()));
                QVERIFY(CaBooksState::now() == before);
            }
            std::fprintf(stderr, "%s at %lld bytes: %s, longest stall %lld ms (busy %lld ms)\n", bound.name,
                         qint64(value), fits ? "restored" : "refused", stall.wallMs, stall.busyMs);
            if (!fits) checkStalls(stall);
        }
    }
    BackupArchive::defaultLimits() = defaults;
    report("the program's own backups", CaStalls{0, 0});
}

QTEST_MAIN(BackupCraftedTest)
#include "BackupCraftedTest.moc"
