#include "persons/PersonLedger.h"

#include "core/DecimalMath.h"
#include "core/JalaliDates.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "persons/PersonMovements.h"
#include "rates/CurrencyConverter.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace PersonLedger {

namespace {
Decimal amountDec(const Json& entry) {
    const double amount = JsonFields::numberOf(entry, "amount", 0);
    return DecimalMath::decOf(std::isfinite(amount) ? amount : 0.0);
}
} // namespace

bool movesMoney(const Json& entry) { return !JsonFields::boolOf(entry, "noEffect", false); }

QString statusLabel(const Json& entry) {
    if (movesMoney(entry)) return {};
    const QString status = JsonFields::textOf(entry, "status");
    if (status == QLatin1String("bounced")) return QStringLiteral("برگشتی");
    if (status == QLatin1String("void")) return QStringLiteral("باطل‌شده");
    return QStringLiteral("بی‌اثر");
}

bool _isDebit(const QString& kind) {
    const PersonMovements::Source* source = PersonMovements::sourceOfKind(kind);
    return source && source->debit;
}

std::int64_t _parseVoucherDate(const QString& text) { return JalaliDates::dayStartMs(text).value_or(0); }

QString _jalali(std::int64_t millis) {
    const QString none = QStringLiteral("—");
    if (millis == 0) return none;
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(millis);
    if (!moment.isValid()) return none;
    const JalaliDate date = Jalali::fromGregorian(moment.date());
    if (date == JalaliDate{}) return none;
    return JalaliDates::formatJalali(date);
}

Json _invoiceItems(const QString& kind, const QString& tag) {
    const PersonMovements::Source* source = PersonMovements::sourceOfKind(kind);
    if (tag.isEmpty() || !source || source->voucher) return Json::array();
    const JsonHold list = PersonMovements::sharedListOf(*source);
    if (!list.is_array()) return Json::array();
    for (const JsonView invoice : list) {
        if (JsonFields::textOf(invoice, "Tag") != tag) continue;
        Json items = Json::array();
        if (const JsonView rows = invoice["Items"]; rows.is_array())
            for (const JsonView row : rows) items.push_back(row.toJson());
        return items;
    }
    return Json::array();
}

std::vector<ItemLine> _itemLines(const Ledger& ledger, const Json& entry) {
    std::vector<ItemLine> lines;
    const Json rows = _invoiceItems(JsonFields::textOf(entry, "type"), JsonFields::textOf(entry, "tag"));
    if (rows.empty()) return lines;
    // A copy: the ledger's own counts describe what it showed when built.
    std::optional<CurrencyConverter> converter;
    if (ledger.rates) converter.emplace(*ledger.rates);
    const QString currency = JsonFields::textOf(entry, "currency");
    for (const Json& row : rows) {
        double price = JsonFields::numberOf(row, "Final Price", std::nan(""));
        if (std::isnan(price)) price = JsonFields::numberOf(row, "finalPrice", 0);
        if (!std::isfinite(price)) price = 0;
        lines.push_back({row, converter ? converter->dec(price, currency).toDouble() : price});
    }
    return lines;
}

Ledger _buildLedger(JsonView person, CurrencyConverter& converter) {
    const std::string tag = JsonFields::textOf(person, "Tag").toStdString();
    Ledger ledger;
    std::vector<Json> entries;
    if (!tag.empty()) {
        for (const PersonMovements::Source& source : PersonMovements::sources) {
            const JsonHold list = PersonMovements::sharedListOf(source);
            if (!list.is_array()) continue;
            for (const JsonView record : list) {
                // A voided or bounced cheque made out to the person is listed
                // with its status; it moved no money.
                const bool counts = PersonMovements::belongsTo(source, record, tag);
                const bool heldBack =
                    !counts && source.voucher && JsonFields::textOf(record, "personTag").toStdString() == tag;
                if (!counts && !heldBack) continue;
                Json entry = Json::object();
                entry["type"] = source.kind;
                if (heldBack) {
                    entry["noEffect"] = true;
                    entry["status"] = JsonFields::textOf(record, "checkStatus").toStdString();
                }
                if (source.voucher) {
                    entry["date"] = _parseVoucherDate(JsonFields::textOf(record, "date"));
                    entry["amount"] = PersonMovements::amountOf(source, record);
                    entry["voucherType"] = JsonFields::textOf(record, "voucherType").toStdString();
                    entry["currency"] = PersonMovements::unitOf(source, record).toStdString();
                    entry["tag"] = JsonFields::textOf(record, "voucherTag").toStdString();
                } else {
                    const JsonView id = record["ID"];
                    entry["invoiceID"] = id.is_number() ? id.toJson() : Json(0);
                    entry["date"] = static_cast<std::int64_t>(JsonFields::numberOf(record, "CreateDate", 0));
                    entry["amount"] = PersonMovements::amountOf(source, record);
                    entry["currency"] = PersonMovements::unitOf(source, record).toStdString();
                    entry["tag"] = JsonFields::textOf(record, "Tag").toStdString();
                }
                entries.push_back(std::move(entry));
            }
        }
    }
    // Equal dates keep the order of gathering.
    std::stable_sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) {
        return a["date"].get<std::int64_t>() < b["date"].get<std::int64_t>();
    });

    const QString target = converter.target();
    for (Json& entry : entries) {
        const QString currency = JsonFields::textOf(entry, "currency");
        const QString unit = Database::normalizeMoneyUnit(currency);
        const double amount = entry["amount"].get<double>();
        if (unit != target) {
            entry["originalAmount"] = amount;
            entry["originalUnit"] = unit.toStdString();
        }
        entry["amount"] = converter.dec(amount, currency).toDouble();
    }

    const Decimal opening =
        converter.dec(JsonFields::numberOf(person, "StartBalance", 0),
                      JsonFields::textOf(person, "StartBalanceCurrency", QStringLiteral("IRT")));
    Decimal balance = opening;
    for (Json& entry : entries) {
        if (movesMoney(entry)) {
            const Decimal amount = amountDec(entry);
            balance = _isDebit(JsonFields::textOf(entry, "type")) ? balance + amount : balance - amount;
        }
        entry["balanceAfter"] = balance.toDouble();
    }
    ledger.closing = balance.toDouble();
    ledger.opening = opening.toDouble();
    ledger.target = target;
    ledger.converted = converter.hasForeignConversion();
    ledger.rates = std::make_shared<const CurrencyConverter>(converter);
    for (Json& entry : entries) ledger.entries.push_back(std::move(entry));
    return ledger;
}

Figures figuresOf(const Ledger& ledger) {
    Decimal sums[PersonMovements::sources.size()];
    Decimal debit;
    Decimal credit;
    const Decimal opening = DecimalMath::decOf(ledger.opening);
    if (opening > Decimal()) debit = opening;
    if (opening < Decimal()) credit = -opening;
    Figures figures;
    for (const Json& entry : ledger.entries) {
        if (!movesMoney(entry)) continue;
        const QString kind = JsonFields::textOf(entry, "type");
        const Decimal amount = amountDec(entry);
        for (std::size_t i = 0; i < PersonMovements::sources.size(); ++i)
            if (kind == QLatin1String(PersonMovements::sources[i].kind)) sums[i] = sums[i] + amount;
        if (_isDebit(kind))
            debit = debit + amount;
        else
            credit = credit + amount;
        ++figures.count;
    }
    figures.received = sums[0].toDouble();
    figures.paid = sums[1].toDouble();
    figures.netSales = (sums[2] - sums[4]).toDouble();
    figures.netPurchases = (sums[3] - sums[5]).toDouble();
    figures.debitTotal = debit.toDouble();
    figures.creditTotal = credit.toDouble();
    figures.balance = ledger.closing;
    return figures;
}

} // namespace PersonLedger
