// The fast sell list over one Jalali year of invoices of 5 rows, at 36,000
// and at 9,000 invoices in one run: a search keystroke to the list redrawn
// (filter, sort, totals, the cards in view), a broad one that keeps most
// invoices and a narrow one. Nothing may grow faster than the list: the
// 36,000 figure stays within five times the 9,000 one. Medians of three
// rounds, appended to the results file.
#include "BenchTiming.h"
#include "accounting/ui/AccInvoiceList.h"
#include "core/Database.h"
#include "fastinvoices/ui/FastInvoiceList.h"
#include "platform/Allocator.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {
using BenchTiming::median;
using BenchTiming::millisOf;

const char* const kNames[] = {"رضا", "علی", "مریم", "زهرا", "حسین", "سارا", "محمد", "نرگس", "Reza", "Sara"};
const char* const kFamilies[] = {"احمدی", "رضایی", "کریمی", "محمدی", "حسینی", "Karimi", "Moradi", "نوری"};

Json yearOfFastSells(int count) {
    // 1404/01/01 00:00 UTC+3:30, one year.
    const qint64 yearStart = 1742589000000LL;
    const qint64 yearMs = 365LL * 86'400'000;
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    const auto below = [&state](int n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
    };
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        const int p = below(2000);
        Json items = Json::array();
        double total = 0;
        for (int r = 0; r < 5; ++r) {
            const int product = below(3000);
            const double price = 1000.0 * (1 + below(500));
            const int quantity = 1 + below(9);
            total += price * quantity;
            items.push_back(Json::object({{"Tag", "ROW_" + std::to_string(i) + "_" + std::to_string(r)},
                                          {"Product", "کالای " + std::to_string(product)},
                                          {"ProductTag", "PRD_" + std::to_string(product)},
                                          {"Quantity", quantity},
                                          {"Price", price},
                                          {"Final Price", price * quantity}}));
        }
        const double received = std::floor(total * below(101) / 100.0);
        const std::string name =
            std::string(kNames[p % 10]) + " " + kFamilies[(p / 10) % 8] + " " + std::to_string(p);
        list.push_back(Json::object({{"Tag", "FSL_" + std::to_string(i)},
                                     {"ID", i + 1},
                                     {"BuyerName", name},
                                     {"BuyerPhone", "0912" + std::to_string(1000000 + p * 37)},
                                     {"CreateDate", yearStart + yearMs * i / count},
                                     {"FinalValue", total},
                                     {"ReceiveValue", received},
                                     {"RemainingValue", total - received},
                                     {"FactorMoneyUnit", i % 7 ? "IRT" : "USD"},
                                     {"Items", items}}));
    }
    return list;
}

struct Figures {
    double broad, narrow, query, summary;
};

Figures measure(int count, int rounds) {
    // No books are open: the write replaces the value at once.
    auto task = Database::sellCTRL().write(QStringLiteral("FastSellFactorsList"), yearOfFastSells(count));
    (void)task;
    FastInvoiceList page(QStringLiteral("Sell"));
    page.resize(1280, 800);
    page.show();
    QApplication::processEvents();
    Accounting::AccInvoiceList& list = *page.list();
    list.view()->viewport()->repaint();
    std::vector<double> broad, narrow, query, summary;
    for (int round = 0; round < rounds; ++round) {
        list.searchField()->clear();
        list.view()->viewport()->repaint();
        // "ا" is in nearly every name: most invoices stay, sorted and summed.
        broad.push_back(millisOf([&] {
            list.searchField()->setText(QStringLiteral("ا"));
            list.view()->viewport()->repaint();
        }));
        // The query's own share of the broad keystroke.
        std::vector<std::size_t> shown;
        query.push_back(
            millisOf([&] { shown = list.query().filteredSortedList(Clock::current().nowMillis()); }));
        summary.push_back(millisOf([&] { (void)list.query().summary(shown); }));
        list.searchField()->setText(QStringLiteral("رض"));
        list.view()->viewport()->repaint();
        narrow.push_back(millisOf([&] {
            list.searchField()->setText(QStringLiteral("رضا"));
            list.view()->viewport()->repaint();
        }));
    }
    return {median(broad), median(narrow), median(query), median(summary)};
}

} // namespace

int main(int argc, char** argv) {
    Allocator::tune();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "bench-results.txt";
    constexpr int kRounds = 3;
    Database::registerDataControllers();
    const Figures small = measure(9000, kRounds);
    const Figures large = measure(36000, kRounds);
    const double ratio = small.broad > 0 ? large.broad / small.broad : 0;
    char line[512];
    std::snprintf(
        line, sizeof line,
        "fast_invoice_list_bench: \"Sell\" invoices x 5 rows, search keystroke to the list redrawn: "
        "broad 9,000 %.1f ms, 36,000 %.1f ms (ratio %.2f, target <= 5); narrow 9,000 %.1f ms, "
        "36,000 %.1f ms (ratio %.2f); of the broad one, filter and sort %.1f / %.1f ms, totals %.1f / %.1f "
        "ms; "
        "medians of %d\n",
        small.broad, large.broad, ratio, small.narrow, large.narrow,
        small.narrow > 0 ? large.narrow / small.narrow : 0, small.query, large.query, small.summary,
        large.summary, kRounds);
    std::fputs(line, stdout);
    std::ofstream(out, std::ios::app) << line;
    return 0;
}
