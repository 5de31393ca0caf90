#include "core/Database.h"
#include "core/BooksFolder.h"

#include "core/ControllerRegistry.h"
#include "container/Completion.h"
#include "core/InvoiceModes.h"
#include "core/Log.h"
#include "core/ProductHelpers.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Folders.h"
#include "storage/BooksStore.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <set>
#include <utility>

namespace {

using Database::StaleEntry;

const QString kReadOnlyText =
    QStringLiteral("اتصال به سرور برقرار نیست؛ این تغییر ذخیره نشد. پس از وصل شدن دوباره، می‌توانید آن را ثبت کنید.");
constexpr int kReloadDelayMs = 300;
// The longest a section waits to be read again for a group of writes under
// way; a group that itself waits for the read goes on after it.
constexpr int kGroupWaitMs = 10000;
constexpr std::int64_t kReadOnlyNoticeMicros = 3'000'000;

std::int64_t initialNotice() { return QDateTime(QDate(2000, 1, 1), QTime(0, 0)).toMSecsSinceEpoch() * 1000; }

struct State {
    std::vector<std::pair<QString, StaleEntry>> stale;
    // Sections whose change waits until their own unsaved writes are stored.
    std::vector<std::pair<QString, StaleEntry>> deferred;
    bool reloading = false;
    // Told when the run of reads under way ends.
    std::vector<std::shared_ptr<Completion>> runEnded;
    // Openings of books under way (one may start before another ended).
    int opening = 0;
    std::int64_t lastReadOnlyNotice = initialNotice();
    Database::Hooks hooks;
};

State& state() {
    static State s;
    return s;
}

// Merges a change into a list of waiting sections; a section keeps its place.
void merge(std::vector<std::pair<QString, StaleEntry>>& list, const QString& section,
           const std::optional<RowRefs>& rows, std::optional<qint64> version) {
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == section; });
    StaleEntry entry;
    if (!rows || (found != list.end() && !found->second.rows)) {
        entry = StaleEntry{};
    } else {
        RowRefs all = *rows;
        if (found != list.end()) all.insert(found->second.rows->begin(), found->second.rows->end());
        entry = StaleEntry{std::move(all), version};
    }
    if (found != list.end())
        found->second = std::move(entry);
    else
        list.emplace_back(section, std::move(entry));
}

QCoro::Task<void> waitFor(int ms) {
    if (state().hooks.wait) {
        co_await state().hooks.wait(ms);
        co_return;
    }
    auto done = std::make_shared<Completion>();
    QTimer::singleShot(ms, [done] { done->finish(); });
    co_await Completion::wait(done);
}

template <typename T>
Database::SectionEntry entry(const char* section) {
    return {QString::fromLatin1(section), []() -> DataController& { return ControllerRegistry::get<T>(); },
            [](QString folder, QString phone) { return ControllerRegistry::get<T>().initDatabase(folder, phone); }};
}

// Holds a change back until the section's own writes are stored, then hands
// it to a reload run. It follows the section's controller, not one store: a
// store replaced meanwhile (the books reopened) releases it too.
void defer(const QString& section, const StaleEntry& change, DataController& controller) {
    State& s = state();
    const bool waiting = std::any_of(s.deferred.begin(), s.deferred.end(), [&](const auto& e) { return e.first == section; });
    merge(s.deferred, section, change.rows, change.version);
    if (waiting) return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&controller, &DataController::writesSettled, &controller, [section, connection] {
        QObject::disconnect(*connection);
        State& s = state();
        auto found = std::find_if(s.deferred.begin(), s.deferred.end(), [&](const auto& e) { return e.first == section; });
        if (found == s.deferred.end()) return;
        const StaleEntry change = found->second;
        s.deferred.erase(found);
        Database::_onRemoteChange(section, change.rows, change.version);
    });
}

} // namespace

namespace Database {

Hooks& hooks() { return state().hooks; }

QString booksFolder() { return Folders::current().documents() + QStringLiteral("/Accounting/Database"); }

QCoro::Task<QString> resolveDbPath() {
    const QString path = booksFolder();
    FileSystem::current().makeFolders(path);
    co_return path;
}

const std::vector<SectionEntry>& _sections() {
    static const std::vector<SectionEntry> all = {
        {QStringLiteral("MainDB"), []() -> DataController& { return mainCTRL(); },
         [](QString folder, QString) { return mainCTRL().reloadMain(folder); }},
        entry<SellController>("SellDB"),
        entry<BuyController>("BuyDB"),
        entry<PersonsController>("PersonsDB"),
        entry<ProductsController>("ProductsDB"),
        entry<TransfersController>("TransferDB"),
        entry<ProductionController>("ProductionDB"),
        entry<ExpencesController>("ExpencesDB"),
        entry<BanksController>("BanksDB"),
        entry<SandoghController>("SandoghDB"),
        entry<UsersController>("UsersDB"),
        entry<PayrollController>("PayrollDB"),
    };
    return all;
}

QCoro::Task<void> databaseInit(QString phone) {
    const QString folder = co_await resolveDbPath();
    if (!StorageService::onRemoteChange) StorageService::onRemoteChange = _onRemoteChange;
    if (!BooksStore::onReadOnlyWrite) BooksStore::onReadOnlyWrite = _onReadOnlyChange;
    const QString previous = mainCTRL().phone();
    const bool hadBooks = mainCTRL().store() != nullptr;
    co_await StorageService::connect(folder, phone);
    std::exception_ptr failure;
    try {
        co_await openBooks(folder, phone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // The open books stay the previous ones: so must the connection, or a
    // later reload of a section would read the new phone's storage (or local
    // files) into the old books.
    if (hadBooks && previous != phone) {
        try {
            co_await StorageService::connect(folder, previous);
        } catch (...) {
            logError(QStringLiteral("Going back to the open books' storage failed: ") +
                     describeFailure(std::current_exception()));
        }
    } else if (hadBooks && mainCTRL().store()) {
        // The same books stay on the offline copy (or a closed connection):
        // read-only mode comes back, so that they are opened again.
        co_await StorageService::reopenFailed(mainCTRL().store()->backend(), phone, failure);
    }
    std::rethrow_exception(failure);
}

namespace {
struct SectionOpening {
    BooksStore* store = nullptr;
    std::exception_ptr failure;
};
struct OpeningTally {
    int total = 0;
    int opened = 0;
    bool failed = false;
};

// One section's opening beside the others; it keeps its own failure, and
// tells its progress as it finishes until some section has failed.
QCoro::Task<void> openSectionBeside(QString section, QString folder, QString phone,
                                    std::shared_ptr<SectionOpening> result, std::shared_ptr<OpeningTally> tally) {
    try {
        BooksStore* store = co_await StorageService::openSection(section, folder, phone);
        result->store = store;
    } catch (...) {
        result->failure = std::current_exception();
        tally->failed = true;
        co_return;
    }
    ++tally->opened;
    if (!tally->failed && state().hooks.openingProgress)
        state().hooks.openingProgress(section, tally->opened, tally->total);
}
} // namespace

QCoro::Task<void> openBooks(QString folder, QString phone) {
    // Counted until the end, after the books-opened hook, however it ends.
    ++state().opening;
    struct OpeningEnds {
        ~OpeningEnds() {
            if (state().opening > 0) --state().opening;
        }
    } ends;
    std::vector<std::pair<DataController*, BooksStore*>> opened;
    std::exception_ptr failure;
    // The same books opened again: the open stores stop sending and hand
    // what they have not stored to their successors.
    const bool sameBooks = phone == mainCTRL().phone();
    if (sameBooks)
        for (const SectionEntry& section : _sections()) section.controller().holdWrites();
    // Every section opens at once: one reads its files while another's
    // large values parse on the pool. All are awaited, even after a
    // failure, so that none is left opening for books that were refused.
    const auto tally = std::make_shared<OpeningTally>();
    tally->total = int(_sections().size());
    std::vector<std::shared_ptr<SectionOpening>> openings;
    std::vector<QCoro::Task<void>> running;
    for (const SectionEntry& section : _sections()) {
        openings.push_back(std::make_shared<SectionOpening>());
        running.push_back(openSectionBeside(section.name, folder, phone, openings.back(), tally));
    }
    for (QCoro::Task<void>& task : running) co_await std::move(task);
    for (std::size_t i = 0; i < openings.size(); ++i) {
        if (openings[i]->store) opened.emplace_back(&_sections()[i].controller(), openings[i]->store);
        if (openings[i]->failure && !failure) failure = openings[i]->failure;
    }
    if (failure) {
        // The books stay as they were: what was opened for the new ones goes.
        for (const auto& [controller, store] : opened)
            if (store != controller->store()) delete store;
        if (sameBooks)
            for (const SectionEntry& section : _sections()) section.controller().releaseWrites();
        std::rethrow_exception(failure);
    }
    mainCTRL().setPhone(phone);
    for (const auto& [controller, store] : opened) controller->adopt(store);
    if (state().hooks.booksOpened) {
        std::exception_ptr afterFailure;
        try {
            co_await state().hooks.booksOpened();
        } catch (...) {
            afterFailure = std::current_exception();
        }
        // The books are open; what runs after only logs its failure.
        if (afterFailure)
            logError(QStringLiteral("After opening the books: ") + describeFailure(afterFailure));
    }
}

void _onRemoteChange(const QString& section, const std::optional<RowRefs>& rows, std::optional<qint64> version) {
    State& s = state();
    merge(s.stale, section, rows, version);
    if (s.reloading) return;
    []() -> QCoro::Task<void> { co_await _reloadStaleSections(); }();
}

QCoro::Task<void> readNow(std::set<QString> sections) {
    State& s = state();
    for (const QString& section : sections)
        if (std::none_of(s.stale.begin(), s.stale.end(), [&](const auto& e) { return e.first == section; }))
            merge(s.stale, section, std::nullopt, std::nullopt);
    if (s.reloading && !s.stale.empty()) {
        // The run under way reads them with the rest before it ends.
        auto ended = std::make_shared<Completion>();
        s.runEnded.push_back(ended);
        co_await Completion::wait(ended);
    }
    if (s.stale.empty() || s.reloading) co_return;
    co_await _reloadStaleSections(false);
}

QCoro::Task<void> _reloadStaleSections(bool settleFirst) {
    State& s = state();
    s.reloading = true;
    std::optional<std::pair<QString, StaleEntry>> current;
    std::exception_ptr failure;
    bool replaced = false;
    try {
        if (settleFirst) co_await waitFor(kReloadDelayMs);
        while (!s.stale.empty()) {
            current = s.stale.front();
            s.stale.erase(s.stale.begin());
            if (current->first == QLatin1String("*")) {
                s.stale.clear();
                current.reset();
                replaced = true;
                if (s.hooks.reloadBooks) co_await s.hooks.reloadBooks();
                break;
            }
            co_await _reloadSection(current->first, current->second.rows, current->second.version);
            current.reset();
        }
        if (!replaced) {
            _redrawAll();
            StorageController& storage = StorageService::storageCTRL();
            storage.setRevision(storage.revision() + 1);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logError(QStringLiteral("Reading another computer's changes failed: ") + describeFailure(failure));
        // The section that failed waits with the others for the next run.
        if (current) {
            auto rest = std::move(s.stale);
            s.stale.clear();
            merge(s.stale, current->first, current->second.rows, current->second.version);
            for (const auto& [section, change] : rest) merge(s.stale, section, change.rows, change.version);
        }
    }
    s.reloading = false;
    for (const std::shared_ptr<Completion>& ended : std::exchange(s.runEnded, {})) ended->finish();
}

QCoro::Task<void> _reloadSection(QString section, std::optional<RowRefs> rows, std::optional<qint64> version) {
    const auto& all = _sections();
    auto found = std::find_if(all.begin(), all.end(), [&](const SectionEntry& e) { return e.name == section; });
    if (found == all.end()) co_return;
    const SectionEntry& entry = *found;
    std::shared_ptr<SliceBackend> backend = StorageService::storageCTRL().backend;
    if (!backend) co_return;
    // The connection must serve the open books: never read another phone's
    // storage, or local files, into them.
    if (StorageService::storageCTRL().phone != mainCTRL().phone()) {
        logWarning(QStringLiteral("Not reading ") + section + QStringLiteral(": the storage serves other books"));
        co_return;
    }

    if (backend->kind() == SliceBackend::Kind::mirror) {
        const QString folder = co_await resolveDbPath();
        co_await entry.reinit(folder, mainCTRL().phone());
        co_return;
    }
    auto pg = std::dynamic_pointer_cast<PostgresBackend>(backend);
    if (!pg) co_return;

    // A group of writes under way (an invoice deleted with its stock) is
    // committed first: read again in its middle, the section's store would
    // hold the group's write of it for its successor, which stores it apart
    // from the rest of the group.
    co_await BooksStore::groupsEnded(kGroupWaitMs);
    BooksStore* store = entry.controller().store();
    if (!store) co_return;
    if (store->waitingToStore()) {
        // This computer's own write is not stored yet; the change is read
        // once it is, never dropped. (A write the server refused as a
        // conflict waits for the user, not for this change.)
        defer(section, StaleEntry{rows, version}, entry.controller());
        co_return;
    }
    co_await StorageService::flush();
    const QString folder = co_await resolveDbPath();
    const QString phone = mainCTRL().phone();
    store = entry.controller().store();

    if (rows && store && !store->holdsUnsent()) {
        std::optional<RowPatches> patches = co_await pg->refreshRows(section, *rows, version);
        store = entry.controller().store();
        if (patches && store && store->applyPatch(*patches)) {
            StorageService::reuseOnce(store);
            co_await entry.reinit(folder, phone);
            logInfo(QStringLiteral("🔄 ") + section + QStringLiteral(": ") + QString::number(rows->size()) +
                    QStringLiteral(" rows from another computer"));
            co_return;
        }
    }
    // Read again while this computer's own writes to the section keep landing.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int before = pg->writesTo(section);
        co_await entry.reinit(folder, phone);
        if (pg->writesTo(section) == before) break;
    }
    logInfo(QStringLiteral("🔄 ") + section + QStringLiteral(" updated from another computer"));
}

void _onReadOnlyChange(const QString& section, const QString& key) {
    if (section == QLatin1String("MainDB")) return;
    if (key.endsWith(QLatin1String("Invoices"))) return;
    [](QString section) -> QCoro::Task<void> {
        try {
            co_await _reloadSection(section);
            _redrawAll();
        } catch (...) {
            logError(QStringLiteral("Reading ") + section + QStringLiteral(" again failed: ") +
                     describeFailure(std::current_exception()));
        }
    }(section);
    State& s = state();
    const std::int64_t now = Clock::current().nowMicros();
    if (!s.hooks.warningToast || now - s.lastReadOnlyNotice < kReadOnlyNoticeMicros) return;
    if (s.hooks.warningToast(Database::readOnlyCaption(), kReadOnlyText, 5000)) s.lastReadOnlyNotice = now;
}

void _redrawAll() {
    if (state().hooks.redrawAll) state().hooks.redrawAll();
}

std::vector<std::pair<QString, StaleEntry>> pendingSections() {
    std::vector<std::pair<QString, StaleEntry>> all = state().stale;
    for (const auto& [section, change] : state().deferred) merge(all, section, change.rows, change.version);
    return all;
}

bool reloading() { return state().reloading; }

bool opening() { return state().opening > 0; }

QString readOnlyCaption() { return QStringLiteral("حالت فقط‌نمایش"); }

MainController& mainCTRL() { return ControllerRegistry::get<MainController>(); }
SellController& sellCTRL() { return ControllerRegistry::get<SellController>(); }
BuyController& buyCTRL() { return ControllerRegistry::get<BuyController>(); }
PersonsController& personCTRL() { return ControllerRegistry::get<PersonsController>(); }
ProductsController& productCTRL() { return ControllerRegistry::get<ProductsController>(); }
TransfersController& transferCTRL() { return ControllerRegistry::get<TransfersController>(); }
ProductionController& productionCTRL() { return ControllerRegistry::get<ProductionController>(); }
ExpencesController& expenceCTRL() { return ControllerRegistry::get<ExpencesController>(); }
BanksController& bankCTRL() { return ControllerRegistry::get<BanksController>(); }
SandoghController& sandoghCTRL() { return ControllerRegistry::get<SandoghController>(); }
UsersController& usersCTRL() { return ControllerRegistry::get<UsersController>(); }
PayrollController& payrollCTRL() { return ControllerRegistry::get<PayrollController>(); }

void registerDataControllers() {
    ControllerRegistry::make<MainController>();
    ControllerRegistry::make<SellController>();
    ControllerRegistry::make<BuyController>();
    ControllerRegistry::make<PersonsController>();
    ControllerRegistry::make<ProductsController>();
    ControllerRegistry::make<TransfersController>();
    ControllerRegistry::make<ProductionController>();
    ControllerRegistry::make<ExpencesController>();
    ControllerRegistry::make<BanksController>();
    ControllerRegistry::make<SandoghController>();
    ControllerRegistry::make<UsersController>();
    ControllerRegistry::make<PayrollController>();
}

void resetForTests() {
    State& s = state();
    s = State();
    if (StorageService::onRemoteChange) StorageService::onRemoteChange = nullptr;
    BooksStore::onReadOnlyWrite = nullptr;
}

} // namespace Database

namespace Database {

JsonHold factorsListFor(const QString& mode) {
    const std::optional<FactorsListPlace> place = factorsListPlaceFor(mode);
    if (!place) return JsonHold(std::make_shared<const Json>(Json::array()));
    DataController& controller = place->section == QLatin1String("SellDB") ? static_cast<DataController&>(sellCTRL())
                                                                             : static_cast<DataController&>(buyCTRL());
    return controller.view(place->key);
}

BooksStore* factorsDbFor(const QString& mode) {
    return factorsSectionFor(mode) == QLatin1String("SellDB") ? sellCTRL().store() : buyCTRL().store();
}

std::optional<Json> productByTag(const QString& tag) {
    return productByTagIn(productCTRL().view(QStringLiteral("ProductsList")), tag);
}

Json productionComponentsFromProducts() {
    return productionComponentsFrom(productCTRL().view(QStringLiteral("ProductsList")));
}

} // namespace Database
