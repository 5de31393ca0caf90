#include "accounting/ReturnLimits.h"

#include "vouchers/VoucherBooksFixture.h"

using namespace Accounting;

namespace {

Decimal qty(long long n) { return Decimal::fromInt(n); }
Json refRow(const char* tag, const char* product, double quantity) {
    return Json::object({{"Tag", tag}, {"Product", product}, {"ProductTag", "P"}, {"Quantity", quantity}});
}
Json returnRow(const char* source, double quantity) {
    return Json::object({{"Tag", "X"}, {"SourceItemTag", source}, {"Quantity", quantity}});
}
Json invoice(const char* tag, Json rows) { return Json::object({{"Tag", tag}, {"ID", 3}, {"Items", rows}}); }

class ReturnLimitsTest : public VoucherBooks {
  protected:
    void SetUp() override {
        VoucherBooks::SetUp();
        // Sold: 5 of A, 1.5 of B.
        setList(Database::sellCTRL(), "AccSellFactorsList",
                Json::array({invoice("S1", Json::array({refRow("A", "قند", 5), refRow("B", "چای", 1.5)}))}));
    }
    static void savedReturns(Json list) { setList(Database::sellCTRL(), "AccSellReturnFactorsList", std::move(list)); }
    static const QString sellReturn() { return QStringLiteral("AccSellReturn"); }
};

TEST_F(ReturnLimitsTest, FiveSoldTwoReturnedElsewhereOneHereLeavesTwo) {
    savedReturns(Json::array({invoice("RET_OTHER", Json::array({returnRow("A", 2)})),
                              // The saved copy of this return does not count: its rows stand in the editor.
                              invoice("RET_THIS", Json::array({returnRow("A", 1), returnRow("A", 1)}))}));
    const std::vector<ReturnRow> editor = {{QStringLiteral("A"), qty(1)}};
    const Json sold = Database::sellCTRL().get("AccSellFactorsList")[0]["Items"][0];
    EXPECT_EQ(_alreadyReturnedQty(sellReturn(), QStringLiteral("RET_THIS"), editor, QStringLiteral("A")), qty(3));
    EXPECT_EQ(returnableQty(sold, sellReturn(), QStringLiteral("RET_THIS"), editor), qty(2));
    // A row deleted in the editor is returnable again before any save.
    EXPECT_EQ(returnableQty(sold, sellReturn(), QStringLiteral("RET_THIS"), {}), qty(3));
}

TEST_F(ReturnLimitsTest, DecimalQuantitiesAddExactly) {
    savedReturns(Json::array({invoice("R1", Json::array({returnRow("B", 0.1)})),
                              invoice("R2", Json::array({returnRow("B", 0.2)}))}));
    const std::vector<ReturnRow> editor = {{QStringLiteral("B"), *Decimal::parse("1.2")}};
    EXPECT_EQ(_alreadyReturnedQty(sellReturn(), QStringLiteral("R3"), editor, QStringLiteral("B")),
              *Decimal::parse("1.5"));
    EXPECT_TRUE(overReturnedRows(sellReturn(), QStringLiteral("R3"), editor).empty());
}

TEST_F(ReturnLimitsTest, SavingRefusesAReturnBeyondTheReferenceRow) {
    struct Case {
        const char* name;
        Json saved;                    // other saved returns
        std::vector<ReturnRow> editor; // this return, tag RET_THIS
        std::vector<std::string> over; // products named, in row order
    };
    const std::vector<Case> cases = {
        {"within the row", Json::array(), {{QStringLiteral("A"), qty(5)}}, {}},
        {"a cell raised above the row", Json::array(), {{QStringLiteral("A"), qty(6)}}, {"قند"}},
        {"two rows of this return together", Json::array(),
         {{QStringLiteral("A"), qty(3)}, {QStringLiteral("A"), qty(3)}}, {"قند"}},
        // Two tabs each took the rest: the first saved, the second is refused.
        {"another return saved the rest meanwhile", Json::array({invoice("RET_TAB1", Json::array({returnRow("A", 3)}))}),
         {{QStringLiteral("A"), qty(3)}}, {"قند"}},
        {"both rows over, named in order", Json::array({invoice("RET_TAB1", Json::array({returnRow("B", 1)}))}),
         {{QStringLiteral("B"), qty(1)}, {QStringLiteral("A"), qty(9)}, {QStringLiteral(""), qty(100)}},
         {"چای", "قند"}},
        {"a reference row no longer found is not limited", Json::array(), {{QStringLiteral("ZZ"), qty(100)}}, {}},
        {"the saved copy of this return is not counted twice",
         Json::array({invoice("RET_THIS", Json::array({returnRow("A", 5)}))}), {{QStringLiteral("A"), qty(5)}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        savedReturns(c.saved);
        const std::vector<OverReturn> over = overReturnedRows(sellReturn(), QStringLiteral("RET_THIS"), c.editor);
        std::vector<std::string> named;
        for (const OverReturn& row : over) named.push_back(row.product.toStdString());
        EXPECT_EQ(named, c.over);
        if (!over.empty()) {
            const QString message = overReturnMessage(over);
            for (const std::string& product : c.over) EXPECT_TRUE(message.contains(QString::fromStdString(product)));
        }
    }
}

TEST_F(ReturnLimitsTest, ABuyReturnLooksAtBuyInvoicesAndBuyReturns) {
    setList(Database::buyCTRL(), "AccBuyFactorsList", Json::array({invoice("B1", Json::array({refRow("A", "آرد", 2)}))}));
    setList(Database::buyCTRL(), "AccBuyReturnFactorsList",
            Json::array({invoice("BR1", Json::array({returnRow("A", 1)}))}));
    const std::vector<ReturnRow> editor = {{QStringLiteral("A"), qty(2)}};
    const auto over = overReturnedRows(QStringLiteral("AccBuyReturn"), QStringLiteral("BR2"), editor);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0].product, QStringLiteral("آرد"));
    EXPECT_EQ(over[0].returned, qty(3));
    EXPECT_EQ(over[0].quantity, qty(2));
}

TEST_F(ReturnLimitsTest, AnEditOfTheSoldInvoiceKeepsWhatSavedReturnsTook) {
    const auto numbered = [](const char* tag, int id, Json rows) {
        return Json::object({{"Tag", tag}, {"ID", id}, {"Items", rows}});
    };
    // Of A (5) returns 7 and 9 took 3; of B (1.5) return 9 took 0.5.
    savedReturns(Json::array({numbered("R7", 7, Json::array({returnRow("A", 2)})),
                              numbered("R9", 9, Json::array({returnRow("A", 1), returnRow("B", 0.5)})),
                              numbered("R4", 4, Json::array({returnRow("ELSEWHERE", 30)}))}));
    struct Case {
        const char* name;
        std::vector<KeptRow> editor;
        std::vector<std::tuple<std::string, Decimal, Decimal, std::vector<int>>> below;
    };
    const Decimal half = *Decimal::parse("0.5");
    const Decimal lowered = *Decimal::parse("2.5");
    const std::vector<Case> cases = {
        {"unchanged", {{"A", qty(5)}, {"B", *Decimal::parse("1.5")}}, {}},
        {"lowered to what the returns took", {{"A", qty(3)}, {"B", half}, {"NEW", qty(0)}}, {}},
        {"lowered below", {{"A", lowered}, {"B", half}}, {{"قند", lowered, qty(3), {7, 9}}}},
        {"a removed row counts as none", {{"A", qty(5)}}, {{"چای", qty(0), half, {9}}}},
        {"both, in the invoice's order",
         {{"B", qty(0)}, {"A", qty(1)}},
         {{"قند", qty(1), qty(3), {7, 9}}, {"چای", qty(0), half, {9}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ReturnedBeyondRow> below =
            rowsBelowTheirReturns(QStringLiteral("AccSell"), "S1", c.editor);
        std::vector<std::tuple<std::string, Decimal, Decimal, std::vector<int>>> seen;
        for (const ReturnedBeyondRow& row : below)
            seen.emplace_back(row.product.toStdString(), row.quantity, row.returned, row.returnIds);
        EXPECT_EQ(seen, c.below);
    }
    // The refusal names the rows and the returns, figures in Persian digits.
    const QString message =
        belowReturnsMessage(rowsBelowTheirReturns(QStringLiteral("AccSell"), "S1", {{"A", lowered}}));
    EXPECT_TRUE(message.contains(QStringLiteral("«قند»"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("۲.۵"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("شماره ۷، ۹"))) << message.toStdString();
    // Returns and other books' invoices are not limited this way.
    EXPECT_TRUE(rowsBelowTheirReturns(QStringLiteral("AccBuy"), "S1", {}).empty());
    EXPECT_TRUE(rowsBelowTheirReturns(QStringLiteral("AccSellReturn"), "R7", {}).empty());
}

} // namespace

namespace {

TEST_F(ReturnLimitsTest, ReferenceCandidatesNewestFirstAndSearchedHoweverTyped) {
    Json sells = Json::array();
    const struct {
        const char* tag;
        int id;
        const char* buyer;
        double created;
    } records[] = {{"S12", 12, "Ali", 3}, {"S112", 112, "x", 5}, {"S120", 120, "x", 4}, {"S7", 7, "مشتری 12", 1},
                   {"S8", 8, "y", 0}};
    for (const auto& r : records) {
        Json record = Json::object({{"Tag", r.tag}, {"ID", r.id}, {"BuyerName", r.buyer}});
        if (r.created > 0) record["CreateDate"] = r.created;
        sells.push_back(record);
    }
    setList(Database::sellCTRL(), "AccSellFactorsList", sells);
    const auto tags = [](const std::vector<std::size_t>& found) {
        std::vector<std::string> out;
        for (std::size_t i : found) out.push_back(Database::sellCTRL().get("AccSellFactorsList")[i]["Tag"]);
        return out;
    };
    const struct {
        const char* search;
        std::vector<std::string> shown;
    } cases[] = {
        {"", {"S112", "S120", "S12", "S7", "S8"}},
        {" 12 ", {"S112", "S120", "S12", "S7"}},
        {"۱۲", {"S112", "S120", "S12", "S7"}},
        {"ALI", {"S12"}},
        {"none", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tags(referenceCandidates(sellReturn(), QString::fromUtf8(c.search))), c.shown) << c.search;
}

TEST_F(ReturnLimitsTest, PickedQuantitiesTable) {
    savedReturns(Json::array({invoice("R1", Json::array({returnRow("A", 2)}))}));
    const std::vector<ReturnRow> editor = {{QStringLiteral("A"), Decimal::fromInt(1)}};
    const std::vector<ReturnChoice> choices =
        returnChoices(Database::sellCTRL().get("AccSellFactorsList")[0], sellReturn(), QStringLiteral("R2"), editor);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].returnable, Decimal::fromInt(2));
    EXPECT_EQ(choices[0].quantity, Decimal::fromInt(5));
    const struct {
        const char* typed;
        std::optional<long long> expected;
    } cases[] = {{"4", 2}, {"۱", 1}, {"2", 2}, {"0", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt},
                 {"-1", std::nullopt}, {"۱,۰۰۰", 2}};
    for (const auto& c : cases) {
        const std::optional<Decimal> got = pickedQuantity(choices[0], QString::fromUtf8(c.typed));
        if (c.expected) {
            ASSERT_TRUE(got) << c.typed;
            EXPECT_EQ(*got, Decimal::fromInt(*c.expected)) << c.typed;
        } else {
            EXPECT_FALSE(got) << c.typed;
        }
    }
    // A fully returned row takes nothing.
    ReturnChoice done = choices[0];
    done.returnable = Decimal();
    EXPECT_FALSE(pickedQuantity(done, QStringLiteral("1")));
}

} // namespace
