#include "vouchers/VoucherRecords.h"

#include "VoucherBooksFixture.h"

#include <gtest/gtest.h>

using namespace Vouchers;

namespace {

VoucherFields cashFields() {
    VoucherFields f;
    f.voucherType = QStringLiteral("Cash");
    f.date = QStringLiteral("1404/12/10");
    f.price = QStringLiteral("1,250,000");
    f.bank = QStringLiteral("صندوق الف");
    f.note = QStringLiteral("یادداشت");
    f.personName = QStringLiteral("علی رضایی");
    f.personTag = QStringLiteral("PRS_1");
    f.accountTag = QStringLiteral("CSH_A");
    f.accountName = QStringLiteral("صندوق الف");
    f.accountKind = QStringLiteral("cash");
    return f;
}

// A voucher as the invoice editor writes it.
Json invoiceMadeVoucher() {
    Json r = Json::object();
    for (const char* key : {"ID", "voucherID"}) r[key] = 4;
    r["voucherTag"] = "RCP_4";
    r["hasInvoice"] = true;
    r["invoiceID"] = 12;
    r["invoiceTag"] = "SEL_12";
    r["CreatedAt"] = 5;
    r["transferMode"] = "Receipt";
    for (const char* key : {"voucherType", "date", "price", "fromBank", "bank", "id", "note", "personName",
                            "personTag", "moneyUnit"})
        r[key] = "";
    r["voucherType"] = "Check";
    return r;
}

} // namespace

TEST(VoucherWriters, EachWriterKeepsItsKeyOrder) {
    const std::vector<std::string> formKeys{"ID", "voucherID", "voucherTag", "hasInvoice", "invoiceID", "invoiceTag",
                                            "CreatedAt", "voucherType", "date", "price", "fromBank", "bank", "id",
                                            "note", "personName", "personTag", "accountTag", "accountName",
                                            "accountKind", "moneyUnit", "checkStatus", "Type"};
    const Json fresh = newFormVoucher(7, QStringLiteral("RCP_7"), QStringLiteral("Receipt"), cashFields(), 99);

    std::vector<std::string> invoiceEdit = keysOf(invoiceMadeVoucher());
    for (const char* appended : {"accountTag", "accountName", "accountKind", "checkStatus", "UpdatedAt"})
        invoiceEdit.push_back(appended);

    std::vector<std::string> endorsement = formKeys;
    endorsement.insert(endorsement.end() - 1, {"endorsement", "sourceCheckTag"});

    struct Case {
        const char* name;
        Json record;
        std::vector<std::string> keys;
    };
    const Json cheque = newFormVoucher(3, QStringLiteral("RCP_3"), QStringLiteral("Receipt"), cashFields(), 1);
    const std::vector<Case> cases{
        {"new voucher of the form", fresh, formKeys},
        {"edit of an invoice-made voucher", editedFormVoucher(invoiceMadeVoucher(), cashFields(), 100), invoiceEdit},
        {"edit of a form voucher", editedFormVoucher(fresh, cashFields(), 100),
         [&] {
             std::vector<std::string> k = formKeys;
             k.push_back("UpdatedAt");
             return k;
         }()},
        {"endorsement payment",
         endorsementPayment(9, QStringLiteral("PAY_9"), cheque, QStringLiteral("1404/12/11"), QStringLiteral("مینا"),
                            QStringLiteral("PRS_2"), 5),
         endorsement},
    };
    for (const Case& c : cases) EXPECT_EQ(keysOf(c.record), c.keys) << c.name;
}

TEST(VoucherWriters, ValuesOfTheNewAndEditedRecords) {
    const Json fresh = newFormVoucher(7, QStringLiteral("RCP_7"), QStringLiteral("Receipt"), cashFields(), 99);
    EXPECT_EQ(fresh["voucherID"], 7);
    EXPECT_EQ(fresh["hasInvoice"], false);
    EXPECT_EQ(fresh["invoiceID"], -1);
    EXPECT_EQ(fresh["price"], "1,250,000"); // the text as typed
    EXPECT_EQ(fresh["checkStatus"], "");
    EXPECT_EQ(fresh["Type"], "Receipt");

    // A cheque's stored status stays (an empty one too); another kind empties it.
    VoucherFields cheque = cashFields();
    cheque.voucherType = QStringLiteral("Check");
    struct Case {
        std::optional<const char*> stored;
        QString kind;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{"cleared", QStringLiteral("Check"), "cleared"},
                                           {"", QStringLiteral("Check"), ""},
                                           {std::nullopt, QStringLiteral("Check"), "pending"},
                                           {"cleared", QStringLiteral("Cash"), ""}}) {
        Json stored = invoiceMadeVoucher();
        if (c.stored) stored["checkStatus"] = *c.stored;
        VoucherFields f = cashFields();
        f.voucherType = c.kind;
        EXPECT_EQ(editedFormVoucher(stored, f, 1)["checkStatus"], c.expected) << c.kind.toStdString();
    }
    const Json edited = editedFormVoucher(invoiceMadeVoucher(), cashFields(), 100);
    EXPECT_FALSE(edited.contains("Type"));
    EXPECT_EQ(edited["transferMode"], "Receipt");
    EXPECT_EQ(edited["invoiceTag"], "SEL_12");

    const Json source = newFormVoucher(3, QStringLiteral("RCP_3"), QStringLiteral("Receipt"), cheque, 1);
    const Json endorsed = endorsementPayment(9, QStringLiteral("PAY_9"), source, QStringLiteral("1404/12/11"),
                                             QStringLiteral("مینا"), QStringLiteral("PRS_2"), 5);
    EXPECT_EQ(endorsed["voucherType"], "Check");
    EXPECT_EQ(endorsed["checkStatus"], "");
    EXPECT_EQ(endorsed["endorsement"], true);
    EXPECT_EQ(endorsed["sourceCheckTag"], "RCP_3");
    EXPECT_EQ(endorsed["accountTag"], "");
    EXPECT_EQ(endorsed["price"], "1,250,000");
    EXPECT_EQ(endorsed["note"], "خرج چک  به مینا");
    EXPECT_EQ(endorsed["Type"], "Payment");
}

TEST(VoucherWriters, BankFieldsByKindAndDirection) {
    struct Case {
        const char* kind;
        const char* direction;
        const char* bank;
        const char* fromBank;
    };
    for (const Case& c : std::vector<Case>{{"Cash", "Receipt", "ACC", ""},
                                           {"Cash", "Payment", "", "ACC"},
                                           {"Transfer", "Receipt", "ACC", "SENDER"},
                                           {"POS", "Payment", "BANK", "ACC"},
                                           {"Check", "Receipt", "BANK", "SENDER"},
                                           {"Check", "Payment", "BANK", "SENDER"}}) {
        const BankFields f = resolveBankFields(QString::fromLatin1(c.kind), QString::fromLatin1(c.direction),
                                               QStringLiteral("ACC"), QStringLiteral(" SENDER "), QStringLiteral("BANK "));
        EXPECT_EQ(f.bank, QString::fromLatin1(c.bank)) << c.kind << " " << c.direction;
        EXPECT_EQ(f.fromBank, QString::fromLatin1(c.fromBank)) << c.kind << " " << c.direction;
    }
}

TEST(VoucherInvoiceLink, TheInvoiceListFollowsTheTagPrefix) {
    struct Case {
        const char* tag;
        std::optional<std::pair<const char*, const char*>> listAndPaid;
    };
    for (const Case& c : std::vector<Case>{{"SEL_1", std::pair{"AccSellFactorsList", "ReceiveValue"}},
                                           {"BUY_1", std::pair{"AccBuyFactorsList", "PayValue"}},
                                           {"SRT_1", std::pair{"AccSellReturnFactorsList", "PayValue"}},
                                           {"BRT_1", std::pair{"AccBuyReturnFactorsList", "ReceiveValue"}},
                                           {"SE", std::nullopt},
                                           {"XYZ_1", std::nullopt},
                                           {"", std::nullopt}}) {
        const auto place = invoicePlaceOf(QString::fromLatin1(c.tag));
        ASSERT_EQ(place.has_value(), c.listAndPaid.has_value()) << c.tag;
        if (!place) continue;
        EXPECT_EQ(place->listKey, QString::fromLatin1(c.listAndPaid->first)) << c.tag;
        EXPECT_EQ(place->paidField, QString::fromLatin1(c.listAndPaid->second)) << c.tag;
    }
}

TEST(VoucherInvoiceLink, TheCopyAndTheAmountsFollowAnEdit) {
    Json invoice = Json::object();
    invoice["Tag"] = "SEL_1";
    invoice["FinalValue"] = 500;
    invoice["Vouchers"] = Json::array({Json::object({{"voucherTag", "RCP_1"}, {"transferMode", "Receipt"},
                                                     {"price", "90"}, {"moneyUnit", "IRT"}}),
                                       Json::object({{"voucherTag", "RCP_2"}, {"price", "250.5"}})});
    Json voucher = Json::object({{"voucherType", "Cash"}, {"price", "100"}, {"personName", "علی"}});

    const std::optional<Json> synced = invoiceWithSyncedCopy(invoice, voucher, QStringLiteral("RCP_1"), 77);
    ASSERT_TRUE(synced);
    EXPECT_EQ((*synced)["ReceiveValue"], 350.5);
    EXPECT_EQ((*synced)["RemainingValue"], 149.5);
    EXPECT_EQ((*synced)["EditDate"], 77);
    const Json copy = (*synced)["Vouchers"][0];
    EXPECT_EQ(copy["price"], "100");
    EXPECT_EQ(copy["transferMode"], "Receipt"); // not the record's to change
    EXPECT_EQ(copy["moneyUnit"], "IRT");
    EXPECT_EQ(copy["UpdatedAt"], 77);

    // A copy that does not parse adds 0; without "FinalValue" the rest is negative.
    invoice.erase("FinalValue");
    invoice["Vouchers"][1]["price"] = "abc";
    const std::optional<Json> noFinal = invoiceWithSyncedCopy(invoice, voucher, QStringLiteral("RCP_1"), 1);
    EXPECT_EQ((*noFinal)["ReceiveValue"], 100.0);
    EXPECT_EQ((*noFinal)["RemainingValue"], -100.0);
    // No copy of the voucher: nothing to write.
    EXPECT_FALSE(invoiceWithSyncedCopy(invoice, voucher, QStringLiteral("RCP_9"), 1));

    // Taking a copy off recomputes the same way, under the older list names too.
    Json old = Json::object({{"Tag", "BUY_3"}, {"FinalValue", 300}, {"Vouchers", Json::array()}});
    old["Recipts"] = Json::array({Json::object({{"voucherTag", "PAY_1"}, {"price", "100"}}),
                                  Json::object({{"voucherTag", "PAY_1"}, {"price", "20"}}),
                                  Json::object({{"voucherTag", "PAY_2"}, {"price", "۵۰"}})});
    const std::optional<Json> without = invoiceWithoutCopy(old, QStringLiteral("PAY_1"), 8);
    ASSERT_TRUE(without);
    EXPECT_EQ((*without)["Recipts"].size(), 1u);
    EXPECT_EQ((*without)["PayValue"], 50.0);
    EXPECT_EQ((*without)["RemainingValue"], 250.0);
}
