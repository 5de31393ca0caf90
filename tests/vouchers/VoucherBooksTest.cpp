#include "vouchers/VoucherBooks.h"

#include "VoucherBooksFixture.h"
#include "core/ControllerRegistry.h"
#include "invoice/InvoiceController.h"
#include "invoice/InvoiceManager.h"


using namespace Vouchers;

namespace {

VoucherFields fieldsFor(const char* kind, const char* price, const char* account = "") {
    VoucherFields f;
    f.voucherType = QString::fromLatin1(kind);
    f.date = QStringLiteral("1404/12/10");
    f.price = QString::fromUtf8(price);
    f.personName = QStringLiteral("علی");
    f.personTag = QStringLiteral("PRS_1");
    f.accountTag = QString::fromLatin1(account);
    if (!f.accountTag.isEmpty()) {
        const Json found = *AccountConfig::findAccountByTag(f.accountTag);
        f.accountName = JsonFields::textOf(found, "Name");
        f.accountKind = f.accountTag.startsWith(QLatin1String("CSH")) ? QStringLiteral("cash") : QStringLiteral("bank");
    }
    return f;
}

class VoucherBooksTest : public VoucherBooks {
  protected:
    // Saves a new voucher of the direction; its tag.
    QString saveNew(const char* direction, VoucherFields fields) {
        InvoiceManager numbers(QString::fromLatin1(direction), false);
        await(numbers.load());
        const Result saved = await(saveVoucher({QString::fromLatin1(direction), QString(), fields}, &numbers));
        EXPECT_TRUE(saved.ok) << saved.message.toStdString();
        return JsonFields::textOf(Vouchers::listOf(QString::fromLatin1(direction)).back(), "voucherTag");
    }
    Result saveEdit(const char* direction, const QString& tag, VoucherFields fields) {
        return await(saveVoucher({QString::fromLatin1(direction), tag, fields}, nullptr));
    }
    // A sell invoice holding copies of the given vouchers.
    void addSellInvoice(const char* tag, double finalValue, std::vector<std::pair<QString, const char*>> copies) {
        Json invoice = Json::object({{"Tag", tag}, {"ID", 12}, {"FinalValue", finalValue}});
        Json list = Json::array();
        for (const auto& [voucherTag, price] : copies)
            list.push_back(Json::object({{"voucherTag", voucherTag.toStdString()}, {"price", price}}));
        invoice["Vouchers"] = list;
        invoice["ReceiveValue"] = 0;
        invoice["RemainingValue"] = finalValue;
        Json all = Database::sellCTRL().get("AccSellFactorsList");
        if (!all.is_array()) all = Json::array();
        all.push_back(invoice);
        setList(Database::sellCTRL(), "AccSellFactorsList", all);
    }
    void link(const char* direction, const QString& tag, const char* invoiceTag) {
        Json list = Vouchers::listOf(QString::fromLatin1(direction));
        for (Json& r : list)
            if (JsonFields::textOf(r, "voucherTag") == tag) {
                r["hasInvoice"] = true;
                r["invoiceTag"] = invoiceTag;
                r["invoiceID"] = 12;
            }
        setList(Database::transferCTRL(), direction == std::string("Receipt") ? "ReceiptList" : "PaymentList", list);
    }
    static Json sellInvoice() { return Database::sellCTRL().get("AccSellFactorsList").at(0); }
};

} // namespace

TEST_F(VoucherBooksTest, ANewVoucherIsNumberedAndMovesItsMoney) {
    const QString tag = saveNew("Receipt", fieldsFor("Cash", "1,250,000", "CSH_A"));
    ASSERT_EQ(receipts().size(), 1u);
    EXPECT_EQ(receipts()[0]["ID"], 1);
    EXPECT_EQ(receipts()[0]["price"], "1,250,000");
    EXPECT_EQ(*Database::transferCTRL().store()->read("ReceiptList"), receipts());
    const auto moved = movesWithRef("CSH_A", tag);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0]["Type"], "receipt");
    EXPECT_EQ(moved[0]["Amount"], 1250000.0);
    EXPECT_EQ(moved[0]["Note"], "دریافت از علی");
    // Without an account (none of its kind) nothing moves.
    saveNew("Payment", fieldsFor("POS", "500"));
    EXPECT_EQ(payments()[0]["ID"], 1);
    EXPECT_EQ(movesOf("BNK_1").size(), 0u);
}

TEST_F(VoucherBooksTest, AnEditMovesTheMovementWithTheAccountAndTheAmount) {
    const QString tag = saveNew("Receipt", fieldsFor("Cash", "200", "CSH_A"));
    struct Step {
        const char* name;
        VoucherFields fields;
        double onA;
        double onB;
    };
    const std::vector<Step> steps{
        {"amount changed", fieldsFor("Cash", "250", "CSH_A"), 250, 0},
        {"box A to box B", fieldsFor("Cash", "250", "CSH_B"), 0, 250},
        {"amount emptied", fieldsFor("Cash", "", "CSH_B"), 0, 0},
        {"amount again", fieldsFor("Cash", "40", "CSH_B"), 0, 40},
        {"account cleared", fieldsFor("Cash", "40"), 0, 0},
    };
    for (const Step& step : steps) {
        const Result saved = saveEdit("Receipt", tag, step.fields);
        ASSERT_TRUE(saved.ok) << step.name;
        auto sum = [&](const char* account) {
            double total = 0;
            for (const Json& m : movesWithRef(account, tag)) total += m["Amount"].get<double>();
            return total;
        };
        EXPECT_EQ(sum("CSH_A"), step.onA) << step.name;
        EXPECT_EQ(sum("CSH_B"), step.onB) << step.name;
        EXPECT_LE(movesWithRef("CSH_A", tag).size() + movesWithRef("CSH_B", tag).size(), 1u) << step.name;
    }
    EXPECT_EQ(receipts()[0]["price"], "40");
    EXPECT_EQ(balanceOf("CSH_A"), 300000.0);
}

TEST_F(VoucherBooksTest, AnEditOfALinkedVoucherKeepsTheInvoiceInStep) {
    const QString first = saveNew("Receipt", fieldsFor("Cash", "90"));
    const QString second = saveNew("Receipt", fieldsFor("Cash", "250.5"));
    addSellInvoice("SEL_1", 500, {{first, "90"}, {second, "250.5"}});
    link("Receipt", first, "SEL_1");
    link("Receipt", second, "SEL_1");
    // An editor open on the invoice takes the new copies.
    auto& editor = ControllerRegistry::putTagged(QStringLiteral("SEL_1"), std::make_unique<InvoiceController>());
    int redrawn = 0;
    QObject::connect(&editor, &InvoiceController::vouchersChanged, [&redrawn] { ++redrawn; });
    ASSERT_TRUE(saveEdit("Receipt", first, fieldsFor("Cash", "100")).ok);
    ASSERT_EQ(editor.vouchers.size(), 2u);
    EXPECT_EQ(editor.vouchers[0].price, QStringLiteral("100"));
    EXPECT_EQ(redrawn, 1);
    ControllerRegistry::removeTagged(QStringLiteral("SEL_1"));
    EXPECT_EQ(sellInvoice()["ReceiveValue"], 350.5);
    EXPECT_EQ(sellInvoice()["RemainingValue"], 149.5);
    EXPECT_EQ(sellInvoice()["Vouchers"][0]["price"], "100");
    EXPECT_EQ(*Database::sellCTRL().store()->read("AccSellFactorsList"), Database::sellCTRL().get("AccSellFactorsList"));
}

TEST_F(VoucherBooksTest, DeletingALinkedVoucherTakesItsCopyOffAndRecomputes) {
    const QString first = saveNew("Receipt", fieldsFor("Cash", "100", "CSH_A"));
    const QString second = saveNew("Receipt", fieldsFor("Cash", "250.5"));
    addSellInvoice("SEL_1", 500, {{first, "100"}, {second, "250.5"}});
    link("Receipt", first, "SEL_1");
    ASSERT_TRUE(await(deleteVoucher(QStringLiteral("Receipt"), first)).ok);
    EXPECT_EQ(receipts().size(), 1u);
    EXPECT_EQ(sellInvoice()["Vouchers"].size(), 1u);
    EXPECT_EQ(sellInvoice()["ReceiveValue"], 250.5);
    EXPECT_EQ(sellInvoice()["RemainingValue"], 249.5);
    EXPECT_TRUE(movesWithRef("CSH_A", first).empty());
}

TEST_F(VoucherBooksTest, AVoucherWhoseInvoiceOrCopyIsGoneGoesWithItsMoneyAndSaysSo) {
    // The invoice gone, or there without this voucher's copy.
    for (const bool invoiceThere : {false, true}) {
        const QString tag = saveNew("Receipt", fieldsFor("Cash", "100", "CSH_A"));
        if (invoiceThere) addSellInvoice("SEL_1", 500, {});
        link("Receipt", tag, invoiceThere ? "SEL_1" : "SEL_404");
        const Result result = await(deleteVoucher(QStringLiteral("Receipt"), tag));
        EXPECT_TRUE(result.ok) << invoiceThere;
        EXPECT_EQ(result.message, orphanDeletedText());
        EXPECT_TRUE(receipts().empty());
        EXPECT_TRUE(movesWithRef("CSH_A", tag).empty());
    }
    // A tag of no invoice list is no link: the voucher goes without a word.
    const QString tag = saveNew("Receipt", fieldsFor("Cash", "100", "CSH_A"));
    link("Receipt", tag, "XYZ_1");
    const Result result = await(deleteVoucher(QStringLiteral("Receipt"), tag));
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.message.isEmpty());
    EXPECT_TRUE(receipts().empty());
}

TEST_F(VoucherBooksTest, DeletionFindsTheRecordByItsTagWhereverItMoved) {
    const QString a = saveNew("Receipt", fieldsFor("Cash", "1"));
    const QString b = saveNew("Receipt", fieldsFor("Cash", "2"));
    const QString c = saveNew("Receipt", fieldsFor("Cash", "3"));
    // Another computer's change reorders the list before the deletion runs.
    Json reordered = Json::array({receipts()[2], receipts()[0], receipts()[1]});
    setList(Database::transferCTRL(), "ReceiptList", reordered);
    ASSERT_TRUE(await(deleteVoucher(QStringLiteral("Receipt"), b)).ok);
    ASSERT_EQ(receipts().size(), 2u);
    EXPECT_EQ(JsonFields::textOf(receipts()[0], "voucherTag"), c);
    EXPECT_EQ(JsonFields::textOf(receipts()[1], "voucherTag"), a);
    EXPECT_FALSE(await(deleteVoucher(QStringLiteral("Receipt"), b)).ok);
    EXPECT_EQ(receipts().size(), 2u);
}

TEST_F(VoucherBooksTest, DeletingAChequeRemovesItsClearingReturnAndEndorsement) {
    Json cheque = addCheque(QStringLiteral("Receipt"), "RCP_C", "1,500,000", "bounced");
    cheque["checkAccountTag"] = "BNK_1";
    cheque["endorsePaymentTag"] = "PAY_E";
    setList(Database::transferCTRL(), "ReceiptList", Json::array({cheque}));
    setList(Database::transferCTRL(), "PaymentList",
            Json::array({Json::object({{"voucherTag", "PAY_E"}, {"voucherType", "Check"}, {"endorsement", true}}),
                         Json::object({{"voucherTag", "PAY_K"}})}));
    for (const char* ref : {"RCP_C", "RCP_C#return", "OTHER"})
        ASSERT_TRUE(await(AccountConfig::postAccountMovement("1404/12/12", "", "BNK_1", "check-clear", 5, Json::object(),
                                                             QString::fromLatin1(ref))));
    ASSERT_TRUE(await(deleteVoucher(QStringLiteral("Receipt"), QStringLiteral("RCP_C"))).ok);
    EXPECT_TRUE(receipts().empty());
    ASSERT_EQ(movesOf("BNK_1").size(), 1u);
    EXPECT_EQ(movesOf("BNK_1")[0]["RefTag"], "OTHER");
    ASSERT_EQ(payments().size(), 1u);
    EXPECT_EQ(payments()[0]["voucherTag"], "PAY_K");
}

TEST_F(VoucherBooksTest, ASettledChequeKeepsItsAmountAndKind) {
    addCheque(QStringLiteral("Receipt"), "RCP_C", "1,500,000", "cleared");
    const Json before = receipts();
    VoucherFields same = fieldsFor("Check", "1500000");
    same.moneyUnit = QStringLiteral("IRT");
    struct Case {
        const char* name;
        VoucherFields fields;
        bool ok;
    };
    VoucherFields otherUnit = same;
    otherUnit.moneyUnit = QStringLiteral("USD");
    for (const Case& c : std::vector<Case>{{"amount", fieldsFor("Check", "1,000,000"), false},
                                           {"kind", fieldsFor("Cash", "1,500,000"), false},
                                           {"unit", otherUnit, false},
                                           {"same amount, other note", same, true}}) {
        const Result saved = saveEdit("Receipt", QStringLiteral("RCP_C"), c.fields);
        EXPECT_EQ(saved.ok, c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(saved.message, settledChequeMessage()) << c.name;
            EXPECT_EQ(receipts(), before) << c.name;
        }
    }
    EXPECT_EQ(receipts()[0]["checkStatus"], "cleared");
}

TEST_F(VoucherBooksTest, AVanishedAccountOrAMissingRecordStopsTheSave) {
    const QString tag = saveNew("Receipt", fieldsFor("Cash", "10", "CSH_A"));
    const Json before = receipts();
    VoucherFields gone = fieldsFor("Cash", "10");
    gone.accountTag = QStringLiteral("CSH_GONE");
    EXPECT_FALSE(saveEdit("Receipt", tag, gone).ok);
    EXPECT_EQ(saveEdit("Receipt", QStringLiteral("RCP_NONE"), fieldsFor("Cash", "1")).message,
              QStringLiteral("ردیف مورد نظر یافت نشد"));
    EXPECT_EQ(receipts(), before);
}

TEST_F(VoucherBooksTest, ARefusedSaveOrDeletionSaysWhy) {
    useServer();
    const QString tag = saveNew("Receipt", fieldsFor("Cash", "10", "CSH_A"));
    const Json before = receipts();
    serverBackend(Database::transferCTRL())->setReadOnly(true);
    const Result saved = saveEdit("Receipt", tag, fieldsFor("Cash", "20", "CSH_A"));
    EXPECT_FALSE(saved.ok);
    EXPECT_FALSE(saved.message.isEmpty());
    const Result deleted = await(deleteVoucher(QStringLiteral("Receipt"), tag));
    EXPECT_FALSE(deleted.ok);
    EXPECT_EQ(receipts(), before);
    ASSERT_EQ(movesWithRef("CSH_A", tag).size(), 1u);
    EXPECT_EQ(movesWithRef("CSH_A", tag)[0]["Amount"], 10.0);
}

TEST_F(VoucherBooksTest, OnTheServerAGroupIsStoredWhole) {
    useServer();
    const QString tag = saveNew("Receipt", fieldsFor("Cash", "10", "CSH_A"));
    EXPECT_FALSE(Database::transferCTRL().store()->hasUnsaved());
    EXPECT_FALSE(Database::sandoghCTRL().store()->hasUnsaved());
    ASSERT_EQ(movesWithRef("CSH_A", tag).size(), 1u);
    ASSERT_TRUE(await(deleteVoucher(QStringLiteral("Receipt"), tag)).ok);
    EXPECT_TRUE(receipts().empty());
    EXPECT_TRUE(movesWithRef("CSH_A", tag).empty());
    EXPECT_FALSE(Database::sandoghCTRL().store()->hasUnsaved());
}
