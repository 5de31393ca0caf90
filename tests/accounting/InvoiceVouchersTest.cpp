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
VoucherAnswer answer(const char* price, const char* type = "Cash", const char* account = "") {
    VoucherAnswer a;
    a.voucherType = QString::fromLatin1(type);
    a.date = QStringLiteral("1404/12/10");
    a.price = QString::fromUtf8(price);
    a.note = QStringLiteral("یادداشت");
    a.accountTag = QString::fromLatin1(account);
    return a;
}

class InvoiceVouchersTest : public VoucherBooks {
  protected:
    SubmitResult submitNew(const char* mode, const char* price, VoucherAnswer given = {}) {
        InvoiceManager numbers(Database::transferModeForFactor(QString::fromLatin1(mode)), false);
        await(numbers.load());
        if (given.voucherType.isEmpty()) given = answer(price);
        return await(_submitVoucher(linkFor(mode), given, QString(), &numbers));
    }
    // The movements of the account made by the voucher, amounts summed.
    static double movedBy(const char* account, const QString& voucherTag) {
        double sum = 0;
        for (const Json& move : movesWithRef(account, voucherTag)) sum += move["Amount"].get<double>();
        return sum;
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
    // The dialog starts at the account the record has.
    const SubmitResult edited = await(_submitVoucher(linkFor("AccSell"), answer("250", "Cash", "CSH_A"), tag, nullptr));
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

TEST_F(InvoiceVouchersTest, AVoucherGivenAnAccountMovesItsMoneyThere) {
    const SubmitResult submitted = submitNew("AccSell", "1,250,000", answer("1,250,000", "Cash", "CSH_A"));
    ASSERT_TRUE(submitted.result.ok) << submitted.result.message.toStdString();
    const Json record = receipts().back();
    EXPECT_EQ(keysOf(record),
              (std::vector<std::string>{"ID", "voucherID", "voucherTag", "hasInvoice", "invoiceID", "invoiceTag",
                                        "CreatedAt", "transferMode", "voucherType", "date", "price", "fromBank", "bank",
                                        "id", "note", "personName", "personTag", "accountTag", "accountName",
                                        "accountKind", "moneyUnit"}));
    EXPECT_EQ(record["accountName"], "صندوق الف");
    EXPECT_EQ(record["accountKind"], "cash");
    EXPECT_EQ(record["bank"], "صندوق الف");
    EXPECT_EQ(*submitted.record, record);
    const QString tag = JsonFields::textOf(record, "voucherTag");
    const auto moves = movesWithRef("CSH_A", tag);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["Type"], "receipt");
    EXPECT_EQ(moves[0]["Amount"], 1250000.0);
    EXPECT_EQ(moves[0]["Note"], "دریافت از رضا");

    // Edits on the invoice move the movement with the account and amount.
    const struct {
        const char* name;
        VoucherAnswer edit;
        double onA, onB, onBank;
        const char* accountTag;
    } steps[] = {
        {"to box B", answer("1,250,000", "Cash", "CSH_B"), 0, 1250000, 0, "CSH_B"},
        {"a new amount", answer("300", "Cash", "CSH_B"), 0, 300, 0, "CSH_B"},
        {"no account", answer("300"), 0, 0, 0, ""},
        {"a transfer into the bank", answer("40", "Transfer", "BNK_1"), 0, 0, 40, "BNK_1"},
        {"a cheque, which has none", answer("40", "Check"), 0, 0, 0, ""},
        {"box A again", answer("55", "Cash", "CSH_A"), 55, 0, 0, "CSH_A"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const SubmitResult edited = await(_submitVoucher(linkFor("AccSell"), step.edit, tag, nullptr));
        ASSERT_TRUE(edited.result.ok) << edited.result.message.toStdString();
        EXPECT_EQ(movedBy("CSH_A", tag), step.onA);
        EXPECT_EQ(movedBy("CSH_B", tag), step.onB);
        EXPECT_EQ(movedBy("BNK_1", tag), step.onBank);
        EXPECT_EQ(receipts().back()["accountTag"], step.accountTag);
        EXPECT_EQ(keysOf(receipts().back()).size(), keysOf(record).size() + 1) << "UpdatedAt only";
    }
    // Deleting it on the invoice takes its movement away.
    ASSERT_TRUE(await(_removeVoucherFromTransferDb(QStringLiteral("AccSell"), tag)).ok);
    EXPECT_TRUE(receipts().empty());
    EXPECT_TRUE(movesOf("CSH_A").empty());
    EXPECT_EQ(balanceOf("CSH_A"), 300000.0);
}

TEST_F(InvoiceVouchersTest, APaymentFromABankTakesItsMoneyOut) {
    const SubmitResult submitted = submitNew("AccBuy", "700", answer("700", "Transfer", "BNK_1"));
    ASSERT_TRUE(submitted.result.ok) << submitted.result.message.toStdString();
    const Json& record = payments().back();
    EXPECT_EQ(record["fromBank"], "ملت");
    EXPECT_EQ(record["accountKind"], "bank");
    const auto moves = movesWithRef("BNK_1", JsonFields::textOf(record, "voucherTag"));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["Type"], "payment");
    EXPECT_EQ(moves[0]["Amount"], -700.0);
}

TEST_F(InvoiceVouchersTest, TheVoucherAndItsMovementAreStoredWholeOrNotAtAll) {
    // An account gone from the books stops it before anything is written.
    const SubmitResult gone = submitNew("AccSell", "10", answer("10", "Cash", "CSH_GONE"));
    EXPECT_FALSE(gone.result.ok);
    EXPECT_TRUE(receipts().empty());

    // On the server, a refused group leaves neither the voucher nor its
    // movement; one that goes through stores both.
    useServer();
    serverBackend(Database::sandoghCTRL())->setReadOnly(true);
    const SubmitResult refused = submitNew("AccSell", "10", answer("10", "Cash", "CSH_A"));
    EXPECT_FALSE(refused.result.ok);
    EXPECT_FALSE(refused.record);
    EXPECT_TRUE(receipts().empty());
    EXPECT_TRUE(movesOf("CSH_A").empty());
    serverBackend(Database::sandoghCTRL())->setReadOnly(false);
    const SubmitResult stored = submitNew("AccSell", "10", answer("10", "Cash", "CSH_A"));
    ASSERT_TRUE(stored.result.ok) << stored.result.message.toStdString();
    EXPECT_FALSE(Database::transferCTRL().store()->hasUnsaved());
    EXPECT_FALSE(Database::sandoghCTRL().store()->hasUnsaved());
    EXPECT_EQ(movesWithRef("CSH_A", JsonFields::textOf(receipts().back(), "voucherTag")).size(), 1u);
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
