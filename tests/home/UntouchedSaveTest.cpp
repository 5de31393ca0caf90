// An untouched save changes nothing: every form that edits a stored record is
// opened on each record of seeded books and saved without a change, and every
// section of the books holds the same JSON afterwards (the report figures are
// worked out from nothing else). An untouched form does not claim to hold
// unsaved work either.
//
// The books are the page walk's, with what other work leaves behind added
// through the services: a production run and a reversed one, a VAT payment, a
// transfer between accounts, a warehouse transfer, a payroll month approved
// with salaries still unpaid beside the paid one, and invoices of every kind
// made by the program's own save. Every invoice editor (sale, purchase, their
// returns, fast invoices, pre-invoices) opens each of those and saves it, and
// the settings page saves its details.
#include "HomeTestSupport.h"
#include "SweepBooks.h"
#include "support/SeededBooks.h"

#include "accounting/ui/AccBuySellTable.h"
#include "accounts/AccountConfig.h"
#include "accounts/ui/NewAccount.h"
#include "expenses/ui/NewExpence.h"
#include "auth/AccountService.h"
#include "core/ControllerRegistry.h"
#include "core/JsonFields.h"
#include "expenses/ExpenceSaving.h"
#include "fastinvoices/ui/FastBuySellTable.h"
#include "inventory/WarehouseService.h"
#include "payroll/ui/EmployeeDialog.h"
#include "payroll/ui/PayrollRatesPage.h"
#include "payroll/ui/PayrollRunPage.h"
#include "persons/ui/Newperson.h"
#include "platform/testing/FakeClock.h"
#include "production/ProductionReversal.h"
#include "production/ProductionRunner.h"
#include "production/ui/CostMethod.h"
#include "products/ui/Newproduct.h"
#include "settings/Setting.h"
#include "tax/TaxService.h"
#include "vouchers/VoucherList.h"
#include "vouchers/ui/NewTransfer.h"
#include "widgets/UnsavedWork.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace HomeTest;

namespace {

// Every stored key of every section, as its JSON text.
std::map<QString, std::string> untouchedBooksContent() {
    std::map<QString, std::string> content;
    DataController* controllers[] = {&Database::mainCTRL(),       &Database::sellCTRL(),
                                     &Database::buyCTRL(),        &Database::personCTRL(),
                                     &Database::productCTRL(),    &Database::transferCTRL(),
                                     &Database::productionCTRL(), &Database::expenceCTRL(),
                                     &Database::bankCTRL(),       &Database::sandoghCTRL(),
                                     &Database::usersCTRL(),      &Database::payrollCTRL()};
    for (DataController* controller : controllers)
        for (const DataController::Key& key : controller->storedKeys())
            content[controller->section() + QLatin1Char('/') + key.name] = controller->get(key.name).dump();
    return content;
}

// The keys whose JSON differs, each with both texts cut short.
QString untouchedChangedKeys(const std::map<QString, std::string>& before, const std::map<QString, std::string>& after) {
    QStringList changed;
    for (const auto& [key, text] : after) {
        const auto was = before.find(key);
        if (was != before.end() && was->second == text) continue;
        const std::string old = was == before.end() ? std::string("(none)") : was->second;
        // Where the two texts part.
        std::size_t at = 0;
        while (at < old.size() && at < text.size() && old[at] == text[at]) ++at;
        const std::size_t from = at > 80 ? at - 80 : 0;
        changed << key + QStringLiteral(":\n    was …") + QString::fromStdString(old.substr(from, 240)) +
                       QStringLiteral("\n    now …") + QString::fromStdString(text.substr(from, 240));
    }
    return changed.join(u'\n');
}

struct UntouchedShortage final : ShortageQuestion {
    QCoro::Task<bool> confirmShortage() override { co_return true; }
};

// What other work leaves in the books, each through its service.
void seedUntouchedStates() {
    AccountConfig::outflowPrompt() = [](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
        co_return true;
    };
    // The walk's expenses are written as a list: their payments, as the
    // expense service posts them.
    for (const char* tag : {"EXP_1", "EXP_2"}) {
        const std::optional<Json> expense = ExpenceSaving::expenceByTag(QString::fromLatin1(tag));
        QVERIFY(expense);
        QVERIFY(await(AccountConfig::postAccountMovement(
            JsonFields::textOf(*expense, "Date"), QStringLiteral("حمل و نقل - تاکسی"), JsonFields::textOf(*expense, "SourceTag"),
            QStringLiteral("expense"), -JsonFields::numberOf(*expense, "Amount"), Json::object(), QString::fromLatin1(tag))));
    }
    UntouchedShortage answer;
    QString reversed;
    for (const char* times : {"2", "1"}) {
        ProductionRunner run;
        run.costMethodTag = QStringLiteral("PRO_1");
        run.outputProductTag = QStringLiteral("PRD_3");
        run.multiplierText = QString::fromLatin1(times);
        run.date = QStringLiteral("1404/12/03");
        run.materialsWarehouse = QString();
        run.outputWarehouse = QString();
        run.shortageQuestion = &answer;
        const ProduceResult made = await(run._produce());
        QVERIFY2(made.succeeded(), qPrintable(made.message));
        reversed = made.runTag;
    }
    QVERIFY(await(reverseProductionRun(reversed)).isStored());

    const std::optional<WriteOutcome> vat = await(TaxService::postVatPayment(
        QStringLiteral("1404/12/04"), QStringLiteral("مالیات"), QStringLiteral("1404/Q3"), QStringLiteral("BNK_1"), 900));
    QVERIFY(vat && vat->isStored());
    QVERIFY(await(AccountConfig::postAccountTransfer(QStringLiteral("1404/12/04"), QStringLiteral("BNK_1"),
                                                     QStringLiteral("انتقال"), QStringLiteral("CSH_1"), 5000)));

    QVERIFY(await(WarehouseService::saveWarehouse(
                      Json::object({{"Tag", "WH2"}, {"Name", "انبار دوم"}, {"ID", 2}, {"IsActive", true}})))
                .isStored());
    WarehouseService::TransferFields moved;
    moved.date = QStringLiteral("1404/12/04");
    moved.fromTag = QStringLiteral("WHS_CENTRAL");
    moved.toTag = QStringLiteral("WH2");
    moved.lines.push_back({QStringLiteral("LN_1"), QStringLiteral("PRD_1"), QStringLiteral("کالا PRD_1"),
                           QStringLiteral("3")});
    QVERIFY(await(WarehouseService::saveTransfer(WarehouseService::transferRecord(std::nullopt, moved))).isStored());

    // The month after the paid one: approved by one salary, the other unpaid.
    const PayrollRun built = PayrollService::buildPayrollRun(PayrollService::payrollEmployees(), std::nullopt, {},
                                                             kSweepPaidRunMonth + 1,
                                                             PayrollService::ratesForYear(kSweepPaidRunYear),
                                                             kSweepPaidRunYear);
    const PayrollChange saved = await(PayrollService::savePayrollRun(built));
    QVERIFY(saved.isDone());
    const Payslip& first = saved.run->payslips.front();
    const PayrollChange paid = await(PayrollService::postPayrollPayment(
        QStringLiteral("1404/12/05"), PayrollPaymentKind::salary, *saved.run, QStringLiteral("BNK_1"),
        first.netPay(), first.personTag, first.personName));
    QVERIFY(paid.isDone());
    QCOMPARE(paid.run->status, PayrollRunStatus::approved);

    // Besides the walk's invoices (written as lists), two of every kind made
    // by the program's own save path.
    SeededBooks::Maker maker(7);
    maker.persons = {QStringLiteral("PRS_1"), QStringLiteral("PRS_3")};
    maker.products = {QStringLiteral("PRD_1"), QStringLiteral("PRD_2")};
    maker.warehouses = {QStringLiteral("WH2")};
    using Kind = std::pair<const char*, const char*>;
    for (const auto& [mode, key] : {Kind{"AccSell", "AccSellFactorsList"}, Kind{"AccBuy", "AccBuyFactorsList"},
                                    Kind{"AccSellReturn", "AccSellReturnFactorsList"},
                                    Kind{"AccBuyReturn", "AccBuyReturnFactorsList"}, Kind{"Sell", "FastSellFactorsList"},
                                    Kind{"Buy", "FastBuyFactorsList"}, Kind{"PreSell", "PreSellFactorsList"},
                                    Kind{"PreBuy", "PreBuyFactorsList"}})
        for (int n = 0; n < 2; ++n) maker.invoice(QString::fromLatin1(mode), QString::fromLatin1(key));
    QVERIFY2(maker.faults.isEmpty(), qPrintable(maker.faults.join(u'\n')));
    QCOMPARE(maker.invoiceTags.size(), 16);
    AccountConfig::outflowPrompt() = nullptr;
}

// One record opened in its form, and the form's save (by default the one
// the exit question uses).
struct UntouchedForm {
    QString what;
    std::function<QWidget*()> make;
    std::function<QCoro::Task<void>(QWidget*)> save = nullptr;
};

template <typename Form> std::function<QCoro::Task<void>(QWidget*)> untouchedSaveOf() {
    return [](QWidget* page) -> QCoro::Task<void> {
        QCoro::Task<void> saving = static_cast<Form*>(page)->save();
        co_await std::move(saving);
    };
}

QList<UntouchedForm> untouchedListed(const char* area, DataController& controller, const char* key,
                     const std::function<QWidget*(const Json& record, int index)>& make,
                     std::function<QCoro::Task<void>(QWidget*)> save = nullptr) {
    QList<UntouchedForm> opened;
    const Json list = controller.get(QString::fromLatin1(key));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json record = list[i];
        const std::string tag = record.value("Tag", record.value("voucherTag", std::string()));
        opened.append({QString::fromLatin1(area) + QLatin1Char(' ') + QString::fromStdString(tag),
                       [make, record, i] { return make(record, int(i)); }, save});
    }
    return opened;
}

// Stands in for the invoice workspace: the editor's wish to close is let be.
struct UntouchedInvoiceHost final : AccInvoiceHost {
    // The editor's last word on unsaved changes.
    bool dirty = false;
    void requestLeave(Leave) override {}
    void unsavedChanged(bool now) override { dirty = now; }
    void titleChanged(const QString&) override {}
    void exportPdf() override {}
};
bool untouchedInvoiceDirty = false;
// The editor did not open.
QString untouchedInvoiceMissed;
UntouchedInvoiceHost& untouchedInvoiceHost() {
    static UntouchedInvoiceHost host;
    return host;
}

// The editor opened on the stored invoice, then its own Ctrl+S, pressed as
// the window system delivers it. (Untouched, the invoice is clean: the key,
// the narrow face's save button and the leave question all leave it be.)
QCoro::Task<void> untouchedInvoiceSave(QWidget* page) {
    auto* editor = static_cast<InvoiceEditorPage*>(page);
    QPointer<InvoiceEditorPage> held(editor);
    QCoro::Task<void> opening = editor->whenOpen();
    co_await std::move(opening);
    if (!held || !held->isOpen()) {
        untouchedInvoiceMissed = QStringLiteral("the editor did not open");
        co_return;
    }
    QCoreApplication::processEvents();
    if (untouchedInvoiceHost().dirty || (held->controller() && held->controller()->dirty()))
        untouchedInvoiceDirty = true;
    QWidget* target = QApplication::focusWidget() && editor->isAncestorOf(QApplication::focusWidget())
                          ? QApplication::focusWidget()
                          : editor;
    QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
    QTest::qWait(50);
}

QList<UntouchedForm> untouchedInvoices(const QString& mode, const char* key, bool accounting) {
    const bool sells = mode.contains(QLatin1String("Sell"));
    DataController& section = sells ? static_cast<DataController&>(Database::sellCTRL()) : Database::buyCTRL();
    return untouchedListed(
        sells ? "sell-side invoice" : "buy-side invoice", section, key,
        [mode, accounting](const Json& record, int) -> QWidget* {
            if (accounting) {
                AccBuySellTable in;
                in.isEdit = true;
                in.data = std::make_shared<Json>(record);
                in.mode = mode;
                return new AccBuySellTableState(std::move(in), &untouchedInvoiceHost());
            }
            FastBuySellTable in;
            in.isEdit = true;
            in.data = std::make_shared<Json>(record);
            in.mode = mode;
            return new FastBuySellTableState(std::move(in), &untouchedInvoiceHost());
        },
        untouchedInvoiceSave);
}

QList<UntouchedForm> untouchedForms() {
    QList<UntouchedForm> forms;
    forms << untouchedListed("product", Database::productCTRL(), "ProductsList",
                    [](const Json& record, int) { return new Newproduct(record); });
    forms << untouchedListed("person", Database::personCTRL(), "PersonsList",
                    [](const Json& record, int) { return new Newperson(record); });
    for (const char* direction : {"Receipt", "Payment"})
        forms << untouchedListed(direction, Database::transferCTRL(),
                        QLatin1String(direction) == QLatin1String("Receipt") ? "ReceiptList" : "PaymentList",
                        [direction](const Json& record, int index) {
                            return new NewTransfer(QString::fromLatin1(direction),
                                                   _VoucherViewModel::fromRecord(record, index));
                        });
    forms << untouchedListed(
        "bank account", Database::bankCTRL(), "BanksList",
        [](const Json& record, int) { return new NewAccount(AccountConfig::banks(), record); },
        untouchedSaveOf<NewAccount>());
    forms << untouchedListed(
        "cash box", Database::sandoghCTRL(), "SandoghList",
        [](const Json& record, int) { return new NewAccount(AccountConfig::sandogh(), record); },
        untouchedSaveOf<NewAccount>());
    forms << untouchedListed("expense", Database::expenceCTRL(), "ExpencesList",
                             [](const Json& record, int) { return new NewExpence(record); },
                             untouchedSaveOf<NewExpence>());
    forms << untouchedListed("recipe", Database::productionCTRL(), "MasterList",
                    [](const Json& record, int) { return new CostMethod(true, record); });
    for (const EmployeeProfile& profile : PayrollService::payrollEmployees(false))
        forms.append({QStringLiteral("employee ") + profile.personTag,
                      [profile] { return new _EmployeeDialog(profile, false); },
                      [](QWidget* page) -> QCoro::Task<void> {
                          QCoro::Task<void> saving = static_cast<_EmployeeDialog*>(page)->_save();
                          co_await std::move(saving);
                      }});
    for (const PayrollRun& run : PayrollService::payrollRuns())
        forms.append({QStringLiteral("payroll run %1/%2").arg(run.year).arg(run.month),
                      [year = run.year, month = run.month] { return new PayrollRunPage(year, month); }});
    for (const int year : PayrollService::yearsWithRates())
        forms.append({QStringLiteral("payroll rates %1").arg(year), [year] { return new PayrollRatesPage(year); }});
    const struct {
        const char* mode;
        const char* key;
        bool accounting;
    } invoiceKinds[] = {{"AccSell", "AccSellFactorsList", true},       {"AccBuy", "AccBuyFactorsList", true},
                        {"AccSellReturn", "AccSellReturnFactorsList", true},
                        {"AccBuyReturn", "AccBuyReturnFactorsList", true}, {"Sell", "FastSellFactorsList", false},
                        {"Buy", "FastBuyFactorsList", false},            {"PreSell", "PreSellFactorsList", false},
                        {"PreBuy", "PreBuyFactorsList", false}};
    for (const auto& kind : invoiceKinds)
        forms << untouchedInvoices(QString::fromLatin1(kind.mode), kind.key, kind.accounting);
    forms.append({QStringLiteral("settings"), [] { return new Setting; }, [](QWidget* page) -> QCoro::Task<void> {
                      auto* settings = static_cast<Setting*>(page);
                      QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
                      for (int i = 0; i < 500 && settings->isSaving(); ++i) QTest::qWait(10);
                      co_return;
                  }});
    return forms;
}

} // namespace

class UntouchedSaveTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void anUntouchedSaveChangesNothing();

  private:
    std::unique_ptr<SweepBooksRun> run_;
};

void UntouchedSaveTest::initTestCase() {
    run_ = std::make_unique<SweepBooksRun>();
    run_->open();
    seedSweepBooks();
    if (QTest::currentTestFailed()) return;
    seedUntouchedStates();
}

void UntouchedSaveTest::cleanupTestCase() {
    closeWalkedBooks();
    run_.reset();
}

void UntouchedSaveTest::anUntouchedSaveChangesNothing() {
    Window w;
    // The clock moves on, so a save that stamps its time would show.
    run_->clock.advanceMillis(3'600'000);
    QStringList faults;
    const QList<UntouchedForm> forms = untouchedForms();
    QVERIFY(forms.size() > 20);
    for (const UntouchedForm& form : forms) {
        const std::map<QString, std::string> before = untouchedBooksContent();
        untouchedInvoiceHost().dirty = false;
        untouchedInvoiceDirty = false;
        untouchedInvoiceMissed.clear();
        QWidget* page = form.make();
        w.nav->push(page);
        QCoreApplication::processEvents();
        UnsavedWork* work = UnsavedWork::of(page);
        QVERIFY2(work || form.save, qPrintable(form.what));
        const QStringList unsaved = work ? work->unsavedItems() : QStringList();
        if (!unsaved.isEmpty())
            faults << form.what + QStringLiteral(": opened untouched, it says it holds unsaved ") + unsaved.join(u',');
        // A question the save asks is a fault: it is dismissed as it opens.
        QTimer answerer;
        answerer.setInterval(10);
        QObject::connect(&answerer, &QTimer::timeout, [&faults, &form] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<AppDialogWindow*>(top); dialog && dialog->isVisible()) {
                    faults << form.what + QStringLiteral(": the save asked a question");
                    dialog->finish(std::nullopt);
                }
        });
        answerer.start();
        if (form.save)
            await(form.save(page));
        else
            await(work->saveUnsaved());
        QTest::qWait(20);
        answerer.stop();
        if (!untouchedInvoiceMissed.isEmpty()) faults << form.what + QStringLiteral(": ") + untouchedInvoiceMissed;
        if (untouchedInvoiceDirty)
            faults << form.what + QStringLiteral(": opened untouched, the editor says it holds unsaved changes");
        w.nav->popToFirst();
        QCoreApplication::processEvents();
        // A closed invoice editor settles its stock and numbers after it goes.
        for (int i = 0; i < 500 && AccEditorClosings::instance().pending > 0; ++i) QTest::qWait(10);
        const QString changed = untouchedChangedKeys(before, untouchedBooksContent());
        if (!changed.isEmpty()) faults << form.what + QStringLiteral(" saved untouched changed:\n  ") + changed;
    }
    // Each in full on the error stream; the failure names them (its text is cut short).
    QStringList firstLines;
    for (const QString& fault : std::as_const(faults)) {
        std::fprintf(stderr, "untouched save: %s\n", qPrintable(fault));
        firstLines << fault.section(QLatin1Char('\n'), 0, 0);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(firstLines.join(u'\n')));
}

QTEST_MAIN(UntouchedSaveTest)
#include "UntouchedSaveTest.moc"
