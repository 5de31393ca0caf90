// The stored voucher record of "ReceiptList" and "PaymentList" in
// "TransferDB": the writers in their key orders, the invoice a voucher
// settles, and the copy of the voucher kept inside that invoice. Nothing here
// touches the books; VoucherBooks writes what these functions make.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/OpenedRecord.h"

#include <QString>
#include <optional>

namespace Vouchers {

// "Receipt" keeps its list in "ReceiptList"; anything else is a payment.
QString listKeyFor(const QString& direction);
bool isReceipt(const QString& direction);

// The kinds in the order every page lists them.
inline constexpr const char* kinds[] = {"Check", "Transfer", "Cash", "POS"};
// "چک", "حواله", "نقدی", "پوز فروشگاهی"; empty for any other kind.
QString kindName(const QString& kind);

// What the voucher form collects; every text already trimmed.
struct VoucherFields {
    QString voucherType;
    QString date;
    QString price; // as typed
    QString fromBank;
    QString bank;
    QString id;
    QString note;
    QString personName;
    QString personTag;
    QString accountTag;
    QString accountName;
    QString accountKind; // "bank", "cash" or ""
    QString moneyUnit = QStringLiteral("IRT");
};

// ("bank", "fromBank") by kind and direction: the account stands on our side.
struct BankFields {
    QString bank;
    QString fromBank;
};
BankFields resolveBankFields(const QString& kind, const QString& direction, const QString& accountName,
                             const QString& senderBankText, const QString& bankText);

// A new voucher of the form: the twenty-two keys in their order, unlinked.
Json newFormVoucher(int number, const QString& voucherTag, const QString& direction, const VoucherFields& fields,
                    qint64 createdAtMs);
// The form's edit over a stored record: every key keeps its place, missing
// ones are appended in the writer's order; "Type" is never added.
Json editedFormVoucher(Json stored, const VoucherFields& fields, qint64 updatedAtMs);
// The keys the form writes, with their names, for the question a save over a
// voucher changed on another computer asks.
const FieldNames& formFieldNames();
// The payment that records a received cheque passed on to a person of the
// persons list.
Json endorsementPayment(int number, const QString& voucherTag, const Json& cheque, const QString& date,
                        const QString& receiverName, const QString& receiverTag, qint64 createdAtMs);

// The amount of a record: "price" as typed (absent "0"), 0 when unreadable.
double amountOf(JsonView record);
// "checkStatus", "pending" when absent or empty.
QString checkStatusOf(JsonView record);
bool isCheque(JsonView record);
// True for a cheque whose money has moved: its amount and kind are fixed
// until the cheque book takes it back to pending.
bool chequeIsSettled(JsonView record);

// Where the invoice a voucher settles lives, by the first three letters of
// its tag; nothing for a tag shorter than three or of another prefix.
struct InvoicePlace {
    QString section;   // "SellDB" or "BuyDB"
    QString listKey;   // "AccSellFactorsList", ...
    QString paidField; // "ReceiveValue" or "PayValue"
};
std::optional<InvoicePlace> invoicePlaceOf(const QString& invoiceTag);

// The key of the invoice's voucher list that holds a copy of the voucher:
// the first of "Vouchers", "Voucher", "Recipts", "ReceiveRecipts" that does
// (older invoices keep it under the later names).
std::optional<std::string> voucherListKeyOf(const Json& invoice, const QString& voucherTag);

// The invoice after its copy of the voucher took the saved record's values,
// with its paid and remaining amounts recomputed; nothing when the invoice
// holds no copy of the voucher.
std::optional<Json> invoiceWithSyncedCopy(const Json& invoice, const Json& voucher, const QString& voucherTag,
                                          qint64 nowMs);
// The invoice without its copies of the voucher, amounts recomputed; nothing
// when it holds none.
std::optional<Json> invoiceWithoutCopy(const Json& invoice, const QString& voucherTag, qint64 nowMs);
// Sets the paid field and "RemainingValue" from the copies in the list.
void recomputePaid(Json& invoice, const std::string& listKey, const QString& paidField);

} // namespace Vouchers
