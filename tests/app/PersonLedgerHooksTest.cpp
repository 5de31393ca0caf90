// The person ledger dialog as the window wires it: an invoice it lists opens
// in the accounting workspace on that invoice, and printing goes through the
// options sheet to a saved document.
#include "app/PersonLedgerPdf.h"

#include "accounting/ui/AccBuySellFactorsList.h"
#include "auth/UserService.h"
#include "pdf/PdfFileWriter.h"
#include "pdf/ui/PdfExportUi.h"
#include "widgets/AppFonts.h"

#include "persons/PersonsPages.h"

#include <QDir>
#include <QtTest>

using namespace PersonLedgerDialog;

namespace {
void settleLedgerHooks() {
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
} // namespace

class PersonLedgerHooksTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        books.start();
        await(UserService::setRequireLogin(false));
        PersonsPages::setPersons(Json::array({PersonsPages::person("P1", 1, "Ali", "Rezaei")}));
        Json sell = Json::object({{"Tag", "S1"}, {"ID", 4}, {"BuyerTag", "P1"}, {"CreateDate", 1000}, {"FinalValue", 500},
                                  {"Items", Json::array()}});
        await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), Json::array({sell})));
        PersonLedgerPdf::install();
    }
    void cleanup() {
        settleLedgerHooks();
        if (QWidget* d = books.dialog()) QTest::keyClick(d, Qt::Key_Escape);
        settleLedgerHooks();
        setPdfOutput(nullptr);
        invoicePage() = [](const QString&, const QString&) -> QWidget* { return nullptr; };
        task.reset();
        books.stop();
    }

    void anInvoiceOpensInTheAccountingWorkspace();
    void printingSavesTheDocument();

  private:
    QWidget* open() {
        task = std::make_unique<QCoro::Task<void>>(
            showPersonLedgerDialog(books.nav->top(), PersonsPages::byTag("P1"), QStringLiteral("Friends")));
        settleLedgerHooks();
        return books.dialog() ? books.dialog()->findChild<QWidget*>("personLedger") : nullptr;
    }
    PersonsPages books;
    std::unique_ptr<QCoro::Task<void>> task;
};

void PersonLedgerHooksTest::anInvoiceOpensInTheAccountingWorkspace() {
    QWidget* ledger = open();
    QVERIFY(ledger);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(ledger->findChild<QWidget*>("openInvoice")), Qt::LeftButton);
    settleLedgerHooks();
    auto* workspace = qobject_cast<_BuySellFactorsListState*>(books.nav->top());
    QVERIFY(workspace);
    QCOMPARE(workspace->mode(), QStringLiteral("AccSell"));
    QCOMPARE(workspace->tabCount(), 1);
    QCOMPARE(workspace->tabTag(0), QStringLiteral("S1"));
    QCOMPARE(workspace->currentIndex(), 1); // the invoice's tab, after the list
    books.nav->pop();
    settleLedgerHooks();
}

void PersonLedgerHooksTest::printingSavesTheDocument() {
    QWidget* ledger = open();
    QVERIFY(ledger);
    PersonsPages::click(books.dialog(), "print");
    settleLedgerHooks();
    PdfPrintOptionsSheet* sheet = nullptr;
    QTRY_VERIFY((sheet = books.window->findChild<PdfPrintOptionsSheet*>()));
    QVERIFY(sheet->isChosen(QStringLiteral("tile-a5")));
    QVERIFY(sheet->isChosen(QStringLiteral("tile-landscape")));
    QVERIFY(sheet->tile(QStringLiteral("tile-show"))); // the summary choice is offered
    auto* save = sheet->window()->findChild<QAbstractButton*>(QStringLiteral("action-save"));
    QVERIFY(save);
    QTest::mouseClick(save, Qt::LeftButton);
    settleLedgerHooks();
    const QStringList saved = QDir(PdfFileWriter::reportsFolder()).entryList({QStringLiteral("*.pdf")});
    QCOMPARE(saved, QStringList{QStringLiteral("کارتابل_Ali Rezaei") + PdfFileWriter::dateSuffix() + QStringLiteral(".pdf")});
    QAbstractButton* close = nullptr;
    QTRY_VERIFY((close = books.window->findChild<QAbstractButton*>(QStringLiteral("close"))));
    QTest::mouseClick(close, Qt::LeftButton);
    settleLedgerHooks();
    QVERIFY(books.dialog() && books.dialog()->findChild<QWidget*>("personLedger"));
}

QTEST_MAIN(PersonLedgerHooksTest)
#include "PersonLedgerHooksTest.moc"
