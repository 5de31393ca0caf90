#include "accounting/ReturnLimits.h"

#include "accounting/InvoiceDeletion.h"
#include "core/AmountText.h"
#include "core/JsonFields.h"
#include "core/ProductHelpers.h"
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
