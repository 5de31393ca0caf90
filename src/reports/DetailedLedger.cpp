#include "reports/DetailedLedger.h"

#include "accounts/AccountConfig.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "rates/CurrencyConverter.h"
#include "reports/CashFlow.h"
#include "reports/PositionFields.h"
#include "vouchers/CheckEngine.h"

#include <QDateTime>
#include <algorithm>

namespace FinancialPositionService {
namespace {
using PositionFields::anyTextOf;
using PositionFields::numberOf;
using PositionFields::textOf;

// What every entry of one ledger is gathered with.
class LedgerGathering {
  public:
    LedgerGathering(const ReportPeriod& period, const QString& search, const LedgerKinds& kinds,
                    CurrencyConverter& converter, CashEffects cash)
        : m_period(period), m_key(AmountText::searchKey(search.trimmed())), m_kinds(kinds),
          m_converter(converter), m_cash(std::move(cash)) {}

    bool wanted(LedgerKind kind, qint64 at) const {
        return m_period.contains(at) && (m_kinds.empty() || m_kinds.count(kind) > 0);
    }
    // The amount is converted only for an entry kept, so the converter
    // counts what the ledger shows.
    void add(LedgerEntry entry, double amount, const QString& unit) {
        if (!matches(entry)) return;
        entry.amount = m_converter.dec(amount, unit).toDouble();
        entry.date = _jalaliLabel(entry.at);
        m_entries.push_back(std::move(entry));
    }
    double cashOf(const QString& tag) const {
        if (tag.isEmpty()) return 0;
        const auto found = m_cash.find(tag.toStdString());
        return found == m_cash.end() ? 0 : found->second;
    }
    std::vector<LedgerEntry> take() {
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [](const LedgerEntry& a, const LedgerEntry& b) { return a.at > b.at; });
        return std::move(m_entries);
    }

  private:
    bool matches(const LedgerEntry& entry) const {
        if (m_key.isEmpty()) return true;
        for (const QString* text : {&entry.title, &entry.party, &entry.source, &entry.id})
            if (AmountText::searchKey(*text).contains(m_key)) return true;
        return false;
    }

    const ReportPeriod& m_period;
    QString m_key;
    const LedgerKinds& m_kinds;
    CurrencyConverter& m_converter;
    CashEffects m_cash;
    std::vector<LedgerEntry> m_entries;
};

void ledgerGatherInvoices(LedgerGathering& ledger, JsonView invoices, LedgerKind kind) {
    if (!invoices.is_array()) return;
    for (const JsonView invoice : invoices) {
        const qint64 at = PositionFields::millisOf(invoice, "CreateDate").value_or(0);
        if (!ledger.wanted(kind, at)) continue;
        LedgerEntry entry;
        entry.at = at;
        entry.kind = kind;
        entry.id = anyTextOf(invoice, "ID");
        entry.title = label(kind);
        entry.party = textOf(invoice, "BuyerName");
        if (entry.party.isEmpty()) entry.party = textOf(invoice, "Buyer");
        // The money paid on an invoice is listed with its vouchers.
        entry.cash = 0;
        ledger.add(std::move(entry), numberOf(invoice, "FinalValue"), textOf(invoice, "FactorMoneyUnit"));
    }
}

void ledgerGatherVouchers(LedgerGathering& ledger, JsonView vouchers, LedgerKind plain, LedgerKind cheque) {
    if (!vouchers.is_array()) return;
    for (const JsonView voucher : vouchers) {
        // A cheque passed on to another person is the received cheque itself.
        if (PositionFields::isTrue(voucher["endorsement"])) continue;
        const bool isCheque = anyTextOf(voucher, "voucherType") == QLatin1String("Check");
        const LedgerKind kind = isCheque ? cheque : plain;
        const qint64 at = PositionFields::momentOf(voucher, "date").value_or(0);
        if (!ledger.wanted(kind, at)) continue;
        LedgerEntry entry;
        entry.at = at;
        entry.kind = kind;
        entry.id = anyTextOf(voucher, "ID");
        entry.title = label(kind);
        if (isCheque) {
            // As the cheque book reads it: no status is pending.
            const QString status = anyTextOf(voucher, "checkStatus");
            entry.title += QStringLiteral(" — ") +
                           CheckEngine::statusLabel(status.isEmpty() ? QStringLiteral("pending") : status);
        }
        entry.party = textOf(voucher, "personName");
        entry.source = textOf(voucher, "bank");
        entry.cash = ledger.cashOf(anyTextOf(voucher, "voucherTag"));
        const double amount = PositionFields::withJson(
            voucher, [](const Json& record) { return CheckEngine::checkAmount(record); });
        ledger.add(std::move(entry), amount, textOf(voucher, "moneyUnit"));
    }
}

void ledgerGatherExpenses(LedgerGathering& ledger, JsonView expenses) {
    if (!expenses.is_array()) return;
    for (const JsonView expense : expenses) {
        const qint64 at = PositionFields::momentOf(expense, "Date").value_or(0);
        if (!ledger.wanted(LedgerKind::expense, at)) continue;
        LedgerEntry entry;
        entry.at = at;
        entry.kind = LedgerKind::expense;
        entry.id = anyTextOf(expense, "ID");
        entry.title = textOf(expense, "CategoryName") + QStringLiteral(" — ") + textOf(expense, "ItemName");
        entry.party = textOf(expense, "Note");
        entry.source = textOf(expense, "SourceName");
        entry.cash = ledger.cashOf(anyTextOf(expense, "Tag"));
        ledger.add(std::move(entry), numberOf(expense, "Amount"), textOf(expense, "Currency"));
    }
}

} // namespace

QString label(LedgerKind kind) {
    switch (kind) {
    case LedgerKind::sellInvoice:
        return QStringLiteral("فاکتور فروش");
    case LedgerKind::sellReturn:
        return QStringLiteral("برگشت از فروش");
    case LedgerKind::buyInvoice:
        return QStringLiteral("فاکتور خرید");
    case LedgerKind::buyReturn:
        return QStringLiteral("برگشت از خرید");
    case LedgerKind::receipt:
        return QStringLiteral("دریافت");
    case LedgerKind::payment:
        return QStringLiteral("پرداخت");
    case LedgerKind::expense:
        return QStringLiteral("هزینه");
    case LedgerKind::checkReceived:
        return QStringLiteral("چک دریافتی");
    case LedgerKind::checkIssued:
        return QStringLiteral("چک پرداختی");
    }
    return QString();
}

QString _jalaliLabel(qint64 millis) {
    const JalaliDate date = JalaliDates::localDayOf(millis);
    if (date.year == 0 && date.month == 0) return QString();
    return JalaliDates::formatJalali(date);
}

std::vector<LedgerEntry> buildDetailedLedger(const LedgerBooks& books, const ReportPeriod& period,
                                             const QString& search, const LedgerKinds& kinds,
                                             CurrencyConverter& converter) {
    LedgerGathering ledger(period, search, kinds, converter, _cashEffectsByRef(books.accounts, converter));
    ledgerGatherInvoices(ledger, books.sell, LedgerKind::sellInvoice);
    ledgerGatherInvoices(ledger, books.sellReturns, LedgerKind::sellReturn);
    ledgerGatherInvoices(ledger, books.buy, LedgerKind::buyInvoice);
    ledgerGatherInvoices(ledger, books.buyReturns, LedgerKind::buyReturn);
    ledgerGatherVouchers(ledger, books.receipts, LedgerKind::receipt, LedgerKind::checkReceived);
    ledgerGatherVouchers(ledger, books.payments, LedgerKind::payment, LedgerKind::checkIssued);
    ledgerGatherExpenses(ledger, books.expenses);
    return ledger.take();
}

std::vector<LedgerEntry> buildDetailedLedger(CurrencyConverter& converter, qint64 from, qint64 to,
                                             const QString& search, const LedgerKinds& kinds) {
    const Json accounts = AccountConfig::allAccounts();
    LedgerBooks books;
    const JsonHold sell = Database::sellCTRL().view(QStringLiteral("AccSellFactorsList"));
    const JsonHold sellReturns = Database::sellCTRL().view(QStringLiteral("AccSellReturnFactorsList"));
    const JsonHold buy = Database::buyCTRL().view(QStringLiteral("AccBuyFactorsList"));
    const JsonHold buyReturns = Database::buyCTRL().view(QStringLiteral("AccBuyReturnFactorsList"));
    const JsonHold receipts = Database::transferCTRL().view(QStringLiteral("ReceiptList"));
    const JsonHold payments = Database::transferCTRL().view(QStringLiteral("PaymentList"));
    const JsonHold expenses = Database::expenceCTRL().view(QStringLiteral("ExpencesList"));
    books.sell = sell;
    books.sellReturns = sellReturns;
    books.buy = buy;
    books.buyReturns = buyReturns;
    books.receipts = receipts;
    books.payments = payments;
    books.expenses = expenses;
    books.accounts = accounts;
    return buildDetailedLedger(books, ReportPeriod{from, to}, search, kinds, converter);
}

std::map<LedgerKind, LedgerSummary> summariseLedger(const std::vector<LedgerEntry>& entries) {
    struct Sums {
        Decimal amount;
        Decimal cash;
        int count = 0;
    };
    std::map<LedgerKind, Sums> sums;
    for (const LedgerEntry& entry : entries) {
        Sums& kind = sums[entry.kind];
        kind.amount = kind.amount + DecimalMath::decOf(entry.amount);
        kind.cash = kind.cash + DecimalMath::decOf(entry.cash);
        ++kind.count;
    }
    std::map<LedgerKind, LedgerSummary> out;
    for (const auto& [kind, sum] : sums)
        out[kind] = LedgerSummary{sum.amount.toDouble(), sum.cash.toDouble(), sum.count};
    return out;
}

} // namespace FinancialPositionService
