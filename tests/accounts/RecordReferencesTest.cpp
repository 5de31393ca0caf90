// What refers to a person, a product or an account, counted over small
// books: invoices of every list, vouchers, recipes, an employee's profile and
// movements; and the sentence a delete question shows.
#include "accounts/RecordReferences.h"

#include "accounts/AccountConfig.h"

#include "../persons/PersonsBooks.h"

#include <gtest/gtest.h>

namespace {

using RecordReferences::Uses;

Json refInvoice(const char* tag, const char* buyer, std::initializer_list<const char*> products) {
    Json rows = Json::array();
    for (const char* product : products) rows.push_back(Json::object({{"Tag", "R"}, {"ProductTag", product}}));
    return Json::object({{"Tag", tag}, {"BuyerTag", buyer}, {"Items", rows}});
}

Json refVoucher(const char* person, const char* account) {
    return Json::object({{"voucherTag", "V"}, {"personTag", person}, {"accountTag", account}});
}

Json refMethod(const char* tag, std::initializer_list<const char*> products) {
    Json rows = Json::array();
    for (const char* product : products) rows.push_back(Json::object({{"Tag", "I"}, {"ProductTag", product}}));
    return Json::object({{"Tag", tag}, {"Name", "روش"}, {"Items", rows}});
}

class RecordReferencesTest : public PersonsBooks {
  protected:
    static void put(DataController& controller, const char* key, Json list) {
        ASSERT_TRUE(await(controller.write(QString::fromLatin1(key), std::move(list))).isStored()) << key;
    }
    // Ali is an employee with two sales, a pre-invoice, a purchase and a
    // receipt; Sara has nothing. Screws are in two recipes and three invoices.
    void seed() {
        put(Database::personCTRL(), "PersonsList",
            Json::array({Json::object({{"Tag", "P1"}, {"Name", "علی"}, {"Payroll", Json::object({{"PersonTag", "P1"}})}}),
                         Json::object({{"Tag", "P2"}, {"Name", "سارا"}})}));
        put(Database::sellCTRL(), "AccSellFactorsList",
            Json::array({refInvoice("S1", "P1", {"SCR", "FAB"}), refInvoice("S2", "P1", {"SCR"}),
                         refInvoice("S3", "P9", {"FAB"})}));
        put(Database::sellCTRL(), "PreSellFactorsList", Json::array({refInvoice("E1", "P1", {})}));
        put(Database::buyCTRL(), "AccBuyFactorsList", Json::array({refInvoice("B1", "P1", {"SCR"})}));
        put(Database::transferCTRL(), "ReceiptList", Json::array({refVoucher("P1", "B1"), refVoucher("P9", "B1")}));
        put(Database::transferCTRL(), "PaymentList", Json::array({refVoucher("P9", "C1")}));
        put(Database::productionCTRL(), "MasterList",
            Json::array({refMethod("M1", {"SCR", "SCR"}), refMethod("M2", {"FAB", "SCR"}), refMethod("M3", {"FAB"})}));
        Json screws = Json::object({{"Tag", "SCR"}, {"Name", "پیچ"}, {"Exchange", Json::array({Json::object(), Json::object()})}});
        put(Database::productCTRL(), "ProductsList", Json::array({screws, Json::object({{"Tag", "NEW"}, {"Name", "نو"}})}));
        Json bank = Json::object({{"Tag", "B1"}, {"ID", 1}, {"Name", "ملت"}, {"OpeningBalance", 0.0},
                                  {"Movements", Json::array({Json::object({{"Tag", "M1"}, {"Amount", 5.0}}),
                                                             Json::object({{"Tag", "M2"}, {"Amount", 6.0}}),
                                                             Json::object({{"Tag", "M3"}, {"Amount", 7.0}})})}});
        ASSERT_TRUE(await(AccountConfig::banks().persist(Json::array({bank}))).isStored());
    }
};

TEST_F(RecordReferencesTest, CountsWhatRefersToEachRecord) {
    seed();
    struct Case {
        const char* name;
        Uses found;
        Uses expected;
    };
    const Case cases[] = {
        {"an employee with invoices and a receipt", RecordReferences::ofPerson("P1"),
         Uses{.employees = 1, .invoices = 4, .vouchers = 1}},
        {"a person nothing refers to", RecordReferences::ofPerson("P2"), Uses{}},
        {"a product in recipes, invoices and movements", RecordReferences::ofProduct("SCR"),
         Uses{.recipes = 2, .invoices = 3, .movements = 2}},
        {"a product nothing refers to", RecordReferences::ofProduct("NEW"), Uses{}},
        {"an account with movements and a voucher", RecordReferences::ofAccount("B1"),
         Uses{.vouchers = 2, .movements = 3}},
        {"an empty tag", RecordReferences::ofPerson(QString()), Uses{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.found, c.expected) << c.name;
        EXPECT_EQ(c.found.any(), c.expected.any()) << c.name;
    }
}

TEST(RecordReferencesSentence, NamesEveryKindWithItsCount) {
    EXPECT_EQ(RecordReferences::sentence(QStringLiteral("این شخص"), Uses{}), QString());
    EXPECT_EQ(RecordReferences::sentence(QStringLiteral("این شخص"), Uses{.employees = 1, .invoices = 3}),
              QStringLiteral("این شخص در ۳ فاکتور و ۱ کارمند به کار رفته است."));
    EXPECT_EQ(RecordReferences::sentence(QStringLiteral("این موارد"), Uses{.recipes = 2, .invoices = 1200, .movements = 5},
                                         true),
              QStringLiteral("این موارد در ۱,۲۰۰ فاکتور، ۲ الگوی محاسبه تولید و ۵ گردش به کار رفته‌اند."));
    Uses sum{.vouchers = 1};
    sum += Uses{.vouchers = 2, .movements = 1};
    EXPECT_EQ(sum, (Uses{.vouchers = 3, .movements = 1}));
}

} // namespace
