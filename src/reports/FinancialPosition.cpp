#include "reports/FinancialPosition.h"

#include "accounts/AccountConfig.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "persons/PersonMovements.h"
#include "rates/CurrencyConverter.h"
#include "reports/PersonBalances.h"
#include "reports/PositionFields.h"
#include "tax/TaxService.h"
#include "vouchers/CheckEngine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace FinancialPositionService {
namespace {
using PositionFields::anyTextOf;
using PositionFields::isTrue;
using PositionFields::numberOf;
using PositionFields::textOf;
using PositionFields::withJson;

Decimal positionSum(const std::vector<double>& values) {
    return DecimalMath::decSum(values);
}

QString positionPartyName(JsonView person) {
    return (textOf(person, "Name") + QLatin1Char(' ') + textOf(person, "Family")).trimmed();
}

// A cheque waiting to be cashed: the cheque book's reading of a status (none
// is pending). Such a voucher always counts for its person, so the cheque
// and the settled balance never count the same money twice; a bounced or
// void one counts in neither.
bool positionPendingCheque(JsonView voucher) {
    if (anyTextOf(voucher, "voucherType") != QLatin1String("Check")) return false;
    if (isTrue(voucher["endorsement"])) return false;
    const QString status = anyTextOf(voucher, "checkStatus");
    if (!status.isEmpty() && status != QLatin1String("pending")) return false;
    return PersonMovements::voucherCounts(voucher);
}

Decimal positionChequeSum(JsonView vouchers, CurrencyConverter& converter) {
    Decimal sum;
    if (!vouchers.is_array()) return sum;
    for (const JsonView voucher : vouchers) {
        if (!positionPendingCheque(voucher)) continue;
        const double amount =
            withJson(voucher, [](const Json& record) { return CheckEngine::checkAmount(record); });
        sum = sum + converter.dec(amount, textOf(voucher, "moneyUnit"));
    }
    return sum;
}

Decimal positionStockDec(JsonView product) {
    return Database::productBase(product) + Database::exchangeNetDec(JsonFields::field(product, "Exchange"));
}

} // namespace

double FinancialPosition::cash() const {
    std::vector<double> balances;
    if (m.accounts.is_array())
        for (const Json& account : m.accounts)
            balances.push_back(JsonFields::numberOf(account, "_balance", 0));
    return positionSum(balances).toDouble();
}

double FinancialPosition::totalAssets() const {
    const double vatCredit = m.vatBalance < 0 ? -m.vatBalance : 0;
    return positionSum({cash(), m.receivables, m.chequesReceivable, m.inventory, vatCredit}).toDouble();
}

double FinancialPosition::totalLiabilities() const {
    const double vatOwed = m.vatBalance > 0 ? m.vatBalance : 0;
    return positionSum({m.payables, m.chequesPayable, vatOwed}).toDouble();
}

double FinancialPosition::equity() const {
    return DecimalMath::decSubtract(totalAssets(), totalLiabilities());
}

double currentStockOf(JsonView product) {
    return positionStockDec(product).toDouble();
}

Json accountsWithBalances(JsonView accounts, CurrencyConverter& converter) {
    Json out = Json::array();
    if (!accounts.is_array()) return out;
    for (const JsonView account : accounts) {
        Json entry = Json::object();
        // The page shows names and balances; the movements stay in the books.
        if (account.is_object())
            for (auto it = account.begin(); it != account.end(); ++it)
                if (it.key() != "Movements") entry[std::string(it.key())] = (*it).toJson();
        const double own = AccountConfig::accountBalance(account);
        entry["_balance"] = converter.dec(own, textOf(account, "Currency")).toDouble();
        entry["_balanceOriginal"] = own;
        out.push_back(std::move(entry));
    }
    return out;
}

Json accountsWithBalances(CurrencyConverter& converter) {
    return accountsWithBalances(AccountConfig::allAccounts(), converter);
}

double inventoryValue(JsonView products, CurrencyConverter& converter) {
    Decimal value;
    if (!products.is_array()) return 0;
    for (const JsonView product : products) {
        if (!Database::productTracksStock(product)) continue;
        const Decimal stock = positionStockDec(product);
        if (!(stock > Decimal())) continue;
        const double price = defaultPurchasePrice(product);
        const QString currency = defaultPurchaseCurrency(product).value_or(QString());
        value = value + stock * converter.dec(price, currency);
    }
    return value.toDouble();
}

double inventoryValue(CurrencyConverter& converter) {
    return inventoryValue(Database::productCTRL().view(QStringLiteral("ProductsList")), converter);
}

FinancialPosition computeFinancialPosition(const PositionBooks& books, const PersonBalanceOf& balanceOf,
                                           const Decimal& vatBalance, CurrencyConverter& converter) {
    FinancialPosition::Figures f;
    const QString target = converter.target();

    std::vector<double> owedToUs;
    std::vector<double> weOwe;
    if (books.persons.is_array())
        for (const JsonView person : books.persons) {
            const double balance = balanceOf ? balanceOf(person, converter) : 0;
            if (!std::isfinite(balance) || DecimalMath::isSettledAmount(target, balance)) continue;
            if (balance > 0) {
                f.debtors.push_back({balance, positionPartyName(person)});
                owedToUs.push_back(balance);
            } else {
                f.creditors.push_back({balance, positionPartyName(person)});
                weOwe.push_back(-balance);
            }
        }
    // Equal balances keep the persons list's order.
    std::stable_sort(f.debtors.begin(), f.debtors.end(),
                     [](const PartyBalance& a, const PartyBalance& b) { return a.balance > b.balance; });
    std::stable_sort(f.creditors.begin(), f.creditors.end(),
                     [](const PartyBalance& a, const PartyBalance& b) { return a.balance < b.balance; });
    f.receivables = positionSum(owedToUs).toDouble();
    f.payables = positionSum(weOwe).toDouble();

    f.chequesReceivable = positionChequeSum(books.receipts, converter).toDouble();
    f.chequesPayable = positionChequeSum(books.payments, converter).toDouble();
    f.accounts = accountsWithBalances(books.accounts, converter);
    f.inventory = inventoryValue(books.products, converter);
    const double vat = vatBalance.toDouble();
    f.vatBalance = DecimalMath::isSettledAmount(target, vat) ? 0 : vat;

    f.notes = converter.notes();
    f.notes << QStringLiteral("ارزش موجودی انبار با «قیمت خرید پیش‌فرض» هر کالا برآورد "
                              "شده "
                              "است.")
            << QStringLiteral("چک دریافتی وصول‌نشده دارایی است و چک پرداختی وصول‌نشده بدهی؛ بدهی یا "
                              "طلب "
                              "شخص در همان "
                              "لحظه ثبت چک تسویه شده است، پس دوباره شمرده "
                              "نمی‌شود.");
    f.currency = target;
    return FinancialPosition(std::move(f));
}

FinancialPosition computeFinancialPosition(CurrencyConverter& converter, PersonBalanceIndex* index) {
    // One pass over the six lists for every balance, never one per person.
    std::unique_ptr<PersonBalanceIndex> own;
    if (!index) {
        own = std::make_unique<PersonBalanceIndex>();
        index = own.get();
    }
    const PersonBalanceOf balanceOf = [index](JsonView person, CurrencyConverter& into) {
        return index->balance(person, into);
    };
    // First, so the VAT's conversions come first among the notes.
    const Decimal vat = DecimalMath::decOf(TaxService::vatBalance(converter));
    const Json accounts = AccountConfig::allAccounts();
    PositionBooks books;
    const JsonHold persons = Database::personCTRL().view(QStringLiteral("PersonsList"));
    const JsonHold receipts = Database::transferCTRL().view(QStringLiteral("ReceiptList"));
    const JsonHold payments = Database::transferCTRL().view(QStringLiteral("PaymentList"));
    const JsonHold products = Database::productCTRL().view(QStringLiteral("ProductsList"));
    books.persons = persons;
    books.receipts = receipts;
    books.payments = payments;
    books.accounts = accounts;
    books.products = products;
    return computeFinancialPosition(books, balanceOf, vat, converter);
}

} // namespace FinancialPositionService
