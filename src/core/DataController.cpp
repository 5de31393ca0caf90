#include "core/DataController.h"

#include "core/ControllerRegistry.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/MainController.h"
#include "storage/Background.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"

#include "container/Completion.h"

#include <algorithm>
#include <exception>

namespace {
const auto kEmptyList = std::make_shared<const Json>(Json::array());
const auto kEmptyMap = std::make_shared<const Json>(Json::object());
const auto kTrue = std::make_shared<const Json>(true);
const Json kNull;

JsonHold fallback(DataController::Kind kind) {
    switch (kind) {
    case DataController::Kind::list:
        return JsonHold(kEmptyList);
    case DataController::Kind::map:
        return JsonHold(kEmptyMap);
    case DataController::Kind::flagTrue:
        return JsonHold(kTrue);
    }
    return JsonHold(kEmptyList);
}

// A record's tag field is the given one (read as text whatever its kind).
bool tagIs(JsonView record, const char* field, const std::string& tag, const QString& tagText) {
    const JsonView value = JsonFields::field(record, field);
    if (value.is_string()) return value.text() == tag;
    return JsonFields::textOf(record, field) == tagText;
}

// The place of the first record of a tree list with the tag, if any.
std::optional<std::size_t> taggedPlace(const Json& list, const char* field, const QString& tag) {
    if (!list.is_array()) return std::nullopt;
    const std::string tagUtf8 = tag.toStdString();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (tagIs(list[i], field, tagUtf8, tag)) return i;
    return std::nullopt;
}

using K = DataController::Kind;
} // namespace

DataController::DataController(QString section, std::vector<Key> keys)
    : m_section(std::move(section)), m_keys(std::move(keys)) {
    for (const Key& key : m_keys) m_values[key.name] = fallback(key.kind);
}

const std::shared_ptr<const Json>& DataController::treeOf(const QString& key, const JsonHold& value) const {
    std::shared_ptr<const Json>& made = m_trees[key];
    if (!made) {
        made = std::make_shared<const Json>(value.toJson());
        ++treesMade;
    }
    return made;
}

const Json& DataController::get(const QString& key) const {
    auto found = m_values.find(key);
    if (found == m_values.end() || !found->second.holdsValue()) return kNull;
    if (const Json* tree = found->second.tree()) return *tree;
    return *treeOf(key, found->second);
}

std::shared_ptr<const Json> DataController::shared(const QString& key) const {
    auto found = m_values.find(key);
    if (found == m_values.end() || !found->second.holdsValue()) return nullptr;
    if (std::shared_ptr<const Json> tree = found->second.sharedTree()) return tree;
    return treeOf(key, found->second);
}

JsonHold DataController::view(const QString& key) const {
    auto found = m_values.find(key);
    return found == m_values.end() ? JsonHold() : found->second;
}

void DataController::setValue(const QString& key, JsonHold value) {
    JsonHold& slot = m_values[key];
    if (slot.sameValue(value)) return;
    // The old value is often the last reference to a large list (the store
    // let go of it already): freeing it must not stall the window.
    releaseInBackground(std::exchange(slot, std::move(value)));
    if (auto made = m_trees.find(key); made != m_trees.end()) {
        releaseInBackground(std::move(made->second));
        m_trees.erase(made);
    }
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
    // disk has it builds on it. A long list written as a tree is made
    // compact again afterwards.
    const bool compact = view(key).tape() != nullptr;
    QCoro::Task<WriteOutcome> writing = store->write(key, std::move(value));
    if (JsonHold taken = store->hold(key); taken.holdsValue()) {
        setValue(key, taken);
        if (compact) compactLater(key, std::move(taken));
    }
    WriteOutcome outcome = co_await std::move(writing);
    co_return outcome;
}

QCoro::Task<WriteOutcome> DataController::writeHold(QString key, JsonHold value) {
    QPointer<BooksStore> store = m_store;
    if (!store) {
        setValue(key, std::move(value));
        co_return WriteOutcome::refused(WriteOutcome::notOpenText());
    }
    QCoro::Task<WriteOutcome> writing = store->writeHold(key, std::move(value));
    if (JsonHold taken = store->hold(key); taken.holdsValue()) setValue(key, std::move(taken));
    WriteOutcome outcome = co_await std::move(writing);
    co_return outcome;
}

struct DataController::QueuedChange {
    std::function<bool(Json&)> rule;
    // Set for a rule that changes only the records it picks.
    std::function<bool(JsonView)> select;
    int books = 0;
    std::optional<WriteOutcome> outcome;
    std::exception_ptr failure;
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
};

QCoro::Task<std::optional<WriteOutcome>> DataController::change(QString key,
                                                                std::function<bool(Json&)> rule) {
    std::function<bool(JsonView)> wholeList;
    QCoro::Task<std::optional<WriteOutcome>> changing =
        change(std::move(key), std::move(wholeList), std::move(rule));
    std::optional<WriteOutcome> outcome = co_await std::move(changing);
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> DataController::change(QString key, std::function<bool(JsonView)> select,
                                                                std::function<bool(Json&)> rule) {
    auto entry = std::make_shared<QueuedChange>();
    entry->rule = std::move(rule);
    entry->select = std::move(select);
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

const JsonTape* DataController::compactAtRest(const QString& key) const {
    const auto value = m_values.find(key);
    if (value == m_values.end() || !value->second.tape()) return nullptr;
    const auto queue = m_changes.find(key);
    const bool waiting = queue != m_changes.end() && (queue->second->copying || !queue->second->waiting.empty());
    return waiting ? nullptr : value->second.tape();
}

std::optional<std::size_t> DataController::placeOf(const QString& key, const QString& tag,
                                                   const char* tagField) const {
    const JsonHold list = view(key);
    if (!list.is_array()) return std::nullopt;
    const std::string tagUtf8 = tag.toStdString();
    if (const JsonTape* tape = list.tape()) {
        // The tape names candidates fast; a tag that is no string is read
        // as the slow way reads it.
        for (std::optional<std::size_t> at = tape->findText(tagField, tagUtf8); at;
             at = tape->findText(tagField, tagUtf8, *at + 1))
            if (tagIs((*tape)[*at], tagField, tagUtf8, tag)) return at;
        return std::nullopt;
    }
    std::size_t i = 0;
    for (const JsonView record : list) {
        if (tagIs(record, tagField, tagUtf8, tag)) return i;
        ++i;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<WriteOutcome>> DataController::removeRecord(QString key, QString tag,
                                                                      const char* tagField) {
    if (const JsonTape* tape = compactAtRest(key)) {
        const std::optional<std::size_t> at = placeOf(key, tag, tagField);
        if (!at) co_return std::nullopt;
        WriteOutcome outcome =
            co_await writeHold(std::move(key), JsonHold(std::make_shared<const JsonTape>(tape->erased(*at))));
        co_return outcome;
    }
    // Nothing comes back when the rule found nothing to remove.
    std::function<bool(Json&)> rule = [tag, tagField](Json& list) {
        const std::optional<std::size_t> at = taggedPlace(list, tagField, tag);
        if (at) list.erase(list.begin() + std::ptrdiff_t(*at));
        return at.has_value();
    };
    QCoro::Task<std::optional<WriteOutcome>> changing = change(std::move(key), std::move(rule));
    const std::optional<WriteOutcome> outcome = co_await std::move(changing);
    co_return outcome;
}

QCoro::Task<std::optional<WriteOutcome>> DataController::changeRecord(QString key, QString tag,
                                                                      std::function<bool(Json& record)> rule,
                                                                      const char* tagField) {
    if (const JsonTape* tape = compactAtRest(key)) {
        const std::optional<std::size_t> at = placeOf(key, tag, tagField);
        if (!at) co_return std::nullopt;
        Json record = (*tape)[*at].toJson();
        if (!rule(record)) co_return std::nullopt;
        std::optional<JsonTape> next;
        try {
            next = tape->replaced(*at, record);
        } catch (...) {
            // A record that cannot be written out: the usual path says why.
        }
        if (next) {
            WriteOutcome outcome =
                co_await writeHold(std::move(key), JsonHold(std::make_shared<const JsonTape>(std::move(*next))));
            co_return outcome;
        }
        // The rule ran once already: the list takes its result as it is.
        rule = [record = std::move(record)](Json& entry) {
            entry = record;
            return true;
        };
    }
    std::function<bool(Json&)> onList = [tag, tagField, rule = std::move(rule)](Json& list) {
        const std::optional<std::size_t> at = taggedPlace(list, tagField, tag);
        return at && rule(list[*at]);
    };
    QCoro::Task<std::optional<WriteOutcome>> changing = change(std::move(key), std::move(onList));
    const std::optional<WriteOutcome> outcome = co_await std::move(changing);
    co_return outcome;
}

QCoro::Task<WriteOutcome> DataController::putRecord(QString key, Json record, const char* tagField) {
    const QString tag = JsonFields::textOf(record, tagField);
    if (const JsonTape* tape = compactAtRest(key)) {
        // A compact list: one chunk is made again, here, without a copy.
        const std::optional<std::size_t> at = placeOf(key, tag, tagField);
        if (at && (*tape)[*at] == record) {
            WriteOutcome outcome = co_await unchangedOutcome(std::move(key));
            co_return outcome;
        }
        std::optional<JsonTape> next;
        try {
            next = at ? tape->replaced(*at, record) : tape->appended(record);
        } catch (...) {
            // A record that cannot be written out: the usual path says why.
        }
        if (next) {
            JsonHold changed(std::make_shared<const JsonTape>(std::move(*next)));
            WriteOutcome outcome = co_await writeHold(std::move(key), std::move(changed));
            co_return outcome;
        }
    }
    std::function<bool(Json&)> rule = [record = std::move(record), tag, tagField](Json& list) {
        if (!list.is_array()) list = Json::array();
        for (Json& entry : list)
            if (JsonFields::textOf(entry, tagField) == tag) {
                if (entry == record) return false;
                entry = record;
                return true;
            }
        list.push_back(record);
        return true;
    };
    QCoro::Task<std::optional<WriteOutcome>> changing = change(key, std::move(rule));
    std::optional<WriteOutcome> outcome = co_await std::move(changing);
    if (!outcome) outcome = co_await unchangedOutcome(std::move(key));
    co_return *outcome;
}

QCoro::Task<WriteOutcome> DataController::unchangedOutcome(QString key) {
    // The list holds the record already, but an earlier send of it may have
    // failed: then "stored" would be a lie, so the value goes out again and
    // its real outcome answers.
    if (!m_store || !m_store->keyUnsaved(key)) co_return WriteOutcome::stored();
    WriteOutcome outcome = co_await writeHold(key, view(key));
    co_return outcome;
}

void DataController::applyBatch(ChangeQueue& queue, const QueuedEntries& batch, Json& value, QueuedEntries& changed,
                                QueuedEntries& done) const {
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const std::shared_ptr<QueuedChange>& entry = batch[i];
        if (entry->books != m_books) {
            entry->outcome = WriteOutcome::refused(WriteOutcome::notOpenText());
            done.push_back(entry);
            continue;
        }
        try {
            (entry->rule(value) ? changed : done).push_back(entry);
        } catch (...) {
            // The copy may hold part of this rule: the others run again on a
            // new copy, in their order.
            entry->failure = std::current_exception();
            done.push_back(entry);
            queue.waiting.insert(queue.waiting.begin(), batch.begin() + std::ptrdiff_t(i) + 1, batch.end());
            queue.waiting.insert(queue.waiting.begin(), changed.begin(), changed.end());
            changed.clear();
            return;
        }
    }
}

void DataController::writeForEntries(QCoro::Task<WriteOutcome> writing, QueuedEntries entries) {
    [](QCoro::Task<WriteOutcome> writing, QueuedEntries entries) -> QCoro::Task<void> {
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
    }(std::move(writing), std::move(entries));
}

namespace {
// The records selective rules pick out of a compact list, copied.
struct PickedRecords {
    std::vector<std::size_t> places;
    Json records = Json::array();
};
} // namespace

QCoro::Task<void> DataController::runChanges(QString key, std::shared_ptr<ChangeQueue> queue) {
    const auto finish = [](const QueuedEntries& entries) {
        for (const std::shared_ptr<QueuedChange>& entry : entries)
            entry->done->finish();
    };
    // Freeing a large copy must not stall the window either.
    const auto drop = [](Json& value) { releaseInBackground(std::make_shared<Json>(std::move(value))); };
    QPointer<DataController> self(this);
    while (self && !queue->waiting.empty()) {
        // Only this frame and the value's owners hold it: once replaced it
        // is freed on the pool, never here.
        JsonHold base = self->view(key);
        const JsonView source = base;
        const bool selective =
            base.tape() && std::all_of(queue->waiting.begin(), queue->waiting.end(),
                                       [](const std::shared_ptr<QueuedChange>& entry) { return bool(entry->select); });
        if (selective) {
            // Only the rules waiting now: their records are the ones copied.
            const QueuedEntries batch(queue->waiting.begin(), queue->waiting.end());
            std::vector<std::function<bool(JsonView)>> selects;
            for (const std::shared_ptr<QueuedChange>& entry : batch) selects.push_back(entry->select);
            std::function<PickedRecords()> picking = [source, selects] {
                PickedRecords picked;
                std::size_t place = 0;
                for (const JsonView record : source) {
                    if (std::any_of(selects.begin(), selects.end(),
                                    [&](const std::function<bool(JsonView)>& select) { return select(record); })) {
                        picked.places.push_back(place);
                        picked.records.push_back(record.toJson());
                    }
                    ++place;
                }
                return picked;
            };
            PickedRecords picked = co_await runInBackground<PickedRecords>(std::move(picking));
            const bool current = self && self->view(key).sameValue(base);
            if (!self) {
                releaseInBackground(std::move(base));
                break;
            }
            if (!current) {
                releaseInBackground(std::move(base));
                continue;
            }
            queue->waiting.erase(queue->waiting.begin(), queue->waiting.begin() + std::ptrdiff_t(batch.size()));
            QueuedEntries changed, done;
            self->applyBatch(*queue, batch, picked.records, changed, done);
            std::optional<JsonTape> next;
            if (!changed.empty() && picked.records.size() == picked.places.size()) {
                const JsonTape& tape = *base.tape();
                try {
                    JsonTape made = tape;
                    for (std::size_t i = 0; i < picked.places.size(); ++i)
                        if (!(tape[picked.places[i]] == picked.records[i]))
                            made = made.replaced(picked.places[i], picked.records[i]);
                    next = std::move(made);
                } catch (...) {
                    // A record that cannot be written out: the whole copy says why.
                }
            }
            releaseInBackground(std::move(base));
            if (!changed.empty() && !next) {
                // Records added or removed among the picked ones: these rules
                // run again on the whole list.
                for (const std::shared_ptr<QueuedChange>& entry : changed) entry->select = nullptr;
                queue->waiting.insert(queue->waiting.begin(), changed.begin(), changed.end());
                changed.clear();
            }
            if (!changed.empty())
                self->writeForEntries(
                    self->writeHold(key, JsonHold(std::make_shared<const JsonTape>(std::move(*next)))),
                    std::move(changed));
            finish(done);
            continue;
        }
        // A compact list is copied into a tree (and made compact again after
        // the write).
        std::function<Json()> copying = [source] { return source.toJson(); };
        ++listsCopied;
        Json value = co_await runInBackground<Json>(std::move(copying));
        const bool current = self && self->view(key).sameValue(base);
        releaseInBackground(std::move(base));
        if (!self) {
            drop(value);
            break;
        }
        if (!current) {
            drop(value);
            continue;
        }
        QueuedEntries batch(queue->waiting.begin(), queue->waiting.end());
        queue->waiting.clear();
        QueuedEntries changed, done;
        self->applyBatch(*queue, batch, value, changed, done);
        if (changed.empty()) {
            drop(value);
        } else {
            // The value is replaced before the write's first pause: the next
            // copy starts from it while this write is on its way.
            self->writeForEntries(self->write(key, std::move(value)), std::move(changed));
        }
        finish(done);
    }
    if (!self) {
        QueuedEntries left(queue->waiting.begin(), queue->waiting.end());
        queue->waiting.clear();
        for (const std::shared_ptr<QueuedChange>& entry : left)
            entry->outcome = WriteOutcome::refused(WriteOutcome::notOpenText());
        finish(left);
    }
    queue->copying = false;
}

QCoro::Task<void> DataController::compactLater(QString key, JsonHold tree) {
    QPointer<DataController> self(this);
    const std::shared_ptr<const Json> source = tree.sharedTree();
    if (!source || !source->is_array()) co_return;
    std::function<std::shared_ptr<const JsonTape>()> make = [source] {
        try {
            return std::make_shared<const JsonTape>(JsonTape::fromJson(*source));
        } catch (...) {
            return std::shared_ptr<const JsonTape>(); // stays a tree
        }
    };
    std::shared_ptr<const JsonTape> tape = co_await runInBackground<std::shared_ptr<const JsonTape>>(std::move(make));
    if (!tape || !self || !self->view(key).sameValue(tree) || !self->m_store) co_return;
    const JsonHold compactHold(std::move(tape));
    if (!self->m_store->compacted(key, tree, compactHold)) co_return;
    // The same content: nothing to announce. The tree stays what get() gives
    // (a reader may still hold it) until the value changes.
    self->m_values[key] = compactHold;
    self->m_trees[key] = source;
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

JsonHold DataController::typed(const QString& key, bool (JsonView::*isType)() const noexcept,
                               const char* typeName) const {
    if (!m_store) return {};
    JsonHold stored = m_store->hold(key);
    if (!stored.holdsValue() || stored.is_null()) return {};
    if ((stored.*isType)()) return stored;
    // A value of another kind must not keep the books from opening.
    Database::logWarning(m_section + QLatin1Char('/') + key + QStringLiteral(" is not ") +
                         QString::fromLatin1(typeName) + QStringLiteral("; its default is used"));
    return {};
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
                    JsonHold value = store->hold(key);
                    if (!value.holdsValue())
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
        JsonHold value;
        switch (key.kind) {
        case K::list:
            value = typed(key.name, &JsonView::is_array, "a list");
            break;
        case K::map:
            value = typed(key.name, &JsonView::is_object, "a map");
            break;
        case K::flagTrue:
            value = typed(key.name, &JsonView::is_boolean, "a flag");
            break;
        }
        setValue(key.name, value.holdsValue() ? value : fallback(key.kind));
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

#include "moc_DataController.cpp"
