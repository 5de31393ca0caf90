// The books the page walks open: a few records of every kind, written through
// the services and controllers as the program writes them.
#pragma once

#include "HomeTestSupport.h"

#include "accounts/AccountConfig.h"
#include "auth/AccountService.h"
#include "core/ControllerRegistry.h"
#include "core/Database.h"
#include "expenses/ExpenceCatalogue.h"
#include "invoice/InvoiceItem.h"
#include "payroll/PayrollService.h"
#include "payroll/ui/PayrollRunPage.h"
#include "platform/Folders.h"
#include "platform/testing/FakeClock.h"
#include "production/ui/CostMethod.h"
#include "persons/PersonsService.h"
#include "support/Await.h"
#include "vouchers/CheckEngine.h"
#include "vouchers/VoucherRecords.h"
#include "widgets/AppFonts.h"

#include <QTemporaryDir>
#include <functional>

#include <QtTest>

namespace HomeTest {

inline const QString kSweepPhone = QStringLiteral("+989121234567");
inline constexpr qint64 kSweepNow = 1'772'000'000'000LL;


inline Json sweepPerson(const char* tag, long long id, const char* name) {
    return Json::object({{"Tag", tag}, {"CreatedAt", 1}, {"ID", id}, {"Name", name}, {"Family", "احمدی"},
                         {"ParentName", ""}, {"GroupTag", ""}, {"StartBalance", 0.0},
                         {"StartBalanceCurrency", "IRT"}, {"Mobiles", Json::array()}, {"Phones", Json::array()},
                         {"Emails", Json::array()}, {"PostalCodes", Json::array()}, {"Addresses", Json::array()},
                         {"BankAccounts", Json::array()}});
}

inline Json sweepProduct(const char* tag, const char* name, double stock) {
    return Json::object({{"Tag", tag}, {"Name", name}, {"Code", std::string("C-") + tag}, {"Type", "product"},
                         {"Unit", "PCS"}, {"BaseStock", stock}, {"Stock", stock}, {"MinStock", 0},
                         {"SalePrices", Json::array()}, {"PurchasePrices", Json::array()},
                         {"Exchange", Json::array()}});
}

inline Json sweepAccount(const char* tag, const char* name, double opening) {
    Json record = Json::object();
    record["Tag"] = tag;
    record["ID"] = 1;
    record["Name"] = name;
    record["Currency"] = "IRT";
    record["OpeningBalance"] = opening;
    record["Movements"] = Json::array();
    record["CreateDate"] = 0;
    return record;
}

inline Json sweepExpense(const char* tag, long long id, const QString& category, const QString& item, double amount) {
    return Json::object({{"Tag", tag}, {"ID", id}, {"CategoryTag", category.toStdString()}, {"CategoryName", "حمل و نقل"},
                         {"ItemTag", item.toStdString()}, {"ItemName", "تاکسی"}, {"Amount", amount},
                         {"Currency", "IRT"}, {"SourceTag", "CSH_1"}, {"SourceName", "صندوق اصلی"},
                         {"SourceKind", "cash"}, {"Date", "1404/12/05"}, {"Note", ""}, {"CreatedAt", kSweepNow},
                         {"EditDate", kSweepNow}});
}

inline Json sweepVoucher(int id, const char* tag, const char* direction, const char* kind, const char* price,
                  const char* invoiceTag = nullptr) {
    Vouchers::VoucherFields fields;
    fields.voucherType = QString::fromLatin1(kind);
    fields.date = QStringLiteral("1404/12/05");
    fields.price = QString::fromLatin1(price);
    fields.personName = QStringLiteral("رضا احمدی");
    fields.personTag = QStringLiteral("PRS_1");
    if (QLatin1String(kind) == QLatin1String("Check")) {
        fields.id = QStringLiteral("778899");
        fields.bank = QStringLiteral("صادرات");
        fields.date = QStringLiteral("1404/12/20");
    } else {
        fields.accountTag = QStringLiteral("BNK_1");
        fields.accountName = QStringLiteral("ملت");
        fields.accountKind = QStringLiteral("bank");
    }
    Json record = Vouchers::newFormVoucher(id, QString::fromLatin1(tag), QString::fromLatin1(direction), fields,
                                           kSweepNow);
    if (invoiceTag) {
        record["hasInvoice"] = true;
        record["invoiceTag"] = invoiceTag;
        record["invoiceID"] = 1;
    }
    return record;
}

inline Json sweepInvoice(const char* tag, int id, const char* productTag, double quantity, double price,
                  const char* voucherTag = nullptr) {
    InvoiceItem row(QStringLiteral("ROW_") + QString::fromLatin1(tag));
    row.product = QStringLiteral("کالا ") + QString::fromLatin1(productTag);
    row.productTag = QString::fromLatin1(productTag);
    row.quantity = quantity;
    row.price = price;
    row.totalPrice = quantity * price;
    row.finalPrice = quantity * price;
    row.currency = QStringLiteral("IRT");
    const double paid = voucherTag ? price : 0;
    Json record = Json::object({{"Tag", tag},
                                {"ID", id},
                                {"BuyerName", "رضا احمدی"},
                                {"BuyerTag", "PRS_1"},
                                {"CreateDate", kSweepNow - 3'600'000LL * id},
                                {"FinalValue", quantity * price},
                                {"ReceiveValue", paid},
                                {"PayValue", paid},
                                {"RemainingValue", quantity * price - paid},
                                {"FactorMoneyUnit", "IRT"},
                                {"Items", Json::array({row.toMap()})}});
    if (voucherTag)
        record["Vouchers"] = Json::array({Json::object({{"voucherTag", voucherTag}, {"price", std::to_string(int(paid))}})});
    return record;
}

// The person as an employee of the payroll.
inline Json sweepEmployee(Json person, PayrollMode mode, double base) {
    EmployeeProfile profile;
    profile.personTag = QString::fromStdString(person["Tag"].get<std::string>());
    profile.personName = QString::fromStdString(person["Name"].get<std::string>() + " " +
                                                person["Family"].get<std::string>());
    profile.mode = mode;
    profile.baseSalary = base;
    profile.jobTitle = QStringLiteral("کارشناس ارشد حسابداری و امور مالی");
    person["Payroll"] = profile.toJson();
    return person;
}

// A recipe: two of PRD_1 and one of PRD_2 make a PRD_3.
inline Json sweepRecipe() {
    const auto row = [](const char* product, const char* name, int quantity, double price) {
        return Json::object({{"Tag", std::string("ROW_") + product}, {"Name", name}, {"Enable", true},
                             {"ProductTag", product}, {"Quantity", quantity}, {"Price", price},
                             {"Currency", "IRT"}, {"Unit", "عدد"}, {"Ref", 1.0}});
    };
    return Json::object({{"Name", "میز"}, {"Tag", "PRO_1"}, {"Lock", false},
                         {"Items", Json::array({row("PRD_1", "کالا PRD_1", 2, 400.0), row("PRD_2", "کالا PRD_2", 1, 80.0)})},
                         {"FinalCurrency", nullptr}, {"FinalRates", Json::object()}, {"AdjustPercent", 0.0}});
}

inline void sweepWriteList(DataController& controller, const char* key, Json list) {
    const auto outcome = await(controller.write(QString::fromLatin1(key), std::move(list)));
    QVERIFY2(outcome.isStored(), key);
}


// Cheques in each state besides pending: received ones cleared, bounced,
// endorsed and voided, and a paid one cleared.
inline void seedSweepChequeStates() {
    const auto cheque = [](const char* tag) {
        for (const Json& row : CheckEngine::allChecks())
            if (row.value("voucherTag", std::string()) == tag) return row;
        return Json::object();
    };
    const QString date = QStringLiteral("1404/12/02");
    const auto done = [](const Vouchers::Result& result, const char* what) {
        QVERIFY2(result.ok, qPrintable(QString::fromLatin1(what) + QStringLiteral(": ") + result.message));
    };
    done(await(CheckEngine::clearCheck(QStringLiteral("BNK_1"), cheque("RCV_5"), date)), "RCV_5 cleared");
    done(await(CheckEngine::clearCheck(QStringLiteral("BNK_2"), cheque("RCV_6"), date)), "RCV_6 cleared");
    done(await(CheckEngine::returnCheck(cheque("RCV_6"), date)), "RCV_6 bounced");
    done(await(CheckEngine::endorseCheck(cheque("RCV_7"), date, QStringLiteral("مریم احمدی"),
                                         QStringLiteral("PRS_2"))),
         "RCV_7 endorsed");
    done(await(CheckEngine::voidCheck(cheque("RCV_8"))), "RCV_8 voided");
    done(await(CheckEngine::clearCheck(QStringLiteral("BNK_1"), cheque("PAY_3"), date)), "PAY_3 cleared");
}

// The payroll month the walk also opens with every payment made.
inline constexpr int kSweepPaidRunYear = 1404;
inline constexpr int kSweepPaidRunMonth = 11;

// The year's rates, and the employees' run of that month, stored and paid
// in full from the bank.
inline void seedSweepPaidRun() {
    AccountConfig::outflowPrompt() = [](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
        co_return true;
    };
    PayrollRates rates = PayrollService::defaultRatesFor(kSweepPaidRunYear);
    rates.minimumWage = 104'000'000;
    rates.taxBrackets = {TaxBracket{100'000'000.0, 0}, TaxBracket{std::nullopt, 0.1}};
    rates.confirmed = true;
    QVERIFY(await(PayrollService::savePayrollRates(rates)).isStored());
    const PayrollRun built =
        PayrollService::buildPayrollRun(PayrollService::payrollEmployees(), std::nullopt, {}, kSweepPaidRunMonth,
                                        PayrollService::ratesForYear(kSweepPaidRunYear), kSweepPaidRunYear);
    PayrollChange change = await(PayrollService::savePayrollRun(built));
    QVERIFY(change.isDone());
    const QString date = QStringLiteral("1404/11/30");
    const PayrollRun stored = *change.run;
    for (const Payslip& slip : stored.payslips) {
        change = await(PayrollService::postPayrollPayment(date, PayrollPaymentKind::salary, *change.run,
                                                          QStringLiteral("BNK_1"), slip.netPay(), slip.personTag,
                                                          slip.personName));
        QVERIFY2(change.isDone(), qPrintable(slip.personName + QStringLiteral(": ") +
                                             QString::number(int(change.result))));
    }
    for (const PayrollPaymentKind kind : {PayrollPaymentKind::insurance, PayrollPaymentKind::tax}) {
        if (!(change.run->remainingFor(kind) > 0)) continue;
        change = await(PayrollService::postPayrollPayment(date, kind, *change.run, QStringLiteral("BNK_1"),
                                                          change.run->remainingFor(kind)));
        QVERIFY2(change.isDone(), qPrintable(QString::number(int(change.result))));
    }
    QCOMPARE(change.run->status, PayrollRunStatus::paid);
    AccountConfig::outflowPrompt() = nullptr;
}

// Pages the walk opens besides those its presses reach, in the states the
// books above hold them: the tile they belong to, a name, and the page.
struct SweepStatePage {
    QString tile;
    QString name;
    std::function<QWidget*()> make;
};
inline const QList<SweepStatePage>& sweepStatePages() {
    static const QList<SweepStatePage> pages = {
        {QStringLiteral("payroll.manage"), QStringLiteral("paid payroll run"),
         [] { return new PayrollRunPage(kSweepPaidRunYear, kSweepPaidRunMonth); }},
        // Its rows' unit lists and the currency list are value controls.
        {QStringLiteral("product.costMethod"), QStringLiteral("recipe with rows"),
         [] { return new CostMethod(true, sweepRecipe()); }},
    };
    return pages;
}

// A folder of its own at the sweep's clock, with books opened there and no
// sign-in asked; the books are seeded by the caller. closeWalkedBooks() before
// it goes.
struct SweepBooksRun {
    QTemporaryDir tmp;
    FixedFolders folders{tmp.path()};
    FakeClock clock{QDateTime::fromMSecsSinceEpoch(kSweepNow)};
    SweepBooksRun() { Folders::install(&folders); }
    void open() {
        AppFonts::load();
        BooksRun::registerControllers();
        ControllerRegistry::make<AccountController>();
        await(Database::databaseInit(kSweepPhone));
        setRequireLogin(false);
    }
};

// Three persons, three products, banks and a cash box, two expenses, receipts
// and payments of every kind (cheques among them), invoices of every list,
// some settled by a voucher, and a recipe.
inline void seedSweepBooks() {
    // Two of them employees, one under a long name.
    QVERIFY(await(PersonsService::_savePersons(Json::array(
                      {sweepPerson("PRS_1", 1, "رضا"),
                       sweepEmployee(sweepPerson("PRS_2", 2, "مریم"), PayrollMode::formula, 0),
                       sweepPerson("PRS_3", 3, "علی"),
                       sweepEmployee(sweepPerson("PRS_4", 4, "محمدحسین عبدالرحیم‌زاده اصفهانی"),
                                     PayrollMode::fixed, 185'000'000)})))
                .isStored());
    sweepWriteList(Database::productCTRL(), "ProductsList",
              Json::array({sweepProduct("PRD_1", "کالا PRD_1", 50), sweepProduct("PRD_2", "کالا PRD_2", 5),
                           sweepProduct("PRD_3", "کالا PRD_3", 0)}));
    QVERIFY(await(AccountConfig::banks().persist(
                      Json::array({sweepAccount("BNK_1", "ملت", 1'000'000), sweepAccount("BNK_2", "صادرات", 0)})))
                .isStored());
    QVERIFY(await(AccountConfig::sandogh().persist(Json::array({sweepAccount("CSH_1", "صندوق اصلی", 300'000)})))
                .isStored());
    const QString category = await(ExpenceCatalogue::addCategory(QStringLiteral("حمل و نقل")));
    const QString item = await(ExpenceCatalogue::addItem(category, QStringLiteral("تاکسی")));
    sweepWriteList(Database::expenceCTRL(), "ExpencesList",
              Json::array({sweepExpense("EXP_1", 1, category, item, 12'000), sweepExpense("EXP_2", 2, category, item, 500)}));
    sweepWriteList(Database::transferCTRL(), "ReceiptList",
              Json::array({sweepVoucher(1, "RCV_1", "Receipt", "Cash", "1000", "SEL_1"),
                           sweepVoucher(2, "RCV_2", "Receipt", "Transfer", "2500"),
                           sweepVoucher(3, "RCV_3", "Receipt", "Check", "7000"),
                           sweepVoucher(4, "RCV_4", "Receipt", "POS", "300"),
                           sweepVoucher(5, "RCV_5", "Receipt", "Check", "12500000"),
                           sweepVoucher(6, "RCV_6", "Receipt", "Check", "850000"),
                           sweepVoucher(7, "RCV_7", "Receipt", "Check", "64000"),
                           sweepVoucher(8, "RCV_8", "Receipt", "Check", "5000")}));
    sweepWriteList(Database::transferCTRL(), "PaymentList",
              Json::array({sweepVoucher(1, "PAY_1", "Payment", "Cash", "400", "BUY_1"),
                           sweepVoucher(2, "PAY_2", "Payment", "Check", "9000"),
                           sweepVoucher(3, "PAY_3", "Payment", "Check", "3000")}));
    seedSweepChequeStates();
    sweepWriteList(Database::sellCTRL(), "AccSellFactorsList",
              Json::array({sweepInvoice("SEL_1", 1, "PRD_1", 2, 1000, "RCV_1"), sweepInvoice("SEL_2", 2, "PRD_2", 1, 800)}));
    sweepWriteList(Database::sellCTRL(), "AccSellReturnFactorsList", Json::array({sweepInvoice("SRT_1", 1, "PRD_1", 1, 1000)}));
    sweepWriteList(Database::buyCTRL(), "AccBuyFactorsList",
              Json::array({sweepInvoice("BUY_1", 1, "PRD_1", 5, 400, "PAY_1"), sweepInvoice("BUY_2", 2, "PRD_3", 1, 90)}));
    sweepWriteList(Database::buyCTRL(), "AccBuyReturnFactorsList", Json::array({sweepInvoice("BRT_1", 1, "PRD_1", 1, 400)}));
    sweepWriteList(Database::sellCTRL(), "FastSellFactorsList",
              Json::array({sweepInvoice("FSL_1", 1, "PRD_1", 1, 1000), sweepInvoice("FSL_2", 2, "PRD_2", 3, 50)}));
    sweepWriteList(Database::buyCTRL(), "FastBuyFactorsList", Json::array({sweepInvoice("FBY_1", 1, "PRD_2", 2, 70)}));
    sweepWriteList(Database::sellCTRL(), "PreSellFactorsList", Json::array({sweepInvoice("PSL_1", 1, "PRD_3", 1, 20)}));
    sweepWriteList(Database::buyCTRL(), "PreBuyFactorsList", Json::array({sweepInvoice("PBY_1", 1, "PRD_3", 4, 10)}));
    sweepWriteList(Database::productionCTRL(), "MasterList", Json::array({sweepRecipe()}));
    seedSweepPaidRun();
}

} // namespace HomeTest
