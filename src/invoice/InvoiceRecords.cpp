// The controller's side of the stored invoice record: building it at save,
// filling the controller from it, and copying a seed into a new invoice.
#include "invoice/InvoiceController.h"

#include "core/Database.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/MainController.h"
#include "core/Units.h"
#include "inventory/WarehouseService.h"
#include "platform/Clock.h"

#include <QPointer>
#include <QTimer>

namespace {

double mainVatRate() { return Database::mainCTRL().vatRate(); }

// The first of the keys that holds a list.
const Json* firstList(const Json& record, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto found = record.find(key);
        if (found != record.end() && found->is_array()) return &*found;
    }
    return nullptr;
}

Json copiedRecords(const Json& record, const char* key) {
    Json out = Json::array();
    const auto found = record.find(key);
    if (found == record.end() || !found->is_array()) return out;
    for (const Json& element : *found)
        out.push_back(element.is_object() ? element : Json::object());
    return out;
}
} // namespace

QCoro::Task<void> InvoiceController::initFromData(Json& data, bool isEdit, QString newMode, bool fillGaps) {
    using JsonFields::boolOf;
    using JsonFields::numberOf;
    using JsonFields::textOf;
    // The controller may go while this waits (its editor closed, its tag
    // taken): nothing of it is touched then, and a number given meanwhile
    // goes back.
    QPointer<InvoiceController> self(this);
    mode = newMode;
    std::shared_ptr<InvoiceManager> numbers = std::make_shared<InvoiceManager>(newMode, fillGaps);
    manager = numbers;
    co_await numbers->load();
    if (!self) co_return;
    if (!isEdit) {
        Invoice reserved = co_await numbers->create();
        if (!self) {
            co_await numbers->release(reserved.tag);
            co_return;
        }
        reservation = reserved;
        tag = reserved.tag;
        number = reserved.number;
        keepReservation();
        vatEnabled = Database::mainCTRL().vatOnByDefault();
        vatRate = mainVatRate();
        if (!data.is_object()) data = Json::object();
        if (!data.contains("CreateDate") || data["CreateDate"].is_null())
            data["CreateDate"] = Clock::current().nowMillis();
        co_return;
    }
    const Json& r = data.is_object() ? data : Json::object();
    tag = textOf(r, "Tag");
    const auto id = r.find("ID");
    number = id != r.end() && id->is_number_integer() ? id->get<int>() : 0;
    buyerTag = textOf(r, "BuyerTag");
    buyerNameText = textOf(r, "BuyerName");
    buyerPhoneText = textOf(r, "BuyerPhone");
    buyerAddressText = textOf(r, "BuyerAddress");
    descriptionText = textOf(r, "DescriptionText");
    referenceIdText = textOf(r, "ReferenceID");
    lastTimeDiscount = numberOf(r, "LastTimeDiscount");
    vatEnabled = boolOf(r, "VatEnabled");
    const auto rate = r.find("VatRate");
    vatRate = rate != r.end() && rate->is_number() ? rate->get<double>() : mainVatRate();
    description = boolOf(r, "Description");
    includeAccountStatusInPdf = boolOf(r, "IncludeAccountStatusInPdf", true);
    factorMoneyUnit = Database::normalizeMoneyUnit(r.contains("FactorMoneyUnit") ? r["FactorMoneyUnit"] : Json());
    originalInvoiceTag = textOf(r, "OriginalInvoiceTag");
    originalInvoiceId = int(numberOf(r, "OriginalInvoiceID"));
    warehouse = WarehouseService::normalizeWarehouseTag(r.contains("Warehouse") ? r["Warehouse"] : Json());
    vouchers.clear();
    if (const Json* list = firstList(r, {"Vouchers", "Recipts", "ReceiveRecipts"}))
        for (const Json& element : *list)
            vouchers.push_back(ReceiptEntry::fromMap(element));
    expences = copiedRecords(r, "Expences");
    items.clear();
    if (const auto rows = r.find("Items"); rows != r.end() && rows->is_array())
        for (const Json& element : *rows) {
            InvoiceItem item = InvoiceItem::fromMap(element);
            item.controllerTag = controllerTag;
            items.push_back(std::move(item));
        }
    if (number != 0) {
        reservation = manager->find(tag);
        keepReservation();
    } else {
        // A record stored without a number keeps its tag, so its next save
        // replaces it instead of adding a second invoice beside it.
        Invoice reserved = co_await numbers->createUnder(tag);
        if (!self) {
            co_await numbers->release(reserved.tag);
            co_return;
        }
        reservation = reserved;
        tag = reserved.tag;
        number = reserved.number;
        keepReservation();
        markDirty();
    }
    refreshPriceSuggestions();
    emit itemsChanged();
    emit vouchersChanged();
    emit expencesChanged();
}

void InvoiceController::applySeed(const Json& seed) {
    using JsonFields::boolOf;
    using JsonFields::numberOf;
    using JsonFields::textOf;
    const Json& s = seed.is_object() ? seed : Json::object();
    buyerTag = textOf(s, "BuyerTag");
    buyerNameText = textOf(s, "BuyerName");
    buyerPhoneText = textOf(s, "BuyerPhone");
    buyerAddressText = textOf(s, "BuyerAddress");
    description = boolOf(s, "Description");
    descriptionText = textOf(s, "DescriptionText");
    factorMoneyUnit = Database::normalizeMoneyUnit(s.contains("FactorMoneyUnit") ? s["FactorMoneyUnit"] : Json());
    lastTimeDiscount = numberOf(s, "LastTimeDiscount");
    adoptVatFrom(s);
    expences = copiedRecords(s, "Expences");
    items.clear();
    if (const auto rows = s.find("Items"); rows != s.end() && rows->is_array())
        for (const Json& element : *rows) {
            InvoiceItem item = InvoiceItem::fromMap(element);
            item.controllerTag = controllerTag;
            item.tag = newRowTag();
            items.push_back(std::move(item));
        }
    refreshPriceSuggestions();
    emit itemsChanged();
    emit expencesChanged();
    QTimer::singleShot(0, this, [this] {
        recalculateAll();
        markDirty();
    });
}

const FieldNames& InvoiceController::savedFieldNames() {
    static const FieldNames names = {
        {"ID", QStringLiteral("شماره فاکتور")},
        {"BuyerTag", QStringLiteral("طرف حساب")},
        {"BuyerName", QStringLiteral("طرف حساب")},
        {"BuyerPhone", QStringLiteral("تلفن")},
        {"BuyerAddress", QStringLiteral("آدرس")},
        {"Warehouse", QStringLiteral("انبار")},
        {"Items", QStringLiteral("ردیف‌ها")},
        {"Vouchers", QStringLiteral("دریافت‌ها و پرداخت‌ها")},
        {"Expences", QStringLiteral("هزینه‌ها")},
        {"LastTimeDiscount", QStringLiteral("تخفیف")},
        {"VatEnabled", QStringLiteral("مالیات بر ارزش افزوده")},
        {"VatRate", QStringLiteral("مالیات بر ارزش افزوده")},
        {"FactorMoneyUnit", QStringLiteral("واحد پول")},
        {"Description", QStringLiteral("توضیحات")},
        {"DescriptionText", QStringLiteral("توضیحات")},
        {"ReferenceID", QStringLiteral("شماره مرجع")},
        {"OriginalInvoiceTag", QStringLiteral("فاکتور اصلی")},
    };
    return names;
}

Json InvoiceController::buildSavePayload(const Json& data, const QString& saveMode) const {
    const std::int64_t now = Clock::current().nowMillis();
    const Json& d = data.is_object() ? data : Json::object();
    Json r = Json::object();
    r["Tag"] = JsonFields::utf8(tag);
    r["ID"] = number;
    r["Lock"] = false;
    r["Mode"] = JsonFields::utf8(saveMode);
    r["Warehouse"] = JsonFields::utf8(warehouse);
    const auto created = d.find("CreateDate");
    r["CreateDate"] = created != d.end() && created->is_number() ? Json(created->get<std::int64_t>()) : Json(now);
    r["EditDate"] = now;
    r["BuyerTag"] = JsonFields::utf8(buyerTag);
    const auto movements = d.find("StockMovements");
    r["StockMovements"] = movements != d.end() && movements->is_array() ? *movements : Json::array();
    r["BuyerName"] = JsonFields::utf8(buyerNameText);
    r["BuyerPhone"] = JsonFields::utf8(buyerPhoneText);
    r["BuyerAddress"] = JsonFields::utf8(buyerAddressText);
    r["Description"] = description;
    r["DescriptionText"] = JsonFields::utf8(descriptionText);
    r["IncludeAccountStatusInPdf"] = includeAccountStatusInPdf;
    r["ReferenceID"] = JsonFields::utf8(referenceIdText);
    Json voucherList = Json::array();
    for (const ReceiptEntry& voucher : vouchers)
        voucherList.push_back(voucher.toMap());
    r["Vouchers"] = std::move(voucherList);
    r["Expences"] = expences;
    r["FactorMoneyUnit"] = JsonFields::utf8(Database::normalizeMoneyUnit(factorMoneyUnit));
    r["LastTimeDiscount"] = lastTimeDiscount;
    r["DiscountsValue"] = allItemsDiscount();
    r["ExpencesValue"] = sumOfExpences();
    r["PricesValue"] = allItemsFinalPrice();
    r["VatEnabled"] = vatEnabled;
    r["VatRate"] = vatRate;
    const double taxable = vatEnabled ? taxableAmount() : 0.0;
    r["TaxableValue"] = taxable == 0 ? Json(0) : Json(taxable);
    r["TaxValue"] = vatEnabled ? Json(vatAmount()) : Json(0);
    r["FinalValue"] = factorFinalAmount();
    const bool receives = Database::transferModeForFactor(saveMode) == QLatin1String("Receipt");
    r[receives ? "ReceiveValue" : "PayValue"] = sumOfVouchers();
    r["RemainingValue"] = remainingAmount();
    if (Database::isReturnMode(saveMode)) {
        r["OriginalInvoiceTag"] = JsonFields::utf8(originalInvoiceTag);
        r["OriginalInvoiceID"] = originalInvoiceId;
    }
    Json rows = Json::array();
    for (const InvoiceItem& item : items)
        rows.push_back(item.toMap());
    r["Items"] = std::move(rows);
    return r;
}
