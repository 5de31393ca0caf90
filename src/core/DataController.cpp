#include "core/DataController.h"

#include "core/ControllerRegistry.h"
#include "core/Log.h"
#include "core/MainController.h"
#include "storage/Background.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"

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
