// The accounting invoice editor through its real widgets over books in a
// temporary folder: opening, rows, saving and its refusals, leaving and
// closing, and the keyboard.
#include "AccEditorPages.h"
#include "accounting/ui/PriceCellWithSuggestions.h"
#include "accounting/ui/RtlTraversalPolicy.h"
#include "invoice/ui/PersonSearchField.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogShell.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/TextBlock.h"
#include "invoice/MoneyUnits.h"
#include "invoice/ui/FactorDialogs.h"
#include "invoice/ui/RowCells.h"
#include "invoice/ui/SearchableInvoiceFields.h"
#include "inventory/WarehouseService.h"
#include "storage/ServerBackends.h"
#include "platform/DevLog.h"
#include "platform/testing/FaultyFileSystem.h"
#include "widgets/JalaliDateField.h"
#include "widgets/SaveActionButton.h"
#include "widgets/WheelGuard.h"
#include "support/WindowWheel.h"
#include "support/ThemeContrast.h"
#include "widgets/AppTheme.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace AccEditor;

class AccBuySellTableTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        AppFonts::load();
        WheelGuard::install();
    }
    void init() { startBooks(); }
    void cleanup() { stopBooks(); }

    void newSellInvoiceIsSavedUnderItsReservationAndReopens();
    void saveRefusesAndKeepsTheInvoiceUnsaved();
    void aFailedWriteLeavesTheInvoiceUnsavedUntilFixed();
    void twoSavesDuringOneWriteWriteOnce();
    void anEditDuringTheWriteStaysUnsaved();
    void closingReleasesOrPutsTheStockBack();
    void leavingAsksTheHost();
    void quantityTextsAndButtons();
    void removingARowKeepsTheOthersStock();
    void stockToastsShareOneMemory();
    void tabFromTheLastPercentReachesTheAddButton();
    void noteAndTypedNameMarkTheInvoiceChanged();
    void invoiceDateAndTime();
    void totalsTakeTheirShareByWidth();
    void priceListKeepsTheKeyboard();
    void tabThenShiftTabReturnsFromEveryControl();
    void narrowLayoutDoubleUsesTheHostMembers();
    void expencesThroughTheirDialogs();
    void theExpenseDialogsButtonsDrawNoGreyBox_data();
    void theExpenseDialogsButtonsDrawNoGreyBox();
    void readOnlyBooksRefuseTheSave();
    void warehousePickersAndContactChips();
    void theWheelLeavesTheWarehouseAlone_data();
    void theWheelLeavesTheWarehouseAlone();
    void rowMenuRemovesTheRow();
    void factorStyleTakesTheNearestFace();
    void seededInvoiceTellsItsTitleAfterTheFirstFrame();
    void arrowKeysFollowTheScreen();
    void totalsControlsOpenTheirDialogs();
    void theLogNamesTagsNotPersonalDetails();
    void aNumberTakenElsewhereMovesOnTheFirstSaveOnly();
    void aReturnBeyondItsReferenceRowIsRefused();
    void aSoldRowStaysAboveWhatItsSavedReturnsTook();
    void droppingAnUnstoredSaveTakesItBack();

  private:
    PersonsPages books;
    std::unique_ptr<FaultyFileSystem> faulty;
    HostDouble host;

    void startBooks(bool withFaults = false) {
        if (withFaults) faulty = std::make_unique<FaultyFileSystem>();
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
        faulty.reset();
    }
    AccBuySellTableState* open(const char* mode = "AccSell", std::optional<Json> record = std::nullopt,
                               const char* tab = "TAB_1") {
        AccBuySellTable in;
        in.mode = QString::fromLatin1(mode);
        in.isEdit = record.has_value();
        in.data = std::make_shared<Json>(record.value_or(Json::object({{"Tag", tab}})));
        auto* editor = new AccBuySellTableState(in, &host);
        books.nav->push(editor);
        await(editor->whenOpen());
        QCoreApplication::processEvents();
        return editor;
    }
    static void close(AccBuySellTableState* editor) {
        delete editor;
        settleClosings();
    }
    static std::optional<Json> savedRecord(const QString& tag) {
        for (const Json& record : saved())
            if (JsonFields::anyTextOf(record, "Tag") == tag) return record;
        return std::nullopt;
    }
    static bool ctrlS(AccBuySellTableState* editor, QWidget* on) {
        auto answered = qCoro(editor, &AccBuySellTableState::saveAnswered, std::chrono::seconds(60));
        QTest::keyClick(on, Qt::Key_S, Qt::ControlModifier);
        const std::optional<bool> answer = await(std::move(answered));
        return answer.value_or(false);
    }
};

void AccBuySellTableTest::aReturnBeyondItsReferenceRowIsRefused() {
    // A sold row of 5; a saved return already took 2.
    const Json sold = Json::object({{"Tag", "R1"}, {"Product", "پیچ"}, {"ProductTag", "P1"}, {"Quantity", 5}});
    await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"),
                                     Json::array({Json::object({{"Tag", "SEL_1"}, {"ID", 1}, {"Items", Json::array({sold})}})})));
    const Json earlier = Json::object({{"Tag", "X1"}, {"SourceItemTag", "R1"}, {"Quantity", 2}});
    await(Database::sellCTRL().write(
        QStringLiteral("AccSellReturnFactorsList"),
        Json::array({Json::object({{"Tag", "SRT_OLD"}, {"ID", 1}, {"Items", Json::array({earlier})}})})));
    const struct {
        double quantity;
        bool stored;
    } cases[] = {{4, false}, {3.0001, false}, {3, true}};
    for (const auto& k : cases) {
        AccBuySellTableState* editor = open("AccSellReturn", std::nullopt, "TAB_R");
        InvoiceController* c = editor->controller();
        InvoiceItem& row = c->addItem();
        row.sourceItemTag = QStringLiteral("R1");
        row.currency = QStringLiteral("IRT");
        row.quantity = k.quantity;
        c->markDirty();
        QCOMPARE(await(editor->_save()), k.stored);
        if (!k.stored) QVERIFY(PersonsPages::toastCaption() == QStringLiteral("فاکتور ذخیره نشد"));
        close(editor);
    }
}

void AccBuySellTableTest::aSoldRowStaysAboveWhatItsSavedReturnsTook() {
    // A sold row of 5; saved returns 4 and 6 took 2 and 1 of it.
    const Json sold =
        Json::object({{"Tag", "R1"}, {"Product", "پیچ"}, {"ProductTag", "P1"}, {"Quantity", 5}});
    await(Database::sellCTRL().write(
        QStringLiteral("AccSellFactorsList"),
        Json::array({Json::object({{"Tag", "SEL_1"}, {"ID", 1}, {"Items", Json::array({sold})}})})));
    const auto returning = [](const char* tag, int id, double quantity) {
        const Json row = Json::object({{"Tag", std::string("X_") + tag},
                                       {"SourceInvoiceTag", "SEL_1"},
                                       {"SourceItemTag", "R1"},
                                       {"Quantity", quantity}});
        return Json::object({{"Tag", tag}, {"ID", id}, {"Items", Json::array({row})}});
    };
    await(Database::sellCTRL().write(QStringLiteral("AccSellReturnFactorsList"),
                                     Json::array({returning("SRT_4", 4, 2), returning("SRT_6", 6, 1)})));
    const Json before = saved();
    const struct {
        const char* name;
        double quantity; // < 0: the row is removed
        bool stored;
    } cases[] = {
        {"lowered below the returns", 2.5, false}, {"removed", -1, false}, {"lowered to them", 3, true}};
    for (const auto& k : cases) {
        AccBuySellTableState* editor = open("AccSell", saved()[0]);
        InvoiceController* c = editor->controller();
        if (k.quantity < 0) {
            editor->_removeItemAndCleanStock(0);
        } else {
            c->items[0].quantity = k.quantity;
            c->markDirty();
        }
        settleStock(c);
        QVERIFY2(await(editor->_save()) == k.stored, k.name);
        if (!k.stored) {
            QCOMPARE(saved(), before);
            QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("فاکتور ذخیره نشد"));
            QVERIFY2(PersonsPages::toastText().contains(QStringLiteral("«پیچ»")), k.name);
            QVERIFY2(PersonsPages::toastText().contains(QStringLiteral("شماره ۴، ۶")), k.name);
        }
        close(editor);
    }
    QCOMPARE(saved()[0]["Items"][0]["Quantity"].get<double>(), 3.0);
}

void AccBuySellTableTest::droppingAnUnstoredSaveTakesItBack() {
    const struct {
        const char* name;
        bool storedFirst;
    } cases[] = {{"a new invoice", false}, {"an edit of a stored one", true}};
    for (const auto& k : cases) {
        stopBooks();
        startBooks(true);
        AccBuySellTableState* editor = open();
        InvoiceController* c = editor->controller();
        fillRow(editor, 0, "P1", QStringLiteral("3"), QStringLiteral("100"));
        if (k.storedFirst) QVERIFY(await(editor->_save()));
        const QString tag = c->tag;
        const std::optional<Json> stored = savedRecord(tag);
        retype(editor->rowView(0)->quantity, QStringLiteral("7"));
        settleStock(c);
        faulty->setDiskFull(true);
        QVERIFY(!await(editor->_save()));
        QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("فاکتور ذخیره نشد"));
        // On local files the failed group took its writes back at once.
        QVERIFY2(savedRecord(tag) == stored, k.name);
        // "خیر": the edits are dropped.
        close(editor);
        QVERIFY2(savedRecord(tag) == stored, k.name);
        const std::vector<Json> entries = entriesOf("P1", tag);
        QCOMPARE(int(entries.size()), k.storedFirst ? 1 : 0);
        if (k.storedFirst) QCOMPARE(entries[0]["quantity"].get<double>(), 3.0);

        // The disk takes writes again: what the books keep is the same.
        faulty->setDiskFull(false);
        for (DataController* section : {static_cast<DataController*>(&Database::sellCTRL()),
                                        static_cast<DataController*>(&Database::productCTRL())}) {
            BooksStore* store = section->store();
            if (!store->hasUnsaved()) continue;
            auto settled = qCoro(store, &BooksStore::settled, std::chrono::seconds(30));
            store->retryNow();
            QVERIFY(await(std::move(settled)).has_value());
            QVERIFY(!store->hasUnsaved());
        }
        BooksRun::forget();
        BooksRun::registerControllers();
        await(Database::databaseInit(PersonsPages::kPhone));
        QVERIFY2(savedRecord(tag) == stored, k.name);
        QCOMPARE(int(entriesOf("P1", tag).size()), k.storedFirst ? 1 : 0);
    }
}

void AccBuySellTableTest::newSellInvoiceIsSavedUnderItsReservationAndReopens() {
    books.setPersons(Json::array({PersonsPages::person("PER1", 1, "علی", "رضایی")}));
    AccBuySellTableState* editor = open();
    InvoiceController* c = editor->controller();
    QVERIFY(c->tag != QLatin1String("TAB_1")); // the reservation's own tag
    QCOMPARE(editor->controllerTag, QStringLiteral("TAB_1"));
    editor->_onBuyerSelected(PersonsPages::byTag("PER1"));
    fillRow(editor, 0, "P1", QStringLiteral("۱۲"), QStringLiteral("1,500"));
    QCOMPARE(c->items[0].quantity, 12.0);
    QCOMPARE(c->items[0].price, 1500.0);
    QVERIFY(c->dirty());
    QCOMPARE(host.titles.last(), QStringLiteral("علی رضایی"));

    QVERIFY(ctrlS(editor, editor->rowView(0)->price));
    QVERIFY(!c->dirty());
    QVERIFY(!editor->saveButton()->isDirty());
    const Json list = saved();
    QCOMPARE(int(list.size()), 1);
    QCOMPARE(JsonFields::anyTextOf(list[0], "Tag"), c->tag);
    const QString id = JsonFields::anyTextOf(list[0], "ID");
    const std::vector<Json> entries = entriesOf("P1", c->tag);
    QCOMPARE(int(entries.size()), 1);
    QCOMPARE(entries[0]["quantity"].get<double>(), 12.0);

    // Saving again from the same editor keeps one record, its tag and number.
    editor->rowView(0)->note->setFocus();
    typeText(editor->rowView(0)->note, QStringLiteral("جعبه"));
    QVERIFY(c->dirty());
    QVERIFY(ctrlS(editor, editor->rowView(0)->note));
    QCOMPARE(int(saved().size()), 1);
    QCOMPARE(JsonFields::anyTextOf(saved()[0], "ID"), id);
    QCOMPARE(JsonFields::anyTextOf(saved()[0], "Tag"), c->tag);
    const QString tag = c->tag;
    close(editor);
    QCOMPARE(int(entriesOf("P1", tag).size()), 1);

    AccBuySellTableState* again = open("AccSell", saved()[0]);
    InvoiceController* d = again->controller();
    QCOMPARE(d->tag, tag);
    QCOMPARE(int(d->items.size()), 1);
    QCOMPARE(d->items[0].quantity, 12.0);
    QCOMPARE(d->items[0].price, 1500.0);
    QCOMPARE(d->items[0].note, QStringLiteral("جعبه"));
    QCOMPARE(d->buyerTag, QStringLiteral("PER1"));
    QVERIFY(!d->dirty());
    // Ctrl+S on a clean invoice does nothing.
    QSignalSpy answers(again, &AccBuySellTableState::saveAnswered);
    QTest::keyClick(again->rowView(0)->quantity, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QCOMPARE(answers.count(), 0);
}

void AccBuySellTableTest::saveRefusesAndKeepsTheInvoiceUnsaved() {
    const struct {
        const char* name;
        const char* mode;
        std::vector<const char*> units; // "" : a row without unit
        const char* caption;
    } cases[] = {
        {"a mode outside the accounting invoices", "Sell", {"IRT"}, "Error"},
        {"rows in two money units", "AccSell", {"IRT", "", "USD"}, nullptr},
    };
    for (const auto& k : cases) {
        AccBuySellTableState* editor = open(k.mode);
        InvoiceController* c = editor->controller();
        for (const char* unit : k.units) {
            InvoiceItem& row = c->addItem();
            row.currency = QString::fromLatin1(unit);
        }
        c->markDirty();
        const int before = int(saved().size());
        QVERIFY2(!await(editor->_save()), k.name);
        QVERIFY2(c->dirty(), k.name);
        QCOMPARE(int(saved().size()), before);
        const QString caption = k.caption ? QString::fromLatin1(k.caption) : mixedMoneyUnitCaption();
        QCOMPARE(PersonsPages::toastCaption(), caption);
        if (!k.caption) QVERIFY(PersonsPages::toastText().contains(QStringLiteral("ردیف 1، 2")) ||
                                PersonsPages::toastText().contains(QStringLiteral("ردیف 1")));
        close(editor);
    }
    // Rows without a unit do not count.
    AccBuySellTableState* editor = open();
    InvoiceController* c = editor->controller();
    c->addItem().currency = QStringLiteral("USD");
    c->addItem().currency = QString();
    c->markDirty();
    QVERIFY(await(editor->_save()));
}

void AccBuySellTableTest::aFailedWriteLeavesTheInvoiceUnsavedUntilFixed() {
    stopBooks();
    startBooks(true); // the books' files go through the double
    AccBuySellTableState* editor = open();
    InvoiceController* c = editor->controller();
    fillRow(editor, 0, "P1", QStringLiteral("3"), QStringLiteral("100"));
    const Json productBefore = product("P1");
    faulty->setDiskFull(true);
    QVERIFY(!ctrlS(editor, editor->rowView(0)->quantity));
    QVERIFY(c->dirty());
    QVERIFY(editor->saveButton()->isDirty());
    QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("فاکتور ذخیره نشد"));
    QVERIFY(!PersonsPages::toastText().isEmpty());
    QCOMPARE(product("P1"), productBefore); // no stock reconciled
    QVERIFY(host.unsaved.empty() || host.unsaved.back());

    faulty->setDiskFull(false);
    QVERIFY(ctrlS(editor, editor->rowView(0)->quantity));
    QVERIFY(!c->dirty());
    QCOMPARE(host.unsaved.back(), false);
    QCOMPARE(int(saved().size()), 1);
    close(editor);
}

void AccBuySellTableTest::twoSavesDuringOneWriteWriteOnce() {
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("2"), QStringLiteral("10"));
    int writes = 0;
    QObject::connect(&Database::sellCTRL(), &DataController::changed, editor, [&writes](const QString& key) {
        if (key == QLatin1String("AccSellFactorsList")) ++writes;
    });
    QSignalSpy answers(editor, &AccBuySellTableState::saveAnswered);
    QCoro::Task<bool> first = editor->_save();
    QCoro::Task<bool> second = editor->_save(); // while the first waits for its write
    QVERIFY(await(std::move(first)));
    QVERIFY(await(std::move(second)));
    QCOMPARE(writes, 1);
    QCOMPARE(answers.count(), 2);
    QCOMPARE(int(saved().size()), 1);
    close(editor);
}

void AccBuySellTableTest::anEditDuringTheWriteStaysUnsaved() {
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("2"), QStringLiteral("10"));
    InvoiceController* ctrl = editor->controller();
    QVERIFY(await(editor->_save())); // the number is confirmed: a save goes straight to its write
    QCoro::Task<bool> saving = editor->_save();
    ctrl->setVat(true, 9); // while the record is on its way to the books
    QVERIFY(await(std::move(saving)));
    QCOMPARE(saved()[0]["VatRate"], Json(10.0));
    QVERIFY(ctrl->dirty()); // the change is not in the books yet
    QVERIFY(await(editor->_save()));
    QVERIFY(!ctrl->dirty());
    QCOMPARE(saved()[0]["VatRate"], Json(9.0));
    close(editor);
}

void AccBuySellTableTest::closingReleasesOrPutsTheStockBack() {
    // A clean new tab gives its number back.
    AccBuySellTableState* first = open();
    const int number = first->controller()->number;
    close(first);
    AccBuySellTableState* next = open();
    QCOMPARE(next->controller()->number, number);

    // A new invoice dropped unsaved leaves no movement.
    fillRow(next, 0, "P1", QStringLiteral("5"), QStringLiteral("10"));
    const QString dropped = next->controller()->tag;
    QCOMPARE(int(entriesOf("P1", dropped).size()), 1);
    close(next);
    QCOMPARE(int(entriesOf("P1", dropped).size()), 0);

    // A saved one edited and dropped gets its saved rows back.
    AccBuySellTableState* kept = open();
    fillRow(kept, 0, "P2", QStringLiteral("12"), QStringLiteral("10"));
    QVERIFY(await(kept->_save()));
    const QString tag = kept->controller()->tag;
    retype(kept->rowView(0)->quantity, QStringLiteral("20"));
    settleStock(kept->controller());
    QCOMPARE(entriesOf("P2", tag)[0]["quantity"].get<double>(), 20.0);
    close(kept);
    QCOMPARE(int(entriesOf("P2", tag).size()), 1);
    QCOMPARE(entriesOf("P2", tag)[0]["quantity"].get<double>(), 12.0);
}

void AccBuySellTableTest::leavingAsksTheHost() {
    AccBuySellTableState* editor = open();
    // Clean: Escape asks the host, and nothing closes here.
    QTest::keyClick(editor->addButton(), Qt::Key_Escape);
    QCOMPARE(host.leaves.size(), std::size_t(1));
    QCOMPARE(host.leaves[0], AccInvoiceHost::Leave::clean);
    QVERIFY(books.nav->top() == editor);

    // Unsaved: the question first; "خیر" leaves without saving.
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("5"));
    QCoro::Task<void> leaving = editor->_handleBack();
    QCoreApplication::processEvents();
    auto* no = books.window->findChild<QPushButton*>(QStringLiteral("leaveNo"));
    QVERIFY(no);
    {
        // The question is asked once (in the body, not again as the title),
        // and the answers wear the dialog's buttons: "بله" filled in the accent.
        auto* shell = qobject_cast<AppDialogShell*>(AppDialogWindow::around(no)->card());
        QVERIFY(shell);
        auto* body = qobject_cast<QLabel*>(shell->body());
        QVERIFY(body && !body->text().isEmpty());
        QVERIFY(!shell->titleText()->text().contains(body->text()));
        auto* yes = books.window->findChild<QPushButton*>(QStringLiteral("leaveYes"));
        const QString accent = shell->accent().name(QColor::HexArgb);
        QVERIFY2(yes->styleSheet().contains(QStringLiteral("background: ") + accent), qPrintable(yes->styleSheet()));
        QVERIFY2(no->isFlat() && no->styleSheet().contains(QStringLiteral("color: ") + accent),
                 qPrintable(no->styleSheet()));
    }
    QTest::mouseClick(no, Qt::LeftButton);
    await(std::move(leaving));
    QCOMPARE(host.leaves.back(), AccInvoiceHost::Leave::discarded);
    QCOMPARE(int(saved().size()), 0);

    // "بله" with rows in two money units stays.
    editor->controller()->addItem().currency = QStringLiteral("USD");
    editor->controller()->items[0].currency = QStringLiteral("IRT");
    QCoro::Task<void> again = editor->_handleBack();
    QCoreApplication::processEvents();
    auto* yes = books.window->findChild<QPushButton*>(QStringLiteral("leaveYes"));
    QVERIFY(yes);
    QTest::mouseClick(yes, Qt::LeftButton);
    await(std::move(again));
    QCOMPARE(host.leaves.size(), std::size_t(2));
    QCOMPARE(PersonsPages::toastCaption(), mixedMoneyUnitCaption());

    QTest::keyClick(editor->addButton(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(host.pdfs, 1);
}

void AccBuySellTableTest::quantityTextsAndButtons() {
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
    InvoiceController* c = editor->controller();
    const struct {
        const char* typed;
        double quantity;
    } typed[] = {{"۱۲", 12}, {"1,500", 1500}, {"abc", 0}, {"٣.5", 3.5}};
    for (const auto& t : typed) {
        retype(editor->rowView(0)->quantity, QString::fromUtf8(t.typed));
        QCOMPARE(c->items[0].quantity, t.quantity);
    }
    const struct {
        const char* start;
        const char* button;
        double after;
        const char* text;
    } presses[] = {{"0.5", "minus", 0, "0"}, {"0", "minus", 0, "0"}, {"2", "plus", 3, "3"}, {"1", "minus", 0, "0"}};
    for (const auto& p : presses) {
        retype(editor->rowView(0)->quantity, QString::fromLatin1(p.start));
        settleStock(c);
        c->markClean();
        QPushButton* button = QString::fromLatin1(p.button) == QLatin1String("plus") ? editor->rowView(0)->plus
                                                                                    : editor->rowView(0)->minus;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(c->items[0].quantity, p.after);
        QCOMPARE(editor->rowView(0)->quantity->text(), QString::fromLatin1(p.text));
        // Minus at 0 changes nothing and does not recalculate.
        QCOMPARE(c->dirty(), !(QString::fromLatin1(p.start) == QLatin1String("0")));
        settleStock(c);
    }
}

void AccBuySellTableTest::removingARowKeepsTheOthersStock() {
    setProducts(Json::array({good("P1", "پیچ", 100), good("P2", "مهره", 1), good("P3", "واشر", 0)}));
    AccBuySellTableState* editor = open();
    InvoiceController* c = editor->controller();
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
    fillRow(editor, 1, "P2", QStringLiteral("4"), QStringLiteral("10"));
    fillRow(editor, 2, "P3", QStringLiteral("2"), QStringLiteral("10"));
    const std::optional<StockCheckResult> third = c->stockResultAt(2);
    QVERIFY(third && third->outOfStock);
    const QString removedTag = c->items[1].tag;
    int productWrites = 0;
    QObject::connect(&Database::productCTRL(), &DataController::changed, editor, [&productWrites](const QString& key) {
        if (key == QLatin1String("ProductsList")) ++productWrites;
    });
    auto written = qCoro(&Database::productCTRL(), &DataController::changed, std::chrono::seconds(60));
    editor->_removeItemAndCleanStock(1);
    QVERIFY(await(std::move(written)).has_value());
    QCoreApplication::processEvents();
    QCOMPARE(productWrites, 1);
    QCOMPARE(int(c->items.size()), 2);
    QCOMPARE(c->stockResultAt(1), third); // the old third row keeps its own result
    const Json p2 = product("P2");
    for (const Json& e : p2["Exchange"])
        QVERIFY(JsonFields::anyTextOf(e, "linkedTag") != removedTag);
    QCOMPARE(p2["Stock"].get<double>(), 1.0);
    QVERIFY(c->dirty());
    QCOMPARE(editor->rowCount(), 2);
    QCOMPARE(editor->rowView(1)->number->text(), QStringLiteral("۲"));
}

void AccBuySellTableTest::stockToastsShareOneMemory() {
    AccBuySellTableState* editor = open();
    InvoiceController* c = editor->controller();
    c->addItem();
    c->addItem();
    StockCheckResult out{true, false, 0, 0, QStringLiteral("پیچ"), QString()};
    StockCheckResult low{false, true, 2, 5, QStringLiteral("مهره"), QString()};
    StockCheckResult fine{false, false, 9, 0, QStringLiteral("مهره"), QString()};
    const struct {
        int row;
        std::optional<StockCheckResult> result;
        const char* caption; // nullptr: no new toast
    } steps[] = {
        {0, out, "موجودی ناکافی"}, {0, out, nullptr},          {1, out, nullptr},
        {0, fine, nullptr},        {0, out, "موجودی ناکافی"}, {1, low, "موجودی رو به اتمام"},
        {1, std::nullopt, nullptr}, {1, low, "موجودی رو به اتمام"},
    };
    int shown = 0;
    for (const auto& s : steps) {
        if (GlassToast* toast = GlassToast::current()) delete toast;
        c->stockResults[c->items[std::size_t(s.row)].tag] = s.result;
        editor->_maybeShowStockToast(s.row);
        if (s.caption) {
            QCOMPARE(PersonsPages::toastCaption(), QString::fromUtf8(s.caption));
            ++shown;
        } else {
            QVERIFY(!GlassToast::current());
        }
    }
    QCOMPARE(shown, 4);
    QVERIFY(PersonsPages::toastText().contains(QStringLiteral("(2 از 5 عدد)")));

    // Modes that bring goods in never warn.
    AccBuySellTableState* buy = open("AccBuy", std::nullopt, "TAB_2");
    buy->controller()->addItem();
    buy->controller()->stockResults[buy->controller()->items[0].tag] = out;
    if (GlassToast* toast = GlassToast::current()) delete toast;
    buy->_maybeShowStockToast(0);
    QVERIFY(!GlassToast::current());
}

void AccBuySellTableTest::tabFromTheLastPercentReachesTheAddButton() {
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
    fillRow(editor, 1, "P2", QStringLiteral("1"), QStringLiteral("10"));
    for (int row : {0, 1}) {
        auto* discount = qobject_cast<DiscountCell*>(editor->rowView(row)->discount);
        discount->percentField()->setFocus();
        QTest::keyClick(discount->percentField(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget() == editor->addButton(), row == 1);
    }
    // Tab or Shift+Tab in a note lands on the row's plus button.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        editor->rowView(0)->note->setFocus();
        QTest::keyClick(editor->rowView(0)->note, key);
        QCOMPARE(QApplication::focusWidget(), editor->rowView(0)->plus);
    }
}

void AccBuySellTableTest::noteAndTypedNameMarkTheInvoiceChanged() {
    books.setPersons(Json::array({PersonsPages::person("PER1", 1, "علی", "رضایی")}));
    AccBuySellTableState* editor = open();
    editor->_onBuyerSelected(PersonsPages::byTag("PER1"));
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
    QVERIFY(await(editor->_save()));
    InvoiceController* c = editor->controller();

    editor->rowView(0)->note->setFocus();
    typeText(editor->rowView(0)->note, QStringLiteral("آبی"));
    QVERIFY(c->dirty());
    QVERIFY(await(editor->_save()));
    QCOMPARE(JsonFields::anyTextOf(saved()[0]["Items"][0], "Note").isEmpty() &&
                 JsonFields::anyTextOf(saved()[0]["Items"][0], "note").isEmpty(),
             false);

    QLineEdit* name = editor->personField()->input();
    name->setFocus();
    typeText(name, QStringLiteral(" جان"));
    QVERIFY(c->dirty());
    QCOMPARE(c->buyerTag, QStringLiteral("PER1")); // still linked
    QVERIFY(await(editor->_save()));
    QCOMPARE(JsonFields::anyTextOf(saved()[0], "BuyerName"), QStringLiteral("علی رضایی جان"));
}

void AccBuySellTableTest::invoiceDateAndTime() {
    AccBuySellTableState* editor = open();
    InvoiceController* c = editor->controller();
    editor->_setInvoiceTime(14, 25, 36);
    c->markClean();
    const struct {
        const char* text;
        const char* date; // expected afterwards
        bool changes;
    } cases[] = {
        {"1404/13/01", "1404/12/10", false},
        {"۱۴۰۳/۰۵/۰۹", "1403/05/09", true},
        {"1403/5/9", "1403/05/09", false},
        {"1402/12/29", "1402/12/29", true},
    };
    for (const auto& k : cases) {
        c->markClean();
        editor->_setInvoiceDate(QString::fromUtf8(k.text));
        QCOMPARE(editor->dateText(), QString::fromLatin1(k.date));
        QCOMPARE(editor->timeText(), QStringLiteral("14:25:36"));
        QCOMPARE(c->dirty(), k.changes);
        QCOMPARE((*editor->inputs().data)["CreateDate"].get<qint64>() % 1000, 0);
    }
    // The time dialog starts at the clock and, closed untouched, changes nothing.
    const qint64 before = (*editor->inputs().data)["CreateDate"].get<qint64>();
    c->markClean();
    QCoro::Task<void> picking = editor->_pickTime();
    QCoreApplication::processEvents();
    auto* picker = books.window->findChild<QWidget*>(QStringLiteral("timePicker"));
    QVERIFY(picker);
    AppDialog::close(picker);
    await(std::move(picking));
    QCOMPARE((*editor->inputs().data)["CreateDate"].get<qint64>(), before);
    QVERIFY(!c->dirty());
}

void AccBuySellTableTest::totalsTakeTheirShareByWidth() {
    AccBuySellTableState* editor = open();
    for (int width : {1100, 1099}) {
        books.window->resize(width, 800);
        QCoreApplication::processEvents();
        QCOMPARE(editor->_totalsFlex(), width >= 1100 ? 3 : 5);
        const double share = double(editor->totalsPart()->width()) /
                             (editor->totalsPart()->width() + editor->paymentsPart()->width());
        QVERIFY2(std::abs(share - editor->_totalsFlex() / 12.0) < 0.05, qPrintable(QString::number(share)));
    }
    // Paying beyond the amount strikes the words through.
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("1000"));
    ReceiptEntry paid;
    paid.price = QStringLiteral("3000");
    editor->controller()->addVoucher(paid);
    QCoreApplication::processEvents();
    QVERIFY(editor->wordsLabel()->font().strikeOut());
    auto* last = editor->findChild<QLabel*>(QStringLiteral("amount6"));
    QVERIFY(last);
    QCOMPARE(last->text(), QStringLiteral("\u200E-۲,۰۰۰"));
}

void AccBuySellTableTest::priceListKeepsTheKeyboard() {
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("200"));
    InvoiceController* c = editor->controller();
    c->items[0].priceSuggestions = Json::parse(R"([{"Name": "عمده", "Amount": 100, "Currency": "IRT"},
        {"Name": "خرده", "Amount": 200, "Currency": "IRT", "IsDefault": true},
        {"Name": "دلاری", "Amount": 3, "Currency": "USD"}])");
    c->items[0].price = 200;
    c->items[0].priceText = QStringLiteral("200");
    editor->_addItem(); // redraws the rows with the suggestions
    QCoreApplication::processEvents();
    auto* cell = qobject_cast<PriceCellWithSuggestions*>(editor->rowView(0)->priceCell);
    QVERIFY(cell);
    QLineEdit* field = cell->field();
    field->setFocus();
    QTest::mouseClick(cell->arrow(), Qt::LeftButton);
    qDebug() << "DBG" << cell->isVisible() << cell->arrow()->isVisible() << QApplication::focusWidget();
    QVERIFY(cell->isOpen());
    QCOMPARE(cell->highlighted(), 1);
    QCOMPARE(QApplication::focusWidget(), field); // the list never takes the keyboard
    QVERIFY(!cell->overlay()->isWindow());
    QTest::keyClick(field, Qt::Key_Down);
    QCOMPARE(cell->highlighted(), 2);
    // A click on an entry applies it; its money unit becomes the row's.
    QTest::mouseClick(cell->entries().at(2), Qt::LeftButton);
    QVERIFY(!cell->isOpen());
    QCOMPARE(c->items[0].price, 3.0);
    QCOMPARE(c->items[0].currency, QStringLiteral("USD"));
    QCOMPARE(field->text(), QStringLiteral("3"));

    // A press beside the field and the list closes it.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down);
    QVERIFY(cell->isOpen());
    QTest::mousePress(editor->rowView(0)->total, Qt::LeftButton);
    QTest::mouseRelease(editor->rowView(0)->total, Qt::LeftButton);
    QVERIFY(!cell->isOpen());

    // Tab with the list open moves on and the list closes.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Up);
    QVERIFY(cell->isOpen());
    QTest::keyClick(field, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != field);
    QVERIFY(!cell->isOpen());

    // A dialog opened over the editor closes the list.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down);
    QVERIFY(cell->isOpen());
    QCoro::Task<void> help = AccBuySellTable::showShortcutsHelp(editor, QStringLiteral("AccSell"));
    QCoreApplication::processEvents();
    QVERIFY(!cell->isOpen());
    for (auto* button : books.window->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("بستن") && button->isVisible()) QTest::mouseClick(button, Qt::LeftButton);
    await(std::move(help));
    // Escape on a closed list reaches the editor.
    host.leaves.clear();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(host.leaves.size(), std::size_t(0)); // unsaved: the question is open instead
}

void AccBuySellTableTest::tabThenShiftTabReturnsFromEveryControl() {
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
    fillRow(editor, 1, "P2", QStringLiteral("1"), QStringLiteral("10"));
    const std::vector<QWidget*> controls = RtlTraversalPolicy::candidates(editor);
    QVERIFY(controls.size() > 10);
    for (QWidget* control : controls) {
        control->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        if (QApplication::focusWidget() != control) continue;
        QVERIFY(RtlTraversalPolicy::move(editor, control, true));
        QWidget* after = QApplication::focusWidget();
        QVERIFY(RtlTraversalPolicy::move(editor, after, false));
        QCOMPARE(QApplication::focusWidget(), control);
    }
    // Inside a row Tab goes right to left: the product search, then the
    // quantity's plus button further left on the same line.
    const QRect plus(editor->rowView(0)->plus->mapTo(editor, QPoint(0, 0)), editor->rowView(0)->plus->size());
    const QRect price(editor->rowView(0)->price->mapTo(editor, QPoint(0, 0)), editor->rowView(0)->price->size());
    QVERIFY(plus.center().x() > price.center().x());
}

namespace {
// Builds one row the way a narrow layout would, from the editor's members.
class NarrowLayoutDouble final : public QWidget {
  public:
    NarrowLayoutDouble(AccInvoicePhoneMembers& members, int index) {
        auto* column = new QVBoxLayout(this);
        for (QWidget* cell : {members.phoneProductCell(index), members.phoneQuantityCell(index),
                              members.phoneUnitCell(index), members.phonePriceCell(index),
                              members.phoneDiscountCell(index)})
            if (cell) column->addWidget(cell);
    }
};
} // namespace

void AccBuySellTableTest::narrowLayoutDoubleUsesTheHostMembers() {
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
    AccInvoicePhoneMembers& members = *editor;
    QVERIFY(!members.phoneQuantityCell(5));
    auto* narrow = new NarrowLayoutDouble(members, 0);
    books.nav->push(narrow);
    QCoreApplication::processEvents();
    auto* quantity = narrow->findChild<QLineEdit*>(QStringLiteral("quantity"));
    QVERIFY(quantity);
    retype(quantity, QStringLiteral("7"));
    QCOMPARE(editor->controller()->items[0].quantity, 7.0);
    QCOMPARE(editor->controller()->items[0].totalPrice, 70.0);
    QVERIFY(!members.phoneRowHasWarehouse(0)); // the central warehouse alone
    members.phoneExportPdf();
    QCOMPARE(host.pdfs, 1);
    settleStock(editor->controller());
    members.phoneRemoveItem(0);
    QCOMPARE(int(editor->controller()->items.size()), 0);
    books.nav->pop();
}

namespace {
template <typename T> T* shown(QWidget* window, const char* name) {
    for (T* w : window->findChildren<T*>(QString::fromLatin1(name)))
        if (w->isVisible()) return w;
    return nullptr;
}
void choose(QComboBox* combo, const QString& tag) {
    const int index = combo->findData(tag);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}
} // namespace

void AccBuySellTableTest::expencesThroughTheirDialogs() {
    await(Database::expenceCTRL().write(QStringLiteral("ExpencesGroups"), Json::parse(R"({
      "C1": {"Name": "حمل", "Items": [{"Tag": "T1", "Name": "باربری"}, {"Tag": "T2", "Name": "پیک"}]},
      "C2": {"Name": "", "Items": [{"Tag": "T3", "Name": "بسته بندی"}]}})")));
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("1000"));
    InvoiceController* c = editor->controller();
    const struct {
        const char* name;
        const char* category;
        const char* type;
        const char* amount;
        const char* expectedName; // nullptr: refused with the type error
        double expectedAmount;
    } cases[] = {
        {"category and type", "C1", "T1", "250000", "حمل - باربری", 250000},
        {"nameless category", "C2", "T3", "۱۲۰", "بسته بندی", 120},
        {"empty amount", "C1", "T2", "", "حمل - پیک", 0},
        {"category chosen again clears the type", "C1", nullptr, "10", nullptr, 0},
    };
    int added = 0;
    for (const auto& k : cases) {
        c->markClean();
        QCoro::Task<bool> picking = editor->_showExpencePicker();
        QCoreApplication::processEvents();
        auto* category = shown<QComboBox>(books.window, "expenceCategory");
        QVERIFY2(category, k.name);
        choose(shown<QComboBox>(books.window, "expenceType"), QStringLiteral("T1"));
        choose(category, QString::fromLatin1(k.category));
        if (k.type) choose(shown<QComboBox>(books.window, "expenceType"), QString::fromLatin1(k.type));
        typeText(shown<QLineEdit>(books.window, "expenceAmount"), QString::fromUtf8(k.amount));
        QTest::mouseClick(shown<QPushButton>(books.window, "expenceSubmit"), Qt::LeftButton);
        if (!k.expectedName) {
            QCoreApplication::processEvents();
            QCOMPARE(shown<QLabel>(books.window, "expenceError")->text(), QStringLiteral("نوع هزینه را انتخاب کنید."));
            QTest::mouseClick(shown<QPushButton>(books.window, "expenceCancel"), Qt::LeftButton);
            QVERIFY(!await(std::move(picking)));
            QVERIFY(!c->dirty());
            continue;
        }
        QVERIFY2(await(std::move(picking)), k.name);
        ++added;
        const Json& e = c->expences[std::size_t(added - 1)];
        QCOMPARE(JsonFields::anyTextOf(e, "Name"), QString::fromUtf8(k.expectedName));
        QCOMPARE(e["Amount"].get<double>(), k.expectedAmount);
        QVERIFY(c->dirty());
    }
    QCOMPARE(c->factorFinalAmount(), 1000.0 + 250000 + 120);
    QCOMPARE(editor->findChild<QPushButton*>(QStringLiteral("label3"))->text(), QStringLiteral("+ هزینه‌ها (3)"));

    // The manager deletes at once; the totals follow.
    QCoro::Task<void> managing = editor->_showExpenceManager();
    QCoreApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(shown<QPushButton>(books.window, "expenceRemove0"), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    QVERIFY(shown<QLabel>(books.window, "expenceSum")->text().contains(QStringLiteral(": ۰ ")));
    QTest::mouseClick(shown<QPushButton>(books.window, "expenceClose"), Qt::LeftButton);
    await(std::move(managing));
    QCOMPARE(editor->findChild<QPushButton*>(QStringLiteral("label3"))->text(), QStringLiteral("+ هزینه‌ها"));

    // No catalogue: the picker explains and adds nothing.
    await(Database::expenceCTRL().write(QStringLiteral("ExpencesGroups"), Json::object()));
    QCoro::Task<bool> empty = editor->_showExpencePicker();
    QCoreApplication::processEvents();
    QTest::mouseClick(shown<QPushButton>(books.window, "expenceOk"), Qt::LeftButton);
    QVERIFY(!await(std::move(empty)));
    QVERIFY(c->expences.empty());
}

void AccBuySellTableTest::theExpenseDialogsButtonsDrawNoGreyBox_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The buttons of «هزینه‌های فاکتور» and of its «افزودن هزینه به فاکتور»
// picker are either filled in the accent or draw no box of their own: the
// style's plain button is a grey box, in the dark theme a grey square on
// the dark card.
void AccBuySellTableTest::theExpenseDialogsButtonsDrawNoGreyBox() {
    QFETCH(bool, dark);
    await(Database::expenceCTRL().write(QStringLiteral("ExpencesGroups"), Json::parse(R"({
      "C1": {"Name": "حمل", "Items": [{"Tag": "T1", "Name": "باربری"}]}})")));
    AppTheme::setDarkMode(dark);
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("1000"));
    editor->controller()->addExpence(QStringLiteral("حمل - باربری"), QStringLiteral("T1"), 500);
    QStringList boxes;
    const auto look = [&](const char* name) {
        auto* button = shown<QPushButton>(books.window, name);
        if (!button) {
            boxes << QString::fromLatin1(name) + QStringLiteral(" not shown");
            return;
        }
        const QColor inside = ThemeContrast::paintedAt(button, QPoint(5, button->height() / 2));
        const QColor around = ThemeContrast::paintedAt(button, QPoint(button->width() / 2, -3));
        if (inside != around && inside.hsvSaturation() < 60)
            boxes << QStringLiteral("%1: %2 on %3").arg(QString::fromLatin1(name), inside.name(), around.name());
    };
    QCoro::Task<void> managing = editor->_showExpenceManager();
    QCoreApplication::processEvents();
    for (const char* name : {"expenceClose", "expenceAdd", "expenceEdit0", "expenceRemove0"}) look(name);
    QTest::mouseClick(shown<QPushButton>(books.window, "expenceAdd"), Qt::LeftButton);
    QCoreApplication::processEvents();
    for (const char* name : {"expenceCancel", "expenceSubmit"}) look(name);
    QTest::mouseClick(shown<QPushButton>(books.window, "expenceCancel"), Qt::LeftButton);
    QCoreApplication::processEvents();
    QTest::mouseClick(shown<QPushButton>(books.window, "expenceClose"), Qt::LeftButton);
    await(std::move(managing));
    AppTheme::setDarkMode(false);
    QCOMPARE(boxes, QStringList());
}

void AccBuySellTableTest::readOnlyBooksRefuseTheSave() {
    books.useServer();
    setProducts(Json::array({good("P1", "پیچ")}));
    AccBuySellTableState* editor = open();
    InvoiceController* c = editor->controller();
    fillRow(editor, 0, "P1", QStringLiteral("2"), QStringLiteral("100"));
    auto* backend = dynamic_cast<PostgresBackend*>(Database::sellCTRL().store()->backend().get());
    QVERIFY(backend);
    backend->setReadOnly(true);
    BooksStore::onReadOnlyWrite = [](const QString&, const QString&) {};
    QVERIFY(!await(editor->_save()));
    QVERIFY(c->dirty());
    QCOMPARE(int(saved().size()), 0);
    QCOMPARE(PersonsPages::toastCaption(), QStringLiteral("فاکتور ذخیره نشد"));
    backend->setReadOnly(false);
    QVERIFY(await(editor->_save()));
    QVERIFY(!c->dirty());
    QCOMPARE(int(saved().size()), 1);
}

void AccBuySellTableTest::warehousePickersAndContactChips() {
    Json person = PersonsPages::person("PER2", 2, "سارا");
    person["Mobiles"] = Json::array({"0912 111", "0935 222"});
    books.setPersons(Json::array({person, PersonsPages::person("PER3", 3, "بی", "تلفن")}));
    setProducts(Json::array({good("P1", "پیچ"), Json::object({{"Tag", "S1"}, {"Name", "نصب"}, {"Type", "service"},
                                                               {"Unit", "NOUNIT"}, {"Exchange", Json::array()}})}));
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
    fillRow(editor, 1, "S1", QStringLiteral("1"), QStringLiteral("10"));
    QVERIFY(!editor->_showWarehousePicker());
    QVERIFY(!editor->rowView(0)->findChild<QPushButton*>(QStringLiteral("rowWarehouse")));
    QVERIFY(editor->warehouseCombo()->parentWidget()->isHidden());
    await(WarehouseService::saveWarehouse(Json::object({{"Tag", "WH2"}, {"Name", "انبار دوم"}, {"ID", 2}, {"IsActive", true}})));
    AccBuySellTableState* second = open("AccSell", std::nullopt, "TAB_2");
    fillRow(second, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
    fillRow(second, 1, "S1", QStringLiteral("1"), QStringLiteral("10"));
    QVERIFY(second->_showWarehousePicker());
    QVERIFY(second->rowView(0)->findChild<QPushButton*>(QStringLiteral("rowWarehouse")));
    QVERIFY(!second->rowView(1)->findChild<QPushButton*>(QStringLiteral("rowWarehouse"))); // a service
    QVERIFY(!second->warehouseCombo()->parentWidget()->isHidden());

    // Choosing a person fills the first number and offers both as chips.
    second->_onBuyerSelected(PersonsPages::byTag("PER2"));
    QCOMPARE(second->phoneField()->text(), QStringLiteral("0912 111"));
    auto* chips = second->findChild<ContactChoiceChips*>(QStringLiteral("phoneChips"));
    QVERIFY(chips);
    QCOMPARE(chips->chips().size(), 2);
    second->controller()->markClean();
    QTest::mouseClick(chips->chips().at(1), Qt::LeftButton);
    QCOMPARE(second->phoneField()->text(), QStringLiteral("0912 111 - 0935 222"));
    QVERIFY(second->controller()->dirty());
    second->_onBuyerSelected(PersonsPages::byTag("PER3"));
    QCOMPARE(second->phoneField()->text(), QString());
    QCOMPARE(second->addressField()->text(), QString());
    QCOMPARE(chips->chips().size(), 0);
}

void AccBuySellTableTest::rowMenuRemovesTheRow() {
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
    fillRow(editor, 1, "P2", QStringLiteral("2"), QStringLiteral("10"));
    const QString kept = editor->controller()->items[1].tag;
    QMenu* menu = editor->_showContextMenu(QPoint(10, 10), 0);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("حذف"));
    menu->actions()[0]->trigger();
    QCOMPARE(int(editor->controller()->items.size()), 1);
    QCOMPARE(editor->controller()->items[0].tag, kept);
    QCOMPARE(editor->rowCount(), 1);
    settleStock(editor->controller());
    // Dismissed: nothing changes.
    QPointer<QMenu> again = editor->_showContextMenu(QPoint(10, 10), 0);
    again->close();
    QCOMPARE(int(editor->controller()->items.size()), 1);
    // A menu left open while an earlier row goes still removes its own row,
    // not the one that moved to its place.
    fillRow(editor, 1, "P3", QStringLiteral("3"), QStringLiteral("10"));
    const QString first = editor->controller()->items[0].tag;
    QMenu* open = editor->_showContextMenu(QPoint(10, 10), 1);
    editor->_removeItemAndCleanStock(0);
    settleStock(editor->controller());
    QCOMPARE(int(editor->controller()->items.size()), 1);
    QVERIFY(editor->controller()->items[0].tag != first);
    open->actions()[0]->trigger();
    QCOMPARE(int(editor->controller()->items.size()), 0);
    settleStock(editor->controller());
    // A menu whose row went first removes nothing.
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
    fillRow(editor, 1, "P2", QStringLiteral("2"), QStringLiteral("10"));
    QMenu* stale = editor->_showContextMenu(QPoint(10, 10), 1);
    editor->_removeItemAndCleanStock(1);
    settleStock(editor->controller());
    stale->actions()[0]->trigger();
    QCOMPARE(int(editor->controller()->items.size()), 1);
    settleStock(editor->controller());
}

void AccBuySellTableTest::factorStyleTakesTheNearestFace() {
    const struct {
        int weight;
        QFont::Weight face;
    } cases[] = {{300, QFont::Light}, {350, QFont::Normal}, {400, QFont::Normal}, {500, QFont::Medium},
                 {600, QFont::Bold},  {700, QFont::Bold},   {100, QFont::Light}, {900, QFont::Bold}};
    for (const auto& c : cases) {
        const QFont font = AccBuySellTableState::_factorStyle(12.5, c.weight);
        QCOMPARE(font.weight(), c.face);
        QCOMPARE(font.pixelSize(), 13);
        QCOMPARE(font.family(), AppFonts::persianFaNum()); // the figures in Persian digits
    }
}

void AccBuySellTableTest::seededInvoiceTellsItsTitleAfterTheFirstFrame() {
    AccBuySellTable in;
    in.mode = QStringLiteral("AccSell");
    in.data = std::make_shared<Json>(Json::object({{"Tag", "TAB_S"}}));
    in.seed = Json::object({{"BuyerName", "پیش فاکتور مریم"}, {"Items", Json::array()}});
    auto* editor = new AccBuySellTableState(in, &host);
    books.nav->push(editor);
    await(editor->whenOpen());
    QCoreApplication::processEvents();
    QCOMPARE(host.titles, QStringList{QStringLiteral("پیش فاکتور مریم")});
}

void AccBuySellTableTest::arrowKeysFollowTheScreen() {
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
    fillRow(editor, 1, "P2", QStringLiteral("1"), QStringLiteral("10"));
    QPushButton* plus0 = editor->rowView(0)->plus;
    QPushButton* plus1 = editor->rowView(1)->plus;
    // Right goes where Tab goes, Left where Shift+Tab goes (buttons do
    // not use the arrows themselves).
    for (const auto& [key, forward] : {std::pair{Qt::Key_Right, true}, std::pair{Qt::Key_Left, false}}) {
        plus0->setFocus();
        QVERIFY(RtlTraversalPolicy::move(editor, plus0, forward));
        QWidget* expected = QApplication::focusWidget();
        plus0->setFocus();
        QTest::keyClick(plus0, key);
        QCOMPARE(QApplication::focusWidget(), expected);
    }
    // Down and Up reach the nearest control on another line below or above.
    auto centreY = [editor](QWidget* w) { return w->mapTo(editor, w->rect().center()).y(); };
    plus0->setFocus();
    QTest::keyClick(plus0, Qt::Key_Down);
    QWidget* below = QApplication::focusWidget();
    QVERIFY(centreY(below) > centreY(plus0) + 10);
    plus1->setFocus();
    QTest::keyClick(plus1, Qt::Key_Up);
    QVERIFY(centreY(QApplication::focusWidget()) < centreY(plus1) - 10);
}

void AccBuySellTableTest::totalsControlsOpenTheirDialogs() {
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("2"), QStringLiteral("1000"));
    InvoiceController* c = editor->controller();
    auto label = [editor](int line) { return editor->findChild<QPushButton*>(QStringLiteral("label%1").arg(line)); };
    // The discount line: a confirmed 10 % adds the invoice discount line.
    QTest::mouseClick(label(1), Qt::LeftButton);
    QCoreApplication::processEvents();
    auto* discount = openDialog<FactorDiscountDialog>();
    QVERIFY(discount);
    discount->setPercent(10);
    QTest::mouseClick(discount->confirmButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(c->lastTimeDiscount, 200.0);
    QCOMPARE(label(1)->text(), QStringLiteral("تخفیف کالاها"));
    QCOMPARE(editor->findChild<QLabel*>(QStringLiteral("label2"))->text(), QStringLiteral("تخفیف فاکتور"));
    QCOMPARE(editor->findChild<QLabel*>(QStringLiteral("amount2"))->text(), QStringLiteral("۲۰۰"));
    // The VAT line opens the VAT dialog; dismissed, nothing changes.
    QTest::mouseClick(label(3), Qt::LeftButton);
    QCoreApplication::processEvents();
    auto* vat = openDialog<FactorVatDialog>();
    QVERIFY(vat);
    AppDialog::close(vat);
    QCoreApplication::processEvents();
    QVERIFY(!c->vatEnabled);
    QCOMPARE(label(3)->text(), QStringLiteral("+ مالیات"));
    // The description switch is an edit of the invoice.
    c->markClean();
    auto* toggle = editor->findChild<QPushButton*>(QStringLiteral("descriptionToggle"));
    QCOMPARE(toggle->text(), QStringLiteral("غیرفعال"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(toggle->text(), QStringLiteral("فعال"));
    QVERIFY(c->description);
    QVERIFY(c->dirty());
}

// Opening a saved invoice and choosing a person write tags to the developer
// log, never the phones, addresses or bank numbers they hold.
void AccBuySellTableTest::theLogNamesTagsNotPersonalDetails() {
    Json person = PersonsPages::person("PER9", 9, "رضا", "کاظمی");
    person["Mobiles"] = Json::array({"09127778899"});
    person["Addresses"] = Json::array({"خیابان آزادی ۱۲"});
    person["BankAccounts"] = Json::array({Json::object({{"Card", "6037991122334455"}})});
    books.setPersons(Json::array({person}));
    QStringList lines;
    const DevLog::Sink previous = DevLog::installSink([&](const QString& line) { lines << line; });
    AccBuySellTableState* editor = open();
    editor->_onBuyerSelected(PersonsPages::byTag("PER9"));
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
    QVERIFY(await(editor->_save()));
    const Json record = saved()[0];
    close(editor);
    AccBuySellTableState* reopened = open("AccSell", record);
    QVERIFY(reopened->controller());
    DevLog::installSink(previous);
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY(all.contains(QStringLiteral("PER9")));
    QVERIFY(all.contains(JsonFields::anyTextOf(record, "Tag")));
    for (const char* secret : {"09127778899", "6037991122334455", "آزادی"})
        QVERIFY2(!all.contains(QString::fromUtf8(secret)), secret);
}

void AccBuySellTableTest::aNumberTakenElsewhereMovesOnTheFirstSaveOnly() {
    const struct {
        const char* name;
        bool server; // claimed on the server, else saved on local books
    } cases[] = {{"claimed on the server", true}, {"saved on local books by another editor", false}};
    for (const auto& k : cases) {
        stopBooks();
        startBooks();
        if (k.server) books.useServer();
        setProducts(Json::array({good("P1", "پیچ")}));
        const auto takeElsewhere = [this, &k](int number) {
            const std::string other = "SEL_OTHER_" + std::to_string(number);
            if (k.server) {
                books.server->claims[PersonsPages::kPhone]["AccSellInvoices"][number] =
                    QString::fromStdString(other);
                return;
            }
            Json list = saved();
            list.push_back(Json::object({{"Tag", other}, {"ID", number}}));
            await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), std::move(list)));
        };
        AccBuySellTableState* editor = open();
        InvoiceController* c = editor->controller();
        QCOMPARE(c->number, 1);
        fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
        takeElsewhere(1);
        QVERIFY2(await(editor->_save()), k.name);
        QCOMPARE(c->number, 2);
        QCOMPARE((*savedRecord(c->tag))["ID"].get<int>(), 2);
        QCOMPARE(PersonsPages::toastCaption(), InvoiceController::numberMovedTexts(2, 1).first);
        // The header shows the number saved, as the list does.
        QCOMPARE(labelText(editor, "number"), QStringLiteral("۲"));
        // A saved invoice is never renumbered: the next save checks nothing.
        takeElsewhere(2);
        if (GlassToast* toast = GlassToast::current()) delete toast;
        retype(editor->rowView(0)->quantity, QStringLiteral("3"));
        settleStock(c);
        QVERIFY(await(editor->_save()));
        QCOMPARE(c->number, 2);
        QCOMPARE((*savedRecord(c->tag))["ID"].get<int>(), 2);
        QVERIFY(!GlassToast::current());
    }
}

void AccBuySellTableTest::theWheelLeavesTheWarehouseAlone_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("buy") << QStringLiteral("AccBuy");
    QTest::newRow("sale return") << QStringLiteral("AccSellReturn");
}

// A real wheel over «ورود به» while the caret is in the phone field: the
// warehouse (and with it every row's) stays, the caret too.
void AccBuySellTableTest::theWheelLeavesTheWarehouseAlone() {
    QFETCH(QString, mode);
    await(WarehouseService::saveWarehouse(Json::object({{"Tag", "WH2"}, {"Name", "انبار دوم"}, {"ID", 2}, {"IsActive", true}})));
    AccBuySellTableState* editor = open(qPrintable(mode));
    QComboBox* warehouse = editor->warehouseCombo();
    QVERIFY(warehouse->isVisible());
    QLineEdit* phone = editor->phoneField();
    phone->setFocus();
    QTRY_VERIFY(phone->hasFocus());
    const QString before = warehouse->currentText();
    QVERIFY(WindowWheel::bringIntoView(warehouse));
    for (const int notches : {-1, 1, -1})
        QVERIFY(WindowWheel::turnOver(warehouse, notches));
    QCOMPARE(warehouse->currentText(), before);
    QVERIFY(phone->hasFocus());
}

QTEST_MAIN(AccBuySellTableTest)
#include "AccBuySellTableTest.moc"
