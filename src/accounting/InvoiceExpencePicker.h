// The working state of the dialog that adds or edits one expense of an
// invoice, over the two-level catalogue (category tag -> {"Name", "Items"}).
// The dialog draws from it; submitting gives the expense or an error.
#pragma once

#include "container/Json.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

class InvoiceExpencePicker {
  public:
    // `edited`: the expense being edited ({"Tag", "Name", "Amount"}), or none.
    InvoiceExpencePicker(Json catalogue, std::optional<Json> edited);

    struct Expence {
        QString tag;
        QString name;
        double amount = 0;
        bool operator==(const Expence&) const = default;
    };

    bool catalogueEmpty() const;
    // Categories in the catalogue's order, with the text each is shown by
    // (its tag when it has no name).
    std::vector<std::pair<QString, QString>> categories() const;
    // The category shown: the chosen one while the catalogue still has it,
    // else the first; empty when there is none.
    QString shownCategory() const;
    // Types of the shown category as tag and name.
    std::vector<std::pair<QString, QString>> types() const;
    // The chosen type when the shown category has it, else empty.
    QString shownType() const;

    void chooseCategory(const QString& tag);
    void chooseType(const QString& tag);
    void setAmountText(const QString& text) { m_amountText = text; }
    const QString& amountText() const { return m_amountText; }
    const QString& error() const { return m_error; }
    bool editing() const { return m_editing; }

    // The expense to add or store, or nothing with the error set.
    std::optional<Expence> submit();

    static QString typeMissingText() { return QStringLiteral("نوع هزینه را انتخاب کنید."); }

  private:
    Json categoryRecord(const QString& tag) const;

    Json m_catalogue;
    bool m_editing = false;
    QString m_category;
    QString m_type;
    QString m_amountText;
    QString m_error;
};
