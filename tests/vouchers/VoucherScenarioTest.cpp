// A sell invoice settled by a cash and a cheque voucher, taken through the
// voucher pages step by step over books in a temporary folder. After every
// step, and again after the books are opened anew, the books agree with
// themselves: balances, movement references, invoice copies and amounts,
// stock, and the person's balance as worked out by hand.
#include "../accounts/AccountScreens.h"
#include "invoice/InvoiceController.h"
#include "products/ProductRecord.h"
#include "rates/CurrencyConverter.h"
#include "core/JsonFields.h"
#include "invoice/ui/PersonSearchField.h"
#include "reports/PersonBalances.h"
#include "support/TypeText.h"
#include "accounting/InvoiceDeletion.h"
#include "vouchers/VoucherBooks.h"
#include "vouchers/ui/CheckbookList.h"
#include "vouchers/ui/NewTransfer.h"
#include "vouchers/ui/TransfersList.h"
#include "widgets/AppFonts.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest>
#include <set>

class VoucherScenarioTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { AppFonts::load(); }
    void init() { screens = std::make_unique<AccountScreens>(); }
    void cleanup() { screens.reset(); }
    void aSettledInvoiceThroughEveryStep();

  private:
    std::unique_ptr<AccountScreens> screens;

    static const Json& list(DataController& c, const char* key) { return c.get(QString::fromLatin1(key)); }
    static const Json& receipts() { return list(Database::transferCTRL(), "ReceiptList"); }
    static const Json& invoices() { return list(Database::sellCTRL(), "AccSellFactorsList"); }

    void seed();
    void reopen() {
        // The same books, read again from the folder.
        screens->window.reset();
        SignInBooks::forget();
        SignInBooks::registerAll();
        await(Database::databaseInit(AccountScreens::kPhone));
        screens->window = std::make_unique<QWidget>();
        screens->window->resize(1000, 800);
        auto* column = new QVBoxLayout(screens->window.get());
        screens->nav = new Navigator;
        column->addWidget(screens->nav);
        screens->nav->push(new QWidget);
        screens->window->show();
        await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
    }
    void agree(const char* step, double personBalance);
    void agreeNow(const QString& step, double personBalance);
    static _VoucherViewModel viewOf(const char* tag) {
        for (const auto& v : VoucherList::allVouchers(receipts()))
            if (v.voucherTag == QLatin1String(tag)) return v;
        return {};
    }
    static Json chequeRow() {
        Json row = Vouchers::findVoucher(QStringLiteral("Receipt"), QStringLiteral("RCP_2")).value();
        row["_direction"] = "Receipt";
        return row;
    }
};

void VoucherScenarioTest::seed() {
    await(Database::usersCTRL().write(QStringLiteral("RequireLogin"), false));
    AccountScreens::setBanks(Json::array({AccountScreens::account("BNK_1", "ملت", 1000000)}));
    AccountScreens::setBoxes(Json::array({AccountScreens::account("CSH_A", "صندوق", 50000)}));
    Json person = Json::object({{"Tag", "PRS_1"}, {"ID", 1}, {"Name", "علی"}, {"Family", "رضایی"}, {"StartBalance", 0}});
    QVERIFY(await(Database::personCTRL().write(QStringLiteral("PersonsList"), Json::array({person}))).isStored());
    Json products = Json::array();
    for (const auto& [tag, base] : {std::pair{"PRD_1", 10}, std::pair{"PRD_2", 5}})
        products.push_back(ProductRecord::newProduct(QString::fromLatin1(tag), 1,
                                                     Json::object({{"Name", tag}, {"BaseStock", base}, {"TrackStock", true}})));
    QVERIFY(await(Database::productCTRL().write(QStringLiteral("ProductsList"), products)).isStored());

    // The vouchers as the invoice editor writes them, and their copies.
    auto editorVoucher = [](const char* tag, int id, const char* type, const char* price) {
        Json r = Json::object();
        r["ID"] = id;
        r["voucherID"] = id;
        r["voucherTag"] = tag;
        r["hasInvoice"] = true;
        r["invoiceID"] = 1;
        r["invoiceTag"] = "SEL_1";
        r["CreatedAt"] = 1;
        r["transferMode"] = "Receipt";
        r["voucherType"] = type;
        r["date"] = "1404/12/01";
        r["price"] = price;
        r["fromBank"] = "";
        r["bank"] = type == std::string("Check") ? "صادرات" : "";
        r["id"] = type == std::string("Check") ? "778899" : "";
        r["note"] = "";
        r["personName"] = "علی رضایی";
        r["personTag"] = "PRS_1";
        r["moneyUnit"] = "IRT";
        return r;
    };
    const Json cash = editorVoucher("RCP_1", 1, "Cash", "200,000");
    const Json cheque = editorVoucher("RCP_2", 2, "Check", "500,000");
    QVERIFY(await(Database::transferCTRL().write(QStringLiteral("ReceiptList"), Json::array({cash, cheque}))).isStored());
    Json invoice = Json::object({{"Tag", "SEL_1"}, {"ID", 1}, {"BuyerTag", "PRS_1"}, {"BuyerName", "علی رضایی"},
                                 {"FactorMoneyUnit", "IRT"}, {"CreateDate", 1}, {"FinalValue", 1000000},
                                 {"ReceiveValue", 700000}, {"RemainingValue", 300000}});
    invoice["Items"] = Json::array({Json::object({{"Tag", "ROW_1"}, {"ProductTag", "PRD_1"}, {"Quantity", 2},
                                                  {"Price", 300000}, {"Final Price", 600000}}),
                                    Json::object({{"Tag", "ROW_2"}, {"ProductTag", "PRD_2"}, {"Quantity", 1},
                                                  {"Price", 400000}, {"Final Price", 400000}})});
    Json copies = Json::array();
    for (const Json& v : {cash, cheque}) copies.push_back(ReceiptEntry::fromMap(v).toMap());
    invoice["Vouchers"] = copies;
    QVERIFY(await(Database::sellCTRL().write(QStringLiteral("AccSellFactorsList"), Json::array({invoice}))).isStored());
    await(InvoiceController::reconcileFactorExchanges(invoice, QStringLiteral("SEL_1"), QStringLiteral("AccSell")));
}

void VoucherScenarioTest::agreeNow(const QString& step, double personBalance) {
    const QByteArray where = step.toUtf8();
    std::set<QString> live;
    for (const char* key : {"ReceiptList", "PaymentList"})
        for (const Json& v : list(Database::transferCTRL(), key)) live.insert(JsonFields::textOf(v, "voucherTag"));
    // Accounts: the balance is the opening plus the movements; every movement belongs to a live voucher.
    for (const Json& account : AccountConfig::allAccounts()) {
        if (account.contains("Balance"))
            QVERIFY2(JsonFields::numberOf(account, "Balance") == AccountConfig::accountBalance(account), where);
        for (const Json& move : account.value("Movements", Json::array())) {
            QString ref = JsonFields::textOf(move, "RefTag");
            if (ref.endsWith(QLatin1String("#return"))) ref.chop(7);
            QVERIFY2(live.count(ref), (where + " stray movement " + ref.toUtf8()).constData());
        }
    }
    // Invoices: the copies match the linked records one to one; the amounts follow them.
    std::map<QString, double> soldOf;
    for (const Json& invoice : invoices()) {
        const QString tag = JsonFields::textOf(invoice, "Tag");
        std::set<QString> copies;
        std::vector<double> prices;
        for (const Json& copy : invoice.value("Vouchers", Json::array())) {
            copies.insert(JsonFields::textOf(copy, "voucherTag"));
            prices.push_back(Vouchers::amountOf(copy));
            const std::optional<Json> record = Vouchers::findVoucher(QStringLiteral("Receipt"), JsonFields::textOf(copy, "voucherTag"));
            QVERIFY2(record, where);
            QVERIFY2(JsonFields::anyTextOf(*record, "price") == JsonFields::anyTextOf(copy, "price"), where);
        }
        std::set<QString> linked;
        for (const Json& v : receipts())
            if (JsonFields::textOf(v, "invoiceTag") == tag && JsonFields::boolOf(v, "hasInvoice"))
                linked.insert(JsonFields::textOf(v, "voucherTag"));
        QVERIFY2(copies == linked, where);
        const double paid = DecimalMath::decTotal(prices);
        QVERIFY2(JsonFields::numberOf(invoice, "ReceiveValue") == paid, where);
        QVERIFY2(JsonFields::numberOf(invoice, "RemainingValue") ==
                     DecimalMath::decSubtract(JsonFields::numberOf(invoice, "FinalValue"), paid),
                 where);
        for (const Json& item : invoice["Items"])
            soldOf[JsonFields::textOf(item, "ProductTag")] += JsonFields::numberOf(item, "Quantity");
    }
    // Stock: the base less what the saved rows sold, one entry per row.
    for (const Json& product : list(Database::productCTRL(), "ProductsList")) {
        const QString tag = JsonFields::textOf(product, "Tag");
        QVERIFY2(JsonFields::numberOf(product, "Stock") == JsonFields::numberOf(product, "BaseStock") - soldOf[tag], where);
        int rows = 0;
        for (const Json& invoice : invoices())
            for (const Json& item : invoice["Items"]) rows += JsonFields::textOf(item, "ProductTag") == tag;
        QVERIFY2(int(product.value("Exchange", Json::array()).size()) == rows, where);
    }
    CurrencyConverter converter;
    const Json person = list(Database::personCTRL(), "PersonsList").at(0);
    QVERIFY2(FinancialPositionService::personBalance(person, converter) == personBalance,
             (where + " balance " + QByteArray::number(FinancialPositionService::personBalance(person, converter))).constData());
}

void VoucherScenarioTest::agree(const char* step, double personBalance) {
    agreeNow(QString::fromUtf8(step), personBalance);
    reopen();
    agreeNow(QString::fromUtf8(step) + QStringLiteral(" (reopened)"), personBalance);
}

void VoucherScenarioTest::aSettledInvoiceThroughEveryStep() {
    seed();
    QCOMPARE(list(Database::productCTRL(), "ProductsList")[0]["Stock"], Json(8.0));
    agree("the invoice with its two vouchers", 300000);

    // The cash voucher, edited on the form onto a cash box.
    {
        QPointer<NewTransfer> form = new NewTransfer(QStringLiteral("Receipt"), viewOf("RCP_1"));
        screens->nav->push(form);
        // The stored person is found in the persons list and shows as picked.
        QVERIFY(form->personField()->isPicked());
        QVERIFY(!form->personField()->inError());
        QCOMPARE(JsonFields::textOf(*form->personField()->selectedPerson(), "Tag"), QStringLiteral("PRS_1"));
        form->chooseAccount(QStringLiteral("CSH_A"));
        QLineEdit* amount = form->field(QStringLiteral("amount"));
        amount->clear();
        typeText(amount, QStringLiteral("250000"));
        await(form->_saveVoucher());
    }
    QCOMPARE(invoices()[0]["ReceiveValue"], Json(750000.0));
    QCOMPARE(AccountConfig::accountBalance(*AccountConfig::findAccountByTag(QStringLiteral("CSH_A"))), 300000.0);
    agree("the cash voucher on a cash box", 250000);

    // Deleted from the receipts list.
    {
        QPointer<TransfersList> page = new TransfersList(QStringLiteral("Receipt"));
        page->confirmer = [](QString, QString, QString) -> QCoro::Task<bool> { co_return true; };
        screens->nav->push(page);
        await(page->_deleteVoucher(viewOf("RCP_1")));
    }
    QCOMPARE(invoices()[0]["RemainingValue"], Json(500000.0));
    agree("the cash voucher deleted", 500000);

    // The cheque through the cheque book.
    // A bounced or void cheque settles nothing: the person owes its amount again.
    struct Step {
        const char* action;
        const char* status;
        double bank;
        double personBalance;
    };
    for (const Step& step : std::vector<Step>{{"clear", "cleared", 1500000, 500000},
                                              {"return", "bounced", 1000000, 1000000},
                                              {"revertReturn", "cleared", 1500000, 500000},
                                              {"void", "void", 1000000, 1000000}}) {
        QPointer<CheckbookList> book = new CheckbookList;
        book->prompts.confirm = [](QString, QString, QString, bool) -> QCoro::Task<bool> { co_return true; };
        book->prompts.clear = [](Json, Json) -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
            co_return std::pair{QStringLiteral("BNK_1"), QStringLiteral("1404/12/20")};
        };
        book->prompts.returning = [](Json) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("1404/12/25"); };
        screens->nav->push(book);
        await(book->_runAction(QString::fromLatin1(step.action), chequeRow()));
        QCOMPARE(chequeRow()["checkStatus"], Json(step.status));
        QCOMPARE(AccountConfig::accountBalance(*AccountConfig::findAccountByTag(QStringLiteral("BNK_1"))), step.bank);
        agree(step.status, step.personBalance);
    }

    // The invoice deleted with its vouchers, as the invoice list deletes it.
    QVERIFY(await(Accounting::_executeFactorDelete(true, QStringLiteral("AccSell"), QStringLiteral("SEL_1"))).ok);
    QVERIFY(invoices().empty());
    QVERIFY(receipts().empty());
    agree("the invoice deleted", 0);
}

QTEST_MAIN(VoucherScenarioTest)
#include "VoucherScenarioTest.moc"
