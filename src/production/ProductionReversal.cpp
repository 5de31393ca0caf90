#include "production/ProductionReversal.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/ProductHelpers.h"
#include "platform/Clock.h"
#include "production/ProductionWrites.h"
#include "products/ProductRecord.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

using JsonFields::field;
using JsonFields::textOf;

namespace {

std::set<QString>& reversalsUnderWay() {
    static std::set<QString> tags;
    return tags;
}

struct ReversalUnderWay {
    QString tag;
    ~ReversalUnderWay() { reversalsUnderWay().erase(tag); }
};

// What the reversal removed, to put it back should the group not take.
struct ReversalTrace {
    QString runTag;
    std::map<QString, Json> removedLog; // product tag -> its entries of the run
    std::vector<std::pair<QString, Json>> removedMoves;
    ProductionWrites::Placed removedExpences;
    ProductionWrites::Placed removedRun;
};

struct ReversalStep {
    bool ok = true;
    WriteOutcome outcome = WriteOutcome::stored();
};

ReversalStep reversalFailed(const WriteOutcome& outcome) {
    ReversalStep step;
    step.ok = false;
    step.outcome = outcome;
    return step;
}

QStringList reversalTags(const QString& tag) {
    QStringList tags;
    tags << tag;
    return tags;
}

QCoro::Task<void> reversalTakeBack(std::shared_ptr<ReversalTrace> trace) {
    const std::int64_t now = Clock::current().nowMillis();
    if (!trace->removedLog.empty()) {
        std::function<bool(Json&)> restore = [trace, now](Json& products) {
            bool changed = false;
            const std::string runTag = trace->runTag.toStdString();
            for (Json& product : products) {
                const auto entries = trace->removedLog.find(textOf(product, "Tag"));
                if (entries == trace->removedLog.end()) continue;
                Json& log = product["ProductionLog"];
                if (!log.is_array()) log = Json::array();
                const bool holds = std::any_of(log.begin(), log.end(),
                                               [&](const Json& e) { return field(e, "RefTag") == runTag; });
                if (holds) continue;
                Decimal delta;
                for (const Json& entry : entries->second) {
                    log.push_back(entry);
                    delta = delta + Database::quantityDec(field(entry, "Delta"));
                }
                ProductRecord::storeStock(product, Database::productBase(product) + delta, true);
                product["UpdatedAt"] = now;
                changed = true;
            }
            return changed;
        };
        const std::optional<WriteOutcome> outcome = co_await ProductRecord::changeProducts(std::move(restore));
        if (!ProductionWrites::took(outcome)) Database::logWarning(QStringLiteral("Reversal take-back of stock not stored"));
    }
    for (const auto& [account, moves] : trace->removedMoves) co_await ProductionWrites::restoreMovements(account, moves);
    co_await ProductionWrites::restoreRecords(Database::expenceCTRL(), ProductionWrites::kExpences,
                                              trace->removedExpences);
    co_await ProductionWrites::restoreRecords(Database::productionCTRL(), ProductionWrites::kProductions,
                                              trace->removedRun);
}

std::optional<Json> reversalRunOf(const QString& runTag) {
    const ProductionWrites::Placed found =
        ProductionWrites::recordsWithTags(Database::productionCTRL().view(ProductionWrites::kProductions), reversalTags(runTag));
    if (found.empty()) return std::nullopt;
    return found.front().second;
}

} // namespace

QString reversalBusyText() { return QStringLiteral("برگشت این تولید در جریان است."); }

QString reversalRunGoneText() { return QStringLiteral("این تولید دیگر در فهرست نیست."); }

QCoro::Task<WriteOutcome> reverseProductionRun(QString runTag) {
    if (reversalsUnderWay().count(runTag)) co_return WriteOutcome::refused(reversalBusyText());
    if (ProductionWrites::booksRefuseWrites()) co_return WriteOutcome::refused(WriteOutcome::readOnlyText());
    const std::optional<Json> run = runTag.isEmpty() ? std::nullopt : reversalRunOf(runTag);
    if (!run) co_return WriteOutcome::refused(reversalRunGoneText());
    reversalsUnderWay().insert(runTag);
    ReversalUnderWay underWay{runTag};

    auto trace = std::make_shared<ReversalTrace>();
    trace->runTag = runTag;
    const Json copies = field(*run, "Expences").is_array() ? field(*run, "Expences") : Json::array();
    std::function<QCoro::Task<ReversalStep>()> work = [trace, runTag, copies]() -> QCoro::Task<ReversalStep> {
        const std::int64_t now = Clock::current().nowMillis();
        std::function<bool(Json&)> reverse = [trace, runTag, now](Json& products) {
            // Also run on parts of the list for readers: only the last run counts.
            trace->removedLog.clear();
            const std::string tag = runTag.toStdString();
            for (const Json& product : products) {
                const Json& log = field(product, "ProductionLog");
                if (!log.is_array()) continue;
                Json entries = Json::array();
                for (const Json& entry : log)
                    if (field(entry, "RefTag") == tag) entries.push_back(entry);
                if (!entries.empty()) trace->removedLog[textOf(product, "Tag")] = std::move(entries);
            }
            return ProductRecord::reverseProductionStock(products, runTag, now);
        };
        const std::optional<WriteOutcome> products = co_await ProductRecord::changeProducts(std::move(reverse));
        if (!ProductionWrites::took(products)) {
            co_await reversalTakeBack(trace);
            co_return reversalFailed(*products);
        }

        QStringList dropped;
        for (const Json& copy : copies) {
            const QString tag = textOf(copy, "Tag");
            if (tag.isEmpty()) continue;
            // Deleted from the expense list already: its movement went with it.
            const ProductionWrites::Placed live =
                ProductionWrites::recordsWithTags(Database::expenceCTRL().view(ProductionWrites::kExpences), reversalTags(tag));
            if (live.empty()) continue;
            dropped << tag;
            // The account the record names now, should it have been moved since the run.
            QString account = textOf(live.front().second, "SourceTag");
            if (account.isEmpty()) account = textOf(copy, "SourceTag");
            Json moves = ProductionWrites::movementsWithRef(account, tag);
            if (moves.empty()) continue;
            const std::optional<WriteOutcome> removed = co_await ProductionWrites::dropMovements(account, tag);
            trace->removedMoves.emplace_back(account, std::move(moves));
            if (!ProductionWrites::took(removed)) {
                co_await reversalTakeBack(trace);
                co_return reversalFailed(*removed);
            }
        }

        // Both lists in one turn.
        ExpencesController& expences = Database::expenceCTRL();
        ProductionController& production = Database::productionCTRL();
        const JsonHold expenceList = expences.view(ProductionWrites::kExpences);
        trace->removedExpences = ProductionWrites::recordsWithTags(expenceList, dropped);
        const JsonHold runList = production.view(ProductionWrites::kProductions);
        trace->removedRun = ProductionWrites::recordsWithTags(runList, reversalTags(runTag));
        std::optional<QCoro::Task<std::optional<WriteOutcome>>> expencesWrite;
        if (!trace->removedExpences.empty())
            expencesWrite.emplace(ProductionWrites::dropRecords(expences, ProductionWrites::kExpences, dropped));
        std::optional<QCoro::Task<std::optional<WriteOutcome>>> runsWrite;
        if (!trace->removedRun.empty())
            runsWrite.emplace(
                ProductionWrites::dropRecords(production, ProductionWrites::kProductions, reversalTags(runTag)));
        std::optional<WriteOutcome> expencesOutcome;
        if (expencesWrite) expencesOutcome = co_await std::move(*expencesWrite);
        std::optional<WriteOutcome> runsOutcome;
        if (runsWrite) runsOutcome = co_await std::move(*runsWrite);
        if (!ProductionWrites::took(expencesOutcome) || !ProductionWrites::took(runsOutcome)) {
            co_await reversalTakeBack(trace);
            co_return reversalFailed(ProductionWrites::took(expencesOutcome) ? *runsOutcome : *expencesOutcome);
        }
        co_return ReversalStep();
    };

    const bool nested = BooksStore::groupOpen();
    ReversalStep step;
    try {
        step = co_await StorageService::batch<ReversalStep>(std::move(work));
        if (StorageService::lastBatchKept() && step.ok) co_return WriteOutcome::keptOffline();
    } catch (const GroupNotStored& failure) {
        Database::logWarning(QStringLiteral("Production reversal not stored: ") + runTag);
        // Files took the whole group back; the server keeps it to send again.
        if (failure.kept()) co_return WriteOutcome::unsaved(failure.message(), true);
        co_return WriteOutcome::refused(failure.message());
    } catch (const std::exception& error) {
        Database::logError(QStringLiteral("Production reversal failed: ") + QString::fromUtf8(error.what()));
        co_return WriteOutcome::refused(QStringLiteral("خطا: عملیات ناموفق بود"));
    }
    if (!step.ok)
        co_return step.outcome.status == WriteOutcome::Status::refused
            ? step.outcome
            : WriteOutcome::refused(ProductionWrites::reasonOf(step.outcome));
    co_return nested ? WriteOutcome::queued() : WriteOutcome::stored();
}
