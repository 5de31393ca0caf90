// The connection guard against a real server behind a link the test takes
// down and up: server books go read-only after one failed check and back to
// normal after a good one, sending what was kept; books that cannot be opened
// at all get the connection-lost dialog, which goes once they open; a
// conflict's reload closes it; local files never block; one ticker; the
// set-aside notice once per new path. Time is stepped by hand.
#include "auth/SignInBooks.h"

#include "auth/AccountService.h"
#include "container/Completion.h"
#include "core/Database.h"
#include "server/PgBackend.h"
#include "server/PgServerAccess.h"
#include "server/testing/PgTestServer.h"
#include "server/ui/ConnectionGuard.h"
#include "server/ui/ConnectionLostDialog.h"
#include "server/ui/ViewerFrame.h"
#include "server/ui/ViewerInputLock.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"
#include "support/Gallery.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A TCP link to the test server that can go away entirely (nothing listens
// on its port) and come back on the same port.
class GuardLink final : public QObject {
  public:
    explicit GuardLink(int target) : m_target(target) {
        connect(&m_server, &QTcpServer::newConnection, this, &GuardLink::accept);
        up();
    }
    int port() const { return m_port; }
    void down() {
        m_server.close();
        for (auto& [client, server] : m_pairs) {
            client->disconnect(this);
            server->disconnect(this);
            client->abort();
            server->abort();
        }
        m_pairs.clear();
    }
    void up() {
        const bool listening = m_server.listen(QHostAddress::LocalHost, static_cast<quint16>(m_port));
        if (!listening) qFatal("the link cannot listen");
        m_port = m_server.serverPort();
    }
    // Logins are answered as a server still starting answers them: TCP
    // opens, the login is refused with SQLSTATE 57P03.
    void startingUp(bool on) { m_startingUp = on; }

  private:
    void accept() {
        if (m_startingUp) {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    QByteArray fields;
                    for (const char* field : {"SFATAL", "VFATAL", "C57P03", "Mthe database system is starting up"})
                        fields.append(field).append('\0');
                    fields.append('\0');
                    QByteArray message("E");
                    const quint32 length = quint32(fields.size() + 4);
                    for (int shift : {24, 16, 8, 0}) message.append(char((length >> shift) & 0xFF));
                    socket->write(message + fields);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
            return;
        }
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(nullptr);
            auto client = std::shared_ptr<QTcpSocket>(socket);
            auto server = std::make_shared<QTcpSocket>();
            QTcpSocket* c = client.get();
            QTcpSocket* s = server.get();
            connect(c, &QTcpSocket::readyRead, this, [c, s] {
                if (s->state() == QAbstractSocket::ConnectedState) s->write(c->readAll());
            });
            connect(s, &QTcpSocket::connected, this, [c, s] { s->write(c->readAll()); });
            connect(s, &QTcpSocket::readyRead, this, [c, s] { c->write(s->readAll()); });
            connect(s, &QTcpSocket::disconnected, c, &QTcpSocket::disconnectFromHost);
            connect(c, &QTcpSocket::disconnected, s, &QTcpSocket::disconnectFromHost);
            s->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_target));
            m_pairs.emplace_back(client, server);
        }
    }
    QTcpServer m_server;
    int m_target;
    int m_port = 0;
    bool m_startingUp = false;
    std::vector<std::pair<std::shared_ptr<QTcpSocket>, std::shared_ptr<QTcpSocket>>> m_pairs;
};

// The guard's waits of 1 s and 3 s, held until the test steps them; any
// other wait runs on a timer.
struct GuardSteps {
    std::vector<std::pair<int, std::shared_ptr<Completion>>> pending;
    int waiting(int ms) const {
        return int(std::count_if(pending.begin(), pending.end(), [ms](const auto& p) { return p.first == ms; }));
    }
    void step(int ms) {
        std::vector<std::shared_ptr<Completion>> due;
        for (auto it = pending.begin(); it != pending.end();)
            if (it->first == ms) {
                due.push_back(it->second);
                it = pending.erase(it);
            } else {
                ++it;
            }
        for (auto& gate : due) gate->finish();
        QCoreApplication::processEvents();
    }
    void releaseAll() {
        auto all = std::move(pending);
        pending.clear();
        for (auto& p : all) p.second->finish();
    }
};
GuardSteps* guardSteps = nullptr;

void installGuardSteps() {
    Database::hooks().wait = [](int ms) -> QCoro::Task<void> {
        auto gate = std::make_shared<Completion>();
        if (ms == 1000 || ms == 3000) {
            guardSteps->pending.emplace_back(ms, gate);
        } else {
            QTimer::singleShot(ms, [gate] { gate->finish(); });
        }
        co_await Completion::wait(gate);
    };
}

Json guardPerson(const char* tag) {
    Json r = Json::object();
    r["Name"] = std::string("شخص ") + tag;
    r["Tag"] = tag;
    return r;
}

AppDialogWindow* openDialogWith(const char* cardClass) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(top);
            dialog && dialog->isVisible() && dialog->card()->inherits(cardClass))
            return dialog;
    return nullptr;
}

ConnectionLostDialog* lostDialog() {
    AppDialogWindow* dialog = openDialogWith("ConnectionLostDialog");
    return dialog ? qobject_cast<ConnectionLostDialog*>(dialog->card()) : nullptr;
}

int explanationsOpen() {
    int count = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(top); dialog && dialog->isVisible())
            count += dialog->findChildren<ViewerExplanationDialog*>().size();
    return count;
}

void closeEveryDialog() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(top)) dialog->finish(std::nullopt);
    QCoreApplication::processEvents();
}

QString toastCaption() { return GlassToast::current() ? GlassToast::current()->caption() : QString(); }

} // namespace

class ConnectionGuardTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<SignInBooks> books_;
    PgServerAccess access_;
    GuardSteps steps_;
    std::unique_ptr<QWidget> window_;
    Navigator* nav_ = nullptr;
    QLineEdit* field_ = nullptr;

    void showWindow(QSize size = {1000, 700}) {
        window_ = std::make_unique<QWidget>();
        window_->setLayoutDirection(Qt::RightToLeft);
        nav_ = new Navigator;
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ViewerFrame(new EscapeToBack(nav_)));
        auto* page = new QWidget;
        field_ = new QLineEdit(page);
        nav_->push(page);
        window_->resize(size);
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    ViewerBanner* banner() const { return window_->findChild<ViewerBanner*>(); }

    // A phone with its own role and database on the server, the program
    // pointed at the link.
    static QString serverPhone(const GuardLink& link, const char* digits) {
        PgTestServer& server = PgTestServer::shared();
        const QString phone = QStringLiteral("+98912") + QString::fromLatin1(digits);
        const QString role = PgSettings::pgUserFor(phone), db = PgSettings::pgDatabaseFor(phone);
        server.execAdmin(QStringLiteral("postgres"),
                         QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'pw'").arg(role));
        server.execAdmin(QStringLiteral("postgres"),
                         QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\" ENCODING 'UTF8'").arg(db, role));
        chooseServer(link, phone);
        return phone;
    }
    static void chooseServer(const GuardLink& link, const QString& phone) {
        PgSettings base;
        base.host = QStringLiteral("127.0.0.1");
        base.port = link.port();
        await(StorageService::saveConfig(StorageKind::postgres, base));
        await(StorageService::saveLogin(base, phone, QStringLiteral("pw")));
    }
    // What a second computer reads of the phone's persons, straight from the server.
    static Json personsOnServer(const QString& phone) {
        PgSettings direct = StorageService::storageCTRL().settings();
        direct.port = PgTestServer::shared().port();
        std::shared_ptr<PostgresBackend> other = await(ServerAccess::current()->connect(
            direct.forPhone(phone, QStringLiteral("pw")), phone,
            [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; }, nullptr));
        const SectionSlices slices = await(other->load(QStringLiteral("PersonsDB")));
        await(other->close());
        Json found = Json::array();
        for (const auto& [key, years] : slices)
            if (key == "PersonsList")
                for (const auto& [year, slice] : years)
                    for (const Json& person : slice.value) found.push_back(person["Tag"]);
        return found;
    }
    static bool onServer() {
        const auto& backend = StorageService::storageCTRL().backend;
        return backend && backend->kind() == SliceBackend::Kind::postgres;
    }

  private slots:
    void initTestCase() { AppFonts::load(); }
    void init() {
        ConnectionGuard::tcpLimit = std::chrono::milliseconds(500);
        ServerAccess::install(&access_);
        books_ = std::make_unique<SignInBooks>();
        guardSteps = &steps_;
        installGuardSteps();
        BooksStore::retryDelayMs = 600000;
        SignInBooks::start();
    }
    void cleanup() {
        ConnectionGuard::resetForTests();
        closeEveryDialog();
        steps_.releaseAll();
        if (GlassToast* toast = GlassToast::current()) delete toast;
        window_.reset();
        QCoreApplication::processEvents();
        if (auto pg = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend))
            await(pg->close());
        books_.reset();
        guardSteps = nullptr;
        BooksStore::retryDelayMs = 5000;
        ConnectionGuard::tcpLimit = std::chrono::seconds(3);
        ServerAccess::install(nullptr);
    }

    void serverBooksGoReadOnlyAndComeBack() {
        GuardLink link(PgTestServer::shared().port());
        const QString phone = serverPhone(link, "1000001");
        SignInBooks::storePhone(phone);
        await(AccountService::_openPhone(phone));
        QVERIFY(onServer());
        QVERIFY(await(Database::personCTRL().write("PersonsList", Json::array({guardPerson("P1")}))).isStored());

        // The server goes while a change is made; the program restarts
        // offline and opens the kept copy read-only.
        link.down();
        const Json both = Json::array({guardPerson("P1"), guardPerson("P2")});
        QVERIFY(!await(Database::personCTRL().write("PersonsList", both)).isStored());
        await(std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend)->close());
        SignInBooks::forget();
        SignInBooks::registerAll();
        installGuardSteps();
        SignInBooks::start();
        StorageController& c = StorageService::storageCTRL();
        QVERIFY(c.viewer());
        QVERIFY(!onServer());
        QCOMPARE(c.unsent(), 1);

        showWindow();
        ConnectionGuard::start();
        QTRY_VERIFY(!ConnectionGuard::checking());
        QVERIFY(!c.problem().isEmpty());
        QVERIFY(banner()->isVisible());
        QCOMPARE(banner()->countdownText(), QStringLiteral("تلاش دوباره تا ۵ ثانیه"));
        QVERIFY(!lostDialog());
        closeEveryDialog();

        // The server is back: within one check the books are on it again,
        // the kept change sent, without a restart.
        link.up();
        await(ConnectionGuard::check());
        QVERIFY(!c.viewer());
        QVERIFY(onServer());
        QTRY_COMPARE(toastCaption(), QStringLiteral("اتصال برقرار شد"));
        QVERIFY(banner()->isHidden());
        QCOMPARE(ConnectionGuard::nextTry(), ConnectionGuard::kQuietSeconds);
        await(StorageService::flush());
        QCOMPARE(personsOnServer(phone), Json::array({"P1", "P2"}));
        delete GlassToast::current();

        // Cut while the books are on the server: read-only after one check,
        // the explanation once, the countdown from 5.
        link.down();
        await(ConnectionGuard::check());
        QVERIFY(c.viewer());
        QVERIFY(banner()->isVisible());
        QTRY_COMPARE(explanationsOpen(), 1);
        QCOMPARE(ConnectionGuard::nextTry(), 5);
        QCOMPARE(banner()->countdownText(), QStringLiteral("تلاش دوباره تا ۵ ثانیه"));
        steps_.step(1000);
        QCOMPARE(banner()->countdownText(), QStringLiteral("تلاش دوباره تا ۴ ثانیه"));
        QCOMPARE(explanationsOpen(), 1);
        QVERIFY(!lostDialog());
        closeEveryDialog();
        const Json three = Json::array({guardPerson("P1"), guardPerson("P2"), guardPerson("P3")});
        QCOMPARE(await(Database::personCTRL().write("PersonsList", three)).status, WriteOutcome::Status::refused);

        // Typing is refused with one toast per 3 s (the focus given back
        // when the explanation closed may have told it already).
        steps_.step(3000);
        if (GlassToast* toast = GlassToast::current()) delete toast;
        field_->setFocus();
        QTRY_VERIFY(!field_->hasFocus());
        QCOMPARE(toastCaption(), QStringLiteral("حالت فقط‌نمایش"));
        delete GlassToast::current();
        field_->setFocus();
        QTRY_VERIFY(!field_->hasFocus());
        QVERIFY(!GlassToast::current());
        steps_.step(3000);
        field_->setFocus();
        QTRY_VERIFY(!field_->hasFocus());
        QCOMPARE(toastCaption(), QStringLiteral("حالت فقط‌نمایش"));
        delete GlassToast::current();

        // Back: normal, the toast, and an edit then reaches the server.
        link.up();
        await(ConnectionGuard::check());
        QVERIFY(!c.viewer());
        QVERIFY(onServer());
        QCOMPARE(toastCaption(), QStringLiteral("اتصال برقرار شد"));
        QVERIFY(await(Database::personCTRL().write("PersonsList", three)).isStored());
        QVERIFY(c.saveError().isEmpty());
        QCOMPARE(personsOnServer(phone), Json::array({"P1", "P2", "P3"}));

        // A conflict shows the orange view; reading the books again closes it.
        c.setConflict(BooksConflict().message());
        QTRY_VERIFY(lostDialog());
        QVERIFY(lostDialog()->conflictView());
        QVERIFY(Gallery::shootWindow(*openDialogWith("ConnectionLostDialog"), QStringLiteral("connection-conflict"),
                                     [] { QCoreApplication::processEvents(); }));
        QTest::mouseClick(lostDialog()->reloadButton(), Qt::LeftButton);
        QTRY_VERIFY(!lostDialog());
        QVERIFY(c.conflict().isEmpty());
        QTRY_VERIFY(!ConnectionGuard::dialogOpen());
    }

    // A computer that only reads learns of a stopped server from its books'
    // connection, not at the next turn of the countdown (the ticker is held
    // here); a server that then answers logins with "starting up" is not yet
    // reachable: the program stays read-only on the page it was on, checks
    // again within the short period, and is back once the server takes it.
    void aRestartingServerIsOutOfReachNotASignOut() {
        GuardLink link(PgTestServer::shared().port());
        const QString phone = serverPhone(link, "1000003");
        SignInBooks::storePhone(phone);
        await(AccountService::_openPhone(phone));
        QVERIFY(onServer());
        QVERIFY(await(Database::personCTRL().write("PersonsList", Json::array({guardPerson("R1")}))).isStored());
        showWindow();
        QWidget* page = nav_->top();
        ConnectionGuard::start();
        QTRY_VERIFY(!ConnectionGuard::checking());
        const auto pg = std::dynamic_pointer_cast<PgBackend>(StorageService::storageCTRL().backend);
        QVERIFY(pg);
        QTRY_VERIFY(pg->listening());
        const int held = steps_.waiting(1000);

        StorageController& c = StorageService::storageCTRL();
        link.down();
        QTRY_VERIFY(c.viewer());
        QCOMPARE(steps_.waiting(1000), held);
        QTRY_VERIFY(!ConnectionGuard::checking());
        QCOMPARE(ConnectionGuard::nextTry(), ConnectionGuard::kProblemSeconds);
        closeEveryDialog();

        link.startingUp(true);
        link.up();
        await(ConnectionGuard::check());
        AccountController& account = AccountService::accountCTRL();
        QVERIFY2(!account.locked(), qPrintable(account.lockReason()));
        QCOMPARE(account.activePhone(), phone);
        QVERIFY(c.viewer());
        QVERIFY(c.openError().isEmpty());
        QCOMPARE(ConnectionGuard::nextTry(), ConnectionGuard::kProblemSeconds);
        QCOMPARE(nav_->top(), page);

        link.startingUp(false);
        await(ConnectionGuard::check());
        QVERIFY(!c.viewer());
        QVERIFY(onServer());
        QVERIFY(!account.locked());
        QCOMPARE(nav_->top(), page);
        QCOMPARE(personsOnServer(phone), Json::array({"R1"}));
    }

    // Books whose server is away at the start and that have no copy: the
    // dialog (not the banner); read-only mode that finds no copy ends with
    // the books, so the dialog shows and the server's return opens them.
    void booksWithoutACopyGetTheDialogUntilTheServerReturns() {
        GuardLink link(PgTestServer::shared().port());
        const QString phone = serverPhone(link, "1000002");
        SignInBooks::storePhone(phone);
        // Opened without writing anything, so the offline copy stays empty.
        await(Database::databaseInit(phone));
        AccountService::accountCTRL().setActivePhone(phone);
        QVERIFY(onServer());
        showWindow();
        ConnectionGuard::start();
        QTRY_VERIFY(!ConnectionGuard::checking());
        QCOMPARE(ConnectionGuard::nextTry(), ConnectionGuard::kQuietSeconds);

        link.down();
        await(ConnectionGuard::check());
        StorageController& c = StorageService::storageCTRL();
        QVERIFY2(!c.viewer(), "read-only mode stands only while read-only books are open");
        QVERIFY(!c.openError().isEmpty());
        QTRY_VERIFY(lostDialog());
        QVERIFY(!lostDialog()->conflictView());
        QCOMPARE(lostDialog()->statusText(), QStringLiteral("تلاش خودکار تا ۵ ثانیه دیگر"));
        QVERIFY(banner()->isHidden());
        // Escape does not close it.
        QTest::keyClick(openDialogWith("ConnectionLostDialog"), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(lostDialog());
        QVERIFY(Gallery::shootWindow(*openDialogWith("ConnectionLostDialog"), QStringLiteral("connection-lost"),
                                     [] { QCoreApplication::processEvents(); }));

        link.up();
        await(ConnectionGuard::check());
        QVERIFY(onServer());
        QCOMPARE(AccountService::accountCTRL().activePhone(), phone);
        QTRY_VERIFY(!lostDialog());
        QTRY_VERIFY(!ConnectionGuard::dialogOpen());
    }

    // A save refused as a conflict is told by the page's toast whole, in a
    // wide window and in one narrower than the narrow layouts: nothing cut
    // with "…".
    void conflictToastShowsTheWholeMessage() {
        const QString message = BooksConflict().message();
        for (const int width : {1000, 400}) {
            showWindow({width, 700});
            GlassToast::showGlassToast(message, {.caption = QStringLiteral("ذخیره نشد"),
                                                 .context = window_.get(),
                                                 .kind = GlassToastKind::warning});
            GlassToast* toast = GlassToast::current();
            QVERIFY(toast);
            const QString shown = toast->messageLines().join(QString());
            QVERIFY2(!shown.contains(QChar(0x2026)), qPrintable(QString::number(width)));
            QCOMPARE(shown, message);
            delete toast;
        }
    }

    // A record the server stored with another «شناسه» than its form gave is
    // told over the page, whole, with its name.
    void anIdMovedOnTheServerIsToldWithItsRecord() {
        struct Case {
            const char* section;
            Json record;
            QString text;
        };
        const std::vector<Case> cases = {
            {"PersonsDB", Json{{"Tag", "p"}, {"Name", "علی"}, {"Family", "رضایی"}, {"ID", 3}},
             QStringLiteral("شناسه ۲ را دستگاه دیگری پیش از رسیدن این ذخیره به سرور گرفته بود؛ شخص «علی رضایی» با "
                            "شناسه ۳ ذخیره شد.")},
            {"ProductsDB", Json{{"Tag", "k"}, {"ID", 12}},
             QStringLiteral("شناسه ۱۰ را دستگاه دیگری پیش از رسیدن این ذخیره به سرور گرفته بود؛ این کالا با شناسه "
                            "۱۲ ذخیره شد.")},
        };
        ConnectionGuard::start();
        QTRY_VERIFY(!ConnectionGuard::checking());
        for (const int width : {1280, 420})
            for (const Case& c : cases) {
                showWindow({width, 700});
                QVERIFY(PgBackend::idMoved);
                const long long to = c.record.at("ID").get<long long>();
                PgBackend::idMoved(QString::fromUtf8(c.section), c.record, c.section[1] == 'e' ? 2 : 10, to);
                GlassToast* toast = GlassToast::current();
                QVERIFY(toast);
                const QString shown = toast->messageLines().join(QString());
                QVERIFY2(!shown.contains(QChar(0x2026)), qPrintable(QString::number(width)));
                QCOMPARE(shown, c.text);
                delete toast;
            }
        ConnectionGuard::stop();
        QVERIFY(!PgBackend::idMoved);
    }

    void localFilesNeverBlock() {
        showWindow();
        ConnectionGuard::start();
        QTRY_VERIFY(!ConnectionGuard::checking());
        StorageController& c = StorageService::storageCTRL();
        QCOMPARE(c.kind(), StorageKind::files);
        c.setSaveError(QStringLiteral("خطا"));
        await(ConnectionGuard::check());
        QCOMPARE(ConnectionGuard::nextTry(), ConnectionGuard::kQuietSeconds);
        QCoreApplication::processEvents();
        QVERIFY(!lostDialog());
        QVERIFY(!c.viewer());
        c.setSaveError(QString());
    }

    void startingTwiceKeepsOneTicker() {
        ConnectionGuard::start();
        ConnectionGuard::start();
        QTRY_VERIFY(!ConnectionGuard::checking());
        QCOMPARE(steps_.waiting(1000), 1);
        QCOMPARE(ConnectionGuard::nextTry(), ConnectionGuard::kQuietSeconds);
        steps_.step(1000);
        QCOMPARE(ConnectionGuard::nextTry(), ConnectionGuard::kQuietSeconds - 1);
        QCOMPARE(steps_.waiting(1000), 1);
    }

    void theSetAsideNoticeShowsOncePerNewPath() {
        showWindow();
        ConnectionGuard::start();
        StorageController& c = StorageService::storageCTRL();
        const QString path = QStringLiteral("/books/Backup/NotSent/not-sent_1.json");
        const auto notices = [] {
            int count = 0;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<AppDialogWindow*>(top); dialog && dialog->isVisible())
                    count += dialog->findChildren<QWidget*>(QStringLiteral("setAsideNotice")).size();
            return count;
        };
        c.setSetAsidePath(path);
        QTRY_COMPARE(notices(), 1);
        AppDialogWindow* dialog = openDialogWith("AppDialogShell");
        auto* text = dialog->findChild<TextBlock*>(QStringLiteral("setAsideText"));
        QVERIFY(text->text().endsWith(path));
        // Told once: the same path again is no news.
        c.setSetAsidePath(path);
        QCoreApplication::processEvents();
        QCOMPARE(notices(), 1);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("understood")), Qt::LeftButton);
        QTRY_COMPARE(notices(), 0);
        QVERIFY(c.setAsidePath().isEmpty());
        c.setSetAsidePath(path);
        QTRY_COMPARE(notices(), 1);
    }
};

QTEST_MAIN(ConnectionGuardTest)
#include "ConnectionGuardTest.moc"
