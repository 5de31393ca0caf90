// Deletes never rewrite the past: over seeded random books holding every kind
// of record (invoices of every list, vouchers, cheques, account movements,
// expenses, a production run, a payroll payment, recipes, employee profiles,
// warehouses and rates), every person, product, account, warehouse and rate
// is deleted through its service in a random order. Whatever the services
// allow, every figure of every report of the past year (profit and loss,
// financial position, cash flow, persons, products, VAT, ledger totals) is
// the same after it as before, and no posted document is left pointing at a
// person or account that is gone. Besides the records written as lists, the
// services themselves post a VAT payment, a transfer between accounts, a
// cheque passed on to another person and a payroll month approved with a
// salary still unpaid. TOVINEL_DELETE_SEED=<n> repeats one seed.
#include "accounts/AccountConfig.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "inventory/WarehouseService.h"
#include "payroll/PayrollService.h"
#include "persons/PersonsService.h"
#include "products/ProductRecord.h"
#include "rates/ExchangeRates.h"
#include "reports/CashFlow.h"
#include "reports/DetailedLedger.h"
#include "reports/FinancialPosition.h"
#include "reports/PersonBalances.h"
#include "reports/ProfitLossService.h"
#include "tax/TaxService.h"
#include "vouchers/CheckEngine.h"

#include "../persons/PersonsBooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {

using Figures = std::map<std::string, double>;

qint64 pastMoment(const char* day) {
    return *JalaliDates::dayStartMs(QString::fromLatin1(day));
}

// The past year, 1403, and the moment its records are dated at.
struct Past {
    qint64 from = pastMoment("1403/01/01");
    qint64 to = pastMoment("1404/01/01") - 1;
};

std::string key(const char* report, const QString& name) {
    return std::string(report) + " " + name.toStdString();
}

void put(Figures& figures, const std::string& name, double value) {
    // A row of zeros is no figure: a deleted record's empty row may go.
    if (value != 0) figures[name] = value;
}

Figures pastFigures() {
    const Past past;
    Figures f;
    using namespace FinancialPositionService;
    {
        const ProfitLossReport pl = ProfitLossService::computeProfitLoss(past.from, past.to);
        put(f, "pl grossSales", pl.grossSales());
        put(f, "pl salesReturns", pl.salesReturns());
        put(f, "pl cogs", pl.cogs());
        put(f, "pl untrackedPurchases", pl.untrackedPurchases());
        put(f, "pl netProfit", pl.netProfit());
        for (const auto& [category, amount] : pl.expensesByCategory())
            put(f, key("pl expense", category), amount);
        for (const ProductProfit& line : pl.productProfits()) {
            put(f, key("pl revenue of", line.name()), line.revenue());
            put(f, key("pl cogs of", line.name()), line.cogs());
            put(f, key("pl quantity of", line.name()), line.quantity());
        }
    }
    {
        CurrencyConverter converter = ExchangeRates::reportConverter();
        const FinancialPosition position = computeFinancialPosition(converter);
        put(f, "position cash", position.cash());
        put(f, "position receivables", position.receivables());
        put(f, "position payables", position.payables());
        put(f, "position chequesReceivable", position.chequesReceivable());
        put(f, "position chequesPayable", position.chequesPayable());
        put(f, "position inventory", position.inventory());
        put(f, "position vat", position.vatBalance());
        put(f, "position equity", position.equity());
        for (const Json& account : position.accounts())
            put(f, key("position account", JsonFields::textOf(account, "Tag")),
                JsonFields::numberOf(account, "_balance"));
    }
    {
        CurrencyConverter converter = ExchangeRates::reportConverter();
        const CashFlowSummary flow = computeCashFlow(converter, past.from, past.to);
        put(f, "cash opening", flow.opening());
        put(f, "cash closing", flow.closing());
        for (const auto& [label, amount] : flow.inflows())
            put(f, key("cash in", label), amount);
        for (const auto& [label, amount] : flow.outflows())
            put(f, key("cash out", label), amount);
    }
    {
        CurrencyConverter converter = ExchangeRates::reportConverter();
        const JsonHold persons = Database::personCTRL().view(QStringLiteral("PersonsList"));
        for (const JsonView person : persons)
            put(f, key("persons balance", JsonFields::textOf(person, "Tag")),
                personBalance(person, converter));
        const JsonHold products = Database::productCTRL().view(QStringLiteral("ProductsList"));
        for (const JsonView product : products)
            put(f, key("products stock", JsonFields::textOf(product, "Tag")), currentStockOf(product));
        put(f, "products value", inventoryValue(converter));
    }
    {
        const VatReport vat = TaxService::computeVatReport(past.from, past.to);
        put(f, "vat net", vat.totals.net());
        put(f, "vat output", vat.totals.netOutput());
        put(f, "vat input", vat.totals.netInput());
        put(f, "vat documents", double(vat.documents.size()));
        put(f, "vat paid", vat.paidInPeriod());
        put(f, "vat balance", vat.balanceToDate);
        put(f, "vat payroll withheld", vat.payrollWithheld());
    }
    {
        CurrencyConverter converter = ExchangeRates::reportConverter();
        const auto summary = summariseLedger(buildDetailedLedger(converter, past.from, past.to, QString()));
        for (const auto& [kind, totals] : summary) {
            put(f, key("ledger count", label(kind)), totals.count);
            put(f, key("ledger amount", label(kind)), totals.amount);
            put(f, key("ledger cash", label(kind)), totals.cash);
        }
    }
    return f;
}

// "name: before -> after" for every figure that differs.
std::string differences(const Figures& before, const Figures& after) {
    std::ostringstream out;
    std::set<std::string> names;
    for (const auto& [name, value] : before)
        names.insert(name);
    for (const auto& [name, value] : after)
        names.insert(name);
    for (const std::string& name : names) {
        const double was = before.count(name) ? before.at(name) : 0;
        const double is = after.count(name) ? after.at(name) : 0;
        if (was != is) out << "  " << name << ": " << was << " -> " << is << "\n";
    }
    return out.str();
}

// Seeded books with every kind of record. Records refer to one another as the
// program's writers leave them: an invoice's rows move its products' stock,
// a voucher, a cleared cheque, an expense and a payroll payment move an
// account, a production run moves its products.
class BooksMaker {
  public:
    explicit BooksMaker(unsigned seed) : m_random(seed) {}

    Json persons = Json::array(), products = Json::array(), banks = Json::array(), boxes = Json::array();
    std::map<std::string, Json> sells, buys; // list key -> invoices
    Json receipts = Json::array(), payments = Json::array(), expenses = Json::array();
    Json runs = Json::array(), recipes = Json::array(), payroll = Json::array(), warehouses = Json::array();
    QString mainCurrency;

    void make() {
        mainCurrency = chance(0.5) ? QStringLiteral("USD") : QStringLiteral("IRT");
        for (const char* tag : {"W_USED", "W_FREE"})
            warehouses.push_back({{"Tag", tag}, {"Name", std::string("انبار ") + tag}, {"Active", true}});
        for (int i = 0; i < 8; ++i) {
            Json person = {
                {"Tag", "P" + std::to_string(i)}, {"Name", "شخص " + std::to_string(i)}, {"Family", ""}};
            if (chance(0.3)) person["StartBalance"] = pick({250000.0, -400000.0});
            person["StartBalanceCurrency"] = chance(0.2) ? "USD" : "IRT";
            if (chance(0.3)) person["Payroll"] = Json::object({{"PersonTag", person["Tag"]}});
            persons.push_back(std::move(person));
        }
        for (int i = 0; i < 8; ++i) {
            Json product = {
                {"Tag", "G" + std::to_string(i)},
                {"Name", "کالا " + std::to_string(i)},
                {"BaseStock", pick({0.0, 0.0, 5.0, 12.5})},
                {"PurchasePrices", Json::array({{{"Name", "خرید"},
                                                 {"Amount", pick({1000.0, 2500.0})},
                                                 {"Currency", chance(0.2) ? "USD" : "IRT"},
                                                 {"IsDefault", true}}})},
                {"SalePrices", Json::array({{{"Name", "فروش"}, {"Amount", 4000.0}, {"Currency", "IRT"}}})},
                {"Exchange", Json::array()}};
            if (i == 7) product["Type"] = "service";
            products.push_back(std::move(product));
        }
        for (int i = 0; i < 3; ++i)
            banks.push_back(account("B" + std::to_string(i), i == 2 ? "USD" : "IRT"));
        for (int i = 0; i < 2; ++i)
            boxes.push_back(account("C" + std::to_string(i), "IRT"));

        const struct {
            const char* list;
            const char* mode;
            int count;
        } invoiceKinds[] = {{"AccSellFactorsList", "AccSell", 8},
                            {"AccBuyFactorsList", "AccBuy", 4},
                            {"AccSellReturnFactorsList", "AccSellReturn", 2},
                            {"AccBuyReturnFactorsList", "AccBuyReturn", 1},
                            {"FastSellFactorsList", "Sell", 2},
                            {"FastBuyFactorsList", "Buy", 1},
                            {"PreSellFactorsList", "PreSell", 2},
                            {"PreBuyFactorsList", "PreBuy", 1}};
        for (const auto& kind : invoiceKinds) {
            Json& list = (std::string(kind.mode).find("Sell") != std::string::npos ? sells : buys)[kind.list];
            if (list.is_null()) list = Json::array();
            for (int n = 0; n < kind.count; ++n)
                list.push_back(invoice(kind.mode, int(list.size()) + 1));
        }
        for (int n = 0; n < 6; ++n)
            voucher(n);
        for (int n = 0; n < 3; ++n)
            expense("X" + std::to_string(n), "هزینه جاری", pick({150000.0, 90000.0}));
        production();
        payrollPayment();
        recipes.push_back(
            {{"Tag", "M1"},
             {"Name", "الگو ۱"},
             {"FinalCurrency", "EUR"},
             {"Items", Json::array({{{"Tag", "I1"}, {"ProductTag", productTag()}, {"Currency", "EUR"}}})}});
        recipes.push_back(
            {{"Tag", "M2"},
             {"Name", "الگو ۲"},
             {"Items", Json::array({{{"Tag", "I2"}, {"ProductTag", productTag()}, {"Currency", "IRT"}}})}});
        // A deposit entered by hand, no document behind it.
        move(pickAccount(), "deposit", 300000.0, date(), "");
        // A received cheque that is passed on to another person (through the
        // cheque service, after the books are in).
        receipts.push_back({{"voucherTag", "V_ENDORSED"},
                            {"ID", 100},
                            {"voucherType", "Check"},
                            {"date", "1403/03/10"},
                            {"price", "150000"},
                            {"moneyUnit", "IRT"},
                            {"personTag", "P0"},
                            {"accountTag", ""},
                            {"checkStatus", "pending"}});
        // Records only templates use, and records nothing uses.
        persons.push_back({{"Tag", "P_EMPLOYEE"},
                           {"Name", "کارمند"},
                           {"Family", ""},
                           {"Payroll", Json::object({{"PersonTag", "P_EMPLOYEE"}})}});
        persons.push_back({{"Tag", "P_FREE"}, {"Name", "آزاد"}, {"Family", ""}, {"StartBalance", 0.0}});
        products.push_back(
            {{"Tag", "G_RECIPE"}, {"Name", "چسب"}, {"BaseStock", 0.0}, {"Exchange", Json::array()}});
        recipes[1]["Items"].push_back({{"Tag", "I3"}, {"ProductTag", "G_RECIPE"}, {"Currency", "IRT"}});
        banks.push_back({{"Tag", "B_EMPTY"},
                         {"ID", ++m_tags},
                         {"Name", "سپه"},
                         {"Currency", "IRT"},
                         {"OpeningBalance", 0.0},
                         {"Movements", Json::array()}});
    }

  private:
    std::mt19937 m_random;
    int m_tags = 0;

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_random) < p; }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    double pick(std::initializer_list<double> values) {
        return *(values.begin() + below(int(values.size())));
    }
    std::string next(const char* prefix) { return prefix + std::to_string(++m_tags); }
    // A day of 1403 or, now and then, of 1404 (after the past year).
    std::string date() {
        const int year = chance(0.8) ? 1403 : 1404;
        const int month = 1 + below(11);
        const int day = 1 + below(28);
        char text[16];
        std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day);
        return text;
    }
    static qint64 momentOf(const std::string& day) {
        return *JalaliDates::dayStartMs(QString::fromStdString(day));
    }
    std::string personTag() {
        return persons[std::size_t(below(int(persons.size())))]["Tag"].get<std::string>();
    }
    std::string productTag() {
        return products[std::size_t(below(int(products.size())))]["Tag"].get<std::string>();
    }
    Json& productOf(const std::string& tag) {
        for (Json& product : products)
            if (product["Tag"] == tag) return product;
        throw std::logic_error("no product " + tag);
    }
    Json& pickAccount() {
        const int n = below(int(banks.size() + boxes.size()));
        return n < int(banks.size()) ? banks[std::size_t(n)] : boxes[std::size_t(n) - banks.size()];
    }
    Json account(const std::string& tag, const char* currency) {
        return {{"Tag", tag},
                {"ID", ++m_tags},
                {"Name", "حساب " + tag},
                {"Currency", currency},
                {"OpeningBalance", chance(0.3) ? 2000000.0 : 0.0},
                {"Movements", Json::array()}};
    }
    void move(Json& account, const char* type, double amount, const std::string& day,
              const std::string& ref) {
        account["Movements"].push_back({{"Tag", next("MV")},
                                        {"Type", type},
                                        {"Amount", amount},
                                        {"Date", day},
                                        {"CreatedAt", momentOf(day)},
                                        {"RefTag", ref}});
    }

    Json invoice(const char* mode, int id) {
        const std::string tag = next("F");
        const std::string day = date();
        const bool accounting = std::string(mode).rfind("Acc", 0) == 0;
        const char* unit = chance(0.15) ? "USD" : "IRT";
        Json rows = Json::array();
        double total = 0;
        for (int r = 0, count = 1 + below(2); r < count; ++r) {
            const std::string product = productTag();
            const double quantity = pick({1.0, 2.0, 3.0});
            const double price = pick({3000.0, 5000.0});
            const std::string row = next("R");
            rows.push_back({{"Tag", row}, {"ProductTag", product}, {"Count", quantity}, {"Price", price}});
            total += quantity * price;
            if (accounting)
                productOf(product)["Exchange"].push_back({{"mode", mode},
                                                          {"quantity", quantity},
                                                          {"finalPrice", price},
                                                          {"currency", unit},
                                                          {"updatedAt", momentOf(day)},
                                                          {"linkedTag", row},
                                                          {"invoiceTag", tag},
                                                          {"warehouse", "W_USED"}});
        }
        const double tax = chance(0.5) ? total / 10 : 0;
        Json record = {{"Tag", tag},
                       {"ID", id},
                       {"Mode", mode},
                       {"CreateDate", momentOf(day)},
                       {"FactorMoneyUnit", unit},
                       {"TaxableValue", total},
                       {"TaxValue", tax},
                       {"VatRate", tax > 0 ? 10 : 0},
                       {"FinalValue", total + tax},
                       {"Warehouse", "W_USED"},
                       {"Items", rows}};
        if (chance(0.8)) {
            record["BuyerTag"] = personTag();
            record["BuyerName"] = "خریدار";
        }
        return record;
    }

    void voucher(int n) {
        const bool receipt = n % 2 == 0;
        const std::string tag = next("V");
        const std::string day = date();
        const double amount = pick({100000.0, 200000.0});
        Json& account = pickAccount();
        const bool cheque = chance(0.4);
        Json record = {{"voucherTag", tag},
                       {"ID", n + 1},
                       {"voucherType", cheque ? "Check" : "Cash"},
                       {"date", day},
                       {"price", std::to_string(int(amount))},
                       {"moneyUnit", account["Currency"]},
                       {"personTag", personTag()},
                       {"accountTag", cheque ? Json("") : account["Tag"]}};
        if (cheque && chance(0.5)) {
            record["checkStatus"] = "cleared";
            record["checkAccountTag"] = account["Tag"];
            move(account, "check-clear", receipt ? amount : -amount, day, tag);
        } else if (cheque) {
            record["checkStatus"] = "pending";
        } else {
            move(account, receipt ? "receipt" : "payment", receipt ? amount : -amount, day, tag);
        }
        (receipt ? receipts : payments).push_back(std::move(record));
    }

    Json& expense(const std::string& tag, const char* category, double amount) {
        const std::string day = date();
        Json& account = pickAccount();
        expenses.push_back({{"Tag", tag},
                            {"ID", int(expenses.size()) + 1},
                            {"SourceTag", account["Tag"]},
                            {"Amount", amount},
                            {"Currency", account["Currency"]},
                            {"Date", day},
                            {"CategoryName", category},
                            {"CreatedAt", momentOf(day)}});
        move(account, "expense", -amount, day, tag);
        return expenses.back();
    }

    void production() {
        const std::string output = products[0]["Tag"].get<std::string>();
        const std::string part = products[1]["Tag"].get<std::string>();
        const std::string run = "RUN1";
        Json& cost = expense("XRUN", "تولید", 80000.0);
        cost["ProductionTag"] = run;
        const qint64 at = momentOf(cost["Date"].get<std::string>());
        Json& made = productOf(output);
        made["BaseStock"] = made["BaseStock"].get<double>() + 4;
        made["ProductionLog"] = Json::array({{{"Delta", 4.0}, {"At", at}, {"RunTag", run}}});
        made["PurchasePrices"].push_back(
            {{"Name", "بهای تمامشده"}, {"Amount", 120000.0}, {"Currency", "IRT"}});
        Json& used = productOf(part);
        used["BaseStock"] = used["BaseStock"].get<double>() - 2;
        used["ProductionLog"] = Json::array({{{"Delta", -2.0}, {"At", at}, {"RunTag", run}}});
        runs.push_back({{"Tag", run},
                        {"ID", 1},
                        {"OutputProductTag", output},
                        {"Multiplier", 4.0},
                        {"Components", Json::array({{{"ProductTag", part}, {"Needed", 2.0}}})},
                        {"Expences", Json::array({{{"Tag", "XRUN"}, {"SourceTag", cost["SourceTag"]}}})},
                        {"TotalCost", 480000.0},
                        {"UnitCost", 120000.0},
                        {"CostCurrency", "IRT"},
                        {"Date", cost["Date"]},
                        {"CreatedAt", at}});
    }

    void payrollPayment() {
        Json& cost = expense("XPAY", "حقوق", 500000.0);
        cost["PayrollRunTag"] = "PAYRUN1";
        payroll.push_back({{"Tag", "PAYRUN1"},
                           {"ID", 1},
                           {"Year", 1403},
                           {"Month", 5},
                           {"Currency", "IRT"},
                           {"Status", "paid"},
                           {"Payslips", Json::array()},
                           {"Payments", Json::array({{{"Kind", "salary"},
                                                      {"PersonTag", personTag()},
                                                      {"SourceTag", cost["SourceTag"]},
                                                      {"Amount", 500000.0},
                                                      {"Date", cost["Date"]},
                                                      {"ExpenceTag", "XPAY"}}})}});
    }
};

class DeleteKeepsPastFiguresTest : public PersonsBooks {
  protected:
    static void put(DataController& controller, const char* key, Json list) {
        ASSERT_TRUE(await(controller.write(QString::fromLatin1(key), std::move(list))).isStored()) << key;
    }
    ExchangeRateController& rates() { return ControllerRegistry::get<ExchangeRateController>(); }

    void install(const BooksMaker& books) {
        put(Database::personCTRL(), "PersonsList", books.persons);
        put(Database::productCTRL(), "ProductsList", books.products);
        put(Database::productCTRL(), "Warehouses", books.warehouses);
        for (const auto& [key, list] : books.sells)
            put(Database::sellCTRL(), key.c_str(), list);
        for (const auto& [key, list] : books.buys)
            put(Database::buyCTRL(), key.c_str(), list);
        put(Database::transferCTRL(), "ReceiptList", books.receipts);
        put(Database::transferCTRL(), "PaymentList", books.payments);
        put(Database::expenceCTRL(), "ExpencesList", books.expenses);
        put(Database::productionCTRL(), "ProductionsList", books.runs);
        put(Database::productionCTRL(), "MasterList", books.recipes);
        put(Database::payrollCTRL(), "PayrollRuns", books.payroll);
        // A seed before left its VAT payments among the settings.
        ASSERT_TRUE(await(Database::mainCTRL().writeSetting(QStringLiteral("VatPayments"), Json::array())).isStored());
        ASSERT_TRUE(await(AccountConfig::banks().persist(books.banks)).isStored());
        ASSERT_TRUE(await(AccountConfig::sandogh().persist(books.boxes)).isStored());
        const std::initializer_list<std::pair<const char*, double>> given = {
            {"USD", 60000.0}, {"EUR", 70000.0}, {"GBP", 80000.0}};
        for (const auto& [unit, rate] : given)
            ASSERT_TRUE(await(rates().setRate(QString::fromLatin1(unit), rate)).isStored());
        ASSERT_TRUE(await(rates().setMainCurrency(books.mainCurrency)).isStored());
    }

    // What other work leaves in the books, each through its own service: a
    // VAT payment, a transfer between accounts, the cheque passed on, and a
    // payroll month approved by one salary with the other still unpaid.
    void postThroughServices() {
        // The user goes on when a payment takes an account below zero.
        AccountConfig::outflowPrompt() = [](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
            co_return true;
        };
        const std::optional<WriteOutcome> vat = await(TaxService::postVatPayment(
            QStringLiteral("1403/04/10"), QStringLiteral("مالیات"), QStringLiteral("بهار 1403"), QStringLiteral("B0"),
            70000));
        ASSERT_TRUE(vat && vat->isStored());
        ASSERT_TRUE(await(AccountConfig::postAccountTransfer(QStringLiteral("1403/05/02"), QStringLiteral("B1"),
                                                             QStringLiteral("انتقال"), QStringLiteral("C0"), 90000)));
        Json cheque;
        for (const Json& row : CheckEngine::allChecks())
            if (row.value("voucherTag", std::string()) == "V_ENDORSED") cheque = row;
        ASSERT_TRUE(cheque.is_object());
        const Vouchers::Result endorsed = await(CheckEngine::endorseCheck(
            cheque, QStringLiteral("1403/03/20"), QStringLiteral("شخص 1"), QStringLiteral("P1")));
        ASSERT_TRUE(endorsed.ok) << endorsed.message.toStdString();

        for (const char* tag : {"P_EMPLOYEE", "P2"}) {
            EmployeeProfile profile;
            profile.personTag = QString::fromLatin1(tag);
            profile.baseSalary = 20'000'000;
            profile.entitledToHousing = false;
            profile.entitledToFood = false;
            ASSERT_TRUE(await(PayrollService::saveEmployeeProfile(profile))->isStored()) << tag;
        }
        PayrollRates rates = PayrollService::defaultRatesFor(1403);
        rates.minimumWage = 10'000'000;
        rates.taxBrackets = {TaxBracket{10'000'000.0, 0}, TaxBracket{std::nullopt, 0.1}};
        rates.confirmed = true;
        ASSERT_TRUE(await(PayrollService::savePayrollRates(rates)).isStored());
        std::vector<EmployeeProfile> staff;
        for (const EmployeeProfile& profile : PayrollService::payrollEmployees())
            if (profile.baseSalary > 0) staff.push_back(profile);
        ASSERT_EQ(staff.size(), 2u);
        const PayrollChange saved = await(PayrollService::savePayrollRun(
            PayrollService::buildPayrollRun(staff, std::nullopt, {}, 6, PayrollService::ratesForYear(1403), 1403)));
        ASSERT_TRUE(saved.isDone());
        const Payslip& first = saved.run->payslips.front();
        const PayrollChange paid = await(PayrollService::postPayrollPayment(
            QStringLiteral("1403/06/31"), PayrollPaymentKind::salary, *saved.run, QStringLiteral("B0"), first.netPay(),
            first.personTag, first.personName));
        ASSERT_TRUE(paid.isDone());
        ASSERT_EQ(paid.run->status, PayrollRunStatus::approved);
        AccountConfig::outflowPrompt() = nullptr;
    }
    void TearDown() override {
        AccountConfig::outflowPrompt() = nullptr;
        PersonsBooks::TearDown();
    }

    // Posted documents whose person or account is no longer in the books:
    // each would be paid, cleared or reported against nothing.
    static std::vector<std::string> danglingReferences() {
        std::vector<std::string> dangling;
        const auto personGone = [](const QString& tag) {
            return !tag.isEmpty() && !PersonsService::personByTag(tag);
        };
        const auto accountGone = [](const QString& tag) {
            return !tag.isEmpty() && !AccountConfig::findAccountByTag(tag);
        };
        for (const PayrollRun& run : PayrollService::payrollRuns()) {
            if (run.status == PayrollRunStatus::draft) continue;
            for (const Payslip& slip : run.payslips)
                if (personGone(slip.personTag))
                    dangling.push_back("payslip of " + slip.personTag.toStdString() + " in " + run.tag.toStdString());
        }
        for (const Json& cheque : CheckEngine::allChecks()) {
            const QString to = JsonFields::textOf(cheque, "endorsedToTag");
            if (personGone(to)) dangling.push_back("cheque passed on to " + to.toStdString());
        }
        for (const Json& payment : Database::mainCTRL().VatPayments()) {
            const QString account = JsonFields::textOf(payment, "SourceTag");
            if (accountGone(account)) dangling.push_back("VAT payment from " + account.toStdString());
        }
        return dangling;
    }

    // One delete through its service: whether the books let it go.
    struct Attempt {
        std::string what;
        std::function<bool()> run;
    };
    std::vector<Attempt> everyDelete(const BooksMaker& books) {
        std::vector<Attempt> attempts;
        for (const Json& person : books.persons) {
            const QString tag = JsonFields::textOf(person, "Tag");
            attempts.push_back({"person " + tag.toStdString(),
                                [tag] { return await(PersonsService::deletePerson(tag)).isStored(); }});
        }
        for (const Json& product : books.products) {
            const QString tag = JsonFields::textOf(product, "Tag");
            attempts.push_back({"product " + tag.toStdString(), [tag] {
                                    const std::optional<WriteOutcome> outcome =
                                        await(ProductRecord::deleteProduct(tag));
                                    return outcome && outcome->isStored();
                                }});
        }
        for (const auto& [list, config] : {std::pair{&books.banks, AccountConfig::banks()},
                                           std::pair{&books.boxes, AccountConfig::sandogh()}})
            for (const Json& account : *list) {
                const QString tag = JsonFields::textOf(account, "Tag");
                attempts.push_back({"account " + tag.toStdString(), [tag, config = config] {
                                        const std::optional<WriteOutcome> outcome =
                                            await(config.removeAccount(tag));
                                        return outcome && outcome->isStored();
                                    }});
            }
        for (const Json& warehouse : books.warehouses) {
            const QString tag = JsonFields::textOf(warehouse, "Tag");
            attempts.push_back({"warehouse " + tag.toStdString(), [tag] {
                                    const std::optional<WriteOutcome> outcome =
                                        await(WarehouseService::deleteWarehouse(tag));
                                    return outcome && outcome->isStored();
                                }});
        }
        for (const char* unit : {"USD", "EUR", "GBP"})
            attempts.push_back(
                {std::string("rate ") + unit,
                 [unit] { return await(ExchangeRates::removeRate(QString::fromLatin1(unit))).isStored(); }});
        return attempts;
    }
};

TEST_F(DeleteKeepsPastFiguresTest, NoAllowedDeleteChangesAFigureOfThePastYear) {
    std::vector<unsigned> seeds = {1, 2, 3, 4};
    if (const QByteArray given = qgetenv("TOVINEL_DELETE_SEED"); !given.isEmpty()) seeds = {given.toUInt()};
    std::map<std::string, std::pair<int, int>> tally; // kind -> allowed, refused
    for (const unsigned seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " (TOVINEL_DELETE_SEED=" + std::to_string(seed) + ")");
        BooksMaker books(seed);
        books.make();
        install(books);
        if (HasFatalFailure()) return;
        postThroughServices();
        if (HasFatalFailure()) return;
        std::vector<Attempt> attempts = everyDelete(books);
        std::shuffle(attempts.begin(), attempts.end(), std::mt19937(seed));
        const Figures start = pastFigures();
        ASSERT_GT(start.size(), 30u) << "the books hold too few figures to tell anything";
        for (const Attempt& attempt : attempts) {
            const Figures before = pastFigures();
            const bool gone = attempt.run();
            auto& [allowed, refused] = tally[attempt.what.substr(0, attempt.what.find(' '))];
            gone ? ++allowed : ++refused;
            const std::string changed = differences(before, pastFigures());
            EXPECT_TRUE(changed.empty()) << "deleting " << attempt.what
                                         << (gone ? " (allowed)" : " (refused)") << " changed past figures:\n"
                                         << changed;
        }
        for (const std::string& reference : danglingReferences())
            ADD_FAILURE() << "a delete was allowed that leaves a " << reference;
    }
    // Both ways were taken for every kind: some records were free to go, some held.
    for (const char* kind : {"person", "product", "account", "warehouse", "rate"}) {
        EXPECT_GT(tally[kind].first, 0) << kind;
        EXPECT_GT(tally[kind].second, 0) << kind;
    }
}

} // namespace
