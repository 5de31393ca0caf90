// The three invoice editors (sale invoice, fast invoice, pre-invoice) in
// their workspaces, saving over an invoice another computer changed
// meanwhile: taking the other version keeps the workspace and the editor's
// tab, and the editor shows the other version (the sale invoice its stock
// too); the next save writes without asking. An invoice removed there and
// given up here closes its tab, back on the list, and the sale invoice's
// edits take no stock with it.
#include "../accounting/AccEditorPages.h"
#include "../accounting/WorkspaceTestKit.h"
#include "accounting/ui/AccBuySellFactorsList.h"
#include "fastinvoices/ui/FastBuySellFactorsList.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "widgets/AppDialogWindow.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

using namespace AccEditor;

namespace {

constexpr qint64 kStaleNow = 1'772'000'000'000LL;

Json staleRecord(const QString& tag, const QString& mode) {
    return Json::object({{"Tag", tag.toStdString()}, {"ID", 1}, {"Mode", mode.toStdString()},
                         {"CreateDate", kStaleNow}, {"EditDate", kStaleNow}, {"BuyerName", "رضا"},
                         {"BuyerPhone", "09120000000"}, {"BuyerAddress", ""}, {"DescriptionText", ""},
                         {"Items", Json::array()}, {"Vouchers", Json::array()}, {"Expences", Json::array()},
                         {"FactorMoneyUnit", "IRT"}});
}

Json storedOf(const QString& listKey) { return Database::sellCTRL().get(listKey); }

QAbstractButton* staleAnswer(const char* name) {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<AppDialogWindow*>(widget); dialog && dialog->isVisible())
            if (auto* button = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name))) return button;
    return nullptr;
}

} // namespace

class StaleInvoiceEditorsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() {
        QVERIFY(WorkspaceBooks::start(books));
        setProducts(Json::array({good("P1", "پیچ")}));
        WorkspaceBooks::letEveryoneIn();
    }
    void cleanup() { WorkspaceBooks::stop(books); }

    void takingTheOtherVersionShowsItInTheSameTab_data();
    void takingTheOtherVersionShowsItInTheSameTab();
    void takingTheRemovalPutsTheSaleInvoicesStockBack();

  private:
    PersonsPages books;

    // Saves with Ctrl+S, as typed in the editor; the stale question gets `answer`.
    static bool saveAnswering(QPointer<InvoiceEditorPage> editor, const char* answer) {
        QSignalSpy answered(editor, &InvoiceEditorPage::saveAnswered);
        WorkspaceTestKit::press(Qt::Key_S, Qt::ControlModifier);
        if (answer) {
            if (!QTest::qWaitFor([answer] { return staleAnswer(answer) != nullptr; })) return false;
            staleAnswer(answer)->click();
        }
        if (!answered.wait(10000) && answered.isEmpty()) return false;
        if (editor) settleStock(editor->controller());
        QCoreApplication::processEvents();
        return answered.takeFirst().at(0).toBool();
    }
};

void StaleInvoiceEditorsTest::takingTheOtherVersionShowsItInTheSameTab_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("listKey");
    QTest::addColumn<QString>("tag");
    QTest::newRow("sale invoice") << "AccSell" << "AccSellFactorsList" << "SEL_A";
    QTest::newRow("fast invoice") << "Sell" << "FastSellFactorsList" << "FSL_A";
    QTest::newRow("pre-invoice") << "PreSell" << "PreSellFactorsList" << "PSL_A";
}

void StaleInvoiceEditorsTest::takingTheOtherVersionShowsItInTheSameTab() {
    QFETCH(QString, mode);
    QFETCH(QString, listKey);
    QFETCH(QString, tag);
    const bool accounting = mode.startsWith(QLatin1String("Acc"));
    QVERIFY(await(Database::sellCTRL().write(listKey, Json::array({staleRecord(tag, mode)}))).isStored());

    QPointer<InvoiceWorkspace> page;
    std::function<InvoiceEditorPage*()> shownEditor;
    if (accounting) {
        auto* workspace = new _BuySellFactorsListState(AccBuySellFactorsList{mode});
        shownEditor = [workspace] { return workspace->editorAt(0); };
        page = workspace;
    } else {
        auto* workspace = new _FastBuySellFactorsListState(FastBuySellFactorsList{mode});
        shownEditor = [workspace] { return workspace->editorAt(0); };
        page = workspace;
    }
    books.nav->push(page);
    QCoreApplication::processEvents();
    page->_openEditTab(storedOf(listKey)[0]);
    QPointer<InvoiceEditorPage> editor = shownEditor();
    QVERIFY(editor);
    await(editor->whenOpen());
    QCoreApplication::processEvents();

    // This computer: a phone typed and, on the sale invoice, a row that takes stock.
    if (accounting) {
        fillRow(static_cast<AccBuySellTableState*>(editor.data()), 0, "P1", QStringLiteral("3"),
                QStringLiteral("1000"));
        QCOMPARE(entriesOf("P1", tag).size(), std::size_t(1));
    }
    InvoiceElements::retype(editor->phoneField(), QStringLiteral("09350000000"));
    QCoreApplication::processEvents();
    QVERIFY(page->tabUnsaved(0));

    // The other computer: another phone, stored underneath the editor.
    Json theirs = storedOf(listKey);
    theirs[0]["BuyerPhone"] = "09121234567";
    QVERIFY(await(Database::sellCTRL().write(listKey, theirs)).isStored());

    QVERIFY(!saveAnswering(editor, "takeTheirs"));
    // The workspace stays, on the same tab, with the same editor showing theirs.
    QVERIFY2(page && books.nav->top() == page.data(), "the workspace closed");
    QVERIFY2(editor, "the editor went");
    QCOMPARE(page->tabCount(), 1);
    QCOMPARE(page->currentIndex(), 1);
    QCOMPARE(shownEditor(), editor.data());
    QCOMPARE(editor->phoneField()->text(), QStringLiteral("09121234567"));
    QCOMPARE(editor->controller()->buyerPhoneText, QStringLiteral("09121234567"));
    QCOMPARE(editor->rowCount(), 0);
    QVERIFY(!page->tabUnsaved(0));
    QVERIFY(!editor->controller()->dirty());
    // Nothing of mine was written, and the stock follows theirs.
    QCOMPARE(storedOf(listKey), theirs);
    QVERIFY(entriesOf("P1", tag).empty());

    // Theirs is what the editor holds now: the next save asks nothing.
    InvoiceElements::retype(editor->phoneField(), QStringLiteral("09127654321"));
    QCoreApplication::processEvents();
    QVERIFY(saveAnswering(editor, nullptr));
    QCOMPARE(JsonFields::anyTextOf(storedOf(listKey)[0], "BuyerPhone"), QStringLiteral("09127654321"));
    QVERIFY(books.nav->top() == page.data());
}

void StaleInvoiceEditorsTest::takingTheRemovalPutsTheSaleInvoicesStockBack() {
    const QString mode = QStringLiteral("AccSell");
    const QString listKey = QStringLiteral("AccSellFactorsList");
    const QString tag = QStringLiteral("SEL_R");
    QVERIFY(await(Database::sellCTRL().write(listKey, Json::array({staleRecord(tag, mode)}))).isStored());
    QPointer<_BuySellFactorsListState> workspace = new _BuySellFactorsListState(AccBuySellFactorsList{mode});
    books.nav->push(workspace);
    QCoreApplication::processEvents();
    workspace->_openEditTab(storedOf(listKey)[0]);
    QPointer<InvoiceEditorPage> editor = workspace->editorAt(0);
    QVERIFY(editor);
    await(editor->whenOpen());
    QCoreApplication::processEvents();
    const Json stockBefore = product("P1")["Stock"];

    // This computer: a row that takes stock, written as it is typed.
    fillRow(static_cast<AccBuySellTableState*>(editor.data()), 0, "P1", QStringLiteral("3"),
            QStringLiteral("1000"));
    QCOMPARE(entriesOf("P1", tag).size(), std::size_t(1));
    QVERIFY(product("P1")["Stock"] != stockBefore);

    // The other computer removes the invoice.
    QVERIFY(await(Database::sellCTRL().write(listKey, Json::array())).isStored());

    QVERIFY(!saveAnswering(editor, "takeTheirs"));
    // Only the removed invoice's tab closed: the sales list shows.
    QVERIFY2(workspace && books.nav->top() == workspace.data(), "the sales list closed with the removed invoice");
    QCOMPARE(workspace->tabCount(), 0);
    QCOMPARE(workspace->currentIndex(), 0);
    // The edits' stock is back before the editor goes, and its closing keeps it so.
    QCOMPARE(entriesOf("P1", tag).size(), std::size_t(0));
    QCOMPARE(product("P1")["Stock"], stockBefore);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settleClosings();
    QCOMPARE(entriesOf("P1", tag).size(), std::size_t(0));
    QCOMPARE(product("P1")["Stock"], stockBefore);
    // Nothing of mine was written.
    QCOMPARE(storedOf(listKey), Json::array());
}

QTEST_MAIN(StaleInvoiceEditorsTest)
#include "StaleInvoiceEditorsTest.moc"
