// The backup page and the factory reset's dialogs through their real widgets
// over books in a temporary folder: the status card, the storage filter, drops
// (a ".ZIP" among other files, a drop while busy), the refusal without the
// backup right, the reset's steps, a reset whose backup is refused erasing
// nothing, and a reset that runs to its end.
#include "backup/ui/BackupPage.h"
#include "backup/ui/BackupRow.h"
#include "backup/ui/FactoryResetDialog.h"

#include "../auth/SignInBooks.h"
#include "auth/UserService.h"
#include "backup/BackupService.h"
#include "backup/FactoryResetService.h"
#include "backup/RestoreService.h"
#include "core/Database.h"
#include "core/MainController.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/ForwardingFileSystem.h"
#include "support/Await.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/ElementStyle.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/LedgerPill.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <zip.h>

namespace {

const QString kBpPhone = QStringLiteral("+989121234567");

// Every dialog open now, the newest last.
QList<AppDialogWindow*> bpDialogs() {
    QList<AppDialogWindow*> open;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible()) open.append(dialog);
    return open;
}

AppDialogWindow* bpTopDialog() {
    const QList<AppDialogWindow*> open = bpDialogs();
    return open.isEmpty() ? nullptr : open.back();
}

template <typename T = QWidget>
T* bpInDialog(const char* name) {
    AppDialogWindow* dialog = bpTopDialog();
    return dialog ? dialog->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

bool bpPress(const char* name) {
    QPushButton* button = bpInDialog<QPushButton>(name);
    if (!button || !button->isEnabled()) return false;
    button->click();
    QCoreApplication::processEvents();
    return true;
}

// A zip holding only a "backup.json" that names its storage.
void bpWriteZip(const QString& path, const char* storage) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    static thread_local QByteArray info;
    info = QByteArray("{\"storage\": \"") + storage + "\"}";
    zip_source_t* source = zip_source_buffer(archive, info.constData(), zip_uint64_t(info.size()), 0);
    QVERIFY(zip_file_add(archive, "backup.json", source, ZIP_FL_ENC_UTF_8) >= 0);
    QCOMPARE(zip_close(archive), 0);
}

// A drag over the zone that ends in a drop, as the window system sends it.
void bpDrop(QWidget* zone, const QMimeData* mime) {
    const QPoint at = zone->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &drop);
}

// The data folder gains a yearly "SellDB" file the moment a pre-reset zip
// is in place, as if the books had grown between packing and checking.
class BpLateFileSystem final : public ForwardingFileSystem {
  public:
    BpLateFileSystem() { FileSystem::install(this); }
    ~BpLateFileSystem() override { FileSystem::install(nullptr); }
    QStringList listFiles(const QString& folder) const override {
        QStringList names = m_real.listFiles(folder);
        if (m_grown && QDir(folder) == QDir(BackupService::databaseDir()))
            names << QStringLiteral("SellDB") + kBpPhone + QStringLiteral("_1390.oss");
        return names;
    }
    void renameNoReplace(const QString& from, const QString& to) override {
        m_real.renameNoReplace(from, to);
        if (to.endsWith(QLatin1String("_pre-reset.zip"))) m_grown = true;
    }

  private:
    bool m_grown = false;
};

QStringList bpTexts(const QWidget* root, const char* name) {
    QStringList out;
    // A block keeps its line breaks as line separators.
    for (const TextBlock* block : root->findChildren<TextBlock*>(QString::fromLatin1(name)))
        out << QString(block->text()).replace(QChar::LineSeparator, QLatin1Char('\n'));
    return out;
}

} // namespace

class BackupPagesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init();
    void cleanup();

    void theStatusCardFollowsTheLastBackup_data();
    void theStatusCardFollowsTheLastBackup();
    void theListFiltersByStorageKind();
    void aDropRestoresTheZipAmongOtherFilesAfterTheQuestion();
    void aDropWhileBusyStartsNothing();
    void withoutTheBackupRightThePageRefuses();
    void thePhraseStepWantsThePhraseExactly_data();
    void thePhraseStepWantsThePhraseExactly();
    void theAcknowledgementsStepWantsAllThree();
    void aWaitingConfirmButtonLooksAndReadsDisabled();
    void aRefusedRestoreChangesNothingAndTheListFollowsTheDisk();
    void aRestoreThatSignsOutTellsItsSuccess();
    void aFileNameInAMessageKeepsItsOwnDigits();
    void aResetWhoseBackupIsRefusedErasesNothing();
    void aResetEmptiesTheBooksAndSignsOut();
    void screens();

  private:
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<SignInBooks> books_;
    std::unique_ptr<QWidget> window_;
    Navigator* nav_ = nullptr;

    BackupPage* open(int width = 1000) {
        window_->resize(width, 900);
        auto* page = new BackupPage;
        nav_->push(page);
        QCoreApplication::processEvents();
        return page;
    }
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void writeSetting(const char* key, Json value) {
        await(Database::mainCTRL().writeSetting(QString::fromLatin1(key), std::move(value)));
    }
    static QString errorToast() {
        const GlassToast* toast = GlassToast::current();
        return toast && toast->icon() == GlassToast::kindIcon(GlassToastKind::error) ? toast->caption() : QString();
    }
    static QStringList backupFiles() {
        return QDir(BackupService::backupDir()).entryList(QDir::Files, QDir::Name);
    }
    static QStringList listed(const BackupPage* page) {
        QStringList names;
        for (const BackupEntry& entry : page->entries()) names << entry.name();
        names.sort();
        return names;
    }
    // Answers the restore question for `file` with its confirming button.
    static void restoreThroughThePage(BackupPage* page, const QString& file) {
        page->_confirmAndRestore(file);
        QTRY_VERIFY(bpInDialog("restoreQuestion"));
        QVERIFY(bpPress("confirm"));
    }
    // Something in two sections, so the books are not empty.
    static void seedBooks() {
        Json persons = Json::array({Json{{"Tag", "PER_1"}, {"Name", "علی"}}});
        await(Database::personCTRL().write(QStringLiteral("PersonsList"), persons));
        writeSetting("darkMode", true);
    }
};

void BackupPagesTest::init() {
    clock_ = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    books_ = std::make_unique<SignInBooks>();
    await(Database::databaseInit(kBpPhone));
    // What the program installs at start.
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
    Database::hooks().popToFirstPage = [nav = nav_] { nav->popToFirst(); };
    await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
    window_->resize(1000, 900);
    window_->show();
}

void BackupPagesTest::cleanup() {
    if (GlassToast* toast = GlassToast::current()) delete toast;
    for (AppDialogWindow* dialog : bpDialogs()) delete dialog;
    BackupPage::chooseZipFile() = nullptr;
    BackupService::setSessionHooks({});
    window_.reset();
    books_.reset();
    clock_.reset();
}

void BackupPagesTest::theStatusCardFollowsTheLastBackup_data() {
    QTest::addColumn<qint64>("hoursAgo"); // -1: never
    QTest::addColumn<QString>("headline");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("warning");
    const QString upToDate = QStringLiteral("اطلاعات شما به‌روز است.");
    QTest::newRow("never") << qint64(-1) << QStringLiteral("هیچ پشتیبانی گرفته نشده")
                           << QStringLiteral("یک نسخه پشتیبان بسازید تا اطلاعات شما در امان باشد.") << true;
    QTest::newRow("this morning") << qint64(2) << QStringLiteral("پشتیبان امروز گرفته شده") << upToDate << false;
    // A whole day is due, though it is still "1 day".
    QTest::newRow("a day") << qint64(24) << QStringLiteral("آخرین پشتیبان ۱ روز پیش")
                           << QStringLiteral("بیش از یک روز گذشته — بهتر است نسخه تازه‌ای بسازید.") << true;
    QTest::newRow("three days") << qint64(72) << QStringLiteral("آخرین پشتیبان ۳ روز پیش")
                                << QStringLiteral("بیش از یک روز گذشته — بهتر است نسخه تازه‌ای بسازید.") << true;
}

void BackupPagesTest::theStatusCardFollowsTheLastBackup() {
    QFETCH(qint64, hoursAgo);
    QFETCH(QString, headline);
    QFETCH(QString, line);
    QFETCH(bool, warning);
    BackupPage* page = open();
    // The card follows a change made while it shows.
    const qint64 now = clock_->nowMicros() / 1000;
    writeSetting("lastBackupAt", hoursAgo < 0 ? Json(0) : Json(now - hoursAgo * 3600 * 1000));
    settle();
    QWidget* card = page->findChild<QWidget*>(QStringLiteral("statusCard"));
    QVERIFY(card);
    QCOMPARE(bpTexts(card, "statusHeadline"), QStringList{headline});
    QCOMPARE(bpTexts(card, "statusLine"), QStringList{line});
    QCOMPARE(card->property("warning").toBool(), warning);
}

void BackupPagesTest::theListFiltersByStorageKind() {
    const QString dir = BackupService::backupDir();
    const QString prefix = dir + QStringLiteral("/backup_") + kBpPhone + QLatin1Char('_');
    bpWriteZip(prefix + QStringLiteral("1404-12-01_10-00-00_manual.zip"), "files");
    bpWriteZip(prefix + QStringLiteral("1404-12-02_10-00-00_auto.zip"), "files");
    bpWriteZip(prefix + QStringLiteral("1404-12-03_10-00-00_pre-convert.zip"), "postgres");
    // Another phone's backup never shows.
    bpWriteZip(dir + QStringLiteral("/backup_+989350000000_1404-12-03_10-00-00_manual.zip"), "files");

    BackupPage* page = open();
    QTRY_VERIFY(!page->loading());
    QCOMPARE(page->entries().size(), std::size_t(3));
    // Books on files start filtered to local backups; two kinds offer the selector.
    QCOMPARE(page->filter(), std::optional(StorageKind::files));
    QVERIFY(page->selectorShown());
    QCOMPARE(page->findChildren<BackupRow*>().size(), 2);
    for (const BackupRow* row : page->findChildren<BackupRow*>()) QVERIFY(!row->file().contains(QLatin1String("pre-convert")));

    struct Case {
        const char* button;
        int rows;
    };
    for (const Case& c : {Case{"filterPostgres", 1}, Case{"filterAll", 3}, Case{"filterFiles", 2}}) {
        page->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        settle();
        QCOMPARE(page->findChildren<BackupRow*>().size(), c.rows);
        QVERIFY(page->findChild<QPushButton*>(QString::fromLatin1(c.button))->isChecked());
    }

    // Once only one kind is left, the selector goes; an empty kind says so.
    QVERIFY(QFile::remove(prefix + QStringLiteral("1404-12-03_10-00-00_pre-convert.zip")));
    page->setFilter(StorageKind::postgres);
    page->reload();
    settle();
    QVERIFY(!page->selectorShown());
    QCOMPARE(bpTexts(page, "emptyList"), QStringList{QStringLiteral("هنوز پشتیبانی از PostgreSQL ساخته نشده است")});
    page->setFilter(std::nullopt);
    settle();
    QCOMPARE(page->findChildren<BackupRow*>().size(), 2);
}

void BackupPagesTest::aDropRestoresTheZipAmongOtherFilesAfterTheQuestion() {
    const QString folder = QDir::tempPath();
    QTemporaryDir drops;
    QFile text(drops.filePath(QStringLiteral("notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a backup");
    text.close();
    const QString zip = drops.filePath(QStringLiteral("OLD_BACKUP.ZIP"));
    bpWriteZip(zip, "files");

    BackupPage* page = open();
    QTRY_VERIFY(!page->loading());
    BackupDropZone* zone = page->dropZone();
    QVERIFY(zone);

    // Entering and leaving the zone change its words.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(text.fileName()), QUrl::fromLocalFile(zip)});
    QDragEnterEvent enter(zone->rect().center(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
    QVERIFY(page->dragging());
    QCOMPARE(bpTexts(zone, "dropText"), QStringList{QStringLiteral("رها کنید تا بازیابی شود")});
    QDragLeaveEvent leave;
    QApplication::sendEvent(zone, &leave);
    QVERIFY(!page->dragging());

    // The text file alone is refused with a toast.
    auto* onlyText = new QMimeData;
    onlyText->setUrls({QUrl::fromLocalFile(text.fileName())});
    bpDrop(zone, onlyText);
    settle();
    QCOMPARE(errorToast(), QStringLiteral("فایل نامعتبر"));
    QVERIFY(!bpTopDialog());

    // With the ".ZIP" beside it, the zip is asked about; "انصراف" changes nothing.
    const QStringList before = backupFiles();
    bpDrop(zone, mime);
    // The question waits for the drop to finish.
    QVERIFY(!bpTopDialog());
    QTRY_VERIFY(bpTopDialog());
    QCOMPARE(bpTexts(bpTopDialog(), "fileName"), QStringList{QStringLiteral("OLD_BACKUP.ZIP")});
    QVERIFY(bpPress("cancel"));
    QTRY_VERIFY(!bpTopDialog());
    QVERIFY(!page->busy());
    QCOMPARE(backupFiles(), before);

    // A picked file is asked about the same way.
    BackupPage::chooseZipFile() = [zip](QWidget*) -> QCoro::Task<QString> { co_return zip; };
    page->findChild<QPushButton*>(QStringLiteral("pickFile"))->click();
    QTRY_VERIFY(bpInDialog("restoreQuestion"));
    QVERIFY(bpPress("cancel"));
    QTRY_VERIFY(!bpTopDialog());
    QCOMPARE(backupFiles(), before);
    delete mime;
    delete onlyText;
    Q_UNUSED(folder);
}

void BackupPagesTest::aDropWhileBusyStartsNothing() {
    seedBooks();
    QTemporaryDir drops;
    const QString zip = drops.filePath(QStringLiteral("b.zip"));
    bpWriteZip(zip, "files");
    BackupPage* page = open();
    QTRY_VERIFY(!page->loading());
    page->_createBackup();
    QVERIFY(page->busy());
    QVERIFY(page->overlay()->isVisible());
    QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("pickFile"))->isEnabled());
    QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("createBackup"))->isEnabled());
    page->dropFiles({QUrl::fromLocalFile(zip)});
    settle();
    // The backup's success dialog comes; no restore question ever did.
    QTRY_VERIFY_WITH_TIMEOUT(bpTopDialog(), 20000);
    QVERIFY(!bpInDialog("restoreQuestion"));
    QVERIFY(bpTopDialog()->findChild<QPushButton*>(QStringLiteral("showInFolder")));
    bpTopDialog()->finish(std::nullopt);
    QTRY_VERIFY(!page->busy());
    QVERIFY(!page->overlay()->isVisible());
    // The new file leads the list and waits in the backup panel.
    QCOMPARE(page->entries().size(), std::size_t(1));
    QCOMPARE(page->lastBackup(), page->entries().front().file);
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("lastBackupBox")));
    QVERIFY(Database::mainCTRL().lastBackupAt() > 0);
}

void BackupPagesTest::withoutTheBackupRightThePageRefuses() {
    Json user = Json::object();
    user["Tag"] = "USR_sara";
    user["Username"] = "sara";
    user["DisplayName"] = "Sara";
    user["IsAdmin"] = false;
    user["IsActive"] = true;
    user["Permissions"] = Json::array({"sell.factor"});
    await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), true));
    Database::usersCTRL().setCurrentUser(user);
    BackupPage* page = open();
    QVERIFY(!page->allowed());
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("notAllowed")));
    QVERIFY(!page->dropZone());
    QVERIFY(page->findChildren<BackupRow*>().isEmpty());
    QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("createBackup")));
    // Nothing reaches a restore either way.
    page->dropFiles({QUrl::fromLocalFile(QStringLiteral("/tmp/x.zip"))});
    settle();
    QVERIFY(!bpTopDialog());

    user["Permissions"] = Json::array({"tool.backup"});
    Database::usersCTRL().setCurrentUser(user);
    BackupPage* allowed = open();
    QVERIFY(allowed->allowed());
    QVERIFY(allowed->dropZone());
}

void BackupPagesTest::thePhraseStepWantsThePhraseExactly_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("exact") << QStringLiteral("حذف کامل اطلاعات") << true;
    QTest::newRow("blanks around") << QStringLiteral("  حذف کامل اطلاعات \t") << true;
    QTest::newRow("an inner blank more") << QStringLiteral("حذف  کامل اطلاعات") << false;
    QTest::newRow("without inner blanks") << QStringLiteral("حذفکاملاطلاعات") << false;
    QTest::newRow("another letter") << QStringLiteral("حذف کامل اطلاعاط") << false;
    QTest::newRow("empty") << QString() << false;
}

void BackupPagesTest::thePhraseStepWantsThePhraseExactly() {
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    QCoro::Task<bool> step = FactoryResetDialog::_confirmStepThree(window_.get());
    QTRY_VERIFY(bpInDialog("resetStepThree"));
    auto* field = bpInDialog<QLineEdit>("phraseField");
    QTRY_VERIFY(field->hasFocus());
    QVERIFY(!bpInDialog<QPushButton>("confirm")->isEnabled());
    field->setText(typed);
    QCOMPARE(bpInDialog<QPushButton>("confirm")->isEnabled(), enabled);
    // Enter confirms only what the button would.
    QTest::keyClick(field, Qt::Key_Return);
    if (!enabled) {
        QVERIFY(bpTopDialog());
        QVERIFY(bpPress("cancel"));
    }
    QCOMPARE(await(std::move(step)), enabled);
}

void BackupPagesTest::theAcknowledgementsStepWantsAllThree() {
    QCoro::Task<bool> step = FactoryResetDialog::_confirmStepTwo(window_.get());
    QTRY_VERIFY(bpInDialog("resetStepTwo"));
    const QList<QCheckBox*> boxes = bpTopDialog()->findChildren<QCheckBox*>();
    QCOMPARE(boxes.size(), 3);
    auto* confirm = bpInDialog<QPushButton>("confirm");
    for (QCheckBox* box : boxes) {
        QVERIFY(!confirm->isEnabled());
        box->setChecked(true);
    }
    QVERIFY(confirm->isEnabled());
    boxes[1]->setChecked(false);
    QVERIFY(!confirm->isEnabled());
    boxes[1]->setChecked(true);
    QVERIFY(bpPress("confirm"));
    QVERIFY(await(std::move(step)));
}

void BackupPagesTest::aWaitingConfirmButtonLooksAndReadsDisabled() {
    QCoro::Task<bool> step = FactoryResetDialog::_confirmStepTwo(window_.get());
    QTRY_VERIFY(bpInDialog("resetStepTwo"));
    auto* confirm = bpInDialog<QPushButton>("confirm");
    settle();
    // The top edge of the pill, above its words.
    const auto fill = [confirm] { return confirm->grab().toImage().pixelColor(confirm->width() / 2, 3); };
    QVERIFY(!confirm->isEnabled());
    const QColor waiting = fill();
    QCOMPARE(confirm->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!confirm->toolTip().isEmpty());
    for (QCheckBox* box : bpTopDialog()->findChildren<QCheckBox*>()) box->setChecked(true);
    QVERIFY(confirm->isEnabled());
    const QColor ready = fill();
    QVERIFY2(waiting != ready, qPrintable(waiting.name() + QLatin1Char(' ') + ready.name()));
    // The deep orange is kept for the button that can be pressed.
    QVERIFY2(ready.red() > ready.blue() + 80, qPrintable(ready.name()));
    QVERIFY2(std::abs(waiting.red() - waiting.blue()) < 40, qPrintable(waiting.name()));
    QCOMPARE(confirm->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(confirm->toolTip().isEmpty());
    QVERIFY(bpPress("cancel"));
    QVERIFY(!await(std::move(step)));
}

void BackupPagesTest::aRefusedRestoreChangesNothingAndTheListFollowsTheDisk() {
    seedBooks();
    // Signed in as someone the backup holds too: the restore keeps the page.
    Json admin = Json::object();
    admin["Tag"] = "USR_admin";
    admin["Username"] = "admin";
    admin["DisplayName"] = "Admin";
    admin["IsAdmin"] = true;
    admin["IsActive"] = true;
    await(Database::usersCTRL().write(QStringLiteral("UsersList"), Json::array({admin})));
    Database::usersCTRL().setCurrentUser(admin);
    const QString good = await(BackupService::createBackup(BackupKind::manual));
    const qint64 lastBackup = Database::mainCTRL().lastBackupAt();
    clock_->advanceMillis(60'000);
    QTemporaryDir drops;
    const QString bad = drops.filePath(QStringLiteral("not-a-zip.zip"));
    {
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("just text");
    }

    BackupPage* page = open();
    QTRY_VERIFY(!page->loading());
    const QStringList before = backupFiles();
    QCOMPARE(listed(page), before);

    restoreThroughThePage(page, bad);
    QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 20000);
    QCOMPARE(errorToast(), QStringLiteral("خطا در بازیابی"));
    QCOMPARE(GlassToast::current()->message(), QStringLiteral("فایل پشتیبان قابل خواندن نیست."));
    QCOMPARE(backupFiles(), before);
    QCOMPARE(listed(page), before);
    QCOMPARE(Database::mainCTRL().lastBackupAt(), lastBackup);
    QVERIFY(Database::mainCTRL().darkMode());

    restoreThroughThePage(page, good);
    QTRY_VERIFY_WITH_TIMEOUT(bpTopDialog(), 20000);
    bpTopDialog()->finish(std::nullopt);
    QTRY_VERIFY(!page->busy());
    QCOMPARE(backupFiles().size(), before.size() + 1);
    QCOMPARE(listed(page), backupFiles());
    QVERIFY(std::any_of(page->entries().begin(), page->entries().end(),
                        [](const BackupEntry& e) { return e.kind() == BackupKind::restorePoint; }));
}

void BackupPagesTest::aRestoreThatSignsOutTellsItsSuccess() {
    // Nobody is signed in: after the restore the session ends.
    seedBooks();
    const QString good = await(BackupService::createBackup(BackupKind::manual));
    BackupPage* page = open();
    QTRY_VERIFY(!page->loading());
    QCOMPARE(nav_->count(), 2);
    restoreThroughThePage(page, good);
    QTRY_VERIFY_WITH_TIMEOUT(nav_->count() == 1, 20000);
    QTRY_VERIFY(GlassToast::current());
    const GlassToast* toast = GlassToast::current();
    QCOMPARE(toast->icon(), GlassToast::kindIcon(GlassToastKind::success));
    QCOMPARE(toast->caption(), QStringLiteral("بازیابی با موفقیت انجام شد"));
    QVERIFY(Database::mainCTRL().darkMode());
}

void BackupPagesTest::aFileNameInAMessageKeepsItsOwnDigits() {
    // A message naming a file, as the restore's refusals do: the name is a
    // left-to-right run drawn with Latin digits, the words around it in the
    // pages' own type.
    const QString name = QStringLiteral("backup_1404-12-01.zip");
    const QString message = RestoreService::notFoundText(name);
    QVERIFY(message.endsWith(QChar(0x2066) + name + QChar(0x2069)));
    const auto drawn = [](const QString& text, std::optional<QStringList> families) {
        TextBlock block(text);
        block.setLayoutDirection(Qt::LeftToRight);
        QFont font = ElementStyle::font(14);
        if (families) font.setFamilies(*families);
        block.setTextFont(font);
        block.resize(400, 40);
        return block.grab().toImage();
    };
    const QString digits = QStringLiteral("1404-12");
    const QImage isolated = drawn(QChar(0x2066) + digits + QChar(0x2069), std::nullopt);
    const QImage latin = drawn(QChar(0x2066) + digits + QChar(0x2069), QStringList{AppFonts::persian(), AppFonts::latin()});
    const QImage persian = drawn(digits, std::nullopt);
    QCOMPARE(isolated, latin);
    QVERIFY(isolated != persian);
}

// Walks the three steps; true when the flow reached its work.
static bool bpPassSteps() {
    if (!QTest::qWaitFor([] { return bpInDialog("resetStepOne") != nullptr; })) return false;
    if (!bpPress("confirm")) return false;
    if (!QTest::qWaitFor([] { return bpInDialog("resetStepTwo") != nullptr; })) return false;
    for (QCheckBox* box : bpTopDialog()->findChildren<QCheckBox*>()) box->setChecked(true);
    if (!bpPress("confirm")) return false;
    if (!QTest::qWaitFor([] { return bpInDialog("resetStepThree") != nullptr; })) return false;
    bpInDialog<QLineEdit>("phraseField")->setText(QStringLiteral("حذف کامل اطلاعات"));
    return bpPress("confirm");
}

void BackupPagesTest::aResetWhoseBackupIsRefusedErasesNothing() {
    // A yearly file of "SellDB" that shows up once the zip is made is not
    // in it: the check refuses the backup before anything is erased.
    seedBooks();
    BpLateFileSystem files;
    QCoro::Task<bool> flow = FactoryResetDialog::runFactoryResetFlow(window_.get());
    QVERIFY(bpPassSteps());
    QTRY_VERIFY_WITH_TIMEOUT(bpInDialog("resetFailed"), 20000);
    const QStringList said = bpTexts(bpTopDialog(), "failureText");
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].startsWith(QStringLiteral("هیچ اطلاعاتی حذف نشد.\n\n")), qPrintable(said[0]));
    // The click beside it does not close it; its button does.
    QVERIFY(!EscapeToBack::isBarrierDismissible(bpTopDialog()));
    QVERIFY(bpPress("ok"));
    QVERIFY(!await(std::move(flow)));
    QVERIFY2(said[0].contains(QStringLiteral("این بخش‌ها در نسخه پشتیبان نیستند: فروش")), qPrintable(said[0]));
    QVERIFY(Database::mainCTRL().darkMode());
    QCOMPARE(Database::personCTRL().get(QStringLiteral("PersonsList")).size(), std::size_t(1));

}

void BackupPagesTest::aResetEmptiesTheBooksAndSignsOut() {
    seedBooks();
    nav_->push(new QWidget);
    const qint64 resetAt = clock_->nowMicros() / 1000;
    QCoro::Task<bool> flow = FactoryResetDialog::runFactoryResetFlow(window_.get());
    QVERIFY(bpPassSteps());
    QTRY_VERIFY_WITH_TIMEOUT(bpInDialog("resetDone"), 30000);
    const QString backupName = bpInDialog<QLabel>("backupName")->text();
    QVERIFY2(backupName.endsWith(QLatin1String("_pre-reset.zip")), qPrintable(backupName));
    QVERIFY(backupFiles().contains(backupName));
    QVERIFY(bpPress("ok"));
    QVERIFY(await(std::move(flow)));

    QVERIFY(Database::personCTRL().get(QStringLiteral("PersonsList")).empty());
    QVERIFY(!Database::mainCTRL().darkMode());
    QCOMPARE(Database::mainCTRL().lastBackupAt(), resetAt);
    const Json& users = Database::usersCTRL().get(QStringLiteral("UsersList"));
    QCOMPARE(users.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(users[0].value("Username", std::string())), UserService::defaultAdminUsername());
    // Signed out and back on the first page.
    QVERIFY(!Database::usersCTRL().currentUser());
    QCOMPARE(nav_->count(), 1);
}

void BackupPagesTest::screens() {
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/gallery")};
    if (const QString extra = qEnvironmentVariable("TOVINEL_SCREENS_DIR"); !extra.isEmpty()) folders << extra;
    for (const QString& folder : folders) QVERIFY(QDir().mkpath(folder));
    const auto save = [&](const QImage& image, const QString& name, bool dark) {
        for (const QString& folder : folders)
            QVERIFY(image.save(folder + QLatin1Char('/') + name +
                               (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
    };
    const QString dir = BackupService::backupDir();
    const QString prefix = dir + QStringLiteral("/backup_") + kBpPhone + QStringLiteral("_فروشگاه-نمونه_");
    bpWriteZip(prefix + QStringLiteral("1404-12-01_10-00-00_manual.zip"), "files");
    bpWriteZip(prefix + QStringLiteral("1404-12-02_09-30-00_auto.zip"), "files");
    bpWriteZip(prefix + QStringLiteral("1404-12-03_18-05-00_restore-point.zip"), "files");
    writeSetting("lastBackupAt", Json(clock_->nowMicros() / 1000 - 3 * 24 * 3600 * 1000LL));
    for (const bool dark : {false, true}) {
        AppTheme::setDarkMode(dark);
        for (const auto& [width, name] : {std::pair{1000, QStringLiteral("backup-page-wide")},
                                          std::pair{420, QStringLiteral("backup-page-narrow")}}) {
            BackupPage* page = open(width);
            window_->resize(width, 1100);
            QTRY_VERIFY(!page->loading());
            settle();
            save(window_->grab().toImage(), name, dark);
            if (width == 1000) {
                page->_createBackup();
                QVERIFY(page->busy());
                settle();
                save(window_->grab().toImage(), QStringLiteral("backup-page-busy"), dark);
                QTRY_VERIFY_WITH_TIMEOUT(bpTopDialog(), 20000);
                bpTopDialog()->finish(std::nullopt);
                QTRY_VERIFY(!page->busy());
            }
            nav_->pop();
            settle();
        }
        window_->resize(1000, 800);
        QCoro::Task<bool> three = FactoryResetDialog::_confirmStepThree(window_.get());
        QTRY_VERIFY(bpInDialog("resetStepThree"));
        bpInDialog<QLineEdit>("phraseField")->setText(QStringLiteral("حذف کامل اطلاعات"));
        settle();
        save(bpTopDialog()->grab().toImage(), QStringLiteral("factory-reset-step-three"), dark);
        QVERIFY(bpPress("cancel"));
        QVERIFY(!await(std::move(three)));
        QCoro::Task<bool> one = FactoryResetDialog::_confirmStepOne(window_.get());
        QTRY_VERIFY(bpInDialog("resetStepOne"));
        settle();
        save(bpTopDialog()->grab().toImage(), QStringLiteral("factory-reset-step-one"), dark);
        QVERIFY(bpPress("cancel"));
        QVERIFY(!await(std::move(one)));
    }
    AppTheme::setDarkMode(false);
}

QTEST_MAIN(BackupPagesTest)
#include "BackupPagesTest.moc"
