#include "vouchers/VoucherList.h"

#include <gtest/gtest.h>

using namespace VoucherList;

namespace {
Json voucher(const char* type, const char* price, const char* unit, const char* date = "1404/01/01") {
    Json r = Json::object({{"voucherTag", std::string("T") + price}, {"voucherType", type}, {"price", price},
                           {"date", date}});
    if (unit) r["moneyUnit"] = unit;
    return r;
}
} // namespace

TEST(VoucherListTotals, UnitsInOrderOfFirstAppearanceWithExactSums) {
    struct Case {
        const char* name;
        Json list;
        std::vector<std::pair<QString, QString>> figures; // unit, shown figure
    };
    const std::vector<Case> cases{
        {"Latin with commas and Persian digits in Toman",
         Json::array({voucher("Cash", "1,500,000", nullptr), voucher("Check", "۲,۵۰۰", "Toman"),
                      voucher("POS", "abc", "IRT")}),
         {{"IRT", "1,502,500"}}},
        {"a Rial voucher makes a second line",
         Json::array({voucher("Cash", "10", "Rial"), voucher("Cash", "5", ""), voucher("Cash", "1", "IRR")}),
         {{"IRR", "11"}, {"IRT", "5"}}},
        {"halves away from zero", Json::array({voucher("Cash", "2.5", "USD")}), {{"USD", "3"}}},
        {"negative halves away from zero", Json::array({voucher("Cash", "-2.5", "USD")}), {{"USD", "-3"}}},
        {"past the range of a long long",
         Json::array({voucher("Cash", "1,000,000,000,000,000,000,000,000", "IRT")}),
         {{"IRT", "1,000,000,000,000,000,000,000,000"}}},
        {"largest amounts add up past a double's exact integers",
         Json(std::vector<Json>(11, voucher("Cash", "999,999,999,999,999", "IRR"))),
         {{"IRR", "10,999,999,999,999,989"}}},
        {"exact decimal sum",
         Json::array(
             {voucher("Cash", "0.1", "USD"), voucher("Cash", "0.2", "USD"), voucher("Cash", "0.2", "USD")}),
         {{"USD", "1"}}},
    };
    for (const Case& c : cases) {
        const auto totals = totalsFor(allVouchers(c.list), QStringLiteral("All"));
        ASSERT_EQ(totals.size(), c.figures.size()) << c.name;
        for (std::size_t i = 0; i < totals.size(); ++i) {
            EXPECT_EQ(totals[i].first, c.figures[i].first) << c.name;
            EXPECT_EQ(roundedFigure(totals[i].second), c.figures[i].second) << c.name;
        }
    }
    const auto exact = totalsFor(allVouchers(cases.back().list), QStringLiteral("All"));
    EXPECT_EQ(exact[0].second, *Decimal::parse("0.5"));
    // A type's totals and count leave the other types out.
    const auto all = allVouchers(cases[0].list);
    EXPECT_EQ(totalsFor(all, QStringLiteral("Check"))[0].second, Decimal::fromInt(2500));
    EXPECT_TRUE(totalsFor(all, QStringLiteral("Transfer")).empty());
    EXPECT_EQ(count(all, QStringLiteral("All")), 3);
    EXPECT_EQ(count(all, QStringLiteral("Cash")), 1);
}

TEST(VoucherListSearch, FiltersSearchesAndSorts) {
    Json list = Json::array({voucher("Cash", "300", "IRT", "1404/02/10"), voucher("Check", "100", "IRT", "1404/03/01"),
                             voucher("", "200", "IRT", "1403/12/29")});
    list[1]["personName"] = "Ali";
    list[1]["id"] = "۵۵۱۲";
    const auto all = allVouchers(list);
    struct Case {
        const char* filter;
        const char* query;
        const char* sort;
        std::vector<int> indexes;
    };
    for (const Case& c : std::vector<Case>{
             {"All", "", "date", {1, 0, 2}},
             {"All", "", "price", {0, 2, 1}},
             {"All", "", "type", {2, 0, 1}},
             {"Check", "", "date", {1}},
             {"All", "1404/02", "date", {0}},
             {"All", "۱۴۰۴/۰۲", "date", {0}}, // digits however typed
             {"All", "5512", "date", {1}},
             {"All", " ALI ", "date", {1}},
             {"Cash", "ali", "date", {}},
         }) {
        std::vector<int> got;
        for (const auto& v : filtered(all, QString::fromLatin1(c.filter), QString::fromUtf8(c.query),
                                      QString::fromLatin1(c.sort)))
            got.push_back(v.index);
        EXPECT_EQ(got, c.indexes) << c.filter << " / " << c.query << " / " << c.sort;
    }
}

TEST(VoucherListLabels, InvoiceAndTypeLabels) {
    EXPECT_EQ(invoiceLabel(QStringLiteral("SRT_9"), 12), QStringLiteral("برگشت از فروش 12"));
    EXPECT_EQ(invoiceLabel(QStringLiteral("SE"), 1234), QStringLiteral("فاکتور 1234"));
    EXPECT_EQ(invoiceLabel(QStringLiteral("SEL_1"), 12345), QStringLiteral("فاکتور فروش 12345"));
    EXPECT_EQ(typeLabel(QString()), QStringLiteral("رسید"));
    EXPECT_EQ(typeLabel(QStringLiteral("Odd")), QStringLiteral("Odd"));
    EXPECT_EQ(typeLabel(QStringLiteral("POS")), QStringLiteral("پوز فروشگاهی"));
    // The number: "ID", else "voucherID"; the type: "voucherType", else "type".
    const auto v = _VoucherViewModel::fromRecord(Json::object({{"voucherID", 7}, {"type", "Cash"}}), 3);
    EXPECT_EQ(v.number, 7);
    EXPECT_EQ(v.type, QStringLiteral("Cash"));
    EXPECT_EQ(v.price, QStringLiteral("0"));
}
