// The report calculators over one Jalali year: 36,000 accounting invoices of
// five rows over 3,000 products (their stock movements), 2,000 persons and
// 20,000 vouchers, six money accounts with 24,000 movements, 6,000 expenses.
// Each report of the whole year beside one plain pass that reads every record
// those reports read once (the fields a report needs, as doubles, through the
// same list view): profit and loss, cash flow, the financial position, the
// document ledger unfiltered, the VAT report. Target: each report at most five
// plain passes. Medians of three rounds, appended to the results file.
#include "BenchTiming.h"
#include "PersonBalanceBooks.h"
#include "StockBooks.h"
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

void set(DataController& controller, const char* key, Json list) {
    // No books are open: the write replaces the value at once.
    auto task = controller.write(QString::fromLatin1(key), std::move(list));
    (void)task;
}

std::string jalali(int day) {
    int month = 1;
    while (month < 12 && day >= (month <= 6 ? 31 : 30)) {
        day -= month <= 6 ? 31 : 30;
        ++month;
    }
    char text[16];
    std::snprintf(text, sizeof text, "1404/%02d/%02d", month, day + 1);
    return text;
}

constexpr std::int64_t kYearStart = 1'742'500'000'000;

// Money accounts as the account forms store them, with dated movements of
// every kind, many of them under a voucher's tag.
Json accounts(const char* kind, int count, int movementsEach) {
    static const char* const types[] = {"receipt", "payment", "deposit", "withdraw", "expense",
                                        "transfer-in", "transfer-out", "check-clear"};
    Json list = Json::array();
    for (int a = 0; a < count; ++a) {
        Json account = {{"Tag", std::string(kind) + "_" + std::to_string(a)},
                        {"Name", std::string(kind) + " " + std::to_string(a)},
                        {"Currency", a == 1 ? "USD" : "IRT"},
                        {"OpeningBalance", 1'000'000.0 * (a + 1)}};
        Json movements = Json::array();
        for (int m = 0; m < movementsEach; ++m) {
            const int type = (m * 7 + a) % 8;
            const double amount = double(1000 + (m * 37) % 90000) * (type % 2 ? -1 : 1);
            movements.push_back({{"Type", types[type]},
                                 {"Amount", amount},
                                 {"Date", jalali(m * 365 / movementsEach)},
                                 {"CreatedAt", kYearStart + std::int64_t(m) * 1'300'000},
                                 {"RefTag", m % 3 ? "VCH_" + std::to_string((m * 13 + a) % 20000) : ""}});
        }
        account["Movements"] = std::move(movements);
        list.push_back(std::move(account));
    }
    return list;
}

Json expenses(int count) {
    static const char* const categories[] = {"اجاره", "حقوق", "حمل", "آب و برق", "تعمیرات"};
    Json list = Json::array();
    for (int e = 0; e < count; ++e)
        list.push_back({{"Tag", "EXP_" + std::to_string(e)},
                        {"ID", e + 1},
                        {"Date", jalali(e * 365 / count)},
                        {"CreatedAt", kYearStart + std::int64_t(e) * 5'000'000},
                        {"CategoryName", categories[e % 5]},
                        {"ItemName", "ردیف " + std::to_string(e % 40)},
                        {"SourceName", "صندوق"},
                        {"Amount", double(50'000 + (e * 7919) % 900'000)},
                        {"Currency", "IRT"}});
    return list;
}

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

    Database::registerDataControllers();
    StockBooks::Books stock = StockBooks::make(StockBooks::Config{});
    const PersonBalanceBooks::Books people = PersonBalanceBooks::make(2000, 0, 20000);
    // The invoices as the accounting editor stores them: totals with their VAT.
    Json lists[4] = {Json::array(), Json::array(), Json::array(), Json::array()};
    const char* const modes[4] = {"AccSell", "AccSellReturn", "AccBuy", "AccBuyReturn"};
    for (Json& invoice : stock.invoices) {
        double total = 0;
        for (const Json& item : invoice["Items"]) total += item["Final Price"].get<double>();
        invoice["TaxValue"] = total * 0.1;
        invoice["FinalValue"] = total * 1.1;
        for (int m = 0; m < 4; ++m)
            if (invoice["Mode"] == modes[m]) lists[m].push_back(invoice);
    }
    std::size_t invoiceCount = 0;
    for (const Json& list : lists) invoiceCount += list.size();
    set(Database::sellCTRL(), "AccSellFactorsList", lists[0]);
    set(Database::sellCTRL(), "AccSellReturnFactorsList", lists[1]);
    set(Database::buyCTRL(), "AccBuyFactorsList", lists[2]);
    set(Database::buyCTRL(), "AccBuyReturnFactorsList", lists[3]);
    set(Database::productCTRL(), "ProductsList", stock.products);
    set(Database::personCTRL(), "PersonsList", people.persons);
    set(Database::transferCTRL(), "ReceiptList", people.receipts);
    set(Database::transferCTRL(), "PaymentList", people.payments);
    set(Database::bankCTRL(), "BanksList", accounts("BNK", 4, 5000));
    set(Database::sandoghCTRL(), "SandoghList", accounts("SND", 2, 2000));
    set(Database::expenceCTRL(), "ExpencesList", expenses(6000));

    const TomanRates rates{{"USD", 61234.5}};
    const auto converter = [&] { return CurrencyConverter(QStringLiteral("IRT"), rates); };
    const ReportPeriod year = *ReportPeriod::ofDays({1404, 1, 1}, {1404, 12, 29});

    const auto get = [](DataController& c, const char* key) -> const Json& { return c.get(QString::fromLatin1(key)); };
    const std::vector<JsonView> invoiceLists = {
        get(Database::sellCTRL(), "AccSellFactorsList"), get(Database::sellCTRL(), "AccSellReturnFactorsList"),
        get(Database::buyCTRL(), "AccBuyFactorsList"), get(Database::buyCTRL(), "AccBuyReturnFactorsList")};
    const std::vector<JsonView> vouchers = {get(Database::transferCTRL(), "ReceiptList"),
                                            get(Database::transferCTRL(), "PaymentList")};
    const std::vector<JsonView> accountLists = {get(Database::bankCTRL(), "BanksList"),
                                                get(Database::sandoghCTRL(), "SandoghList")};

    PersonBalanceIndex index; // built once per opening in the program
    std::vector<double> plain, profit, cash, position, ledger, vat;
    double sink = 0;
    std::size_t ledgerEntries = 0;
    for (int round = 0; round < kRounds; ++round) {
        plain.push_back(millisOf([&] {
            sink += plainPass(invoiceLists, get(Database::productCTRL(), "ProductsList"),
                              get(Database::personCTRL(), "PersonsList"), vouchers, accountLists,
                              get(Database::expenceCTRL(), "ExpencesList"));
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
                  invoiceCount, stock.products.size(), people.persons.size(),
                  people.receipts.size() + people.payments.size(), ledgerEntries, sink);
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
