// Seeded books made as a user's actions make them: every record goes in
// through the service its form or page calls, so the books hold the fields
// the program writes, not the ones a test expects it to. Persons, products,
// warehouses, bank accounts and cash boxes, invoices of every kind (the
// accounting ones moving stock as their editor does), receipts and payments
// with cheques cleared, endorsed and bounced, expenses, a recipe with two
// production runs and the reversal of one, a VAT payment, a transfer between
// accounts, a warehouse transfer, and payroll months paid and approved with
// a salary unpaid. Each step's refusal is kept in `faults`.
#pragma once

#include "accounts/AccountConfig.h"
#include "accounts/AccountRecords.h"
#include "core/Database.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Tags.h"
#include "expenses/ExpenceCatalogue.h"
#include "expenses/ExpenceSaving.h"
#include "fastinvoices/FastInvoices.h"
#include "inventory/WarehouseService.h"
#include "invoice/InvoiceController.h"
#include "payroll/PayrollService.h"
#include "persons/PersonsService.h"
#include "platform/Clock.h"
#include "production/CostMethodModel.h"
#include "production/ProductionReversal.h"
#include "production/ProductionRunner.h"
#include "products/ProductRecord.h"
#include "rates/ExchangeRates.h"
#include "storage/StorageService.h"
#include "support/Await.h"
#include "tax/TaxService.h"
#include "vouchers/CheckEngine.h"
#include "vouchers/VoucherBooks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>
#include <qcoro/qcorosignal.h>

#include <memory>
#include <random>
#include <string>

namespace SeededBooks {

class Maker {
  public:
    explicit Maker(unsigned seed) : m_random(seed) {}

    // Tags of what was made, for the tests that go over them.
    QStringList persons, products, banks, boxes, warehouses;
    QString mainCurrency;
    // Each service that did not take its step.
    QStringList faults;

    void make() {
        AccountConfig::outflowPrompt() = [](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
            co_return true;
        };
        rates();
        places();
        people();
        goods();
        accounts();
        invoices();
        for (int n = 0; n < 6; ++n) voucher(n % 2 == 0 ? "Receipt" : "Payment", n % 3 == 0);
        cheques();
        expenses();
        production();
        otherWork();
        payroll();
        AccountConfig::outflowPrompt() = nullptr;
    }

    // One invoice as its editor makes it: a person, rows whose stock moves as
    // they are typed, the number confirmed, then the editor's record written
    // and its stock entries reconciled in one group (the fast and pre-invoice
    // kinds through their own save). Of the persons and products the first
    // eight at most take part; it goes to the first warehouse now and then.
    void invoice(const QString& mode, const QString& key) {
        InvoiceController controller;
        makeInvoice(controller, mode, key);
        if (!controller.tag.isEmpty()) invoiceTags << controller.tag;
    }
    QStringList invoiceTags;

  private:
    std::mt19937 m_random;
    std::unique_ptr<InvoiceManager> m_receipts, m_payments;
    QString m_employee, m_salaried;

    void fault(const QString& what) { faults << what; }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_random) < p; }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    double pick(std::initializer_list<double> values) { return *(values.begin() + below(int(values.size()))); }
    QString any(const QStringList& tags) { return tags.at(below(int(tags.size()))); }
    QString anyAccount() {
        const int n = below(int(banks.size() + boxes.size()));
        return n < banks.size() ? banks.at(n) : boxes.at(n - int(banks.size()));
    }
    // A day of 1403 or, now and then, of 1404 (after the past year).
    QString date() {
        const int year = chance(0.8) ? 1403 : 1404;
        return QStringLiteral("%1/%2/%3")
            .arg(year)
            .arg(1 + below(11), 2, 10, QLatin1Char('0'))
            .arg(1 + below(28), 2, 10, QLatin1Char('0'));
    }
    static QString nameOf(const QString& personTag) {
        const std::optional<Json> person = PersonsService::personByTag(personTag);
        return person ? JsonFields::textOf(*person, "Name") : QString();
    }

    void rates() {
        auto& controller = ControllerRegistry::get<ExchangeRateController>();
        for (const auto& [unit, rate] : {std::pair{"USD", 60000.0}, std::pair{"EUR", 70000.0}, std::pair{"GBP", 80000.0}})
            if (!await(controller.setRate(QString::fromLatin1(unit), rate)).isStored()) fault(QStringLiteral("rate"));
        mainCurrency = chance(0.5) ? QStringLiteral("USD") : QStringLiteral("IRT");
        if (!await(controller.setMainCurrency(mainCurrency)).isStored()) fault(QStringLiteral("main currency"));
    }

    void places() {
        for (int i = 0; i < 2; ++i) {
            const QString tag = Database::generateTag(TagPrefix::warehouse, 4);
            const Json record = Json::object({{"Tag", tag.toStdString()},
                                              {"Name", "انبار " + std::to_string(i + 1)},
                                              {"ID", i + 2},
                                              {"IsActive", true}});
            if (!await(WarehouseService::saveWarehouse(record)).isStored()) fault(QStringLiteral("warehouse"));
            warehouses << tag;
        }
    }

    void people() {
        for (int i = 0; i < 11; ++i) {
            Json form = Json::object({{"Name", "شخص " + std::to_string(i)}, {"Family", "احمدی"}});
            if (i < 8 && chance(0.3)) form["StartBalance"] = pick({250000.0, -400000.0});
            form["StartBalanceCurrency"] = chance(0.2) ? "USD" : "IRT";
            const PersonsService::Added added = await(PersonsService::addPerson(std::move(form)));
            if (!added.outcome.isStored()) fault(QStringLiteral("person"));
            persons << added.tag;
        }
        // The first eight buy and sell; two are employees, the last nothing.
        m_employee = persons.at(8);
        m_salaried = persons.at(9);
    }

    void goods() {
        // The last two: a recipe's material, and one nothing uses.
        for (int i = 0; i < 10; ++i) {
            const QString tag = Database::generateTag(TagPrefix::product, 4);
            Json fields = Json::object(
                {{"Name", "کالا " + std::to_string(i)},
                 {"BaseStock", i >= 8 ? 0.0 : pick({0.0, 0.0, 5.0, 12.5})},
                 {"PurchasePrices", Json::array({{{"Name", "خرید"},
                                                  {"Amount", pick({1000.0, 2500.0})},
                                                  {"Currency", chance(0.2) ? "USD" : "IRT"},
                                                  {"IsDefault", true}}})},
                 {"SalePrices", Json::array({{{"Name", "فروش"}, {"Amount", 4000.0}, {"Currency", "IRT"}}})}});
            if (i == 7) fields["Type"] = "service";
            const ProductRecord::Added added =
                await(ProductRecord::addProduct(ProductRecord::newProduct(tag, Clock::current().nowMillis(), fields)));
            if (!added.outcome.isStored()) fault(QStringLiteral("product"));
            products << tag;
        }
    }

    QString account(const AccountConfig& config, const QString& name, const QString& currency, double opening) {
        const AccountRecords::SavedAccount saved = await(
            AccountRecords::saveAccount(config, std::nullopt, {.name = name, .currency = currency, .opening = opening, .bank = {}}));
        if (!saved.outcome.isStored()) fault(QStringLiteral("account"));
        return saved.tag;
    }
    void accounts() {
        for (int i = 0; i < 3; ++i)
            banks << account(AccountConfig::banks(), QStringLiteral("بانک %1").arg(i), i == 2 ? "USD" : "IRT",
                             chance(0.3) ? 2000000.0 : 0.0);
        for (int i = 0; i < 2; ++i)
            boxes << account(AccountConfig::sandogh(), QStringLiteral("صندوق %1").arg(i), "IRT",
                             chance(0.3) ? 2000000.0 : 0.0);
        // One nothing will use.
        banks << account(AccountConfig::banks(), QStringLiteral("سپه"), "IRT", 0);
    }

    void makeInvoice(InvoiceController& controller, const QString& mode, const QString& key) {
        controller.controllerTag = QStringLiteral("SEEDED");
        auto data = std::make_shared<Json>(Json::object());
        (*data)["CreateDate"] = *JalaliDates::dayStartMs(date());
        await(controller.initFromData(*data, false, mode, true));
        if (chance(0.8)) {
            const QString person = any(persons.mid(0, 8));
            controller.buyerTag = person;
            controller.buyerNameText = nameOf(person);
        }
        controller.warehouse = chance(0.5) && !warehouses.isEmpty() ? warehouses.at(0)
                                                                    : QString::fromLatin1(WarehouseService::centralTag);
        if (chance(0.5)) controller.setVat(true, 10);
        const QString unit = chance(0.15) ? QStringLiteral("USD") : QStringLiteral("IRT");
        for (int r = 0, count = 1 + below(2); r < count; ++r) {
            InvoiceItem& row = controller.addItem();
            const QString product = any(products.mid(0, 8));
            const std::optional<Json> record = Database::productByTag(product);
            row.productTag = product;
            row.product = record ? JsonFields::textOf(*record, "Name") : QString();
            row.quantity = pick({1.0, 2.0, 3.0});
            row.price = pick({3000.0, 5000.0});
            row.currency = unit;
            row.resetTexts();
            controller.recalculate(int(controller.items.size()) - 1);
            while (controller.pendingStockWrites() > 0)
                await([](InvoiceController* c) -> QCoro::Task<void> {
                    co_await qCoro(c, &InvoiceController::stockWriteDone);
                }(&controller));
        }
        controller.syncMoneyUnitFromRows();
        if (!mode.startsWith(QLatin1String("Acc"))) {
            const FastInvoices::SaveOutcome saved = await(FastInvoices::save(&controller, data, mode));
            if (!saved.stored()) fault(mode + QStringLiteral(" invoice"));
            return;
        }
        await(controller.confirmNumber());
        const Json record = controller.buildSavePayload(*data, mode);
        const QString tag = controller.tag;
        DataController& section = mode.contains(QLatin1String("Sell"))
                                      ? static_cast<DataController&>(Database::sellCTRL())
                                      : Database::buyCTRL();
        std::function<QCoro::Task<WriteOutcome>()> work = [&section, key, record, tag,
                                                             mode]() -> QCoro::Task<WriteOutcome> {
            QCoro::Task<WriteOutcome> putting = section.putRecord(key, record);
            const WriteOutcome outcome = co_await std::move(putting);
            if (outcome.isStored()) co_await InvoiceController::reconcileFactorExchanges(record, tag, mode);
            co_return outcome;
        };
        try {
            const WriteOutcome outcome = await(StorageService::batch<WriteOutcome>(std::move(work)));
            // Held for its group, then written with it.
            if (outcome.status == WriteOutcome::Status::queued) {
                await(StorageService::flush());
                if (section.store() && section.store()->hasUnsaved()) fault(mode + QStringLiteral(" invoice unsaved"));
            } else if (!outcome.isStored())
                fault(mode + QStringLiteral(" invoice: %1 %2").arg(int(outcome.status)).arg(outcome.reason));
        } catch (const std::exception& error) {
            fault(mode + QStringLiteral(" invoice: ") + QString::fromUtf8(error.what()));
        }
        controller.markClean();
    }
    void invoices() {
        const struct {
            const char* mode;
            const char* key;
            int count;
        } kinds[] = {{"AccSell", "AccSellFactorsList", 8},
                     {"AccBuy", "AccBuyFactorsList", 4},
                     {"AccSellReturn", "AccSellReturnFactorsList", 2},
                     {"AccBuyReturn", "AccBuyReturnFactorsList", 1},
                     {"Sell", "FastSellFactorsList", 2},
                     {"Buy", "FastBuyFactorsList", 1},
                     {"PreSell", "PreSellFactorsList", 2},
                     {"PreBuy", "PreBuyFactorsList", 1}};
        for (const auto& kind : kinds)
            for (int n = 0; n < kind.count; ++n) invoice(QString::fromLatin1(kind.mode), QString::fromLatin1(kind.key));
    }

    // A receipt or payment through the voucher form's save; its tag.
    QString voucher(const QString& direction, bool cheque, const QString& personTag = QString(),
                    const QString& day = QString()) {
        std::unique_ptr<InvoiceManager>& numbers = direction == QLatin1String("Receipt") ? m_receipts : m_payments;
        if (!numbers) {
            numbers = std::make_unique<InvoiceManager>(direction, false);
            await(numbers->load());
        }
        Vouchers::SaveRequest request;
        request.direction = direction;
        request.fields.voucherType = cheque ? QStringLiteral("Check") : QStringLiteral("Cash");
        request.fields.date = day.isEmpty() ? date() : day;
        request.fields.price = QString::number(int(pick({100000.0, 200000.0})));
        request.fields.personTag = personTag.isEmpty() ? any(persons.mid(0, 8)) : personTag;
        request.fields.personName = nameOf(request.fields.personTag);
        request.fields.note = QStringLiteral("سند %1").arg(++m_vouchers);
        if (cheque) {
            request.fields.id = QStringLiteral("7788%1").arg(m_vouchers);
            request.fields.bank = QStringLiteral("صادرات");
        } else {
            const QString account = anyAccount();
            const std::optional<Json> record = AccountConfig::findAccountByTag(account);
            request.fields.accountTag = account;
            request.fields.accountName = record ? JsonFields::textOf(*record, "Name") : QString();
            request.fields.accountKind = banks.contains(account) ? QStringLiteral("bank") : QStringLiteral("cash");
            if (record) request.fields.moneyUnit = JsonFields::textOf(*record, "Currency");
        }
        const Vouchers::Result result = await(Vouchers::saveVoucher(request, numbers.get()));
        if (!result.ok) fault(direction + QStringLiteral(": ") + result.message);
        const char* list = direction == QLatin1String("Receipt") ? "ReceiptList" : "PaymentList";
        for (const Json& record : Database::transferCTRL().get(QString::fromLatin1(list)))
            if (JsonFields::textOf(record, "note") == request.fields.note) return JsonFields::textOf(record, "voucherTag");
        return QString();
    }
    int m_vouchers = 0;

    static Json chequeOf(const QString& tag) {
        for (const Json& row : CheckEngine::allChecks())
            if (JsonFields::textOf(row, "voucherTag") == tag) return row;
        return Json::object();
    }
    // Received cheques cleared, passed on to another person, and bounced.
    void cheques() {
        const auto done = [this](const Vouchers::Result& result, const char* what) {
            if (!result.ok) fault(QString::fromLatin1(what) + QStringLiteral(": ") + result.message);
        };
        const QString cleared = voucher(QStringLiteral("Receipt"), true, QString(), QStringLiteral("1403/03/01"));
        done(await(CheckEngine::clearCheck(banks.at(0), chequeOf(cleared), QStringLiteral("1403/03/05"))), "cleared");
        const QString endorsed = voucher(QStringLiteral("Receipt"), true, persons.at(0), QStringLiteral("1403/03/10"));
        done(await(CheckEngine::endorseCheck(chequeOf(endorsed), QStringLiteral("1403/03/20"), nameOf(persons.at(1)),
                                             persons.at(1))),
             "endorsed");
        const QString bounced = voucher(QStringLiteral("Receipt"), true, QString(), QStringLiteral("1403/04/01"));
        done(await(CheckEngine::clearCheck(banks.at(1), chequeOf(bounced), QStringLiteral("1403/04/02"))),
             "cleared before bouncing");
        done(await(CheckEngine::returnCheck(chequeOf(bounced), QStringLiteral("1403/04/05"))), "bounced");
    }

    void expenses() {
        const QString category = await(ExpenceCatalogue::addCategory(QStringLiteral("هزینه جاری")));
        const QString item = await(ExpenceCatalogue::addItem(category, QStringLiteral("اجاره")));
        for (int n = 0; n < 3; ++n) {
            ExpenceRecords::Form form;
            form.categoryTag = category;
            form.itemTag = item;
            form.sourceTag = any(boxes);
            form.amountText = n == 0 ? QStringLiteral("150000") : QStringLiteral("90000");
            form.dateText = date();
            if (await(ExpenceSaving::saveExpence(form)).status != ExpenceSaving::SaveAnswer::Status::saved)
                fault(QStringLiteral("expense"));
        }
    }

    struct Shortage final : ShortageQuestion {
        QCoro::Task<bool> confirmShortage() override { co_return true; }
    };
    // A recipe of two materials (one used by nothing else), made twice, the
    // second run reversed.
    void production() {
        CostMethodModel recipe;
        recipe.setName(QStringLiteral("الگوی میز"));
        const Json components = Database::productionComponentsFromProducts();
        for (const QString& material : {products.at(1), products.at(8)}) {
            recipe._addItem();
            const std::size_t row = recipe.rows().size() - 1;
            for (const Json& component : components)
                if (JsonFields::textOf(component, "Tag") == material) recipe.takeProduct(row, component);
            recipe.setQuantityText(row, QStringLiteral("2"));
        }
        if (!await(recipe._save()).isStored()) fault(QStringLiteral("recipe"));
        Shortage answer;
        QString last;
        for (const char* times : {"2", "1"}) {
            ProductionRunner run;
            run.costMethodTag = recipe.tag();
            run.outputProductTag = products.at(0);
            run.multiplierText = QString::fromLatin1(times);
            run.date = QStringLiteral("1403/0%1/12").arg(times);
            run.shortageQuestion = &answer;
            const ProduceResult made = await(run._produce());
            if (!made.succeeded()) fault(QStringLiteral("production: ") + made.message);
            last = made.runTag;
        }
        if (!await(reverseProductionRun(last)).isStored()) fault(QStringLiteral("production reversal"));
    }

    // A VAT payment, a transfer between accounts and one between warehouses.
    void otherWork() {
        const std::optional<WriteOutcome> vat =
            await(TaxService::postVatPayment(QStringLiteral("1403/04/10"), QStringLiteral("مالیات"),
                                             QStringLiteral("بهار ۱۴۰۳"), banks.at(0), 70000));
        if (!vat || !vat->isStored()) fault(QStringLiteral("VAT payment"));
        if (!await(AccountConfig::postAccountTransfer(QStringLiteral("1403/05/02"), banks.at(1),
                                                      QStringLiteral("انتقال"), boxes.at(0), 90000)))
            fault(QStringLiteral("transfer between accounts"));
        WarehouseService::TransferFields moved;
        moved.date = QStringLiteral("1403/05/03");
        moved.fromTag = QString::fromLatin1(WarehouseService::centralTag);
        moved.toTag = warehouses.at(0);
        moved.lines.push_back({QStringLiteral("LN_1"), products.at(2), QStringLiteral("کالا ۲"), QStringLiteral("1")});
        if (!await(WarehouseService::saveTransfer(WarehouseService::transferRecord(std::nullopt, moved))).isStored())
            fault(QStringLiteral("warehouse transfer"));
    }

    // Two employees; month 5 of one, paid; month 6 of both, approved by the
    // first one's salary with the second one's unpaid.
    void payroll() {
        for (const QString& tag : {m_employee, m_salaried}) {
            EmployeeProfile profile;
            profile.personTag = tag;
            profile.personName = nameOf(tag);
            profile.baseSalary = 20'000'000;
            profile.entitledToHousing = false;
            profile.entitledToFood = false;
            const std::optional<WriteOutcome> saved = await(PayrollService::saveEmployeeProfile(profile));
            if (!saved || !saved->isStored()) fault(QStringLiteral("employee"));
        }
        PayrollRates rates = PayrollService::defaultRatesFor(1403);
        rates.minimumWage = 10'000'000;
        rates.taxBrackets = {TaxBracket{10'000'000.0, 0}, TaxBracket{std::nullopt, 0.1}};
        rates.confirmed = true;
        if (!await(PayrollService::savePayrollRates(rates)).isStored()) fault(QStringLiteral("payroll rates"));
        for (const int month : {5, 6}) {
            // The salaried one is on month 6 alone, with nothing paid.
            std::vector<EmployeeProfile> staff;
            for (const EmployeeProfile& profile : PayrollService::payrollEmployees())
                if (profile.personTag == m_employee || (month == 6 && profile.personTag == m_salaried))
                    staff.push_back(profile);
            PayrollChange change = await(PayrollService::savePayrollRun(PayrollService::buildPayrollRun(
                staff, std::nullopt, {}, month, PayrollService::ratesForYear(1403), 1403)));
            if (!change.isDone()) {
                fault(QStringLiteral("payroll month"));
                return;
            }
            const PayrollRun stored = *change.run;
            for (const Payslip& slip : stored.payslips) {
                if (slip.personTag != m_employee) continue;
                change = await(PayrollService::postPayrollPayment(QStringLiteral("1403/0%1/30").arg(month),
                                                                  PayrollPaymentKind::salary, *change.run, banks.at(0),
                                                                  slip.netPay(), slip.personTag, slip.personName));
                if (!change.isDone()) fault(QStringLiteral("salary"));
            }
        }
    }
};

} // namespace SeededBooks
