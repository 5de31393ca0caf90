// A seeded random run of everyday operations over real books in a temporary
// folder, with writes failing at random points: invoices with their vouchers
// and returns, cheque actions, vouchers saved and deleted on the form,
// expenses saved and deleted, invoices deleted. After every step the books
// agree with themselves, and so do the books read again from the folder.
// TOVINEL_SWEEP_SEED=<n> [TOVINEL_SWEEP_STEPS=<m>] repeats one seed;
// TOVINEL_SWEEP_FAULTS=0 keeps every write working (see sweep()).
#include "accounting/InvoiceDeletion.h"
#include "accounting/InvoiceVouchers.h"
#include "core/DecimalMath.h"
#include "core/ProductHelpers.h"
#include "expenses/ExpenceCatalogue.h"
#include "expenses/ExpenceRecords.h"
#include "expenses/ExpenceSaving.h"
#include "invoice/InvoiceController.h"
#include "invoice/InvoiceManager.h"
#include "invoice/ReceiptEntry.h"
#include "platform/testing/FaultyFileSystem.h"
#include "products/ProductRecord.h"
#include "vouchers/CheckEngine.h"
#include "vouchers/VoucherBooksFixture.h"

#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {


const char* const kSweepAccounts[] = {"BNK_1", "CSH_A", "CSH_B"};
const char* const kSweepProducts[] = {"PRD_1", "PRD_2", "PRD_3"};

std::string sweepText(const QString& text) { return text.toStdString(); }

// The side's invoices a voucher of the direction can settle.
std::vector<QString> sweepModesOfSide(const QString& direction) {
    if (direction == QLatin1String("Receipt")) return {QStringLiteral("AccSell"), QStringLiteral("AccBuyReturn")};
    return {QStringLiteral("AccBuy"), QStringLiteral("AccSellReturn")};
}
// Where an invoice of the mode keeps what its vouchers paid.
const char* sweepPaidField(const QString& mode) {
    return mode == QLatin1String("AccSell") || mode == QLatin1String("AccBuyReturn") ? "ReceiveValue" : "PayValue";
}
const std::vector<QString>& sweepInvoiceModes() {
    static const std::vector<QString> modes = {QStringLiteral("AccSell"), QStringLiteral("AccBuy"),
                                               QStringLiteral("AccSellReturn"), QStringLiteral("AccBuyReturn")};
    return modes;
}

// Every disagreement of the books with themselves, one line each.
std::vector<std::string> sweepProblems() {
    std::vector<std::string> problems;
    auto problem = [&problems](const std::string& line) { problems.push_back(line); };

    std::map<QString, Json> vouchers; // voucherTag -> record (with its direction)
    for (const char* direction : {"Receipt", "Payment"})
        for (const Json& v : Vouchers::listOf(QString::fromLatin1(direction))) {
            Json copy = v;
            copy["_direction"] = direction;
            const QString tag = JsonFields::textOf(v, "voucherTag");
            if (vouchers.count(tag)) problem("voucher " + sweepText(tag) + " twice");
            vouchers[tag] = copy;
        }
    std::set<QString> expenses;
    for (const Json& e : Database::expenceCTRL().get(ExpenceRecords::kListKey)) expenses.insert(JsonFields::textOf(e, "Tag"));

    // Accounts: "Balance" is the opening plus the movements; every movement
    // belongs to a voucher, a cheque's return or an expense still there.
    std::map<QString, std::multiset<QString>> refsOn;
    for (const Json& account : AccountConfig::allAccounts()) {
        const QString tag = JsonFields::textOf(account, "Tag");
        // The seeded records have no cache yet; every change writes one.
        if (account.contains("Balance") && JsonFields::numberOf(account, "Balance") != AccountConfig::accountBalance(account))
            problem("account " + sweepText(tag) + " Balance " + std::to_string(JsonFields::numberOf(account, "Balance")) +
                    " but opening plus movements " + std::to_string(AccountConfig::accountBalance(account)));
        for (const Json& move : account.value("Movements", Json::array())) {
            QString ref = JsonFields::textOf(move, "RefTag");
            refsOn[tag].insert(ref);
            if (ref.endsWith(QLatin1String("#return"))) ref.chop(7);
            if (!vouchers.count(ref) && !expenses.count(ref))
                problem("account " + sweepText(tag) + " movement of missing " + sweepText(ref));
        }
    }
    // Vouchers: the money they moved is on their accounts once.
    for (const auto& [tag, v] : vouchers) {
        const QString account = JsonFields::textOf(v, "accountTag");
        if (!account.isEmpty() && Vouchers::amountOf(v) > 0 && refsOn[account].count(tag) != 1)
            problem("voucher " + sweepText(tag) + " has " + std::to_string(refsOn[account].count(tag)) +
                    " movements on " + sweepText(account));
        const QString status = JsonFields::textOf(v, "checkStatus");
        if (status == QLatin1String("cleared") || status == QLatin1String("bounced")) {
            const QString on = JsonFields::textOf(v, "checkAccountTag");
            if (refsOn[on].count(tag) != 1) problem("cheque " + sweepText(tag) + " cleared without its movement");
            if ((status == QLatin1String("bounced")) != (refsOn[on].count(tag + QStringLiteral("#return")) == 1))
                problem("cheque " + sweepText(tag) + " return movement does not follow its status");
        }
        const QString endorsement = JsonFields::textOf(v, "endorsePaymentTag");
        if (!endorsement.isEmpty() && !vouchers.count(endorsement))
            problem("cheque " + sweepText(tag) + " endorsed by missing payment " + sweepText(endorsement));
    }
    // Expenses: each with its one payment.
    for (const Json& e : Database::expenceCTRL().get(ExpenceRecords::kListKey)) {
        const QString tag = JsonFields::textOf(e, "Tag");
        if (refsOn[JsonFields::textOf(e, "SourceTag")].count(tag) != 1)
            problem("expense " + sweepText(tag) + " without its one payment on " + sweepText(JsonFields::textOf(e, "SourceTag")));
    }

    // Invoices: their copies match the linked vouchers one to one, and the
    // paid amount follows them; every row has its stock entry.
    struct SavedRow {
        QString mode, invoiceTag;
        Json row;
    };
    std::map<QString, SavedRow> rowsByTag;
    std::map<QString, QString> invoiceMode;
    for (const QString& mode : sweepInvoiceModes())
        for (const Json& invoice : Accounting::invoicesOf(mode).toJson()) {
            const QString tag = JsonFields::textOf(invoice, "Tag");
            invoiceMode[tag] = mode;
            std::vector<double> paid;
            std::set<QString> copies;
            for (const Json& copy : invoice.value("Vouchers", Json::array())) {
                const QString voucherTag = JsonFields::textOf(copy, "voucherTag");
                copies.insert(voucherTag);
                paid.push_back(Vouchers::amountOf(copy));
                const auto found = vouchers.find(voucherTag);
                if (found == vouchers.end()) {
                    problem("invoice " + sweepText(tag) + " copy of missing voucher " + sweepText(voucherTag));
                    continue;
                }
                if (JsonFields::textOf(found->second, "invoiceTag") != tag || !JsonFields::boolOf(found->second, "hasInvoice"))
                    problem("invoice " + sweepText(tag) + " copy of " + sweepText(voucherTag) + " linked elsewhere");
                if (ReceiptEntry::fromMap(found->second).price != ReceiptEntry::fromMap(copy).price)
                    problem("invoice " + sweepText(tag) + " copy of " + sweepText(voucherTag) + " price " +
                            sweepText(ReceiptEntry::fromMap(copy).price) + " but voucher " +
                            sweepText(ReceiptEntry::fromMap(found->second).price));
            }
            for (const auto& [voucherTag, v] : vouchers)
                if (JsonFields::boolOf(v, "hasInvoice") && JsonFields::textOf(v, "invoiceTag") == tag && !copies.count(voucherTag))
                    problem("voucher " + sweepText(voucherTag) + " linked to " + sweepText(tag) + " without a copy there");
            const double paidField = JsonFields::numberOf(invoice, sweepPaidField(mode));
            const double remaining = JsonFields::numberOf(invoice, "RemainingValue");
            if (paidField != DecimalMath::decTotal(paid) ||
                remaining != DecimalMath::decSubtract(JsonFields::numberOf(invoice, "FinalValue"), paidField))
                problem("invoice " + sweepText(tag) + " paid " + std::to_string(paidField) + " remaining " +
                        std::to_string(remaining) + " but its copies " + std::to_string(DecimalMath::decTotal(paid)));
            for (const Json& row : invoice.value("Items", Json::array())) rowsByTag[JsonFields::textOf(row, "Tag")] = {mode, tag, row};
        }
    // Vouchers linked to an invoice of their side that is gone.
    for (const auto& [tag, v] : vouchers) {
        if (!JsonFields::boolOf(v, "hasInvoice")) continue;
        const QString invoiceTag = JsonFields::textOf(v, "invoiceTag");
        bool found = false;
        for (const QString& mode : sweepModesOfSide(JsonFields::textOf(v, "_direction")))
            found = found || (invoiceMode.count(invoiceTag) && invoiceMode[invoiceTag] == mode);
        if (!found) problem("voucher " + sweepText(tag) + " linked to missing invoice " + sweepText(invoiceTag));
    }

    // Stock: the base plus the entries, each entry a saved row of this product.
    std::set<QString> rowsWithEntry;
    for (const Json& product : Database::productCTRL().get("ProductsList")) {
        const QString tag = JsonFields::textOf(product, "Tag");
        const Json& entries = product.contains("Exchange") ? product["Exchange"] : Json::array();
        const Decimal expected = Database::productBase(product) + Database::exchangeNetDec(entries);
        if (Database::quantityDec(product.value("Stock", Json(0))) != expected)
            problem("product " + sweepText(tag) + " Stock " + std::to_string(JsonFields::numberOf(product, "Stock")) +
                    " but base plus entries " + std::to_string(expected.toDouble()));
        for (const Json& entry : entries) {
            const QString rowTag = JsonFields::textOf(entry, "linkedTag");
            const auto row = rowsByTag.find(rowTag);
            if (row == rowsByTag.end() || JsonFields::textOf(entry, "invoiceTag") != row->second.invoiceTag ||
                JsonFields::textOf(row->second.row, "ProductTag") != tag || JsonFields::textOf(entry, "mode") != row->second.mode) {
                problem("product " + sweepText(tag) + " entry of missing row " + sweepText(rowTag) + " of " +
                        sweepText(JsonFields::textOf(entry, "invoiceTag")));
                continue;
            }
            if (!rowsWithEntry.insert(rowTag).second) problem("row " + sweepText(rowTag) + " has two entries");
            if (JsonFields::numberOf(entry, "quantity") != JsonFields::numberOf(row->second.row, "Quantity"))
                problem("row " + sweepText(rowTag) + " entry quantity differs from the row");
        }
    }
    for (const auto& [rowTag, row] : rowsByTag)
        if (!rowsWithEntry.count(rowTag)) problem("row " + sweepText(rowTag) + " of " + sweepText(row.invoiceTag) + " without its stock entry");
    return problems;
}

// The lists the books hold, to compare memory with what was stored.
std::map<std::string, Json> sweepSnapshot() {
    std::map<std::string, Json> lists;
    lists["ReceiptList"] = Vouchers::listOf(QStringLiteral("Receipt"));
    lists["PaymentList"] = Vouchers::listOf(QStringLiteral("Payment"));
    lists["ExpencesList"] = Database::expenceCTRL().get(ExpenceRecords::kListKey);
    lists["ProductsList"] = Database::productCTRL().get("ProductsList");
    lists["Accounts"] = AccountConfig::allAccounts();
    for (const QString& mode : sweepInvoiceModes()) lists[sweepText(mode)] = Accounting::invoicesOf(mode).toJson();
    return lists;
}

class BooksRandomSweepTest : public VoucherBooks, public ::testing::WithParamInterface<unsigned> {
  protected:
    std::unique_ptr<FaultyFileSystem> faulty;
    std::mt19937 rng;
    std::string lastOp;
    std::vector<std::string> history;
    int invoiceNumber = 0;
    QString category, item;

    void SetUp() override {
        // Before the books open: it wraps the journal files opened after it.
        faulty = std::make_unique<FaultyFileSystem>();
        VoucherBooks::SetUp();
        BooksStore::retryDelayMs = 50;
        AccountConfig::outflowPrompt() = [](std::vector<AccountConfig::OutflowWarning>) -> QCoro::Task<bool> {
            co_return true;
        };
        Json products = Json::array();
        for (const char* tag : kSweepProducts)
            products.push_back(ProductRecord::newProduct(QString::fromLatin1(tag), clock.nowMillis(),
                                                         Json::object({{"Name", tag}, {"BaseStock", 20.0}, {"TrackStock", true}})));
        setList(Database::productCTRL(), "ProductsList", products);
        category = await(ExpenceCatalogue::addCategory(QStringLiteral("حمل و نقل")));
        item = await(ExpenceCatalogue::addItem(category, QStringLiteral("تاکسی")));
    }
    void TearDown() override {
        faulty->heal();
        VoucherBooks::TearDown();
        faulty.reset();
    }

    int pick(int n) { return int(rng() % unsigned(n)); }
    bool chance(int percent) { return pick(100) < percent; }
    QString anyAccount() { return QString::fromLatin1(kSweepAccounts[pick(3)]); }

    // The same books, read again from the folder.
    void reopen() {
        await(StorageService::flush());
        forgetRun();
        registerControllers();
        await(Database::databaseInit(kPhone));
    }

    // ---- Invoices, as the editor saves them ------------------------------

    static DataController& sectionOf(const QString& mode) {
        return Accounting::controllerOf(Accounting::invoiceListOf(mode));
    }
    // The editor's save: the list and the rows' stock entries in one group.
    static bool storeInvoice(const QString& mode, const Json& record, std::string* why = nullptr) {
        DataController& section = sectionOf(mode);
        const QString key = Accounting::invoiceListOf(mode).key;
        const QString tag = JsonFields::textOf(record, "Tag");
        Json list = section.get(key);
        bool replaced = false;
        for (Json& entry : list)
            if (JsonFields::textOf(entry, "Tag") == tag) {
                entry = record;
                replaced = true;
            }
        if (!replaced) list.push_back(record);
        std::function<QCoro::Task<WriteOutcome>()> work = [&section, key, list, record, tag,
                                                             mode]() -> QCoro::Task<WriteOutcome> {
            WriteOutcome outcome = co_await section.write(key, list);
            if (outcome.isStored() || outcome.status == WriteOutcome::Status::queued)
                co_await InvoiceController::reconcileFactorExchanges(record, tag, mode);
            co_return outcome;
        };
        try {
            const WriteOutcome outcome = await(StorageService::batch<WriteOutcome>(std::move(work)));
            if (why) *why = "status " + std::to_string(int(outcome.status)) + " " + sweepText(outcome.reason);
            if (outcome.status == WriteOutcome::Status::queued) {
                // As the editor: held for the group's end, then sent.
                await(StorageService::flush());
                return !section.store()->hasUnsaved();
            }
            return outcome.isStored();
        } catch (const std::exception& error) {
            if (why) *why = error.what();
            return false;
        }
    }
    static void recomputePaid(Json& invoice, const QString& mode) {
        std::vector<double> prices;
        for (const Json& copy : invoice["Vouchers"]) prices.push_back(Vouchers::amountOf(copy));
        const double paid = DecimalMath::decTotal(prices);
        invoice[sweepPaidField(mode)] = paid;
        invoice["RemainingValue"] = DecimalMath::decSubtract(JsonFields::numberOf(invoice, "FinalValue"), paid);
    }
    Json newInvoice(const QString& mode, Json rows) {
        Json invoice = Json::object();
        invoice["Tag"] = sweepText(Database::generateTag(tagPrefixForMode(mode)));
        invoice["ID"] = ++invoiceNumber;
        invoice["BuyerTag"] = "PRS_1";
        invoice["BuyerName"] = "رضا";
        invoice["FactorMoneyUnit"] = "IRT";
        invoice["CreateDate"] = clock.nowMillis();
        std::vector<double> finals;
        for (const Json& row : rows) finals.push_back(JsonFields::numberOf(row, "Final Price"));
        invoice["FinalValue"] = DecimalMath::decTotal(finals);
        invoice["Items"] = std::move(rows);
        invoice["Vouchers"] = Json::array();
        recomputePaid(invoice, mode);
        return invoice;
    }
    static Json invoiceRow(const char* product, double quantity, double price) {
        return Json::object({{"Tag", sweepText(Database::generateTag(TagPrefix::invoice))},
                             {"ProductTag", product},
                             {"Product", product},
                             {"Quantity", quantity},
                             {"Price", price},
                             {"Final Price", quantity * price}});
    }
    // A voucher entered on the editor: stored at once, then the invoice is
    // saved with its copy. A save that fails keeps the editor's edits, and
    // the user saves again once the books take writes.
    void saveWithVoucher(const QString& mode, Json invoice, bool withVoucher) {
        if (withVoucher) {
            Accounting::InvoiceLink link{mode, JsonFields::textOf(invoice, "Tag"), int(JsonFields::numberOf(invoice, "ID")),
                                         QStringLiteral("رضا"), QStringLiteral("PRS_1"), QStringLiteral("IRT")};
            Accounting::VoucherAnswer answer;
            const int kind = pick(4);
            answer.voucherType = kind == 3 ? QStringLiteral("Check") : kind == 2 ? QStringLiteral("Transfer") : QStringLiteral("Cash");
            answer.date = QStringLiteral("1404/12/10");
            answer.price = QString::number(1000 * (1 + pick(5)));
            if (kind == 3) {
                answer.bank = QStringLiteral("صادرات");
                answer.id = QStringLiteral("778899");
            } else if (kind == 2) {
                answer.accountTag = QStringLiteral("BNK_1");
            } else if (kind == 1) {
                answer.accountTag = anyAccount();
            }
            InvoiceManager numbers(Database::transferModeForFactor(mode), false);
            await(numbers.load());
            const Accounting::SubmitResult submitted = await(Accounting::_submitVoucher(link, answer, QString(), &numbers));
            if (submitted.result.ok && submitted.record) {
                invoice["Vouchers"].push_back(ReceiptEntry::fromMap(*submitted.record).toMap());
                recomputePaid(invoice, mode);
                lastOp += " +voucher " + sweepText(answer.voucherType);
            }
        }
        if (storeInvoice(mode, invoice)) return;
        lastOp += " (saved again)";
        faulty->heal();
        std::string why;
        EXPECT_TRUE(storeInvoice(mode, invoice, &why)) << lastOp << ": " << why;
    }

    void stepSale() {
        const QString mode = chance(60) ? QStringLiteral("AccSell") : QStringLiteral("AccBuy");
        lastOp = "new " + sweepText(mode);
        Json rows = Json::array();
        for (int i = 0, n = 1 + pick(2); i < n; ++i)
            rows.push_back(invoiceRow(kSweepProducts[pick(3)], 1 + pick(3), 1000 * (1 + pick(4))));
        saveWithVoucher(mode, newInvoice(mode, std::move(rows)), chance(75));
    }
    void stepReturn() {
        const QString source = chance(60) ? QStringLiteral("AccSell") : QStringLiteral("AccBuy");
        const QString mode = source + QStringLiteral("Return");
        const Json invoices = Accounting::invoicesOf(source).toJson();
        if (invoices.empty()) return stepSale();
        const Json original = invoices[std::size_t(pick(int(invoices.size())))];
        // What earlier returns left of each row.
        std::map<QString, double> returned;
        for (const Json& r : Accounting::invoicesOf(mode).toJson())
            for (const Json& row : r["Items"]) returned[JsonFields::textOf(row, "SourceItemTag")] += JsonFields::numberOf(row, "Quantity");
        Json rows = Json::array();
        for (const Json& row : original["Items"]) {
            if (JsonFields::numberOf(row, "Quantity") - returned[JsonFields::textOf(row, "Tag")] < 1) continue;
            Json back = invoiceRow("", 1, JsonFields::numberOf(row, "Price"));
            back["ProductTag"] = row["ProductTag"];
            back["Product"] = row["Product"];
            back["SourceItemTag"] = row["Tag"];
            rows.push_back(back);
            break;
        }
        if (rows.empty()) return stepSale();
        lastOp = "return " + sweepText(mode) + " of " + sweepText(JsonFields::textOf(original, "Tag"));
        Json invoice = newInvoice(mode, std::move(rows));
        invoice["OriginalInvoiceTag"] = original["Tag"];
        invoice["OriginalInvoiceID"] = original["ID"];
        saveWithVoucher(mode, std::move(invoice), chance(50));
    }
    void stepDeleteInvoice() {
        const QString mode = sweepInvoiceModes()[std::size_t(pick(4))];
        const Json invoices = Accounting::invoicesOf(mode).toJson();
        if (invoices.empty()) return stepSale();
        const QString tag = JsonFields::textOf(invoices[std::size_t(pick(int(invoices.size())))], "Tag");
        const bool withVouchers = chance(50);
        lastOp = "delete " + sweepText(mode) + " " + sweepText(tag) + (withVouchers ? " with vouchers" : " keeping vouchers");
        const Vouchers::Result result = await(Accounting::_executeFactorDelete(withVouchers, mode, tag));
        lastOp += result.ok ? " -> done" : " -> not done";
    }

    // ---- Cheques, vouchers, expenses ----------------------------------

    void stepCheque() {
        const Json cheques = CheckEngine::allChecks();
        if (cheques.empty()) return stepSale();
        const Json cheque = cheques[std::size_t(pick(int(cheques.size())))];
        const QString status = JsonFields::textOf(cheque, "checkStatus"), direction = JsonFields::textOf(cheque, "_direction");
        using Op = CheckEngine::Operation;
        std::vector<Op> can;
        for (Op op : {Op::clear, Op::endorse, Op::returnCheck, Op::voidCheck, Op::revertReturn, Op::revertEndorse})
            if (CheckEngine::allowed(op, status, direction)) can.push_back(op);
        if (can.empty()) return;
        const Op op = can[std::size_t(pick(int(can.size())))];
        const QString date = QStringLiteral("1404/12/20");
        lastOp = "cheque " + sweepText(JsonFields::textOf(cheque, "voucherTag")) + " (" + sweepText(status) + ") ";
        switch (op) {
        case Op::clear:
            lastOp += "clear";
            (void)await(CheckEngine::clearCheck(anyAccount(), cheque, date));
            break;
        case Op::endorse:
            lastOp += "endorse";
            (void)await(CheckEngine::endorseCheck(cheque, date, QStringLiteral("حسن"), QStringLiteral("PRS_2")));
            break;
        case Op::returnCheck:
            lastOp += "return";
            (void)await(CheckEngine::returnCheck(cheque, date));
            break;
        case Op::voidCheck:
            lastOp += "void";
            (void)await(CheckEngine::voidCheck(cheque));
            break;
        case Op::revertReturn:
            lastOp += "revert return";
            (void)await(CheckEngine::revertReturn(cheque));
            break;
        case Op::revertEndorse:
            lastOp += "revert endorse";
            (void)await(CheckEngine::revertEndorse(cheque));
            break;
        default: break;
        }
    }
    // All vouchers of both sides, with their direction.
    static std::vector<std::pair<QString, Json>> allVouchers() {
        std::vector<std::pair<QString, Json>> all;
        for (const char* direction : {"Receipt", "Payment"})
            for (const Json& v : Vouchers::listOf(QString::fromLatin1(direction)))
                all.emplace_back(QString::fromLatin1(direction), v);
        return all;
    }
    void stepVoucherForm() {
        const auto all = allVouchers();
        const bool edit = !all.empty() && chance(50);
        Vouchers::VoucherFields f;
        Vouchers::SaveRequest request;
        if (edit) {
            const auto& [direction, v] = all[std::size_t(pick(int(all.size())))];
            request.direction = direction;
            request.editingTag = JsonFields::textOf(v, "voucherTag");
            f.voucherType = JsonFields::textOf(v, "voucherType");
            f.date = JsonFields::textOf(v, "date");
            f.fromBank = JsonFields::textOf(v, "fromBank");
            f.bank = JsonFields::textOf(v, "bank");
            f.id = JsonFields::textOf(v, "id");
            f.note = JsonFields::textOf(v, "note");
            f.personName = JsonFields::textOf(v, "personName");
            f.personTag = JsonFields::textOf(v, "personTag");
            f.accountTag = JsonFields::textOf(v, "accountTag");
            f.accountName = JsonFields::textOf(v, "accountName");
            f.accountKind = JsonFields::textOf(v, "accountKind");
            lastOp = "form edit " + sweepText(request.editingTag);
        } else {
            request.direction = chance(50) ? QStringLiteral("Receipt") : QStringLiteral("Payment");
            f.voucherType = QStringLiteral("Cash");
            f.date = QStringLiteral("1404/12/01");
            f.personName = QStringLiteral("رضا");
            f.personTag = QStringLiteral("PRS_1");
            lastOp = "form new " + sweepText(request.direction);
        }
        // A cash or transfer voucher may move to another account.
        if (f.voucherType != QLatin1String("Check") && chance(50)) {
            f.accountTag = anyAccount();
            const Json account = accountOf(f.accountTag.toLatin1().constData());
            f.accountName = JsonFields::textOf(account, "Name");
            f.accountKind = f.accountTag.startsWith(QLatin1String("BNK")) ? QStringLiteral("bank") : QStringLiteral("cash");
        }
        f.price = QString::number(500 * (1 + pick(6)));
        request.fields = f;
        InvoiceManager numbers(request.direction, false);
        await(numbers.load());
        (void)await(Vouchers::saveVoucher(request, edit ? nullptr : &numbers));
    }
    void stepDeleteVoucher() {
        const auto all = allVouchers();
        if (all.empty()) return stepSale();
        const auto& [direction, v] = all[std::size_t(pick(int(all.size())))];
        lastOp = "delete voucher " + sweepText(JsonFields::textOf(v, "voucherTag"));
        (void)await(Vouchers::deleteVoucher(direction, JsonFields::textOf(v, "voucherTag")));
    }
    void stepExpense() {
        const Json& list = Database::expenceCTRL().get(ExpenceRecords::kListKey);
        if (!list.empty() && chance(35)) {
            const Json record = list[std::size_t(pick(int(list.size())))];
            lastOp = "delete expense " + sweepText(JsonFields::textOf(record, "Tag"));
            ExpenceSaving::Confirm yes = [](QString) -> QCoro::Task<bool> { co_return true; };
            lastOp += await(ExpenceSaving::deleteExpenceRecord(record, yes)) ? " -> deleted" : " -> not deleted";
            return;
        }
        ExpenceRecords::Form form;
        if (!list.empty() && chance(40)) form.editData = list[std::size_t(pick(int(list.size())))];
        form.categoryTag = category;
        form.itemTag = item;
        form.sourceTag = anyAccount();
        form.amountText = QString::number(100 * (1 + pick(9)));
        form.dateText = QStringLiteral("1405/01/10");
        form.noteText = QStringLiteral("کرایه");
        lastOp = (form.editData ? "edit expense " + sweepText(JsonFields::textOf(*form.editData, "Tag")) : std::string("new expense")) +
                 " on " + sweepText(form.sourceTag);
        const ExpenceSaving::SaveAnswer answer = await(ExpenceSaving::saveExpence(form));
        lastOp += answer.status == ExpenceSaving::SaveAnswer::Status::saved ? " -> saved" : " -> not saved";
    }

    void step() {
        const int roll = pick(100);
        if (roll < 25) stepSale();
        else if (roll < 37) stepReturn();
        else if (roll < 55) stepCheque();
        else if (roll < 67) stepVoucherForm();
        else if (roll < 75) stepDeleteVoucher();
        else if (roll < 89) stepExpense();
        else stepDeleteInvoice();
    }

    // One seeded run; false after the first disagreement.
    bool sweep(unsigned seed, int steps) {
        rng.seed(seed);
        for (int i = 1; i <= steps; ++i) {
            lastOp.clear();
            std::string fault;
            // TOVINEL_SWEEP_FAULTS=0 turns the failing writes off.
            const bool faults = qgetenv("TOVINEL_SWEEP_FAULTS") != "0";
            if (chance(40) && faults) {
                const int skip = pick(6);
                faulty->failWritesAfter(skip, 1);
                fault = " with a write failing after " + std::to_string(skip);
            }
            step();
            faulty->heal();
            std::ostringstream where;
            where << "seed " << seed << " step " << i << ": " << lastOp << fault;
            SCOPED_TRACE(where.str());
            history.push_back(where.str());
            if (!agree(where.str())) return false;
            if (i % 10 == 0) {
                const std::map<std::string, Json> before = sweepSnapshot();
                reopen();
                const std::map<std::string, Json> after = sweepSnapshot();
                for (const auto& [key, list] : before)
                    EXPECT_EQ(after.at(key), list) << key << " read again differs from memory";
                if (!agree(where.str() + " (reopened)")) return false;
            }
        }
        return true;
    }
    bool agree(const std::string& where) {
        const std::vector<std::string> problems = sweepProblems();
        for (const std::string& line : problems) ADD_FAILURE() << where << ": " << line;
        if (problems.empty() && !HasFailure()) return true;
        std::string steps;
        for (const std::string& line : history) steps += "  " + line + "\n";
        ADD_FAILURE() << "the steps so far:\n" << steps;
        return false;
    }
};

// The fixed seeds, or the one TOVINEL_SWEEP_SEED names.
std::vector<unsigned> sweepSeeds() {
    if (const QByteArray one = qgetenv("TOVINEL_SWEEP_SEED"); !one.isEmpty()) return {one.toUInt()};
    return {11, 2024, 90210};
}

TEST_P(BooksRandomSweepTest, SeededStepsWithFailingWritesKeepTheBooksWhole) {
    const QByteArray steps = qgetenv("TOVINEL_SWEEP_STEPS");
    sweep(GetParam(), steps.isEmpty() ? 40 : steps.toInt());
}

INSTANTIATE_TEST_SUITE_P(Seeds, BooksRandomSweepTest, ::testing::ValuesIn(sweepSeeds()));

} // namespace
