// The accounting invoice editor through its real widgets over books in a
// temporary folder: an editor that goes while its invoice opens, the
// invoice's vouchers, return rows from a reference invoice, the row menu by
// long press, the row warehouse pickers, the totals' amounts and the logo.
#include "AccEditorPages.h"
#include "core/ControllerRegistry.h"
#include "invoice/InvoiceManager.h"

#include <QtTest>

using namespace AccEditor;

class AccEditorFlowsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { startBooks(); }
    void cleanup() { stopBooks(); }

    void anEditorMayGoWhileItsInvoiceOpens();

  private:
    PersonsPages books;
    HostDouble host;

    void startBooks() {
        books.start();
        QApplication::setActiveWindow(books.window);
        QVERIFY(QTest::qWaitForWindowActive(books.window));
        setProducts(Json::array({good("P1", "پیچ"), good("P2", "مهره"), good("P3", "واشر")}));
        host = HostDouble();
    }
    void stopBooks() {
        for (auto* editor : books.window->findChildren<AccBuySellTableState*>())
            delete editor;
        settleClosings();
        books.stop();
    }
    // Pushed at once; the invoice is still opening.
    AccBuySellTableState* start(const char* mode = "AccSell", std::optional<Json> record = std::nullopt,
                                const char* tab = "TAB_1") {
        AccBuySellTable in;
        in.mode = QString::fromLatin1(mode);
        in.isEdit = record.has_value();
        in.data = std::make_shared<Json>(record.value_or(Json::object({{"Tag", tab}})));
        auto* editor = new AccBuySellTableState(in, &host);
        books.nav->push(editor);
        return editor;
    }
    AccBuySellTableState* open(const char* mode = "AccSell", std::optional<Json> record = std::nullopt,
                               const char* tab = "TAB_1") {
        AccBuySellTableState* editor = start(mode, record, tab);
        await(editor->whenOpen());
        QCoreApplication::processEvents();
        return editor;
    }
    static void close(AccBuySellTableState* editor) {
        delete editor;
        settleClosings();
    }
    static Json reservations(const char* key = "AccSellInvoices") {
        // The numbers are held in the store, beside the controller's values.
        const Json* held = Database::sellCTRL().store()->read(QString::fromLatin1(key));
        return held && held->is_object() ? *held : Json::object();
    }
};

void AccEditorFlowsTest::anEditorMayGoWhileItsInvoiceOpens() {
    const Json savedRecord = Json::object({{"Tag", "SEL_9"}, {"ID", 7}, {"Items", Json::array()}});
    await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), Json::array({savedRecord})));
    const struct {
        const char* name;
        bool edit;
        bool dropEditor;     // else its controller goes
    } cases[] = {
        {"new invoice, editor deleted", false, true},
        {"saved invoice, editor deleted", true, true},
        {"new invoice, controller removed", false, false},
        {"saved invoice, controller removed", true, false},
    };
    for (const auto& c : cases) {
        // An expired reservation makes the opening write, so it waits.
        const Json stale = Json::object({{"tag", "SEL_OLD"}, {"number", 3}, {"createdAt", "2020-01-01T10:00:00.000"}});
        await(Database::sellCTRL().store()->write(QStringLiteral("AccSellInvoices"), Json::object({{"SEL_OLD", stale}})));
        AccBuySellTableState* editor = c.edit ? start("AccSell", savedRecord, "SEL_9") : start();
        QVERIFY2(!editor->isOpen(), c.name);
        QPointer<AccBuySellTableState> alive(editor);
        if (c.dropEditor) {
            delete editor;
        } else {
            QSignalSpy failed(editor, &AccBuySellTableState::openFailed);
            QVERIFY2(ControllerRegistry::removeTagged(editor->controllerTag), c.name);
            // The opening ends, and says it failed.
            await(editor->whenOpen());
            QCOMPARE(failed.count(), 1);
            QVERIFY2(editor->hasOpenFailed() && !editor->isOpen() && !editor->isEnabled(), c.name);
            delete editor;
        }
        settleClosings();
        QVERIFY2(!alive, c.name);
        // No number stays held, and the saved invoice is as it was.
        QVERIFY2(reservations().empty(), (QString::fromLatin1(c.name) + QString::fromStdString(reservations().dump())).toUtf8());
        QCOMPARE(saved(), Json::array({savedRecord}));
        QVERIFY2(InvoiceController::openInvoiceTags().empty(), c.name);
    }
    // The next new invoice takes the first free number.
    AccBuySellTableState* next = open();
    QCOMPARE(next->controller()->number, 1);
    close(next);
}

QTEST_MAIN(AccEditorFlowsTest)
#include "AccEditorFlowsTest.moc"
