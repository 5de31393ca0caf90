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
    if (!server || server->readOnly() || wanted < 1 || wanted > INT_MAX) co_return wanted;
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

} // namespace SharedBooks
