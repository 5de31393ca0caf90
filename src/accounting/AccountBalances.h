// Where an accounting invoice leaves its person's account: the balance up to
// the invoice's moment and the balance with it, in the invoice's money unit.
// Positive: the person owes the business.
#pragma once

#include "core/DecimalMath.h"

#include <QString>
#include <QtGlobal>
#include <optional>

class CurrencyConverter;

namespace Accounting {

// The open invoice as its editor holds it (possibly unsaved).
struct OpenInvoice {
    QString mode;       // "AccSell", "AccBuy", "AccSellReturn", "AccBuyReturn"
    QString recordTag;  // its "Tag"
    QString personTag;  // its "BuyerTag"
    QString moneyUnit;  // its money unit code
    std::optional<qint64> createDate; // its "CreateDate"; now when absent
    Decimal finalAmount;  // rows less discount, plus VAT and expenses
    Decimal vouchersSum;  // its own vouchers
};

struct Balances {
    double after = 0;
    double before = 0;
    bool operator==(const Balances&) const = default;
};

// Reads the person, both voucher lists and the four invoice lists now. The
// converter must target the invoice's unit. Vouchers that moved no money
// (voided or bounced cheques) count as in the ledger: not at all.
Balances _computeAccountBalances(const OpenInvoice& invoice, CurrencyConverter& converter, qint64 nowMs);

// The two halves of it. The balance before the invoice's moment from the
// books, leaving out the invoice's stored record and every voucher linked to
// it (they count through the open invoice's own figures); nothing when the
// person is not in the books.
std::optional<Decimal> _balanceBeforeInvoice(const OpenInvoice& invoice, CurrencyConverter& converter,
                                             qint64 nowMs);
// `before` and the balance after the invoice's own effect.
Balances _balancesWithInvoice(const OpenInvoice& invoice, const Decimal& before);

// "1404/02/15" -> 00:00 local time of that Jalali day in ms; 0 for anything
// that is not three whole numbers of a real date.
qint64 _parseVoucherDateStatic(const QString& text);

} // namespace Accounting
