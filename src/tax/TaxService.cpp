#include "tax/TaxService.h"

#include "accounts/AccountConfig.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/MainController.h"
#include "core/Tags.h"
#include "core/Units.h"
#include "payroll/PayrollRun.h"
#include "platform/Clock.h"
#include "rates/CurrencyConverter.h"
#include "rates/ExchangeRates.h"
#include "storage/BooksStore.h"
#include "storage/Jalali.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const QString kPaymentsKey = QStringLiteral("VatPayments");

QString taxText(JsonView record, const char* key) {
    const JsonView value = record[key];
    if (!value.is_string()) return QString();
    const std::string_view text = value.text();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

double taxNumber(JsonView record, const char* key) {
    const JsonView value = record[key];
    if (!value.is_number()) return 0;
    const double number = value.get<double>();
    return std::isfinite(number) ? number : 0;
}

// An invoice's "ID" as text: a number in its decimal digits.
QString taxDocumentId(JsonView record) {
    const JsonView value = record["ID"];
    if (value.is_null()) return QString();
    if (value.is_string()) return taxText(record, "ID");
    if (value.is_number_integer() && !value.is_number_unsigned())
        return QString::number(value.get<std::int64_t>());
    if (value.is_number()) return QString::fromStdString(DecimalMath::decOf(value.get<double>()).toString());
    return QString::fromStdString(value.dump());
}

std::int64_t taxMoment(JsonView record, const char* key) {
    const JsonView value = record[key];
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    const double number = std::trunc(taxNumber(record, key));
    return std::fabs(number) < 9.0e18 ? static_cast<std::int64_t>(number) : 0;
}

// The payments, each converted once from its own currency.
std::vector<Decimal> convertedPayments(const std::vector<VatPayment>& payments,
                                       CurrencyConverter& converter) {
    std::vector<Decimal> converted;
    converted.reserve(payments.size());
    for (const VatPayment& payment : payments)
        converted.push_back(converter.dec(payment.amount, payment.currency));
    return converted;
}

std::optional<ReportPeriod> seasonPeriod(int year, int season) {
    if (!Jalali::isValidYear(year)) return std::nullopt;
    const auto [first, last] = TaxService::seasonRange(year, season);
    return ReportPeriod::ofDays(first, last);
}

std::vector<PayrollTaxMonth> payrollTaxMonths(JsonView runs, const ReportPeriod& period,
                                              CurrencyConverter& converter) {
    std::vector<PayrollRun> counted;
    for (const JsonView stored : runs) {
        std::optional<PayrollRun> run = PayrollRun::fromJson(stored);
        if (!run) {
            Database::logWarning(QStringLiteral("VAT report: payroll run left out, unreadable: ") +
                                 taxText(stored, "Tag"));
            continue;
        }
        if (run->year < 1 || !Jalali::isValidYear(run->year) || run->month < 1 || run->month > 12) continue;
        // A month counts when it begins inside the period.
        const QDateTime start = Jalali::startOfDay(JalaliDate{run->year, run->month, 1});
        if (!start.isValid() || !period.contains(start.toMSecsSinceEpoch())) continue;
        counted.push_back(std::move(*run));
    }
    std::stable_sort(counted.begin(), counted.end(), [](const PayrollRun& a, const PayrollRun& b) {
        return a.year * 100 + a.month < b.year * 100 + b.month;
    });
    std::vector<PayrollTaxMonth> months;
    for (const PayrollRun& run : counted) {
        const double withheld = run.totalTax();
        if (!(withheld > 0)) continue;
        const QString unit = Database::normalizeMoneyUnit(run.currency);
        PayrollTaxMonth month;
        month.label = run.periodLabel();
        month.withheld = converter.dec(withheld, unit).toDouble();
        month.paid = converter.dec(run.paidFor(PayrollPaymentKind::tax), unit).toDouble();
        months.push_back(std::move(month));
    }
    return months;
}

Decimal effectOf(const std::vector<VatDocument>& documents) {
    Decimal sum;
    for (const VatDocument& document : documents)
        sum = sum + DecimalMath::decOf(document.signedEffect());
    return sum;
}

Decimal totalOf(const std::vector<Decimal>& amounts) {
    Decimal sum;
    for (const Decimal& amount : amounts)
        sum = sum + amount;
    return sum;
}

// ---- writes ----

bool taxWriteTook(const WriteOutcome& outcome) {
    return outcome.isDone();
}

// Every store a payment writes to: the settings, the banks and the cash boxes.
bool paymentBooksRefuseWrites() {
    for (const DataController* controller : std::initializer_list<const DataController*>{
             &Database::mainCTRL(), &Database::bankCTRL(), &Database::sandoghCTRL()})
        if (controller->store() && StorageService::refusesWrites(controller->store())) return true;
    return false;
}

Json paymentsNow() {
    const Json& list = Database::mainCTRL().VatPayments();
    return list.is_array() ? list : Json::array();
}

// What memory shows of the payments after a group of writes was taken back:
// the store has its old value again; the settings follow it.
void showStoredPayments() {
    MainController& main = Database::mainCTRL();
    const Json* stored = main.store() ? main.store()->read(kPaymentsKey) : nullptr;
    main.setInMemory(kPaymentsKey, stored ? *stored : Json());
}

// An account as it compares for taking a payment's movement back: without
// that movement and without the cached balance and edit time.
Json accountWithout(const Json& account, const QString& refTag) {
    Json plain = account;
    if (!plain.is_object()) return plain;
    plain.erase("Balance");
    plain.erase("EditDate");
    if (plain.contains("Movements") && plain["Movements"].is_array()) {
        Json kept = Json::array();
        for (const Json& move : plain["Movements"])
            if (JsonFields::textOf(move, "RefTag") != refTag) kept.push_back(move);
        plain["Movements"] = std::move(kept);
    }
    return plain;
}

// Takes a payment's movement back: the account exactly as it was before,
// when nothing else changed it meanwhile; otherwise only the movement leaves.
QCoro::Task<void> takeBackMovement(Json accountBefore, QString accountTag, QString refTag) {
    const Json expected = accountWithout(accountBefore, refTag);
    bool restored = false;
    std::function<bool(Json&)> edit = [&restored, accountBefore = std::move(accountBefore), expected,
                                       refTag](Json& account) {
        restored = accountWithout(account, refTag) == expected;
        if (restored) account = accountBefore;
        return restored;
    };
    co_await AccountConfig::changeAccount(accountTag, std::move(edit));
    if (!restored) co_await AccountConfig::removeAccountMovementByRef(accountTag, refTag);
}

struct TaxGroupResult {
    bool accountGone = false;
    WriteOutcome outcome = WriteOutcome::queued();
};

// Runs the work as one group of writes and answers for the group: what the
// work answered when one of its writes did not take, else stored (or queued
// when an enclosing group will tell).
QCoro::Task<std::optional<WriteOutcome>> runTaxGroup(std::function<QCoro::Task<TaxGroupResult>()> work,
                                                     const char* what) {
    const bool nested = BooksStore::groupOpen();
    TaxGroupResult result;
    try {
        result = co_await StorageService::batch<TaxGroupResult>(std::move(work));
        if (StorageService::lastBatchKept() && !result.accountGone && taxWriteTook(result.outcome))
            co_return WriteOutcome::keptOffline();
    } catch (const GroupNotStored& failure) {
        Database::logWarning(QString::fromLatin1(what) + QStringLiteral(" not stored"));
        // Files take the whole group back; the server keeps it whole and sends it again.
        if (failure.kept()) co_return WriteOutcome::unsaved(failure.message(), true);
        showStoredPayments();
        co_return WriteOutcome::refused(failure.message());
    } catch (const std::exception& error) {
        Database::logError(QString::fromLatin1(what) + QStringLiteral(" not stored: ") +
                           QString::fromUtf8(error.what()));
        showStoredPayments();
        co_return WriteOutcome::refused(QString::fromUtf8(error.what()));
    }
    if (result.accountGone) co_return std::nullopt;
    if (!taxWriteTook(result.outcome)) co_return result.outcome;
    if (nested) co_return WriteOutcome::queued();
    co_return WriteOutcome::stored();
}

} // namespace

// ---- the report ----

std::vector<std::pair<VatDocKind, JsonHold>> TaxService::_vatSources() {
    std::vector<std::pair<VatDocKind, JsonHold>> sources;
    for (VatDocKind kind : allVatDocKinds) {
        const DataController& controller = isOutput(kind)
                                               ? static_cast<const DataController&>(Database::sellCTRL())
                                               : static_cast<const DataController&>(Database::buyCTRL());
        sources.emplace_back(kind, controller.view(QString::fromLatin1(vatListKey(kind))));
    }
    return sources;
}

VatBooks TaxService::_vatBooks() {
    VatBooks books;
    for (std::pair<VatDocKind, JsonHold>& source : _vatSources()) {
        books.sources.emplace_back(source.first, source.second);
        books.kept.push_back(std::move(source.second));
    }
    books.payments = Database::mainCTRL().VatPayments();
    JsonHold runs = Database::payrollCTRL().view(QStringLiteral("PayrollRuns"));
    books.payrollRuns = runs;
    books.kept.push_back(std::move(runs));
    return books;
}

std::vector<VatDocument> TaxService::allVatDocuments(const VatBooks& books, CurrencyConverter& converter) {
    std::vector<VatDocument> documents;
    for (const auto& [kind, list] : books.sources) {
        for (const JsonView invoice : list) {
            const double tax = taxNumber(invoice, "TaxValue");
            if (tax == 0) continue;
            const QString unit = Database::normalizeMoneyUnit(taxText(invoice, "FactorMoneyUnit"));
            VatDocument document;
            document.kind = kind;
            document.id = taxDocumentId(invoice);
            document.createDate = taxMoment(invoice, "CreateDate");
            document.buyerName = taxText(invoice, "BuyerName");
            document.taxable = converter.dec(taxNumber(invoice, "TaxableValue"), unit).toDouble();
            document.rate = taxNumber(invoice, "VatRate");
            document.tax = converter.dec(tax, unit).toDouble();
            documents.push_back(std::move(document));
        }
    }
    return documents;
}

std::vector<VatDocument> TaxService::allVatDocuments(CurrencyConverter& converter) {
    return allVatDocuments(_vatBooks(), converter);
}

double TaxService::_paidTotal(const std::vector<VatPayment>& payments, CurrencyConverter& converter) {
    return totalOf(convertedPayments(payments, converter)).toDouble();
}

std::vector<VatPayment> TaxService::vatPayments(JsonView stored) {
    std::vector<VatPayment> payments;
    for (const JsonView record : stored)
        payments.push_back(VatPayment::fromJson(record));
    std::stable_sort(payments.begin(), payments.end(),
                     [](const VatPayment& a, const VatPayment& b) { return a.atMs() > b.atMs(); });
    return payments;
}

std::vector<VatPayment> TaxService::vatPayments() {
    return vatPayments(Database::mainCTRL().VatPayments());
}

std::pair<JalaliDate, JalaliDate> TaxService::seasonRange(int year, int season) {
    const int s = std::clamp(season, 1, 4);
    return {JalaliDate{year, 3 * s - 2, 1}, JalaliDate{year, 3 * s, Jalali::monthLength(year, 3 * s)}};
}

double TaxService::vatBalance(const VatBooks& books, CurrencyConverter& converter) {
    const std::vector<VatDocument> documents = allVatDocuments(books, converter);
    const std::vector<Decimal> paid = convertedPayments(vatPayments(books.payments), converter);
    return (effectOf(documents) - totalOf(paid)).toDouble();
}

double TaxService::vatBalance(CurrencyConverter& converter) {
    return vatBalance(_vatBooks(), converter);
}

VatReport TaxService::computeVatReport(const VatBooks& books, const ReportPeriod& period,
                                       CurrencyConverter& converter) {
    VatReport report;
    const std::vector<VatDocument> documents = allVatDocuments(books, converter);
    const std::vector<VatPayment> payments = vatPayments(books.payments);
    const std::vector<Decimal> paid = convertedPayments(payments, converter);

    for (const VatDocument& document : documents)
        if (period.contains(document.createDate)) report.documents.push_back(document);
    // Newest first; documents of the same moment keep their stored order.
    std::stable_sort(report.documents.begin(), report.documents.end(),
                     [](const VatDocument& a, const VatDocument& b) { return a.createDate > b.createDate; });
    report.totals = _sum(report.documents);

    Decimal paidInPeriod;
    for (std::size_t i = 0; i < payments.size(); ++i)
        if (period.contains(payments[i].atMs())) {
            report.payments.push_back(payments[i]);
            paidInPeriod = paidInPeriod + paid[i];
        }
    report.m_paidInPeriod = paidInPeriod.toDouble();

    // The seasons of the year the period ends in.
    const int year = Jalali::fromGregorian(QDateTime::fromMSecsSinceEpoch(period.to).date()).year;
    for (int s = 1; s <= 4; ++s) {
        VatSeason season;
        season.year = year;
        season.season = s;
        if (const std::optional<ReportPeriod> range = seasonPeriod(year, s)) {
            std::vector<VatDocument> inSeason;
            for (const VatDocument& document : documents)
                if (range->contains(document.createDate)) inSeason.push_back(document);
            season.totals = _sum(inSeason);
            Decimal seasonPaid;
            for (std::size_t i = 0; i < payments.size(); ++i)
                if (range->contains(payments[i].atMs())) seasonPaid = seasonPaid + paid[i];
            season.paid = seasonPaid.toDouble();
        }
        report.seasons.push_back(std::move(season));
    }

    report.payrollMonths = payrollTaxMonths(books.payrollRuns, period, converter);
    report.balanceToDate = (effectOf(documents) - totalOf(paid)).toDouble();
    report.currency = converter.target();
    // Taken last, so that they count every amount left out.
    report.notes = converter.notes() + VatReport::fixedNotes();
    report.converter = converter;
    return report;
}

VatReport TaxService::computeVatReport(std::int64_t fromMs, std::int64_t toMs) {
    CurrencyConverter converter = ExchangeRates::reportConverter();
    return computeVatReport(_vatBooks(), ReportPeriod{fromMs, toMs}, converter);
}

// ---- payments ----

std::int64_t TaxService::_nextVatPaymentId(JsonView stored) {
    std::int64_t largest = 0;
    for (const JsonView record : stored)
        largest = std::max(largest, VatPayment::fromJson(record).id);
    return largest + 1;
}

std::int64_t TaxService::_nextVatPaymentId() {
    return _nextVatPaymentId(Database::mainCTRL().VatPayments());
}

QString TaxService::vatMovementNote(const QString& period, const QString& note) {
    QString text = QStringLiteral("پرداخت مالیات ارزش افزوده");
    if (!period.isEmpty()) text += QStringLiteral(" — ") + period;
    if (!note.isEmpty()) text += QStringLiteral(" — ") + note;
    return text;
}

QCoro::Task<std::optional<WriteOutcome>>
TaxService::postVatPayment(QString date, QString note, QString period, QString accountTag, double amount) {
    if (!(amount > 0) || !std::isfinite(amount) || accountTag.isEmpty()) co_return std::nullopt;
    const std::optional<Json> account = AccountConfig::findAccountByTag(accountTag);
    if (!account) co_return std::nullopt;
    // Read-only books would drop the record quietly after the movement was
    // refused; nothing is tried.
    if (paymentBooksRefuseWrites()) co_return WriteOutcome::refused(WriteOutcome::readOnlyText());

    const QString tag = Database::generateTag(TagPrefix::payment);
    std::function<QCoro::Task<TaxGroupResult>()> work = [=]() -> QCoro::Task<TaxGroupResult> {
        TaxGroupResult result;
        // The account as the movement finds it, to be put back should the record not take.
        const std::optional<Json> accountBefore = AccountConfig::findAccountByTag(accountTag);
        if (!accountBefore) {
            result.accountGone = true;
            co_return result;
        }
        QCoro::Task<std::optional<WriteOutcome>> posting =
            AccountConfig::postAccountMovement(date, vatMovementNote(period, note), accountTag,
                                               QStringLiteral("vat-payment"), -amount, Json::object(), tag);
        const std::optional<WriteOutcome> posted = co_await std::move(posting);
        if (!posted) {
            result.accountGone = true;
            co_return result;
        }
        if (!taxWriteTook(*posted)) {
            result.outcome = *posted;
            co_return result;
        }
        // The name and unit the account has on the day of payment.
        const Json& source = *accountBefore;
        VatPayment payment;
        payment.tag = tag;
        payment.id = _nextVatPaymentId();
        payment.amount = amount;
        payment.currency = Database::normalizeMoneyUnit(JsonFields::field(source, "Currency"));
        payment.date = date;
        payment.sourceTag = accountTag;
        payment.sourceName = JsonFields::anyTextOf(source, "Name");
        payment.period = period;
        payment.note = note;
        payment.createdAt = Clock::current().nowMillis();
        const Json before = paymentsNow();
        Json list = before;
        list.push_back(payment.toJson());
        const WriteOutcome written =
            co_await Database::mainCTRL().writeSetting(kPaymentsKey, std::move(list));
        if (!taxWriteTook(written)) {
            // No movement without its record.
            co_await takeBackMovement(*accountBefore, accountTag, tag);
            Database::mainCTRL().setInMemory(kPaymentsKey, before);
        }
        result.outcome = written;
        co_return result;
    };
    std::optional<WriteOutcome> answer = co_await runTaxGroup(std::move(work), "VAT payment");
    co_return answer;
}

QCoro::Task<WriteOutcome> TaxService::removeVatPayment(VatPayment payment) {
    if (paymentBooksRefuseWrites()) co_return WriteOutcome::refused(WriteOutcome::readOnlyText());
    const QString tag = payment.tag;
    const QString sourceTag = payment.sourceTag;
    std::function<QCoro::Task<TaxGroupResult>()> work = [tag, sourceTag]() -> QCoro::Task<TaxGroupResult> {
        TaxGroupResult result;
        // The record leaves first: should the movement's write not take, the
        // list it left is written back whole.
        const Json before = paymentsNow();
        Json kept = Json::array();
        for (const Json& record : before)
            if (VatPayment::fromJson(record).tag != tag) kept.push_back(record);
        WriteOutcome written = co_await Database::mainCTRL().writeSetting(kPaymentsKey, std::move(kept));
        if (!taxWriteTook(written)) {
            Database::mainCTRL().setInMemory(kPaymentsKey, before);
            result.outcome = written;
            co_return result;
        }
        // An account deleted since keeps nothing to give back.
        const std::optional<WriteOutcome> removed =
            co_await AccountConfig::removeAccountMovementByRef(sourceTag, tag);
        if (removed && !taxWriteTook(*removed)) {
            co_await Database::mainCTRL().writeSetting(kPaymentsKey, before);
            written = *removed;
        }
        result.outcome = written;
        co_return result;
    };
    const std::optional<WriteOutcome> answer = co_await runTaxGroup(std::move(work), "VAT payment reversal");
    co_return answer.value_or(WriteOutcome::stored());
}
