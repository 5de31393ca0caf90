// Leaving with the books on a real server: a server that stops answering
// holds the end of the program only for the stepped limits, and the change it
// never took is in the outbox at the next opening; with the server stopped,
// the prompt tells how many changes wait on this computer.
#include "auth/SignInBooks.h"

#include "auth/AccountService.h"
#include "backup/ExitFlush.h"
#include "backup/ui/ExitGuard.h"
#include "container/Completion.h"
#include "core/Database.h"
#include "server/PgServerAccess.h"
#include "server/testing/PgForwarder.h"
#include "server/testing/PgTestServer.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/EscapeToBack.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The 3 s waits of the exit flush, held until the test steps them; any
// other wait runs on a timer.
struct EsSteps {
    std::vector<std::shared_ptr<Completion>> pending;
    void step() {
        auto due = std::move(pending);
        pending.clear();
        for (auto& gate : due) gate->finish();
        QCoreApplication::processEvents();
    }
};
EsSteps* esSteps = nullptr;

void esInstallSteps() {
    Database::hooks().wait = [](int ms) -> QCoro::Task<void> {
        auto gate = std::make_shared<Completion>();
        if (ms == BackupService::kServerFlushLimitMs && esSteps)
            esSteps->pending.push_back(gate);
        else
            QTimer::singleShot(ms, [gate] { gate->finish(); });
        co_await Completion::wait(gate);
    };
}

Json esPerson(const char* tag) {
    Json person = Json::object();
    person["Name"] = std::string("شخص ") + tag;
    person["Tag"] = tag;
    return person;
}

QList<AppDialogWindow*> esDialogs() {
    QList<AppDialogWindow*> open;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible()) open.append(dialog);
    return open;
}

template <typename T = QWidget>
T* esInDialog(const char* name) {
    const QList<AppDialogWindow*> open = esDialogs();
    return open.isEmpty() ? nullptr : open.back()->findChild<T*>(QString::fromLatin1(name));
}

bool esOnServer() {
    const auto& backend = StorageService::storageCTRL().backend;
    return backend && backend->kind() == SliceBackend::Kind::postgres;
}

QCoro::Task<void> esClosePg() {
    if (auto pg = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend))
        co_await pg->close();
}

} // namespace

class ExitServerTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<SignInBooks> books_;
    PgServerAccess access_;
    EsSteps steps_;
    std::unique_ptr<QWidget> window_;
    ExitGuard* guard_ = nullptr;
    int quits_ = 0;
    std::function<void()> previousQuit_;

    // A phone with its own role and database, the program pointed at `port`.
    static QString serverPhone(int port, const char* digits) {
        PgTestServer& server = PgTestServer::shared();
        const QString phone = QStringLiteral("+98912") + QString::fromLatin1(digits);
        const QString role = PgSettings::pgUserFor(phone), db = PgSettings::pgDatabaseFor(phone);
        server.execAdmin(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'pw'").arg(role));
        server.execAdmin(QStringLiteral("postgres"),
                         QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\" ENCODING 'UTF8'").arg(db, role));
        PgSettings base;
        base.host = QStringLiteral("127.0.0.1");
        base.port = port;
        await(StorageService::saveConfig(StorageKind::postgres, base));
        await(StorageService::saveLogin(base, phone, QStringLiteral("pw")));
        return phone;
    }
    void showWindow() {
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
    }
    // The next start of the program over the same folder.
    void restart() {
        SignInBooks::forget();
        SignInBooks::registerAll();
        esInstallSteps();
        SignInBooks::start();
    }

  private slots:
    void initTestCase() { AppFonts::load(); }
    void init() {
        ServerAccess::install(&access_);
        books_ = std::make_unique<SignInBooks>();
        esSteps = &steps_;
        esInstallSteps();
        BooksStore::retryDelayMs = 600000;
        SignInBooks::start();
        quits_ = 0;
        previousQuit_ = BackupService::installQuit([this] { ++quits_; });
    }
    void cleanup() {
        for (AppDialogWindow* dialog : esDialogs()) dialog->finish(std::nullopt);
        steps_.step();
        window_.reset();
        QCoreApplication::processEvents();
        if (!PgTestServer::shared().running()) PgTestServer::shared().start();
        await(esClosePg());
        BackupService::installQuit(previousQuit_);
        books_.reset();
        esSteps = nullptr;
        BooksStore::retryDelayMs = 5000;
        ServerAccess::install(nullptr);
    }

    void aSilentServerHoldsTheEndOnlyForTheLimits() {
        auto link = std::make_unique<PgForwarder>(PgTestServer::shared().port());
        const QString phone = serverPhone(link->port(), "3000001");
        SignInBooks::storePhone(phone);
        await(AccountService::_openPhone(phone));
        QVERIFY(esOnServer());
        QVERIFY(await(Database::personCTRL().write("PersonsList", Json::array({esPerson("P1")}))).isStored());
        showWindow();

        // The server goes silent as a change is made: its commit never ends.
        link->setSilent(true);
        Database::personCTRL().write("PersonsList", Json::array({esPerson("P1"), esPerson("P2")}));
        guard_->closeRequested();
        QTRY_VERIFY(esInDialog<QPushButton>("exitPlain"));
        esInDialog<QPushButton>("exitPlain")->click();
        QTRY_COMPARE(int(steps_.pending.size()), 1);
        QTest::qWait(200);
        QCOMPARE(quits_, 0);
        // Each stepped limit lets the flush go on; nothing else holds it.
        for (int limits = 0; quits_ == 0 && limits < 2; ++limits) {
            QTRY_VERIFY(quits_ == 1 || steps_.pending.size() == 1);
            steps_.step();
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(quits_, 1);
        QVERIFY(!window_->isVisible());

        // The next opening, with the server out of reach: the change waits
        // in the outbox and shows in the books.
        link->cut();
        link.reset();
        await(esClosePg());
        restart();
        StorageController& c = StorageService::storageCTRL();
        QVERIFY(!esOnServer());
        QCOMPARE(c.unsent(), 1);
        const Json persons = Database::personCTRL().get("PersonsList");
        QCOMPARE(int(persons.size()), 2);
        QCOMPARE(persons[1]["Tag"].get<std::string>(), std::string("P2"));
    }

    void theUnsentChangesOfAStoppedServerAreTold() {
        const QString phone = serverPhone(PgTestServer::shared().port(), "3000002");
        SignInBooks::storePhone(phone);
        await(AccountService::_openPhone(phone));
        QVERIFY(esOnServer());
        QVERIFY(await(Database::personCTRL().write("PersonsList", Json::array({esPerson("P1")}))).isStored());
        PgTestServer::shared().stop();
        QVERIFY(!await(Database::personCTRL().write("PersonsList", Json::array({esPerson("P1"), esPerson("P2")})))
                     .isStored());
        await(esClosePg());
        restart();
        QCOMPARE(StorageService::storageCTRL().unsent(), 1);

        showWindow();
        guard_->closeRequested();
        QTRY_VERIFY(esInDialog("exitUnsentNote"));
        QCOMPARE(esInDialog<TextBlock>("exitUnsentNoteText")->text(), ExitGuard::unsentNote(1));
        QCOMPARE(ExitGuard::unsentNote(1),
                 QStringLiteral("۱ تغییر هنوز به سرور نرسیده است. با خروج، روی همین دستگاه نگه داشته می‌شود و در "
                                "اجرای بعدی برنامه، پس از وصل شدن به سرور، خودکار فرستاده می‌شود."));
        esInDialog<QPushButton>("exitCancel")->click();
        QTRY_VERIFY(!guard_->asking());
        QCOMPARE(quits_, 0);
    }
};

QTEST_MAIN(ExitServerTest)
#include "ExitServerTest.moc"
