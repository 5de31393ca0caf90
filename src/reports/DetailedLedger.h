// Every business document of a period in one list, newest first: accounting
// invoices and their returns, receipts and payments, cheques and expenses,
// each with its amount and the net cash it moved through the accounts.
#pragma once

#include "container/JsonTape.h"
#include "core/JalaliDates.h"
#include "reports/FinancialPositionService.h"

#include <QString>
#include <array>
#include <map>
#include <set>
#include <vector>

class CurrencyConverter;

namespace FinancialPositionService {

// In the order documents of the same moment are listed and kinds summed.
enum class LedgerKind {
    sellInvoice,
    sellReturn,
    buyInvoice,
    buyReturn,
    receipt,
    payment,
    expense,
    checkReceived,
    checkIssued,
};
inline constexpr std::array<LedgerKind, 9> ledgerKinds = {
    LedgerKind::sellInvoice, LedgerKind::sellReturn,    LedgerKind::buyInvoice,
    LedgerKind::buyReturn,   LedgerKind::receipt,       LedgerKind::payment,
    LedgerKind::expense,     LedgerKind::checkReceived, LedgerKind::checkIssued,
};
// "فاکتور فروش", "برگشت از فروش", ... "چک پرداختی".
QString label(LedgerKind kind);

struct LedgerEntry {
    qint64 at = 0; // epoch milliseconds
    QString date;  // Jalali "1403/05/09", empty when the moment does not convert
    LedgerKind kind = LedgerKind::sellInvoice;
    QString id; // the record's "ID"
    QString title;
    QString party;  // the person, or an expense's note
    QString source; // the account or source of the money
    double amount = 0;
    double cash = 0; // net cash moved, positive in; 0 when none
};

struct LedgerSummary {
    double amount = 0;
    double cash = 0;
    int count = 0;
};

// The lists the ledger reads, as the controllers hold them.
struct LedgerBooks {
    JsonView sell{};        // "AccSellFactorsList"
    JsonView sellReturns{}; // "AccSellReturnFactorsList"
    JsonView buy{};         // "AccBuyFactorsList"
    JsonView buyReturns{};  // "AccBuyReturnFactorsList"
    JsonView receipts{};    // "ReceiptList"
    JsonView payments{};    // "PaymentList"
    JsonView expenses{};    // "ExpencesList"
    JsonView accounts{};    // as AccountConfig::allAccounts gives them
};

// No kinds: every kind.
using LedgerKinds = std::set<LedgerKind>;

// The documents of the period whose title, party, source or number holds the
// search text (trimmed; digits of every script alike), of the kinds asked;
// newest first, documents of one moment in the order they were gathered.
std::vector<LedgerEntry> buildDetailedLedger(const LedgerBooks& books, const ReportPeriod& period,
                                             const QString& search, const LedgerKinds& kinds,
                                             CurrencyConverter& converter);
std::vector<LedgerEntry> buildDetailedLedger(CurrencyConverter& converter, qint64 from, qint64 to,
                                             const QString& search, const LedgerKinds& kinds = {});

// Count, amount and cash per kind present, in LedgerKind order.
std::map<LedgerKind, LedgerSummary> summariseLedger(const std::vector<LedgerEntry>& entries);

// The local day of the moment as a Jalali date text; empty when it has none.
QString _jalaliLabel(qint64 millis);

} // namespace FinancialPositionService
