// Deletes never rewrite the past: over seeded random books holding every kind
// of record, made through the program's own services as a user's actions
// make them (support/SeededBooks.h: invoices of every list, vouchers, cheques
// cleared, passed on and bounced, expenses, production runs and a reversal, a
// VAT payment, transfers between accounts and warehouses, payroll months paid
// and approved with a salary unpaid), every person, product, account,
// warehouse and rate is deleted through its service in a random order.
// Whatever the services allow, every figure of every report of the past year
// (profit and loss, financial position, cash flow, persons, products, VAT,
// ledger totals) is the same after it as before, and no posted document is
// left pointing at a person or account that is gone.
// TOVINEL_DELETE_SEED=<n> repeats one seed.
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
#include "support/SeededBooks.h"

#include <gtest/gtest.h>

#include <QDir>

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

class DeleteKeepsPastFiguresTest : public PersonsBooks {
  protected:
    // The books, made through the services (support/SeededBooks.h).
    void make(SeededBooks::Maker& books) {
        // A seed before left its VAT payments among the settings.
        ASSERT_TRUE(await(Database::mainCTRL().writeSetting(QStringLiteral("VatPayments"), Json::array())).isStored());
        books.make();
        ASSERT_TRUE(books.faults.isEmpty()) << books.faults.join(u'\n').toStdString();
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
    std::vector<Attempt> everyDelete(const SeededBooks::Maker& books) {
        std::vector<Attempt> attempts;
        for (const QString& tag : books.persons) {
            attempts.push_back({"person " + tag.toStdString(),
                                [tag] { return await(PersonsService::deletePerson(tag)).isStored(); }});
        }
        for (const QString& tag : books.products) {
            attempts.push_back({"product " + tag.toStdString(), [tag] {
                                    const std::optional<WriteOutcome> outcome =
                                        await(ProductRecord::deleteProduct(tag));
                                    return outcome && outcome->isStored();
                                }});
        }
        for (const auto& [list, config] : {std::pair{&books.banks, AccountConfig::banks()},
                                           std::pair{&books.boxes, AccountConfig::sandogh()}})
            for (const QString& tag : *list) {
                attempts.push_back({"account " + tag.toStdString(), [tag, config = config] {
                                        const std::optional<WriteOutcome> outcome =
                                            await(config.removeAccount(tag));
                                        return outcome && outcome->isStored();
                                    }});
            }
        for (const QString& tag : books.warehouses) {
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
        // Each seed on books of its own, as when it runs alone.
        if (seed != seeds.front()) {
            TearDown();
            QDir(tmp.path()).removeRecursively();
            QDir().mkpath(tmp.path());
            SetUp();
        }
        SeededBooks::Maker books(seed);
        make(books);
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
