#include "accounts/RecordReferences.h"

#include "accounts/AccountConfig.h"
#include "core/AmountText.h"
#include "core/PersianWords.h"
#include "core/Database.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"

#include <functional>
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

bool isCheque(JsonView voucher) {
    return voucher.is_object() && voucher["voucherType"].is_string() && voucher["voucherType"].text() == "Check";
}

// Vouchers (cheques apart) whose `key` is the tag, and cheques whose `key` or
// `chequeKey` is.
void countVouchers(Uses& uses, const char* key, const char* chequeKey, const std::string& tag) {
    for (const char* list : kVoucherLists) {
        const JsonHold vouchers = Database::transferCTRL().view(QLatin1String(list));
        uses.vouchers += countIn(vouchers, [&](JsonView voucher) {
            return !isCheque(voucher) && refTextIs(voucher, key, tag);
        });
        uses.cheques += countIn(vouchers, [&](JsonView voucher) {
            return isCheque(voucher) && (refTextIs(voucher, key, tag) || refTextIs(voucher, chequeKey, tag));
        });
    }
}

bool hasRowOf(JsonView record, const char* rowsKey, const char* key, const std::string& tag) {
    if (!record.is_object()) return false;
    const JsonView rows = record[rowsKey];
    if (!rows.is_array()) return false;
    for (const JsonView row : rows)
        if (refTextIs(row, key, tag)) return true;
    return false;
}

bool hasRowOf(JsonView record, const char* rowsKey, const std::string& tag) {
    return hasRowOf(record, rowsKey, "ProductTag", tag);
}

int sizeOf(JsonView record, const char* key) {
    if (!record.is_object()) return 0;
    const JsonView list = record[key];
    return list.is_array() ? int(list.size()) : 0;
}

// Payroll payments (of every run) whose `key` is the tag.
int countPayrollPayments(const char* key, const std::string& tag) {
    int count = 0;
    const JsonHold runs = Database::payrollCTRL().view(QStringLiteral("PayrollRuns"));
    if (runs.is_array())
        for (const JsonView run : runs)
            if (run.is_object())
                count += countIn(run["Payments"], [&](JsonView payment) { return refTextIs(payment, key, tag); });
    return count;
}

// Payslips of the person in runs past their draft: the month is posted and
// its payments go to the payslips' persons.
int countPostedPayslips(const std::string& tag) {
    int count = 0;
    const JsonHold runs = Database::payrollCTRL().view(QStringLiteral("PayrollRuns"));
    if (runs.is_array())
        for (const JsonView run : runs)
            if (run.is_object() && (refTextIs(run, "Status", "approved") || refTextIs(run, "Status", "paid")))
                count += countIn(run["Payslips"], [&](JsonView slip) { return refTextIs(slip, "PersonTag", tag); });
    return count;
}

template <typename Match> int countProductions(Match match) {
    return countIn(Database::productionCTRL().view(QStringLiteral("ProductionsList")), match);
}

} // namespace

bool Uses::any() const {
    return employees + recipes + invoices + vouchers + movements + cheques + productions + payrollPayments +
               payslips + expenses >
           0;
}

Uses Uses::posted() const {
    Uses only = *this;
    only.employees = 0;
    only.recipes = 0;
    return only;
}

Uses Uses::templates() const { return Uses{.employees = employees, .recipes = recipes}; }

Uses& Uses::operator+=(const Uses& other) {
    employees += other.employees;
    recipes += other.recipes;
    invoices += other.invoices;
    vouchers += other.vouchers;
    movements += other.movements;
    cheques += other.cheques;
    productions += other.productions;
    payrollPayments += other.payrollPayments;
    payslips += other.payslips;
    expenses += other.expenses;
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
    countVouchers(uses, "personTag", "endorsedToTag", key);
    uses.payrollPayments = countPayrollPayments("PersonTag", key);
    uses.payslips = countPostedPayslips(key);
    return uses;
}

Uses ofProduct(const QString& tag) {
    Uses uses;
    const std::string key = tag.toStdString();
    if (key.empty()) return uses;
    uses.recipes = countIn(Database::productionCTRL().view(QStringLiteral("MasterList")),
                           [&](JsonView method) { return hasRowOf(method, "Items", key); });
    uses.invoices = countInvoices([&](JsonView invoice) { return hasRowOf(invoice, "Items", key); });
    uses.productions = countProductions([&](JsonView run) {
        return refTextIs(run, "OutputProductTag", key) || hasRowOf(run, "Components", key);
    });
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
    countVouchers(uses, "accountTag", "checkAccountTag", key);
    uses.expenses = countIn(Database::expenceCTRL().view(QStringLiteral("ExpencesList")),
                            [&](JsonView expense) { return refTextIs(expense, "SourceTag", key); });
    uses.productions = countProductions([&](JsonView run) { return hasRowOf(run, "Expences", "SourceTag", key); });
    uses.payrollPayments = countPayrollPayments("SourceTag", key);
    return uses;
}

QString sentence(const QString& subject, const Uses& uses, bool plural) {
    QStringList parts;
    const auto add = [&parts](int count, const QString& what) {
        if (count > 0) parts << countedPersian(count, what);
    };
    add(uses.invoices, QStringLiteral("فاکتور"));
    add(uses.vouchers, QStringLiteral("سند دریافت و پرداخت"));
    add(uses.cheques, QStringLiteral("چک"));
    add(uses.productions, QStringLiteral("تولید"));
    add(uses.payrollPayments, QStringLiteral("پرداخت حقوق"));
    add(uses.payslips, QStringLiteral("فیش حقوقی"));
    add(uses.expenses, QStringLiteral("هزینه"));
    add(uses.recipes, QStringLiteral("الگوی محاسبه تولید"));
    add(uses.employees, QStringLiteral("کارمند"));
    add(uses.movements, QStringLiteral("گردش"));
    if (parts.isEmpty()) return QString();
    return subject + QStringLiteral(" در ") + listedPersian(parts) +
           (plural ? QStringLiteral(" به کار رفته‌اند.") : QStringLiteral(" به کار رفته است."));
}

namespace {

// What one record holds besides the documents: its balance or stock, the
// amount, and the step that clears it once the documents are gone.
struct Held {
    QString what;
    QString amount;
    QString step;
};

// One record's posted uses and holding.
struct Holder {
    QString name;
    Uses uses;
    std::optional<Held> held;
};

QString amountText(const Decimal& amount) { return AmountText::formatShown(amount.toDouble()); }

JsonHold personsList() { return Database::personCTRL().view(QStringLiteral("PersonsList")); }

std::optional<Json> recordIn(JsonView list, const QString& tag) {
    const std::string key = tag.toStdString();
    if (list.is_array())
        for (const JsonView record : list)
            if (refTextIs(record, "Tag", key)) return record.toJson();
    return std::nullopt;
}

QString nameOf(const std::optional<Json>& record) {
    if (!record) return QString();
    return (JsonFields::textOf(*record, "Name") + QLatin1Char(' ') + JsonFields::textOf(*record, "Family")).trimmed();
}

Holder personHolder(const QString& tag) {
    const std::optional<Json> person = recordIn(personsList(), tag);
    Holder holder{nameOf(person), ofPerson(tag).posted(), std::nullopt};
    if (person) {
        const Decimal start = Database::quantityDec(JsonFields::field(*person, "StartBalance"));
        if (start != Decimal())
            holder.held = Held{QStringLiteral("مانده اول دوره"),
                               amountText(start) + QLatin1Char(' ') +
                                   Database::moneyUnitName(Database::normalizeMoneyUnit(
                                       JsonFields::textOf(*person, "StartBalanceCurrency"))),
                               QStringLiteral("مانده اول دوره را صفر کنید")};
    }
    return holder;
}

Holder productHolder(const QString& tag) {
    const std::optional<Json> product = recordIn(Database::productCTRL().view(QStringLiteral("ProductsList")), tag);
    Holder holder{nameOf(product), ofProduct(tag).posted(), std::nullopt};
    if (product && Database::productTracksStock(*product)) {
        const Decimal stock =
            Database::productBase(*product) + Database::exchangeNetDec(JsonFields::field(*product, "Exchange"));
        // Zeroing the opening stock is advised only for one the user entered:
        // the runs' share goes with their reversal, the invoices' with them.
        if (stock != Decimal())
            holder.held = Held{QStringLiteral("موجودی"), amountText(stock),
                               Database::productOpening(*product) != Decimal()
                                   ? QStringLiteral("موجودی اول دوره را صفر کنید")
                                   : QString()};
    }
    return holder;
}

Holder accountHolder(const QString& tag) {
    const std::optional<Json> account = AccountConfig::findAccountByTag(tag);
    Holder holder{nameOf(account), ofAccount(tag).posted(), std::nullopt};
    if (account) {
        const Decimal balance = DecimalMath::decOf(AccountConfig::accountBalance(*account));
        if (balance != Decimal())
            holder.held = Held{QStringLiteral("مانده"),
                               amountText(balance) + QLatin1Char(' ') +
                                   Database::moneyUnitName(Database::normalizeMoneyUnit(
                                       JsonFields::textOf(*account, "Currency"))),
                               QStringLiteral("مانده اول دوره را صفر کنید")};
    }
    return holder;
}

std::optional<QString> refusal(const QStringList& tags, const QString& subject,
                               const std::function<Holder(const QString&)>& holderOf) {
    QStringList lines;
    Uses documents;
    QStringList steps;
    for (const QString& tag : tags) {
        const Holder holder = holderOf(tag);
        if (!holder.uses.any() && !holder.held) continue;
        const QString who = tags.size() == 1 ? subject : QStringLiteral("«") + holder.name + QStringLiteral("»");
        QString line = sentence(who, holder.uses);
        if (holder.held) {
            // «… به کار رفته است. موجودی آن ۱۴۰ است.» or «موجودی این کالا ۱۴۰ است.»
            line += line.isEmpty() ? holder.held->what + QLatin1Char(' ') + who
                                   : QStringLiteral(" ") + holder.held->what + QStringLiteral(" آن");
            line += QLatin1Char(' ') + holder.held->amount + QStringLiteral(" است.");
            if (!holder.held->step.isEmpty() && !steps.contains(holder.held->step)) steps << holder.held->step;
        }
        lines << line;
        documents += holder.uses;
    }
    if (lines.isEmpty()) return std::nullopt;
    QStringList first;
    const int others = documents.invoices + documents.vouchers + documents.cheques + documents.payrollPayments +
                       documents.payslips + documents.expenses;
    if (others > 0 && documents.movements > 0)
        first << QStringLiteral("آن اسناد و گردش‌ها را حذف کنید");
    else if (others > 0)
        first << QStringLiteral("آن اسناد را حذف کنید");
    else if (documents.movements > 0)
        first << QStringLiteral("آن گردش‌ها را حذف کنید");
    if (documents.productions > 0) first << QStringLiteral("تولیدها را برگشت بزنید");
    first << steps;
    QString text = lines.join(QLatin1Char('\n'));
    if (!first.isEmpty())
        text += QStringLiteral("\nبرای حذف، ابتدا ") + first.join(QStringLiteral(" و ")) + QStringLiteral(".");
    // A bulk delete is all or nothing: the free ones stay too, and the user
    // must not take them for deleted.
    if (const int free = int(tags.size()) - int(lines.size()); free > 0)
        text += QLatin1Char('\n') + countedPersian(free, QStringLiteral("مورد")) +
                QStringLiteral(" دیگر از انتخاب‌شده‌ها هم که مانعی نداشتند حذف نشدند.");
    return text;
}

QString question(const QStringList& tags, const QString& subject, bool plural, Uses (*of)(const QString&)) {
    Uses left;
    for (const QString& tag : tags) left += of(tag).templates();
    return sentence(subject, left, plural);
}

} // namespace

std::optional<QString> personsRefusal(const QStringList& tags) {
    return refusal(tags, QStringLiteral("این شخص"), personHolder);
}

std::optional<QString> productsRefusal(const QStringList& tags) {
    return refusal(tags, QStringLiteral("این کالا"), productHolder);
}

std::optional<QString> accountsRefusal(const QStringList& tags) {
    return refusal(tags, QStringLiteral("این حساب"), accountHolder);
}

std::set<QString> personsSections() {
    return {Database::personCTRL().section(), Database::sellCTRL().section(), Database::buyCTRL().section(),
            Database::transferCTRL().section(), Database::payrollCTRL().section()};
}

std::set<QString> productsSections() {
    return {Database::productCTRL().section(), Database::productionCTRL().section(), Database::sellCTRL().section(),
            Database::buyCTRL().section()};
}

std::set<QString> accountsSections() {
    return {Database::bankCTRL().section(),     Database::sandoghCTRL().section(),
            Database::transferCTRL().section(), Database::expenceCTRL().section(),
            Database::productionCTRL().section(), Database::payrollCTRL().section()};
}

QString personsQuestion(const QStringList& tags, bool plural) {
    return question(tags, plural ? QStringLiteral("این اشخاص") : QStringLiteral("این شخص"), plural, ofPerson);
}

QString productsQuestion(const QStringList& tags, bool plural) {
    return question(tags, plural ? QStringLiteral("این موارد") : QStringLiteral("این کالا"), plural, ofProduct);
}

} // namespace RecordReferences
