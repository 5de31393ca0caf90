// One search keystroke to the repainted list on the report pages that search
// as the user types, over the report benchmark's year of books: the detailed
// ledger page (the whole year's documents) and the persons report (2,000
// persons). Each round types one more character, then removes it; the time
// runs from the key to the end of the list's paint, on the offscreen
// platform. Target: under 100 ms each. Medians of the rounds, appended to the
// results file.
#include "BenchTiming.h"
#include "ReportBooks.h"
#include "core/ControllerRegistry.h"
#include "core/ExchangeRateController.h"
#include "platform/Allocator.h"
#include "reports/ui/DetailedLedgerPage.h"
#include "reports/ui/PersonsReport.h"
#include "reports/ui/ReportTableScreen.h"
#include "widgets/AppFonts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace {
using BenchTiming::median;

// Types `key` into `field` and waits until `painted` says the list was drawn.
double keystroke(QLineEdit* field, Qt::Key key, const QString& text, const std::function<bool()>& painted) {
    QElapsedTimer timer;
    timer.start();
    if (text.isEmpty())
        QTest::keyClick(field, key);
    else // as a Persian keyboard sends it: a key with its text
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, text, Qt::NoModifier);
    while (!painted()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    QApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "bench-results.txt";
    AppFonts::load();
    const ReportBooks::Counts counts = ReportBooks::install();
    ControllerRegistry::make<ExchangeRateController>();
    std::ostringstream report;
    report << "report_keystroke_bench: one year, " << counts.invoices << " invoices, " << counts.persons
           << " persons, " << counts.vouchers << " vouchers\n";
    constexpr int kRounds = 5;
    const QString typed[kRounds] = {QStringLiteral("۱"), QStringLiteral("2"), QStringLiteral("ش"),
                                    QStringLiteral("3"), QStringLiteral("ص")};

    {
        DetailedLedgerPage page;
        page.resize(1280, 900);
        page.show();
        QTest::qWait(50);
        // The year, as a user picks it; the ledger is built once for it.
        page.setPeriod(JalaliDate{1404, 1, 1}, JalaliDate{1404, 12, 29});
        QTest::qWait(50);
        auto* field = page.findChild<QLineEdit*>(QStringLiteral("ledger-search"));
        bool painted = false;
        QObject::connect(&page, &DetailedLedgerPage::listPainted, [&painted] { painted = true; });
        std::vector<double> times;
        for (const QString& text : typed) {
            painted = false;
            times.push_back(keystroke(field, Qt::Key_unknown, text, [&] { return painted; }));
            painted = false;
            times.push_back(keystroke(field, Qt::Key_Backspace, QString(), [&] { return painted; }));
        }
        char line[200];
        std::snprintf(line, sizeof line,
                      "  detailed ledger page, %zu documents of the year: keystroke to painted list %.1f ms "
                      "(target < 100)%s; ledgers built %d\n",
                      page.ledger().size(), median(times), median(times) < 100 ? "" : "  MISSED", page.ledgerBuilds());
        report << line;
    }
    {
        PersonsReport page;
        page.resize(1280, 900);
        page.show();
        QTest::qWait(50);
        QLineEdit* field = page.screen()->searchField();
        bool painted = false;
        QObject::connect(page.screen(), &ReportTableScreenBase::redrawn, [&painted] { painted = true; });
        std::vector<double> times;
        for (const QString& text : typed) {
            painted = false;
            times.push_back(keystroke(field, Qt::Key_unknown, text, [&] {
                if (!painted) return false;
                page.screen()->table()->viewport()->repaint(); // the list drawn with what it now holds
                return true;
            }));
            painted = false;
            times.push_back(keystroke(field, Qt::Key_Backspace, QString(), [&] {
                if (!painted) return false;
                page.screen()->table()->viewport()->repaint();
                return true;
            }));
        }
        char line[200];
        std::snprintf(line, sizeof line,
                      "  persons report, %zu persons: keystroke to painted list %.1f ms (target < 100)%s\n",
                      counts.persons, median(times), median(times) < 100 ? "" : "  MISSED");
        report << line;
    }
    std::fputs(report.str().c_str(), stdout);
    std::ofstream(out, std::ios::app) << report.str();
    return 0;
}
