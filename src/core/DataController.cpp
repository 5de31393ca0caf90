#include "core/DataController.h"

#include "core/Log.h"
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
    slot = std::move(value);
    Q_EMIT changed(key);
}

QCoro::Task<void> DataController::write(QString key, Json value) {
    QPointer<DataController> self(this);
    QPointer<BooksStore> store = m_store;
    if (!store) {
        setValue(key, std::make_shared<const Json>(std::move(value)));
        co_return;
    }
    co_await store->write(key, std::move(value));
    // The store keeps the value it was given; the observable shows that one.
    if (self && store) self->setValue(key, store->value(key));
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
    if (store) store->setParent(this);
    if (!old || old == store) return;
    // A store with changes still waiting to be sent lives until they are.
    if (old->hasUnsaved())
        QObject::connect(old, &BooksStore::settled, old, &QObject::deleteLater);
    else
        old->deleteLater();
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
    QPointer<DataController> self(this);
    BooksStore* store = co_await StorageService::openSection(m_section, folder, phone);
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
