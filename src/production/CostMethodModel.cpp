#include "production/CostMethodModel.h"

#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/PersianWords.h"
#include "core/ProductHelpers.h"
#include "core/Tags.h"
#include "core/Translations.h"
#include "core/Units.h"
#include "platform/Clock.h"
#include "production/ProductionEngine.h"
#include "rates/ExchangeRates.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using JsonFields::field;

std::string costSignOf(const Json& row) {
    const Json& sign = field(row, "Sign");
    return sign.is_string() ? sign.get<std::string>() : std::string();
}

QString costCurrencyOf(const Json& row) { return JsonFields::textOf(row, "Currency"); }

// How many dimensions a sign uses: 1 for a length, 2 for an area, 3 for a volume.
int costDimensionsOf(const std::string& sign) {
    if (sign == "m" || sign == "cm") return 1;
    if (sign == "m^2" || sign == "cm^2") return 2;
    if (sign == "m^3" || sign == "cm^3") return 3;
    return 0;
}

bool costIsCentimetre(const std::string& sign) { return sign.rfind("cm", 0) == 0; }

// "Length", then "Width", then "Height", as many as the sign uses.
const char* costDimensionKey(int i) {
    static const char* keys[] = {"Length", "Width", "Height"};
    return keys[i];
}

std::optional<Decimal> costParse(QString text, bool dropCommas) {
    text = AmountText::normalizeNumbers(text).trimmed();
    if (dropCommas) text = AmountText::stripCommas(text);
    if (text.isEmpty()) return std::nullopt;
    return Decimal::parse(text.toStdString());
}

// A whole value as an integer, else a real.
Json costQuantityJson(const Decimal& value) {
    if (value.isInteger()) {
        const mpz_class whole = value.fraction().get_num();
        if (whole.fits_slong_p()) return static_cast<long long>(whole.get_si());
    }
    return value.toDouble();
}

// Sets each dimension the sign uses to the same value (1.0 for metres, 100.0
// for centimetres).
void costResetDimensions(Json& row, const std::string& sign) {
    const int count = costDimensionsOf(sign);
    const double start = costIsCentimetre(sign) ? 100.0 : 1.0;
    for (int i = 0; i < count; ++i) row[costDimensionKey(i)] = start;
}

std::string costPairOf(const std::string& sign) {
    if (sign.empty()) return {};
    if (costIsCentimetre(sign)) return sign.substr(1);
    if (sign[0] == 'm') return "c" + sign;
    return {};
}

double costPriceFor(const Json& row, const QString& currency, const std::string& sign) {
    const Json& prices = field(row, "Prices");
    if (!prices.is_object() || currency.isEmpty()) return 0.0;
    const auto byCurrency = prices.find(currency.toStdString());
    if (byCurrency == prices.end() || !byCurrency->is_object()) return 0.0;
    const auto price = byCurrency->find(sign);
    if (price == byCurrency->end() || !price->is_number()) return 0.0;
    return price->get<double>();
}

} // namespace

CostMethodModel::CostMethodModel()
    : m_name(defaultName()), m_tag(Database::generateTag(TagPrefix::production)) {}

CostMethodModel CostMethodModel::opened(const Json& stored) {
    CostMethodModel model;
    model.m_name = JsonFields::textOf(stored, "Name");
    model.m_tag = JsonFields::textOf(stored, "Tag");
    const Json& finalCurrency = field(stored, "FinalCurrency");
    if (finalCurrency.is_string()) model.m_finalCurrency = QString::fromStdString(finalCurrency.get<std::string>());
    model.m_adjustPercent = Database::quantityDec(field(stored, "AdjustPercent")).toDouble();
    const Json& rows = field(stored, "Items");
    model.m_rows = rows.is_array() ? rows : Json::array();
    const Json& rates = field(stored, "FinalRates");
    if (rates.is_object())
        for (const auto& [code, rate] : rates.items())
            if (rate.is_number() && std::isfinite(rate.get<double>()) && rate.get<double>() > 0)
                model.m_rates[code] = rate.get<double>();
    return model;
}

bool CostMethodModel::setName(const QString& typed) {
    const QString name = typed.trimmed();
    if (name.size() < 3) return false;
    m_name = name;
    m_unsaved = true;
    return true;
}

void CostMethodModel::setFinalCurrency(std::optional<QString> code) {
    m_finalCurrency = std::move(code);
    m_unsaved = true;
}

void CostMethodModel::setAdjustPercentText(const QString& typed) {
    const std::optional<Decimal> percent = costParse(typed, true);
    m_adjustPercent = percent ? percent->toDouble() : 0.0;
    m_unsaved = true;
}

Json* CostMethodModel::rowAt(std::size_t row) {
    if (row >= m_rows.size()) return nullptr;
    m_unsaved = true;
    return &m_rows[row];
}

void CostMethodModel::recompute(Json& row) {
    const double total = rowTotal(row).toDouble();
    row["Total"] = total;
    Database::logCyan(QStringLiteral("Calculated Total: ") + Database::logText(total));
}

void CostMethodModel::_addItem() {
    Json row = Json::object();
    row["Tag"] = Database::generateTag(TagPrefix::production).toStdString();
    row["Name"] = "";
    row["Enable"] = true;
    row["Quantity"] = 0;
    row["Price"] = 0.0;
    row["Total"] = 0.0;
    row["Unit"] = "";
    row["Sign"] = "";
    row["Currency"] = "";
    row["Ref"] = 1.0;
    m_rows.push_back(std::move(row));
    m_unsaved = true;
}

void CostMethodModel::takeProduct(std::size_t i, const Json& component) {
    Json* row = rowAt(i);
    if (!row) return;
    for (const char* key : {"Name", "Price", "Prices", "Unit", "Units", "Sign", "Signs", "Currency", "Currencies",
                            "Note", "ProductTag"})
        (*row)[key] = field(component, key);
    costResetDimensions(*row, costSignOf(*row));
    recompute(*row);
}

void CostMethodModel::changeUnit(std::size_t i, const QString& unitName) {
    Json* row = rowAt(i);
    if (!row) return;
    (*row)["Unit"] = unitName.toStdString();
    const std::string oldSign = costSignOf(*row);
    const Json& units = field(*row, "Units");
    const Json& signs = field(*row, "Signs");
    if (units.is_array() && signs.is_array())
        for (std::size_t k = 0; k < units.size(); ++k)
            if (units[k].is_string() && units[k].get<std::string>() == unitName.toStdString()) {
                if (k < signs.size()) (*row)["Sign"] = signs[k];
                break;
            }
    const std::string sign = costSignOf(*row);
    (*row)["Price"] = costPriceFor(*row, costCurrencyOf(*row), sign);
    const int count = costDimensionsOf(sign);
    if (count > 0 && oldSign == costPairOf(sign)) {
        // The same measure in the paired unit.
        const Decimal hundred = Decimal::fromInt(100);
        for (int d = 0; d < count; ++d) {
            const Decimal value = Database::quantityDec(field(*row, costDimensionKey(d)));
            (*row)[costDimensionKey(d)] =
                (costIsCentimetre(sign) ? value * hundred : DecimalMath::decDiv(value, hundred)).toDouble();
        }
    } else {
        costResetDimensions(*row, sign);
    }
    recompute(*row);
}

void CostMethodModel::changeCurrency(std::size_t i, const QString& code) {
    Json* row = rowAt(i);
    if (!row) return;
    (*row)["Currency"] = code.toStdString();
    (*row)["Price"] = costPriceFor(*row, code, costSignOf(*row));
    recompute(*row);
}

void CostMethodModel::setPriceText(std::size_t i, const QString& typed) {
    Json* row = rowAt(i);
    if (!row) return;
    const std::optional<Decimal> parsed = costParse(typed, true);
    const double price = parsed ? parsed->toDouble() : 0.0;
    (*row)["Price"] = price;
    const QString currency = costCurrencyOf(*row);
    if (field(*row, "Prices").is_object() && !currency.isEmpty()) {
        Json& byCurrency = (*row)["Prices"][currency.toStdString()];
        if (!byCurrency.is_object()) byCurrency = Json::object();
        byCurrency[costSignOf(*row)] = price;
    }
    recompute(*row);
}

void CostMethodModel::setQuantityText(std::size_t i, const QString& typed) {
    Json* row = rowAt(i);
    if (!row) return;
    const std::optional<Decimal> parsed = costParse(typed, true);
    (*row)["Quantity"] = costQuantityJson(parsed.value_or(Decimal()));
    recompute(*row);
}

void CostMethodModel::increaseQuantity(std::size_t i) {
    Json* row = rowAt(i);
    if (!row) return;
    (*row)["Quantity"] = costQuantityJson(Database::quantityDec(field(*row, "Quantity")) + Decimal::fromInt(1));
    recompute(*row);
}

void CostMethodModel::decreaseQuantity(std::size_t i) {
    Json* row = rowAt(i);
    if (!row) return;
    const Decimal quantity = Database::quantityDec(field(*row, "Quantity"));
    if (!(quantity > Decimal())) return;
    const Decimal less = quantity - Decimal::fromInt(1);
    (*row)["Quantity"] = costQuantityJson(less < Decimal() ? Decimal() : less);
    recompute(*row);
}

void CostMethodModel::setDimensionText(std::size_t i, const char* key, const QString& typed) {
    Json* row = rowAt(i);
    if (!row) return;
    const std::optional<Decimal> parsed = costParse(typed, false);
    (*row)[key] = parsed ? parsed->toDouble() : 0.0;
    recompute(*row);
}

void CostMethodModel::setNote(std::size_t i, const QString& typed) {
    if (Json* row = rowAt(i)) (*row)["Note"] = typed.toStdString();
}

void CostMethodModel::_toggleEnable(std::size_t i) {
    if (Json* row = rowAt(i)) (*row)["Enable"] = !(field(*row, "Enable") == true);
}

void CostMethodModel::_deleteRow(std::size_t i) {
    if (i >= m_rows.size()) return;
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(i));
    m_unsaved = true;
}

double CostMethodModel::totalRowCalculation(std::size_t i) {
    Json* row = rowAt(i);
    if (!row) return 0;
    recompute(*row);
    return (*row)["Total"].get<double>();
}

Decimal CostMethodModel::rowTotal(const Json& row) {
    const Json& ref = field(row, "Ref");
    Decimal total = Database::quantityDec(field(row, "Quantity")) * Database::quantityDec(field(row, "Price")) *
                    (ref.is_null() ? Decimal::fromInt(1) : Database::quantityDec(ref));
    // A dimension the row lacks counts 0, as the editor shows it.
    const int count = costDimensionsOf(costSignOf(row));
    for (int d = 0; d < count; ++d) total = total * Database::quantityDec(field(row, costDimensionKey(d)));
    return total;
}

CurrencyTotals CostMethodModel::totalsPerCurrency(const Json& rows) {
    std::vector<std::pair<QString, Decimal>> sums;
    if (rows.is_array())
        for (const Json& row : rows) {
            if (!(field(row, "Enable") == true)) continue;
            const QString currency = costCurrencyOf(row);
            if (currency.isEmpty()) continue;
            const Decimal total = Database::quantityDec(field(row, "Total"));
            auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == currency; });
            if (it == sums.end())
                sums.emplace_back(currency, total);
            else
                it->second = it->second + total;
        }
    CurrencyTotals totals;
    for (const auto& [currency, sum] : sums) totals.emplace_back(currency, sum.toDouble());
    return totals;
}

CurrencyTotals CostMethodModel::adjustedTotals(const CurrencyTotals& totals, double adjustPercent) {
    const Decimal factor =
        Decimal::fromInt(1) + DecimalMath::decDiv(DecimalMath::decOf(adjustPercent), Decimal::fromInt(100));
    CurrencyTotals adjusted;
    for (const auto& [currency, total] : totals)
        adjusted.emplace_back(currency, (DecimalMath::decOf(total) * factor).toDouble());
    return adjusted;
}

CostMethodModel::FinalTotal CostMethodModel::finalTotal(const CurrencyTotals& adjusted, const QString& finalCurrency,
                                                        const Json& rates) {
    FinalTotal result;
    Decimal sum;
    for (const auto& [currency, amount] : adjusted) {
        if (currency == finalCurrency) {
            sum = sum + DecimalMath::decOf(amount);
            continue;
        }
        const Json& rate = field(rates, currency.toStdString().c_str());
        if (rate.is_number() && rate.get<double>() > 0)
            sum = sum + DecimalMath::decDiv(DecimalMath::decOf(amount), DecimalMath::decOf(rate.get<double>()));
        else
            result.complete = false;
    }
    result.amount = sum.toDouble();
    return result;
}

std::optional<double> CostMethodModel::bookRate(const QString& finalCurrency, const QString& code) {
    const CurrencyConverter converter = ExchangeRates::converterTo(finalCurrency);
    const std::optional<Decimal> finalToman = converter.tomanRate(Database::normalizeMoneyUnit(finalCurrency));
    const std::optional<Decimal> codeToman = converter.tomanRate(Database::normalizeMoneyUnit(code));
    if (!finalToman || !codeToman) return std::nullopt;
    return DecimalMath::decDiv(*finalToman, *codeToman).toDouble();
}

Json CostMethodModel::bookRates(const QString& finalCurrency, const QStringList& codes) {
    Json rates = Json::object();
    for (const QString& code : codes)
        if (code != finalCurrency)
            if (const std::optional<double> rate = bookRate(finalCurrency, code)) rates[code.toStdString()] = *rate;
    return rates;
}

std::vector<std::size_t> CostMethodModel::goneRows(JsonView products, const Json& rows) {
    std::vector<std::size_t> gone;
    if (rows.is_array())
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (ProductionEngine::componentProductGone(products, rows[i])) gone.push_back(i);
    return gone;
}

QStringList CostMethodModel::goneNames(const Json& rows, const std::vector<std::size_t>& gone,
                                       const QString& currency) {
    QStringList names;
    for (const std::size_t i : gone) {
        if (!rows.is_array() || i >= rows.size() || !(field(rows[i], "Enable") == true)) continue;
        const QString code = costCurrencyOf(rows[i]);
        // A row without a currency is in no total.
        if (code.isEmpty() || (!currency.isEmpty() && code != currency)) continue;
        const QString name = JsonFields::textOf(rows[i], "Name").trimmed();
        if (!names.contains(name)) names << name;
    }
    return names;
}

std::vector<std::size_t> CostMethodModel::_goneRows() const {
    return goneRows(Database::productCTRL().view(QStringLiteral("ProductsList")), m_rows);
}

QString CostMethodModel::goneTotalText(const QStringList& names) {
    return QStringLiteral("ناقص: «") + names.join(QStringLiteral("»، «")) +
           (names.size() > 1 ? QStringLiteral("» از کالاها حذف شده‌اند؛ ") : QStringLiteral("» از کالاها حذف شده است؛ ")) +
           QStringLiteral("تولید با این الگو ثبت نمی‌شود.");
}

std::optional<CostMethodModel::FinalTotal> CostMethodModel::_finalTotal() const {
    if (!m_finalCurrency) return std::nullopt;
    const CurrencyTotals adjusted = _adjustedTotals();
    QStringList codes;
    for (const auto& [code, amount] : adjusted) codes << code;
    return finalTotal(adjusted, *m_finalCurrency, bookRates(*m_finalCurrency, codes));
}

Json CostMethodModel::_buildSaveMap(JsonView masterList, std::int64_t now) const {
    Json created = now;
    if (masterList.is_array())
        for (JsonView record : masterList)
            if (JsonFields::textOf(record, "Tag") == m_tag) {
                if (field(record, "CreateDate").is_number()) created = field(record, "CreateDate").toJson();
                break;
            }
    Json record = Json::object();
    record["Name"] = m_name.toStdString();
    record["Tag"] = m_tag.toStdString();
    record["Lock"] = false;
    record["CreateDate"] = created;
    record["EditDate"] = now;
    record["Items"] = m_rows;
    record["FinalCurrency"] = m_finalCurrency ? Json(m_finalCurrency->toStdString()) : Json();
    record["FinalRates"] = m_rates;
    record["AdjustPercent"] = m_adjustPercent;
    return record;
}

Json CostMethodModel::withRecord(const Json& masterList, const Json& record) {
    Json list = masterList.is_array() ? masterList : Json::array();
    const QString tag = JsonFields::textOf(record, "Tag");
    for (Json& entry : list)
        if (JsonFields::textOf(entry, "Tag") == tag) {
            entry = record;
            return list;
        }
    list.push_back(record);
    return list;
}

QCoro::Task<WriteOutcome> CostMethodModel::_save() {
    ProductionController& controller = Database::productionCTRL();
    const QString key = QStringLiteral("MasterList");
    const Json record = _buildSaveMap(controller.view(key), Clock::current().nowMillis());
    const QString tag = m_tag;
    WriteOutcome outcome = co_await controller.putRecord(key, record);
    // The tag only: a recipe's rows name suppliers and prices.
    Database::logNotice((outcome.isStored() ? QStringLiteral("Cost method saved: ")
                                            : QStringLiteral("Cost method not saved: ")) + tag);
    co_return outcome;
}

void CostMethodModel::settle(const WriteOutcome& outcome) {
    if (outcome.isDone()) m_unsaved = false;
}

QString _numberInWords(double amount, const QString& currency) {
    QString words = numberToPersianWords(amount);
    // The words drop the sign; said here so a loss never reads as a gain.
    if (amount < 0 && !words.isEmpty()) words = QStringLiteral("منفی ") + words;
    return words + QLatin1Char(' ') + TheTranslations::translate(currency);
}
