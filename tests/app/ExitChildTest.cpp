// The program run as a child process under the sanitizers, from its own main
// path to its end: over books made through the screens, over large generated
// books and over books on a real PostgreSQL server, the user signs in,
// closes the window and answers the exit question; the process ends with
// code 0 and no sanitizer report. The child is the program's run with a
// driver that acts through the widgets (ExitDriver.cpp), in a home folder of
// its own.
#include "BooksGenerator.h"
#include "platform/Folders.h"
#include "server/testing/PgTestServer.h"
#include "support/Await.h"
#include "support/BooksRun.h"
#include "support/ProgramChild.h"
#include "support/TestPhone.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

namespace {

// Large books take a while to open under the sanitizers; the limit only keeps
// a hung child from hanging the run.
constexpr int kChildLimitMs = 280'000;

void makeGeneratedBooks(const QString& home, int invoices) {
    // The child's documents folder: $HOME/Documents, as FixedFolders lays it.
    FixedFolders folders(home);
    Folders::install(&folders);
    BooksRun::registerControllers();
    await(BooksGenerator::write(kPhone, BooksGenerator::make(invoices)));
    BooksRun::forget();
    Folders::install(nullptr);
}

// The child's books on the test server: the phone's own login and database,
// made anew, and the storage settings that point the program at them.
void chooseServerBooks(const QString& home) {
    PgTestServer& server = PgTestServer::shared();
    const QString role = PgSettings::pgUserFor(kPhone), db = PgSettings::pgDatabaseFor(kPhone);
    server.execAdmin(QStringLiteral("postgres"), QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(db));
    server.execAdmin(QStringLiteral("postgres"), QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
    server.execAdmin(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD 'pw'").arg(role));
    server.execAdmin(QStringLiteral("postgres"),
                     QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\" ENCODING 'UTF8'").arg(db, role));
    FixedFolders folders(home);
    Folders::install(&folders);
    BooksRun::registerControllers();
    await(StorageService::loadConfig(await(Database::resolveDbPath())));
    PgSettings base;
    base.host = QStringLiteral("127.0.0.1");
    base.port = server.port();
    await(StorageService::saveConfig(StorageKind::postgres, base));
    await(StorageService::saveLogin(base, kPhone, QStringLiteral("pw")));
    BooksRun::forget();
    Folders::install(nullptr);
}

} // namespace

class ExitChildTest : public QObject {
    Q_OBJECT
  private slots:
    void leavingEndsCleanly_data() {
        QTest::addColumn<int>("generatedInvoices");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("onServer");
        QTest::newRow("books made through the screens, leave without a backup")
            << 0 << QStringLiteral("plain") << false;
        QTest::newRow("books made through the screens, leave after a backup") << 0 << QStringLiteral("backup") << false;
        QTest::newRow("1,000 generated invoices, leave without a backup") << 1'000 << QStringLiteral("plain") << false;
        QTest::newRow("books on a server, leave without a backup") << 0 << QStringLiteral("plain") << true;
        QTest::newRow("books on a server, leave after a backup") << 0 << QStringLiteral("backup") << true;
    }
    void leavingEndsCleanly() {
        QFETCH(int, generatedInvoices);
        QFETCH(QString, choice);
        QFETCH(bool, onServer);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        if (generatedInvoices > 0) makeGeneratedBooks(home.path(), generatedInvoices);
        if (onServer) chooseServerBooks(home.path());

        QProcess child;
        child.setProcessEnvironment(childEnvironment(home.path()));
        child.setWorkingDirectory(home.path());
        child.start(QStringLiteral(EXIT_DRIVER), {QStringLiteral("۰۹۱۲ ۱۲۳ ۴۵۶۷"), choice});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        const bool finished = child.waitForFinished(kChildLimitMs);
        if (!finished) child.kill(), child.waitForFinished();
        const QString steps = QString::fromUtf8(child.readAllStandardOutput());
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(finished, qPrintable(QStringLiteral("the program did not end; its steps:\n") + steps));
        QVERIFY2(steps.contains(QStringLiteral("step: answer")), qPrintable(steps + errors.right(4000)));
        if (const QString mark = sanitizerMarkIn(errors); !mark.isEmpty()) {
            // The whole report: the test's message keeps only its start.
            std::fputs(qPrintable(errors), stderr);
            QFAIL(qPrintable(mark));
        }
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The books the user left are on disk: the phone's folder with its
        // sections (and the backup, when one was chosen).
        const QDir documents(home.filePath(QStringLiteral("Documents")));
        QVERIFY(!documents.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        if (onServer) {
            // The books were the server's: the phone's rows are there.
            try {
                PgTestServer::shared().execAdmin(
                    PgSettings::pgDatabaseFor(kPhone),
                    QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM tovinel_rows) THEN "
                                   "RAISE EXCEPTION 'no rows on the server'; END IF; END $$"));
            } catch (const std::exception& error) {
                QFAIL(error.what());
            }
        }
    }
};

QTEST_MAIN(ExitChildTest)
#include "ExitChildTest.moc"
