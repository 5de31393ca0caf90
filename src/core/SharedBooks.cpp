#include "core/SharedBooks.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/Log.h"
#include "storage/ServerBackends.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

#include <climits>
#include <exception>
#include <memory>

namespace SharedBooks {

QCoro::Task<long long> claimId(QString claimKey, QString tag, std::set<long long> used, long long wanted) {
    auto server = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend);
    if (!server || server->readOnly() || !server->serverAnswering() || wanted < 1 || wanted > INT_MAX)
        co_return wanted;
    std::set<int> taken;
    for (const long long id : used)
        if (id >= 1 && id <= INT_MAX) taken.insert(int(id));
    int answer = 0;
    std::exception_ptr failure;
    try {
        answer = co_await server->claimNumber(true, claimKey, tag, std::move(taken), int(wanted));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || answer < 1) {
        Database::logWarning(QStringLiteral("ID not claimed on the server: ") + claimKey + QStringLiteral(" ") +
                             (failure ? describeFailure(failure) : QStringLiteral("no answer")));
        co_return wanted;
    }
    co_return answer;
}

QString idMovedText(long long wanted, long long saved, const QString& subject) {
    return QStringLiteral("شناسه ") + AmountText::localizeDigits(QString::number(wanted)) +
           QStringLiteral(" همین حالا در دستگاه دیگری گرفته شد؛ ") + subject + QStringLiteral(" با شناسه ") +
           AmountText::localizeDigits(QString::number(saved)) + QStringLiteral(" ذخیره شد.");
}

QCoro::Task<void> readOthersNow() {
    auto server = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend);
    if (!server) co_return;
    std::set<QString> all;
    for (const Database::SectionEntry& entry : Database::_sections()) all.insert(entry.name);
    std::set<QString> behind;
    std::exception_ptr failure;
    try {
        behind = co_await server->changedElsewhere(all);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Out of reach: the write goes to the outbox and this computer's view
        // is all there is to check against.
        Database::logWarning(QStringLiteral("Other computers' changes not read: ") + describeFailure(failure));
        co_return;
    }
    // Those announced and not read yet are read with them.
    co_await Database::readNow(std::move(behind));
}

QCoro::Task<std::optional<WriteOutcome>> deleteUnlessUsed(
    QString written, std::set<QString> read, std::function<std::optional<QString>()> refusal,
    std::function<QCoro::Task<std::optional<WriteOutcome>>()> write) {
    // Another computer saving again and again between the check and the
    // write is not expected; a few rounds settle it.
    constexpr int kRounds = 5;
    std::optional<WriteOutcome> outcome;
    for (int round = 0; round < kRounds; ++round) {
        co_await readOthersNow();
        if (const std::optional<QString> refused = refusal()) co_return WriteOutcome::refused(*refused);
        std::shared_ptr<PostgresBackend::ReadGuard> guard;
        if (auto server = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend);
            server && !server->readOnly())
            guard = server->guardReads(written, read);
        outcome = co_await write();
        if (!guard || !guard->moved) co_return outcome;
        Database::logInfo(QStringLiteral("Delete checked again: ") + written +
                          QStringLiteral(" read while another computer saved"));
        // The record was not removed from the books: read back as stored.
        std::set<QString> again;
        again.insert(written);
        co_await Database::readNow(std::move(again));
    }
    co_return outcome;
}

namespace {
bool namedHeld(const Named& named) {
    switch (named.kind) {
    case Named::Kind::person:
        return Database::personCTRL().placeOf(QStringLiteral("PersonsList"), named.tag).has_value();
    case Named::Kind::product:
        return Database::productCTRL().placeOf(QStringLiteral("ProductsList"), named.tag).has_value();
    case Named::Kind::account:
        return Database::bankCTRL().placeOf(QStringLiteral("BanksList"), named.tag).has_value() ||
               Database::sandoghCTRL().placeOf(QStringLiteral("SandoghList"), named.tag).has_value();
    }
    return true;
}

// The refusal naming the first record of `named` the books no longer hold;
// one held when the document was checked was deleted on another computer.
std::optional<QString> firstGone(const std::vector<Named>& named, const std::vector<bool>& heldBefore) {
    for (std::size_t i = 0; i < named.size(); ++i) {
        const Named& one = named[i];
        if (one.tag.isEmpty() || namedHeld(one)) continue;
        const QString subject = one.kind == Named::Kind::person    ? QStringLiteral("شخص")
                                : one.kind == Named::Kind::product ? QStringLiteral("کالای")
                                                                   : QStringLiteral("حساب");
        const QString name = one.name.trimmed().isEmpty() ? one.tag : one.name.trimmed();
        Database::logWarning(QStringLiteral("Document names a deleted record: ") + one.tag);
        return subject + QStringLiteral(" «") + name + QStringLiteral("» ") +
               (heldBefore[i] ? QStringLiteral("در دستگاه دیگری حذف شده است")
                              : QStringLiteral("از دفتر حذف شده است")) +
               QStringLiteral("؛ این سند ذخیره نشد.");
    }
    return std::nullopt;
}
} // namespace

QCoro::Task<std::optional<QString>> namedGone(std::vector<Named> named) {
    if (!std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend))
        co_return std::nullopt;
    // Held here before the read and gone after it: deleted on another computer.
    std::vector<bool> heldBefore;
    for (const Named& one : named)
        heldBefore.push_back(one.tag.isEmpty() || namedHeld(one));
    co_await readOthersNow();
    co_return firstGone(named, heldBefore);
}

NamedHold::NamedHold(QString written, std::vector<Named> named) : m_named(std::move(named)) {
    auto server = std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend);
    if (!server || server->readOnly()) return;
    std::vector<PostgresBackend::ReadGuard::Need> needs;
    for (const Named& one : m_named) {
        if (one.tag.isEmpty()) continue;
        switch (one.kind) {
        case Named::Kind::person:
            needs.push_back({Database::personCTRL().section(), QStringLiteral("PersonsList"), one.tag});
            break;
        case Named::Kind::product:
            needs.push_back({Database::productCTRL().section(), QStringLiteral("ProductsList"), one.tag});
            break;
        case Named::Kind::account:
            if (Database::sandoghCTRL().placeOf(QStringLiteral("SandoghList"), one.tag))
                needs.push_back({Database::sandoghCTRL().section(), QStringLiteral("SandoghList"), one.tag});
            else
                needs.push_back({Database::bankCTRL().section(), QStringLiteral("BanksList"), one.tag});
            break;
        }
    }
    if (!needs.empty()) m_guard = server->guardRecords(std::move(written), std::move(needs));
}

bool NamedHold::lost() const { return m_guard && m_guard->moved; }

QCoro::Task<QString> NamedHold::refusal(QString otherwise) const {
    if (!lost()) co_return otherwise;
    Database::logInfo(QStringLiteral("Document not stored: a record it names was deleted on another computer"));
    // The group's slices wait as a conflict: read back as stored, they show
    // the books without the document again.
    std::set<QString> refused;
    for (const Database::SectionEntry& entry : Database::_sections())
        if (const BooksStore* store = entry.controller().store(); store && store->holdsConflict())
            refused.insert(entry.name);
    co_await Database::readNow(std::move(refused));
    co_await readOthersNow();
    // Each was held when the document was checked.
    co_return firstGone(m_named, std::vector<bool>(m_named.size(), true)).value_or(otherwise);
}

} // namespace SharedBooks
