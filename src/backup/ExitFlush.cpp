#include "backup/ExitFlush.h"

#include "backup/BackupService.h"
#include "container/Completion.h"
#include "container/VeskSecureStorage.h"
#include "core/Database.h"
#include "core/Log.h"
#include "storage/BooksStore.h"
#include "storage/ServerBackends.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

namespace {

// The account phone's container (auth's "TovinelAuth"), found by name: this
// layer does not reach the account service.
const QString kExitAccountContainer = QStringLiteral("TovinelAuth");

std::function<void()>& exitQuitHook() {
    static std::function<void()> hook;
    return hook;
}

void exitLogFailure(const QString& what) { Database::logError(QStringLiteral("Flush on exit failed: ") + what); }

// Finishes `done` once every one of `count` parts has called the returned
// function.
std::function<void()> exitCountdown(int count, std::shared_ptr<Completion> done) {
    auto left = std::make_shared<int>(count);
    if (count == 0) done->finish();
    return [left, done] {
        if (--*left == 0) done->finish();
    };
}

QCoro::Task<void> exitSaveStore(BooksStore* store, std::function<void()> finished) {
    const QString section = store->section();
    const WriteOutcome outcome = co_await store->save();
    if (outcome.status == WriteOutcome::Status::unsaved)
        exitLogFailure(section + QStringLiteral(": ") + outcome.reason);
    finished();
}

QCoro::Task<void> exitRunLogged(std::function<QCoro::Task<void>()> work, std::shared_ptr<Completion> done) {
    std::exception_ptr failure;
    try {
        co_await work();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) exitLogFailure(describeFailure(failure));
    done->finish();
}

// Calls `expired` once `ms` have passed. The real wait is a timer that the
// event dispatcher owns, so that a limit not reached when the program ends
// goes with it; nothing waits on it.
void exitStartLimit(int ms, std::function<void()> expired) {
    if (Database::hooks().wait) {
        // Tests step this time themselves.
        [](int ms, std::function<void()> expired) -> QCoro::Task<void> {
            co_await Database::hooks().wait(ms);
            expired();
        }(ms, std::move(expired));
        return;
    }
    QTimer::singleShot(ms, QCoreApplication::instance(), std::move(expired));
}

// True when `done` finished within the limit; past it `done` is finished
// here, and what finishes it later changes nothing.
QCoro::Task<bool> exitAwaitAtMost(std::shared_ptr<Completion> done, int ms) {
    if (done->done()) co_return true;
    auto late = std::make_shared<bool>(false);
    exitStartLimit(ms, [done, late] {
        if (done->done()) return;
        *late = true;
        done->finish();
    });
    try {
        co_await Completion::wait(done);
    } catch (...) {
    }
    co_return !*late;
}

} // namespace

namespace BackupService {

QCoro::Task<void> exitWait(int ms) {
    if (Database::hooks().wait) {
        co_await Database::hooks().wait(ms);
        co_return;
    }
    auto done = std::make_shared<Completion>();
    QTimer::singleShot(ms, QCoreApplication::instance(), [done] { done->finish(); });
    co_await Completion::wait(done);
}

QCoro::Task<void> closeServerForExit() {
    const auto pg = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend);
    if (!pg) co_return;
    auto closed = std::make_shared<Completion>();
    std::function<QCoro::Task<void>()> closing = [pg]() -> QCoro::Task<void> { co_await pg->close(); };
    exitRunLogged(std::move(closing), closed);
    const bool inTime = co_await exitAwaitAtMost(closed, kServerFlushLimitMs);
    if (!inTime)
        Database::logWarning(QStringLiteral("Exit: the server's connections did not close within 3 s"));
}

void quitProgram() {
    if (const std::function<void()>& hook = exitQuitHook()) {
        hook();
        return;
    }
    // Leaving the event loop: aboutToQuit shuts the containers down as on
    // any quit.
    QCoreApplication::exit(0);
}

std::function<void()> installQuit(std::function<void()> quit) { return std::exchange(exitQuitHook(), std::move(quit)); }

QCoro::Task<void> flushForExit(const Turn* held) {
    // A backup under way is finished, never cut mid-file; holding the turn
    // keeps a daily backup from starting while the books are flushed.
    std::optional<Turn> own;
    if (!held) {
        if (isBusy()) Database::logWarning(QStringLiteral("Exit waits for the backup under way"));
        Turn turn = co_await takeTurn();
        own.emplace(std::move(turn));
    }

    const std::shared_ptr<SliceBackend> backend = StorageService::storageCTRL().backend;
    // Local files are the books themselves: their saves end whatever they
    // take. The server's commits get a limit; the outbox keeps the rest.
    const bool onServer = backend && backend->kind() != SliceBackend::Kind::files;

    std::vector<BooksStore*> stores;
    try {
        for (const Database::SectionEntry& entry : Database::_sections())
            if (BooksStore* store = entry.controller().store()) stores.push_back(store);
    } catch (const std::exception& error) {
        // No controllers yet (the program is still starting): nothing to save.
        exitLogFailure(QString::fromUtf8(error.what()));
    }
    auto savesDone = std::make_shared<Completion>();
    const std::function<void()> saved = exitCountdown(int(stores.size()), savesDone);
    for (BooksStore* store : stores) exitSaveStore(store, saved);

    auto accountDone = std::make_shared<Completion>();
    VeskSecureStorage* account = VeskSecureStorage::find(kExitAccountContainer);
    if (account && account->isOpen()) {
        QPointer<VeskSecureStorage> guarded(account);
        std::function<QCoro::Task<void>()> work = [guarded]() -> QCoro::Task<void> {
            if (guarded) co_await guarded->flush();
        };
        exitRunLogged(std::move(work), accountDone);
    } else {
        accountDone->finish();
    }

    if (onServer) {
        const bool inTime = co_await exitAwaitAtMost(savesDone, kServerFlushLimitMs);
        if (!inTime)
            Database::logWarning(QStringLiteral("Flush on exit: the server took no answer within 3 s; "
                                                "unsent changes stay in the outbox"));
    } else {
        co_await Completion::wait(savesDone);
    }
    co_await Completion::wait(accountDone);

    auto storageDone = std::make_shared<Completion>();
    std::function<QCoro::Task<void>()> flushStorage = []() -> QCoro::Task<void> { co_await StorageService::flush(); };
    exitRunLogged(std::move(flushStorage), storageDone);
    if (onServer) {
        const bool inTime = co_await exitAwaitAtMost(storageDone, kServerFlushLimitMs);
        if (!inTime)
            Database::logWarning(QStringLiteral("Flush on exit: the server flush passed its 3 s limit; "
                                                "unsent changes stay in the outbox"));
    } else {
        co_await Completion::wait(storageDone);
    }
}

} // namespace BackupService
