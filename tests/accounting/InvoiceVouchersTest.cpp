#include "accounting/InvoiceVouchers.h"

#include "core/InvoiceModes.h"
#include "invoice/InvoiceManager.h"
#include "vouchers/VoucherBooksFixture.h"

using namespace Accounting;

namespace {

InvoiceLink linkFor(const char* mode) {
    InvoiceLink link;
    link.mode = QString::fromLatin1(mode);
    link.invoiceTag = QStringLiteral("INV_1");
    link.invoiceId = 12;
    link.personName = QStringLiteral("  رضا  ");
    link.personTag = QStringLiteral("PRS_1");
    link.moneyUnit = QStringLiteral("IRT");
    return link;
}
VoucherAnswer answer(const char* price, const char* type = "Cash") {
    VoucherAnswer a;
    a.voucherType = QString::fromLatin1(type);
    a.date = QStringLiteral("1404/12/10");
    a.price = QString::fromUtf8(price);
    a.note = QStringLiteral("یادداشت");
    return a;
}

class InvoiceVouchersTest : public VoucherBooks {
  protected:
    SubmitResult submitNew(const char* mode, const char* price) {
        InvoiceManager numbers(Database::transferModeForFactor(QString::fromLatin1(mode)), false);
        await(numbers.load());
        return await(_submitVoucher(linkFor(mode), answer(price), QString(), &numbers));
    }
    // A receipt the voucher form stored with an account, then linked here.
    QString formReceipt(const char* account, const char* price) {
        Vouchers::VoucherFields f;
        f.voucherType = QStringLiteral("Cash");
        f.date = QStringLiteral("1404/12/01");
        f.price = QString::fromUtf8(price);
        f.personName = QStringLiteral("رضا");
        f.personTag = QStringLiteral("PRS_1");
        f.accountTag = QString::fromLatin1(account);
        f.accountName = QStringLiteral("صندوق الف");
        f.accountKind = QStringLiteral("cash");
        InvoiceManager numbers(QStringLiteral("Receipt"), false);
        await(numbers.load());
        EXPECT_TRUE(await(Vouchers::saveVoucher({QStringLiteral("Receipt"), QString(), f}, &numbers)).ok);
        return JsonFields::textOf(receipts().back(), "voucherTag");
    }
};

TEST_F(InvoiceVouchersTest, TheFirstReceiptCarriesItsKeysInOrder) {
    const SubmitResult submitted = submitNew("AccSell", "1,250,000");
    ASSERT_TRUE(submitted.result.ok);
    ASSERT_EQ(receipts().size(), 1u);
    const Json& record = receipts()[0];
    EXPECT_EQ(keysOf(record),
              (std::vector<std::string>{"ID", "voucherID", "voucherTag", "hasInvoice", "invoiceID", "invoiceTag",
                                        "CreatedAt", "transferMode", "voucherType", "date", "price", "fromBank", "bank",
                                        "id", "note", "personName", "personTag", "moneyUnit"}));
    EXPECT_EQ(record["ID"], 1);
    EXPECT_EQ(record["voucherID"], 1);
    EXPECT_EQ(record["hasInvoice"], true);
    EXPECT_EQ(record["invoiceID"], 12);
    EXPECT_EQ(record["invoiceTag"], "INV_1");
    EXPECT_EQ(record["CreatedAt"], clock.nowMillis());
    EXPECT_EQ(record["transferMode"], "Receipt");
    EXPECT_EQ(record["price"], "1,250,000");
    EXPECT_EQ(record["personName"], "رضا");
    EXPECT_EQ(*submitted.record, record);
    EXPECT_EQ(*Database::transferCTRL().store()->read("ReceiptList"), receipts());
}

TEST_F(InvoiceVouchersTest, EachModeWritesToItsSide) {
    const struct {
        const char* mode;
        const char* side;
    } cases[] = {{"AccSell", "Receipt"}, {"AccBuy", "Payment"}, {"AccSellReturn", "Payment"}, {"AccBuyReturn", "Receipt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::size_t receiptsBefore = receipts().size(), paymentsBefore = payments().size();
        ASSERT_TRUE(submitNew(c.mode, "10").result.ok);
        const bool receipt = std::string(c.side) == "Receipt";
        EXPECT_EQ(receipts().size(), receiptsBefore + (receipt ? 1 : 0));
        EXPECT_EQ(payments().size(), paymentsBefore + (receipt ? 0 : 1));
        EXPECT_EQ((receipt ? receipts() : payments()).back()["transferMode"], c.side);
    }
}

TEST_F(InvoiceVouchersTest, NumbersRunOnFromTheLargest) {
    setList(Database::transferCTRL(), "ReceiptList",
            Json::array({Json::object({{"ID", 4}, {"voucherTag", "OLD4"}}), Json::object({{"ID", 1}, {"voucherTag", "OLD1"}})}));
    ASSERT_TRUE(submitNew("AccSell", "10").result.ok);
    EXPECT_EQ(receipts().back()["ID"], 5);
}

TEST_F(InvoiceVouchersTest, EditingKeepsTheFormsKeysAndMovesItsMoneyAgain) {
    const QString tag = formReceipt("CSH_A", "100");
    ASSERT_EQ(movesWithRef("CSH_A", tag).size(), 1u);
    const SubmitResult edited = await(_submitVoucher(linkFor("AccSell"), answer("250"), tag, nullptr));
    ASSERT_TRUE(edited.result.ok) << edited.result.message.toStdString();
    const Json& record = receipts().back();
    EXPECT_EQ(record["accountTag"], "CSH_A");
    EXPECT_EQ(record["accountKind"], "cash");
    EXPECT_EQ(record["price"], "250");
    EXPECT_EQ(record["invoiceTag"], "INV_1");
    EXPECT_EQ(record["UpdatedAt"], clock.nowMillis());
    const auto moves = movesWithRef("CSH_A", tag);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["Amount"], 250.0);
}

TEST_F(InvoiceVouchersTest, EditingAVoucherGoneMeanwhileChangesNothing) {
    const SubmitResult edited = await(_submitVoucher(linkFor("AccSell"), answer("250"), QStringLiteral("GONE"), nullptr));
    EXPECT_TRUE(edited.result.ok);
    EXPECT_FALSE(edited.record);
    EXPECT_TRUE(receipts().empty());
}

TEST_F(InvoiceVouchersTest, ASettledChequeKeepsItsAmount) {
    const Json cheque = addCheque(QStringLiteral("Receipt"), "CHQ_1", "500", "cleared");
    const SubmitResult edited =
        await(_submitVoucher(linkFor("AccSell"), answer("600", "Check"), QStringLiteral("CHQ_1"), nullptr));
    EXPECT_FALSE(edited.result.ok);
    EXPECT_EQ(receipts().back()["price"], "500");
}

TEST_F(InvoiceVouchersTest, DeletingOneTheFormGaveAnAccountRemovesItsMovement) {
    const QString kept = formReceipt("CSH_A", "70");
    const QString tag = formReceipt("CSH_A", "100");
    ASSERT_TRUE(await(_removeVoucherFromTransferDb(QStringLiteral("AccSell"), tag)).ok);
    ASSERT_EQ(receipts().size(), 1u);
    EXPECT_EQ(JsonFields::textOf(receipts()[0], "voucherTag"), kept);
    EXPECT_TRUE(movesWithRef("CSH_A", tag).empty());
    EXPECT_EQ(movesWithRef("CSH_A", kept).size(), 1u);
}

} // namespace
