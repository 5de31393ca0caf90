// Closing the window through the exit guard, with real widgets over books in
// a temporary folder and the quit replaced: no books, no prompt; the notes;
// staying; leaving with or without a backup; a failed backup; a backup under
// way; a disk slow to sync; one prompt at a time; and the whole percentage
// the backup progress shows; a question whose dialogs went under it; a
// leaving that waits for work under way, given up or waited through.
#include "backup/ui/ExitGuard.h"

#include "../auth/SignInBooks.h"
#include "GatedDisk.h"
#include "auth/AccountService.h"
#include "backup/BackupService.h"
#include "backup/ExitFlush.h"
#include "core/Database.h"
#include "platform/testing/FakeClock.h"
#include "storage/StorageService.h"
#include "support/Gallery.h"
#include "support/Await.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QString kEgPhone = QStringLiteral("+989121234599");

QList<AppDialogWindow*> egDialogs() {
    QList<AppDialogWindow*> open;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible()) open.append(dialog);
    return open;
}

template <typename T = QWidget>
T* egInDialog(const char* name) {
    const QList<AppDialogWindow*> open = egDialogs();
    return open.isEmpty() ? nullptr : open.back()->findChild<T*>(QString::fromLatin1(name));
}

// The note as written (the text block keeps line breaks as U+2028).
QString egNote() {
    QString text = egInDialog<TextBlock>("exitNoteText")->text();
    return text.replace(QChar(0x2028), QLatin1Char(0x0A));
}

// Every timed wait ends at once: a time limit on the flush would let the
// program end while the disk still holds the change.
void egWaitsEndAtOnce() {
    Database::hooks().wait = [](int) -> QCoro::Task<void> { co_return; };
}

// Holds the backups' turn, as a backup, restore or reset under way does,
// until the test resets `out`.
QCoro::Task<void> egHold(std::optional<BackupService::Turn>* out) {
    out->emplace(co_await BackupService::takeTurn());
}

Json egPerson(const char* tag) {
    Json person = Json::object();
    person["Name"] = std::string("شخص ") + tag;
    person["Tag"] = tag;
    return person;
}

} // namespace

class ExitGuardTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { AppFonts::load(); }
    void init() {
        clock_ = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        disk_ = std::make_unique<GatedDisk>();
        books_ = std::make_unique<SignInBooks>();
        await(Database::databaseInit(kEgPhone));
        AccountService::accountCTRL().setActivePhone(kEgPhone);
        window_ = std::make_unique<QWidget>();
        window_->setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(window_.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* nav = new Navigator;
        column->addWidget(new EscapeToBack(nav));
        nav->push(new QWidget);
        window_->resize(1000, 800);
        window_->show();
        guard_ = new ExitGuard(window_.get());
        quits_ = 0;
        previousQuit_ = BackupService::installQuit([this] {
            ++quits_;
            disk_->note(QStringLiteral("quit"));
        });
    }
    void cleanup() {
        disk_->openGate();
        disk_->failRenames = false;
        QTRY_VERIFY(!BackupService::isBusy());
        for (AppDialogWindow* dialog : egDialogs()) dialog->finish(std::nullopt);
        QCoreApplication::processEvents();
        BackupService::installQuit(previousQuit_);
        window_.reset();
        books_.reset();
        disk_.reset();
        clock_.reset();
    }

    void withoutBooksTheProgramEndsWithoutAsking() {
        AccountService::accountCTRL().setActivePhone(QString());
        guard_->closeRequested();
        QTRY_COMPARE(quits_, 1);
        QVERIFY(egDialogs().isEmpty());
        QVERIFY(!window_->isVisible());
    }

    void notes_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("note");
        QTest::newRow("never") << -1 << QStringLiteral("تا کنون هیچ پشتیبانی گرفته نشده است.");
        QTest::newRow("today") << 0 << QStringLiteral("آخرین پشتیبان امروز گرفته شده است.");
        QTest::newRow("three days") << 3 << QStringLiteral("آخرین پشتیبان ۳ روز پیش گرفته شده است.");
    }
    void notes() {
        QFETCH(int, days);
        QFETCH(QString, note);
        QCOMPARE(ExitGuard::backupNote(days), note + QStringLiteral("\nمی‌خواهید پیش از خروج پشتیبان بگیرید؟"));
    }

    void theNoteIsOrangeUntilABackupIsMadeToday() {
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog("exitNote"));
        QCOMPARE(egInDialog("exitNote")->property("due").toBool(), true);
        QCOMPARE(egNote(), ExitGuard::backupNote(-1));
        egInDialog<QPushButton>("exitCancel")->click();
        QTRY_VERIFY(!guard_->asking());

        await(BackupService::setLastBackupAt(clock_->nowMillis()));
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog("exitNote"));
        QCOMPARE(egInDialog("exitNote")->property("due").toBool(), false);
        QCOMPARE(egNote(), ExitGuard::backupNote(0));
    }

    void cancelKeepsTheProgramAndASecondRequestIsIgnored() {
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog<QPushButton>("exitCancel"));
        guard_->closeRequested();
        QCoreApplication::processEvents();
        QCOMPARE(egDialogs().size(), 1);
        egInDialog<QPushButton>("exitCancel")->click();
        QTRY_VERIFY(!guard_->asking());
        QCOMPARE(quits_, 0);
        QVERIFY(window_->isVisible());
        QVERIFY(BackupService::listBackups().empty());
    }

    // The question's dialogs go under it (the window's dialogs and pages
    // rebuilt, as when a restore signs the user out) while its backup waits
    // for a turn that work elsewhere holds: that flow never ends, and still
    // the next close request gets its question. When the turn comes back
    // late, the dropped flow makes its backup and changes nothing else.
    void aQuestionWhoseDialogWentLetsTheNextRequestAsk() {
        std::optional<BackupService::Turn> held;
        egHold(&held);
        QTRY_VERIFY(held.has_value());
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog<QPushButton>("exitBackup"));
        egInDialog<QPushButton>("exitBackup")->click();
        QTRY_VERIFY(egInDialog("backupProgressDialog"));
        for (AppDialogWindow* dialog : egDialogs()) delete dialog;
        QCoreApplication::processEvents();
        QVERIFY(egDialogs().isEmpty());
        QVERIFY(!guard_->asking());

        for (int request = 0; request < 2; ++request) {
            guard_->closeRequested();
            QTRY_VERIFY(egInDialog<QPushButton>("exitCancel"));
            egInDialog<QPushButton>("exitCancel")->click();
            QTRY_VERIFY(!guard_->asking());
        }

        held.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!BackupService::isBusy(), 20000);
        QCoreApplication::processEvents();
        QCOMPARE(quits_, 0);
        QVERIFY(window_->isVisible());
        QVERIFY(egDialogs().isEmpty());
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog<QPushButton>("exitPlain"));
        egInDialog<QPushButton>("exitPlain")->click();
        QTRY_COMPARE(quits_, 1);
    }

    void leavingWithoutABackupQuits() {
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog<QPushButton>("exitPlain"));
        egInDialog<QPushButton>("exitPlain")->click();
        QTRY_COMPARE(quits_, 1);
        QVERIFY(BackupService::listBackups().empty());
    }

    void backupAndExitMakesAnExitBackupThenQuits() {
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog<QPushButton>("exitBackup"));
        egInDialog<QPushButton>("exitBackup")->click();
        QTRY_COMPARE_WITH_TIMEOUT(quits_, 1, 20000);
        const std::vector<BackupEntry> made = BackupService::listBackups();
        QCOMPARE(made.size(), std::size_t(1));
        QCOMPARE(made[0].kind(), BackupKind::onExit);
        QVERIFY(QDir(BackupService::backupDir()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
    }

    void aFailedBackupLetsTheUserStay() {
        disk_->failRenames = true;
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog<QPushButton>("exitBackup"));
        egInDialog<QPushButton>("exitBackup")->click();
        QTRY_VERIFY_WITH_TIMEOUT(egInDialog<QPushButton>("exitStay"), 20000);
        QVERIFY(egInDialog<TextBlock>("exitBackupFailed"));
        // Staying is the plain way back, not drawn as the danger beside it.
        QVERIFY(egInDialog<QPushButton>("exitStay")->styleSheet() !=
                egInDialog<QPushButton>("exitWithout")->styleSheet());
        egInDialog<QPushButton>("exitStay")->click();
        QTRY_VERIFY(!guard_->asking());
        QCOMPARE(quits_, 0);
        QVERIFY(window_->isVisible());
        QVERIFY(BackupService::listBackups().empty());
        QVERIFY(QDir(BackupService::backupDir()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());

        // Leaving after all is still offered.
        disk_->failRenames = true;
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog<QPushButton>("exitBackup"));
        egInDialog<QPushButton>("exitBackup")->click();
        QTRY_VERIFY_WITH_TIMEOUT(egInDialog<QPushButton>("exitWithout"), 20000);
        egInDialog<QPushButton>("exitWithout")->click();
        QTRY_COMPARE(quits_, 1);
    }

    // The change's journal sync waits at the gate: the program must not end
    // before it passes, however long it takes.
    void leavingWaitsForTheDiskToSync() {
        egWaitsEndAtOnce();
        disk_->closeGate();
        Database::personCTRL().write("PersonsList", Json::array({egPerson("P1")}));
        QTRY_VERIFY(disk_->held() > 0);
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog<QPushButton>("exitPlain"));
        egInDialog<QPushButton>("exitPlain")->click();
        QTRY_VERIFY(egDialogs().isEmpty());
        QTest::qWait(300);
        QCOMPARE(quits_, 0);
        QVERIFY(window_->isVisible());
        QVERIFY(!disk_->events().contains(QStringLiteral("quit")));

        disk_->openGate();
        QTRY_COMPARE(quits_, 1);
        const QStringList events = disk_->events();
        const qsizetype quit = events.indexOf(QStringLiteral("quit"));
        qsizetype persons = -1;
        for (qsizetype i = 0; i < events.size(); ++i)
            if (events[i].startsWith(QStringLiteral("sync PersonsDB"))) persons = i;
        QVERIFY2(persons >= 0 && persons < quit, qPrintable(events.join(QLatin1Char(','))));
        QVERIFY(!window_->isVisible());
    }

    // A restore under way: the prompt's note and the wait name the restore,
    // not a backup.
    void leavingDuringARestoreNamesTheRestore() {
        std::optional<BackupService::Turn> restoring = await(BackupService::takeTurn(BackupService::Work::restore));
        QVERIFY(BackupService::isBusy());
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog("exitBusyNote"));
        const QString note = egInDialog<TextBlock>("exitBusyNoteText")->text();
        QVERIFY2(note.startsWith(QStringLiteral("یک بازیابی در حال انجام است.")), qPrintable(note));
        QVERIFY2(!note.contains(QStringLiteral("پشتیبان‌گیری")), qPrintable(note));
        egInDialog<QPushButton>("exitPlain")->click();
        QTRY_VERIFY(egInDialog("exitWaitDialog"));
        QCOMPARE(quits_, 0);
        egInDialog<QPushButton>("exitWaitStay")->click();
        QTRY_VERIFY(!guard_->asking());
        restoring.reset();
        QCOMPARE(quits_, 0);
    }

    // The question left open while the work ends: the busy note goes with
    // the work, for a restore and for a backup, and the backup note then
    // tells of the backup just made.
    void theExitQuestionsNotesFollowTheWorksEnd_data() {
        QTest::addColumn<int>("work");
        QTest::newRow("restore") << int(BackupService::Work::restore);
        QTest::newRow("backup") << int(BackupService::Work::backup);
    }
    void theExitQuestionsNotesFollowTheWorksEnd() {
        QFETCH(int, work);
        std::optional<BackupService::Turn> held =
            await(BackupService::takeTurn(static_cast<BackupService::Work>(work)));
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog("exitBusyNote"));
        QCOMPARE(egInDialog<TextBlock>("exitBusyNoteText")->text(),
                 ExitGuard::busyNote(static_cast<BackupService::Work>(work)));
        QVERIFY(egInDialog("exitNote")->property("due").toBool());

        await(BackupService::setLastBackupAt(Clock::current().nowMillis()));
        held.reset();
        QTRY_VERIFY(!egInDialog("exitBusyNote"));
        QVERIFY(egInDialog("exitPromptDialog"));
        QVERIFY(!egInDialog("exitNote")->property("due").toBool());
        QCOMPARE(egNote(), ExitGuard::backupNote(0));
        egInDialog<QPushButton>("exitCancel")->click();
        QTRY_VERIFY(!guard_->asking());
        QCOMPARE(quits_, 0);
    }

    // A backup held at its first save: the prompt says so, and leaving waits
    // for its end, so no half-written archive is left.
    void leavingWaitsForABackupUnderWay() {
        egWaitsEndAtOnce();
        disk_->closeGate();
        Database::personCTRL().write("PersonsList", Json::array({egPerson("P2")}));
        bool made = false;
        auto backup = [&made]() -> QCoro::Task<void> {
            co_await BackupService::createBackup(BackupKind::manual);
            made = true;
        };
        backup();
        QTRY_VERIFY(BackupService::isBusy());
        QTRY_VERIFY(disk_->held() > 0);

        guard_->closeRequested();
        QTRY_VERIFY(egInDialog("exitBusyNote"));
        QCOMPARE(egInDialog<TextBlock>("exitBusyNoteText")->text(), ExitGuard::busyNote());
        QVERIFY(ExitGuard::busyNote().startsWith(QStringLiteral("یک پشتیبان‌گیری در حال انجام است.")));
        egInDialog<QPushButton>("exitPlain")->click();
        QTRY_VERIFY(egInDialog("exitWaitDialog"));
        QCOMPARE(quits_, 0);
        QVERIFY(!made);

        disk_->openGate();
        QTRY_COMPARE_WITH_TIMEOUT(quits_, 1, 20000);
        QVERIFY(made);
        QVERIFY(egDialogs().isEmpty());
        QCOMPARE(BackupService::listBackups().size(), std::size_t(1));
        QVERIFY(QDir(BackupService::backupDir()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
    }

    // Leaving waits for the backups' turn under a dialog that says so and
    // lets the user stay. Staying, or the dialog going under it, ends the
    // leaving: the work under way goes on, the turn passes on as soon as it
    // comes, and the next close request asks again. Waiting through ends
    // the program once the turn comes.
    void leavingThatWaitsForTheTurnCanBeGivenUp() {
        egWaitsEndAtOnce();
        std::optional<BackupService::Turn> held;
        egHold(&held);
        QTRY_VERIFY(held.has_value());
        for (const bool dialogGoes : {false, true}) {
            guard_->closeRequested();
            QTRY_VERIFY(egInDialog<QPushButton>("exitPlain"));
            egInDialog<QPushButton>("exitPlain")->click();
            QTRY_VERIFY(egInDialog("exitWaitDialog"));
            QString note = egInDialog<TextBlock>("exitWaitText")->text();
            QCOMPARE(note.replace(QChar(0x2028), QLatin1Char(0x0A)), ExitGuard::waitNote());
            QVERIFY(guard_->asking());
            guard_->closeRequested();
            QCoreApplication::processEvents();
            QCOMPARE(egDialogs().size(), 1);
            if (dialogGoes) {
                for (AppDialogWindow* dialog : egDialogs()) delete dialog;
            } else {
                egInDialog<QPushButton>("exitWaitStay")->click();
            }
            QTRY_VERIFY(!guard_->asking());
            QTRY_VERIFY(egDialogs().isEmpty());
            QCOMPARE(quits_, 0);
            QVERIFY(window_->isVisible());
        }

        // The leavings given up hold nothing: the turn is free once the work
        // under way ends, and a backup can take it.
        held.reset();
        QTRY_VERIFY(!BackupService::isBusy());
        QCoreApplication::processEvents();
        QCOMPARE(quits_, 0);
        QVERIFY(!await(BackupService::createBackup(BackupKind::manual)).isEmpty());

        egHold(&held);
        QTRY_VERIFY(held.has_value());
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog<QPushButton>("exitPlain"));
        egInDialog<QPushButton>("exitPlain")->click();
        QTRY_VERIFY(egInDialog("exitWaitDialog"));
        held.reset();
        QTRY_COMPARE(quits_, 1);
        QVERIFY(egDialogs().isEmpty());
        QVERIFY(!window_->isVisible());
    }

    void withoutABackupUnderWayThePromptSaysNothingOfIt() {
        guard_->closeRequested();
        QTRY_VERIFY(egInDialog("exitNote"));
        QVERIFY(!egInDialog("exitBusyNote"));
        QVERIFY(!egInDialog("exitUnsentNote"));
    }

    // The prompt with every note (a backup owed, one under way, changes
    // waiting for the server), then with today's backup, in both themes.
    void screens() {
        StorageService::storageCTRL().setUnsent(2);
        disk_->closeGate();
        Database::personCTRL().write("PersonsList", Json::array({egPerson("P3")}));
        auto backup = []() -> QCoro::Task<void> { co_await BackupService::createBackup(BackupKind::manual); };
        backup();
        QTRY_VERIFY(BackupService::isBusy());
        const auto shoot = [this](const QString& name) {
            for (const bool dark : {false, true}) {
                AppTheme::setDarkMode(dark);
                guard_->closeRequested();
                QTRY_VERIFY(egInDialog("exitNote"));
                QCoreApplication::processEvents();
                QVERIFY(Gallery::shootAsShown(egDialogs().back(), name));
                egInDialog<QPushButton>("exitCancel")->click();
                QTRY_VERIFY(!guard_->asking());
            }
            AppTheme::setDarkMode(false);
        };
        shoot(QStringLiteral("exit-prompt-notes"));
        // Leaving while the backup runs: the wait, in both themes.
        for (const bool dark : {false, true}) {
            AppTheme::setDarkMode(dark);
            guard_->closeRequested();
            QTRY_VERIFY(egInDialog<QPushButton>("exitPlain"));
            egInDialog<QPushButton>("exitPlain")->click();
            QTRY_VERIFY(egInDialog("exitWaitDialog"));
            QCoreApplication::processEvents();
            QVERIFY(Gallery::shootAsShown(egDialogs().back(), QStringLiteral("exit-wait")));
            egInDialog<QPushButton>("exitWaitStay")->click();
            QTRY_VERIFY(!guard_->asking());
        }
        AppTheme::setDarkMode(false);
        disk_->openGate();
        QTRY_VERIFY_WITH_TIMEOUT(!BackupService::isBusy(), 20000);
        StorageService::storageCTRL().setUnsent(0);
        shoot(QStringLiteral("exit-prompt-today"));
    }

    void percent_data() {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("percent");
        QTest::newRow("above one") << 1.2 << 100;
        QTest::newRow("negative") << -0.1 << 0;
        QTest::newRow("an eighth") << 0.125 << 13;
        QTest::newRow("half a percent") << 0.005 << 1;
    }
    void percent() {
        QFETCH(double, fraction);
        QFETCH(int, percent);
        BackupProgress progress;
        progress.fraction = fraction;
        QCOMPARE(progress.percent(), percent);
    }

  private:
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<GatedDisk> disk_;
    std::unique_ptr<SignInBooks> books_;
    std::unique_ptr<QWidget> window_;
    ExitGuard* guard_ = nullptr;
    int quits_ = 0;
    std::function<void()> previousQuit_;
};

QTEST_MAIN(ExitGuardTest)
#include "ExitGuardTest.moc"
