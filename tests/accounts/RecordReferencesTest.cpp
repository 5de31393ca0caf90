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

namespace {

Json heldInvoice(const char* tag, const char* buyer, const char* product) {
    return Json::object({{"Tag", tag},
                         {"BuyerTag", buyer},
                         {"Items", Json::array({Json::object({{"Tag", "R"}, {"ProductTag", product}})})}});
}

Json heldVoucher(const char* tag, const char* person, const char* account, const char* type = "Cash") {
    return Json::object({{"voucherTag", tag}, {"voucherType", type}, {"personTag", person}, {"accountTag", account}});
}

// Books in which every kind of posted document holds a record, beside
// records that only templates use and records nothing uses.
class DeleteRefusalTest : public RecordReferencesTest {
  protected:
    void seedHeld() {
        put(Database::personCTRL(), "PersonsList",
            Json::array({Json::object({{"Tag", "ALI"}, {"Name", "علی"}, {"Family", "رضایی"}}),
                         Json::object({{"Tag", "OWES"}, {"Name", "مینا"}, {"StartBalance", 1810000.0},
                                       {"StartBalanceCurrency", "IRT"}}),
                         Json::object({{"Tag", "EMP"}, {"Name", "رضا"}, {"Payroll", Json::object({{"PersonTag", "EMP"}})}}),
                         Json::object({{"Tag", "PAID"}, {"Name", "سیما"}}),
                         Json::object({{"Tag", "SLIP"}, {"Name", "نیما"}, {"Payroll", Json::object({{"PersonTag", "SLIP"}})}}),
                         Json::object({{"Tag", "FREE"}, {"Name", "نادر"}})}));
        put(Database::sellCTRL(), "AccSellFactorsList",
            Json::array({heldInvoice("S1", "ALI", "SOLD"), heldInvoice("S2", "ALI", "SOLD")}));
        put(Database::transferCTRL(), "ReceiptList",
            Json::array({heldVoucher("V1", "ALI", "BNK"),
                         Json::object({{"voucherTag", "V2"}, {"voucherType", "Check"}, {"personTag", "ALI"},
                                       {"checkStatus", "cleared"}, {"checkAccountTag", "BNK"}})}));
        put(Database::productionCTRL(), "MasterList",
            Json::array({refMethod("M1", {"SOLD", "RECIPE"})}));
        put(Database::productionCTRL(), "ProductionsList",
            Json::array({Json::object({{"Tag", "RUN"}, {"OutputProductTag", "MADE"},
                                       {"Components", Json::array({Json::object({{"ProductTag", "PART"}})})},
                                       {"Expences", Json::array({Json::object({{"SourceTag", "BOX"}})})}})}));
        put(Database::expenceCTRL(), "ExpencesList",
            Json::array({Json::object({{"Tag", "E1"}, {"SourceTag", "BOX"}}), Json::object({{"Tag", "E2"}, {"SourceTag", "BOX"}})}));
        put(Database::payrollCTRL(), "PayrollRuns",
            Json::array({Json::object({{"Tag", "PR"}, {"Payments", Json::array({Json::object({{"Kind", "salary"},
                                                                                                {"PersonTag", "PAID"},
                                                                                                {"SourceTag", "BOX"}})})}}),
                         Json::object({{"Tag", "PR2"}, {"Status", "approved"},
                                       {"Payslips", Json::array({Json::object({{"PersonTag", "SLIP"}})})}}),
                         Json::object({{"Tag", "PR3"}, {"Status", "draft"},
                                       {"Payslips", Json::array({Json::object({{"PersonTag", "EMP"}})})}})}));
        const Json sold = Json::object({{"mode", "AccSell"}, {"quantity", 30.0}});
        put(Database::productCTRL(), "ProductsList",
            Json::array({Json::object({{"Tag", "SOLD"}, {"Name", "پیچ"}, {"BaseStock", 200.0},
                                       {"Exchange", Json::array({sold, sold})}}),
                         Json::object({{"Tag", "MADE"}, {"Name", "میز"}, {"BaseStock", 4.0},
                                       {"ProductionLog", Json::array({Json::object({{"Delta", 4.0}, {"RefTag", "RUN"}})})}}),
                         Json::object({{"Tag", "PART"}, {"Name", "تخته"}, {"BaseStock", 0.0}}),
                         Json::object({{"Tag", "STOCK"}, {"Name", "مهره"}, {"BaseStock", 2.5}}),
                         Json::object({{"Tag", "RECIPE"}, {"Name", "چسب"}, {"BaseStock", 0.0}}),
                         Json::object({{"Tag", "SERVICE"}, {"Name", "نصب"}, {"Type", "service"}, {"BaseStock", 3.0}})}));
        const Json moved = Json::object({{"Tag", "M"}, {"Amount", 6000000.0}});
        ASSERT_TRUE(await(AccountConfig::banks().persist(Json::array(
                              {Json::object({{"Tag", "BNK"}, {"ID", 1}, {"Name", "ملت"}, {"OpeningBalance", 0.0},
                                             {"Movements", Json::array({moved, moved})}}),
                               Json::object({{"Tag", "OPEN"}, {"ID", 2}, {"Name", "تجارت"},
                                             {"OpeningBalance", 10000000.0}, {"Currency", "IRT"}}),
                               Json::object({{"Tag", "EMPTY"}, {"ID", 3}, {"Name", "سپه"}, {"OpeningBalance", 0.0}})})))
                        .isStored());
        ASSERT_TRUE(await(AccountConfig::sandogh().persist(Json::array(
                              {Json::object({{"Tag", "BOX"}, {"ID", 1}, {"Name", "صندوق"}, {"OpeningBalance", 0.0}})})))
                        .isStored());
    }
};

TEST_F(DeleteRefusalTest, NamesWhatHoldsEachRecordAndWhatToDoFirst) {
    seedHeld();
    using RecordReferences::accountsRefusal;
    using RecordReferences::personsRefusal;
    using RecordReferences::productsRefusal;
    struct Case {
        const char* name;
        std::optional<QString> found;
        std::optional<QString> expected;
    };
    const auto text = [](const char* held) { return std::optional<QString>(QString::fromUtf8(held)); };
    const Case cases[] = {
        {"a customer with invoices, a voucher and a cheque", personsRefusal({"ALI"}),
         text("این شخص در ۲ فاکتور، ۱ سند دریافت و پرداخت و ۱ چک به کار رفته است.\n"
              "برای حذف، ابتدا آن اسناد را حذف کنید.")},
        {"a person who owes an opening balance", personsRefusal({"OWES"}),
         text("مانده اول دوره این شخص ۱,۸۱۰,۰۰۰ تومان ایران است.\nبرای حذف، ابتدا مانده اول دوره را صفر کنید.")},
        {"an employee who was paid", personsRefusal({"PAID"}),
         text("این شخص در ۱ پرداخت حقوق به کار رفته است.\nبرای حذف، ابتدا آن اسناد را حذف کنید.")},
        {"an employee on an approved month", personsRefusal({"SLIP"}),
         text("این شخص در ۱ فیش حقوقی به کار رفته است.\nبرای حذف، ابتدا آن اسناد را حذف کنید.")},
        {"an employee's profile and a draft month hold nothing", personsRefusal({"EMP"}), std::nullopt},
        {"a person nothing uses", personsRefusal({"FREE"}), std::nullopt},
        {"several persons: each held one by name", personsRefusal({"FREE", "ALI", "OWES", "EMP"}),
         text("«علی رضایی» در ۲ فاکتور، ۱ سند دریافت و پرداخت و ۱ چک به کار رفته است.\n"
              "مانده اول دوره «مینا» ۱,۸۱۰,۰۰۰ تومان ایران است.\n"
              "برای حذف، ابتدا آن اسناد را حذف کنید و مانده اول دوره را صفر کنید.\n"
              "۲ مورد دیگر از انتخاب‌شده‌ها هم که مانعی نداشتند حذف نشدند.")},
        {"several persons, all held: nothing more to say", personsRefusal({"OWES", "PAID"}),
         text("مانده اول دوره «مینا» ۱,۸۱۰,۰۰۰ تومان ایران است.\n"
              "«سیما» در ۱ پرداخت حقوق به کار رفته است.\n"
              "برای حذف، ابتدا آن اسناد را حذف کنید و مانده اول دوره را صفر کنید.")},
        {"a product sold and in stock", productsRefusal({"SOLD"}),
         text("این کالا در ۲ فاکتور و ۲ گردش به کار رفته است. موجودی آن ۱۴۰ است.\n"
              "برای حذف، ابتدا آن اسناد و گردش‌ها را حذف کنید و موجودی اول دوره را صفر کنید.")},
        {"a product a run made: no opening stock to zero", productsRefusal({"MADE"}),
         text("این کالا در ۱ تولید به کار رفته است. موجودی آن ۴ است.\n"
              "برای حذف، ابتدا تولیدها را برگشت بزنید.")},
        {"a product a run used up", productsRefusal({"PART"}),
         text("این کالا در ۱ تولید به کار رفته است.\nبرای حذف، ابتدا تولیدها را برگشت بزنید.")},
        {"a product holding stock alone", productsRefusal({"STOCK"}),
         text("موجودی این کالا ۲٫۵ است.\nبرای حذف، ابتدا موجودی اول دوره را صفر کنید.")},
        {"a recipe's product alone holds nothing", productsRefusal({"RECIPE"}), std::nullopt},
        {"a service keeps no stock", productsRefusal({"SERVICE"}), std::nullopt},
        {"a bank account with movements, a voucher and a cleared cheque", accountsRefusal({"BNK"}),
         text("این حساب در ۱ سند دریافت و پرداخت، ۱ چک و ۲ گردش به کار رفته است. مانده آن ۱۲,۰۰۰,۰۰۰ تومان ایران است.\n"
              "برای حذف، ابتدا آن اسناد و گردش‌ها را حذف کنید و مانده اول دوره را صفر کنید.")},
        {"a cash box paying expenses, production and payroll", accountsRefusal({"BOX"}),
         text("این حساب در ۱ تولید، ۱ پرداخت حقوق و ۲ هزینه به کار رفته است.\n"
              "برای حذف، ابتدا آن اسناد را حذف کنید و تولیدها را برگشت بزنید.")},
        {"an account holding its opening balance", accountsRefusal({"OPEN"}),
         text("مانده این حساب ۱۰,۰۰۰,۰۰۰ تومان ایران است.\nبرای حذف، ابتدا مانده اول دوره را صفر کنید.")},
        {"an empty account", accountsRefusal({"EMPTY"}), std::nullopt},
    };
    const auto shown = [](const std::optional<QString>& refusal) {
        return refusal ? refusal->toStdString() : std::string("(none)");
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.found), shown(c.expected)) << c.name;
}

TEST_F(DeleteRefusalTest, TheQuestionNamesTheTemplatesLeftBehind) {
    seedHeld();
    EXPECT_EQ(RecordReferences::personsQuestion({"EMP"}), QStringLiteral("این شخص در ۱ کارمند به کار رفته است."));
    EXPECT_EQ(RecordReferences::personsQuestion({"FREE"}), QString());
    EXPECT_EQ(RecordReferences::productsQuestion({"RECIPE"}),
              QStringLiteral("این کالا در ۱ الگوی محاسبه تولید به کار رفته است."));
    EXPECT_EQ(RecordReferences::productsQuestion({"RECIPE", "SOLD", "SERVICE"}, true),
              QStringLiteral("این موارد در ۲ الگوی محاسبه تولید به کار رفته‌اند."));
}

TEST_F(DeleteRefusalTest, TheAccountServiceRefusesAndKeepsTheAccount) {
    seedHeld();
    const std::optional<WriteOutcome> refused = await(AccountConfig::banks().removeAccount("OPEN"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, WriteOutcome::Status::refused);
    EXPECT_EQ(refused->reason, *RecordReferences::accountsRefusal({"OPEN"}));
    EXPECT_TRUE(AccountConfig::findAccountByTag("OPEN"));
    const std::optional<WriteOutcome> removed = await(AccountConfig::banks().removeAccount("EMPTY"));
    ASSERT_TRUE(removed);
    EXPECT_TRUE(removed->isStored());
    EXPECT_FALSE(AccountConfig::findAccountByTag("EMPTY"));
}

} // namespace
