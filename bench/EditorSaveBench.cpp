// Saving one invoice from the accounting editor over a year of stored books:
// the generator's 200 persons, 50 products and N sell invoices of five rows,
// written to files in a temporary folder and opened from them. The editor (the real
// AccBuySellTableState, offscreen) opens the invoice in the middle of the
// year; each round changes its description and saves through the editor's
// own save, as Ctrl+S does, until the save's answer. Per round:
//  (a) the longest gap of a 5 ms timer on the window's thread, from the
//      save's start until its answer;
//  (b) the time until the answer;
// and the peak resident memory before the first save and after the last.
// The reference, afterwards in the same process and with the same rounds: the
// way the editor used to save, the year's list copied on the window's
// thread, the record replaced and the whole list written with
// DataController::write until its outcome.
// Usage: editor_save_bench [results-file] [N] [--rounds K]; N defaults to
// 36000, K to 10. Appends medians to the results file.
#include "BenchTiming.h"
#include "WindowThread.h"
#include "BooksGenerator.h"

#include "accounting/ui/AccBuySellTable.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "core/JsonFields.h"
#include "invoice/InvoiceController.h"
#include "platform/Allocator.h"
#include "platform/Folders.h"
#include "storage/StorageService.h"
#include "widgets/AppFonts.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using WindowThread::msBetween;
using WindowThread::peakResidentMiB;
using WindowThread::StallMeter;
using Wall = std::chrono::steady_clock;

const QString kPhone = QStringLiteral("+989121234567");
const QString kListKey = QStringLiteral("AccSellFactorsList");

class QuietHost final : public AccInvoiceHost {
  public:
    void requestLeave(Leave) override {}
    void unsavedChanged(bool) override {}
    void titleChanged(const QString&) override {}
    void exportPdf() override {}
};

struct Round {
    double stallMs = 0;
    double answerMs = 0;
};

QCoro::Task<Round> editorRound(AccBuySellTableState* editor, int round, StallMeter& stalls) {
    InvoiceController* c = editor->controller();
    c->descriptionText = QStringLiteral("ویرایش شماره ") + QString::number(round);
    c->markDirty();
    stalls.start();
    const auto t0 = Wall::now();
    QCoro::Task<bool> saving = editor->_save();
    const bool stored = co_await std::move(saving);
    Round r{stalls.stop(), msBetween(t0, Wall::now())};
    if (!stored) throw std::runtime_error("the editor's save was not stored");
    co_return r;
}

QCoro::Task<Round> referenceRound(const QString& tag, int round, StallMeter& stalls) {
    DataController& section = Database::sellCTRL();
    stalls.start();
    const auto t0 = Wall::now();
    Json list = section.get(kListKey);
    for (Json& entry : list)
        if (JsonFields::textOf(entry, "Tag") == tag) {
            entry["Description"] = ("مرجع " + std::to_string(round));
            break;
        }
    QCoro::Task<WriteOutcome> writing = section.write(kListKey, std::move(list));
    const WriteOutcome outcome = co_await std::move(writing);
    Round r{stalls.stop(), msBetween(t0, Wall::now())};
    if (!outcome.isStored()) throw std::runtime_error("the reference write was not stored");
    co_return r;
}

double medianOf(const std::vector<Round>& rounds, double Round::*field) {
    std::vector<double> values;
    for (const Round& r : rounds) values.push_back(r.*field);
    return BenchTiming::median(values);
}

} // namespace

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const char* resultsFile = nullptr;
    int count = 36000;
    int rounds = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::atoi(argv[i]) > 0)
            count = std::atoi(argv[i]);
        else
            resultsFile = argv[i];
    }
    QApplication app(argc, argv);
    AppFonts::load();
    QTemporaryDir tmp;
    FixedFolders folders(tmp.path());
    Folders::install(&folders);
    Database::registerDataControllers();
    ControllerRegistry::make<ExchangeRateController>();

    std::ostringstream report;
    int code = 0;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            {
                const BooksGenerator::Books books = BooksGenerator::make(count);
                co_await BooksGenerator::write(kPhone, books);
            }
            // Opened again from its files, as a user's session holds them:
            // the generator's writes left every list a tree.
            co_await StorageService::flush();
            co_await Database::databaseInit(kPhone);
            const Json record = [] {
                const JsonHold list = Database::sellCTRL().view(kListKey);
                return list[list.size() / 2].toJson();
            }();
            const QString tag = JsonFields::textOf(record, "Tag");

            QWidget window;
            window.setLayoutDirection(Qt::RightToLeft);
            auto* column = new QVBoxLayout(&window);
            QuietHost host;
            AccBuySellTable in;
            in.mode = QStringLiteral("AccSell");
            in.isEdit = true;
            in.data = std::make_shared<Json>(record);
            auto* editor = new AccBuySellTableState(in, &host);
            column->addWidget(editor);
            window.resize(1280, 900);
            window.show();
            co_await editor->whenOpen();
            if (!editor->isOpen()) throw std::runtime_error("the editor did not open");
            co_await StorageService::flush();

            StallMeter stalls;
            // The generation's peak is not the session's, nor is what it freed.
            Allocator::releaseFree();
            WindowThread::resetPeakResident();
            const double peakBefore = peakResidentMiB();
            std::vector<Round> edited;
            for (int i = 0; i < rounds; ++i) edited.push_back(co_await editorRound(editor, i, stalls));
            co_await StorageService::flush();
            const double peakAfter = peakResidentMiB();
            std::vector<Round> reference;
            for (int i = 0; i < rounds; ++i) reference.push_back(co_await referenceRound(tag, i, stalls));
            co_await StorageService::flush();
            const double peakReference = peakResidentMiB();
            delete editor;

            char line[512];
            std::snprintf(line, sizeof line,
                          "editor_save_bench: one invoice saved from the accounting editor, %d stored invoices, "
                          "%d rounds (medians)\n"
                          "    (a) longest window-thread gap during a save: %.1f ms (target < 16); reference "
                          "(copy and write the list) %.1f ms\n"
                          "    (b) until the save's answer: %.1f ms; reference %.1f ms\n"
                          "    peak resident: %.0f MiB before the saves, %.0f MiB after them (%+.1f %%, target "
                          "within 10 %%); %.0f MiB after the reference rounds\n",
                          count, rounds, medianOf(edited, &Round::stallMs), medianOf(reference, &Round::stallMs),
                          medianOf(edited, &Round::answerMs), medianOf(reference, &Round::answerMs), peakBefore,
                          peakAfter, (peakAfter / peakBefore - 1) * 100, peakReference);
            report << line;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "editor_save_bench failed: %s\n", e.what());
            code = 1;
        }
    }());
    std::fputs(report.str().c_str(), stdout);
    if (resultsFile) {
        std::ofstream out(resultsFile, std::ios::app);
        out << report.str();
    }
    Database::resetForTests();
    StorageService::resetForTests();
    ControllerRegistry::clear();
    Folders::install(nullptr);
    return code;
}
