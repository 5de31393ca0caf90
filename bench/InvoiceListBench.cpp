// The accounting sell list over a year of large books: 36,000 sell invoices
// of 5 rows in one Jalali year, a receipt for each, 2,000 persons, 3,000
// products. (b) one search keystroke and (c) one sort change, each to the
// list repainted, beside a bare pass over the records; (d) one account
// status (both balances of an invoice's person). Medians of three rounds,
// appended to the results file.
#include "BenchTiming.h"
#include "accounting/AccountBalances.h"
#include "accounting/ui/AccInvoiceList.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "platform/Allocator.h"
#include "rates/CurrencyConverter.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

namespace {
using BenchTiming::median;
using BenchTiming::millisOf;

void set(DataController& controller, const char* key, Json list) {
    // No books are open: the write replaces the value at once.
    auto task = controller.write(QString::fromLatin1(key), std::move(list));
    (void)task;
}

struct Draw {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    std::uint64_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 33;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

const char* const kNames[] = {"رضا", "علی", "مریم", "زهرا", "حسین", "سارا", "محمد", "نرگس", "Reza", "Sara"};
const char* const kFamilies[] = {"احمدی", "رضایی", "کریمی", "محمدی", "حسینی", "Karimi", "Moradi", "نوری"};

} // namespace

int main(int argc, char** argv) {
    Allocator::tune();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "bench-results.txt";
    constexpr int kPersons = 2000, kProducts = 3000, kInvoices = 36000, kRows = 5, kRounds = 3;
    Database::registerDataControllers();

    Draw draw;
    Json persons = Json::array();
    for (int p = 0; p < kPersons; ++p) {
        const std::string name = std::string(kNames[p % 10]) + " " + kFamilies[(p / 10) % 8] + " " + std::to_string(p);
        persons.push_back(Json::object({{"Tag", "PRS_" + std::to_string(p)}, {"Name", name},
                                        {"Phone", "0912" + std::to_string(1000000 + p * 37)}, {"StartBalance", p * 10}}));
    }
    // 1404/01/01 00:00 UTC+3:30, a year of invoices.
    const qint64 yearStart = 1742589000000LL;
    const qint64 yearMs = 365LL * 86'400'000;
    Json sells = Json::array();
    Json receipts = Json::array();
    for (int i = 0; i < kInvoices; ++i) {
        const int p = draw.below(kPersons);
        Json items = Json::array();
        double total = 0;
        for (int r = 0; r < kRows; ++r) {
            const int product = draw.below(kProducts);
            const double price = 1000.0 * (1 + draw.below(500));
            const int quantity = 1 + draw.below(9);
            total += price * quantity;
            items.push_back(Json::object({{"Tag", "ROW_" + std::to_string(i) + "_" + std::to_string(r)},
                                          {"Product", "کالای " + std::to_string(product)},
                                          {"ProductTag", "PRD_" + std::to_string(product)},
                                          {"Quantity", quantity}, {"Price", price}, {"Final Price", price * quantity}}));
        }
        const std::string tag = "SELL_" + std::to_string(i);
        const double received = std::floor(total * draw.below(101) / 100.0);
        sells.push_back(Json::object({{"Tag", tag}, {"ID", i + 1}, {"BuyerTag", persons[p]["Tag"]},
                                      {"BuyerName", persons[p]["Name"]}, {"BuyerPhone", persons[p]["Phone"]},
                                      {"CreateDate", yearStart + yearMs * i / kInvoices}, {"FinalValue", total},
                                      {"ReceiveValue", received}, {"RemainingValue", total - received},
                                      {"FactorMoneyUnit", "IRT"}, {"Items", items}}));
        receipts.push_back(Json::object({{"ID", i + 1}, {"voucherTag", "RCP_" + std::to_string(i)},
                                         {"hasInvoice", true}, {"invoiceTag", tag}, {"voucherType", "Cash"},
                                         {"date", "1404/06/01"}, {"price", std::to_string(static_cast<long long>(received))},
                                         {"personTag", persons[p]["Tag"]}, {"moneyUnit", "IRT"}}));
    }
    set(Database::personCTRL(), "PersonsList", persons);
    set(Database::sellCTRL(), "AccSellFactorsList", sells);
    set(Database::transferCTRL(), "ReceiptList", receipts);

    Accounting::AccInvoiceList list(QStringLiteral("AccSell"));
    list.resize(1280, 800);
    list.show();
    app.processEvents();
    list.view()->viewport()->repaint();

    const Json& shared = Database::sellCTRL().get("AccSellFactorsList");
    std::vector<double> bare, keystroke, sortChange, balances;
    std::size_t sink = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Reading one field of every record, nothing else.
        bare.push_back(millisOf([&] {
            for (const Json& record : shared) sink += JsonFields::textOf(record, "BuyerName").size();
        }));
        list.searchField()->setText(QStringLiteral("رض"));
        list.view()->viewport()->repaint();
        keystroke.push_back(millisOf([&] {
            list.searchField()->setText(QStringLiteral("رضا"));
            list.view()->viewport()->repaint();
        }));
        list.searchField()->clear();
        sortChange.push_back(millisOf([&] {
            list.sortChip(round % 2 ? Accounting::SortField::finalValue : Accounting::SortField::remainingValue)->click();
            list.view()->viewport()->repaint();
        }));
        Accounting::OpenInvoice open;
        open.mode = QStringLiteral("AccSell");
        open.recordTag = QStringLiteral("SELL_NEW");
        open.personTag = QString::fromStdString(persons[round * 7]["Tag"].get<std::string>());
        open.moneyUnit = QStringLiteral("IRT");
        open.createDate = yearStart + yearMs / 2;
        open.finalAmount = Decimal::fromInt(1000000);
        balances.push_back(millisOf([&] {
            CurrencyConverter converter(QStringLiteral("IRT"));
            const Accounting::Balances result = Accounting::_computeAccountBalances(open, converter, open.createDate.value());
            sink += static_cast<std::size_t>(result.after != 0);
        }));
    }
    char line[512];
    std::snprintf(line, sizeof line,
                  "invoice_list_bench: %d sell invoices x %d rows, %d receipts, %d persons: bare pass %.1f ms; "
                  "(b) search keystroke repainted %.1f ms; (c) sort change repainted %.1f ms; "
                  "(d) account balances %.1f ms (targets 100 ms; medians of %d) [%zu]\n",
                  kInvoices, kRows, kInvoices, kPersons, median(bare), median(keystroke), median(sortChange),
                  median(balances), kRounds, sink % 10);
    std::fputs(line, stdout);
    std::ofstream(out, std::ios::app) << line;
    return 0;
}
