#include "core/DataController.h"

#include "core/ControllerRegistry.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/MainController.h"
#include "storage/Background.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"

#include "container/Completion.h"

#include <exception>

namespace {
const auto kEmptyList = std::make_shared<const Json>(Json::array());
const auto kEmptyMap = std::make_shared<const Json>(Json::object());
const auto kTrue = std::make_shared<const Json>(true);
const Json kNull;

std::shared_ptr<const Json> fallback(DataController::Kind kind) {
    switch (kind) {
    case DataController::Kind::list:
        return kEmptyList;
    case DataController::Kind::map:
        return kEmptyMap;
    case DataController::Kind::flagTrue:
        return kTrue;
    }
    return kEmptyList;
}

using K = DataController::Kind;
} // namespace

DataController::DataController(QString section, std::vector<Key> keys)
    : m_section(std::move(section)), m_keys(std::move(keys)) {
    for (const Key& key : m_keys) m_values[key.name] = fallback(key.kind);
}

const Json& DataController::get(const QString& key) const {
    auto found = m_values.find(key);
    return found == m_values.end() || !found->second ? kNull : *found->second;
}

std::shared_ptr<const Json> DataController::shared(const QString& key) const {
    auto found = m_values.find(key);
    return found == m_values.end() ? nullptr : found->second;
}

JsonHold DataController::view(const QString& key) const { return JsonHold(shared(key)); }

void DataController::setValue(const QString& key, std::shared_ptr<const Json> value) {
    std::shared_ptr<const Json>& slot = m_values[key];
    if (slot == value) return;
    // The old value is often the last reference to a large list (the store
    // let go of it already): freeing it must not stall the window.
    std::shared_ptr<const Json> old = std::exchange(slot, std::move(value));
    releaseInBackground(std::move(old));
    Q_EMIT changed(key);
}

QCoro::Task<WriteOutcome> DataController::write(QString key, Json value) {
    QPointer<BooksStore> store = m_store;
    if (!store) {
        setValue(key, std::make_shared<const Json>(std::move(value)));
        co_return WriteOutcome::refused(WriteOutcome::notOpenText());
    }
    // The store takes the value before its first pause; the observable shows
    // that very object at once, so a read-modify-write that starts before the
    // disk has it builds on it.
    QCoro::Task<WriteOutcome> writing = store->write(key, std::move(value));
    if (std::shared_ptr<const Json> taken = store->value(key)) setValue(key, std::move(taken));
    WriteOutcome outcome = co_await std::move(writing);
    co_return outcome;
}

struct DataController::QueuedChange {
    std::function<bool(Json&)> rule;
    int books = 0;
    std::optional<WriteOutcome> outcome;
    std::exception_ptr failure;
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
};

QCoro::Task<std::optional<WriteOutcome>> DataController::change(QString key,
                                                                std::function<bool(Json&)> rule) {
    auto entry = std::make_shared<QueuedChange>();
    entry->rule = std::move(rule);
    entry->books = m_books;
    std::shared_ptr<ChangeQueue>& slot = m_changes[key];
    if (!slot) slot = std::make_shared<ChangeQueue>();
    const std::shared_ptr<ChangeQueue> queue = slot;
    queue->waiting.push_back(entry);
    if (!queue->copying) {
        queue->copying = true;
        runChanges(key, queue);
    }
    co_await Completion::wait(entry->done);
    if (entry->failure) std::rethrow_exception(entry->failure);
    std::optional<WriteOutcome> outcome = entry->outcome;
    co_return outcome;
}

QCoro::Task<WriteOutcome> DataController::putRecord(QString key, Json record) {
    const QString tag = JsonFields::textOf(record, "Tag");
    std::function<bool(Json&)> rule = [record = std::move(record), tag](Json& list) {
        if (!list.is_array()) list = Json::array();
        for (Json& entry : list)
            if (JsonFields::textOf(entry, "Tag") == tag) {
                if (entry == record) return false;
                entry = record;
                return true;
            }
        list.push_back(record);
        return true;
    };
    QCoro::Task<std::optional<WriteOutcome>> changing = change(std::move(key), std::move(rule));
    const std::optional<WriteOutcome> outcome = co_await std::move(changing);
    // Nothing to change: what is stored already holds the record.
    co_return outcome.value_or(WriteOutcome::stored());
}

QCoro::Task<void> DataController::runChanges(QString key, std::shared_ptr<ChangeQueue> queue) {
    using Entries = std::vector<std::shared_ptr<QueuedChange>>;
    const auto finish = [](const Entries& entries) {
        for (const std::shared_ptr<QueuedChange>& entry : entries)
            entry->done->finish();
    };
    // Freeing a large copy must not stall the window either.
    const auto drop = [](Json& value) { releaseInBackground(std::make_shared<Json>(std::move(value))); };
    QPointer<DataController> self(this);
    while (self && !queue->waiting.empty()) {
        // Only this frame and the value's owners hold it: once replaced it
        // is freed on the pool, never here.
        std::shared_ptr<const Json> base = self->shared(key);
        const Json* source = base.get();
        std::function<Json()> copying = [source] { return source ? Json(*source) : Json(); };
        Json value = co_await runInBackground<Json>(std::move(copying));
        const bool current = self && self->shared(key) == base;
        releaseInBackground(std::move(base));
        if (!self) {
            drop(value);
            break;
        }
        if (!current) {
            drop(value);
            continue;
        }
        Entries batch(queue->waiting.begin(), queue->waiting.end());
        queue->waiting.clear();
        Entries changed, done;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const std::shared_ptr<QueuedChange>& entry = batch[i];
            if (entry->books != self->m_books) {
                entry->outcome = WriteOutcome::refused(WriteOutcome::notOpenText());
                done.push_back(entry);
                continue;
            }
            try {
                (entry->rule(value) ? changed : done).push_back(entry);
            } catch (...) {
                // The copy may hold part of this rule: the others run again
                // on a new copy, in their order.
                entry->failure = std::current_exception();
                done.push_back(entry);
                queue->waiting.insert(queue->waiting.begin(), batch.begin() + std::ptrdiff_t(i) + 1,
                                      batch.end());
                queue->waiting.insert(queue->waiting.begin(), changed.begin(), changed.end());
                changed.clear();
                break;
            }
        }
        if (changed.empty()) {
            drop(value);
        } else {
            // The value is replaced before the write's first pause: the next
            // copy starts from it while this write is on its way.
            QCoro::Task<WriteOutcome> writing = self->write(key, std::move(value));
            [](QCoro::Task<WriteOutcome> writing, Entries entries) -> QCoro::Task<void> {
                std::optional<WriteOutcome> outcome;
                std::exception_ptr failure;
                try {
                    outcome = co_await std::move(writing);
                } catch (...) {
                    failure = std::current_exception();
                }
                for (const std::shared_ptr<QueuedChange>& entry : entries) {
                    entry->outcome = outcome;
                    entry->failure = failure;
                    entry->done->finish();
                }
            }(std::move(writing), std::move(changed));
        }
        finish(done);
    }
    if (!self) {
        Entries left(queue->waiting.begin(), queue->waiting.end());
        queue->waiting.clear();
        for (const std::shared_ptr<QueuedChange>& entry : left)
            entry->outcome = WriteOutcome::refused(WriteOutcome::notOpenText());
        finish(left);
    }
    queue->copying = false;
}

void DataController::applyQueued(const QString& key, Json& part) const {
    const auto found = m_changes.find(key);
    if (found == m_changes.end()) return;
    for (const std::shared_ptr<QueuedChange>& entry : found->second->waiting) {
        if (entry->books != m_books) continue;
        try {
            entry->rule(part);
        } catch (...) {
            // A rule that fails here fails again on the whole copy, where its
            // writer hears of it.
        }
    }
}

int DataController::queuedChanges(const QString& key) const {
    const auto found = m_changes.find(key);
    return found == m_changes.end() ? 0 : int(found->second->waiting.size());
}

void DataController::holdWrites() {
    if (m_store) m_store->suspend();
}

void DataController::releaseWrites() {
    if (m_store) m_store->resume();
}

std::shared_ptr<const Json> DataController::typed(const QString& key, bool (Json::*isType)() const noexcept,
                                                  const char* typeName) const {
    if (!m_store) return nullptr;
    std::shared_ptr<const Json> stored = m_store->value(key);
    if (!stored || stored->is_null()) return nullptr;
    if (((*stored).*isType)()) return stored;
    // A value of another kind must not keep the books from opening.
    Database::logWarning(m_section + QLatin1Char('/') + key + QStringLiteral(" is not ") +
                         QString::fromLatin1(typeName) + QStringLiteral("; its default is used"));
    return nullptr;
}

void DataController::takeStore(BooksStore* store) {
    BooksStore* old = m_store;
    m_store = store;
    // The controller owns its store: it goes with the controller.
    if (store) {
        store->setParent(this);
        if (store != old)
            QObject::connect(store, &BooksStore::settled, this, [this, store] {
                if (m_store == store) Q_EMIT writesSettled();
            });
        // A group that failed took its writes back: so does what the pages see.
        if (store != old)
            QObject::connect(store, &BooksStore::takenBack, this, [this, store](const QStringList& keys) {
                if (m_store != store) return;
                for (const QString& key : keys) {
                    std::shared_ptr<const Json> value = store->value(key);
                    if (!value)
                        for (const Key& known : m_keys)
                            if (known.name == key) value = fallback(known.kind);
                    setValue(key, value);
                }
            });
    }
    if (old == store) {
        if (store) store->resume();
        return;
    }
    if (old && old->suspended() && store) {
        // The same books opened again: what the old store had not stored
        // goes to its successor, and the old one never sends again.
        [](QPointer<BooksStore> old, BooksStore* successor) -> QCoro::Task<void> {
            co_await old->handOverTo(successor);
            if (old) old->deleteLater();
        }(old, store);
    } else if (old) {
        ++m_books;
        // Other books: a store with changes still on their way to its own
        // books lives until they are stored.
        if (old->waitingToStore())
            QObject::connect(old, &BooksStore::settled, old, &QObject::deleteLater);
        else
            old->deleteLater();
    }
    if (store && !store->waitingToStore()) Q_EMIT writesSettled();
}

void DataController::adopt(BooksStore* store) {
    takeStore(store);
    for (const Key& key : m_keys) {
        std::shared_ptr<const Json> value;
        switch (key.kind) {
        case K::list:
            value = typed(key.name, &Json::is_array, "a list");
            break;
        case K::map:
            value = typed(key.name, &Json::is_object, "a map");
            break;
        case K::flagTrue:
            value = typed(key.name, &Json::is_boolean, "a flag");
            break;
        }
        setValue(key.name, value ? value : fallback(key.kind));
    }
}

QCoro::Task<void> DataController::initDatabase(QString folder, QString phone) {
    // Reopening this controller's section of the open books: the old store
    // hands over; a store of other books keeps going on its own.
    const MainController* main = ControllerRegistry::find<MainController>();
    co_await reopenSection(folder, phone, !main || main->phone() == phone);
}

QCoro::Task<void> DataController::reopenSection(QString folder, QString phone, bool sameBooks) {
    QPointer<DataController> self(this);
    if (sameBooks) holdWrites();
    BooksStore* store = nullptr;
    std::exception_ptr failure;
    try {
        store = co_await StorageService::openSection(m_section, folder, phone);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self) self->releaseWrites();
        std::rethrow_exception(failure);
    }
    if (self) self->adopt(store);
}

SellController::SellController()
    : DataController(QStringLiteral("SellDB"), {{"AccSellFactorsList", K::list},
                                                 {"AccSellReturnFactorsList", K::list},
                                                 {"FastSellFactorsList", K::list},
                                                 {"PreSellFactorsList", K::list}}) {}

BuyController::BuyController()
    : DataController(QStringLiteral("BuyDB"), {{"AccBuyFactorsList", K::list},
                                                {"AccBuyReturnFactorsList", K::list},
                                                {"FastBuyFactorsList", K::list},
                                                {"PreBuyFactorsList", K::list}}) {}

PersonsController::PersonsController()
    : DataController(QStringLiteral("PersonsDB"), {{"PersonsList", K::list}, {"PersonsGroup", K::map}}) {}

ProductsController::ProductsController()
    : DataController(QStringLiteral("ProductsDB"), {{"ProductsList", K::list},
                                                     {"ProductCategories", K::map},
                                                     {"Warehouses", K::list},
                                                     {"WarehouseTransfers", K::list}}) {}

TransfersController::TransfersController()
    : DataController(QStringLiteral("TransferDB"), {{"PaymentList", K::list}, {"ReceiptList", K::list}}) {}

ProductionController::ProductionController()
    : DataController(QStringLiteral("ProductionDB"), {{"MasterList", K::list}, {"ProductionsList", K::list}}) {}

ExpencesController::ExpencesController()
    : DataController(QStringLiteral("ExpencesDB"), {{"ExpencesList", K::list}, {"ExpencesGroups", K::map}}) {}

BanksController::BanksController() : DataController(QStringLiteral("BanksDB"), {{"BanksList", K::list}}) {}

SandoghController::SandoghController() : DataController(QStringLiteral("SandoghDB"), {{"SandoghList", K::list}}) {}

PayrollController::PayrollController()
    : DataController(QStringLiteral("PayrollDB"), {{"PayrollRuns", K::list}, {"RatesByYear", K::map}}) {}

UsersController::UsersController()
    : DataController(QStringLiteral("UsersDB"), {{"UsersList", K::list}, {"RequireLogin", K::flagTrue}}) {}

bool UsersController::requireLogin() const {
    const Json& value = get(QStringLiteral("RequireLogin"));
    return !value.is_boolean() || value.get<bool>();
}

void UsersController::setCurrentUser(std::optional<Json> user) {
    if (m_currentUser == user) return;
    m_currentUser = std::move(user);
    Q_EMIT changed(QStringLiteral("currentUser"));
}
