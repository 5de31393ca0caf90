#include "home/HomeFiguresWiring.h"

#include "accounts/AccountConfig.h"
#include "auth/AccountService.h"
#include "auth/UserService.h"
#include "backup/BackupService.h"
#include "reports/PersonBalances.h"
#include "reports/ProfitLossService.h"

#include <memory>

namespace {

// What the account part asks of backups: the daily one after books open,
// and giving phone-less backups to the account's phone.
class HomeBackupServices final : public BackupServices {
  public:
    void runDailyBackupIfDue() override { BackupService::runDailyBackupIfDue(); }
    QCoro::Task<int> assignLegacyBackupsTo(QString phone) override {
        co_return BackupService::assignLegacyBackupsTo(phone);
    }
};

} // namespace

void installBackupServices() {
    static HomeBackupServices services;
    if (BackupServices::current() == &services) return;
    BackupServices::install(&services);
    BackupService::install();
    BackupService::SessionHooks hooks;
    hooks.seedDefaultAdminIfEmpty = [] { return UserService::seedDefaultAdminIfEmpty(); };
    hooks.revalidateSession = [] { return UserService::revalidateSession(); };
    hooks.endSession = [] { UserService::endSession(); };
    BackupService::setSessionHooks(std::move(hooks));
}

HomeServices standardHomeServices() {
    installBackupServices();
    HomeServices services;
    services.createBackup = []() -> QCoro::Task<QString> {
        QString file = co_await BackupService::createBackup(BackupKind::manual);
        co_return file;
    };
    services.figures.accountBalance = &AccountConfig::accountBalance;
    // One index per home page: built at the page's first figures, then it
    // follows the lists, so a redraw costs a lookup per person.
    auto index = std::make_shared<std::unique_ptr<PersonBalanceIndex>>();
    services.figures.personBalance = [index](JsonView person, HomeConverter& converter) -> double {
        CurrencyConverter* rates = converter.currencyConverter();
        if (!rates) return 0;
        if (!*index) *index = std::make_unique<PersonBalanceIndex>();
        return (*index)->balance(person, *rates);
    };
    // The month's result is the profit and loss report's, over the same lists.
    services.figures.netProfit = [](qint64 from, qint64 to, HomeConverter& converter) -> double {
        CurrencyConverter* rates = converter.currencyConverter();
        if (!rates) return 0;
        return ProfitLossService::computeProfitLoss(ReportPeriod{from, to}, *rates).netProfit();
    };
    return services;
}
