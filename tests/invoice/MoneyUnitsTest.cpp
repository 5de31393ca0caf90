#include "invoice/InvoiceController.h"
#include "invoice/MoneyUnits.h"

#include "core/Units.h"

#include <gtest/gtest.h>

namespace {

TEST(InvoiceMoneyUnit, MixedRowsAreNamedRowByRow) {
    InvoiceController controller;
    controller.mode = QStringLiteral("Sell");
    for (const char* currency : {"USD", " USD ", "", "Toman"})
        controller.addItem().currency = QString::fromUtf8(currency);
    EXPECT_EQ(controller.rowMoneyUnits(), (QStringList{"USD", "IRT"}));
    EXPECT_TRUE(controller.hasMixedRowMoneyUnits());
    const QString detail = QStringLiteral("ردیف 1، 2: ") + Database::moneyUnitName("USD") +
                           QStringLiteral("  —  ردیف 4: ") + Database::moneyUnitName("IRT");
    EXPECT_EQ(mixedMoneyUnitDetail(controller), detail);
    EXPECT_TRUE(mixedMoneyUnitMessage(controller).endsWith(QStringLiteral(".\n") + detail));
}

TEST(InvoiceMoneyUnit, TheInvoiceFollowsItsOnlyRowUnit) {
    InvoiceController controller;
    controller.mode = QStringLiteral("Sell");
    for (const char* currency : {"Rial", "IRR"})
        controller.addItem().currency = QString::fromUtf8(currency);
    EXPECT_EQ(controller.rowMoneyUnits(), QStringList{"IRR"});
    controller.markClean();
    controller.recalculate(0);
    EXPECT_EQ(controller.factorMoneyUnit, QStringLiteral("IRR"));

    // Removing the last row of a second unit brings the invoice to the other.
    controller.addItem().currency = QStringLiteral("USD");
    controller.factorMoneyUnit = QStringLiteral("IRT");
    controller.removeItem(0);
    EXPECT_EQ(controller.factorMoneyUnit, QStringLiteral("IRT")); // still mixed: IRR and USD
    controller.removeItem(0);
    EXPECT_EQ(controller.factorMoneyUnit, QStringLiteral("USD"));
}

TEST(InvoiceMoneyUnit, WithoutRowUnitsTheUserChooses) {
    InvoiceController controller;
    controller.mode = QStringLiteral("Sell");
    controller.addItem();
    controller.markClean();
    controller.chooseMoneyUnit(QStringLiteral("USD"));
    EXPECT_EQ(controller.factorMoneyUnit, QStringLiteral("USD"));
    EXPECT_TRUE(controller.dirty());
    EXPECT_TRUE(controller.items[0].currency.isEmpty());
    controller.recalculate(0);
    EXPECT_EQ(controller.factorMoneyUnit, QStringLiteral("USD"));
}

TEST(InvoiceMoneyUnit, TotalsPerUnitLargestFirst) {
    const Json records = Json::array({
        Json::object({{"FactorMoneyUnit", "IRT"}, {"FinalValue", 100}, {"ReceiveValue", 40}, {"RemainingValue", 60}}),
        Json::object({{"FinalValue", -300}, {"ReceiveValue", 0.1}, {"PayValue", 99}}),
        Json::object({{"FactorMoneyUnit", "USD"}, {"FinalValue", 250}, {"ReceiveValue", 0.2}}),
        Json::object({{"FactorMoneyUnit", "Toman"}, {"FinalValue", 0}, {"ReceiveValue", 0.2}}),
    });
    const std::vector<FactorTotals> totals = factorTotalsByMoneyUnit(records, true);
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0].moneyUnit, QStringLiteral("USD"));
    EXPECT_EQ(totals[0].finalValue, 250);
    EXPECT_EQ(totals[0].count, 1);
    EXPECT_EQ(totals[1].moneyUnit, QStringLiteral("IRT"));
    EXPECT_EQ(totals[1].finalValue, -200);
    EXPECT_EQ(totals[1].paidValue, 40.3);
    EXPECT_EQ(totals[1].remainingValue, 60);
    EXPECT_EQ(totals[1].count, 3);
    EXPECT_EQ(factorTotalsByMoneyUnit(records, false)[1].paidValue, 99);
}

// Records held elsewhere, summed in place: only the ones given, each unit
// spelling on the line of its code.
TEST(InvoiceMoneyUnit, TotalsOverRecordsHeldElsewhere) {
    const Json records = Json::array({
        Json::object({{"FactorMoneyUnit", "Rial"}, {"FinalValue", 0.1}, {"PayValue", 5}}),
        Json::object({{"FactorMoneyUnit", "IRR"}, {"FinalValue", 0.2}, {"PayValue", 7}}),
        Json::object({{"FactorMoneyUnit", "IRR"}, {"FinalValue", 1000}}),
        Json::object({{"FactorMoneyUnit", "Rial"}, {"FinalValue", 9007199254739991.0}}),
    });
    const std::vector<FactorTotals> some = factorTotalsByMoneyUnit({&records[0], &records[1]}, false);
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some[0].moneyUnit, QStringLiteral("IRR"));
    EXPECT_EQ(some[0].finalValue, 0.3);
    EXPECT_EQ(some[0].paidValue, 12);
    EXPECT_EQ(some[0].count, 2);
    // Whole amounts stay exact up to the largest whole double.
    const std::vector<FactorTotals> whole = factorTotalsByMoneyUnit({&records[2], &records[3]}, false);
    EXPECT_EQ(whole[0].finalValue, 9007199254740991.0);
}

} // namespace
