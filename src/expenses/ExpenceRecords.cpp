#include "expenses/ExpenceRecords.h"

#include "core/AmountText.h"
#include "core/JsonFields.h"

#include <QStringList>
#include <algorithm>

namespace ExpenceRecords {

std::uint32_t expencesTone(bool dark) { return dark ? kToneDark : kToneLight; }

double amountOf(const QString& text) { return AmountText::parseAmount(text); }

const Json* categoryOf(const Json& groups, const QString& tag) {
    if (!groups.is_object() || tag.isEmpty()) return nullptr;
    const auto it = groups.find(tag.toStdString());
    return it == groups.end() ? nullptr : &*it;
}

QString categoryName(const Json& groups, const QString& tag) {
    const Json* entry = categoryOf(groups, tag);
    return entry ? JsonFields::anyTextOf(*entry, "Name") : QString();
}

Json itemsOf(const Json& groups, const QString& categoryTag) {
    const Json* entry = categoryOf(groups, categoryTag);
    if (!entry || !entry->is_object()) return Json::array();
    const auto it = entry->find("Items");
    if (it == entry->end() || !it->is_array()) return Json::array();
    Json items = Json::array();
    for (const Json& item : *it)
        if (item.is_object()) items.push_back(item);
    return items;
}

QString itemName(const Json& groups, const QString& categoryTag, const QString& itemTag) {
    for (const Json& item : itemsOf(groups, categoryTag))
        if (JsonFields::anyTextOf(item, "Tag") == itemTag) return JsonFields::anyTextOf(item, "Name");
    return QString();
}

std::optional<Json> sourceOf(const Json& sources, const QString& tag) {
    if (!sources.is_array() || tag.isEmpty()) return std::nullopt;
    for (const Json& source : sources)
        if (JsonFields::anyTextOf(source, "Tag") == tag) return source;
    return std::nullopt;
}

std::optional<QString> kindError(bool submitted, const Json& groups, const QString& categoryTag,
                                 const QString& itemTag) {
    if (!submitted) return std::nullopt;
    if (!categoryOf(groups, categoryTag)) return QStringLiteral("دسته هزینه را انتخاب کنید");
    if (itemTag.isEmpty() || itemName(groups, categoryTag, itemTag).isEmpty())
        return QStringLiteral("نوع هزینه را انتخاب کنید");
    return std::nullopt;
}

std::optional<QString> moneyError(bool submitted, double amount, const std::optional<Json>& source) {
    if (!submitted) return std::nullopt;
    if (!(amount > 0)) return QStringLiteral("مبلغ را وارد کنید");
    if (!source) return QStringLiteral("منبع پرداخت (بانک یا صندوق) را انتخاب کنید");
    return std::nullopt;
}

long long nextExpenceId(JsonView list) {
    long long largest = 0;
    if (list.is_array())
        for (const JsonView record : list) {
            const JsonView id = JsonFields::field(record, "ID");
            long long value = 0;
            if (id.is_number_integer())
                value = static_cast<long long>(id.get<std::int64_t>());
            else if (id.is_number_float())
                value = static_cast<long long>(id.get<double>());
            else if (id.is_string()) {
                const std::string_view digits = id.text();
                value = AmountText::normalizeNumbers(QString::fromUtf8(digits.data(), qsizetype(digits.size())))
                            .trimmed()
                            .toLongLong();
            }
            largest = std::max(largest, value);
        }
    return largest + 1;
}

std::optional<QString> originLabel(JsonView record) {
    const auto filled = [&record](const char* key) {
        const JsonView value = JsonFields::field(record, key);
        return value.is_string() && !value.text().empty();
    };
    if (filled("ProductionTag")) return QStringLiteral("تولید");
    if (filled("PayrollRunTag")) return QStringLiteral("حقوق و دستمزد");
    return std::nullopt;
}

Json buildRecord(const Form& form, const Json& groups, const Json& source, const QString& newTag, long long newId,
                 std::int64_t now) {
    Json record = form.editData && form.editData->is_object() ? *form.editData : Json::object();
    const bool editing = form.editData.has_value();
    const auto keep = [&](const char* key, Json fresh) {
        if (editing && form.editData->contains(key)) return;
        record[key] = std::move(fresh);
    };
    if (editing) {
        // The stored identity, in its place (an absent one is made now).
        keep("Tag", newTag.toStdString());
        keep("ID", newId);
    } else {
        record["Tag"] = newTag.toStdString();
        record["ID"] = newId;
    }
    record["CategoryTag"] = form.categoryTag.toStdString();
    record["CategoryName"] = categoryName(groups, form.categoryTag).toStdString();
    record["ItemTag"] = form.itemTag.toStdString();
    record["ItemName"] = itemName(groups, form.categoryTag, form.itemTag).toStdString();
    // A real number even when whole.
    record["Amount"] = static_cast<double>(amountOf(form.amountText));
    record["Currency"] = form.currency.toStdString();
    record["SourceTag"] = form.sourceTag.toStdString();
    record["SourceName"] = JsonFields::anyTextOf(source, "Name").toStdString();
    record["SourceKind"] = JsonFields::anyTextOf(source, "_kind").toStdString();
    record["Date"] = form.dateText.trimmed().toStdString();
    record["Note"] = form.noteText.trimmed().toStdString();
    if (editing)
        keep("CreatedAt", now);
    else
        record["CreatedAt"] = now;
    record["EditDate"] = now;
    return record;
}

QString movementNote(const Json& record) {
    return JsonFields::anyTextOf(record, "CategoryName") + QStringLiteral(" - ") +
           JsonFields::anyTextOf(record, "ItemName");
}

QString deleteQuestion(const Json& record) {
    const QString item = JsonFields::anyTextOf(record, "ItemName");
    QStringList sentences{QStringLiteral("«") + (item.isEmpty() ? QStringLiteral("این هزینه") : item) +
                          QStringLiteral("» حذف شود؟")};
    const QString source = JsonFields::anyTextOf(record, "SourceName");
    if (!source.isEmpty()) sentences << QStringLiteral("مبلغ آن به «") + source + QStringLiteral("» برمیگردد.");
    if (const auto label = originLabel(record))
        sentences << QStringLiteral("این هزینه از «") + *label + QStringLiteral("» ثبت شده است.");
    return sentences.join(QLatin1Char(' '));
}

} // namespace ExpenceRecords
