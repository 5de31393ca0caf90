// The fast invoices without a window: texts and keys by mode, quantity steps,
// totals lines, the save of the record alone over books in a temporary
// folder, and what keeps a pre-invoice from conversion.
#include "fastinvoices/FastInvoices.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "invoice/InvoiceController.h"
#include "platform/testing/FakeClock.h"
#include "platform/testing/FaultyFileSystem.h"
#include "support/Await.h"
#include "support/BooksFixture.h"

#include <gtest/gtest.h>

using InvoiceTotalsTable::Control;

namespace {

QString textOf(const Json& record, const char* key) { return JsonFields::anyTextOf(record, key); }

class FastInvoiceBooks : public BooksFixture {
  protected:
    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0))};
    void SetUp() override {
        BooksFixture::SetUp();
        await(Database::databaseInit(QStringLiteral("+989121234567")));
    }
    // A new invoice of the mode, opened as the editor opens it.
    static std::unique_ptr<InvoiceController> fresh(const QString& mode, std::shared_ptr<Json> data) {
        auto c = std::make_unique<InvoiceController>();
        await(c->initFromData(*data, false, mode, false));
        return c;
    }
    static const Json& listOf(const QString& mode) {
        return FastInvoices::sectionOf(mode)->get(FastInvoices::listKeyOf(mode));
    }
    // Every list of both sections but the mode's own, to see that nothing
    // else changed.
    static std::map<std::string, std::string> otherLists(const QString& mode) {
        std::map<std::string, std::string> out;
        const char* keys[] = {"FastSellFactorsList", "PreSellFactorsList", "AccSellFactorsList", "FastBuyFactorsList",
                              "PreBuyFactorsList", "AccBuyFactorsList"};
        for (const char* key : keys) {
            if (FastInvoices::listKeyOf(mode) == QLatin1String(key)) continue;
            DataController& section = QString::fromLatin1(key).contains(QLatin1String("Sell")) ? static_cast<DataController&>(Database::sellCTRL())
                                                                                              : Database::buyCTRL();
            out[key] = section.get(QString::fromLatin1(key)).dump();
        }
        out["ProductsList"] = Database::productCTRL().get(QStringLiteral("ProductsList")).dump();
        out["ReceiptList"] = Database::transferCTRL().get(QStringLiteral("ReceiptList")).dump();
        out["PaymentList"] = Database::transferCTRL().get(QStringLiteral("PaymentList")).dump();
        return out;
    }
};

} // namespace

TEST(FastInvoices, TextsAndKeysByMode) {
    const struct {
        const char* mode;
        const char* title;
        const char* shortTitle;
        const char* label;
        const char* key;
        const char* ctrlT; // none on pre-invoices
    } cases[] = {
        {"Sell", "فاکتور فروش بی‌سند", "فاکتور فروش", "نام خریدار:", "FastSellFactorsList", "افزودن نحوه دریافت"},
        {"Buy", "فاکتور خرید بی‌سند", "فاکتور خرید", "نام فروشنده:", "FastBuyFactorsList", "افزودن نحوه پرداخت"},
        {"PreSell", "فاکتور پیش‌فروش", "پیش‌فروش", "نام خریدار:", "PreSellFactorsList", nullptr},
        {"PreBuy", "فاکتور پیش‌خرید", "پیش‌خرید", "نام فروشنده:", "PreBuyFactorsList", nullptr},
        {"AccSell", "-------", "-------", "------", "", nullptr},
    };
    for (const auto& c : cases) {
        const QString mode = QString::fromLatin1(c.mode);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(FastInvoices::docTitle(mode), QString::fromUtf8(c.title));
        EXPECT_EQ(FastInvoices::docShortTitle(mode), QString::fromUtf8(c.shortTitle));
        EXPECT_EQ(FastInvoices::buyerLabel(mode), QString::fromUtf8(c.label));
        EXPECT_EQ(FastInvoices::listKeyOf(mode), QString::fromLatin1(c.key));
        const auto rows = FastInvoices::shortcutRows(mode);
        QStringList chips;
        for (const auto& [chip, what] : rows) chips << chip;
        if (c.ctrlT) {
            ASSERT_EQ(rows.size(), 8u);
            EXPECT_EQ(rows[1], std::make_pair(QStringLiteral("Ctrl+T"), QString::fromUtf8(c.ctrlT)));
        } else {
            EXPECT_EQ(rows.size(), 7u);
            EXPECT_FALSE(chips.contains(QStringLiteral("Ctrl+T")));
        }
        EXPECT_EQ(chips.first(), QStringLiteral("Ctrl+N"));
        EXPECT_EQ(chips.last(), QStringLiteral("Shift+Tab"));
    }
    EXPECT_EQ(FastInvoices::officialMode(QStringLiteral("PreSell")), QStringLiteral("AccSell"));
    EXPECT_EQ(FastInvoices::officialMode(QStringLiteral("PreBuy")), QStringLiteral("AccBuy"));
    EXPECT_EQ(FastInvoices::conversionRight(QStringLiteral("PreSell")), QStringLiteral("sell.factor"));
    EXPECT_EQ(FastInvoices::conversionRight(QStringLiteral("PreBuy")), QStringLiteral("buy.factor"));
}

TEST(FastInvoices, FixedUnitsAndQuantitySteps) {
    const QStringList units = FastInvoices::fixedUnits();
    ASSERT_EQ(units.size(), 8);
    EXPECT_EQ(units.first(), QStringLiteral("عدد"));
    // A plain space, not a zero-width non-joiner.
    EXPECT_EQ(units.last(), QString::fromUtf8("\xd8\xb3\xd8\xa7\xd9\x86\xd8\xaa\xdb\x8c \xd9\x85\xd8\xaa\xd8\xb1"));
    const struct {
        double from;
        int by;
        double to;
        const char* text;
    } steps[] = {{2, 1, 3, "3"}, {0.5, -1, 0, "0"}, {0, -1, 0, "0"}, {-2, -1, -2, "-2"}, {2.5, 1, 3.5, "3.5"}};
    for (const auto& s : steps) {
        const double now = FastInvoices::steppedQuantity(s.from, s.by);
        EXPECT_EQ(now, s.to) << s.from << " " << s.by;
        EXPECT_EQ(FastInvoices::quantityText(now), QString::fromLatin1(s.text));
    }
}

TEST(FastInvoices, TotalsHaveSixOrSevenLinesWithoutExpences) {
    InvoiceController c;
    c.mode = QStringLiteral("Sell");
    InvoiceItem& row = c.addItem();
    row.quantity = 2;
    row.price = 1000;
    c.recalculate(0);
    auto lines = FastInvoices::totalsLines(c, QStringLiteral("Sell"));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1].label, QStringLiteral("تخفیف"));
    EXPECT_EQ(lines[2].label, QStringLiteral("مالیات"));
    EXPECT_EQ(lines[2].amount, QStringLiteral("—"));
    EXPECT_EQ(lines[4].label, QStringLiteral("مبلغ دریافتی"));
    for (const auto& line : lines)
        EXPECT_NE(line.control, Control::expences);
    c.lastTimeDiscount = 100;
    c.setVat(true, 10);
    lines = FastInvoices::totalsLines(c, QStringLiteral("PreBuy"));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1].label, QStringLiteral("تخفیف کالاها"));
    EXPECT_EQ(lines[2].label, QStringLiteral("تخفیف فاکتور"));
    EXPECT_EQ(lines[3].control, Control::vat);
    EXPECT_NE(lines[3].amount, QStringLiteral("—"));
    EXPECT_EQ(lines[5].label, QStringLiteral("مبلغ پرداختی"));
    EXPECT_EQ(lines[5].amount, QStringLiteral("0"));
}

TEST(FastInvoices, ConversionProblemsInOrder) {
    const QString buyer = QStringLiteral("خریدار از لیست اشخاص انتخاب نشده است.");
    const QString seller = QStringLiteral("فروشنده از لیست اشخاص انتخاب نشده است.");
    const QString noRows = QStringLiteral("این پیش‌فاکتور هیچ ردیفی ندارد.");
    auto rowLine = [](int n) { return QStringLiteral("ردیف %1: کالا از لیست انتخاب نشده است.").arg(n); };
    const struct {
        const char* name;
        const char* mode;
        const char* buyerTag;
        std::vector<const char*> productTags;
        QStringList expected;
    } cases[] = {
        {"typed buyer, rows 2 and 4 typed", "PreSell", "", {"P1", "", "P3", ""}, {buyer, rowLine(2), rowLine(4)}},
        {"linked, no rows", "PreBuy", "PER1", {}, {noRows}},
        {"nothing linked, no rows", "PreBuy", "", {}, {seller, noRows}},
        {"all linked", "PreSell", "PER1", {"P1", "P2"}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        InvoiceController c;
        c.buyerTag = QString::fromLatin1(k.buyerTag);
        for (const char* tag : k.productTags)
            c.addItem().productTag = QString::fromLatin1(tag);
        EXPECT_EQ(FastInvoices::conversionProblems(c, QString::fromLatin1(k.mode)), k.expected);
    }
}

TEST_F(FastInvoiceBooks, SaveAppendsThenReplacesUnderTheModesKeyOnly) {
    for (const char* name : {"Sell", "Buy", "PreSell", "PreBuy"}) {
        const QString mode = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        // A saved neighbour first, so the new record's place is seen.
        auto neighbourData = std::make_shared<Json>(Json::object({{"Tag", "TAB_N"}}));
        auto neighbour = fresh(mode, neighbourData);
        neighbour->markDirty();
        ASSERT_TRUE(await(FastInvoices::save(neighbour.get(), neighbourData, mode)).stored());

        const auto others = otherLists(mode);
        auto data = std::make_shared<Json>(Json::object({{"Tag", "TAB_1"}}));
        auto c = fresh(mode, data);
        const int number = c->number;
        EXPECT_EQ(number, 2);
        c->buyerNameText = QStringLiteral("  رضا  ");
        InvoiceItem& row = c->addItem();
        row.product = QStringLiteral(" پیچ  ");
        row.quantity = 2;
        row.price = 50;
        c->recalculate(0);
        const FastInvoices::SaveOutcome first = await(FastInvoices::save(c.get(), data, mode));
        EXPECT_TRUE(first.stored());
        EXPECT_FALSE(first.movedFrom);
        EXPECT_FALSE(c->dirty());
        ASSERT_EQ(listOf(mode).size(), 2u);
        EXPECT_EQ(textOf(listOf(mode)[1], "Tag"), c->tag);
        EXPECT_EQ(listOf(mode)[1]["ID"].get<int>(), number);
        EXPECT_EQ(textOf(listOf(mode)[1], "BuyerTag"), QString());
        EXPECT_EQ(textOf(listOf(mode)[1]["Items"][0], "Product"), QStringLiteral(" پیچ  "));

        // The second save finds the record and replaces it in place.
        c->items[0].quantity = 5;
        c->recalculate(0);
        EXPECT_TRUE(await(FastInvoices::save(c.get(), data, mode)).stored());
        ASSERT_EQ(listOf(mode).size(), 2u);
        EXPECT_EQ(listOf(mode)[1]["Items"][0]["Quantity"].get<double>(), 5.0);
        EXPECT_EQ(listOf(mode)[1]["ID"].get<int>(), number);

        // The neighbour, opened and saved again, keeps its place at the top.
        auto reopenedData = std::make_shared<Json>(listOf(mode)[0]);
        InvoiceController reopened;
        await(reopened.initFromData(*reopenedData, true, mode, false));
        reopened.buyerNameText = QStringLiteral("دیگری");
        reopened.markDirty();
        EXPECT_TRUE(await(FastInvoices::save(&reopened, reopenedData, mode)).stored());
        EXPECT_EQ(textOf(listOf(mode)[0], "BuyerName"), QStringLiteral("دیگری"));
        EXPECT_EQ(textOf(listOf(mode)[1], "Tag"), c->tag);
        EXPECT_EQ(otherLists(mode), others);
    }
}

TEST_F(FastInvoiceBooks, RefusalsStoreNothingAndStayUnsaved) {
    auto data = std::make_shared<Json>(Json::object({{"Tag", "TAB_1"}}));
    auto c = fresh(QStringLiteral("Sell"), data);
    c->addItem().currency = QStringLiteral("IRT");
    c->addItem().currency = QStringLiteral("USD");
    c->markDirty();
    EXPECT_EQ(await(FastInvoices::save(c.get(), data, QStringLiteral("Sell"))).status,
              FastInvoices::SaveOutcome::Status::mixedUnits);
    EXPECT_TRUE(c->dirty());
    EXPECT_EQ(listOf(QStringLiteral("Sell")).size(), 0u);
    c->removeItem(1);
    EXPECT_EQ(await(FastInvoices::save(c.get(), data, QStringLiteral("AccSell"))).status,
              FastInvoices::SaveOutcome::Status::unknownMode);
    EXPECT_TRUE(c->dirty());
    EXPECT_EQ(listOf(QStringLiteral("Sell")).size(), 0u);
}

// A save the disk refuses says so and is taken back at once: it does not
// land later, after the user was told it was not saved and dropped it.
TEST_F(FastInvoiceBooks, ASaveTheDiskRefusesIsTakenBackAtOnce) {
    FaultyFileSystem faulty;
    forgetRun();
    registerControllers();
    await(Database::databaseInit(QStringLiteral("+989121234567")));
    auto data = std::make_shared<Json>(Json::object({{"Tag", "TAB_1"}}));
    auto c = fresh(QStringLiteral("Sell"), data);
    c->addItem().currency = QStringLiteral("IRT");
    c->markDirty();
    faulty.setDiskFull(true);
    const FastInvoices::SaveOutcome answer = await(FastInvoices::save(c.get(), data, QStringLiteral("Sell")));
    EXPECT_EQ(answer.status, FastInvoices::SaveOutcome::Status::refused);
    EXPECT_FALSE(answer.reason.isEmpty());
    EXPECT_TRUE(c->dirty());
    EXPECT_EQ(listOf(QStringLiteral("Sell")).size(), 0u);
    EXPECT_FALSE(Database::sellCTRL().store()->hasUnsaved());
    EXPECT_FALSE(Database::sellCTRL().store()->retryPending());
    faulty.setDiskFull(false);
    forgetRun();
}

TEST_F(FastInvoiceBooks, ConversionSeedIsTheRecordOfTheSave) {
    auto data = std::make_shared<Json>(Json::object({{"Tag", "TAB_1"}}));
    auto c = fresh(QStringLiteral("PreSell"), data);
    c->buyerTag = QStringLiteral("PER1");
    c->buyerNameText = QStringLiteral("علی");
    c->addItem().productTag = QStringLiteral("P1");
    c->lastTimeDiscount = 10;
    const Json seed = FastInvoices::conversionSeed(*c, *data, QStringLiteral("PreSell"));
    EXPECT_EQ(textOf(seed, "BuyerTag"), QStringLiteral("PER1"));
    EXPECT_EQ(textOf(seed, "Tag"), c->tag);
    EXPECT_EQ(seed["Items"].size(), 1u);
    EXPECT_EQ(seed["LastTimeDiscount"].get<double>(), 10.0);
}
