#include "ReportBooks.h"

#include "PersonBalanceBooks.h"
#include "StockBooks.h"
#include "core/Database.h"

#include <cstdio>
#include <string>

namespace ReportBooks {
namespace {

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
    char text[32];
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

} // namespace

Counts install() {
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
    Counts counts;
    for (const Json& list : lists) counts.invoices += list.size();
    counts.products = stock.products.size();
    counts.persons = people.persons.size();
    counts.vouchers = people.receipts.size() + people.payments.size();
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
    return counts;
}

} // namespace ReportBooks
