#include "home/HomePages.h"

#include "accounting/ui/AccBuySellFactorsList.h"
#include "accounts/ui/AccountsList.h"
#include "auth/ui/UsersList.h"
#include "backup/ui/BackupPage.h"
#include "expenses/ui/ExpencesList.h"
#include "fastinvoices/ui/FastBuySellFactorsList.h"
#include "products/ui/ProductsList.h"
#include "persons/ui/PersonsList.h"
#include "production/ui/CostMethodList.h"
#include "production/ui/ProductionList.h"
#include "inventory/ui/InventoryPage.h"
#include "payroll/ui/PayrollPage.h"
#include "rates/ui/ExchangeRatesPage.h"
#include "reports/ui/DetailedLedgerPage.h"
#include "reports/ui/FinancialSummaryPage.h"
#include "reports/ui/ProfitLossPage.h"
#include "reports/ui/PersonsReport.h"
#include "reports/ui/ProductsReport.h"
#include "server/ui/StoragePage.h"
#include "settings/Setting.h"
#include "tax/ui/TaxPage.h"
#include "vouchers/ui/CheckbookList.h"
#include "vouchers/ui/TransfersList.h"
#include "core/Log.h"
#include "widgets/PageKit.h"

#include <QHash>

namespace HomePages {

namespace {

QWidget* invoicesPage(const char* mode) {
    return new _BuySellFactorsListState(AccBuySellFactorsList{QString::fromLatin1(mode)});
}

QWidget* fastInvoicesPage(const char* mode) {
    return new _FastBuySellFactorsListState(FastBuySellFactorsList{QString::fromLatin1(mode)});
}

// Keys without a factory open the placeholder until their area is built.
const QHash<QString, Factory>& table() {
    static const QHash<QString, Factory> factories = {
        {QStringLiteral("sell.factor"), [] { return invoicesPage("AccSell"); }},
        {QStringLiteral("sell.return"), [] { return invoicesPage("AccSellReturn"); }},
        {QStringLiteral("sell.pre"), [] { return fastInvoicesPage("PreSell"); }},
        {QStringLiteral("sell.fast"), [] { return fastInvoicesPage("Sell"); }},
        {QStringLiteral("buy.factor"), [] { return invoicesPage("AccBuy"); }},
        {QStringLiteral("buy.return"), [] { return invoicesPage("AccBuyReturn"); }},
        {QStringLiteral("buy.pre"), [] { return fastInvoicesPage("PreBuy"); }},
        {QStringLiteral("buy.fast"), [] { return fastInvoicesPage("Buy"); }},
        {QStringLiteral("finance.receipt"), [] { return new TransfersList(QStringLiteral("Receipt")); }},
        {QStringLiteral("finance.payment"), [] { return new TransfersList(QStringLiteral("Payment")); }},
        {QStringLiteral("finance.checkbook"), [] { return new CheckbookList; }},
        {QStringLiteral("payroll.manage"), [] { return new PayrollPage; }},
        {QStringLiteral("finance.expense"), [] { return new ExpencesList; }},
        {QStringLiteral("report.tax"), [] { return new TaxPage; }},
        {QStringLiteral("people.persons"), [] { return new PersonsList; }},
        {QStringLiteral("people.report"), [] { return new PersonsReport; }},
        {QStringLiteral("people.banks"), [] { return new AccountsList(AccountConfig::banks()); }},
        {QStringLiteral("people.sandogh"), [] { return new AccountsList(AccountConfig::sandogh()); }},
        {QStringLiteral("product.products"), [] { return new ProductsList; }},
        {QStringLiteral("product.report"), [] { return new ProductsReport; }},
        {QStringLiteral("product.inventory"), [] { return new InventoryPage(0); }},
        {QStringLiteral("product.costMethod"), [] { return new CostMethodList; }},
        {QStringLiteral("product.production"), [] { return new ProductionList; }},
        {QStringLiteral("report.profitLoss"), [] { return new ProfitLossPage; }},
        {QStringLiteral("report.ledger"), [] { return new DetailedLedgerPage; }},
        {QStringLiteral("report.financial"), [] { return new FinancialSummaryPage; }},
        {QString::fromLatin1(backupPage), [] { return new BackupPage; }},
        {QString::fromLatin1(storagePage), [] { return new StoragePage::Page; }},
        {QString::fromLatin1(settingsPage), [] { return new Setting; }},
        {QString::fromLatin1(ratesPage), [] { return new ExchangeRatesPage; }},
        {QStringLiteral("page.users"), [] { return new UsersList; }},
    };
    return factories;
}

} // namespace

Factory factoryFor(const QString& key) {
    return table().value(key);
}

QWidget* makePage(const QString& key) {
    if (const Factory factory = factoryFor(key)) return factory();
    Database::logError(QStringLiteral("No page for the key ") + key);
    return nullptr;
}

void open(const QWidget* from, const QString& key) {
    if (QWidget* page = makePage(key)) PageKit::openPage(from, page);
}

} // namespace HomePages
