// The accounting sell workspace on a window 420 pixels wide, over a year of
// large books: 36,000 sell invoices in one Jalali year. (b) one search
// keystroke in the narrow field and (c) one sort chip of the filter sheet,
// each to the summary strip rebuilt and the cards repainted. Medians of
// three rounds, appended to the results file.
#include "BenchTiming.h"
#include "accounting/ui/AccBuySellFactorsList.h"
#include "accounting/ui/AccInvoiceList.h"
#include "core/Database.h"
#include "narrow/FactorListPhoneLayout.h"
#include "platform/Allocator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {
using BenchTiming::median;
using BenchTiming::millisOf;

void set(DataController& controller, const char* key, Json value) {
    // No books are open: the write replaces the value at once.
    auto task = controller.write(QString::fromLatin1(key), std::move(value));
    (void)task;
}

const char* const kNames[] = {"رضا", "علی", "مریم", "زهرا", "حسین", "سارا", "محمد", "نرگس", "Reza", "Sara"};

} // namespace

int main(int argc, char** argv) {
    Allocator::tune();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "bench-results.txt";
    constexpr int kInvoices = 36000, kRounds = 3;
    Database::registerDataControllers();
    set(Database::usersCTRL(), "RequireLogin", false);

    // 1404/01/01 00:00 UTC+3:30, a year of invoices; one in nine in dollars.
    const qint64 yearStart = 1742589000000LL;
    const qint64 yearMs = 365LL * 86'400'000;
    Json sells = Json::array();
    for (int i = 0; i < kInvoices; ++i) {
        const double total = 1000.0 * (1 + (i * 7919) % 5000);
        const double received = total * ((i * 31) % 101) / 100.0;
        sells.push_back(
            Json::object({{"Tag", "SELL_" + std::to_string(i)},
                          {"ID", i + 1},
                          {"BuyerName", std::string(kNames[i % 10]) + " " + std::to_string(i % 2000)},
                          {"CreateDate", yearStart + yearMs * i / kInvoices},
                          {"FinalValue", total},
                          {"ReceiveValue", received},
                          {"RemainingValue", total - received},
                          {"FactorMoneyUnit", i % 9 ? "IRT" : "USD"},
                          {"Items", Json::array()}}));
    }
    set(Database::sellCTRL(), "AccSellFactorsList", sells);

    // A window of its own, as the page stack gives: the page's minimum is not the window's.
    QWidget window;
    window.resize(420, 800);
    auto& page = *new _BuySellFactorsListState(AccBuySellFactorsList{QStringLiteral("AccSell")}, &window);
    page.setGeometry(0, 0, 420, 800);
    window.show();
    app.processEvents();
    PhoneListBody* body = page.phoneLayout()->body();
    if (!page.isNarrow() || !body) {
        std::fprintf(stderr, "narrow_list_bench: the page did not turn narrow (list %d, width %d)\n",
                     page.list() != nullptr, page.window()->width());
        return 1;
    }
    const auto repaint = [&] {
        app.processEvents();
        body->cards()->viewport()->repaint();
    };
    repaint();
    page.phoneLayout()->_showPhoneFilterSheet();
    app.processEvents();

    std::vector<double> keystroke, sortChange;
    for (int round = 0; round < kRounds; ++round) {
        body->searchField()->setText(QStringLiteral("رض"));
        page.list()->searchField()->setText(QStringLiteral("رض"));
        repaint();
        keystroke.push_back(millisOf([&] {
            // What typing does: the narrow field writes into the workspace's.
            page.list()->searchField()->setText(QStringLiteral("رضا"));
            repaint();
        }));
        page.list()->searchField()->clear();
        repaint();
        sortChange.push_back(millisOf([&] {
            // "جمع فاکتور", then "باقیمانده": each a new field.
            page.phoneLayout()->filterSheet()->chips()[round % 2 ? 3 : 1]->click();
            repaint();
        }));
    }
    char line[512];
    std::snprintf(
        line, sizeof line,
        "narrow_list_bench: %d sell invoices on a 420-pixel window: (b) search keystroke, strip and cards "
        "%.1f ms; (c) sort chip of the filter sheet %.1f ms (targets 100 ms; medians of %d)\n",
        kInvoices, median(keystroke), median(sortChange), kRounds);
    std::fputs(line, stdout);
    std::ofstream(out, std::ios::app) << line;
    return 0;
}
