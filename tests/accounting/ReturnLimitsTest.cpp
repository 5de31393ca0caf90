#include "accounting/ReturnLimits.h"

#include "core/JsonFields.h"
#include "invoice/InvoiceController.h"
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

// Returns of a reference invoice, one after another, each saved as its
// editor saves it: each credits what the sale charged for its rows (the
// invoice's and the rows' discounts go with the value returned, the VAT
// follows), and returns of every row credit exactly the sale's total.
TEST_F(ReturnLimitsTest, AReturnCreditsWhatTheSaleChargedForItsRows) {
    const auto row = [](const char* tag, double quantity, double price, double discount = 0) {
        return Json::object({{"Tag", tag}, {"Product", tag}, {"ProductTag", "P"}, {"Quantity", quantity},
                             {"Price", price}, {"Discount", discount}});
    };
    const auto sale = [](Json rows, double discount, bool vat, double tax, double final) {
        return Json::object({{"Tag", "SALE"}, {"ID", 9}, {"Items", std::move(rows)}, {"LastTimeDiscount", discount},
                             {"VatEnabled", vat}, {"VatRate", 10}, {"TaxValue", tax}, {"FinalValue", final},
                             {"FactorMoneyUnit", "IRT"}});
    };
    using Picks = std::vector<std::pair<const char*, long long>>;
    struct Case {
        const char* name;
        Json reference;
        std::vector<Picks> returns;    // one after another
        std::vector<double> discounts; // the invoice discount each takes
        std::vector<double> finals;    // what each credits
        bool whole = true;             // every row returned in the end
    };
    // 3 x 1,250,000 + 500,000, less 250,000, with 10 % VAT: 4,400,000.
    const Json shop = sale(Json::array({row("A", 3, 1250000), row("B", 1, 500000)}), 250000, true, 400000, 4400000);
    const std::vector<Case> cases = {
        {"one unit", shop, {{{"A", 1}}}, {73529}, {1294118}, false},
        {"every row at once", shop, {{{"A", 3}, {"B", 1}}}, {250000}, {4400000}},
        {"two partial returns that make the whole", shop, {{{"A", 1}}, {{"A", 2}, {"B", 1}}}, {73529, 176471},
         {1294118, 3105882}},
        // 10 over three units: 3, 3 and what is left, 4.
        {"thirds, the last takes the rest", sale(Json::array({row("C", 3, 100)}), 10, false, 0, 290),
         {{{"C", 1}}, {{"C", 1}}, {{"C", 1}}}, {3, 3, 4}, {97, 97, 96}},
        // A row's own discount of 10 over four units: 7.5 rounds to 8, then 2;
        // the VAT of 399 splits as 299 and what is left, 100.
        {"a row discount goes with its units", sale(Json::array({row("D", 4, 1000, 10)}), 0, true, 399, 4389),
         {{{"D", 3}}, {{"D", 1}}}, {0, 0}, {3291, 1098}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setList(Database::sellCTRL(), "AccSellFactorsList", Json::array({c.reference}));
        savedReturns(Json::array());
        Decimal credited;
        for (std::size_t n = 0; n < c.returns.size(); ++n) {
            SCOPED_TRACE(n);
            // A controller that writes no stock: its rows stand as the
            // return's editor holds them.
            InvoiceController editor;
            editor.mode = QStringLiteral("Sell");
            editor.tag = QStringLiteral("RET_%1").arg(n);
            editor.originalInvoiceTag = QStringLiteral("SALE");
            editor.vatEnabled = c.reference["VatEnabled"].get<bool>();
            editor.vatRate = 10;
            for (const auto& [source, quantity] : c.returns[n]) {
                for (const Json& sold : c.reference["Items"])
                    if (sold["Tag"] == source) {
                        InvoiceItem& item = editor.addItem();
                        item.sourceItemTag = QString::fromLatin1(source);
                        item.quantity = double(quantity);
                        item.price = sold["Price"].get<double>();
                        editor.recalculate(int(editor.items.size()) - 1);
                    }
            }
            std::vector<ReturnRow> rows;
            for (const InvoiceItem& item : editor.items)
                rows.push_back({item.sourceItemTag, DecimalMath::decOf(item.quantity)});
            const Json reference = Database::sellCTRL().get("AccSellFactorsList")[0];
            editor.applyReturnCharge(returnCharge(reference, sellReturn(), editor.tag, rows));
            EXPECT_EQ(editor.lastTimeDiscount, c.discounts[n]);
            EXPECT_EQ(editor.factorFinalAmount(), c.finals[n]);
            Json saved = Database::sellCTRL().get("AccSellReturnFactorsList");
            saved.push_back(editor.buildSavePayload(Json::object(), sellReturn()));
            savedReturns(std::move(saved));
            credited = credited + DecimalMath::decOf(editor.factorFinalAmount());
        }
        if (c.whole) {
            EXPECT_EQ(credited, DecimalMath::decOf(c.reference["FinalValue"].get<double>()));
        }
    }
}

// Rows of no reference row, and a reference without discounts or its saved
// VAT, take nothing: the editor's figures stand.
TEST_F(ReturnLimitsTest, NothingToShareLeavesTheReturnAsItIs) {
    const Json sold = Database::sellCTRL().get("AccSellFactorsList")[0];
    const ReturnCharge free = returnCharge(sold, sellReturn(), QStringLiteral("R"), {{QString(), qty(1)}});
    ASSERT_EQ(free.rowDiscounts.size(), 1u);
    EXPECT_FALSE(free.rowDiscounts[0] || free.invoiceDiscount || free.vat);
    const ReturnCharge all = returnCharge(sold, sellReturn(), QStringLiteral("R"),
                                          {{QStringLiteral("A"), qty(5)}, {QStringLiteral("B"), *Decimal::parse("1.5")}});
    EXPECT_FALSE(all.rowDiscounts[0] || all.rowDiscounts[1] || all.invoiceDiscount || all.vat);
}

} // namespace
