#include "invoice/InvoiceManager.h"

#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "platform/Clock.h"
#include "storage/ServerBackends.h"
#include "storage/StorageController.h"
#include "storage/StorageService.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <exception>
#include <string_view>
#include <unordered_set>

namespace {

DataController* controllerOf(const QString& section) {
    if (section == QLatin1String("SellDB")) return &Database::sellCTRL();
    if (section == QLatin1String("BuyDB")) return &Database::buyCTRL();
    if (section == QLatin1String("TransferDB")) return &Database::transferCTRL();
    return &Database::mainCTRL();
}

QDateTime cutOff() { return Clock::current().nowLocal().addSecs(-InvoiceManager::lifetimeSeconds); }
} // namespace

Json Invoice::toJson() const {
    Json j = Json::object();
    j["tag"] = JsonFields::utf8(tag);
    j["number"] = number;
    j["createdAt"] = JsonFields::utf8(createdAt.toString(Qt::ISODateWithMs));
    return j;
}

std::optional<Invoice> Invoice::fromJson(const Json& stored) {
    if (!stored.is_object()) return std::nullopt;
    const auto tag = stored.find("tag");
    const auto number = stored.find("number");
    const auto at = stored.find("createdAt");
    if (tag == stored.end() || !tag->is_string() || number == stored.end() || !number->is_number_integer() ||
        at == stored.end() || !at->is_string())
        return std::nullopt;
    const QDateTime createdAt =
        QDateTime::fromString(QString::fromStdString(at->get<std::string>()), Qt::ISODateWithMs);
    if (!createdAt.isValid()) return std::nullopt;
    return Invoice{QString::fromStdString(tag->get<std::string>()), number->get<int>(), createdAt};
}

NumberClaimFailed::NumberClaimFailed(const QString& detail)
    : std::runtime_error(detail.toStdString()), m_detail(detail) {}

QString NumberClaimFailed::message() {
    return QStringLiteral("شماره این سند روی سرور تأیید نشد و چیزی ذخیره نشد. اتصال را بررسی کنید و دوباره "
                          "ذخیره کنید.");
}

InvoiceManager::InvoiceManager(QString mode, bool fillGaps) : m_mode(std::move(mode)), m_fillGaps(fillGaps) {}

TagPrefix InvoiceManager::tagPrefix() const { return tagPrefixForMode(m_mode); }

InvoiceManager::Place InvoiceManager::placeOf(const QString& mode) {
    static const QHash<QString, Place> places = {
        {QStringLiteral("Sell"), {"FastSellFactorsList", "FastSellInvoices", "SellDB"}},
        {QStringLiteral("Buy"), {"FastBuyFactorsList", "FastBuyInvoices", "BuyDB"}},
        {QStringLiteral("PreSell"), {"PreSellFactorsList", "PreSellInvoices", "SellDB"}},
        {QStringLiteral("PreBuy"), {"PreBuyFactorsList", "PreBuyInvoices", "BuyDB"}},
        {QStringLiteral("AccSell"), {"AccSellFactorsList", "AccSellInvoices", "SellDB"}},
        {QStringLiteral("AccBuy"), {"AccBuyFactorsList", "AccBuyInvoices", "BuyDB"}},
        {QStringLiteral("AccSellReturn"), {"AccSellReturnFactorsList", "AccSellReturnInvoices", "SellDB"}},
        {QStringLiteral("AccBuyReturn"), {"AccBuyReturnFactorsList", "AccBuyReturnInvoices", "BuyDB"}},
        {QStringLiteral("Receipt"), {"ReceiptList", "ReceiptInvoices", "TransferDB"}},
        {QStringLiteral("Payment"), {"PaymentList", "PaymentInvoices", "TransferDB"}},
    };
    return places.value(mode, Place{QString(), QStringLiteral("----"), QStringLiteral("MainDB")});
}

std::optional<int> InvoiceManager::savedNumber(JsonView record) {
    if (!record.is_object()) return std::nullopt;
    const JsonView id = record["ID"];
    if (id.is_null()) return std::nullopt;
    // Numbers read directly: this runs over every saved invoice of a year.
    if (id.is_number_integer()) {
        const long long number = id.get<std::int64_t>();
        return number >= 1 && number <= INT_MAX ? std::optional<int>(int(number)) : std::nullopt;
    }
    if (id.is_number_float()) {
        const double number = id.get<double>();
        return number >= 1 && number < double(INT_MAX) ? std::optional<int>(int(number)) : std::nullopt;
    }
    if (!id.is_string()) return std::nullopt;
    const std::string_view stored = id.text();
    QString text = QString::fromUtf8(stored.data(), qsizetype(stored.size()));
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) text.truncate(dot);
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok || number < 1) return std::nullopt;
    return number;
}

JsonHold InvoiceManager::savedRecords() const {
    static const std::shared_ptr<const Json> none = std::make_shared<const Json>(Json::array());
    const Place place = placeOf(m_mode);
    if (place.listKey.isEmpty()) return JsonHold(none);
    JsonHold list = controllerOf(place.section)->view(place.listKey);
    return list.is_array() ? list : JsonHold(none);
}

BooksStore* InvoiceManager::store() const { return controllerOf(placeOf(m_mode).section)->store(); }

Json InvoiceManager::storedMap() const {
    BooksStore* books = store();
    const Json* stored = books ? books->read(placeOf(m_mode).reservationsKey) : nullptr;
    return stored && stored->is_object() ? *stored : Json::object();
}

std::vector<int> InvoiceManager::usedNumbers() const {
    std::vector<int> used;
    const JsonHold saved = savedRecords();
    used.reserve(saved.size() + m_reservations.size());
    for (const JsonView record : saved)
        if (std::optional<int> number = savedNumber(record)) used.push_back(*number);
    for (const Invoice& reservation : m_reservations)
        used.push_back(reservation.number);
    // Reservations other editors made since this manager's load.
    const QDateTime since = cutOff();
    const Json stored = storedMap();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (m_dropped.count(QString::fromStdString(it.key()))) continue;
        if (std::optional<Invoice> other = Invoice::fromJson(it.value()); other && other->createdAt >= since)
            used.push_back(other->number);
    }
    return used;
}

int InvoiceManager::nextNumber(const std::vector<int>& used, bool fillGaps) {
    if (!fillGaps) return used.empty() ? 1 : *std::max_element(used.begin(), used.end()) + 1;
    // The answer is at most count + 1, so larger numbers need no place.
    std::vector<char> taken(used.size() + 2, 0);
    for (int number : used)
        if (number >= 1 && size_t(number) < taken.size()) taken[size_t(number)] = 1;
    int number = 1;
    while (taken[size_t(number)])
        ++number;
    return number;
}

std::set<std::string> InvoiceManager::savedAmong(const Json& reservations) const {
    // A handful of reservations against a year of records: one pass that
    // looks each record's tag up among them, nothing kept per record. What a
    // pass found holds until the list is replaced, so the writes that follow
    // a load or a new number do not pass over the year again.
    const Place place = placeOf(m_mode);
    const JsonHold list = place.listKey.isEmpty() ? JsonHold() : controllerOf(place.section)->view(place.listKey);
    if (!m_checked.list.sameValue(list) || m_checked.listed != list.holdsValue())
        m_checked = {list.weak(), list.holdsValue(), {}, {}};
    std::set<std::string> saved;
    std::set<std::string, std::less<>> wanted;
    for (auto it = reservations.begin(); it != reservations.end(); ++it) {
        if (m_checked.saved.count(it.key()))
            saved.insert(it.key());
        else if (!m_checked.unsaved.count(it.key()))
            wanted.insert(it.key());
    }
    if (wanted.empty()) return saved;
    // Hashed views of the few wanted tags: a year of records is compared
    // against them by hash, not by string order.
    std::unordered_set<std::string_view> lookFor(wanted.begin(), wanted.end());
    for (const JsonView record : savedRecords()) {
        if (lookFor.empty()) break;
        if (!record.is_object()) continue;
        const JsonView tag = record["Tag"];
        if (!tag.is_string()) continue;
        if (auto found = lookFor.find(tag.text()); found != lookFor.end()) {
            saved.emplace(*found);
            m_checked.saved.emplace(*found);
            lookFor.erase(found);
        }
    }
    for (const std::string_view tag : lookFor)
        m_checked.unsaved.emplace(tag);
    return saved;
}

QCoro::Task<void> InvoiceManager::persist() {
    BooksStore* books = store();
    if (!books) co_return;
    const QDateTime since = cutOff();
    // The stored key as it stands now: other editors' reservations stay.
    const Json stored = storedMap();
    const std::set<std::string> saved = savedAmong(stored);
    Json next = Json::object();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const QString tag = QString::fromStdString(it.key());
        if (m_dropped.count(tag) || saved.count(it.key())) continue;
        if (std::optional<Invoice> own = find(tag)) {
            next[it.key()] = own->toJson();
            continue;
        }
        std::optional<Invoice> other = Invoice::fromJson(it.value());
        if (other && other->createdAt >= since) next[it.key()] = it.value();
    }
    for (const Invoice& reservation : m_reservations)
        if (!next.contains(JsonFields::utf8(reservation.tag))) next[JsonFields::utf8(reservation.tag)] = reservation.toJson();
    co_await books->write(placeOf(m_mode).reservationsKey, std::move(next));
}

QCoro::Task<void> InvoiceManager::load() {
    m_reservations.clear();
    const QDateTime since = cutOff();
    const Json stored = storedMap();
    const std::set<std::string> saved = savedAmong(stored);
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (saved.count(it.key())) continue;
        std::optional<Invoice> reservation = Invoice::fromJson(it.value());
        if (!reservation || reservation->createdAt < since) continue;
        reservation->tag = QString::fromStdString(it.key());
        m_reservations.push_back(*reservation);
    }
    co_await persist();
    // Counts, not the numbers: a year's invoices would make a line of
    // hundreds of kilobytes.
    Database::logInfo(QStringLiteral("✅ InvoiceManager.load() mode=") + m_mode + QStringLiteral(" drafts=") +
                      QString::number(m_reservations.size()) + QStringLiteral(" saved=") +
                      QString::number(savedRecords().size()));
}

QCoro::Task<Invoice> InvoiceManager::create() {
    Invoice reservation = co_await createUnder(QString());
    co_return reservation;
}

QCoro::Task<Invoice> InvoiceManager::createUnder(QString tag) {
    const int number = nextNumber(usedNumbers(), m_fillGaps);
    if (tag.isEmpty()) tag = Database::generateTag(tagPrefix());
    drop(tag);
    m_dropped.erase(tag);
    Invoice reservation{tag, number, Clock::current().nowLocal()};
    m_reservations.push_back(reservation);
    co_await persist();
    Database::logInfo(QStringLiteral("🆕 InvoiceManager.mint() number=") + QString::number(number) +
                      QStringLiteral(" tag=") + reservation.tag);
    co_return reservation;
}

QCoro::Task<Invoice> InvoiceManager::confirm(Invoice reservation) {
    auto* server = dynamic_cast<PostgresBackend*>(StorageService::storageCTRL().backend.get());
    m_movedElsewhere = false;
    std::set<int> used;
    const std::string tag = JsonFields::utf8(reservation.tag);
    for (const JsonView record : savedRecords()) {
        if (!record.is_object()) continue;
        if (record["Tag"] == tag || record["voucherTag"] == tag) continue;
        if (std::optional<int> number = savedNumber(record)) used.insert(*number);
    }
    if (!server) {
        // A reservation that lapsed for another editor may have been given
        // and saved there meanwhile.
        if (!used.count(reservation.number)) co_return reservation;
        Invoice moved = co_await moveTo(reservation, nextNumber(usedNumbers(), m_fillGaps));
        co_return moved;
    }
    for (const Invoice& other : m_reservations)
        if (other.tag != reservation.tag) used.insert(other.number);
    const bool takenHere = used.count(reservation.number) > 0;
    int answer = 0;
    std::exception_ptr failure;
    try {
        answer = co_await server->claimNumber(m_fillGaps, placeOf(m_mode).reservationsKey, reservation.tag,
                                              std::move(used), reservation.number);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        QString detail;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            detail = QString::fromUtf8(error.what());
        } catch (...) {
            detail = QStringLiteral("unknown failure");
        }
        Database::logError(QStringLiteral("InvoiceManager.confirm: ") + detail);
        throw NumberClaimFailed(detail);
    }
    if (answer == reservation.number) co_return reservation;
    m_movedElsewhere = !takenHere;
    Invoice moved = co_await moveTo(reservation, answer);
    co_return moved;
}

QCoro::Task<Invoice> InvoiceManager::moveTo(Invoice reservation, int number) {
    Invoice moved{reservation.tag, number, reservation.createdAt};
    for (Invoice& held : m_reservations)
        if (held.tag == moved.tag) {
            held = moved;
            co_await persist();
            break;
        }
    Database::logInfo(QStringLiteral("🔁 InvoiceManager.move() number=") + QString::number(number) +
                      QStringLiteral(" tag=") + moved.tag);
    co_return moved;
}

QCoro::Task<bool> InvoiceManager::renew(QString tag) {
    auto held = std::find_if(m_reservations.begin(), m_reservations.end(),
                             [&tag](const Invoice& reservation) { return reservation.tag == tag; });
    if (held == m_reservations.end()) co_return false;
    Json asked = Json::object();
    asked[JsonFields::utf8(tag)] = true;
    if (!savedAmong(asked).empty()) {
        drop(tag);
        co_await persist();
        co_return false;
    }
    held->createdAt = Clock::current().nowLocal();
    co_await persist();
    co_return true;
}

QCoro::Task<Invoice> InvoiceManager::createConfirmed() {
    Invoice reservation = co_await create();
    Invoice confirmed = co_await confirm(std::move(reservation));
    co_return confirmed;
}

std::optional<Invoice> InvoiceManager::find(const QString& tag) const {
    for (const Invoice& reservation : m_reservations)
        if (reservation.tag == tag) return reservation;
    return std::nullopt;
}

bool InvoiceManager::drop(const QString& tag) {
    for (auto it = m_reservations.begin(); it != m_reservations.end(); ++it)
        if (it->tag == tag) {
            m_reservations.erase(it);
            m_dropped.insert(tag);
            return true;
        }
    return false;
}

QCoro::Task<bool> InvoiceManager::markPersisted(QString tag) {
    if (!drop(tag)) co_return false;
    co_await persist();
    co_return true;
}

QCoro::Task<bool> InvoiceManager::release(QString tag) {
    if (!drop(tag)) co_return false;
    co_await persist();
    QStringList remaining;
    for (const Invoice& reservation : m_reservations)
        remaining << reservation.tag;
    Database::logInfo(QStringLiteral("🗑 InvoiceManager.release() tag=") + tag + QStringLiteral(" remaining drafts: ") +
                      remaining.join(QStringLiteral(", ")));
    co_return true;
}
