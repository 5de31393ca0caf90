// One keystroke in an employee's field on the payroll run page, over a month
// of 300 employees with that employee's row open: the time from the key to
// the end of the page's next paint (offscreen), beside computing the run
// alone (the employees read, the rates, every payslip). The rows are updated
// in place, not made again. Target: the keystroke at most three times the
// computation. Medians of the rounds, appended to the results file.
#include "BenchTiming.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "payroll/PayrollService.h"
#include "payroll/ui/PayrollRunPage.h"
#include "payroll/ui/PayrollRunRows.h"
#include "platform/Allocator.h"
#include "widgets/AppFonts.h"
#include "widgets/TextBlock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
using BenchTiming::median;

constexpr int kEmployees = 300;

Json benchPersons() {
    Json list = Json::array();
    for (int i = 0; i < kEmployees; ++i) {
        EmployeeProfile profile;
        profile.personTag = QStringLiteral("PRS_%1").arg(i, 4, 10, QLatin1Char('0'));
        profile.personName = QStringLiteral("کارمند %1").arg(i, 4, 10, QLatin1Char('0'));
        profile.baseSalary = 12'000'000 + 50'000.0 * (i % 40);
        profile.children = i % 3;
        profile.mode = i % 10 == 0 ? PayrollMode::fixed : PayrollMode::formula;
        Json person = Json::object();
        person["Tag"] = profile.personTag.toStdString();
        person["Name"] = profile.personName.toStdString();
        person["Payroll"] = profile.toJson();
        list.push_back(std::move(person));
    }
    return list;
}

// Watches the paints of one widget.
class PaintWatch final : public QObject {
  public:
    bool painted = false;
    QObject* target = nullptr;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == target && event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    QApplication app(argc, argv);
    const char* out = argc > 1 ? argv[1] : "bench-results.txt";
    AppFonts::load();
    Database::registerDataControllers();
    ControllerRegistry::make<ExchangeRateController>();
    {
        // No books are open: the write replaces the value at once.
        auto task = Database::personCTRL().write(QStringLiteral("PersonsList"), benchPersons());
        (void)task;
    }

    PayrollRunPage page(1403, 7);
    page.resize(1280, 900);
    page.show();
    QTest::qWait(50);
    const QString first = page.currentRun()->payslips.front().personTag;
    page.rows()->toggleRow(first);
    QTest::qWait(50);
    PayrollEmployeeRow* row = page.rows()->row(first);
    QLineEdit* field = row->field(QStringLiteral("bonus"));
    field->setFocus();
    const int rebuildsBefore = page.rows()->rebuilds();

    PaintWatch watch;
    watch.target = row->netText();
    app.installEventFilter(&watch);

    // Each round types a digit, then takes it away: both change the net pay.
    constexpr int kRounds = 12;
    std::vector<double> keys;
    // The key's own handling: the page's recomputation and the in-place update.
    std::vector<double> handled;
    int redraws = 0;
    QObject::connect(&page, &PayrollRunPage::redrawn, [&redraws] { ++redraws; });
    const auto keystroke = [&](Qt::Key key, const QString& text) {
        watch.painted = false;
        QElapsedTimer timer;
        timer.start();
        QTest::sendKeyEvent(QTest::Click, field, key, text, Qt::NoModifier);
        handled.push_back(double(timer.nsecsElapsed()) / 1e6);
        while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        keys.push_back(double(timer.nsecsElapsed()) / 1e6);
    };
    for (int round = 0; round < kRounds; ++round) {
        keystroke(Qt::Key_5, QStringLiteral("5"));
        keystroke(Qt::Key_Backspace, QString());
    }
    app.removeEventFilter(&watch);

    // The computation alone, as the page asks for it on each keystroke.
    std::vector<double> computes;
    std::vector<std::pair<QString, PayrollInputs>> inputs;
    PayrollInputs edited;
    edited.bonus = 5;
    inputs.emplace_back(first, edited);
    const std::optional<PayrollRun> existing = page.currentRun();
    for (int round = 0; round < 2 * kRounds; ++round)
        computes.push_back(BenchTiming::millisOf([&] {
            const PayrollRates rates = PayrollService::ratesForYear(1403);
            const std::vector<EmployeeProfile> employees = PayrollService::payrollEmployees();
            const PayrollRun run = PayrollService::buildPayrollRun(employees, existing, inputs, 7, rates, 1403);
            if (run.payslips.size() != std::size_t(kEmployees)) std::abort();
        }));

    const double key = median(keys);
    const double compute = median(computes);
    const double ratio = compute > 0 ? key / compute : 0;
    std::ostringstream report;
    char line[400];
    std::snprintf(line, sizeof line,
                  "payroll_run_bench: %d employees, one row open: keystroke to painted page %.2f ms (the key's own "
                  "handling %.2f ms, %d redraws for %d keys), run computed alone %.2f ms, ratio %.2f (target <= 3)%s; "
                  "rows made anew during typing %d\n",
                  kEmployees, key, median(handled), redraws, 2 * kRounds, compute, ratio, ratio <= 3 ? "" : "  MISSED",
                  page.rows()->rebuilds() - rebuildsBefore);
    report << line;
    std::fputs(report.str().c_str(), stdout);
    std::ofstream(out, std::ios::app) << report.str();
    return 0;
}
