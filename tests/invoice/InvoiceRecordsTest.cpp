#include "InvoiceFixture.h"

#include "invoice/InvoiceController.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

const std::vector<std::string> headKeys = {
    "Tag", "ID", "Lock", "Mode", "Warehouse", "CreateDate", "EditDate", "BuyerTag", "StockMovements", "BuyerName",
    "BuyerPhone", "BuyerAddress", "Description", "DescriptionText", "IncludeAccountStatusInPdf", "ReferenceID",
    "Vouchers", "Expences", "FactorMoneyUnit", "LastTimeDiscount", "DiscountsValue", "ExpencesValue", "PricesValue",
    "VatEnabled", "VatRate", "TaxableValue", "TaxValue", "FinalValue"};

std::vector<std::string> with(std::vector<std::string> keys, std::initializer_list<const char*> more) {
    for (const char* key : more)
        keys.push_back(key);
    return keys;
}

ReceiptEntry cash(const char* price) {
    ReceiptEntry e;
    e.voucherType = QStringLiteral("Cash");
    e.date = QStringLiteral("1403/12/10");
    e.price = QString::fromUtf8(price);
    return e;
}

TEST(InvoiceRecord, SavePayloadKeysInOrder) {
    InvoiceController controller;
    controller.tag = QStringLiteral("SEL_1");
    controller.number = 4;
    controller.addItem().finalPrice = 2000;
    controller.addVoucher(cash("1,000"));
    controller.addVoucher(cash("500"));
    const Json data = Json::object({{"CreateDate", 1234}});

    const Json sell = controller.buildSavePayload(data, QStringLiteral("AccSell"));
    EXPECT_EQ(keysOf(sell), with(headKeys, {"ReceiveValue", "RemainingValue", "Items"}));
    EXPECT_EQ(sell["ReceiveValue"], 1500.0);
    EXPECT_EQ(sell["RemainingValue"], 500.0);
    EXPECT_EQ(sell["CreateDate"], 1234);

    const Json back = controller.buildSavePayload(data, QStringLiteral("AccSellReturn"));
    EXPECT_EQ(keysOf(back),
              with(headKeys, {"PayValue", "RemainingValue", "OriginalInvoiceTag", "OriginalInvoiceID", "Items"}));
}

TEST(InvoiceRecord, PaymentDirectionNamesThePaidKey) {
    InvoiceController controller;
    for (const char* mode : {"AccSell", "Sell", "PreSell", "AccBuyReturn"}) {
        const Json r = controller.buildSavePayload(Json::object(), QString::fromLatin1(mode));
        EXPECT_TRUE(r.contains("ReceiveValue") && !r.contains("PayValue")) << mode;
    }
    for (const char* mode : {"AccBuy", "Buy", "PreBuy", "AccSellReturn"}) {
        const Json r = controller.buildSavePayload(Json::object(), QString::fromLatin1(mode));
        EXPECT_TRUE(r.contains("PayValue") && !r.contains("ReceiveValue")) << mode;
    }
}

TEST(InvoiceRecord, VatOffStoresIntegerZeros) {
    InvoiceController controller;
    controller.addItem().finalPrice = 100;
    controller.vatRate = 9;
    Json r = controller.buildSavePayload(Json::object(), QStringLiteral("Sell"));
    EXPECT_TRUE(r["TaxableValue"].is_number_integer());
    EXPECT_TRUE(r["TaxValue"].is_number_integer());
    EXPECT_EQ(r["TaxValue"], 0);
    EXPECT_EQ(r["Warehouse"], "WHS_CENTRAL");
    controller.setVat(true, 9);
    r = controller.buildSavePayload(Json::object(), QStringLiteral("Sell"));
    EXPECT_EQ(r["TaxableValue"], 100.0);
    EXPECT_EQ(r["TaxValue"], 9.0);
}

TEST(InvoiceRowRecord, OptionalKeysOnlyWhenSet) {
    InvoiceItem plain(QStringLiteral("ROW_1"));
    EXPECT_EQ(keysOf(plain.toMap()),
              (std::vector<std::string>{"Tag", "Product", "ProductTag", "Note", "Enable", "Quantity", "Price",
                                        "Discount", "DiscountMode", "DiscountPercent", "Total Price", "Final Price",
                                        "Unit", "Sign", "Currency", "Ref"}));
    InvoiceItem full = plain;
    full.length = 2;
    full.width = 3;
    full.height = 4;
    full.sourceInvoiceTag = QStringLiteral("SEL_9");
    full.sourceItemTag = QStringLiteral("ROW_9");
    full.warehouse = QStringLiteral("WHS_2");
    const Json stored = full.toMap();
    EXPECT_EQ(stored.size(), 22u);
    const InvoiceItem read = InvoiceItem::fromMap(stored);
    EXPECT_EQ(read.toMap(), stored);
    EXPECT_EQ(read.quantityText, QStringLiteral("0"));
}

TEST(InvoiceRowRecord, ReadingTakesDefaultsAndSetsTexts) {
    const InvoiceItem row = InvoiceItem::fromMap(
        Json::object({{"Tag", "R"}, {"Product", 12}, {"Quantity", 2}, {"Price", 1500000}, {"Discount", 2.5}}));
    EXPECT_EQ(row.product, QStringLiteral("12"));
    EXPECT_EQ(row.unit, QStringLiteral("عدد"));
    EXPECT_EQ(row.discountMode, QStringLiteral("="));
    EXPECT_EQ(row.ref, 1);
    EXPECT_TRUE(row.enable);
    EXPECT_FALSE(row.length.has_value());
    EXPECT_EQ(row.quantityText, QStringLiteral("2"));
    EXPECT_EQ(row.priceText, QStringLiteral("1,500,000"));
    EXPECT_EQ(row.discountText, QStringLiteral("2.5"));
}

TEST(VoucherRecord, OlderKeysAndDefaults) {
    const ReceiptEntry old = ReceiptEntry::fromMap(Json::object({{"Type", "Check"}, {"Price", "2,000"}, {"Date", "1402/01/01"}}));
    EXPECT_EQ(old.voucherType, QStringLiteral("Check"));
    EXPECT_EQ(old.price, QStringLiteral("2,000"));
    EXPECT_EQ(old.date, QStringLiteral("1402/01/01"));
    EXPECT_EQ(ReceiptEntry::fromMap(Json::object()).price, QStringLiteral("0"));
    const Json stored = old.toMap();
    EXPECT_EQ(stored.size(), 12u);
    EXPECT_EQ(ReceiptEntry::fromMap(stored), old);
}

TEST(VoucherRecord, DisplayLines) {
    ReceiptEntry e;
    e.fromBank = QStringLiteral("ملت");
    e.bank = QStringLiteral("ملی");
    e.id = QStringLiteral("77");
    e.date = QStringLiteral("1403/01/02");
    e.price = QStringLiteral("1,000");
    const QString unit = QStringLiteral("تومان");
    struct Case {
        const char* type;
        const char* mode;
        QString line;
    };
    const std::vector<Case> cases = {
        {"Cash", "AccSell", QStringLiteral("1. دریافت نقدی در تاریخ 1403/01/02 به مبلغ 1,000 تومان")},
        {"Cash", "AccBuy", QStringLiteral("1. پرداخت نقدی در تاریخ 1403/01/02 به مبلغ 1,000 تومان")},
        {"Check", "AccSell", QStringLiteral("1. چک بانک ملی به شماره 77 به تاریخ 1403/01/02 و مبلغ 1,000 تومان")},
        {"Transfer", "AccSell",
         QStringLiteral("1. حواله از بانک ملت به بانک ملی در تاریخ 1403/01/02 به شماره 77 به مبلغ 1,000 تومان")},
        {"POS", "AccSell",
         QStringLiteral(
             "1. پوز فروشگاهی از کارت ملت به بانک ملی در تاریخ 1403/01/02 به شماره تراکنش 77 به مبلغ 1,000 تومان")},
        {"Other", "AccSell", QString()},
    };
    for (const Case& c : cases) {
        e.voucherType = QString::fromLatin1(c.type);
        EXPECT_EQ(e.toDisplayLine(1, unit, QString::fromLatin1(c.mode)), c.line) << c.type << ' ' << c.mode;
    }
}

class InvoiceOpening : public InvoiceBooks {};

TEST_F(InvoiceOpening, OlderVoucherKeyIsWrittenBackUnderTheNewOne) {
    Json data = Json::object({{"Tag", "SEL_A"}, {"ID", 3}, {"Recipts", Json::array({cash("700").toMap()})}});
    InvoiceController controller;
    await(controller.initFromData(data, true, QStringLiteral("AccSell"), true));
    ASSERT_EQ(controller.vouchers.size(), 1u);
    const Json saved = controller.buildSavePayload(data, QStringLiteral("AccSell"));
    EXPECT_FALSE(saved.contains("Recipts"));
    EXPECT_EQ(saved["Vouchers"].size(), 1u);
    EXPECT_FALSE(controller.dirty());
}

TEST_F(InvoiceOpening, NewInvoiceIsDatedWhenItsTabOpens) {
    Json data = Json::object();
    InvoiceController controller;
    await(controller.initFromData(data, false, QStringLiteral("AccSell"), true));
    EXPECT_EQ(controller.number, 1);
    EXPECT_TRUE(controller.tag.startsWith(QStringLiteral("SEL_")));
    const std::int64_t opened = clock->nowMillis();
    clock->advanceMillis(60'000);
    const Json saved = controller.buildSavePayload(data, QStringLiteral("AccSell"));
    EXPECT_EQ(saved["CreateDate"], opened);
    EXPECT_EQ(saved["EditDate"], opened + 60'000);
}

TEST_F(InvoiceOpening, SeedGivesNewRowTagsAndNoVouchers) {
    Json seedRow = InvoiceItem(QStringLiteral("ROW_SEED")).toMap();
    seedRow["Quantity"] = 2;
    seedRow["Price"] = 50;
    seedRow["Warehouse"] = "WHS_2";
    const Json seed = Json::object({{"Tag", "PSL_1"},
                                    {"BuyerName", "رضا"},
                                    {"LastTimeDiscount", 10},
                                    {"VatEnabled", true},
                                    {"VatRate", 9},
                                    {"Vouchers", Json::array({cash("5").toMap()})},
                                    {"Items", Json::array({seedRow})}});
    Json data = Json::object();
    InvoiceController controller;
    controller.controllerTag = QStringLiteral("TAB_1");
    await(controller.initFromData(data, false, QStringLiteral("Sell"), false));
    controller.markClean();
    controller.applySeed(seed);
    ASSERT_EQ(controller.items.size(), 1u);
    EXPECT_NE(controller.items[0].tag, QStringLiteral("ROW_SEED"));
    EXPECT_EQ(controller.items[0].warehouse, QStringLiteral("WHS_2"));
    EXPECT_EQ(controller.items[0].controllerTag, QStringLiteral("TAB_1"));
    EXPECT_TRUE(controller.vouchers.empty());
    EXPECT_EQ(controller.buyerNameText, QStringLiteral("رضا"));
    EXPECT_TRUE(controller.vatEnabled);
    EXPECT_NE(controller.tag, QStringLiteral("PSL_1"));
    // The rows are recalculated after the frame.
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.items[0].finalPrice, 100);
    EXPECT_TRUE(controller.dirty());
}

TEST_F(InvoiceOpening, RecordWithoutNumberKeepsItsTagAndStaysOneRecord) {
    const Json saved = Json::array({Json::object({{"Tag", "SEL_OLD"}, {"ID", 1}}),
                                    Json::object({{"Tag", "SEL_ZERO"}, {"ID", 0}, {"BuyerName", "x"}})});
    setList(Database::sellCTRL(), "AccSellFactorsList", saved);
    Json data = saved[1];
    InvoiceController controller;
    await(controller.initFromData(data, true, QStringLiteral("AccSell"), true));
    EXPECT_EQ(controller.tag, QStringLiteral("SEL_ZERO"));
    EXPECT_EQ(controller.number, 2);
    EXPECT_TRUE(controller.dirty());
    ASSERT_TRUE(controller.reservation.has_value());
    EXPECT_EQ(controller.reservation->tag, QStringLiteral("SEL_ZERO"));

    // The editor's save replaces the record with the same tag.
    Json list = Database::sellCTRL().get("AccSellFactorsList");
    const Json record = controller.buildSavePayload(data, QStringLiteral("AccSell"));
    for (Json& r : list)
        if (r["Tag"] == record["Tag"]) r = record;
    setList(Database::sellCTRL(), "AccSellFactorsList", list);
    const Json& after = Database::sellCTRL().get("AccSellFactorsList");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1]["ID"], 2);
}

} // namespace
