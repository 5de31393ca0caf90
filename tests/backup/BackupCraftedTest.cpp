// Archives made to hurt the reader, met the way the user meets them: a
// server-form backup with one enormous row and a files-form backup with an
// enormous section file of zeros, both picked with «انتخاب فایل از سیستم»,
// and a backup in the folder whose "backup.json" is enormous, listed by
// opening the page. Each case runs in a child process of its own, so that
// the peak memory it measures (VmHWM) is its own; the child asserts the
// Persian message, that peak, and the longest gap between the ticks of a
// timer on the window's thread while the archive was read.
#include "backup/ui/BackupPage.h"
#include "backup/ui/BackupRow.h"

#include "../auth/SignInBooks.h"
#include "auth/UserService.h"
#include "backup/BackupService.h"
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
// The window's thread never waits this long for the archive.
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

// The longest wait between two ticks of a timer on the window's thread.
class CaStallMeter : public QObject {
  public:
    CaStallMeter() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this,
                         [this] { m_longest = std::max(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    qint64 longestMs() const { return std::max(m_longest, m_since.elapsed()); }

  private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// An entry's bytes made as libzip asks for them: a head, a unit repeated,
// a tail. Nothing of it is ever whole in memory.
struct CaStream {
    QByteArray head;
    QByteArray unit;
    qint64 units = 0;
    QByteArray tail;

    qint64 size() const { return head.size() + unit.size() * units + tail.size(); }
};

struct CaSourceState {
    CaStream stream;
    QByteArray block; // the unit repeated, so reads copy blocks
    qint64 at = 0;
    zip_error_t error;
};

zip_int64_t caSourceRead(CaSourceState& s, char* out, zip_uint64_t length) {
    const qint64 total = s.stream.size();
    const qint64 repeatedEnd = s.stream.head.size() + s.stream.unit.size() * s.stream.units;
    zip_uint64_t done = 0;
    while (done < length && s.at < total) {
        qint64 n = 0;
        if (s.at < s.stream.head.size()) {
            n = std::min<qint64>(s.stream.head.size() - s.at, qint64(length - done));
            std::memcpy(out + done, s.stream.head.constData() + s.at, size_t(n));
        } else if (s.at < repeatedEnd) {
            const qint64 offset = (s.at - s.stream.head.size()) % s.block.size();
            n = std::min<qint64>({repeatedEnd - s.at, qint64(length - done), s.block.size() - offset});
            std::memcpy(out + done, s.block.constData() + offset, size_t(n));
        } else {
            n = std::min<qint64>(total - s.at, qint64(length - done));
            std::memcpy(out + done, s.stream.tail.constData() + (s.at - repeatedEnd), size_t(n));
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
        st->size = zip_uint64_t(s->stream.size());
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
        auto* state = new CaSourceState{stream, {}, 0, {}};
        zip_error_init(&state->error);
        state->block = stream.unit.repeated(qsizetype(65536 / std::max<qsizetype>(stream.unit.size(), 1)));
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
    static qint64 restorePicked(BackupPage* page, const QString& zip) {
        BackupPage::chooseZipFile() = [zip](QWidget*) -> QCoro::Task<QString> { co_return zip; };
        auto* pick = page->findChild<QPushButton*>(QStringLiteral("pickFile"));
        if (!pick) return -1;
        QTest::mouseClick(pick, Qt::LeftButton);
        if (!QTest::qWaitFor([] { return caInDialog("restoreQuestion") != nullptr; })) return -1;
        auto* confirm = qobject_cast<QPushButton*>(caInDialog("confirm"));
        if (!confirm) return -1;
        CaStallMeter stalls;
        confirm->click();
        if (!QTest::qWaitFor([page] { return GlassToast::current() && !page->busy(); }, 300'000)) return -1;
        return stalls.longestMs();
    }

    static void report(const char* what, qint64 stallMs) {
        const long peak = caStatusKb("VmHWM");
        std::fprintf(stderr, "%s: peak %ld MB, longest stall %lld ms\n", what, peak / 1024, qint64(stallMs));
        QVERIFY2(peak > 0 && peak < kCaPeakLimitKb, "the peak memory is over its bound");
        QVERIFY2(stallMs >= 0 && stallMs < kCaStallLimitMs, "the window's thread stalled");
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
    const qint64 stall = restorePicked(page, zip);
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
    const qint64 stall = restorePicked(page, zip);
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
    const qint64 stall = stalls.longestMs();
    QCOMPARE(page->entries().size(), std::size_t(1));
    QCOMPARE(page->entries()[0].storage, StorageKind::files);
    const QList<BackupRow*> rows = page->findChildren<BackupRow*>();
    QCOMPARE(rows.size(), 1);
    const TextBlock* detail = rows[0]->findChild<TextBlock*>(QStringLiteral("detail0"));
    QVERIFY(detail);
    QCOMPARE(QString(detail->text()), QStringLiteral("فایل‌های محلی"));
    report("oversized description", stall);
}

QTEST_MAIN(BackupCraftedTest)
#include "BackupCraftedTest.moc"
