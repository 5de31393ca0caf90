#include "vouchers/VoucherList.h"

#include "core/AmountText.h"
#include "core/DecimalMath.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "vouchers/VoucherRecords.h"

#include <algorithm>
#include <cmath>

using JsonFields::anyTextOf;

double _VoucherViewModel::amount() const { return AmountText::parseAmount(price); }

namespace {
int intOf(JsonView record, const char* key, int fallback) {
    const JsonView value = JsonFields::field(record, key);
    if (value.is_number_integer()) return value.get<int>();
    if (value.is_number()) return int(value.get<double>());
    return fallback;
}
} // namespace

_VoucherViewModel _VoucherViewModel::fromRecord(JsonView r, int index) {
    _VoucherViewModel v;
    v.index = index;
    v.number = intOf(r, "ID", intOf(r, "voucherID", 0));
    v.voucherTag = anyTextOf(r, "voucherTag");
    v.hasInvoice = JsonFields::boolOf(r, "hasInvoice");
    v.invoiceID = intOf(r, "invoiceID", 0);
    v.invoiceTag = anyTextOf(r, "invoiceTag");
    v.type = anyTextOf(r, "voucherType", anyTextOf(r, "type"));
    v.fromBank = anyTextOf(r, "fromBank");
    v.bank = anyTextOf(r, "bank");
    v.id = anyTextOf(r, "id");
    v.date = anyTextOf(r, "date");
    v.price = anyTextOf(r, "price", QStringLiteral("0"));
    v.note = anyTextOf(r, "note");
    v.personName = anyTextOf(r, "personName");
    v.personTag = anyTextOf(r, "personTag");
    v.moneyUnit = anyTextOf(r, "moneyUnit");
    v.accountTag = anyTextOf(r, "accountTag");
    v.accountName = anyTextOf(r, "accountName");
    v.accountKind = anyTextOf(r, "accountKind");
    return v;
}

namespace VoucherList {

std::vector<_VoucherViewModel> allVouchers(JsonView list) {
    std::vector<_VoucherViewModel> all;
    if (!list.is_array()) return all;
    all.reserve(list.size());
    int i = 0;
    for (const JsonView record : list) all.push_back(_VoucherViewModel::fromRecord(record, i++));
    return all;
}

std::vector<_VoucherViewModel> filtered(const std::vector<_VoucherViewModel>& all, const QString& typeFilter,
                                        const QString& query, const QString& sortBy) {
    std::vector<_VoucherViewModel> shown;
    const QString key = AmountText::searchKey(query.trimmed());
    for (const _VoucherViewModel& v : all) {
        if (typeFilter != QLatin1String("All") && v.type != typeFilter) continue;
        if (!key.isEmpty()) {
            bool hit = false;
            for (const QString* text :
                 {&v.bank, &v.fromBank, &v.id, &v.date, &v.personName, &v.accountName, &v.note})
                if (AmountText::searchKey(*text).contains(key)) hit = true;
            if (!hit) continue;
        }
        shown.push_back(v);
    }
    if (sortBy == QLatin1String("price"))
        std::stable_sort(shown.begin(), shown.end(),
                         [](const auto& a, const auto& b) { return a.amount() > b.amount(); });
    else if (sortBy == QLatin1String("type"))
        std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.type < b.type; });
    else
        std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.date > b.date; });
    return shown;
}

int count(const std::vector<_VoucherViewModel>& all, const QString& typeKey) {
    if (typeKey == QLatin1String("All")) return int(all.size());
    return int(std::count_if(all.begin(), all.end(), [&](const auto& v) { return v.type == typeKey; }));
}

std::vector<std::pair<QString, Decimal>> totalsFor(const std::vector<_VoucherViewModel>& all,
                                                   const QString& typeKey) {
    std::vector<std::pair<QString, Decimal>> totals;
    for (const _VoucherViewModel& v : all) {
        if (typeKey != QLatin1String("All") && v.type != typeKey) continue;
        const QString unit = Database::normalizeMoneyUnit(v.moneyUnit);
        auto found = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == unit; });
        if (found == totals.end()) {
            totals.emplace_back(unit, Decimal());
            found = totals.end() - 1;
        }
        found->second = found->second + DecimalMath::decOf(v.amount());
    }
    return totals;
}

QString roundedFigure(const Decimal& total) {
    return AmountText::formatWhole(total);
}

QString invoiceLabel(const QString& invoiceTag, int invoiceId) {
    const QString prefix = invoiceTag.size() < 3 ? QString() : invoiceTag.left(3);
    QString label = QStringLiteral("فاکتور");
    if (prefix == QLatin1String("SEL")) label = QStringLiteral("فاکتور فروش");
    else if (prefix == QLatin1String("BUY")) label = QStringLiteral("فاکتور خرید");
    else if (prefix == QLatin1String("SRT")) label = QStringLiteral("برگشت از فروش");
    else if (prefix == QLatin1String("BRT")) label = QStringLiteral("برگشت از خرید");
    return label + QLatin1Char(' ') + QString::number(invoiceId);
}

QString typeLabel(const QString& type) {
    if (type.isEmpty()) return QStringLiteral("رسید");
    const QString name = Vouchers::kindName(type);
    return name.isEmpty() ? type : name;
}

} // namespace VoucherList
