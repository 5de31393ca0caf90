// The update dialogs through their real widgets over books in a temporary
// folder: the offer with its notes (three releases, one, notes shown as
// written), the megabytes, the installer started only once everything is on
// disk, the whole way from the offer to a failed installer start against an
// HTTPS server on loopback, and the pictures of the dialogs.
#include "update/ui/UpdateDialog.h"

#include "../auth/SignInBooks.h"
#include "../backup/GatedDisk.h"
#include "auth/AccountService.h"
#include "backup/BackupService.h"
#include "backup/ExitFlush.h"
#include "core/Database.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FakeInstallerLaunch.h"
#include "settings/Setting.h"
#include "support/Gallery.h"
#include "support/Await.h"
#include "support/LoopbackHttpServer.h"
#include "update/UpdateService.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/AppTheme.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QString kUdPhone = QStringLiteral("+989121234577");

QList<AppDialogWindow*> udDialogs() {
    QList<AppDialogWindow*> open;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible()) open.append(dialog);
    return open;
}

// The open dialog whose card has this name.
AppDialogWindow* udDialog(const char* card) {
    for (AppDialogWindow* dialog : udDialogs())
        if (dialog->card() && dialog->card()->objectName() == QLatin1String(card)) return dialog;
    return nullptr;
}

template <typename T = QWidget>
T* udIn(const char* card, const char* name) {
    AppDialogWindow* dialog = udDialog(card);
    return dialog ? dialog->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// The character drawn at the left end of a right-to-left line, as the
// dialog lays the text out.
int udLeftmostCharacter(const QString& text) {
    QTextLayout layout(text, QFont());
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    return line.xToCursor(1, QTextLine::CursorOnCharacter);
}

// A note line: the bullet, then the server's text isolated in its own
// direction.
QString udNote(const QString& text) { return QStringLiteral("• ") + QChar(0x2068) + text + QChar(0x2069); }

QStringList udTexts(AppDialogWindow* dialog, const char* name) {
    QStringList texts;
    for (TextBlock* block : dialog->findChildren<TextBlock*>(QString::fromLatin1(name))) texts << block->text();
    return texts;
}

UpdateInfo udRelease(const char* version, QStringList notes = {}, const char* date = "") {
    UpdateInfo info;
    info.version = QString::fromLatin1(version);
    info.url = QStringLiteral("https://127.0.0.1/a.exe");
    info.notes = std::move(notes);
    info.date = QString::fromLatin1(date);
    return info;
}

Json udPerson(const char* tag) {
    Json person = Json::object();
    person["Name"] = std::string("شخص ") + tag;
    person["Tag"] = tag;
    return person;
}

} // namespace

class UpdateDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { AppFonts::load(); }
    void init() {
        clock_ = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        disk_ = std::make_unique<GatedDisk>();
        books_ = std::make_unique<SignInBooks>();
        await(Database::databaseInit(kUdPhone));
        AccountService::accountCTRL().setActivePhone(kUdPhone);
        window_ = std::make_unique<QWidget>();
        window_->setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(window_.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* nav = new Navigator;
        column->addWidget(new EscapeToBack(nav));
        page_ = new QWidget;
        nav->push(page_);
        window_->resize(1000, 800);
        window_->show();
        quits_ = 0;
        previousQuit_ = BackupService::installQuit([this] {
            ++quits_;
            disk_->note(QStringLiteral("quit"));
        });
    }
    void cleanup() {
        disk_->openGate();
        for (AppDialogWindow* dialog : udDialogs()) dialog->finish(std::nullopt);
        QCoreApplication::processEvents();
        AppTheme::setDarkMode(false);
        UpdateService::overrideUpdateHost(std::nullopt);
        UpdateService::overrideRunningVersion(std::nullopt);
        BackupService::installQuit(previousQuit_);
        window_.reset();
        books_.reset();
        disk_.reset();
        clock_.reset();
    }

    void megabytes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing") << qint64(0) << QStringLiteral("0.0");
        QTest::newRow("one and a half") << qint64(1572864) << QStringLiteral("1.5");
        QTest::newRow("just under one") << qint64(1048575) << QStringLiteral("1.0");
        QTest::newRow("a tenth") << qint64(104858) << QStringLiteral("0.1");
        QTest::newRow("under a twentieth") << qint64(52428) << QStringLiteral("0.0");
        QTest::newRow("large") << qint64(734003200) << QStringLiteral("700.0");
    }
    void megabytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QCOMPARE(UpdateDialog::_mb(bytes), shown);
    }

    // Three newer releases, notes on the newest only: the heading counts
    // three and one block stands under the newest release's line.
    void threeReleasesShowTheHeadingAndOneBlock() {
        const std::vector<UpdateInfo> releases = {
            udRelease("2.0.0", {QStringLiteral("گزارش مالیات تازه"), QStringLiteral("چاپ سریع‌تر")}, "1404/12/01"),
            udRelease("1.9.0"), udRelease("1.8.0")};
        for (const bool dark : {false, true}) {
            AppTheme::setDarkMode(dark);
            QCoro::Task<void> shown =
                UpdateDialog::showUpdateAvailableDialog(page_, releases[0], QStringLiteral("1.7.0"), releases);
            QTRY_VERIFY(udDialog("updateOfferDialog"));
            AppDialogWindow* dialog = udDialog("updateOfferDialog");
            QCOMPARE(udTexts(dialog, "updateNotesHeading"), QStringList{QStringLiteral("تغییرات ۳ نسخه اخیر:")});
            QCOMPARE(udTexts(dialog, "updateReleaseLine"),
                     QStringList{QStringLiteral("نسخه ۲.۰.۰ — ۱۴۰۴/۱۲/۰۱")});
            QCOMPARE(udTexts(dialog, "updateNote"),
                     (QStringList{udNote(QStringLiteral("گزارش مالیات تازه")), udNote(QStringLiteral("چاپ سریع‌تر"))}));
            QCOMPARE(udTexts(dialog, "updateNew"), QStringList{QStringLiteral("نسخه جدید: ۲.۰.۰")});
            QVERIFY(Gallery::shootAsShown(dialog, QStringLiteral("update-offer")));
            udIn<QPushButton>("updateOfferDialog", "updateNo")->click();
            await(std::move(shown));
            QVERIFY(!udDialog("updateOfferDialog"));
        }
    }

    void oneReleaseShowsItsNotesWithoutHeading() {
        const UpdateInfo only = udRelease("1.5.0", {QStringLiteral("رفع خطا")}, "1404/01/02");
        QCoro::Task<void> shown = UpdateDialog::showUpdateAvailableDialog(page_, only, QStringLiteral("1.4.9"), {});
        QTRY_VERIFY(udDialog("updateOfferDialog"));
        AppDialogWindow* dialog = udDialog("updateOfferDialog");
        QVERIFY(udTexts(dialog, "updateNotesHeading").isEmpty());
        QVERIFY(udTexts(dialog, "updateReleaseLine").isEmpty());
        QCOMPARE(udTexts(dialog, "updateNote"), QStringList{udNote(QStringLiteral("رفع خطا"))});
        udIn<QPushButton>("updateOfferDialog", "updateNo")->click();
        await(std::move(shown));
    }

    // Notes, versions and dates come from the server: shown as written,
    // never read as markup.
    void notesShowAsWritten() {
        UpdateInfo marked = udRelease("1.5.0<i>", {QStringLiteral("<b>x</b>")}, "<u>d</u>");
        const std::vector<UpdateInfo> releases = {marked, udRelease("1.4.9.1")};
        QCoro::Task<void> shown = UpdateDialog::showUpdateAvailableDialog(page_, marked, QStringLiteral("1.4"), releases);
        QTRY_VERIFY(udDialog("updateOfferDialog"));
        AppDialogWindow* dialog = udDialog("updateOfferDialog");
        const QStringList notes = udTexts(dialog, "updateNote");
        QCOMPARE(notes, QStringList{udNote(QStringLiteral("<b>x</b>"))});
        // …and read in its own order: "<b>x</b>" starts at the left with its "<".
        const QString note = notes.value(0);
        QCOMPARE(udLeftmostCharacter(note), int(note.indexOf(u'<')));
        QCOMPARE(udTexts(dialog, "updateReleaseLine"), QStringList{QStringLiteral("نسخه ۱.۵.۰<i> — <u>d</u>")});
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            QVERIFY2(label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()),
                     qPrintable(label->text()));
        udIn<QPushButton>("updateOfferDialog", "updateNo")->click();
        await(std::move(shown));
    }

    // The installer replaces the program: it gets the file only once every
    // change is on disk, and the program ends after it started.
    void theInstallerStartsOnlyAfterEverythingIsSaved() {
        // Timed waits end at once (the 600 ms after the start too): only the
        // disk may hold the start back.
        Database::hooks().wait = [](int) -> QCoro::Task<void> { co_return; };
        FakeInstallerLaunch launcher;
        launcher.onStart = [this](const QString&) { disk_->note(QStringLiteral("start")); };
        const QString file = QDir(await(UpdateService::updatesDir())).filePath(QStringLiteral("Tovinel-Setup-1.5.0.exe"));
        QFile installer(file);
        QVERIFY(installer.open(QIODevice::WriteOnly));
        installer.close();

        disk_->closeGate();
        Database::personCTRL().write("PersonsList", Json::array({udPerson("P1")}));
        QTRY_VERIFY(disk_->held() > 0);
        bool ended = false;
        auto run = [&ended, file]() -> QCoro::Task<void> {
            co_await UpdateService::runInstaller(file);
            ended = true;
        };
        run();
        QTest::qWait(300);
        QVERIFY(launcher.starts.empty());
        QCOMPARE(quits_, 0);

        disk_->openGate();
        QTRY_COMPARE(launcher.starts.size(), std::size_t(1));
        QCOMPARE(launcher.starts[0].program, file);
        QTRY_COMPARE(quits_, 1);
        QTRY_VERIFY(ended);
        const QStringList events = disk_->events();
        qsizetype persons = -1;
        for (qsizetype i = 0; i < events.size(); ++i)
            if (events[i].startsWith(QStringLiteral("sync PersonsDB"))) persons = i;
        QVERIFY2(persons >= 0 && persons < events.indexOf(QStringLiteral("start")), qPrintable(events.join(u',')));
        QVERIFY(events.indexOf(QStringLiteral("start")) < events.indexOf(QStringLiteral("quit")));
    }

    // From the offer to the installer over https: the download, the install
    // question, the backup before it; a start that fails is told and the
    // program runs on.
    void aFailedStartIsToldAndTheProgramRuns() {
        trustLoopbackCertificate();
        LoopbackHttpServer server(LoopbackHttpServer::Mode::Tls);
        const QByteArray body(200000, 'i');
        server.handle([&body](const RecordedRequest& request) {
            return request.path == "/files/setup.exe"
                       ? LoopbackHttpServer::response(200, body, {}, "application/octet-stream")
                       : LoopbackHttpServer::response(404, {});
        });
        UpdateService::overrideUpdateHost(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        FakeInstallerLaunch launcher;
        launcher.failure = InstallerLaunch::notAvailableText();

        UpdateInfo release = udRelease("1.5.0");
        release.url = server.url(QStringLiteral("/files/setup.exe"));
        release.sha256 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
        QCoro::Task<void> shown =
            UpdateDialog::showUpdateAvailableDialog(page_, release, QStringLiteral("1.4.9"), {release});
        QTRY_VERIFY(udDialog("updateOfferDialog"));
        udIn<QPushButton>("updateOfferDialog", "updateYes")->click();
        QTRY_VERIFY_WITH_TIMEOUT(udDialog("updateInstallDialog"), 20000);
        QVERIFY(QFileInfo::exists(QDir(await(UpdateService::updatesDir())).filePath(QStringLiteral("Tovinel-Setup-1.5.0.exe"))));
        udIn<QPushButton>("updateInstallDialog", "updateYes")->click();
        QTRY_VERIFY_WITH_TIMEOUT(udDialog("updateTell"), 20000);
        QCOMPARE(udTexts(udDialog("updateTell"), "updateTellText"), QStringList{InstallerLaunch::notAvailableText()});
        QCOMPARE(launcher.starts.size(), std::size_t(1));
        QCOMPARE(quits_, 0);
        QCOMPARE(BackupService::listBackups().size(), std::size_t(1));
        QCOMPARE(BackupService::listBackups()[0].kind(), BackupKind::preUpdate);
        udIn<QPushButton>("updateTell", "updateClose")->click();
        await(std::move(shown));
        QVERIFY(window_->isVisible());
    }

    // The download dialog while the server has not answered yet (its
    // picture); the server's going is told as a failed download.
    void theDownloadDialogAndAServerThatGoes() {
        trustLoopbackCertificate();
        auto server = std::make_unique<LoopbackHttpServer>(LoopbackHttpServer::Mode::Tls);
        server->handle([](const RecordedRequest&) { return QByteArray(); });
        UpdateService::overrideUpdateHost(QStringLiteral("127.0.0.1:%1").arg(server->port()));
        UpdateInfo release = udRelease("1.6.0");
        release.url = server->url(QStringLiteral("/files/setup.exe"));
        release.sha256 = QString(64, QLatin1Char('a'));
        QCoro::Task<void> running = UpdateDialog::_downloadAndInstall(page_, release);
        QTRY_VERIFY(udDialog("updateDownloadDialog"));
        QTRY_COMPARE(int(server->requests().size()), 1);
        QCOMPARE(udTexts(udDialog("updateDownloadDialog"), "updateDownloadStatus"),
                 QStringList{QStringLiteral("در حال آماده‌سازی ...")});
        for (const bool dark : {false, true}) {
            AppTheme::setDarkMode(dark);
            QCoreApplication::processEvents();
            QVERIFY(Gallery::shootAsShown(udDialog("updateDownloadDialog"), QStringLiteral("update-download")));
        }
        AppTheme::setDarkMode(false);
        server.reset();
        QTRY_VERIFY_WITH_TIMEOUT(udDialog("updateTell"), 20000);
        QVERIFY(!udDialog("updateDownloadDialog"));
        QVERIFY(!udTexts(udDialog("updateTell"), "updateTellText").value(0).isEmpty());
        udIn<QPushButton>("updateTell", "updateClose")->click();
        await(std::move(running));
    }

    // Both buttons of the settings page start the check by hand; a server
    // that answers 404 is told with its code.
    void theSettingsButtonsStartTheCheck() {
        trustLoopbackCertificate();
        LoopbackHttpServer server(LoopbackHttpServer::Mode::Tls);
        server.handle([](const RecordedRequest&) { return LoopbackHttpServer::response(404, {}); });
        UpdateService::overrideUpdateHost(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        auto* page = new Setting;
        window_->findChild<Navigator*>()->push(page);
        for (const char* name : {"updateButton", "checkForUpdate"}) {
            auto* button = page->findChild<QAbstractButton*>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            button->click();
            QTRY_VERIFY_WITH_TIMEOUT(udDialog("updateTell"), 20000);
            QCOMPARE(udTexts(udDialog("updateTell"), "updateTellText"),
                     QStringList{QStringLiteral("اتصال به سرور به‌روزرسانی برقرار نشد.\nکد 404").replace(
                         QLatin1Char('\n'), QChar(0x2028))});
            udIn<QPushButton>("updateTell", "updateClose")->click();
            QTRY_VERIFY(!udDialog("updateTell"));
        }
        QCOMPARE(int(server.requests().size()), 2);
        QCOMPARE(server.requests()[0].path, QByteArray("/Tovinel/Versions.json"));
    }

    void theDownloadStatus() {
        QCOMPARE(UpdateDialog::downloadStatus(1572864, 0), QStringLiteral("۱.۵ مگابایت دریافت شد"));
        QCOMPARE(UpdateDialog::downloadStatus(1572864, 3145728), QStringLiteral("۱.۵ از ۳.۰ مگابایت"));
    }

  private:
    std::unique_ptr<FakeClock> clock_;
    std::unique_ptr<GatedDisk> disk_;
    std::unique_ptr<SignInBooks> books_;
    std::unique_ptr<QWidget> window_;
    QWidget* page_ = nullptr;
    int quits_ = 0;
    std::function<void()> previousQuit_;
};

QTEST_MAIN(UpdateDialogTest)
#include "UpdateDialogTest.moc"
