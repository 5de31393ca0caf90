// The account statement of one person: every counted voucher made out to
// them and every accounting invoice and return whose buyer they are,
// converted into the report currency, in date order, with the running
// balance from the opening balance. Computed from the loaded lists; nothing
// of it is stored.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class CurrencyConverter;

namespace PersonLedger {

struct Ledger {
    double closing = 0;
    Json entries = Json::array();
    double opening = 0;
    QString target = QStringLiteral("IRT"); // the report currency of every amount
    bool converted = false;                 // something was converted or left out for want of a rate
    // The rates the ledger was made with, so that an invoice's rows are
    // converted as its total was; null: amounts are taken as they are.
    std::shared_ptr<const CurrencyConverter> rates{};
};

// Converts with `converter`, whose counts then describe this ledger.
Ledger _buildLedger(JsonView person, CurrencyConverter& converter);

bool _isDebit(const QString& kind);
// False for a voided or bounced cheque: listed with its status, it changes
// no balance and no total.
bool movesMoney(const Json& entry);
// "برگشتی" or "باطل‌شده" for such a cheque; empty for an entry that counts.
QString statusLabel(const Json& entry);
// Local midnight of a Jalali "yyyy/mm/dd" in milliseconds; 0 when unreadable.
std::int64_t _parseVoucherDate(const QString& text);
// The Jalali date of a moment, "—" for 0 or a moment out of range.
QString _jalali(std::int64_t millis);
// Copies of the rows of the invoice entry; empty for a voucher kind, an
// empty tag or an invoice that is gone.
Json _invoiceItems(const QString& kind, const QString& tag);

// One row of an invoice entry: the stored row and its "Final Price" (else
// "finalPrice", else 0) in the ledger's currency.
struct ItemLine {
    Json row;
    double price = 0;
};
// The rows of an invoice entry, read now from its list; empty for a voucher.
std::vector<ItemLine> _itemLines(const Ledger& ledger, const Json& entry);

// What the dialog shows above and below the table.
struct Figures {
    double netSales = 0;
    double netPurchases = 0;
    double received = 0;
    double paid = 0;
    int count = 0;
    double debitTotal = 0;
    double creditTotal = 0;
    double balance = 0;
};
Figures figuresOf(const Ledger& ledger);

} // namespace PersonLedger
