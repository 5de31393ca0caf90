#include "accounting/AccountingModes.h"
#include "accounting/InvoiceExpencePicker.h"
#include "accounting/InvoiceTotalsTable.h"
#include "accounting/PriceSuggestionKeys.h"
#include "accounting/TabMotion.h"
#include "invoice/InvoiceController.h"

#include <gtest/gtest.h>

using InvoiceTotalsTable::Control;
using Line = InvoiceTotalsTable::Line;

namespace InvoiceTotalsTable {
void PrintTo(const Line& line, std::ostream* out) {
    *out << line.label.toStdString() << " | " << line.amount.toStdString() << " | " << int(line.control)
         << (line.addIcon ? " +" : "");
}
} // namespace InvoiceTotalsTable

namespace {
// Rows of quantity x price in a mode without stock writes.
void fill(InvoiceController& c, std::initializer_list<std::pair<double, double>> rows) {
    c.mode = QStringLiteral("Sell");
    for (const auto& [q, p] : rows) {
        InvoiceItem& row = c.addItem();
        row.quantity = q;
        row.price = p;
        c.recalculate(int(c.items.size()) - 1);
    }
}
} // namespace

TEST(InvoiceTotalsTable, LinesFollowDiscountVatExpencesAndSide) {
    const struct {
        const char* name;
        double discount;
        bool vat;
        int expences;
        bool receive;
        std::vector<Line> expected;
    } cases[] = {
        {"plain", 0, false, 0, true,
         {{"جمع کل", "3,000"}, {"تخفیف", "0", Control::discount}, {"مالیات", "—", Control::vat, true},
          {"هزینه‌ها", "0", Control::expences, true}, {"قیمت نهایی", "3,000"}, {"مبلغ دریافتی", "0"},
          {"مبلغ باقیمانده", "3,000"}}},
        {"invoice discount, VAT 9, two expences, paying side", 500, true, 2, false,
         {{"جمع کل", "3,000"}, {"تخفیف کالاها", "0", Control::discount}, {"تخفیف فاکتور", "500"},
          {"ارزش افزوده \u200E۹٪", "225", Control::vat}, {"هزینه‌ها (2)", "300", Control::expences, true},
          {"قیمت نهایی", "3,025"}, {"مبلغ پرداختی", "0"}, {"مبلغ باقیمانده", "3,025"}}},
        {"negative invoice discount still counts", -100, false, 0, true,
         {{"جمع کل", "3,000"}, {"تخفیف کالاها", "0", Control::discount}, {"تخفیف فاکتور", "-100"},
          {"مالیات", "—", Control::vat, true}, {"هزینه‌ها", "0", Control::expences, true},
          {"قیمت نهایی", "3,100"}, {"مبلغ دریافتی", "0"}, {"مبلغ باقیمانده", "3,100"}}},
    };
    for (const auto& c : cases) {
        InvoiceController controller;
        fill(controller, {{2, 1000}, {1, 1000}});
        controller.lastTimeDiscount = c.discount;
        controller.setVat(c.vat, 9);
        for (int i = 0; i < c.expences; ++i)
            controller.addExpence(QStringLiteral("E"), QStringLiteral("T"), 150);
        EXPECT_EQ(InvoiceTotalsTable::lines(controller, c.receive), c.expected) << c.name;
    }
}

TEST(InvoiceTotalsTable, WordsAndWidth) {
    InvoiceController empty;
    empty.mode = QStringLiteral("Sell");
    EXPECT_TRUE(InvoiceTotalsTable::remainingInWords(empty).text.startsWith(QStringLiteral("صفر ")));
    EXPECT_FALSE(InvoiceTotalsTable::remainingInWords(empty).struck);

    InvoiceController overpaid;
    fill(overpaid, {{1, 1000}});
    ReceiptEntry paid;
    paid.price = QStringLiteral("3000");
    overpaid.addVoucher(paid);
    const auto words = InvoiceTotalsTable::remainingInWords(overpaid);
    EXPECT_TRUE(words.struck);
    EXPECT_TRUE(words.text.startsWith(QStringLiteral("دو هزار "))) << words.text.toStdString();

    EXPECT_EQ(InvoiceTotalsTable::totalsFlex(1100), 3);
    EXPECT_EQ(InvoiceTotalsTable::totalsFlex(1099), 5);
}

namespace {
Json catalogue() {
    return Json::parse(R"({
      "C1": {"Name": "حمل", "Items": [{"Tag": "T1", "Name": "باربری"}, {"Tag": "T2", "Name": "پیک"}]},
      "C2": {"Name": "", "Items": [{"Tag": "T3", "Name": "بسته بندی"}]},
      "C3": {"Name": "خالی"}
    })");
}
} // namespace

TEST(InvoiceExpencePicker, SubmitTable) {
    using Expence = InvoiceExpencePicker::Expence;
    const struct {
        const char* name;
        const char* category; // nullptr: leave the first
        const char* type;     // nullptr: choose none
        const char* amount;
        std::optional<Expence> expected;
    } cases[] = {
        {"category and type", nullptr, "T1", "250,000", Expence{"T1", "حمل - باربری", 250000}},
        {"nameless category names the type alone", "C2", "T3", "۱۲۰", Expence{"T3", "بسته بندی", 120}},
        {"empty amount adds 0", nullptr, "T2", "", Expence{"T2", "حمل - پیک", 0}},
        {"no type", nullptr, nullptr, "10", std::nullopt},
        {"a type of another category", "C2", "T1", "10", std::nullopt},
        {"category without types", "C3", nullptr, "10", std::nullopt},
    };
    for (const auto& c : cases) {
        InvoiceExpencePicker picker(catalogue(), std::nullopt);
        if (c.category) picker.chooseCategory(QString::fromLatin1(c.category));
        if (c.type) picker.chooseType(QString::fromLatin1(c.type));
        picker.setAmountText(QString::fromUtf8(c.amount));
        EXPECT_EQ(picker.submit(), c.expected) << c.name;
        EXPECT_EQ(picker.error().isEmpty(), c.expected.has_value()) << c.name;
    }
}

TEST(InvoiceExpencePicker, CategoryChangeClearsTheTypeAndEditingStartsOnTheFirst) {
    InvoiceExpencePicker picker(catalogue(), std::nullopt);
    EXPECT_EQ(picker.shownCategory(), "C1");
    const std::vector<std::pair<QString, QString>> names{{"C1", "حمل"}, {"C2", "C2"}, {"C3", "خالی"}};
    EXPECT_EQ(picker.categories(), names);
    picker.chooseType(QStringLiteral("T1"));
    picker.chooseCategory(QStringLiteral("C1"));
    EXPECT_EQ(picker.shownType(), QString());
    EXPECT_FALSE(picker.submit());
    EXPECT_EQ(picker.error(), InvoiceExpencePicker::typeMissingText());
    picker.chooseType(QStringLiteral("T2"));
    EXPECT_TRUE(picker.error().isEmpty());

    // An edited expense of the second category opens on the first, without a type.
    InvoiceExpencePicker edit(catalogue(), Json::parse(R"({"Tag": "T3", "Name": "x", "Amount": 5000})"));
    EXPECT_TRUE(edit.editing());
    EXPECT_EQ(edit.shownCategory(), "C1");
    EXPECT_EQ(edit.shownType(), QString());
    EXPECT_EQ(edit.amountText(), "5,000");
    InvoiceExpencePicker same(catalogue(), Json::parse(R"({"Tag": "T2", "Name": "x", "Amount": 0})"));
    EXPECT_EQ(same.shownType(), "T2");
    EXPECT_EQ(same.amountText(), QString());

    InvoiceExpencePicker none(Json::object(), std::nullopt);
    EXPECT_TRUE(none.catalogueEmpty());
    EXPECT_EQ(none.shownCategory(), QString());
    EXPECT_FALSE(none.submit());
}

TEST(PriceSuggestionKeys, KeyTable) {
    using K = PriceSuggestionKeys::Key;
    using E = PriceSuggestionKeys::Effect;
    const Json three = Json::parse(R"([{"Amount": 100}, {"Amount": 200}, {"Amount": 300}])");
    struct Press {
        K key;
        E effect;
        bool open;
        int highlight;
    };
    const struct {
        const char* name;
        double price;
        bool startOpen; // opened by the arrow button first
        std::vector<Press> presses;
    } cases[] = {
        {"arrow button on the third price, Enter applies it", 300, true, {{K::enter, E::apply, true, 2}}},
        {"Down on a closed list starts at the first", 300, false, {{K::down, E::handled, true, 0}}},
        {"Up on a closed list starts at the last", 100, false, {{K::up, E::handled, true, 2}}},
        {"the highlight stops at both ends", 0, false,
         {{K::up, E::handled, true, 2}, {K::down, E::handled, true, 2}, {K::up, E::handled, true, 1},
          {K::up, E::handled, true, 0}, {K::up, E::handled, true, 0}}},
        {"no match: Enter opens on the first, Enter applies", 55, false,
         {{K::enter, E::handled, true, 0}, {K::enter, E::apply, true, 0}}},
        {"open without highlight: Down takes the first, Enter closes otherwise", 55, true,
         {{K::down, E::handled, true, 0}}},
        {"Enter with nothing highlighted closes", 55, true, {{K::enter, E::handled, false, -1}}},
        {"Escape closes an open list", 200, true, {{K::escape, E::handled, false, -1}}},
        {"Escape on a closed list goes to the editor", 200, false, {{K::escape, E::ignored, false, -1}}},
        {"other keys reach the field", 200, true, {{K::other, E::ignored, true, 1}}},
    };
    for (const auto& c : cases) {
        PriceSuggestionKeys keys;
        if (c.startOpen) keys.open(three, c.price);
        int step = 0;
        for (const Press& p : c.presses) {
            EXPECT_EQ(keys.press(p.key, three, c.price), p.effect) << c.name << " step " << step;
            EXPECT_EQ(keys.isOpen(), p.open) << c.name << " step " << step;
            EXPECT_EQ(keys.highlighted(), p.highlight) << c.name << " step " << step;
            ++step;
        }
    }
    PriceSuggestionKeys none;
    EXPECT_EQ(none.press(K::enter, Json::array(), 0), E::moveNext);
    EXPECT_EQ(PriceSuggestionKeys::amountOf(Json::object()), 0);
}

TEST(AccountingModes, Table) {
    EXPECT_EQ(AccountingModes::listKey(QStringLiteral("AccBuyReturn")), "AccBuyReturnFactorsList");
    EXPECT_EQ(AccountingModes::listKey(QStringLiteral("Sell")), QString());
    EXPECT_TRUE(AccountingModes::isReceiveSide(QStringLiteral("AccBuyReturn")));
    EXPECT_FALSE(AccountingModes::isReceiveSide(QStringLiteral("AccSellReturn")));
    EXPECT_EQ(AccountingModes::docTitle(QStringLiteral("AccSellReturn")), "برگشت از فروش");
    EXPECT_FALSE(AccountingModes::isAccountingMode(QStringLiteral("accsell")));
}

TEST(TabMotion, JumpsToTheNeighbourThenSlidesForTheTabOrTheEnds) {
    const struct {
        const char* name;
        double from;
        int target, openTabs;
        int jumpTo, landsOn, durationMs;
    } cases[] = {
        {"first to fifth of five", 1, 5, 5, 4, 5, 250},
        {"fifth to the list", 5, 0, 5, 1, 0, 700},
        {"next tab", 2, 3, 5, -1, 3, 250},
        {"previous tab", 3, 2, 5, -1, 2, 250},
        {"list to the first tab", 0, 1, 5, -1, 1, 250},
        {"to the placeholder from the list", 0, 6, 5, 5, 6, 700},
        {"placeholder next door", 5, 6, 5, -1, 6, 700},
        {"where it is", 3, 3, 5, -1, 3, 250},
        {"no tabs: list to placeholder", 0, 1, 0, -1, 1, 700},
        {"mid-slide counts the nearest page", 2.6, 1, 5, 2, 1, 250},
        {"mid-slide, just short of half", 2.4, 4, 5, 3, 4, 250},
        {"an index past the placeholder", 0, 9, 2, 2, 3, 700},
        {"below the list", 3, -2, 3, 1, 0, 700},
    };
    for (const auto& c : cases) {
        const TabMotion::Move move = TabMotion::moveTo(c.from, c.target, c.openTabs);
        EXPECT_EQ(move.jumpTo, c.jumpTo) << c.name;
        EXPECT_EQ(move.target, c.landsOn) << c.name;
        EXPECT_EQ(move.durationMs, c.durationMs) << c.name;
    }
}

TEST(TabMotion, OpenTabMatchesDataOrRecordTag) {
    // A new invoice's tab keeps its tab tag in data; its record tag comes
    // from the editor once saved.
    const std::vector<TabMotion::OpenTabTags> tabs = {
        {"FSL_tab1", "FSL_rec1"}, {"FSL_rec2", "FSL_rec2"}, {"FSL_tab3", ""}};
    const struct {
        const char* tag;
        int position;
    } cases[] = {{"FSL_rec1", 0}, {"FSL_tab1", 0},   {"FSL_rec2", 1},
                 {"FSL_tab3", 2}, {"FSL_other", -1}, {"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(TabMotion::tabOfRecord(tabs, QString::fromLatin1(c.tag)), c.position);
    }
}
