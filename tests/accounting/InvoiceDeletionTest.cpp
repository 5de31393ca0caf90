#include "accounting/InvoiceDeletion.h"

#include "vouchers/VoucherBooksFixture.h"

#include <functional>
#include <set>

using namespace Accounting;

namespace {

Json exchange(const char* linkedTag, const char* mode, double quantity) {
    return Json::object({{"linkedTag", linkedTag}, {"mode", mode}, {"quantity", quantity}});
}
Json product(const char* tag, double base, Json entries) {
    return Json::object({{"Tag", tag}, {"Name", tag}, {"BaseStock", base}, {"Stock", base}, {"Exchange", entries}});
}
Json row(const char* tag, const char* productTag, double quantity) {
    return Json::object({{"Tag", tag}, {"ProductTag", productTag}, {"Product", productTag}, {"Quantity", quantity}});
}
Json sellInvoice(const char* tag, Json rows, Json voucherCopies) {
    return Json::object({{"Tag", tag}, {"ID", 7}, {"BuyerName", "رضا"}, {"Items", rows}, {"Vouchers", voucherCopies}});
}
Json copyOf(const char* voucherTag) { return Json::object({{"voucherTag", voucherTag}, {"price", "10"}}); }
Json linkedReceipt(const char* tag, const char* invoiceTag, const char* type = "Cash") {
    return Json::object({{"ID", 1}, {"voucherTag", tag}, {"hasInvoice", true}, {"invoiceTag", invoiceTag},
                         {"invoiceID", 7}, {"voucherType", type}, {"price", "10"}, {"personTag", "PRS_1"}});
}
std::set<std::string> tagsOf(const Json& list, const char* key) {
    std::set<std::string> tags;
    for (const Json& r : list) tags.insert(r.value(key, std::string()));
    return tags;
}

class InvoiceDeletionTest : public VoucherBooks {
  public:
    static const Json& sells() { return Database::sellCTRL().get("AccSellFactorsList"); }
    static const Json& products() { return Database::productCTRL().get("ProductsList"); }
    static Json productOf(const char* tag) {
        for (const Json& p : products())
            if (p["Tag"] == tag) return p;
        return Json();
    }
    // A movement on the account standing for the money the voucher moved.
    void moveMoney(const char* account, const QString& ref, const char* type) {
        const auto posted = await(AccountConfig::postAccountMovement(QStringLiteral("1404/12/10"), QStringLiteral("x"),
                                                                     QString::fromLatin1(account),
                                                                     QString::fromLatin1(type), 10, Json::object(), ref));
        ASSERT_TRUE(posted && posted->isStored());
    }
    // Receipts R1 (cash into CSH_A) and a cleared cheque R2 (cleared into
    // BNK_1), both on invoice F1; R3 on another invoice.
    void seedVouchers() {
        Json r1 = linkedReceipt("R1", "F1");
        r1["accountTag"] = "CSH_A";
        Json r2 = linkedReceipt("R2", "F1", "Check");
        r2["checkStatus"] = "cleared";
        r2["checkAccountTag"] = "BNK_1";
        setList(Database::transferCTRL(), "ReceiptList", Json::array({r1, r2, linkedReceipt("R3", "F2")}));
        moveMoney("CSH_A", QStringLiteral("R1"), "receipt");
        moveMoney("BNK_1", QStringLiteral("R2"), "check-clear");
    }
};

TEST_F(InvoiceDeletionTest, DeletionTable) {
    struct Case {
        const char* name;
        Json invoice;
        bool deleteVouchers;
        std::function<void(InvoiceDeletionTest&)> check;
    };
    const std::vector<Case> cases = {
        {"no rows and no copies: the vouchers linked to it still go",
         sellInvoice("F1", Json::array(), Json::array()), true,
         [](InvoiceDeletionTest& t) {
             EXPECT_EQ(productOf("P1")["Exchange"].size(), 3u);
             EXPECT_EQ(tagsOf(receipts(), "voucherTag"), (std::set<std::string>{"R3"}));
             EXPECT_TRUE(movesWithRef("CSH_A", QStringLiteral("R1")).empty());
             (void)t;
         }},
        {"rows whose products were deleted", sellInvoice("F1", Json::array({row("ROW9", "GONE", 1)}), Json::array()),
         true, [](InvoiceDeletionTest&) { EXPECT_EQ(productOf("P1")["Exchange"].size(), 3u); }},
        {"one product in two rows keeps other invoices' entries",
         sellInvoice("F1", Json::array({row("ROW1", "P1", 2), row("ROW2", "P1", 3)}), Json::array()), true,
         [](InvoiceDeletionTest&) {
             const Json p = productOf("P1");
             EXPECT_EQ(tagsOf(p["Exchange"], "linkedTag"), (std::set<std::string>{"OTHER"}));
             EXPECT_EQ(p["Stock"], 100.0 + 4.0);
             EXPECT_EQ(p["BaseStock"], 100.0);
             EXPECT_EQ(p["UpdatedAt"], Clock::current().nowMillis());
         }},
        {"delete vouchers: records and the money they moved go",
         sellInvoice("F1", Json::array(), Json::array({copyOf("R1"), copyOf("R2"), copyOf("MISSING"), copyOf("")})),
         true,
         [](InvoiceDeletionTest&) {
             EXPECT_EQ(tagsOf(receipts(), "voucherTag"), (std::set<std::string>{"R3"}));
             EXPECT_TRUE(movesWithRef("CSH_A", QStringLiteral("R1")).empty());
             EXPECT_TRUE(movesWithRef("BNK_1", QStringLiteral("R2")).empty());
         }},
        {"delete vouchers: one linked to the invoice without its copy there goes too",
         sellInvoice("F1", Json::array(), Json::array({copyOf("R1")})), true,
         [](InvoiceDeletionTest&) {
             EXPECT_EQ(tagsOf(receipts(), "voucherTag"), (std::set<std::string>{"R3"}));
             EXPECT_TRUE(movesWithRef("BNK_1", QStringLiteral("R2")).empty());
         }},
        {"keep vouchers: unlinked, their money stays",
         sellInvoice("F1", Json::array(), Json::array({copyOf("R1"), copyOf("R2")})), false,
         [](InvoiceDeletionTest&) {
             ASSERT_EQ(receipts().size(), 3u);
             for (int i : {0, 1}) {
                 EXPECT_EQ(receipts()[i]["hasInvoice"], false);
                 EXPECT_EQ(receipts()[i]["invoiceTag"], "");
                 EXPECT_EQ(receipts()[i]["invoiceID"], -1);
             }
             EXPECT_EQ(receipts()[2]["invoiceTag"], "F2");
             EXPECT_EQ(receipts()[1]["checkStatus"], "cleared");
             EXPECT_EQ(movesWithRef("CSH_A", QStringLiteral("R1")).size(), 1u);
             EXPECT_EQ(movesWithRef("BNK_1", QStringLiteral("R2")).size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setList(Database::productCTRL(), "ProductsList",
                Json::array({product("P1", 100, Json::array({exchange("ROW1", "AccSell", 2), exchange("ROW2", "AccSell", 3),
                                                             exchange("OTHER", "AccBuy", 4)}))}));
        seedVouchers();
        // Another invoice first, so the deleted one is not where it was.
        setList(Database::sellCTRL(), "AccSellFactorsList",
                Json::array({sellInvoice("F0", Json::array(), Json::array()), c.invoice}));
        const Vouchers::Result result =
            await(_executeFactorDelete(c.deleteVouchers, QStringLiteral("AccSell"), QStringLiteral("F1")));
        EXPECT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_EQ(tagsOf(sells(), "Tag"), (std::set<std::string>{"F0"}));
        EXPECT_EQ(*Database::sellCTRL().store()->read("AccSellFactorsList"), sells());
        c.check(*this);
        // Clean slate for the next case.
        for (const char* account : {"CSH_A", "BNK_1"})
            for (const char* ref : {"R1", "R2"})
                await(AccountConfig::removeAccountMovementByRef(QString::fromLatin1(account), QString::fromLatin1(ref)));
    }
}

TEST_F(InvoiceDeletionTest, AnInvoiceGoneMeanwhileChangesNothing) {
    setList(Database::productCTRL(), "ProductsList",
            Json::array({product("P1", 100, Json::array({exchange("ROW1", "AccSell", 2)}))}));
    setList(Database::sellCTRL(), "AccSellFactorsList", Json::array({sellInvoice("F0", Json::array(), Json::array())}));
    const Json productsBefore = products();
    const Vouchers::Result result = await(_executeFactorDelete(true, QStringLiteral("AccSell"), QStringLiteral("F1")));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, invoiceGoneMessage());
    EXPECT_EQ(products(), productsBefore);
    EXPECT_EQ(sells().size(), 1u);
}

TEST_F(InvoiceDeletionTest, VouchersAreLookedUpOnTheModesSideOnly) {
    // A sell return pays out: its copies are found in the payment list only.
    setList(Database::transferCTRL(), "ReceiptList", Json::array({linkedReceipt("V1", "RET1")}));
    setList(Database::transferCTRL(), "PaymentList", Json::array({linkedReceipt("V2", "RET1")}));
    setList(Database::sellCTRL(), "AccSellReturnFactorsList",
            Json::array({sellInvoice("RET1", Json::array(), Json::array({copyOf("V1"), copyOf("V2")}))}));
    ASSERT_TRUE(await(_executeFactorDelete(true, QStringLiteral("AccSellReturn"), QStringLiteral("RET1"))).ok);
    EXPECT_EQ(receipts().size(), 1u);
    EXPECT_TRUE(payments().empty());
    EXPECT_TRUE(Database::sellCTRL().get("AccSellReturnFactorsList").empty());
}

TEST_F(InvoiceDeletionTest, OnTheServerTheDeletionCommitsAsOneUnit) {
    useServer();
    setList(Database::productCTRL(), "ProductsList",
            Json::array({product("P1", 100, Json::array({exchange("ROW1", "AccSell", 2)}))}));
    seedVouchers();
    setList(Database::sellCTRL(), "AccSellFactorsList",
            Json::array({sellInvoice("F1", Json::array({row("ROW1", "P1", 2)}), Json::array({copyOf("R1")}))}));
    const std::size_t before = server->commits.size();
    ASSERT_TRUE(await(_executeFactorDelete(true, QStringLiteral("AccSell"), QStringLiteral("F1"))).ok);
    ASSERT_EQ(server->commits.size(), before + 1);
    std::set<QString> sections;
    for (const auto& [section, change] : server->commits.back()) sections.insert(section);
    // R2 has no copy in the invoice but is linked to it: its bank movement goes too.
    EXPECT_EQ(sections.size(), 5u) << "products, transfers, the cash box, the bank and sells";
    EXPECT_TRUE(sells().empty());
    EXPECT_TRUE(movesWithRef("CSH_A", QStringLiteral("R1")).empty());
    EXPECT_TRUE(movesWithRef("BNK_1", QStringLiteral("R2")).empty());
    EXPECT_FALSE(Database::sellCTRL().store()->hasUnsaved());
}

TEST_F(InvoiceDeletionTest, OnTheServerARefusedWriteLeavesTheInvoice) {
    useServer();
    setList(Database::sellCTRL(), "AccSellFactorsList",
            Json::array({sellInvoice("F1", Json::array(), Json::array())}));
    serverBackend(Database::sellCTRL())->setReadOnly(true);
    const Vouchers::Result result = await(_executeFactorDelete(true, QStringLiteral("AccSell"), QStringLiteral("F1")));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(sells().size(), 1u);
}

} // namespace
