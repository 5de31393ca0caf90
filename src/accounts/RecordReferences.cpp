#include "accounts/RecordReferences.h"

#include "accounts/AccountConfig.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"

#include <string>

namespace RecordReferences {

namespace {

// Every invoice list: accounting invoices and their returns, fast invoices
// and pre-invoices, of sales and of purchases.
constexpr const char* kSellInvoiceLists[] = {"AccSellFactorsList", "AccSellReturnFactorsList", "FastSellFactorsList",
                                             "PreSellFactorsList"};
constexpr const char* kBuyInvoiceLists[] = {"AccBuyFactorsList", "AccBuyReturnFactorsList", "FastBuyFactorsList",
                                            "PreBuyFactorsList"};
constexpr const char* kVoucherLists[] = {"ReceiptList", "PaymentList"};

bool refTextIs(JsonView record, const char* key, const std::string& tag) {
    if (!record.is_object()) return false;
    const JsonView found = record[key];
    return found.is_string() && found.text() == tag;
}

template <typename Match> int countIn(JsonView list, Match match) {
    int count = 0;
    if (list.is_array())
        for (const JsonView record : list)
            if (match(record)) ++count;
    return count;
}

template <typename Match> int countInvoices(Match match) {
    int count = 0;
    for (const char* key : kSellInvoiceLists)
        count += countIn(Database::sellCTRL().view(QLatin1String(key)), match);
    for (const char* key : kBuyInvoiceLists)
        count += countIn(Database::buyCTRL().view(QLatin1String(key)), match);
    return count;
}

int countVouchers(const char* key, const std::string& tag) {
    int count = 0;
    for (const char* list : kVoucherLists)
        count += countIn(Database::transferCTRL().view(QLatin1String(list)),
                         [&](JsonView voucher) { return refTextIs(voucher, key, tag); });
    return count;
}

bool hasRowOf(JsonView record, const char* rowsKey, const std::string& tag) {
    if (!record.is_object()) return false;
    const JsonView rows = record[rowsKey];
    if (!rows.is_array()) return false;
    for (const JsonView row : rows)
        if (refTextIs(row, "ProductTag", tag)) return true;
    return false;
}

int sizeOf(JsonView record, const char* key) {
    if (!record.is_object()) return 0;
    const JsonView list = record[key];
    return list.is_array() ? int(list.size()) : 0;
}

} // namespace

Uses& Uses::operator+=(const Uses& other) {
    employees += other.employees;
    recipes += other.recipes;
    invoices += other.invoices;
    vouchers += other.vouchers;
    movements += other.movements;
    return *this;
}

Uses ofPerson(const QString& tag) {
    Uses uses;
    const std::string key = tag.toStdString();
    if (key.empty()) return uses;
    const JsonHold persons = Database::personCTRL().view(QStringLiteral("PersonsList"));
    uses.employees = countIn(persons, [&](JsonView person) {
        return refTextIs(person, "Tag", key) && person["Payroll"].is_object();
    });
    uses.invoices = countInvoices([&](JsonView invoice) { return refTextIs(invoice, "BuyerTag", key); });
    uses.vouchers = countVouchers("personTag", key);
    return uses;
}

Uses ofProduct(const QString& tag) {
    Uses uses;
    const std::string key = tag.toStdString();
    if (key.empty()) return uses;
    uses.recipes = countIn(Database::productionCTRL().view(QStringLiteral("MasterList")),
                           [&](JsonView method) { return hasRowOf(method, "Items", key); });
    uses.invoices = countInvoices([&](JsonView invoice) { return hasRowOf(invoice, "Items", key); });
    const JsonHold products = Database::productCTRL().view(QStringLiteral("ProductsList"));
    if (products.is_array())
        for (const JsonView product : products)
            if (refTextIs(product, "Tag", key)) uses.movements += sizeOf(product, "Exchange");
    return uses;
}

Uses ofAccount(const QString& tag) {
    Uses uses;
    const std::string key = tag.toStdString();
    if (key.empty()) return uses;
    if (const std::optional<Json> account = AccountConfig::findAccountByTag(tag))
        uses.movements = sizeOf(*account, "Movements");
    uses.vouchers = countVouchers("accountTag", key);
    return uses;
}

QString sentence(const QString& subject, const Uses& uses, bool plural) {
    QStringList parts;
    const auto add = [&parts](int count, const QString& what) {
        if (count > 0)
            parts << AmountText::localizeDigits(AmountText::formatNumber(QString::number(count))) + QLatin1Char(' ') +
                         what;
    };
    add(uses.invoices, QStringLiteral("فاکتور"));
    add(uses.vouchers, QStringLiteral("سند دریافت و پرداخت"));
    add(uses.recipes, QStringLiteral("الگوی محاسبه تولید"));
    add(uses.employees, QStringLiteral("کارمند"));
    add(uses.movements, QStringLiteral("گردش"));
    if (parts.isEmpty()) return QString();
    QString joined = parts.takeLast();
    if (!parts.isEmpty()) joined = parts.join(QStringLiteral("، ")) + QStringLiteral(" و ") + joined;
    return subject + QStringLiteral(" در ") + joined +
           (plural ? QStringLiteral(" به کار رفته‌اند.") : QStringLiteral(" به کار رفته است."));
}

} // namespace RecordReferences
