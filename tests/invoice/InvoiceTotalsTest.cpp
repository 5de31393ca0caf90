#include "invoice/InvoiceController.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace {

struct RowCase {
    const char* name;
    double quantity;
    double price;
    double ref;
    const char* discountMode;
    double discount; // amount, or percent in "%" mode
    double total;
    double finalPrice;
    double discountAfter;
    const char* discountText; // nullptr: not checked
};

class RowTotals : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowTotals, RecalculateKeepsTheRowInvariants) {
    const RowCase& c = GetParam();
    InvoiceController controller;
    controller.mode = QStringLiteral("Sell");
    InvoiceItem& row = controller.addItem();
    row.quantity = c.quantity;
    row.price = c.price;
    row.ref = c.ref;
    row.discountMode = QString::fromLatin1(c.discountMode);
    if (row.discountMode == QLatin1String("%"))
        row.discountPercent = c.discount;
    else
        row.discount = c.discount;
    controller.recalculate(0);
    const InvoiceItem& done = controller.items[0];
    EXPECT_EQ(done.totalPrice, c.total);
    EXPECT_EQ(done.finalPrice, c.finalPrice);
    EXPECT_EQ(done.discount, c.discountAfter);
    if (c.discountText) {
        EXPECT_EQ(done.discountText, QString::fromUtf8(c.discountText));
    }
    EXPECT_TRUE(controller.dirty());
}

INSTANTIATE_TEST_SUITE_P(Invoice, RowTotals,
                         ::testing::Values(RowCase{"new row", 0, 0, 1, "=", 0, 0, 0, 0, nullptr},
                                           RowCase{"amount discount", 2, 1000, 1, "=", 300, 2000, 1700, 300, nullptr},
                                           RowCase{"percent discount", 3, 1000, 1, "%", 10, 3000, 2700, 300, "300"},
                                           // The multiplier is not in the percent base.
                                           RowCase{"ref 1.5", 2, 100, 1.5, "%", 10, 300, 280, 20, "20"},
                                           RowCase{"exact decimals", 3, 0.1, 1, "=", 0.1, 0.3, 0.2, 0.1, nullptr}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

struct VatCase {
    const char* unit;
    double rowsFinal;
    double discount;
    double rate;
    bool enabled;
    double taxable;
    double vat;
    double finalAmount;
};

class InvoiceVat : public ::testing::TestWithParam<VatCase> {};

TEST_P(InvoiceVat, OnlyTheVatIsRoundedToTheMoneyStep) {
    const VatCase& c = GetParam();
    InvoiceController controller;
    controller.mode = QStringLiteral("Sell");
    controller.addItem().finalPrice = c.rowsFinal;
    controller.factorMoneyUnit = QString::fromLatin1(c.unit);
    controller.lastTimeDiscount = c.discount;
    controller.setVat(c.enabled, c.rate);
    EXPECT_EQ(controller.taxableAmount(), c.taxable);
    EXPECT_EQ(controller.vatAmount(), c.vat);
    EXPECT_EQ(controller.factorFinalAmount(), c.finalAmount);
}

INSTANTIATE_TEST_SUITE_P(Invoice, InvoiceVat,
                         ::testing::Values(VatCase{"IRT", 50, 0, 9, true, 50, 5, 55},      // 4.5 -> 5
                                           VatCase{"IRT", 45, 0, 9, true, 45, 4, 49},      // 4.05 -> 4
                                           VatCase{"USD", 10.05, 0, 9, true, 10.05, 0.9, 10.95},
                                           VatCase{"Rial", 45, 0, 9, true, 45, 4, 49},
                                           VatCase{"IRT", 100, 150, 9, true, 0, 0, -50},  // discount above rows
                                           VatCase{"IRT", 50, 0, 9, false, 50, 0, 50}));

TEST(InvoiceTotals, SumsAreExact) {
    InvoiceController controller;
    controller.mode = QStringLiteral("Sell");
    controller.addItem().finalPrice = 0.1;
    controller.addItem().finalPrice = 0.2;
    EXPECT_EQ(controller.allItemsFinalPrice(), 0.3);

    controller.addExpence(QStringLiteral("حمل"), QStringLiteral("EXP_1"), 100);
    controller.expences.push_back(Json::object({{"Tag", "EXP_2"}, {"Name", "بی‌مبلغ"}}));
    EXPECT_EQ(controller.sumOfExpences(), 100);

    ReceiptEntry thousand;
    thousand.price = QStringLiteral("1,000");
    ReceiptEntry fiveHundred;
    fiveHundred.price = QStringLiteral("۵۰۰");
    controller.addVoucher(thousand);
    controller.addVoucher(fiveHundred);
    EXPECT_EQ(controller.sumOfVouchers(), 1500);
    EXPECT_EQ(controller.remainingAmount(), -1399.7);
}

TEST(InvoiceTotals, ARowDiscountTakesAtMostItsRow) {
    InvoiceController controller;
    controller.mode = QStringLiteral("Sell");
    InvoiceItem& row = controller.addItem();
    row.quantity = 10;
    row.price = 100;
    row.discount = 900;
    controller.recalculate(0);
    EXPECT_EQ(controller.items[0].finalPrice, 100);
    controller.items[0].discount = 1500;
    controller.recalculate(0);
    EXPECT_EQ(controller.items[0].discount, 1000);
    EXPECT_EQ(controller.items[0].finalPrice, 0);
    // Fewer goods later: the discount shrinks with them.
    controller.items[0].discount = 900;
    controller.items[0].quantity = 5;
    controller.recalculate(0);
    EXPECT_EQ(controller.items[0].finalPrice, 0);
    EXPECT_GE(controller.factorFinalAmount(), 0);
}

TEST(InvoiceTotals, PureSumLeavesTheMultiplierOut) {
    InvoiceController controller;
    controller.mode = QStringLiteral("Sell");
    InvoiceItem& row = controller.addItem();
    row.quantity = 2;
    row.price = 100;
    row.ref = 1.5;
    EXPECT_EQ(controller.sumOfPurePrices(), 200);
}

TEST(InvoiceVatSwitch, NegativeRateKeepsTheOldRateAndAdoptNeedsTheSwitch) {
    InvoiceController controller;
    controller.vatRate = 9;
    controller.setVat(true, -1);
    EXPECT_TRUE(controller.vatEnabled);
    EXPECT_EQ(controller.vatRate, 9);

    controller.adoptVatFrom(Json::object({{"VatRate", 5}}));
    EXPECT_TRUE(controller.vatEnabled);
    EXPECT_EQ(controller.vatRate, 9);

    controller.markClean();
    controller.adoptVatFrom(Json::object({{"VatEnabled", false}, {"VatRate", 5}}));
    EXPECT_FALSE(controller.vatEnabled);
    EXPECT_EQ(controller.vatRate, 5);
    EXPECT_FALSE(controller.dirty());
    EXPECT_EQ(InvoiceController::vatRateLabel(9), QStringLiteral("\u200E۹٪"));
}

TEST(InvoiceRows, AnAccountingRowWithoutProductIsNotRecalculated) {
    for (const char* mode : {"AccSell", "Sell"}) {
        SCOPED_TRACE(mode);
        InvoiceController controller;
        controller.mode = QString::fromLatin1(mode);
        InvoiceItem& row = controller.addItem();
        row.quantity = 2;
        row.price = 10;
        controller.recalculate(0);
        const bool accounting = controller.mode == QLatin1String("AccSell");
        EXPECT_EQ(controller.items[0].totalPrice, accounting ? 0 : 20);
        EXPECT_FALSE(controller.stockResultAt(0).has_value());
        controller.recalculate(5); // out of range: nothing
    }
}

} // namespace

namespace {
// Notes what the controller held when the registry closed it.
class ClosingProbe : public InvoiceController {
public:
    explicit ClosingProbe(std::vector<QString>* seen) : m_seen(seen) {}
    void onClose() override {
        InvoiceController::onClose();
        m_seen->push_back(buyerNameText + QLatin1Char('|') + items[0].noteText);
    }

private:
    std::vector<QString>* m_seen;
};

TEST(InvoiceRegistry, FoundByTagAndClosedOnRemoval) {
    std::vector<QString> seen;
    auto owned = std::make_unique<ClosingProbe>(&seen);
    QPointer<InvoiceController> controller = owned.get();
    controller->buyerNameText = QStringLiteral("سارا");
    controller->addItem().noteText = QStringLiteral("یادداشت");
    ControllerRegistry::putTagged<InvoiceController>(QStringLiteral("TAB_7"), std::move(owned));
    EXPECT_EQ(ControllerRegistry::findTagged<InvoiceController>(QStringLiteral("TAB_7")), controller.data());
    EXPECT_EQ(ControllerRegistry::findTagged<InvoiceController>(QStringLiteral("TAB_8")), nullptr);
    EXPECT_TRUE(ControllerRegistry::removeTagged(QStringLiteral("TAB_7")));
    // onClose released the texts, then the controller went.
    EXPECT_EQ(seen, std::vector<QString>{QStringLiteral("|")});
    EXPECT_TRUE(controller.isNull());
    EXPECT_FALSE(ControllerRegistry::removeTagged(QStringLiteral("TAB_7")));
}
} // namespace
