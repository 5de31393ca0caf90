#include "accounting/InvoiceExpencePicker.h"

#include "core/AmountText.h"
#include "core/JsonFields.h"

InvoiceExpencePicker::InvoiceExpencePicker(Json catalogue, std::optional<Json> edited)
    : m_catalogue(catalogue.is_object() ? std::move(catalogue) : Json::object()), m_editing(edited.has_value()) {
    if (edited) {
        m_category = JsonFields::anyTextOf(*edited, "CategoryTag");
        m_type = JsonFields::anyTextOf(*edited, "Tag");
        const double amount = AmountText::parseAmount(JsonFields::anyTextOf(*edited, "Amount"));
        if (amount != 0) m_amountText = AmountText::formatNumber(amount);
    }
    if (m_category.isEmpty() && !m_catalogue.empty()) m_category = QString::fromStdString(m_catalogue.begin().key());
}

bool InvoiceExpencePicker::catalogueEmpty() const { return m_catalogue.empty(); }

std::vector<std::pair<QString, QString>> InvoiceExpencePicker::categories() const {
    std::vector<std::pair<QString, QString>> out;
    for (auto it = m_catalogue.begin(); it != m_catalogue.end(); ++it) {
        const QString tag = QString::fromStdString(it.key());
        const QString name = JsonFields::anyTextOf(it.value(), "Name");
        out.emplace_back(tag, name.isEmpty() ? tag : name);
    }
    return out;
}

Json InvoiceExpencePicker::categoryRecord(const QString& tag) const {
    const auto it = m_catalogue.find(tag.toStdString());
    return it == m_catalogue.end() || !it->is_object() ? Json::object() : *it;
}

QString InvoiceExpencePicker::shownCategory() const {
    if (m_catalogue.empty()) return {};
    if (m_catalogue.contains(m_category.toStdString())) return m_category;
    return QString::fromStdString(m_catalogue.begin().key());
}

std::vector<std::pair<QString, QString>> InvoiceExpencePicker::types() const {
    std::vector<std::pair<QString, QString>> out;
    const Json category = categoryRecord(shownCategory());
    const auto items = category.find("Items");
    if (items == category.end() || !items->is_array()) return out;
    for (const Json& item : *items)
        out.emplace_back(JsonFields::anyTextOf(item, "Tag"), JsonFields::anyTextOf(item, "Name"));
    return out;
}

QString InvoiceExpencePicker::shownType() const {
    for (const auto& [tag, name] : types())
        if (tag == m_type && !m_type.isEmpty()) return tag;
    return {};
}

void InvoiceExpencePicker::chooseCategory(const QString& tag) {
    m_category = tag;
    m_type.clear();
}

void InvoiceExpencePicker::chooseType(const QString& tag) {
    m_type = tag;
    m_error.clear();
}

std::optional<InvoiceExpencePicker::Expence> InvoiceExpencePicker::submit() {
    const QString type = shownType();
    QString typeName;
    for (const auto& [tag, name] : types())
        if (tag == type) typeName = name;
    if (type.isEmpty()) {
        m_error = typeMissingText();
        return std::nullopt;
    }
    const QString categoryName = JsonFields::anyTextOf(categoryRecord(shownCategory()), "Name");
    Expence out;
    out.tag = type;
    out.name = categoryName.isEmpty() ? typeName : categoryName + QStringLiteral(" - ") + typeName;
    out.amount = AmountText::parseAmount(m_amountText);
    return out;
}
