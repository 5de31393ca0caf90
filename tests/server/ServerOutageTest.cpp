// Two computers on one real server's books while the server goes away and
// comes back again and again: a fast stop, an immediate stop, a restart and a
// stop in the middle of a commit, in a seeded order. This run is the first
// computer; a second run of the program (started by the test) is the other,
// which only reads. After each outage both reach read-only mode within one
// guard period plus the connection's time limit, both come back without
// being signed out, and at the end every change the first one kept is on the
// server once and seen by the other, with nothing set aside. The guard's
// second is shortened through the program's wait hook.
#include "auth/SignInBooks.h"

#include "auth/AccountService.h"
#include "backup/ExitFlush.h"
#include "backup/ui/ExitGuard.h"
#include "container/Completion.h"
#include "core/Database.h"
#include "invoice/StockRepair.h"
#include "persons/ui/Newperson.h"
#include "server/PgBackend.h"
#include "server/PgConnection.h"
#include "server/PgServerAccess.h"
#include "server/PgSetupJob.h"
#include "server/testing/PgTestServer.h"
#include "server/ui/ConnectionGuard.h"
#include "server/ui/StoragePage.h"
#include "server/ui/ViewerFrame.h"
#include "server/ui/ViewerInputLock.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"
#include "storage/WriteOutcome.h"
#include "support/TypeText.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/AppFonts.h"
#include "widgets/EscapeToBack.h"
#include "widgets/GlassToast.h"
#include "widgets/Navigator.h"
#include "widgets/TextBlock.h"

#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotimer.h>
#include <random>
#include <unistd.h>

namespace {

// One guard second lasts this long here.
constexpr int kOutageTickMs = 100;
constexpr int kOutageConnectMs = 1500;
// Read-only mode comes within one guard period (the quiet one, the longer)
// plus the connection's time limit.
constexpr qint64 kOutageBoundMs = ConnectionGuard::kQuietSeconds * kOutageTickMs + kOutageConnectMs;

qint64 outageNow() { return QDateTime::currentMSecsSinceEpoch(); }

bool outageWait(const std::function<bool()>& done, int limitMs) {
    const qint64 end = outageNow() + limitMs;
    while (!done()) {
        if (outageNow() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

Json outagePersons(const QStringList& tags) {
    Json list = Json::array();
    for (const QString& tag : tags)
        list.push_back(Json::object({{"Tag", tag.toStdString()}, {"Name", "شخص " + tag.toStdString()}}));
    return list;
}

QStringList outageTagsOf(const Json& list) {
    QStringList tags;
    if (list.is_array())
        for (const Json& person : list) tags << QString::fromStdString(person.value("Tag", std::string()));
    return tags;
}

// The program's settings that decide how quickly an outage is noticed and
// left, shortened alike in both runs.
void outageSpeedUp() {
    ConnectionGuard::tcpLimit = std::chrono::milliseconds(300);
    PgConnection::connectLimitMs = kOutageConnectMs;
    PgConnection::statementLimitMs = 5000;
    PgBackend::listenRetryMs = 200;
    PgBackend::heartbeatMs = 1000;
    PgBackend::probeLimitMs = 1000;
    Database::hooks().wait = [](int ms) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(std::max(1, ms * kOutageTickMs / 1000)));
    };
}

void outageSettle() {
    ConnectionGuard::tcpLimit = std::chrono::seconds(3);
    PgConnection::connectLimitMs = 5000;
    PgConnection::statementLimitMs = 60000;
    PgBackend::listenRetryMs = 1000;
    PgBackend::heartbeatMs = 10000;
    PgBackend::probeLimitMs = 5000;
    PgBackend::afterCipherCheck = nullptr;
}

// This run's books on the server at `port`, as the program opens them.
void outageOpen(int port, const QString& phone) {
    outageSpeedUp();
    SignInBooks::start();
    PgSettings base;
    base.host = QStringLiteral("127.0.0.1");
    base.port = port;
    await(StorageService::saveConfig(StorageKind::postgres, base));
    await(StorageService::saveLogin(base, phone, QStringLiteral("pw")));
    SignInBooks::storePhone(phone);
    await(AccountService::_openPhone(phone));
}

enum class Outage { fastStop, immediateStop, restart, stopInCommit };

const char* outageName(Outage kind) {
    switch (kind) {
    case Outage::fastStop: return "fast stop";
    case Outage::immediateStop: return "immediate stop";
    case Outage::restart: return "restart";
    case Outage::stopInCommit: return "stop during a commit";
    }
    return "";
}

qint64 outageMedian(QList<qint64> values) {
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The other computer as the first one sees it, through the lines it prints.
struct OtherComputer {
    QProcess process;
    QByteArray pending;
    bool ready = false;
    bool viewer = false;
    qint64 viewerOnAt = 0;
    qint64 viewerOffAt = 0;
    QStringList locks;
    std::optional<QStringList> persons;
    std::optional<QString> setAside;

    void read() {
        pending += process.readAllStandardOutput();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.first() == QLatin1String("ready")) ready = true;
            else if (parts.first() == QLatin1String("viewer") && parts.size() == 3) {
                viewer = parts[1] == QLatin1String("1");
                (viewer ? viewerOnAt : viewerOffAt) = parts[2].toLongLong();
            } else if (parts.first() == QLatin1String("locked")) locks << line;
            else if (parts.first() == QLatin1String("persons"))
                persons = parts.size() > 1 ? parts.mid(1) : QStringList();
            else if (parts.first() == QLatin1String("setaside")) setAside = parts.mid(1).join(QLatin1Char(' '));
        }
    }
    void send(const char* command) {
        process.write(QByteArray(command) + '\n');
        process.waitForBytesWritten(1000);
    }
};

void outageSay(const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The visible dialog that holds a widget of this name, or null.
AppDialogWindow* outageDialogWith(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(top); dialog && dialog->isVisible())
            if (dialog->findChild<QWidget*>(QString::fromLatin1(name))) return dialog;
    return nullptr;
}

// A phone with a login role and a database of its own on the test server.
QString outagePhone(PgTestServer& server, const char* digits) {
    const QString phone = QStringLiteral("+98912") + QString::fromLatin1(digits);
    const QString role = PgSettings::pgUserFor(phone), db = PgSettings::pgDatabaseFor(phone);
    server.execAdmin(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'pw'").arg(role));
    server.execAdmin(QStringLiteral("postgres"),
                     QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\" ENCODING 'UTF8'").arg(db, role));
    return phone;
}

// A form that answers Ctrl+S itself, as the invoice editor does: only keys
// that reach it from a control inside count. Its field takes the focus for
// it, as a form's first field does.
struct OutageKeyPage : QWidget {
    QLineEdit* field = new QLineEdit(this);
    int saves = 0;
    OutageKeyPage() {
        field->setObjectName(QStringLiteral("name"));
        (new QVBoxLayout(this))->addWidget(field);
        setFocusProxy(field);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier)
            ++saves;
        else
            QWidget::keyPressEvent(event);
    }
};

void outageCloseDialogs() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(top)) dialog->finish(std::nullopt);
    QCoreApplication::processEvents();
}

// The program's window as the tests need it: the read-only frame around a
// page stack holding one empty page, right to left, shown.
struct OutageWindow {
    QWidget window;
    Navigator* nav = new Navigator;
    ViewerFrame* frame = nullptr;
    QWidget* page = new QWidget;
    OutageWindow(int width, int height) {
        window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        frame = new ViewerFrame(new EscapeToBack(nav));
        layout->addWidget(frame);
        nav->push(page);
        window.resize(width, height);
        window.show();
    }
};

// Counts the paints of a dialog's picture that reach the banner's place.
struct PictureWatch : QObject {
    QRect area;
    int retaken = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && static_cast<QPaintEvent*>(event)->region().intersects(area))
            ++retaken;
        return false;
    }
};

} // namespace

class ServerOutageTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<SignInBooks> books_;
    PgServerAccess access_;

  private slots:
    void initTestCase() { AppFonts::load(); }
    void init() {
        ServerAccess::install(&access_);
        books_ = std::make_unique<SignInBooks>();
    }
    void cleanup() {
        // Dialogs first: what waits for one (the check after the connection
        // settings) starts under the guard it belongs to, and is ended with it.
        outageCloseDialogs();
        ConnectionGuard::resetForTests();
        // The ticker and the toasts sleep through the shortened seconds: their
        // sleeps end before the next case, and before the program does.
        outageWait([] { return false; }, 3 * kOutageTickMs);
        if (auto pg = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend))
            await(pg->close());
        books_.reset();
        outageSettle();
        ServerAccess::install(nullptr);
    }

    // The other computer: opens the same books, runs its guard, prints when
    // read-only mode starts and ends and when it is signed out, and answers
    // "report" with the persons it shows; "quit" ends it.
    void otherComputer() {
        const QString port = qEnvironmentVariable("TOVINEL_OUTAGE_PORT");
        if (port.isEmpty()) QSKIP("only run by twentyOutagesOnTwoComputers");
        const QString phone = qEnvironmentVariable("TOVINEL_OUTAGE_PHONE");
        outageOpen(port.toInt(), phone);
        QVERIFY(!AccountService::accountCTRL().locked());
        QObject context;
        connect(&StorageService::storageCTRL(), &StorageController::changed, &context, [](const QString& field) {
            if (field != QLatin1String("viewer")) return;
            outageSay("viewer " + QByteArray(StorageService::storageCTRL().viewer() ? "1 " : "0 ") +
                      QByteArray::number(outageNow()));
        });
        connect(&AccountService::accountCTRL(), &AccountController::changed, &context, [](const QString& field) {
            AccountController& account = AccountService::accountCTRL();
            if (field == QLatin1String("locked") && account.locked())
                outageSay("locked " + account.lockReason().toUtf8());
        });
        ConnectionGuard::start();
        outageSay("ready");
        QEventLoop loop;
        QByteArray pending;
        QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
        connect(&commands, &QSocketNotifier::activated, &context, [&] {
            char buffer[256];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) {
                loop.quit();
                return;
            }
            pending.append(buffer, got);
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                const QByteArray command = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                if (command == "report") {
                    const QStringList tags = outageTagsOf(Database::personCTRL().get(QStringLiteral("PersonsList")));
                    outageSay("persons " + tags.join(QLatin1Char(' ')).toUtf8());
                } else if (command == "quit") {
                    const QString path = StorageService::storageCTRL().setAsidePath();
                    if (!path.isEmpty()) outageSay("setaside " + path.toUtf8());
                    loop.quit();
                }
            }
        });
        loop.exec();
        // The guard's ticker and the toasts sleep through the shortened
        // seconds: their sleeps end before the program does.
        ConnectionGuard::stop();
        outageWait([] { return false; }, 10 * kOutageTickMs);
    }

    // The connection settings, opened from the explanation during an outage,
    // hold neither the checks nor the way back: read-only mode ends within
    // one guard period plus the connection's time limit after the server
    // returns, and the window under the settings is shown as it is then, not
    // as it was when they opened. The settings close with read-only mode when
    // nothing was typed into them, and stay, with what was typed, when
    // something was.
    void theConnectionSettingsDoNotHoldReadOnlyMode_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("typed");
        QTest::newRow("settings untouched") << QStringLiteral("1000073") << false;
        QTest::newRow("an address typed") << QStringLiteral("1000074") << true;
    }
    void theConnectionSettingsDoNotHoldReadOnlyMode() {
        QFETCH(QString, digits);
        QFETCH(bool, typed);
        PgTestServer& server = PgTestServer::shared();
        const QString phone = outagePhone(server, digits.toLatin1().constData());
        outageOpen(server.port(), phone);
        StorageController& c = StorageService::storageCTRL();
        QVERIFY(c.backend && c.backend->kind() == SliceBackend::Kind::postgres);
        StoragePage::Shower previousSettings = StoragePage::implementation();
        StoragePage::install();
        const auto restoreSettings = qScopeGuard([&] { StoragePage::implementation() = previousSettings; });

        OutageWindow shown(1100, 1000);
        QWidget& window = shown.window;
        ViewerFrame* frame = shown.frame;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ConnectionGuard::start();
        QVERIFY(outageWait([&] { return !ConnectionGuard::checking() && c.connectionProblem().isEmpty(); }, 10000));

        server.stopImmediately();
        QVERIFY(outageWait([&] { return c.viewer() && outageDialogWith("viewerSettings"); }, 20000));
        QTest::mouseClick(outageDialogWith("viewerSettings")->findChild<QPushButton*>(QStringLiteral("viewerSettings")),
                          Qt::LeftButton);
        QVERIFY(outageWait([] { return outageDialogWith("connectionDialogBody") != nullptr; }, 5000));
        QPointer<AppDialogWindow> settings = outageDialogWith("connectionDialogBody");
        auto* host = settings->findChild<QLineEdit*>(QStringLiteral("serverHost"));
        QVERIFY(host);
        if (typed) {
            host->setFocus();
            host->selectAll();
            QTest::keyClicks(host, QStringLiteral("192.168.1.20"));
        }
        // Where the banner stands, in the settings' window (it covers the
        // program's window exactly): the dimmed picture of it must be taken
        // again as it changes.
        const QRect bannerArea(frame->banner()->mapTo(&window, QPoint()), frame->banner()->size());
        QVERIFY(!settings->cardGeometry().intersects(bannerArea));
        PictureWatch watch;
        watch.area = bannerArea;
        settings->installEventFilter(&watch);
        QObject context;
        connect(&c, &StorageController::changed, &context, [&](const QString& field) {
            if (field == QLatin1String("viewer") && !c.viewer()) watch.retaken = 0;
        });

        // A while in the settings, as a user reads them, with the checks
        // going on underneath.
        outageWait([] { return false; }, 3 * ConnectionGuard::kProblemSeconds * kOutageTickMs);
        QVERIFY(c.viewer());

        server.start();
        const qint64 startedAt = outageNow();
        const bool back = outageWait([&] { return !c.viewer(); }, 20000);
        const qint64 took = outageNow() - startedAt;
        QVERIFY2(back && took <= kOutageBoundMs,
                 qPrintable(QStringLiteral("read-only mode ended %1 ms after the server returned (at most %2)")
                                .arg(back ? took : -1)
                                .arg(kOutageBoundMs)));
        // Nothing left that only explained read-only mode.
        QVERIFY(outageWait([] { return !outageDialogWith("viewerSettings"); }, 2000));
        if (typed) {
            QVERIFY2(outageWait([&] { return watch.retaken > 0; }, 2000),
                     "the window under the settings still shows read-only mode");
            QVERIFY(settings && settings->isVisible());
            QCOMPARE(host->text(), QStringLiteral("192.168.1.20"));
        } else {
            QVERIFY2(outageWait([&] { return !settings || !settings->isVisible(); }, 2000),
                     "the settings stay over the window after read-only mode ended");
        }
        outageCloseDialogs();
        QVERIFY(outageWait([&] { return !c.viewer() && !Database::reloading() && !ConnectionGuard::checking(); }, 10000));
    }

    // Nobody changes anything while the server stops, but the books opened
    // again read-only hold a product whose stock the repair at opening would
    // rebuild (an entry an editor killed mid-edit left). The repair is the
    // program's own: read-only mode starts with no word of a change not
    // saved, and the repair is stored once the server is back.
    void theProgramsOwnUpkeepIsNotTheUsersChange() {
        PgTestServer& server = PgTestServer::shared();
        const QString phone = outagePhone(server, "1000077");
        // A failure half way leaves the server running for the cases after.
        const auto serverBack = qScopeGuard([&server] {
            if (!server.running()) server.start();
        });
        outageOpen(server.port(), phone);
        StorageController& c = StorageService::storageCTRL();
        QVERIFY(c.backend && c.backend->kind() == SliceBackend::Kind::postgres);
        int repairs = 0;
        QStringList toasts;
        const Database::Hooks previousHooks = Database::hooks();
        Database::hooks().booksOpened = [&repairs]() -> QCoro::Task<void> {
            co_await StockRepair::reconcileOpenBooks();
            ++repairs;
        };
        Database::hooks().warningToast = [&toasts](const QString& caption, const QString& text, int) {
            toasts << caption + QStringLiteral(": ") + text;
            return true;
        };
        const auto restoreHooks = qScopeGuard([&] { Database::hooks() = previousHooks; });
        // After the books opened: their repair has run already.
        const Json stale = Json::object({{"linkedTag", "ROW_GONE"}, {"invoiceTag", "SEL_GONE"}, {"mode", "AccSell"},
                                         {"quantity", 3}});
        const Json product = Json::object({{"Tag", "PRD_A"}, {"Name", "کالا"}, {"Type", "product"}, {"BaseStock", 10},
                                           {"Stock", 7}, {"Exchange", Json::array({stale})}});
        QVERIFY(await(Database::productCTRL().write(QStringLiteral("ProductsList"), Json::array({product})))
                    .isStored());
        const auto entries = [] {
            const Json list = Database::productCTRL().get(QStringLiteral("ProductsList"));
            return list.is_array() && !list.empty() ? list[0].value("Exchange", Json::array()).size() : 99;
        };
        ConnectionGuard::start();
        QVERIFY(outageWait([&] { return !ConnectionGuard::checking() && c.connectionProblem().isEmpty(); }, 10000));

        server.stopImmediately();
        QVERIFY(outageWait([&] { return c.viewer() && repairs > 0 && !Database::opening(); }, 20000));
        outageWait([] { return false; }, 3 * kOutageTickMs);
        QVERIFY2(toasts.isEmpty(), qPrintable(toasts.join(QStringLiteral("; "))));
        QCOMPARE(entries(), std::size_t(1));

        server.start();
        QVERIFY(outageWait([&] { return !c.viewer() && !Database::reloading(); }, 20000));
        QVERIFY2(outageWait([&] { return entries() == 0; }, 10000), "the repair was not made once the server returned");
        await(StorageService::flush());
        QVERIFY(outageWait([&] { return c.backend && c.backend->unsentCount() == 0; }, 10000));
        QVERIFY2(toasts.isEmpty(), qPrintable(toasts.join(QStringLiteral("; "))));
    }

    // The PostgreSQL set-up, opened from the connection settings during an
    // outage (a dialog over a dialog over the window): the banner under both
    // keeps counting down, and shows read-only mode ended within one guard
    // period plus the connection's time limit after the server returns.
    void theSetupWizardDoesNotHoldReadOnlyMode() {
        PgTestServer& server = PgTestServer::shared();
        const QString phone = outagePhone(server, "1000076");
        // A failure half way leaves the server running for the cases after.
        const auto serverBack = qScopeGuard([&server] {
            if (!server.running()) server.start();
        });
        outageOpen(server.port(), phone);
        StorageController& c = StorageService::storageCTRL();
        QVERIFY(c.backend && c.backend->kind() == SliceBackend::Kind::postgres);
        StoragePage::Shower previousSettings = StoragePage::implementation();
        StoragePage::install();
        // The set-up looks for a running server where the test server listens.
        PgSetup::limits().existingPorts = {server.port()};
        PgSetup::limits().firstProbeMs = 300;
        const auto restore = qScopeGuard([&] {
            StoragePage::implementation() = previousSettings;
            PgSetup::limits() = PgSetup::Limits{};
        });

        OutageWindow shown(1100, 1000);
        QWidget& window = shown.window;
        ViewerFrame* frame = shown.frame;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ConnectionGuard::start();
        QVERIFY(outageWait([&] { return !ConnectionGuard::checking() && c.connectionProblem().isEmpty(); }, 10000));

        server.stopImmediately();
        QVERIFY(outageWait([&] { return c.viewer() && outageDialogWith("viewerSettings"); }, 20000));
        QTest::mouseClick(outageDialogWith("viewerSettings")->findChild<QPushButton*>(QStringLiteral("viewerSettings")),
                          Qt::LeftButton);
        QVERIFY(outageWait([] { return outageDialogWith("connectionDialogBody") != nullptr; }, 5000));
        auto* find = outageDialogWith("connectionDialogBody")->findChild<QPushButton*>(QStringLiteral("installPostgres"));
        QVERIFY(find && find->isEnabled());
        QCOMPARE(find->text(), QStringLiteral("یافتن PostgreSQL روی این کامپیوتر"));
        QTest::mouseClick(find, Qt::LeftButton);
        QVERIFY(outageWait([] { return outageDialogWith("pgSetupWizard") != nullptr; }, 5000));
        QPointer<AppDialogWindow> wizard = outageDialogWith("pgSetupWizard");

        // The banner's place in the wizard's window (it covers the settings,
        // which cover the program's window exactly).
        const QRect bannerArea(frame->banner()->mapTo(&window, QPoint()), frame->banner()->size());
        QVERIFY(!wizard->cardGeometry().intersects(bannerArea));
        PictureWatch watch;
        watch.area = bannerArea;
        wizard->installEventFilter(&watch);
        // The countdown goes on under the wizard.
        outageWait([] { return false; }, 3 * ConnectionGuard::kProblemSeconds * kOutageTickMs);
        QVERIFY(c.viewer());
        QVERIFY2(watch.retaken > 0, "the countdown under the set-up stands still");

        QObject context;
        connect(&c, &StorageController::changed, &context, [&](const QString& field) {
            if (field == QLatin1String("viewer") && !c.viewer()) watch.retaken = 0;
        });
        server.start();
        const qint64 startedAt = outageNow();
        const bool back = outageWait([&] { return !c.viewer(); }, 20000);
        const qint64 took = outageNow() - startedAt;
        QVERIFY2(back && took <= kOutageBoundMs,
                 qPrintable(QStringLiteral("read-only mode ended %1 ms after the server returned (at most %2)")
                                .arg(back ? took : -1)
                                .arg(kOutageBoundMs)));
        QVERIFY2(outageWait([&] { return watch.retaken > 0; }, 2000),
                 "the window under the set-up still shows read-only mode");
        QVERIFY(wizard && wizard->isVisible());
        outageCloseDialogs();
        outageCloseDialogs();
        QVERIFY(outageWait([&] { return !c.viewer() && !Database::reloading() && !ConnectionGuard::checking(); }, 10000));
    }

    // The explanation of read-only mode covers the window: the window system's
    // close aimed at it is the user closing the program, and goes on to the
    // exit question at once.
    void oneCloseOverTheExplanationLeaves() {
        PgTestServer& server = PgTestServer::shared();
        const QString phone = outagePhone(server, "1000078");
        // A failure half way leaves the server running for the cases after.
        const auto serverBack = qScopeGuard([&server] {
            if (!server.running()) server.start();
        });
        outageOpen(server.port(), phone);
        StorageController& c = StorageService::storageCTRL();
        QVERIFY(c.backend && c.backend->kind() == SliceBackend::Kind::postgres);
        OutageWindow shown(1100, 800);
        QWidget& window = shown.window;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        struct CloseAsks : QObject {
            ExitGuard* guard = nullptr;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() != QEvent::Close) return false;
                event->ignore();
                guard->closeRequested();
                return true;
            }
        } closeAsks;
        closeAsks.guard = new ExitGuard(&window);
        window.installEventFilter(&closeAsks);
        ConnectionGuard::start();
        QVERIFY(outageWait([&] { return !ConnectionGuard::checking() && c.connectionProblem().isEmpty(); }, 10000));

        server.stopImmediately();
        QVERIFY(outageWait([&] { return c.viewer() && outageDialogWith("viewerUnderstood"); }, 20000));
        AppDialogWindow* explanation = outageDialogWith("viewerUnderstood");
        QVERIFY(explanation->windowHandle());
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
            explanation->windowHandle());
        QVERIFY2(outageWait([] { return outageDialogWith("exitPromptDialog") != nullptr; }, 3000),
                 outageDialogWith("viewerUnderstood") ? "the close changed nothing"
                                                      : "the close only closed the explanation");
        QVERIFY(!outageDialogWith("viewerUnderstood"));
        QTest::mouseClick(outageDialogWith("exitPromptDialog")->findChild<QPushButton*>(QStringLiteral("exitCancel")),
                          Qt::LeftButton);
        QVERIFY(outageWait([&] { return !closeAsks.guard->asking(); }, 5000));
        server.start();
        QVERIFY(outageWait([&] { return !c.viewer() && !Database::reloading() && !ConnectionGuard::checking(); }, 20000));
        outageCloseDialogs();
    }

    // A form's field focused when the server stops; the form is the page, or
    // one of several in a page (as an invoice editor is a tab of its list).
    // «متوجه شدم» leaves no field focused for the read-only lock to take
    // back with a toast; and once the server returns (the explanation
    // closing by itself, or after «متوجه شدم»), Ctrl+S reaches the form
    // again without a click first.
    void theExplanationLeavesTheKeysWorking_data() {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<bool>("understood");
        QTest::addColumn<bool>("inTabs");
        QTest::newRow("a tab's form, closed by itself") << QStringLiteral("1000079") << false << true;
        QTest::newRow("a form, understood") << QStringLiteral("1000080") << true << false;
    }
    void theExplanationLeavesTheKeysWorking() {
        QFETCH(QString, digits);
        QFETCH(bool, understood);
        QFETCH(bool, inTabs);
        PgTestServer& server = PgTestServer::shared();
        const QString phone = outagePhone(server, digits.toLatin1().constData());
        // A failure half way leaves the server running for the cases after.
        const auto serverBack = qScopeGuard([&server] {
            if (!server.running()) server.start();
        });
        outageOpen(server.port(), phone);
        StorageController& c = StorageService::storageCTRL();
        QVERIFY(c.backend && c.backend->kind() == SliceBackend::Kind::postgres);
        OutageWindow shown(1100, 800);
        QWidget& window = shown.window;
        Navigator* nav = shown.nav;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ConnectionGuard::start();
        QVERIFY(outageWait([&] { return !ConnectionGuard::checking() && c.connectionProblem().isEmpty(); }, 10000));
        QPointer<OutageKeyPage> form = new OutageKeyPage;
        if (inTabs) {
            auto* tabs = new QWidget;
            auto* column = new QVBoxLayout(tabs);
            column->addWidget(new QPushButton(QStringLiteral("فهرست")));
            column->addWidget(form);
            nav->push(tabs);
        } else {
            nav->push(form);
        }
        form->field->setFocus();
        QCoreApplication::processEvents();
        QVERIFY(form->field->hasFocus());

        QStringList toasts;
        const auto watchToasts = [&toasts] {
            if (GlassToast* toast = GlassToast::current(); toast && !toasts.contains(toast->message()))
                toasts << toast->message();
        };
        server.stopImmediately();
        QVERIFY(outageWait([&] { return c.viewer() && outageDialogWith("viewerUnderstood"); }, 20000));
        toasts.clear();
        if (understood) {
            QTest::mouseClick(outageDialogWith("viewerUnderstood")->findChild<QPushButton*>(
                                  QStringLiteral("viewerUnderstood")),
                              Qt::LeftButton);
            QVERIFY(outageWait([] { return !outageDialogWith("viewerUnderstood"); }, 2000));
            outageWait([&] { return watchToasts(), false; }, 5 * kOutageTickMs);
            QVERIFY2(toasts.isEmpty(), qPrintable(toasts.join(QStringLiteral("; "))));
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(!ViewerInputLock::entryOf(focused), qPrintable(focused ? focused->objectName() : QString()));
        }
        server.start();
        QVERIFY(outageWait([&] { return !c.viewer() && !Database::reloading() && !ConnectionGuard::checking(); }, 20000));
        QVERIFY(outageWait([] { return !outageDialogWith("viewerUnderstood"); }, 2000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Keys go where a keyboard sends them: to the focused control, else the window.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QVERIFY2(target, "no window takes the keys");
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_S, QString(QChar(Qt::Key_S - Qt::Key_A + 1)),
                            Qt::ControlModifier);
        QVERIFY(form);
        QVERIFY2(form->saves == 1, qPrintable(QStringLiteral("Ctrl+S went to ") + target->metaObject()->className()));
        outageCloseDialogs();
    }

    // A person saved with Ctrl+S as the server stops: the change waits in the
    // outbox, so the form is done with it. Leaving asks nothing about the
    // form and tells how many changes wait for the server and what leaving
    // does to them; once the server is back, the person is on it.
    void aChangeKeptForTheServerIsNotUnsavedWork() {
        PgTestServer& server = PgTestServer::shared();
        const QString phone = outagePhone(server, "1000075");
        outageOpen(server.port(), phone);
        StorageController& c = StorageService::storageCTRL();
        QVERIFY(c.backend && c.backend->kind() == SliceBackend::Kind::postgres);
        int quits = 0;
        std::function<void()> previousQuit = BackupService::installQuit([&quits] { ++quits; });
        const auto restoreQuit = qScopeGuard([&] { BackupService::installQuit(previousQuit); });

        OutageWindow shown(1100, 800);
        QWidget& window = shown.window;
        Navigator* nav = shown.nav;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* guard = new ExitGuard(&window);
        ConnectionGuard::start();
        QVERIFY(outageWait([&] { return !ConnectionGuard::checking() && c.connectionProblem().isEmpty(); }, 10000));

        QPointer<Newperson> form = new Newperson;
        nav->push(form);
        auto* name = form->findChild<QLineEdit*>(QStringLiteral("name"));
        QVERIFY(name);
        name->setFocus();
        typeText(name, QStringLiteral("مینا"));
        QCOMPARE(form->unsavedItems(), QStringList{QStringLiteral("شخص مینا")});

        server.stopImmediately();
        QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(outageWait([&] { return c.viewer() && !ConnectionGuard::checking(); }, 20000));
        QVERIFY2(outageWait([&] { return !form || form->unsavedItems().isEmpty(); }, 5000),
                 qPrintable(form ? form->unsavedItems().join(QStringLiteral(", ")) : QString()));
        outageCloseDialogs();

        guard->closeRequested();
        QVERIFY(outageWait([] { return outageDialogWith("exitPromptDialog") || outageDialogWith("exitUnsavedDialog"); },
                           5000));
        if (AppDialogWindow* unsaved = outageDialogWith("exitUnsavedDialog"))
            QFAIL(qPrintable(QStringLiteral("asked about unsaved work: ") +
                             unsaved->findChild<TextBlock*>(QStringLiteral("exitUnsavedText"))->text()));
        auto* note = outageDialogWith("exitPromptDialog")->findChild<TextBlock*>(QStringLiteral("exitUnsentNoteText"));
        QVERIFY(note);
        QCOMPARE(note->text(), ExitGuard::unsentNote(1));
        QVERIFY(note->text().contains(QStringLiteral("خودکار فرستاده می‌شود")));
        QTest::mouseClick(outageDialogWith("exitPromptDialog")->findChild<QPushButton*>(QStringLiteral("exitCancel")),
                          Qt::LeftButton);
        QVERIFY(outageWait([&] { return !guard->asking(); }, 5000));
        QCOMPARE(quits, 0);

        // The server back: the kept change reaches it.
        server.start();
        QVERIFY(outageWait([&] { return !c.viewer() && !Database::reloading() && c.unsent() == 0; }, 20000));
        await(StorageService::flush());
        QVERIFY(outageWait([&] { return c.backend && c.backend->unsentCount() == 0; }, 10000));
        PgSettings direct = c.settings().forPhone(phone, QStringLiteral("pw"));
        std::shared_ptr<PostgresBackend> reader = await(ServerAccess::current()->connect(
            direct, phone, [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; }, nullptr));
        const SectionSlices slices = await(reader->load(QStringLiteral("PersonsDB")));
        await(reader->close());
        QStringList names;
        for (const auto& [key, years] : slices)
            if (key == "PersonsList")
                for (const auto& [year, slice] : years)
                    for (const Json& person : slice.value) names << QString::fromStdString(person.value("Name", std::string()));
        QCOMPARE(names, QStringList{QStringLiteral("مینا")});
        outageCloseDialogs();
    }

    // Changes made while the server is stopped, before read-only mode: one
    // write alone and a document's writes in one group (its list, its
    // movement, its number's setting). Each is kept whole in the outbox and
    // done for its writer: told as kept once, nothing left unsaved, the group
    // not refused. Once the server is back they are stored as written, with
    // no conflict with themselves.
    void aKeptChangeIsDoneAndArrivesWhole() {
        PgTestServer& server = PgTestServer::shared();
        const QString phone = outagePhone(server, "1000081");
        outageOpen(server.port(), phone);
        StorageController& c = StorageService::storageCTRL();
        QVERIFY(c.backend && c.backend->kind() == SliceBackend::Kind::postgres);
        QVERIFY(await(Database::personCTRL().write(QStringLiteral("PersonsList"), outagePersons({"P0"})))
                    .isStored());
        const int retryBefore = BooksStore::retryDelayMs;
        BooksStore::retryDelayMs = 200;
        const auto restoreRetry = qScopeGuard([&] { BooksStore::retryDelayMs = retryBefore; });
        int told = 0;
        QObject context;
        connect(&c, &StorageController::changeKept, &context, [&] { ++told; });

        server.stopImmediately();
        const WriteOutcome alone =
            await(Database::personCTRL().write(QStringLiteral("PersonsList"), outagePersons({"P0", "P1"})));
        QCOMPARE(int(alone.status), int(WriteOutcome::Status::kept));
        QVERIFY(alone.isDone() && !alone.isStored());
        QCOMPARE(alone.reason, WriteOutcome::keptOfflineText());
        QVERIFY(!Database::personCTRL().store()->hasUnsaved());
        QVERIFY(told > 0);

        told = 0;
        std::function<QCoro::Task<WriteOutcome>()> document = []() -> QCoro::Task<WriteOutcome> {
            WriteOutcome first = co_await Database::personCTRL().write(QStringLiteral("PersonsList"),
                                                                       outagePersons({"P0", "P1", "P2"}));
            WriteOutcome second =
                co_await Database::mainCTRL().writeSetting(QStringLiteral("keptNumber"), Json(7));
            co_return first.isDone() ? second : first;
        };
        std::optional<WriteOutcome> grouped;
        QString refusal;
        try {
            grouped = await(StorageService::batch<WriteOutcome>(std::move(document)));
        } catch (const std::exception& error) {
            refusal = QString::fromUtf8(error.what());
        }
        QVERIFY2(grouped.has_value(), qPrintable(QStringLiteral("the group was refused: ") + refusal));
        QVERIFY(grouped->isDone());
        QVERIFY(StorageService::lastBatchKept());
        QVERIFY(told > 0);
        QVERIFY(!Database::personCTRL().store()->hasUnsaved());
        QVERIFY(!Database::mainCTRL().store()->hasUnsaved());
        // The whole document waits in the outbox: the list and the setting.
        QVERIFY(c.backend->unsentCount().value_or(0) >= 2);
        QVERIFY(c.saveError().isEmpty());

        // Back: stored as written, nothing set aside, no conflict.
        server.start();
        QVERIFY(outageWait([&] { return c.backend && c.backend->unsentCount() == 0; }, 20000));
        QVERIFY(outageWait([&] { return !Database::personCTRL().store()->holdsUnsent(); }, 10000));
        QVERIFY(c.conflict().isEmpty());
        QVERIFY(c.setAsidePath().isEmpty());
        PgSettings direct = c.settings().forPhone(phone, QStringLiteral("pw"));
        std::shared_ptr<PostgresBackend> reader = await(ServerAccess::current()->connect(
            direct, phone, [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; },
            nullptr));
        const SectionSlices persons = await(reader->load(QStringLiteral("PersonsDB")));
        const SectionSlices main = await(reader->load(QStringLiteral("MainDB")));
        await(reader->close());
        QStringList onServer;
        for (const auto& [key, years] : persons)
            if (key == "PersonsList")
                for (const auto& [year, slice] : years)
                    onServer << outageTagsOf(slice.value);
        QCOMPARE(onServer, (QStringList{"P0", "P1", "P2"}));
        bool numberStored = false;
        for (const auto& [key, years] : main)
            for (const auto& [year, slice] : years)
                numberStored = numberStored || (key == "keptNumber" && slice.value == Json(7));
        QVERIFY(numberStored);
    }

    void twentyOutagesOnTwoComputers() {
        PgTestServer& server = PgTestServer::shared();
        const QString phone = QStringLiteral("+989121000072");
        const QString role = PgSettings::pgUserFor(phone), db = PgSettings::pgDatabaseFor(phone);
        server.execAdmin(QStringLiteral("postgres"),
                         QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'pw'").arg(role));
        server.execAdmin(QStringLiteral("postgres"),
                         QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\" ENCODING 'UTF8'").arg(db, role));
        outageOpen(server.port(), phone);
        StorageController& c = StorageService::storageCTRL();
        AccountController& account = AccountService::accountCTRL();
        QVERIFY(c.backend && c.backend->kind() == SliceBackend::Kind::postgres);
        QStringList kept{QStringLiteral("P0")};
        QVERIFY(await(Database::personCTRL().write(QStringLiteral("PersonsList"), outagePersons(kept))).isStored());

        OutageWindow shown(1000, 700);
        QWidget& window = shown.window;
        Navigator* nav = shown.nav;
        QWidget* page = shown.page;
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        qint64 viewerOnAt = 0, viewerOffAt = 0;
        QStringList locks;
        QObject context;
        connect(&c, &StorageController::changed, &context, [&](const QString& field) {
            if (field == QLatin1String("viewer")) (c.viewer() ? viewerOnAt : viewerOffAt) = outageNow();
        });
        connect(&account, &AccountController::changed, &context, [&](const QString& field) {
            if (field == QLatin1String("locked") && account.locked()) locks << account.lockReason();
        });
        ConnectionGuard::start();

        OtherComputer other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TOVINEL_OUTAGE_PORT"), QString::number(server.port()));
        env.insert(QStringLiteral("TOVINEL_OUTAGE_PHONE"), phone);
        other.process.setProcessEnvironment(env);
        other.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(&other.process, &QProcess::readyReadStandardOutput, &context, [&] { other.read(); });
        other.process.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("ServerOutageTest"), QStringLiteral("otherComputer")});
        QVERIFY(outageWait([&] { return other.ready; }, 60000));

        const unsigned seed = qEnvironmentVariableIsSet("TOVINEL_OUTAGE_SEED")
                                  ? qEnvironmentVariableIntValue("TOVINEL_OUTAGE_SEED")
                                  : 72u;
        // Printed first: a failure names the seed that repeats it.
        qInfo().noquote() << "seed" << seed;
        std::mt19937 random(seed);
        std::vector<Outage> plan;
        for (int i = 0; i < 5; ++i)
            for (Outage kind : {Outage::fastStop, Outage::immediateStop, Outage::restart, Outage::stopInCommit})
                plan.push_back(kind);
        std::shuffle(plan.begin(), plan.end(), random);

        QList<qint64> enterHere, enterThere, leaveHere, leaveThere, stopping;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            const Outage kind = plan[i];
            const QByteArray what = QByteArray::number(qulonglong(i)) + " (" + outageName(kind) + ", seed " +
                                    QByteArray::number(seed) + ")";
            // Both at work on the server first.
            QVERIFY2(outageWait(
                         [&] {
                             return !c.viewer() && !other.viewer && c.connectionProblem().isEmpty() &&
                                    !Database::reloading();
                         },
                         30000),
                     what.constData());
            const QString tag = QStringLiteral("P%1").arg(i + 1);
            QStringList next = kept;
            next << tag;

            // The stop is measured from when it is asked for, not from the
            // write before it. This run waits for the stop to end (a fast
            // stop's checkpoint takes as long as the disk wants) without
            // turning its event loop: this computer can notice only from
            // then on, the other one from the start.
            qint64 stopAskedAt = 0, stopEndedAt = 0;
            const auto stopServer = [&](bool immediately) {
                stopAskedAt = outageNow();
                if (immediately)
                    server.stopImmediately();
                else
                    server.stop();
                stopEndedAt = outageNow();
                stopping << stopEndedAt - stopAskedAt;
            };
            if (kind == Outage::stopInCommit) {
                // The commit holds inside its transaction while the server stops.
                auto gate = std::make_shared<Completion>();
                bool paused = false;
                PgBackend::afterCipherCheck = [gate, &paused]() -> QCoro::Task<void> {
                    paused = true;
                    co_await Completion::wait(gate);
                };
                QCoro::Task<WriteOutcome> writing =
                    Database::personCTRL().write(QStringLiteral("PersonsList"), outagePersons(next));
                QVERIFY2(outageWait([&] { return paused; }, 10000), what.constData());
                stopServer(false);
                gate->finish();
                const WriteOutcome outcome = await(std::move(writing));
                PgBackend::afterCipherCheck = nullptr;
                QVERIFY2(outcome.status != WriteOutcome::Status::refused, what.constData());
            } else {
                const WriteOutcome outcome =
                    await(Database::personCTRL().write(QStringLiteral("PersonsList"), outagePersons(next)));
                // Just after read-only mode the sections may still be opening
                // on the server's books: the write is then kept for them.
                const bool kept = outcome.status == WriteOutcome::Status::unsaved &&
                                  outcome.reason == WriteOutcome::reopeningText();
                QVERIFY2(outcome.isStored() || kept,
                         (what + ": " + outcome.reason.toUtf8() + " (books: " +
                          (c.backend ? c.backend->label().toUtf8() + (c.backend->readOnly() ? " read-only" : "")
                                     : QByteArray("none")) +
                          "; persons: " + (Database::personCTRL().store() ? Database::personCTRL().store()->backend()->label().toUtf8() + " kind " + QByteArray::number(int(Database::personCTRL().store()->backend()->kind())) + (Database::personCTRL().store()->backend() == c.backend ? " same" : " other") : QByteArray("none")) +
                          ")")
                             .constData());
                stopServer(kind == Outage::immediateStop);
                if (kind == Outage::restart) server.start();
            }
            kept = next;

            if (kind != Outage::restart) {
                // Down for a while, measured from the stop being asked for.
                QVERIFY2(outageWait([&] { return c.viewer() && other.viewer; }, 20000), what.constData());
                enterHere << viewerOnAt - stopEndedAt;
                enterThere << other.viewerOnAt - stopAskedAt;
                QVERIFY2(enterHere.last() <= kOutageBoundMs,
                         (what + ": read-only here after " + QByteArray::number(enterHere.last()) + " ms").constData());
                QVERIFY2(enterThere.last() <= kOutageBoundMs,
                         (what + ": read-only there after " + QByteArray::number(enterThere.last()) + " ms").constData());
                outageWait([] { return false; }, std::uniform_int_distribution<int>(200, 1200)(random));
                QVERIFY2(c.viewer() && other.viewer, what.constData());
                outageCloseDialogs();
                server.start();
            }
            const qint64 startedAt = outageNow();
            QVERIFY2(outageWait([&] { return !c.viewer() && !other.viewer && c.connectionProblem().isEmpty(); },
                                30000),
                     what.constData());
            if (kind != Outage::restart) {
                leaveHere << std::max<qint64>(0, viewerOffAt - startedAt);
                leaveThere << std::max<qint64>(0, other.viewerOffAt - startedAt);
            }
            // Back where each was, signed in.
            QVERIFY2(locks.isEmpty(), (what + ": " + locks.join(QStringLiteral("; ")).toUtf8()).constData());
            QVERIFY2(other.locks.isEmpty(), (what + ": " + other.locks.join(QStringLiteral("; ")).toUtf8()).constData());
            QVERIFY2(!account.locked() && account.activePhone() == phone, what.constData());
            QCOMPARE(nav->top(), page);
            outageCloseDialogs();
        }

        // Every kept change once: on the server, here and there. A change
        // kept while the books were opening again is sent once they are
        // open on the server.
        QVERIFY(outageWait(
            [&] {
                const BooksStore* persons = Database::personCTRL().store();
                return !c.viewer() && persons && persons->backend() == c.backend && !persons->holdsUnsent();
            },
            30000));
        await(StorageService::flush());
        QVERIFY(outageWait([&] { return c.unsent() == 0; }, 20000));
        QCOMPARE(outageTagsOf(Database::personCTRL().get(QStringLiteral("PersonsList"))), kept);
        PgSettings direct = c.settings().forPhone(phone, QStringLiteral("pw"));
        std::shared_ptr<PostgresBackend> reader = await(ServerAccess::current()->connect(
            direct, phone, [](Json) -> QCoro::Task<std::optional<BooksCipher>> { co_return std::nullopt; }, nullptr));
        const SectionSlices slices = await(reader->load(QStringLiteral("PersonsDB")));
        await(reader->close());
        QStringList onServer;
        for (const auto& [key, years] : slices)
            if (key == "PersonsList")
                for (const auto& [year, slice] : years) onServer << outageTagsOf(slice.value);
        QCOMPARE(onServer, kept);
        QVERIFY2(outageWait(
            [&] {
                if (other.persons == kept) return true;
                other.persons.reset();
                other.send("report");
                return outageWait([&] { return other.persons.has_value(); }, 2000) && other.persons == kept;
            },
            20000),
            qPrintable(QStringLiteral("seed %1: the other computer shows %2")
                           .arg(seed)
                           .arg(other.persons ? other.persons->join(QLatin1Char(' ')) : QStringLiteral("nothing"))));
        // Nothing set aside on either.
        if (!c.setAsidePath().isEmpty()) {
            QFile aside(c.setAsidePath());
            aside.open(QIODevice::ReadOnly);
            QFAIL(qPrintable(QStringLiteral("seed %1: set aside: ").arg(seed) + QString::fromUtf8(aside.readAll())));
        }
        other.send("quit");
        QVERIFY(other.process.waitForFinished(60000));
        other.read();
        QVERIFY2(!other.setAside, qPrintable(other.setAside.value_or(QString())));
        QCOMPARE(other.process.exitCode(), 0);

        const auto line = [](const char* name, const QList<qint64>& values) {
            return QByteArray(name) + ": median " + QByteArray::number(outageMedian(values)) + " ms, worst " +
                   QByteArray::number(values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end())) +
                   " ms";
        };
        qInfo().noquote() << "seed" << seed << "bound" << kOutageBoundMs << "ms";
        qInfo().noquote() << line("the server's stops", stopping);
        qInfo().noquote() << line("read-only, this computer", enterHere);
        qInfo().noquote() << line("read-only, other computer", enterThere);
        qInfo().noquote() << line("back, this computer", leaveHere);
        qInfo().noquote() << line("back, other computer", leaveThere);
    }
};

QTEST_MAIN(ServerOutageTest)
#include "ServerOutageTest.moc"
