// The report calculators over one Jalali year: 36,000 accounting invoices of
// five rows over 3,000 products (their stock movements), 2,000 persons and
// 20,000 vouchers, six money accounts with 24,000 movements, 6,000 expenses.
// Each report of the whole year beside one plain pass that reads every record
// those reports read once (the fields a report needs, as doubles, through the
// same list view): profit and loss, cash flow, the financial position, the
// document ledger unfiltered, the VAT report. Target: each report at most five
// plain passes. Medians of three rounds, appended to the results file.
#include "BenchTiming.h"
#include "ReportBooks.h"
#include "core/Database.h"
#include "platform/Allocator.h"
#include "rates/CurrencyConverter.h"
#include "reports/CashFlow.h"
#include "reports/DetailedLedger.h"
#include "reports/FinancialPosition.h"
#include "reports/PersonBalances.h"
#include "reports/ProfitLossService.h"
#include "tax/TaxService.h"

#include <QCoreApplication>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
using BenchTiming::median;
using BenchTiming::millisOf;

// One pass over every record the reports read, the fields they need, as
// doubles and texts through the list view; what a report cannot beat.
double plainPass(const std::vector<JsonView>& invoiceLists, JsonView products, JsonView persons,
                 const std::vector<JsonView>& vouchers, const std::vector<JsonView>& accountLists, JsonView costs) {
    double sum = 0;
    for (JsonView list : invoiceLists)
        for (JsonView invoice : list)
            sum += invoice.value("FinalValue", 0.0) - invoice.value("TaxValue", 0.0) +
                   double(invoice["CreateDate"].get<std::int64_t>() & 1) + double(invoice["BuyerTag"].text().size());
    for (JsonView product : products) {
        sum += product.value("BaseStock", 0.0);
        for (JsonView entry : product["Exchange"])
            sum += entry.value("quantity", 0.0) + entry.value("finalPrice", 0.0) + double(entry["mode"].text().size());
    }
    for (JsonView person : persons) sum += person.value("StartBalance", 0.0) + double(person["Tag"].text().size());
    for (JsonView list : vouchers)
        for (JsonView voucher : list) sum += double(voucher["price"].text().size() + voucher["date"].text().size());
    for (JsonView list : accountLists)
        for (JsonView account : list)
            for (JsonView movement : account["Movements"])
                sum += movement.value("Amount", 0.0) + double(movement["Date"].text().size());
    for (JsonView expense : costs) sum += expense.value("Amount", 0.0) + double(expense["Date"].text().size());
    return sum;
}

} // namespace

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    QCoreApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "bench-results.txt";
    constexpr int kRounds = 3;

    const ReportBooks::Counts counts = ReportBooks::install();

    const TomanRates rates{{"USD", 61234.5}};
    const auto converter = [&] { return CurrencyConverter(QStringLiteral("IRT"), rates); };
    const ReportPeriod year = *ReportPeriod::ofDays({1404, 1, 1}, {1404, 12, 29});

    // The lists as the reports read them: kept views of the controllers' values.
    const auto view = [](DataController& c, const char* key) { return c.view(QString::fromLatin1(key)); };
    const JsonHold sell = view(Database::sellCTRL(), "AccSellFactorsList");
    const JsonHold sellReturns = view(Database::sellCTRL(), "AccSellReturnFactorsList");
    const JsonHold buy = view(Database::buyCTRL(), "AccBuyFactorsList");
    const JsonHold buyReturns = view(Database::buyCTRL(), "AccBuyReturnFactorsList");
    const JsonHold receipts = view(Database::transferCTRL(), "ReceiptList");
    const JsonHold payments = view(Database::transferCTRL(), "PaymentList");
    const JsonHold banks = view(Database::bankCTRL(), "BanksList");
    const JsonHold boxes = view(Database::sandoghCTRL(), "SandoghList");
    const std::vector<JsonView> invoiceLists = {sell, sellReturns, buy, buyReturns};
    const std::vector<JsonView> vouchers = {receipts, payments};
    const std::vector<JsonView> accountLists = {banks, boxes};

    PersonBalanceIndex index; // built once per opening in the program
    std::vector<double> plain, profit, cash, position, ledger, vat;
    double sink = 0;
    std::size_t ledgerEntries = 0;
    for (int round = 0; round < kRounds; ++round) {
        plain.push_back(millisOf([&] {
            sink += plainPass(invoiceLists, view(Database::productCTRL(), "ProductsList"),
                              view(Database::personCTRL(), "PersonsList"), vouchers, accountLists,
                              view(Database::expenceCTRL(), "ExpencesList"));
        }));
        profit.push_back(millisOf([&] {
            CurrencyConverter c = converter();
            sink += ProfitLossService::computeProfitLoss(year, c).netProfit();
        }));
        cash.push_back(millisOf([&] {
            CurrencyConverter c = converter();
            sink += FinancialPositionService::computeCashFlow(c, year.from, year.to).netChange();
        }));
        position.push_back(millisOf([&] {
            CurrencyConverter c = converter();
            sink += FinancialPositionService::computeFinancialPosition(c, &index).equity();
        }));
        ledger.push_back(millisOf([&] {
            CurrencyConverter c = converter();
            ledgerEntries = FinancialPositionService::buildDetailedLedger(c, year.from, year.to, QString()).size();
        }));
        vat.push_back(millisOf([&] {
            CurrencyConverter c = converter();
            sink += TaxService::computeVatReport(TaxService::_vatBooks(), year, c).balanceToDate;
        }));
    }

    const double pass = median(plain);
    std::ostringstream report;
    char line[256];
    std::snprintf(line, sizeof line,
                  "reports_bench: one year, %zu invoices, %zu products, %zu persons, %zu vouchers, 24,000 account "
                  "movements, 6,000 expenses; %zu ledger entries (checksum %.0f)\n",
                  counts.invoices, counts.products, counts.persons, counts.vouchers, ledgerEntries, sink);
    report << line;
    std::snprintf(line, sizeof line, "  plain pass over every record read: %.1f ms\n", pass);
    report << line;
    const std::pair<const char*, const std::vector<double>*> figures[] = {
        {"profit and loss of the year", &profit}, {"cash flow of the year", &cash},
        {"financial position", &position},       {"document ledger, unfiltered", &ledger},
        {"VAT report of the year", &vat}};
    for (const auto& [name, times] : figures) {
        const double ms = median(*times);
        std::snprintf(line, sizeof line, "  %-30s %8.1f ms = %4.1f passes (target <= 5)%s\n", name, ms, ms / pass,
                      ms / pass <= 5 ? "" : "  MISSED");
        report << line;
    }
    std::fputs(report.str().c_str(), stdout);
    std::ofstream(out, std::ios::app) << report.str();
    return 0;
}
