#include "accounting/ReturnLimits.h"

#include "accounting/InvoiceDeletion.h"
#include "core/AmountText.h"
#include "core/InvoiceModes.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
#include "core/Units.h"
#include "invoice/InvoiceController.h"
#include "invoice/InvoiceManager.h"

#include <algorithm>
#include <unordered_map>

using JsonFields::textOf;

namespace Accounting {

namespace {

Decimal quantityOf(JsonView row) {
    return row.is_object() && row.contains("Quantity") ? Database::quantityDec(row["Quantity"]) : Decimal();
}

Decimal savedReturned(const QString& returnMode, const QString& thisInvoiceTag, const QString& sourceItemTag) {
    Decimal sum;
    const JsonHold returns = invoicesOf(returnMode);
    if (!returns.is_array()) return sum;
    for (const JsonView invoice : returns) {
        if (!thisInvoiceTag.isEmpty() && textOf(invoice, "Tag") == thisInvoiceTag) continue;
        const JsonView items = invoice["Items"];
        if (!items.is_array()) continue;
        for (const JsonView row : items)
            if (textOf(row, "SourceItemTag") == sourceItemTag) sum = sum + quantityOf(row);
    }
    return sum;
}

} // namespace

QString referenceModeOf(const QString& returnMode) {
    return returnMode == QLatin1String("AccSellReturn") ? QStringLiteral("AccSell") : QStringLiteral("AccBuy");
}

Decimal _alreadyReturnedQty(const QString& returnMode, const QString& thisInvoiceTag,
                            const std::vector<ReturnRow>& editorRows, const QString& sourceItemTag) {
    if (sourceItemTag.isEmpty()) return {};
    Decimal sum = savedReturned(returnMode, thisInvoiceTag, sourceItemTag);
    for (const ReturnRow& row : editorRows)
        if (row.sourceItemTag == sourceItemTag) sum = sum + row.quantity;
    return sum;
}

Decimal returnableQty(JsonView referenceRow, const QString& returnMode, const QString& thisInvoiceTag,
                      const std::vector<ReturnRow>& editorRows) {
    return quantityOf(referenceRow) -
           _alreadyReturnedQty(returnMode, thisInvoiceTag, editorRows, textOf(referenceRow, "Tag"));
}

std::vector<OverReturn> overReturnedRows(const QString& returnMode, const QString& thisInvoiceTag,
                                         const std::vector<ReturnRow>& editorRows) {
    // The reference rows this invoice returns, found once.
    // A found row is an object, so a null view means not found yet.
    std::unordered_map<QString, JsonView> wanted;
    for (const ReturnRow& row : editorRows)
        if (!row.sourceItemTag.isEmpty()) wanted.emplace(row.sourceItemTag, JsonView());
    std::vector<OverReturn> over;
    if (wanted.empty()) return over;
    const JsonHold references = invoicesOf(referenceModeOf(returnMode));
    if (references.is_array())
        for (const JsonView invoice : references) {
            const JsonView items = invoice["Items"];
            if (!items.is_array()) continue;
            for (const JsonView row : items) {
                const auto found = wanted.find(textOf(row, "Tag"));
                if (found != wanted.end() && found->second.is_null()) found->second = row;
            }
        }
    std::vector<QString> named;
    for (const ReturnRow& row : editorRows) {
        const auto found = wanted.find(row.sourceItemTag);
        if (found == wanted.end() || found->second.is_null()) continue;
        bool seen = false;
        for (const QString& tag : named) seen = seen || tag == row.sourceItemTag;
        if (seen) continue;
        named.push_back(row.sourceItemTag);
        const Decimal limit = quantityOf(found->second);
        const Decimal returned = _alreadyReturnedQty(returnMode, thisInvoiceTag, editorRows, row.sourceItemTag);
        if (limit < returned) over.push_back({textOf(found->second, "Product"), limit, returned});
    }
    return over;
}

namespace {

Decimal numberDec(JsonView record, const char* key) {
    return DecimalMath::decOf(JsonFields::numberOf(record, key, 0));
}

Decimal clampedAtZero(const Decimal& value) { return value < Decimal() ? Decimal() : value; }

} // namespace

ReturnCharge returnCharge(JsonView reference, const QString& returnMode, const QString& thisInvoiceTag,
                          const std::vector<ReturnRow>& editorRows) {
    ReturnCharge charge;
    charge.rowDiscounts.resize(editorRows.size());
    const JsonView referenceItems = reference.is_object() ? reference["Items"] : JsonView();
    if (!referenceItems.is_array()) return charge;
    const Decimal step = DecimalMath::moneyStep(Database::normalizeMoneyUnit(textOf(reference, "FactorMoneyUnit")));

    // Each reference row: what it charged, and what earlier returns and this
    // one take of it.
    struct Charged {
        Decimal quantity, total, discount;
        Decimal earlierQuantity, earlierDiscount;
        Decimal hereQuantity, hereDiscount;
        std::size_t lastHere = 0;
    };
    std::unordered_map<QString, Charged> rows;
    Decimal referenceValue;
    for (const JsonView row : referenceItems) {
        Charged c;
        c.quantity = quantityOf(row);
        const Decimal ref = row.contains("Ref") ? numberDec(row, "Ref") : Decimal::fromInt(1);
        c.total = c.quantity * numberDec(row, "Price") * ref;
        c.discount = numberDec(row, "Discount");
        referenceValue = referenceValue + c.total - c.discount;
        rows.emplace(textOf(row, "Tag"), c);
    }
    bool any = false;
    for (std::size_t i = 0; i < editorRows.size(); ++i) {
        const auto found = rows.find(editorRows[i].sourceItemTag);
        if (editorRows[i].sourceItemTag.isEmpty() || found == rows.end()) continue;
        found->second.hereQuantity = found->second.hereQuantity + editorRows[i].quantity;
        found->second.lastHere = i;
        any = true;
    }
    if (!any) return charge;

    // The earlier saved returns of these rows (this return's saved copy aside).
    Decimal earlierInvoiceDiscount, earlierVat;
    const JsonHold returns = invoicesOf(returnMode);
    if (returns.is_array())
        for (const JsonView invoice : returns) {
            if (!thisInvoiceTag.isEmpty() && textOf(invoice, "Tag") == thisInvoiceTag) continue;
            const JsonView items = invoice["Items"];
            if (!items.is_array()) continue;
            bool ofThisReference = false;
            for (const JsonView row : items) {
                const auto found = rows.find(textOf(row, "SourceItemTag"));
                if (found == rows.end()) continue;
                found->second.earlierQuantity = found->second.earlierQuantity + quantityOf(row);
                found->second.earlierDiscount = found->second.earlierDiscount + numberDec(row, "Discount");
                ofThisReference = true;
            }
            if (!ofThisReference) continue;
            earlierInvoiceDiscount = earlierInvoiceDiscount + numberDec(invoice, "LastTimeDiscount");
            earlierVat = earlierVat + numberDec(invoice, "TaxValue");
        }

    // The rows' discounts, and the value this return takes back after them.
    Decimal value;
    for (std::size_t i = 0; i < editorRows.size(); ++i) {
        const auto found = rows.find(editorRows[i].sourceItemTag);
        if (editorRows[i].sourceItemTag.isEmpty() || found == rows.end()) continue;
        Charged& c = found->second;
        const Decimal quantity = editorRows[i].quantity;
        Decimal share;
        if (c.discount != Decimal()) {
            const bool completes = i == c.lastHere && c.earlierQuantity + c.hereQuantity >= c.quantity;
            share = completes ? clampedAtZero(c.discount - c.earlierDiscount - c.hereDiscount)
                              : DecimalMath::decRoundTo(DecimalMath::decDiv(c.discount * quantity, c.quantity), step);
            c.hereDiscount = c.hereDiscount + share;
            charge.rowDiscounts[i] = share;
        }
        value = value + DecimalMath::decDiv(c.total * quantity, c.quantity) - share;
    }
    bool completesAll = true;
    for (const auto& [tag, c] : rows) completesAll = completesAll && c.earlierQuantity + c.hereQuantity >= c.quantity;

    const Decimal invoiceDiscount = numberDec(reference, "LastTimeDiscount");
    if (invoiceDiscount != Decimal())
        charge.invoiceDiscount =
            completesAll ? clampedAtZero(invoiceDiscount - earlierInvoiceDiscount)
                         : DecimalMath::decRoundTo(DecimalMath::decDiv(invoiceDiscount * value, referenceValue), step);
    // A reference saved with its VAT: the last return takes what is left.
    if (completesAll && reference["VatEnabled"].is_boolean() && reference["VatEnabled"].get<bool>() &&
        reference.contains("TaxValue"))
        charge.vat = clampedAtZero(numberDec(reference, "TaxValue") - earlierVat);
    return charge;
}

bool settleReturnCharge(InvoiceController& controller, const QString& returnMode) {
    if (!Database::isReturnMode(returnMode) || controller.originalInvoiceTag.isEmpty()) return false;
    const std::optional<Json> reference = findInvoice(referenceModeOf(returnMode), controller.originalInvoiceTag);
    if (!reference) return false;
    std::vector<ReturnRow> rows;
    for (const InvoiceItem& item : controller.items)
        rows.push_back({item.sourceItemTag, DecimalMath::decOf(item.quantity)});
    return controller.applyReturnCharge(returnCharge(*reference, returnMode, controller.tag, rows));
}

std::vector<std::size_t> referenceCandidates(const QString& returnMode, const QString& search) {
    const JsonHold list = invoicesOf(referenceModeOf(returnMode));
    std::vector<std::size_t> found;
    if (!list.is_array()) return found;
    const QString key = AmountText::searchKey(search.trimmed());
    // The dates read once each, for the sort below.
    std::vector<double> created(list.size(), 0);
    std::size_t i = 0;
    for (const JsonView record : list) {
        const std::size_t at = i++;
        if (!record.is_object()) continue;
        if (!key.isEmpty() && !AmountText::searchKey(JsonFields::textOf(record, "BuyerName")).contains(key) &&
            !AmountText::searchKey(JsonFields::anyTextOf(record, "ID")).contains(key))
            continue;
        created[at] = JsonFields::numberOf(record, "CreateDate", 0);
        found.push_back(at);
    }
    std::stable_sort(found.begin(), found.end(), [&](std::size_t a, std::size_t b) { return created[a] > created[b]; });
    return found;
}

std::vector<ReturnChoice> returnChoices(JsonView reference, const QString& returnMode, const QString& thisInvoiceTag,
                                        const std::vector<ReturnRow>& editorRows) {
    std::vector<ReturnChoice> choices;
    const JsonView items = reference["Items"];
    if (!reference.is_object() || !items.is_array()) return choices;
    for (const JsonView row : items)
        choices.push_back({row.toJson(), quantityOf(row), returnableQty(row, returnMode, thisInvoiceTag, editorRows)});
    return choices;
}

std::optional<Decimal> pickedQuantity(const ReturnChoice& choice, const QString& typed) {
    const QString plain = AmountText::stripCommas(AmountText::normalizeNumbers(typed)).trimmed();
    const std::optional<Decimal> parsed = Decimal::parse(plain.toStdString());
    if (!parsed || !(Decimal() < *parsed) || !(Decimal() < choice.returnable)) return std::nullopt;
    return *parsed < choice.returnable ? *parsed : choice.returnable;
}

std::vector<ReturnedBeyondRow> rowsBelowTheirReturns(const QString& mode, const QString& invoiceTag,
                                                     const std::vector<KeptRow>& editorRows) {
    std::vector<ReturnedBeyondRow> below;
    QString returnMode;
    if (mode == QLatin1String("AccSell")) returnMode = QStringLiteral("AccSellReturn");
    if (mode == QLatin1String("AccBuy")) returnMode = QStringLiteral("AccBuyReturn");
    if (returnMode.isEmpty() || invoiceTag.isEmpty()) return below;
    // The rows of this invoice: as stored (removed ones among them) and as edited.
    std::vector<QString> order;
    std::unordered_map<QString, QString> products;
    const std::optional<Json> stored = findInvoice(mode, invoiceTag);
    if (stored && stored->contains("Items") && (*stored)["Items"].is_array())
        for (const Json& row : (*stored)["Items"])
            if (const QString tag = textOf(row, "Tag");
                !tag.isEmpty() && products.emplace(tag, textOf(row, "Product")).second)
                order.push_back(tag);
    std::unordered_map<QString, Decimal> kept;
    for (const KeptRow& row : editorRows) {
        if (row.tag.isEmpty()) continue;
        kept[row.tag] = kept[row.tag] + row.quantity;
        if (products.emplace(row.tag, QString()).second) order.push_back(row.tag);
    }
    struct Taken {
        Decimal quantity;
        std::vector<int> ids;
    };
    std::unordered_map<QString, Taken> taken;
    const JsonHold returns = invoicesOf(returnMode);
    if (returns.is_array())
        for (const JsonView invoice : returns) {
            const JsonView items = invoice["Items"];
            if (!items.is_array()) continue;
            const std::optional<int> id = InvoiceManager::savedNumber(invoice);
            for (const JsonView row : items) {
                const QString source = textOf(row, "SourceItemTag");
                if (source.isEmpty() || !products.count(source)) continue;
                Taken& sum = taken[source];
                sum.quantity = sum.quantity + quantityOf(row);
                if (id && std::find(sum.ids.begin(), sum.ids.end(), *id) == sum.ids.end())
                    sum.ids.push_back(*id);
            }
        }
    for (const QString& tag : order) {
        const auto found = taken.find(tag);
        if (found == taken.end()) continue;
        const auto left = kept.find(tag);
        const Decimal quantity = left == kept.end() ? Decimal() : left->second;
        if (!(quantity < found->second.quantity)) continue;
        below.push_back({products[tag], quantity, found->second.quantity, found->second.ids});
    }
    return below;
}

QString belowReturnsMessage(const std::vector<ReturnedBeyondRow>& rows) {
    QStringList lines;
    for (const ReturnedBeyondRow& row : rows) {
        // Figures in Persian digits; the product's name as typed.
        const auto figure = [](const Decimal& value) {
            return AmountText::localizeDigits(
                AmountText::formatNumber(QString::fromStdString(value.toString())));
        };
        QStringList ids;
        for (int id : row.returnIds)
            ids << AmountText::localizeDigits(QString::number(id));
        QString line = QStringLiteral("«%1»: مقدار %2، برگشت‌خورده %3")
                           .arg(row.product.isEmpty() ? QStringLiteral("—") : row.product,
                                figure(row.quantity), figure(row.returned));
        if (!ids.isEmpty())
            line += QStringLiteral(" (فاکتور برگشتی شماره ") + ids.join(QStringLiteral("، ")) + ')';
        lines << line;
    }
    return QStringLiteral("مقدار این ردیف‌ها کمتر از مقدار برگشت‌خورده‌ی آن‌ها می‌شود؛ ابتدا "
                          "فاکتورهای برگشتی "
                          "نام‌برده را اصلاح کنید:\n") +
           lines.join(QLatin1Char('\n'));
}

QString overReturnMessage(const std::vector<OverReturn>& rows) {
    QStringList lines;
    for (const OverReturn& row : rows)
        lines << QStringLiteral("«%1»: برگشتی %2 از %3")
                     .arg(row.product.isEmpty() ? QStringLiteral("—") : row.product,
                          AmountText::formatNumber(QString::fromStdString(row.returned.toString())),
                          AmountText::formatNumber(QString::fromStdString(row.quantity.toString())));
    return QStringLiteral("بیش از مقدار فاکتور مرجع برگشت داده شده است:\n") + lines.join(QLatin1Char('\n'));
}

} // namespace Accounting
