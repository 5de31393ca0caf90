// What moves a person's balance: the two voucher lists (matched on
// "personTag") and the four accounting invoice lists (matched on
// "BuyerTag"). The person ledger, personBalance and the balance index all
// read them through here, so they always agree on what counts.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"

#include <QString>
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace PersonMovements {

struct Source {
    const char* kind;     // the ledger's entry kind, "receipt" … "buy_return"
    const char* listKey;  // the controller's list
    bool voucher;         // a voucher list, else an accounting invoice list
    bool debit;           // raises what the person owes
};
// In the ledger's order of gathering.
inline constexpr std::array<Source, 6> sources = {{
    {"receipt", "ReceiptList", true, false},
    {"payment", "PaymentList", true, true},
    {"sell_invoice", "AccSellFactorsList", false, true},
    {"buy_invoice", "AccBuyFactorsList", false, false},
    {"sell_return", "AccSellReturnFactorsList", false, false},
    {"buy_return", "AccBuyReturnFactorsList", false, true},
}};

// The source of a list key, or nullptr for a list that moves no balance.
const Source* sourceOfList(const QString& listKey);
const Source* sourceOfKind(const QString& kind);
// The list as its controller holds it now, kept alive by the hold. Every
// change of the list gives a hold of another value (see JsonHold::sameValue).
JsonHold sharedListOf(const Source& source);

// Whether a voucher enters a person's balance and ledger at all: not a
// voided or bounced cheque.
bool voucherCounts(JsonView voucher);
// The person a record belongs to ("personTag" or "BuyerTag"); empty when
// none, or when the record does not count.
QString personOf(const Source& source, JsonView record);
// Whether the record counts for the person of the tag (UTF-8), without
// making texts of every record's tag.
bool belongsTo(const Source& source, JsonView record, std::string_view tag);
// The amount as the record gives it: a voucher's typed "price" (Persian
// digits and separators allowed, 0 when it does not read), an invoice's
// "FinalValue" (0 when missing).
double amountOf(const Source& source, JsonView record);
// The money unit as stored: a voucher's "moneyUnit" ("" when missing), an
// invoice's "FactorMoneyUnit" ("IRT" when missing).
QString unitOf(const Source& source, JsonView record);

} // namespace PersonMovements
