// Removing a currency's rate: what uses the currency, which of those keep the
// rate (posted documents and balances whose figures the reports convert with
// it, and the currency the reports are shown in), and the removal itself.
#include "rates/ExchangeRates.h"

#include "core/AmountText.h"
#include "core/ControllerRegistry.h"
#include "core/DataController.h"
#include "core/JsonFields.h"
#include "core/PersianWords.h"
#include "core/Units.h"

#include <functional>

namespace {

bool unitIs(JsonView value, const QString& unit) {
    if (value.is_null()) return false;
    const QString text = JsonFields::asText(value).trimmed();
    return !text.isEmpty() && Database::normalizeMoneyUnit(text) == unit;
}

// Records of the list that use the unit, by `uses`; 0 without the controller.
template <typename C> int countOf(const char* key, const std::function<bool(JsonView)>& uses) {
    auto* controller = ControllerRegistry::find<C>();
    if (!controller) return 0;
    const JsonHold list = controller->view(QString::fromLatin1(key));
    int count = 0;
    if (list.is_array())
        for (const JsonView record : list)
            if (record.is_object() && uses(record)) ++count;
    return count;
}

std::function<bool(JsonView)> fieldIs(const char* field, const QString& unit) {
    return [field, unit](JsonView record) { return unitIs(record[field], unit); };
}

bool anyRowIs(JsonView rows, const char* field, const QString& unit) {
    if (rows.is_array())
        for (const JsonView row : rows)
            if (row.is_object() && unitIs(row[field], unit)) return true;
    return false;
}


// «این ارز در … به کار رفته است.»; empty for no parts.
QString usedIn(const QStringList& parts) {
    if (parts.isEmpty()) return QString();
    return QStringLiteral("این ارز در ") + listedPersian(parts) + QStringLiteral(" به کار رفته است.");
}

} // namespace

namespace ExchangeRates {

CurrencyUses currencyUses(const QString& code) {
    const QString unit = Database::normalizeMoneyUnit(code);
    CurrencyUses uses;
    const auto invoice = fieldIs("FactorMoneyUnit", unit);
    for (const char* key : {"AccSellFactorsList", "AccSellReturnFactorsList"})
        uses.invoices += countOf<SellController>(key, invoice);
    for (const char* key : {"AccBuyFactorsList", "AccBuyReturnFactorsList"})
        uses.invoices += countOf<BuyController>(key, invoice);
    uses.fastInvoices = countOf<SellController>("FastSellFactorsList", invoice) +
                        countOf<BuyController>("FastBuyFactorsList", invoice);
    uses.preInvoices = countOf<SellController>("PreSellFactorsList", invoice) +
                       countOf<BuyController>("PreBuyFactorsList", invoice);
    for (const char* key : {"ReceiptList", "PaymentList"})
        uses.vouchers += countOf<TransfersController>(key, fieldIs("moneyUnit", unit));
    uses.expenses = countOf<ExpencesController>("ExpencesList", fieldIs("Currency", unit));
    uses.persons = countOf<PersonsController>("PersonsList", fieldIs("StartBalanceCurrency", unit));
    uses.accounts = countOf<BanksController>("BanksList", fieldIs("Currency", unit)) +
                    countOf<SandoghController>("SandoghList", fieldIs("Currency", unit));
    uses.productions = countOf<ProductionController>("ProductionsList", fieldIs("CostCurrency", unit));
    uses.payrollRuns = countOf<PayrollController>("PayrollRuns", fieldIs("Currency", unit));
    uses.purchasePrices = countOf<ProductsController>("ProductsList", [&unit](JsonView product) {
        return anyRowIs(product["PurchasePrices"], "Currency", unit);
    });
    uses.salePrices = countOf<ProductsController>("ProductsList", [&unit](JsonView product) {
        return anyRowIs(product["SalePrices"], "Currency", unit);
    });
    uses.recipes = countOf<ProductionController>("MasterList", [&unit](JsonView method) {
        return unitIs(method["FinalCurrency"], unit) || anyRowIs(method["Items"], "Currency", unit);
    });
    return uses;
}

std::optional<QString> rateRemovalRefusal(const QString& code) {
    const QString unit = Database::normalizeMoneyUnit(code);
    const CurrencyUses uses = currencyUses(unit);
    QStringList parts;
    const auto add = [&parts](int count, const QString& what) {
        if (count > 0) parts << countedPersian(count, what);
    };
    add(uses.invoices, QStringLiteral("فاکتور"));
    add(uses.fastInvoices, QStringLiteral("فاکتور سریع"));
    add(uses.vouchers, QStringLiteral("سند دریافت و پرداخت"));
    add(uses.expenses, QStringLiteral("هزینه"));
    add(uses.productions, QStringLiteral("تولید"));
    add(uses.payrollRuns, QStringLiteral("دوره حقوق"));
    add(uses.persons, QStringLiteral("مانده اول دوره شخص"));
    add(uses.accounts, QStringLiteral("حساب"));
    add(uses.purchasePrices, QStringLiteral("قیمت خرید کالا"));
    if (!parts.isEmpty())
        return usedIn(parts) +
               QStringLiteral(" گزارش‌ها مبالغ آن‌ها را با این نرخ حساب "
                              "می‌کنند.\n") +
               QStringLiteral("برای حذف نرخ، ابتدا آن‌ها را حذف کنید یا به ارز دیگری "
                              "ببرید.");
    ExchangeRateController* rates = _rateCtrl();
    if (rates && Database::normalizeMoneyUnit(rates->mainCurrency()) == unit &&
        !foreignCurrenciesInUse().isEmpty())
        return QStringLiteral("گزارش‌ها به این ارز نشان داده می‌شوند و بی‌نرخ آن به تومان "
                              "برمی‌گردند.\n") +
               QStringLiteral("برای حذف نرخ، ابتدا ارز اصلی را تغییر دهید.");
    return std::nullopt;
}

QString rateRemovalQuestion(const QString& code) {
    const CurrencyUses uses = currencyUses(code);
    QStringList parts;
    if (uses.recipes > 0) parts << countedPersian(uses.recipes, QStringLiteral("الگوی محاسبه تولید"));
    if (uses.preInvoices > 0) parts << countedPersian(uses.preInvoices, QStringLiteral("پیش‌فاکتور"));
    if (uses.salePrices > 0) parts << countedPersian(uses.salePrices, QStringLiteral("قیمت فروش کالا"));
    const QString name = Database::moneyUnitName(Database::normalizeMoneyUnit(code));
    QString text = QStringLiteral("نرخ «") + name + QStringLiteral("» حذف شود؟");
    if (!parts.isEmpty())
        text += QLatin1Char(' ') + usedIn(parts) +
                QStringLiteral(" بی‌نرخ، مبالغ آن‌ها «ثبت نشده» نشان داده "
                               "می‌شوند.");
    return text;
}

QCoro::Task<WriteOutcome> removeRate(QString code) {
    ExchangeRateController* rates = _rateCtrl();
    if (!rates) co_return WriteOutcome::refused(WriteOutcome::notOpenText());
    if (const std::optional<QString> refusal = rateRemovalRefusal(code))
        co_return WriteOutcome::refused(*refusal);
    WriteOutcome outcome = co_await rates->removeRate(std::move(code));
    co_return outcome;
}

} // namespace ExchangeRates
