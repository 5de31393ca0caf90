#include "production/ProductionRunner.h"

#include "accounts/AccountConfig.h"
#include "core/AmountText.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/ProductHelpers.h"
#include "core/Tags.h"
#include "core/Units.h"
#include "expenses/ExpenceRecords.h"
#include "inventory/WarehouseService.h"
#include "platform/Clock.h"
#include "production/ProductionEngine.h"
#include "production/ProductionWrites.h"
#include "products/ProductRecord.h"
#include "rates/CurrencyConverter.h"
#include "rates/ExchangeRates.h"
#include "storage/BooksStore.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

using JsonFields::field;
using JsonFields::textOf;

namespace {

const QString kRunnerProducts = QStringLiteral("ProductsList");

std::string runnerSignOf(const Json& row) {
    const Json& sign = field(row, "Sign");
    return sign.is_string() ? sign.get<std::string>() : std::string();
}

int runnerDimensions(const std::string& sign) {
    if (sign == "m" || sign == "cm") return 1;
    if (sign == "m^2" || sign == "cm^2") return 2;
    if (sign == "m^3" || sign == "cm^3") return 3;
    return 0;
}

// The product's own unit code ("PCS" when it has none).
QString runnerUnitCode(const Json& product) {
    const QString code = textOf(product, "Unit");
    return code.isEmpty() ? QStringLiteral("PCS") : code;
}

// What one recipe row's quantity measures in the product's own unit: the
// row's dimensions, turned into that unit when the row uses its paired unit.
// Nothing for a row without dimensions, or one whose unit is not the
// product's (its quantity then counts as it is).
std::optional<Decimal> runnerMeasure(const Json& row, const std::optional<Json>& product) {
    const std::string sign = runnerSignOf(row);
    const int count = runnerDimensions(sign);
    if (count == 0) return std::nullopt;
    Decimal measure = Decimal::fromInt(1);
    static const char* keys[] = {"Length", "Width", "Height"};
    for (int d = 0; d < count; ++d) measure = measure * Database::quantityDec(field(row, keys[d]));
    std::string own;
    if (product) {
        const Json& pairs = Database::pairedUnits();
        const auto pair = pairs.find(runnerUnitCode(*product).toStdString());
        if (pair != pairs.end()) own = (*pair)["sign"].get<std::string>();
    } else if (field(row, "Signs").is_array() && !field(row, "Signs").empty() && field(row, "Signs")[0].is_string()) {
        own = field(row, "Signs")[0].get<std::string>();
    }
    if (own == sign) return measure;
    const bool rowInCentimetres = sign.rfind("cm", 0) == 0;
    const std::string pairOfRow = rowInCentimetres ? sign.substr(1) : "c" + sign;
    if (own != pairOfRow) return std::nullopt;
    Decimal scale = Decimal::fromInt(1);
    for (int d = 0; d < count; ++d) scale = scale * Decimal::fromInt(100);
    return rowInCentimetres ? DecimalMath::decDiv(measure, scale) : measure * scale;
}

QString runnerOwnUnitName(const Json& row, const std::optional<Json>& product) {
    if (product) return Database::unitLabel(runnerUnitCode(*product));
    const Json& units = field(row, "Units");
    if (units.is_array() && !units.empty() && units[0].is_string()) return QString::fromStdString(units[0].get<std::string>());
    return textOf(row, "Unit");
}

// Turns amounts into the cost currency with the books' exchange rates (the
// rates the cost method's editor shows) and remembers the first currency
// that had no rate.
class RunnerCosting {
  public:
    explicit RunnerCosting(QString cost) : m_cost(std::move(cost)), m_converter(ExchangeRates::converterTo(m_cost)) {}
    // Nothing when the amount's currency (or the cost currency) has no rate;
    // lacking() then names the one without.
    std::optional<Decimal> convert(const Decimal& amount, const QString& given) {
        m_lacking.reset();
        const QString unit = Database::normalizeMoneyUnit(given);
        if (amount == Decimal() || unit == m_cost) return amount;
        if (!m_converter.tomanRate(unit)) return lacking(unit);
        if (!m_converter.tomanRate(m_cost)) return lacking(m_cost);
        return m_converter.dec(amount, unit);
    }
    const std::optional<QString>& missing() const { return m_missing; }
    // The currency the last convert lacked a rate for.
    const std::optional<QString>& lacking() const { return m_lacking; }

  private:
    std::optional<Decimal> lacking(const QString& unit) {
        if (!m_missing) m_missing = unit;
        m_lacking = unit;
        return std::nullopt;
    }

    QString m_cost;
    CurrencyConverter m_converter;
    std::optional<QString> m_missing;
    std::optional<QString> m_lacking;
};

struct RunnerBusy {
    bool& flag;
    ~RunnerBusy() { flag = false; }
};

} // namespace

// Everything a run is written from, taken in one turn.
struct ProductionRunner::Snapshot {
    std::optional<Json> method;
    std::optional<Json> output;
    Decimal multiplier;
    QString costCurrency;
    Json rows = Json::array();
    // Needed quantity of each row, exactly.
    std::vector<Decimal> needed;
    bool shortage = false;
    ProductionCosts costs;
    Json expences = Json::array();
    QString materials;
    QString outputWarehouse;
    QString date;

    bool complete() const { return method && output && multiplier > Decimal(); }
};

QString ProductionRunner::shortageText() {
    return QStringLiteral("برخی اجزا موجودی کافی ندارند. در تنظیمات «اجازه موجودی منفی» را فعال کنید یا موجودی را "
                          "تأمین کنید.");
}

QString ProductionRunner::shortageQuestionText() {
    return QStringLiteral("موجودی برخی اجزا کافی نیست و منفی خواهد شد. ادامه می‌دهید؟");
}

QString ProductionRunner::missingRateText(const QString& currency) {
    return QStringLiteral("برای «") + Database::moneyUnitName(currency) +
           QStringLiteral("» نرخ تبدیلی ثبت نشده است؛ تولید ثبت نشد. نرخ را در صفحه «نرخ ارز» ثبت کنید.");
}

QString ProductionRunner::missingMaterialText(const QString& material) {
    return QStringLiteral("کالای «") + material +
           QStringLiteral("» از این الگوی محاسبه دیگر وجود ندارد؛ تولید ثبت نشد. ردیف آن را در الگوی محاسبه به کالای "
                          "دیگری وصل یا حذف کنید.");
}

QString ProductionRunner::shortageBlockedText() {
    return QStringLiteral("کمبود موجودی — «اجازه موجودی منفی» در تنظیمات خاموش است");
}

QString ProductionRunner::missingMaterialBlockedText(const QString& material) {
    return QStringLiteral("کالای «") + material + QStringLiteral("» حذف شده است — ردیف آن را در الگوی محاسبه اصلاح کنید");
}

QString ProductionRunner::missingRateBlockedText(const QString& currency) {
    return QStringLiteral("نرخ «") + Database::moneyUnitName(currency) +
           QStringLiteral("» ثبت نشده است — آن را در صفحه «نرخ ارز» ثبت کنید");
}

QString ProductionRunner::materialGapText(const QString& material) {
    return QStringLiteral("ناقص: کالای «") + material + QStringLiteral("» حذف شده است");
}

QString ProductionRunner::rateGapText(const QString& currency) {
    return QStringLiteral("ناقص: مبالغ «") + Database::moneyUnitName(currency) +
           QStringLiteral("» بدون نرخ تبدیل حساب نشده‌اند");
}

QString ProductionRunner::missingAccountText(const QString& name) {
    return QStringLiteral("حساب «") + name + QStringLiteral("» دیگر وجود ندارد؛ هزینه‌های آن را دوباره ثبت کنید.");
}

std::optional<Json> ProductionRunner::_costMethod() const {
    const JsonHold methods = Database::productionCTRL().view(QStringLiteral("MasterList"));
    if (costMethodTag.isEmpty() || !methods.is_array()) return std::nullopt;
    for (JsonView method : methods)
        if (textOf(method, "Tag") == costMethodTag) return method.toJson();
    return std::nullopt;
}

std::optional<Json> ProductionRunner::_outputProduct() const {
    if (outputProductTag.isEmpty()) return std::nullopt;
    return ProductRecord::currentProduct(outputProductTag);
}

Decimal ProductionRunner::multiplierDec() const {
    const QString text = AmountText::stripCommas(AmountText::normalizeNumbers(multiplierText)).trimmed();
    const std::optional<Decimal> value = Decimal::parse(text.toStdString());
    if (!value || !(*value > Decimal())) return Decimal();
    return *value;
}

double ProductionRunner::_multiplier() const { return multiplierDec().toDouble(); }

QString ProductionRunner::_outputCurrency() const {
    const std::optional<Json> product = _outputProduct();
    if (!product) return QStringLiteral("IRT");
    const Json& prices = field(*product, "PurchasePrices");
    if (!prices.is_array() || prices.empty()) return QStringLiteral("IRT");
    const Json* chosen = &prices[0];
    for (const Json& price : prices)
        if (field(price, "IsDefault") == true) {
            chosen = &price;
            break;
        }
    return Database::normalizeMoneyUnit(field(*chosen, "Currency"));
}

QString ProductionRunner::_costCurrency() const { return Database::moneyUnitName(_outputCurrency()); }

long long ProductionRunner::_nextProductionId() const {
    long long largest = 0;
    const JsonHold runs = Database::productionCTRL().view(ProductionWrites::kProductions);
    for (const JsonView run : runs) {
        const JsonView id = run["ID"];
        if (id.is_number_integer() && !id.is_number_unsigned())
            largest = std::max<long long>(largest, id.get<std::int64_t>());
        else if (id.is_number())
            largest = std::max(largest, static_cast<long long>(id.get<double>()));
    }
    return largest + 1;
}

long long ProductionRunner::_nextExpenceId() const {
    return ExpenceRecords::nextExpenceId(Database::expenceCTRL().view(ProductionWrites::kExpences));
}

ProductionRunner::Snapshot ProductionRunner::snapshot() const {
    Snapshot snap;
    snap.method = _costMethod();
    snap.output = _outputProduct();
    snap.multiplier = multiplierDec();
    snap.costCurrency = _outputCurrency();
    snap.expences = pendingExpences.is_array() ? pendingExpences : Json::array();
    snap.materials = WarehouseService::normalizeWarehouseTag(Json(materialsWarehouse.toStdString()));
    snap.outputWarehouse = WarehouseService::normalizeWarehouseTag(Json(outputWarehouse.toStdString()));
    snap.date = date.trimmed();

    const Json method = snap.method.value_or(Json::object());
    RunnerCosting costing(snap.costCurrency);
    const Decimal factor =
        Decimal::fromInt(1) + DecimalMath::decDiv(Database::quantityDec(field(method, "AdjustPercent")), Decimal::fromInt(100));
    // Stock by warehouse only when there is more than one to choose from.
    const bool byWarehouse = WarehouseService::allWarehouses(true).size() >= 2;
    const JsonHold products = Database::productCTRL().view(kRunnerProducts);
    std::vector<std::optional<Decimal>> stocks;
    std::vector<QString> tags;
    std::vector<bool> tracked;
    Decimal components;
    const Json& items = field(method, "Items");
    if (snap.method && items.is_array())
        for (const Json& item : items) {
            if (field(item, "Enable") == false) continue;
            if (textOf(item, "Name").trimmed().isEmpty()) continue;
            const std::optional<QString> tag = ProductionEngine::resolveComponentProductTag(products, item);
            const std::optional<Json> product = tag ? ProductRecord::currentProduct(*tag) : std::nullopt;
            const bool gone = ProductionEngine::componentProductGone(products, item);
            if (gone && !snap.costs.missingMaterial) {
                snap.costs.missingMaterial = textOf(item, "Name").trimmed();
                snap.costs.componentsGap = materialGapText(*snap.costs.missingMaterial);
            }
            const std::optional<Decimal> measure = runnerMeasure(item, product);
            const Decimal quantity = Database::quantityDec(field(item, "Quantity"));
            const Decimal perUnit = measure ? quantity * *measure : quantity;
            const Decimal needed = perUnit * snap.multiplier;
            const std::optional<Decimal> lineCost = costing.convert(
                CostMethodModel::rowTotal(item) * factor * snap.multiplier, textOf(item, "Currency"));
            if (lineCost) components = components + *lineCost;
            const std::optional<QString> noRate = costing.lacking();
            if (noRate && !snap.costs.componentsGap) snap.costs.componentsGap = rateGapText(*noRate);
            const bool tracks = product && Database::productTracksStock(*product);
            std::optional<Decimal> stock;
            if (tracks)
                stock = byWarehouse ? WarehouseService::warehouseStockDec(*product, Json(snap.materials.toStdString()))
                                    : ProductionEngine::productLiveStockDec(*product);
            Json row = Json::object();
            row["Name"] = textOf(item, "Name").toStdString();
            row["Unit"] = (measure ? runnerOwnUnitName(item, product) : textOf(item, "Unit")).toStdString();
            row["RecipeQty"] = perUnit.toDouble();
            row["Needed"] = needed.toDouble();
            row["Price"] = Database::quantityDec(field(item, "Price")).toDouble();
            // No figure for a line without a rate: the run refuses and names the currency.
            row["LineCost"] = lineCost ? Json(lineCost->toDouble()) : Json();
            row["ProductTag"] = tag ? Json(tag->toStdString()) : Json();
            row["Stock"] = stock ? Json(stock->toDouble()) : Json();
            row["Shortage"] = false;
            row["Linked"] = tag.has_value();
            row["Tracked"] = tracks;
            row["Missing"] = gone;
            row["MissingRate"] = noRate ? Json(noRate->toStdString()) : Json();
            snap.rows.push_back(std::move(row));
            snap.needed.push_back(needed);
            stocks.push_back(stock);
            tags.push_back(tag.value_or(QString()));
            tracked.push_back(tracks);
        }
    // A product's rows are judged together against its stock.
    std::map<QString, Decimal> need;
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (!tags[i].isEmpty() && tracked[i]) need[tags[i]] = need[tags[i]] + snap.needed[i];
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (!tags[i].isEmpty() && stocks[i] && *stocks[i] < need[tags[i]]) {
            snap.rows[i]["Shortage"] = true;
            snap.shortage = true;
        }

    Decimal expences;
    for (const Json& expence : snap.expences) {
        expences = expences + costing
                                  .convert(Database::quantityDec(field(expence, "Amount")),
                                           textOf(expence, "Currency", QStringLiteral("IRT")))
                                  .value_or(Decimal());
        if (costing.lacking() && !snap.costs.expencesGap) snap.costs.expencesGap = rateGapText(*costing.lacking());
    }
    snap.costs.components = components;
    snap.costs.expences = expences;
    snap.costs.total = components + expences;
    snap.costs.unit = snap.multiplier > Decimal() ? DecimalMath::decDiv(snap.costs.total, snap.multiplier) : Decimal();
    snap.costs.missingRate = costing.missing();
    return snap;
}

Json ProductionRunner::_componentRows() const { return snapshot().rows; }
bool ProductionRunner::_hasShortage() const { return snapshot().shortage; }
ProductionCosts ProductionRunner::costs() const { return snapshot().costs; }
double ProductionRunner::_componentsCost() const { return costs().components.toDouble(); }
double ProductionRunner::_expencesCost() const { return costs().expences.toDouble(); }

CurrencyTotals ProductionRunner::_expencesByCurrency() const {
    std::vector<std::pair<QString, Decimal>> sums;
    if (pendingExpences.is_array())
        for (const Json& expence : pendingExpences) {
            const QString currency = textOf(expence, "Currency", QStringLiteral("IRT"));
            const Decimal amount = Database::quantityDec(field(expence, "Amount"));
            auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == currency; });
            if (it == sums.end())
                sums.emplace_back(currency, amount);
            else
                it->second = it->second + amount;
        }
    CurrencyTotals totals;
    for (const auto& [currency, sum] : sums) totals.emplace_back(currency, sum.toDouble());
    return totals;
}

namespace {

std::optional<QString> runnerRefusal(const ProductionCosts& costs, const Json& expences) {
    if (costs.missingMaterial) return ProductionRunner::missingMaterialText(*costs.missingMaterial);
    if (costs.missingRate) return ProductionRunner::missingRateText(*costs.missingRate);
    for (const Json& expence : expences)
        if (!AccountConfig::findAccountByTag(textOf(expence, "SourceTag")))
            return ProductionRunner::missingAccountText(textOf(expence, "SourceName"));
    if (ProductionWrites::booksRefuseWrites()) return WriteOutcome::readOnlyText();
    return std::nullopt;
}

ProduceResult runnerRefused(const QString& reason, const QString& caption = QString()) {
    ProduceResult result;
    result.happened = ProduceResult::Happened::refused;
    result.outcome = WriteOutcome::refused(reason);
    result.caption = caption;
    result.message = reason;
    return result;
}

} // namespace

std::optional<QString> ProductionRunner::refusal() const {
    const Snapshot snap = snapshot();
    return runnerRefusal(snap.costs, snap.expences);
}

std::optional<QString> ProductionRunner::blockReason() const {
    const Snapshot snap = snapshot();
    if (snap.costs.missingMaterial) return missingMaterialBlockedText(*snap.costs.missingMaterial);
    if (snap.costs.missingRate) return missingRateBlockedText(*snap.costs.missingRate);
    if (snap.shortage && !Database::mainCTRL().allowNegativeStock()) return shortageBlockedText();
    return std::nullopt;
}

QCoro::Task<ProduceResult> ProductionRunner::_produce() {
    if (m_busy) {
        ProduceResult result;
        result.happened = ProduceResult::Happened::busy;
        co_return result;
    }
    // Set before the first question: a second press meanwhile finds it.
    m_busy = true;
    RunnerBusy busyUntilDone{m_busy};
    m_tried = true;

    const Snapshot first = snapshot();
    if (!first.complete()) co_return ProduceResult();
    if (const std::optional<QString> reason = runnerRefusal(first.costs, first.expences))
        co_return runnerRefused(*reason);
    const bool negativeAllowed = Database::mainCTRL().allowNegativeStock();
    if (first.shortage) {
        if (!negativeAllowed) co_return runnerRefused(shortageText(), shortageCaption());
        bool goOn = false;
        if (shortageQuestion) goOn = co_await shortageQuestion->confirmShortage();
        if (!goOn) {
            ProduceResult result;
            result.happened = ProduceResult::Happened::declined;
            co_return result;
        }
    }
    std::map<QString, Decimal> paid;
    std::vector<QString> order;
    for (const Json& expence : first.expences) {
        const QString source = textOf(expence, "SourceTag");
        if (!paid.count(source)) order.push_back(source);
        paid[source] = paid[source] + Database::quantityDec(field(expence, "Amount"));
    }
    AccountConfig::Outflows outflows;
    for (const QString& source : order) outflows.emplace_back(source, paid[source].toDouble());
    const bool cashOk = co_await AccountConfig::confirmSandoghOutflow(std::move(outflows));
    if (!cashOk) {
        ProduceResult result;
        result.happened = ProduceResult::Happened::declined;
        co_return result;
    }

    // The books may have changed while the questions were open.
    const Snapshot snap = snapshot();
    if (!snap.complete()) co_return ProduceResult();
    if (const std::optional<QString> reason = runnerRefusal(snap.costs, snap.expences))
        co_return runnerRefused(*reason);
    if (snap.shortage && !negativeAllowed) co_return runnerRefused(shortageText(), shortageCaption());
    ProduceResult result = co_await write(snap);
    co_return result;
}

namespace {

// What a run wrote so far, to take it back by its tags.
struct RunnerTrace {
    bool productsApplied = false;
    bool outputGone = false;
    // The output's purchase prices before the run; nothing when it had none.
    std::optional<Json> pricesBefore;
    std::vector<std::pair<QString, QString>> posted; // account, reference
    QStringList expenceTags;
    QString runTag;
    QString outputTag;
};

QStringList runnerTags(const QString& tag) {
    QStringList tags;
    tags << tag;
    return tags;
}

// Takes back whatever of the run the books and memory hold, by its tags.
QCoro::Task<void> runnerTakeBack(std::shared_ptr<RunnerTrace> trace) {
    const std::int64_t now = Clock::current().nowMillis();
    std::function<bool(Json&)> undo = [trace, now](Json& products) {
        if (!ProductRecord::reverseProductionStock(products, trace->runTag, now)) return false;
        for (Json& product : products) {
            if (textOf(product, "Tag") != trace->outputTag) continue;
            if (trace->pricesBefore)
                product["PurchasePrices"] = *trace->pricesBefore;
            else
                product.erase("PurchasePrices");
            break;
        }
        return true;
    };
    const std::optional<WriteOutcome> products = co_await ProductRecord::changeProducts(std::move(undo));
    if (!ProductionWrites::took(products)) Database::logWarning(QStringLiteral("Production take-back of stock not stored"));
    for (const auto& [account, ref] : trace->posted) {
        const std::optional<WriteOutcome> moved = co_await ProductionWrites::dropMovements(account, ref);
        if (!ProductionWrites::took(moved)) Database::logWarning(QStringLiteral("Production take-back of a movement not stored"));
    }
    co_await ProductionWrites::dropRecords(Database::expenceCTRL(), ProductionWrites::kExpences, trace->expenceTags);
    co_await ProductionWrites::dropRecords(Database::productionCTRL(), ProductionWrites::kProductions,
                                           runnerTags(trace->runTag));
}

struct RunnerStep {
    bool ok = true;
    WriteOutcome outcome = WriteOutcome::stored();
};

RunnerStep runnerFailed(const WriteOutcome& outcome) {
    RunnerStep step;
    step.ok = false;
    step.outcome = outcome;
    return step;
}

ProductionEngine::StockStep runnerStockStep(const QString& tag, const Decimal& delta, const char* reason,
                                            const QString& warehouse) {
    ProductionEngine::StockStep step;
    step.productTag = tag;
    step.delta = delta;
    step.reason = QString::fromLatin1(reason);
    step.warehouse = warehouse;
    return step;
}

// The keys a run keeps of each component row, in their order.
const std::vector<const char*>& runnerComponentKeys() {
    static const std::vector<const char*> keys = {"Name", "ProductTag", "Needed", "Unit", "Price", "LineCost"};
    return keys;
}

} // namespace

QCoro::Task<ProduceResult> ProductionRunner::write(const Snapshot& snap) {
    const QString runTag = Database::generateTag(TagPrefix::production);
    const std::int64_t now = Clock::current().nowMillis();
    const Json output = *snap.output;
    const QString outputTag = textOf(output, "Tag");
    const QString outputName = textOf(output, "Name");

    ProductionEngine::RunSteps steps;
    steps.runTag = runTag;
    steps.date = snap.date;
    steps.now = now;
    for (std::size_t i = 0; i < snap.rows.size(); ++i) {
        const Json& row = snap.rows[i];
        if (!row["ProductTag"].is_string() || !(row["Tracked"] == true)) continue;
        steps.stock.push_back(runnerStockStep(QString::fromStdString(row["ProductTag"].get<std::string>()),
                                              -snap.needed[i], ProductionEngine::kConsume, snap.materials));
    }
    steps.stock.push_back(runnerStockStep(outputTag, snap.multiplier, ProductionEngine::kOutput, snap.outputWarehouse));
    steps.priceProductTag = outputTag;
    steps.currency = snap.costCurrency;
    steps.unitCost = snap.costs.unit.toDouble();

    auto trace = std::make_shared<RunnerTrace>();
    trace->runTag = runTag;
    trace->outputTag = outputTag;
    std::vector<QString> expenceTags;
    for (std::size_t i = 0; i < snap.expences.size(); ++i) {
        expenceTags.push_back(Database::generateTag(TagPrefix::expense));
        trace->expenceTags << expenceTags.back();
    }
    const Json method = *snap.method;
    const Snapshot copy = snap;

    std::function<QCoro::Task<RunnerStep>()> work = [=]() -> QCoro::Task<RunnerStep> {
        // Materials, output and cost price: one rule, one write.
        std::function<bool(Json&)> apply = [steps, trace](Json& products) {
            std::optional<Json> product = Database::productByTagIn(products, steps.priceProductTag);
            trace->outputGone = !product;
            if (!product) return false;
            const Json& prices = field(*product, "PurchasePrices");
            trace->pricesBefore = prices.is_null() ? std::nullopt : std::optional<Json>(prices);
            trace->productsApplied = ProductionEngine::applyRun(products, steps);
            return trace->productsApplied;
        };
        const std::optional<WriteOutcome> products = co_await ProductRecord::changeProducts(std::move(apply));
        if (trace->outputGone) co_return runnerFailed(WriteOutcome::refused(QStringLiteral("کالای تولیدی دیگر وجود ندارد.")));
        if (!ProductionWrites::took(products)) {
            co_await runnerTakeBack(trace);
            co_return runnerFailed(*products);
        }
        for (std::size_t i = 0; i < copy.expences.size(); ++i) {
            const Json& expence = copy.expences[i];
            const QString source = textOf(expence, "SourceTag");
            const double amount = Database::quantityDec(field(expence, "Amount")).toDouble();
            const std::optional<WriteOutcome> posted = co_await AccountConfig::postAccountMovement(
                copy.date, QStringLiteral("تولید: ") + textOf(expence, "ItemName"), source, QStringLiteral("expense"),
                -amount, Json::object(), expenceTags[i]);
            if (!posted) {
                co_await runnerTakeBack(trace);
                co_return runnerFailed(WriteOutcome::refused(missingAccountText(textOf(expence, "SourceName"))));
            }
            trace->posted.emplace_back(source, expenceTags[i]);
            if (!ProductionWrites::took(posted)) {
                co_await runnerTakeBack(trace);
                co_return runnerFailed(*posted);
            }
        }

        // The records and both lists in one turn, numbered from the lists as they are now.
        ExpencesController& expencesCtrl = Database::expenceCTRL();
        ProductionController& productionCtrl = Database::productionCTRL();
        // Numbered here and appended record by record: a long list is never
        // copied on this thread.
        const long long firstExpenceId =
            ExpenceRecords::nextExpenceId(expencesCtrl.view(ProductionWrites::kExpences));
        Json written = Json::array();
        for (std::size_t i = 0; i < copy.expences.size(); ++i) {
            const Json& expence = copy.expences[i];
            ExpenceRecords::Form form;
            form.categoryTag = textOf(expence, "CategoryTag");
            form.itemTag = textOf(expence, "ItemTag");
            form.currency = textOf(expence, "Currency", QStringLiteral("IRT"));
            form.sourceTag = textOf(expence, "SourceTag");
            form.dateText = copy.date;
            Json source = Json::object();
            source["Name"] = textOf(expence, "SourceName").toStdString();
            source["_kind"] = textOf(expence, "SourceKind").toStdString();
            Json record = ExpenceRecords::buildRecord(form, Json::object(), source, expenceTags[i],
                                                      firstExpenceId + static_cast<long long>(i), now);
            record["CategoryName"] = textOf(expence, "CategoryName").toStdString();
            record["ItemName"] = textOf(expence, "ItemName").toStdString();
            record["Amount"] = Database::quantityDec(field(expence, "Amount")).toDouble();
            record["Note"] = (QStringLiteral("تولید: ") + outputName).toStdString();
            // "ProductionTag" goes between "Note" and "CreatedAt".
            record.erase("CreatedAt");
            record.erase("EditDate");
            record["ProductionTag"] = runTag.toStdString();
            record["CreatedAt"] = now;
            record["EditDate"] = now;
            written.push_back(std::move(record));
        }
        Json components = Json::array();
        for (const Json& row : copy.rows) {
            Json component = Json::object();
            for (const char* key : runnerComponentKeys()) component[key] = row[key];
            components.push_back(std::move(component));
        }
        long long nextId = 1;
        const JsonHold runs = productionCtrl.view(ProductionWrites::kProductions);
        if (runs.is_array())
            for (const JsonView run : runs) {
                const JsonView id = JsonFields::field(run, "ID");
                if (id.is_number()) nextId = std::max(nextId, static_cast<long long>(id.get<double>()) + 1);
            }
        Json run = Json::object();
        run["Tag"] = runTag.toStdString();
        run["ID"] = nextId;
        run["CostMethodTag"] = textOf(method, "Tag").toStdString();
        run["CostMethodName"] = textOf(method, "Name").toStdString();
        run["OutputProductTag"] = outputTag.toStdString();
        run["OutputProductName"] = outputName.toStdString();
        run["Multiplier"] = copy.multiplier.toDouble();
        run["MaterialsWarehouse"] = copy.materials.toStdString();
        run["OutputWarehouse"] = copy.outputWarehouse.toStdString();
        run["Components"] = std::move(components);
        run["Expences"] = written;
        run["ComponentsCost"] = copy.costs.components.toDouble();
        run["ExpencesCost"] = copy.costs.expences.toDouble();
        run["TotalCost"] = copy.costs.total.toDouble();
        run["UnitCost"] = copy.costs.unit.toDouble();
        run["CostCurrency"] = copy.costCurrency.toStdString();
        run["Date"] = copy.date.toStdString();
        run["CreatedAt"] = now;

        std::vector<QCoro::Task<WriteOutcome>> expencesWrites;
        for (const Json& record : written) expencesWrites.push_back(expencesCtrl.putRecord(ProductionWrites::kExpences, record));
        QCoro::Task<WriteOutcome> runsWrite = productionCtrl.putRecord(ProductionWrites::kProductions, std::move(run));
        std::optional<WriteOutcome> expencesOutcome;
        for (QCoro::Task<WriteOutcome>& writing : expencesWrites) {
            WriteOutcome outcome = co_await std::move(writing);
            if (ProductionWrites::took(expencesOutcome)) expencesOutcome = std::move(outcome);
        }
        const WriteOutcome runsOutcome = co_await std::move(runsWrite);
        if (!ProductionWrites::took(expencesOutcome) || !ProductionWrites::took(runsOutcome)) {
            co_await runnerTakeBack(trace);
            co_return runnerFailed(ProductionWrites::took(expencesOutcome) ? runsOutcome : *expencesOutcome);
        }
        co_return RunnerStep();
    };

    const bool nested = BooksStore::groupOpen();
    ProduceResult result;
    result.runTag = runTag;
    RunnerStep step;
    bool failedGroup = false;
    bool kept = false;
    try {
        step = co_await StorageService::batch<RunnerStep>(std::move(work));
        kept = StorageService::lastBatchKept();
    } catch (const GroupNotStored& failure) {
        Database::logWarning(QStringLiteral("Production run not stored: ") + runTag);
        if (failure.kept()) {
            // The server keeps the whole group and sends it again.
            result.happened = ProduceResult::Happened::written;
            result.outcome = WriteOutcome::unsaved(failure.message(), true);
            result.message = failure.message();
            co_return result;
        }
        step = runnerFailed(WriteOutcome::refused(failure.message()));
        failedGroup = true;
    } catch (const std::exception& error) {
        Database::logError(QStringLiteral("Production run failed: ") + QString::fromUtf8(error.what()));
        step = runnerFailed(WriteOutcome::refused(QStringLiteral("خطا: عملیات ناموفق بود")));
        failedGroup = true;
    }
    if (failedGroup) {
        // The group took its writes back; whatever of the run is left goes too.
        co_await runnerTakeBack(trace);
    }
    if (!step.ok) {
        result.happened = ProduceResult::Happened::refused;
        result.outcome = step.outcome.status == WriteOutcome::Status::refused
                             ? step.outcome
                             : WriteOutcome::refused(ProductionWrites::reasonOf(step.outcome));
        result.message = ProductionWrites::reasonOf(step.outcome);
        co_return result;
    }
    result.happened = ProduceResult::Happened::written;
    result.outcome = kept     ? WriteOutcome::keptOffline()
                     : nested ? WriteOutcome::queued()
                              : WriteOutcome::stored();
    result.caption = producedCaption();
    result.message = AmountText::formatNumber(copy.multiplier.toDouble()) + QStringLiteral(" عدد ") + outputName +
                     QStringLiteral(" تولید شد");
    co_return result;
}
