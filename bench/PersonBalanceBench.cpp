// The balances of every person, as the persons list shows them: 2,000
// persons, 36,000 accounting invoices and 20,000 vouchers of one Jalali year.
// (a) building the balance index, (b) the index following one changed
// invoice, (c) re-reading one invoice list after a reload, (d) all balances
// from the index through a report converter, (e) every balance from the books
// from scratch. Each is the median of three rounds; figures are appended to
// the results file.
#include "BenchTiming.h"
#include "PersonBalanceBooks.h"
#include "core/Database.h"
#include "platform/Allocator.h"
#include "rates/CurrencyConverter.h"
#include "reports/PersonBalances.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace {
using BenchTiming::median;
using BenchTiming::millisOf;

void set(DataController& controller, const char* key, Json list) {
    // No books are open: the write replaces the value at once.
    auto task = controller.write(QString::fromLatin1(key), std::move(list));
    (void)task;
}

} // namespace

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    QCoreApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "bench-results.txt";
    constexpr int kPersons = 2000, kInvoices = 36000, kVouchers = 20000, kRounds = 3;

    Database::registerDataControllers();
    PersonBalanceBooks::Books books = PersonBalanceBooks::make(kPersons, kInvoices, kVouchers);
    set(Database::sellCTRL(), "AccSellFactorsList", books.sell);
    set(Database::buyCTRL(), "AccBuyFactorsList", books.buy);
    set(Database::sellCTRL(), "AccSellReturnFactorsList", books.sellReturn);
    set(Database::buyCTRL(), "AccBuyReturnFactorsList", books.buyReturn);
    set(Database::transferCTRL(), "ReceiptList", books.receipts);
    set(Database::transferCTRL(), "PaymentList", books.payments);
    const TomanRates rates{{"USD", 61234.5}};
    const auto converter = [&] { return CurrencyConverter(QStringLiteral("IRT"), rates); };

    std::vector<double> build, update, reread, indexed, scratch;
    int mismatches = 0;
    std::vector<double> fromIndex(books.persons.size()), fromBooks(books.persons.size());
    for (int round = 0; round < kRounds; ++round) {
        std::unique_ptr<PersonBalanceIndex> index;
        build.push_back(millisOf([&] { index = std::make_unique<PersonBalanceIndex>(); }));

        // One invoice gets another buyer and amount; the write is the writer's, not timed.
        Json sell = Database::sellCTRL().get("AccSellFactorsList");
        const std::size_t at = std::size_t(round) * 7919 % sell.size();
        const Json before = sell[at];
        sell[at]["BuyerTag"] = PersonBalanceBooks::personTag(round);
        sell[at]["FinalValue"] = 1234.5 + round;
        const Json after = sell[at];
        set(Database::sellCTRL(), "AccSellFactorsList", std::move(sell));
        update.push_back(millisOf([&] { index->update(QStringLiteral("AccSellFactorsList"), &before, &after); }));

        reread.push_back(millisOf([&] { index->replaceList(QStringLiteral("AccSellFactorsList")); }));

        indexed.push_back(millisOf([&] {
            CurrencyConverter report = converter();
            for (std::size_t i = 0; i < books.persons.size(); ++i)
                fromIndex[i] = index->balance(books.persons[i], report);
        }));
        scratch.push_back(millisOf([&] {
            CurrencyConverter report = converter();
            for (std::size_t i = 0; i < books.persons.size(); ++i)
                fromBooks[i] = FinancialPositionService::personBalance(books.persons[i], report);
        }));
        for (std::size_t i = 0; i < fromIndex.size(); ++i) mismatches += fromIndex[i] != fromBooks[i];
    }

    const double a = median(build), b = median(update), c = median(reread), d = median(indexed), e = median(scratch);
    std::ofstream file(out, std::ios::app);
    file << "person balances, " << kPersons << " persons, " << kInvoices << " invoices, " << kVouchers
         << " vouchers (medians of " << kRounds << "):\n"
         << "  (a) building the index: " << a << " ms\n"
         << "  (b) index update after one changed invoice: " << b << " ms\n"
         << "  (c) re-reading the sell invoice list (" << books.sell.size() << ") after a reload: " << c << " ms\n"
         << "  (d) all balances from the index through a report converter: " << d << " ms\n"
         << "  (e) personBalance of every person from scratch: " << e << " ms\n"
         << "  (b)/(e) = " << b / e << ", (d)/(e) = " << d / e << " (target at most 0.01 each); balances that differ: "
         << mismatches << "\n";
    std::printf("(a) %.2f ms (b) %.4f ms (c) %.2f ms (d) %.2f ms (e) %.1f ms; b/e %.6f d/e %.4f; differ %d\n", a, b, c, d,
                e, b / e, d / e, mismatches);
    return 0;
}
