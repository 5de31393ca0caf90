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
} // namespace

QCoro::Task<std::optional<QString>> namedGone(std::vector<Named> named) {
    if (!std::dynamic_pointer_cast<PostgresBackend>(StorageService::storageCTRL().backend))
        co_return std::nullopt;
    // Held here before the read and gone after it: deleted on another computer.
    std::vector<bool> heldBefore;
    for (const Named& one : named)
        heldBefore.push_back(one.tag.isEmpty() || namedHeld(one));
    co_await readOthersNow();
    for (std::size_t i = 0; i < named.size(); ++i) {
        const Named& one = named[i];
        if (one.tag.isEmpty() || namedHeld(one)) continue;
        const QString subject = one.kind == Named::Kind::person    ? QStringLiteral("شخص")
                                : one.kind == Named::Kind::product ? QStringLiteral("کالای")
                                                                   : QStringLiteral("حساب");
        const QString name = one.name.trimmed().isEmpty() ? one.tag : one.name.trimmed();
        Database::logWarning(QStringLiteral("Document names a deleted record: ") + one.tag);
        co_return subject + QStringLiteral(" «") + name + QStringLiteral("» ") +
            (heldBefore[i] ? QStringLiteral("در دستگاه دیگری حذف شده است")
                           : QStringLiteral("از دفتر حذف شده است")) +
            QStringLiteral("؛ این سند ذخیره نشد.");
    }
    co_return std::nullopt;
}

} // namespace SharedBooks
