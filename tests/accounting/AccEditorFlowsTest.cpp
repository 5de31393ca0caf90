// The accounting invoice editor through its real widgets over books in a
// temporary folder: an editor that goes while its invoice opens, the
// invoice's vouchers, return rows from a reference invoice, the row menu by
// long press, the row warehouse pickers, the totals' amounts and the logo.
#include "AccEditorPages.h"
#include "WorkspaceTestKit.h"
#include "accounting/AccountBalances.h"
#include "accounting/ui/AccountStatusCard.h"
#include "accounting/ui/ReturnSourceDialogs.h"
#include "accounting/ui/ShrinkingLabel.h"
#include "accounts/AccountConfig.h"
#include "accounts/ui/AccountSearchMenu.h"
#include "core/BusinessLogo.h"
#include "core/ControllerRegistry.h"
#include "core/MainController.h"
#include "inventory/WarehouseService.h"
#include "invoice/InvoiceManager.h"
#include "invoice/ui/FactorDialogs.h"
#include "rates/CurrencyConverter.h"
#include "support/AnimationClock.h"
#include "widgets/AppDialog.h"
#include "widgets/AppDialogWindow.h"
#include "widgets/IRTimePicker.h"
#include "widgets/LoopingWheel.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include "invoice/ui/PersonSearchField.h"
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

using namespace AccEditor;

class AccEditorFlowsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { startBooks(); }
    void cleanup() { stopBooks(); }

    void anEditorMayGoWhileItsInvoiceOpens();
    void vouchersOfTheInvoiceThroughItsDialog();
    void theAccountStatusCardFollowsEveryEdit();
    void moneyOfTheInvoiceReachesTheChosenAccount();
    void returnRowsComeFromTheReferenceInvoice();
    void aReturnedUnitCreditsWhatItWasCharged();
    void aHeldPressOpensTheRowMenu();
    void rowWarehousePickerShowsTheStockOfEachWarehouse();
    void totalsAmountsShrinkToFitTheirCell();
    void timeDialogWheelsSetTheTimeAtOnce();
    void headerDrawsTheBusinessLogo();
    void ctrlSSavesAfterTabFromTheQuantity_data();
    void ctrlSSavesAfterTabFromTheQuantity();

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
        QList<QPointer<AppDialogWindow>> dialogs;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<AppDialogWindow*>(w)) dialogs << d;
        for (const QPointer<AppDialogWindow>& d : dialogs)
            delete d.data();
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
    // Runs `act` and waits for the editor's next save answer.
    template <typename Act> static bool answerAfter(AccBuySellTableState* editor, Act act) {
        auto answered = qCoro(editor, &AccBuySellTableState::saveAnswered, std::chrono::seconds(60));
        act();
        const std::optional<bool> answer = await(std::move(answered));
        return answer.value_or(false);
    }
    // What the person owes after every saved invoice and voucher.
    static double owed(const char* personTag) {
        Accounting::OpenInvoice later;
        later.mode = QStringLiteral("AccSell");
        later.personTag = QString::fromLatin1(personTag);
        later.moneyUnit = QStringLiteral("IRT");
        later.createDate = Clock::current().nowMillis() + 400LL * 24 * 3600 * 1000;
        CurrencyConverter converter(QStringLiteral("IRT"));
        return Accounting::_computeAccountBalances(later, converter, Clock::current().nowMillis()).before;
    }
    static Json receipts() { return Database::transferCTRL().get(QStringLiteral("ReceiptList")); }
    static Json storedSell(const QString& tag) {
        for (const Json& record : saved())
            if (JsonFields::anyTextOf(record, "Tag") == tag) return record;
        return Json();
    }
    static QByteArray figures(const Accounting::Balances& b) {
        return QByteArray::number(b.before, 'f', 0) + " / " + QByteArray::number(b.after, 'f', 0);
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
        bool dropEditor; // else its controller goes
    } cases[] = {
        {"new invoice, editor deleted", false, true},
        {"saved invoice, editor deleted", true, true},
        {"new invoice, controller removed", false, false},
        {"saved invoice, controller removed", true, false},
    };
    for (const auto& c : cases) {
        // An expired reservation makes the opening write, so it waits.
        const Json stale =
            Json::object({{"tag", "SEL_OLD"}, {"number", 3}, {"createdAt", "2020-01-01T10:00:00.000"}});
        await(Database::sellCTRL().store()->write(QStringLiteral("AccSellInvoices"),
                                                  Json::object({{"SEL_OLD", stale}})));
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
        QVERIFY2(reservations().empty(),
                 (QString::fromLatin1(c.name) + QString::fromStdString(reservations().dump())).toUtf8());
        QCOMPARE(saved(), Json::array({savedRecord}));
        QVERIFY2(InvoiceController::openInvoiceTags().empty(), c.name);
    }
    // The next new invoice takes the first free number.
    AccBuySellTableState* next = open();
    QCOMPARE(next->controller()->number, 1);
    close(next);
}

void AccEditorFlowsTest::vouchersOfTheInvoiceThroughItsDialog() {
    books.setPersons(Json::array({PersonsPages::person("PER1", 1, "علی", "رضایی")}));
    AccBuySellTableState* editor = open();
    InvoiceController* c = editor->controller();
    // No person: a toast for the shortcut and the button alike, no dialog.
    for (int way = 0; way < 2; ++way) {
        if (GlassToast* toast = GlassToast::current()) delete toast;
        if (way == 0)
            QTest::keyClick(editor->addButton(), Qt::Key_T, Qt::ControlModifier);
        else
            QTest::mouseClick(editor->voucherButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(PersonsPages::toastText(), QStringLiteral("طرف حساب مشخص نیست"));
        QVERIFY(!openDialog<FactorVoucherDialog>());
    }

    editor->_onBuyerSelected(PersonsPages::byTag("PER1"));
    fillRow(editor, 0, "P1", QStringLiteral("2"), QStringLiteral("1000"));
    // Ctrl+T, 500 in cash: stored at once, linked, and the invoice saved.
    QVERIFY(answerAfter(editor, [&] {
        QTest::keyClick(editor->rowView(0)->price, Qt::Key_T, Qt::ControlModifier);
        FactorVoucherDialog* dialog = openDialog<FactorVoucherDialog>();
        QVERIFY(dialog);
        typeText(dialog->priceField(), QStringLiteral("500"));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    }));
    QCOMPARE(int(receipts().size()), 1);
    const Json record = receipts()[0];
    QCOMPARE(record["ID"], Json(1));
    QCOMPARE(record["hasInvoice"], Json(true));
    QCOMPARE(JsonFields::anyTextOf(record, "invoiceTag"), c->tag);
    QCOMPARE(record["invoiceID"], Json(c->number));
    QCOMPARE(JsonFields::anyTextOf(record, "transferMode"), QStringLiteral("Receipt"));
    QCOMPARE(JsonFields::anyTextOf(record, "price"), QStringLiteral("500"));
    QCOMPARE(JsonFields::anyTextOf(record, "personTag"), QStringLiteral("PER1"));
    QVERIFY(!record.contains("accountTag"));
    QVERIFY(!c->dirty());
    QCOMPARE(int(c->vouchers.size()), 1);
    const Json stored = saved()[0];
    QCOMPARE(int(stored["Vouchers"].size()), 1);
    QCOMPARE(stored["Vouchers"][0]["voucherTag"], record["voucherTag"]);
    // Its money counts once: 2 x 1000 less the receipt.
    QCOMPARE(owed("PER1"), 1500.0);
    QVERIFY(editor->findChild<QPushButton*>(QStringLiteral("voucherLine0")));

    // Editing it from its line: the record follows, the invoice waits for
    // its save.
    auto* line = editor->findChild<QPushButton*>(QStringLiteral("voucherLine0"));
    QTest::mouseClick(line, Qt::LeftButton);
    FactorVoucherDialog* dialog = openDialog<FactorVoucherDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->priceField()->text(), QStringLiteral("500"));
    retype(dialog->priceField(), QStringLiteral("700"));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    waitFor(c, &InvoiceController::vouchersChanged);
    QCOMPARE(int(receipts().size()), 1);
    QCOMPARE(JsonFields::anyTextOf(receipts()[0], "price"), QStringLiteral("700"));
    QCOMPARE(receipts()[0]["voucherTag"], record["voucherTag"]);
    QVERIFY(receipts()[0].contains("UpdatedAt"));
    QVERIFY(c->dirty());
    QCOMPARE(JsonFields::anyTextOf(saved()[0]["Vouchers"][0], "price"), QStringLiteral("500"));
    QVERIFY(answerAfter(editor,
                        [&] { QTest::keyClick(editor->rowView(0)->price, Qt::Key_S, Qt::ControlModifier); }));
    QCOMPARE(JsonFields::anyTextOf(saved()[0]["Vouchers"][0], "price"), QStringLiteral("700"));
    QCOMPARE(owed("PER1"), 1300.0);

    // Deleting it from its line, confirmed: the record goes and the invoice
    // is saved without it.
    QVERIFY(answerAfter(editor, [&] {
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("voucherLine0")), Qt::LeftButton);
        FactorVoucherDialog* d = openDialog<FactorVoucherDialog>();
        QVERIFY(d);
        QTest::mouseClick(d->deleteButton(), Qt::LeftButton);
        AppDialogWindow* question = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* dw = qobject_cast<AppDialogWindow*>(w);
                dw && dw->isVisible() && dw != AppDialogWindow::around(d))
                question = dw;
        QVERIFY(question);
        QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
    }));
    QCOMPARE(int(receipts().size()), 0);
    QCOMPARE(int(saved()[0]["Vouchers"].size()), 0);
    QVERIFY(c->vouchers.empty());
    QCOMPARE(owed("PER1"), 2000.0);
    QVERIFY(!editor->findChild<QPushButton*>(QStringLiteral("voucherLine0")));
    close(editor);
}

// A sell invoice of 1 x 4,400,000 to a person owing 2,000,000, new or saved
// and opened again, then one edit: the card shows what the same invoice
// shows once saved and opened again, its own vouchers counted once.
void AccEditorFlowsTest::theAccountStatusCardFollowsEveryEdit() {
    enum class Edit { receipt, none, quantity, discount, vat };
    const struct {
        const char* name;
        Edit edit;
        double after;
    } edits[] = {
        {"a cash receipt of 1,000,000", Edit::receipt, 5'400'000},
        {"no receipt", Edit::none, 6'400'000},
        {"the quantity raised to 2", Edit::quantity, 10'800'000},
        {"an invoice discount of 1,000,000", Edit::discount, 5'400'000},
        {"VAT at 10%", Edit::vat, 6'840'000},
    };
    // One person per case, so no case's invoice enters another's balance.
    static const char* const people[] = {"PER1", "PER2", "PER3", "PER4", "PER5",
                                         "PER6", "PER7", "PER8", "PER9", "PER10"};
    Json persons = Json::array();
    for (int i = 0; i < 10; ++i) {
        Json person = PersonsPages::person(people[i], i + 1, "مشتری", people[i]);
        person["StartBalance"] = 2000000;
        persons.push_back(person);
    }
    books.setPersons(persons);
    const Accounting::Balances none{};
    int next = 0;
    for (const bool savedFirst : {false, true})
        for (const auto& e : edits) {
            const QByteArray what = QByteArray(savedFirst ? "saved invoice, " : "new invoice, ") + e.name;
            const char* personTag = people[next++];
            const QByteArray tab = "TAB_" + QByteArray::number(next);
            AccBuySellTableState* editor = open("AccSell", std::nullopt, tab.constData());
            editor->_onBuyerSelected(PersonsPages::byTag(personTag));
            fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("4400000"));
            if (savedFirst) {
                QVERIFY2(await(editor->_save()), what);
                const Json record = storedSell(editor->controller()->tag);
                close(editor);
                editor = open("AccSell", record);
            }
            InvoiceController* c = editor->controller();
            switch (e.edit) {
            case Edit::receipt:
                QVERIFY2(answerAfter(editor,
                                     [&] {
                                         QTest::mouseClick(editor->voucherButton(), Qt::LeftButton);
                                         FactorVoucherDialog* dialog = openDialog<FactorVoucherDialog>();
                                         QVERIFY(dialog);
                                         typeText(dialog->priceField(), QStringLiteral("1000000"));
                                         QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
                                     }),
                         what);
                break;
            case Edit::none:
                break;
            case Edit::quantity:
                retype(editor->rowView(0)->quantity, QStringLiteral("2"));
                settleStock(c);
                break;
            case Edit::discount: {
                editor->_showLastTimeDiscountDialog();
                QCoreApplication::processEvents();
                auto* dialog = openDialog<FactorDiscountDialog>();
                QVERIFY2(dialog, what);
                retype(dialog->amountField(), QStringLiteral("1000000"));
                QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
                QCoreApplication::processEvents();
                break;
            }
            case Edit::vat: {
                editor->_editVat();
                QCoreApplication::processEvents();
                auto* dialog = openDialog<FactorVatDialog>();
                QVERIFY2(dialog, what);
                dialog->chooseRate(10);
                QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
                QCoreApplication::processEvents();
                break;
            }
            }
            const Accounting::Balances expected{.after = e.after, .before = 2'000'000};
            auto* card = editor->findChild<AccountStatusCard*>();
            QVERIFY2(card, what);
            const Accounting::Balances shown = card->shown();
            QVERIFY2(shown == expected, what + ": shown " + figures(shown));

            // Saved, closed and opened again: the same figures.
            if (c->dirty()) QVERIFY2(await(editor->_save()), what);
            const Json record = storedSell(c->tag);
            QVERIFY2(!record.is_null(), what);
            close(editor);
            AccBuySellTableState* reopened = open("AccSell", record);
            const Accounting::Balances again =
                reopened->findChild<AccountStatusCard*>() ? reopened->findChild<AccountStatusCard*>()->shown() : none;
            QVERIFY2(again == shown, what + ": reopened " + figures(again) + ", while edited " + figures(shown));
            close(reopened);
        }
}

// Cash received on an invoice and given a cash box in its voucher dialog
// reaches that box; editing the voucher on the invoice moves the money,
// deleting it takes the money away.
void AccEditorFlowsTest::moneyOfTheInvoiceReachesTheChosenAccount() {
    books.setPersons(Json::array({PersonsPages::person("PER1", 1, "علی", "رضایی")}));
    auto account = [](const char* tag, const char* name, const char* currency) {
        return Json::object({{"Tag", tag}, {"ID", 1}, {"Name", name}, {"Currency", currency},
                             {"OpeningBalance", 0}, {"Movements", Json::array()}});
    };
    QVERIFY(await(AccountConfig::sandogh().persist(Json::array({account("CSH_A", "صندوق الف", "IRT"),
                                                                account("CSH_USD", "صندوق دلار", "USD"),
                                                                account("CSH_B", "صندوق ب", "IRT")})))
                .isStored());
    QVERIFY(await(AccountConfig::banks().persist(Json::array({account("BNK_1", "ملت", "IRT")}))).isStored());
    auto balance = [](const char* tag) {
        return AccountConfig::accountBalance(*AccountConfig::findAccountByTag(QString::fromLatin1(tag)));
    };
    AccBuySellTableState* editor = open();
    InvoiceController* c = editor->controller();
    editor->_onBuyerSelected(PersonsPages::byTag("PER1"));
    fillRow(editor, 0, "P1", QStringLiteral("2"), QStringLiteral("1000"));

    // Cash offers the boxes of the invoice's money unit, a transfer the
    // banks, a cheque none; the choice is left empty until made.
    QVERIFY(answerAfter(editor, [&] {
        QTest::mouseClick(editor->voucherButton(), Qt::LeftButton);
        FactorVoucherDialog* dialog = openDialog<FactorVoucherDialog>();
        QVERIFY(dialog && dialog->accountPicker());
        QVERIFY(dialog->accountRow()->isVisible());
        QCOMPARE(dialog->accountCaption()->text(), QStringLiteral("صندوق مقصد"));
        QCOMPARE(dialog->accountPicker()->entries().size(), 2);
        QVERIFY(dialog->accountTag().isEmpty());
        dialog->setType(QStringLiteral("Transfer"));
        QCOMPARE(dialog->accountCaption()->text(), QStringLiteral("بانک مقصد (حساب ما)"));
        QCOMPARE(dialog->accountPicker()->entries().size(), 1);
        dialog->setType(QStringLiteral("Check"));
        QVERIFY(!dialog->accountRow()->isVisible());
        dialog->setType(QStringLiteral("Cash"));
        typeText(dialog->priceField(), QStringLiteral("500"));
        // Picked from the picker's own menu.
        Q_EMIT dialog->accountPicker()->completer()->activated(dialog->accountPicker()->entries().at(0));
        QCOMPARE(dialog->accountTag(), QStringLiteral("CSH_A"));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    }));
    QCOMPARE(int(receipts().size()), 1);
    QCOMPARE(JsonFields::anyTextOf(receipts()[0], "accountTag"), QStringLiteral("CSH_A"));
    QCOMPARE(balance("CSH_A"), 500.0);

    // Edited from its line: the dialog starts at its box; another box and
    // amount take the money there.
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("voucherLine0")), Qt::LeftButton);
    FactorVoucherDialog* dialog = openDialog<FactorVoucherDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->accountTag(), QStringLiteral("CSH_A"));
    QCOMPARE(dialog->accountPicker()->field()->text(), dialog->accountPicker()->entries().at(0));
    retype(dialog->priceField(), QStringLiteral("700"));
    Q_EMIT dialog->accountPicker()->completer()->activated(dialog->accountPicker()->entries().at(1));
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    waitFor(c, &InvoiceController::vouchersChanged);
    QCOMPARE(JsonFields::anyTextOf(receipts()[0], "accountTag"), QStringLiteral("CSH_B"));
    QCOMPARE(balance("CSH_A"), 0.0);
    QCOMPARE(balance("CSH_B"), 700.0);

    // Deleted from its line: the money leaves the box.
    QVERIFY(answerAfter(editor, [&] {
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("voucherLine0")), Qt::LeftButton);
        FactorVoucherDialog* d = openDialog<FactorVoucherDialog>();
        QVERIFY(d);
        QTest::mouseClick(d->deleteButton(), Qt::LeftButton);
        AppDialogWindow* question = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* dw = qobject_cast<AppDialogWindow*>(w);
                dw && dw->isVisible() && dw != AppDialogWindow::around(d))
                question = dw;
        QVERIFY(question);
        QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
    }));
    QVERIFY(receipts().empty());
    QCOMPARE(balance("CSH_B"), 0.0);
    close(editor);
}

void AccEditorFlowsTest::returnRowsComeFromTheReferenceInvoice() {
    books.setPersons(Json::array({PersonsPages::person("PER1", 1, "علی", "رضایی")}));
    const Json r1 = Json::object({{"Tag", "R1"},
                                  {"Product", "پیچ"},
                                  {"ProductTag", "P1"},
                                  {"Unit", "PCS"},
                                  {"Price", 100},
                                  {"Quantity", 5}});
    const Json r2 = Json::object(
        {{"Tag", "R2"}, {"Product", "مهره"}, {"ProductTag", "P2"}, {"Price", 50}, {"Quantity", 3}});
    await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"),
                                     Json::array({Json::object({{"Tag", "SEL_1"},
                                                                {"ID", 1},
                                                                {"BuyerTag", "PER1"},
                                                                {"BuyerName", "علی رضایی"},
                                                                {"BuyerPhone", "0912"},
                                                                {"VatEnabled", true},
                                                                {"VatRate", 9},
                                                                {"CreateDate", 5},
                                                                {"FinalValue", 650},
                                                                {"Items", Json::array({r1, r2})}})})));
    // A saved return already took 2 of R1.
    const Json earlier = Json::object({{"Tag", "X1"}, {"SourceItemTag", "R1"}, {"Quantity", 2}});
    await(Database::sellCTRL().write(
        QStringLiteral("AccSellReturnFactorsList"),
        Json::array({Json::object({{"Tag", "SRT_OLD"}, {"ID", 1}, {"Items", Json::array({earlier})}})})));

    AccBuySellTableState* sell = open();
    QVERIFY(!sell->returnSourceButton());
    close(sell);
    AccBuySellTableState* editor = open("AccSellReturn");
    InvoiceController* c = editor->controller();
    QVERIFY(editor->returnSourceButton() && editor->returnSourceButton()->isVisible());
    QVERIFY(editor->returnSourceButton()->x() < editor->addButton()->x()); // to its left
    // The button asks for the reference invoice; cancelling changes nothing.
    QTest::mouseClick(editor->returnSourceButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    auto* references = openDialog<Accounting::SourceInvoiceBody>();
    QVERIFY(references);
    QCOMPARE(references->entries()->count(), 1);
    PersonsPages::click(AppDialogWindow::around(references), QStringLiteral("cancel"));
    QCoreApplication::processEvents();
    QVERIFY(c->originalInvoiceTag.isEmpty() && c->buyerTag.isEmpty() && editor->rowCount() == 0);

    // Chosen: person, VAT and reference come along; 4 asked of R1 gives the
    // 3 still returnable, 1 of R2.
    QCoro::Task<void> picking = editor->_pickReturnSource();
    QCoreApplication::processEvents();
    references = openDialog<Accounting::SourceInvoiceBody>();
    QVERIFY(references);
    Q_EMIT references->entries()->itemClicked(references->entries()->item(0));
    QCoreApplication::processEvents();
    QCOMPARE(c->originalInvoiceTag, QStringLiteral("SEL_1"));
    QCOMPARE(c->originalInvoiceId, 1);
    QCOMPARE(c->buyerTag, QStringLiteral("PER1"));
    QCOMPARE(editor->phoneField()->text(), QStringLiteral("0912"));
    // The reference's person shows as linked, never as an unpicked name.
    auto* buyer = editor->findChild<PersonSearchField*>(QStringLiteral("person"));
    QVERIFY(buyer && buyer->isPicked() && !buyer->inError() && !buyer->hint()->isVisibleTo(buyer));
    QVERIFY(c->vatEnabled);
    QCOMPARE(c->vatRate, 9.0);
    QCOMPARE(host.titles.last(), QStringLiteral("علی رضایی"));
    auto* rows = openDialog<Accounting::SourceItemsBody>();
    QVERIFY(rows);
    QCOMPARE(rows->status(0)->text(), QStringLiteral("قابل برگشت: 3 از 5"));
    rows->tick(0)->setChecked(true);
    rows->quantityField(0)->setText(QStringLiteral("۴"));
    rows->tick(1)->setChecked(true);
    rows->quantityField(1)->setText(QStringLiteral("1"));
    PersonsPages::click(AppDialogWindow::around(rows), QStringLiteral("add"));
    await(std::move(picking));
    settleStock(c);
    QCOMPARE(editor->rowCount(), 2);
    QCOMPARE(c->items[0].sourceInvoiceTag, QStringLiteral("SEL_1"));
    QCOMPARE(c->items[0].sourceItemTag, QStringLiteral("R1"));
    QCOMPARE(c->items[0].quantity, 3.0);
    QCOMPARE(c->items[0].price, 100.0);
    QCOMPARE(c->items[1].sourceItemTag, QStringLiteral("R2"));
    QCOMPARE(c->items[1].quantity, 1.0);
    QCOMPARE(c->items[1].unit, QStringLiteral("عدد"));
    QVERIFY(c->dirty());
    // Holding the focus, as it does once the rows are added, the button
    // keeps its whole label.
    QAbstractButton* fromReference = editor->returnSourceButton();
    fromReference->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    QVERIFY(fromReference->hasFocus());
    // What the label needs in the focused look (a button keeps the size hint
    // it first worked out).
    QStyleOptionButton look;
    look.initFrom(fromReference);
    look.text = fromReference->text();
    const QSize needed = fromReference->style()->sizeFromContents(
        QStyle::CT_PushButton, &look, look.fontMetrics.size(Qt::TextShowMnemonic, look.text), fromReference);
    QVERIFY2(fromReference->width() >= needed.width(),
             qPrintable(QStringLiteral("%1 of %2").arg(fromReference->width()).arg(needed.width())));

    // Raised in the cell beyond what is left: the save refuses, naming the row.
    retype(editor->rowView(0)->quantity, QStringLiteral("4"));
    settleStock(c);
    QVERIFY(!answerAfter(
        editor, [&] { QTest::keyClick(editor->rowView(0)->quantity, Qt::Key_S, Qt::ControlModifier); }));
    QVERIFY(PersonsPages::toastText().contains(QStringLiteral("پیچ")));
    retype(editor->rowView(0)->quantity, QStringLiteral("3"));
    settleStock(c);
    QVERIFY(answerAfter(
        editor, [&] { QTest::keyClick(editor->rowView(0)->quantity, Qt::Key_S, Qt::ControlModifier); }));
    const Json stored = saved("AccSellReturnFactorsList");
    QCOMPARE(int(stored.size()), 2);
    QCOMPARE(JsonFields::anyTextOf(stored[1], "OriginalInvoiceTag"), QStringLiteral("SEL_1"));
    QCOMPARE(JsonFields::anyTextOf(stored[1]["Items"][0], "SourceItemTag"), QStringLiteral("R1"));

    // Nothing of R1 is left now: its tick stays off; cancelling adds nothing.
    QCoro::Task<void> again = editor->_pickReturnSource();
    QCoreApplication::processEvents();
    Q_EMIT openDialog<Accounting::SourceInvoiceBody>()->entries()->itemClicked(
        openDialog<Accounting::SourceInvoiceBody>()->entries()->item(0));
    QCoreApplication::processEvents();
    rows = openDialog<Accounting::SourceItemsBody>();
    QVERIFY(rows);
    QCOMPARE(rows->status(0)->text(), QStringLiteral("قبلاً به طور کامل برگشت داده شده"));
    QVERIFY(!rows->tick(0)->isEnabled());
    PersonsPages::click(AppDialogWindow::around(rows), QStringLiteral("cancel"));
    await(std::move(again));
    QCOMPARE(editor->rowCount(), 2);
    close(editor);
}

// 3 x 1,250,000 + 500,000 sold with 250,000 off the invoice and 10 % VAT:
// one unit returned from that invoice takes its share of the discount and
// credits the 1,294,118 it was charged, not 1,375,000.
void AccEditorFlowsTest::aReturnedUnitCreditsWhatItWasCharged() {
    books.setPersons(Json::array({PersonsPages::person("PER1", 1, "علی", "رضایی")}));
    const Json rows = Json::array(
        {Json::object({{"Tag", "R1"}, {"Product", "پیچ"}, {"ProductTag", "P1"}, {"Price", 1250000}, {"Quantity", 3}}),
         Json::object({{"Tag", "R2"}, {"Product", "مهره"}, {"ProductTag", "P2"}, {"Price", 500000}, {"Quantity", 1}})});
    await(Database::sellCTRL().write(
        QStringLiteral("AccSellFactorsList"),
        Json::array({Json::object({{"Tag", "SEL_1"}, {"ID", 1}, {"BuyerTag", "PER1"}, {"BuyerName", "علی رضایی"},
                                   {"LastTimeDiscount", 250000}, {"VatEnabled", true}, {"VatRate", 10},
                                   {"TaxValue", 400000}, {"FinalValue", 4400000}, {"CreateDate", 5},
                                   {"Items", rows}})})));
    AccBuySellTableState* editor = open("AccSellReturn");
    InvoiceController* c = editor->controller();
    QCoro::Task<void> picking = editor->_pickReturnSource();
    QCoreApplication::processEvents();
    auto* references = openDialog<Accounting::SourceInvoiceBody>();
    QVERIFY(references);
    Q_EMIT references->entries()->itemClicked(references->entries()->item(0));
    QCoreApplication::processEvents();
    auto* picker = openDialog<Accounting::SourceItemsBody>();
    QVERIFY(picker);
    picker->tick(0)->setChecked(true);
    picker->quantityField(0)->setText(QStringLiteral("1"));
    PersonsPages::click(AppDialogWindow::around(picker), QStringLiteral("add"));
    await(std::move(picking));
    settleStock(c);
    QCOMPARE(editor->rowCount(), 1);
    QCOMPARE(c->lastTimeDiscount, 73529.0);
    QCOMPARE(c->vatAmount(), 117647.0);
    QCOMPARE(c->factorFinalAmount(), 1294118.0);
    QVERIFY(answerAfter(editor, [&] { QTest::keyClick(editor->rowView(0)->quantity, Qt::Key_S, Qt::ControlModifier); }));
    const Json stored = saved("AccSellReturnFactorsList");
    QCOMPARE(int(stored.size()), 1);
    QCOMPARE(JsonFields::numberOf(stored[0], "FinalValue"), 1294118.0);
    QCOMPARE(JsonFields::numberOf(stored[0], "LastTimeDiscount"), 73529.0);
    close(editor);
}

void AccEditorFlowsTest::aHeldPressOpensTheRowMenu() {
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("10"));
    fillRow(editor, 1, "P2", QStringLiteral("1"), QStringLiteral("10"));
    fillRow(editor, 2, "P3", QStringLiteral("1"), QStringLiteral("10"));
    const struct {
        const char* name;
        int row;
        Qt::MouseButton button;
        bool held; // else released before the time
        QStringList left;
    } cases[] = {
        {"primary held", 2, Qt::LeftButton, true, {"P1", "P2"}},
        {"secondary held", 1, Qt::RightButton, true, {"P1"}},
        {"released early", 0, Qt::LeftButton, false, {"P1"}},
    };
    for (const auto& c : cases) {
        QLabel* number = editor->rowView(c.row)->number;
        QTest::mousePress(number, c.button, {}, number->rect().center());
        QTimer* timer = editor->longPressTimer();
        QVERIFY2(timer, c.name);
        QCOMPARE(timer->interval(), AccBuySellTableState::longPressMs);
        if (!c.held) QTest::mouseRelease(number, c.button, {}, number->rect().center());
        // The time runs out: the test stands in for the clock.
        if (timer->isActive()) {
            QTimerEvent expired(timer->timerId());
            QCoreApplication::sendEvent(timer, &expired);
        }
        QList<QMenu*> menus;
        for (QMenu* menu : editor->findChildren<QMenu*>(QStringLiteral("rowMenu")))
            if (menu->isVisible()) menus << menu;
        QCOMPARE(menus.size(), c.held ? 1 : 0);
        if (c.held) {
            QTest::mouseRelease(number, c.button, {}, number->rect().center());
            menus[0]->actions().at(0)->trigger();
            menus[0]->close();
            settleStock(editor->controller());
            QCoreApplication::processEvents();
        }
        QStringList left;
        for (const InvoiceItem& item : editor->controller()->items)
            left << item.productTag;
        QCOMPARE(left, c.left);
        QCOMPARE(editor->rowCount(), int(c.left.size()));
    }
    close(editor);
}

void AccEditorFlowsTest::rowWarehousePickerShowsTheStockOfEachWarehouse() {
    await(WarehouseService::saveWarehouse(
        Json::object({{"Tag", "WH2"}, {"Name", "انبار دوم"}, {"ID", 2}, {"IsActive", true}})));
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("2"), QStringLiteral("10"));
    InvoiceController* c = editor->controller();
    auto picker = [&] {
        return editor->rowView(0)->findChild<RowWarehouseButton*>(QStringLiteral("rowWarehouse"));
    };
    QVERIFY(picker());
    QVERIFY(!picker()->expanded() && !picker()->stockLabel());
    QCOMPARE(picker()->toolTip(), QStringLiteral("انبار این ردیف"));
    const QString central = WarehouseService::warehouseName(Json("WHS_CENTRAL"));
    QCOMPARE(picker()->nameLabel()->text(), central);
    // The compact form is as wide as it needs: the name is not squeezed.
    QVERIFY(picker()->nameLabel()->width() >=
            picker()->nameLabel()->fontMetrics().horizontalAdvance(central));

    // The narrow layout's expanded form fills its line with the stock there.
    std::unique_ptr<QWidget> wide(editor->phoneRowWarehousePicker(0));
    auto* expanded = qobject_cast<RowWarehouseButton*>(wide.get());
    QVERIFY(expanded && expanded->expanded());
    QCOMPARE(expanded->stockLabel()->text(), QStringLiteral("موجودی 98"));
    QCOMPARE(expanded->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QVERIFY(expanded->minimumHeight() > picker()->minimumHeight());

    // The menu: every warehouse with the product's stock in it, the row's checked.
    const struct {
        const char* choose;
        const char* rowWarehouse; // stored on the row
        const char* centralStock;
        const char* secondStock;
    } steps[] = {
        {"WH2", "WH2", "98", "0"},
        {"WHS_CENTRAL", "", "100", "-2"},
    };
    for (const auto& step : steps) {
        QMenu* menu = picker()->showMenu();
        QCOMPARE(menu->actions().size(), 2);
        // The name and the stock apart, in words: no tab for the menu to
        // draw the stock straight against the name with.
        QCOMPARE(menu->actions()[0]->text(),
                 central + QStringLiteral(" — موجودی ") + QString::fromLatin1(step.centralStock));
        QCOMPARE(menu->actions()[1]->text(),
                 QStringLiteral("انبار دوم — موجودی ") + QString::fromLatin1(step.secondStock));
        for (QAction* action : menu->actions())
            if (action->data().toString() == QLatin1String(step.choose)) action->trigger();
        menu->close();
        settleStock(c);
        QCoreApplication::processEvents();
        QCOMPARE(c->items[0].warehouse, QString::fromLatin1(step.rowWarehouse));
    }
    QCOMPARE(picker()->nameLabel()->text(), central);
    close(editor);
}

void AccEditorFlowsTest::totalsAmountsShrinkToFitTheirCell() {
    const QString whole = QStringLiteral("999,999,999,999,000");
    QFont font = AccBuySellTableState::_factorStyle(13, 700);
    font.setPixelSize(13);
    const int wide = QFontMetrics(font).horizontalAdvance(whole);
    font.setPixelSize(10);
    const int at10 = QFontMetrics(font).horizontalAdvance(whole);
    const struct {
        const char* name;
        int width;
        int size;
        bool cut;
    } cases[] = {
        {"room to spare", wide + 20, 13, false},
        {"just room", wide, 13, false},
        {"a size smaller fits", at10, 10, false},
        {"too narrow at the least size", 20, 8, true},
    };
    for (const auto& c : cases) {
        const ShrinkingLabel::Fit fit =
            ShrinkingLabel::fit(whole, AccBuySellTableState::_factorStyle(13, 700), c.width, 13, 8);
        QCOMPARE(fit.pixelSize, c.size);
        QCOMPARE(fit.text == whole, !c.cut);
        if (c.cut) QVERIFY2(fit.text.endsWith(QStringLiteral("…")), c.name);
    }

    // In the editor: an amount too wide for its cell at 13 px stays whole.
    AccBuySellTableState* editor = open();
    fillRow(editor, 0, "P1", QStringLiteral("1000000"), QStringLiteral("999,999,999,999"));
    QCoreApplication::processEvents();
    const QList<ShrinkingLabel*> amounts = editor->totalsPart()->findChildren<ShrinkingLabel*>();
    ShrinkingLabel* longest = nullptr;
    for (ShrinkingLabel* label : amounts)
        if (label->objectName().startsWith(QLatin1String("amount")) &&
            (!longest || label->text().size() > longest->text().size()))
            longest = label;
    QVERIFY(longest);
    for (int width : {1400, 1100, 800}) {
        books.window->resize(width, 800);
        QCoreApplication::processEvents();
        const ShrinkingLabel::Fit shown = longest->shown();
        QFont drawn = longest->font();
        drawn.setPixelSize(shown.pixelSize);
        QVERIFY(shown.pixelSize >= 8 && shown.pixelSize <= 13);
        QVERIFY(QFontMetrics(drawn).horizontalAdvance(shown.text) <= longest->contentsRect().width());
        if (shown.text != longest->text()) QCOMPARE(shown.pixelSize, 8);
        // At 1100 px the totals take 3/12 of the width: smaller, still whole.
        if (width == 1100) QVERIFY(shown.pixelSize < 13 && shown.text == longest->text());
    }
    books.window->resize(1100, 800);
    close(editor);
}

void AccEditorFlowsTest::timeDialogWheelsSetTheTimeAtOnce() {
    AnimationClock animations;
    AccBuySellTableState* editor = open();
    InvoiceController* c = editor->controller();
    editor->_setInvoiceDate(QStringLiteral("1403/05/09"));
    editor->_setInvoiceTime(14, 25, 36);
    c->markClean();
    QCoro::Task<void> picking = editor->_pickTime();
    QCoreApplication::processEvents();
    auto* picker = books.window->findChild<IRTimePicker*>(QStringLiteral("timePicker"));
    QVERIFY(picker);
    // The wheels start at the clock (10:00:00); each turn sets the time at once.
    const QPoint centre = picker->hourWheel()->rect().center();
    QWheelEvent roll(centre, picker->hourWheel()->mapToGlobal(QPointF(centre)), {}, QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(picker->hourWheel(), &roll);
    animations.advance(LoopingWheel::kSettleMs + 40);
    QCOMPARE(editor->timeText(), QStringLiteral("11:00:00"));
    QCOMPARE(editor->dateText(), QStringLiteral("1403/05/09"));
    QVERIFY(c->dirty());
    QTest::keyClick(picker->minuteWheel(), Qt::Key_Down);
    animations.advance(LoopingWheel::kSettleMs + 40);
    QCOMPARE(editor->timeText(), QStringLiteral("11:01:00"));
    QCOMPARE(editor->findChild<QLabel*>(QStringLiteral("time"))->text(), QStringLiteral("ساعت: ۱۱:۰۱:۰۰"));
    // Closing keeps the last change.
    AppDialog::close(picker);
    await(std::move(picking));
    QCOMPARE(editor->timeText(), QStringLiteral("11:01:00"));
    QCOMPARE(editor->dateText(), QStringLiteral("1403/05/09"));
    QCOMPARE((*editor->inputs().data)["CreateDate"].get<qint64>() % 1000, 0);
    close(editor);
}

void AccEditorFlowsTest::headerDrawsTheBusinessLogo() {
    // No logo: the orange text.
    AccBuySellTableState* plain = open();
    auto* logo = plain->findChild<QLabel*>(QStringLiteral("logo"));
    QVERIFY(logo);
    QCOMPARE(logo->text(), QStringLiteral("بدون\nلوگو"));
    QVERIFY(logo->pixmap().isNull());
    close(plain);

    // A red 200 x 100 drawing in the logo folder: drawn 60 high.
    QVERIFY(QDir().mkpath(BusinessLogo::folder()));
    QFile file(BusinessLogo::target());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
               "<rect width='200' height='100' fill='#FF0000'/></svg>");
    file.close();
    await(Database::mainCTRL().writeSetting(QStringLiteral("logoPath"),
                                            Json(BusinessLogo::target().toStdString())));
    AccBuySellTableState* editor = open();
    logo = editor->findChild<QLabel*>(QStringLiteral("logo"));
    QVERIFY(logo);
    QVERIFY(logo->text().isEmpty());
    const QImage drawn = logo->pixmap().toImage();
    QCOMPARE(drawn.size(), QSize(120, 60));
    QCOMPARE(QColor(drawn.pixel(60, 30)), QColor(0xFF, 0, 0));
    close(editor);

    // A file that is not a drawing: the text again.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a drawing");
    file.close();
    AccBuySellTableState* broken = open();
    QCOMPARE(broken->findChild<QLabel*>(QStringLiteral("logo"))->text(), QStringLiteral("بدون\nلوگو"));
    close(broken);
}

void AccEditorFlowsTest::ctrlSSavesAfterTabFromTheQuantity_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("listKey");
    QTest::addColumn<bool>("fromWarehouse"); // the header's warehouse box holds the focus
    QTest::newRow("sell") << "AccSell" << "AccSellFactorsList" << false;
    QTest::newRow("sell return") << "AccSellReturn" << "AccSellReturnFactorsList" << false;
    QTest::newRow("buy return") << "AccBuyReturn" << "AccBuyReturnFactorsList" << false;
    QTest::newRow("sell, from the warehouse box") << "AccSell" << "AccSellFactorsList" << true;
}

void AccEditorFlowsTest::ctrlSSavesAfterTabFromTheQuantity() {
    QFETCH(QString, mode);
    QFETCH(QString, listKey);
    QFETCH(bool, fromWarehouse);
    if (fromWarehouse)
        await(WarehouseService::saveWarehouse(
            Json::object({{"Tag", "WH2"}, {"Name", "انبار دوم"}, {"ID", 2}, {"IsActive", true}})));
    AccBuySellTableState* editor = open(mode.toLatin1().constData());
    fillRow(editor, 0, "P1", QStringLiteral("1"), QStringLiteral("100"));
    QLineEdit* quantity = editor->rowView(0)->quantity;
    quantity->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    WorkspaceTestKit::typeHere(QStringLiteral("2"));
    WorkspaceTestKit::press(Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != quantity);
    if (fromWarehouse) {
        auto* box = editor->findChild<QComboBox*>(QStringLiteral("warehouse"));
        QVERIFY(box && box->isVisible());
        box->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), box);
    }
    QVERIFY(answerAfter(editor, [] { WorkspaceTestKit::press(Qt::Key_S, Qt::ControlModifier); }));
    const Json stored = mode.startsWith(QLatin1String("AccBuy")) ? Database::buyCTRL().get(listKey)
                                                                   : Database::sellCTRL().get(listKey);
    QCOMPARE(int(stored.size()), 1);
    close(editor);
}

QTEST_MAIN(AccEditorFlowsTest)
#include "AccEditorFlowsTest.moc"
