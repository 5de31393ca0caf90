#include "invoice/InvoiceItem.h"

#include "core/AmountText.h"
#include "core/JsonFields.h"

#include <charconv>
#include <cmath>

namespace {

std::optional<double> optionalNumber(const Json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_number()) return std::nullopt;
    const double value = found->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

QString plainQuantityText(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? QStringLiteral("NaN") : QStringLiteral("Infinity");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    return text;
}

InvoiceItem::InvoiceItem(QString tag) : tag(std::move(tag)) { resetTexts(); }

void InvoiceItem::resetTexts() {
    productText = product;
    noteText = note;
    quantityText = plainQuantityText(quantity);
    priceText = AmountText::formatNumber(price);
    discountText = AmountText::formatNumber(discount);
}

void InvoiceItem::dispose() {
    productText.clear();
    noteText.clear();
    quantityText.clear();
    priceText.clear();
    discountText.clear();
    discountPercentText.clear();
}

Json InvoiceItem::toMap() const {
    Json r = Json::object();
    r["Tag"] = JsonFields::utf8(tag);
    r["Product"] = JsonFields::utf8(product);
    r["ProductTag"] = JsonFields::utf8(productTag);
    r["Note"] = JsonFields::utf8(note);
    r["Enable"] = enable;
    r["Quantity"] = quantity;
    r["Price"] = price;
    r["Discount"] = discount;
    r["DiscountMode"] = JsonFields::utf8(discountMode);
    r["DiscountPercent"] = discountPercent;
    r["Total Price"] = totalPrice;
    r["Final Price"] = finalPrice;
    r["Unit"] = JsonFields::utf8(unit);
    r["Sign"] = JsonFields::utf8(sign);
    r["Currency"] = JsonFields::utf8(currency);
    r["Ref"] = ref;
    if (length) r["Length"] = *length;
    if (width) r["Width"] = *width;
    if (height) r["Height"] = *height;
    if (!sourceInvoiceTag.isEmpty()) r["SourceInvoiceTag"] = JsonFields::utf8(sourceInvoiceTag);
    if (!sourceItemTag.isEmpty()) r["SourceItemTag"] = JsonFields::utf8(sourceItemTag);
    if (!warehouse.isEmpty()) r["Warehouse"] = JsonFields::utf8(warehouse);
    return r;
}

InvoiceItem InvoiceItem::fromMap(const Json& record) {
    using JsonFields::boolOf;
    using JsonFields::numberOf;
    using JsonFields::textOf;
    const Json& r = record.is_object() ? record : Json::object();
    InvoiceItem item(textOf(r, "Tag"));
    item.product = JsonFields::anyTextOf(r, "Product");
    item.productTag = textOf(r, "ProductTag");
    item.note = textOf(r, "Note");
    item.enable = boolOf(r, "Enable", true);
    item.quantity = numberOf(r, "Quantity");
    item.price = numberOf(r, "Price");
    item.discount = numberOf(r, "Discount");
    item.discountMode = textOf(r, "DiscountMode", QStringLiteral("="));
    item.discountPercent = numberOf(r, "DiscountPercent");
    item.totalPrice = numberOf(r, "Total Price");
    item.finalPrice = numberOf(r, "Final Price");
    item.unit = textOf(r, "Unit", QStringLiteral("عدد"));
    item.sign = textOf(r, "Sign");
    item.currency = textOf(r, "Currency");
    item.ref = numberOf(r, "Ref", 1);
    item.length = optionalNumber(r, "Length");
    item.width = optionalNumber(r, "Width");
    item.height = optionalNumber(r, "Height");
    item.sourceInvoiceTag = textOf(r, "SourceInvoiceTag");
    item.sourceItemTag = textOf(r, "SourceItemTag");
    item.warehouse = JsonFields::anyTextOf(r, "Warehouse");
    item.resetTexts();
    return item;
}
