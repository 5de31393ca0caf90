// One product's stock movements as the history shows them: its invoice-made
// entries and production entries as rows, newest first, the figures over
// them, and the audit of each invoice-made entry against the invoice and
// row it names. Removing entries re-reads the product from the live list, so
// nothing written meanwhile is undone.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace ExchangeHistory {

enum class Kind { sell, buy, sellReturn, buyReturn, other, production, consumption };

struct HistoryRow {
    std::int64_t moment = 0;
    QString date;
    Kind kind = Kind::other;
    QString kindLabel;
    QString invoiceNumber;
    QString person;
    double quantity = 0;
    QString unitName;
    std::optional<double> price, totalPrice, discount, finalPrice;
    QString currency;
    std::optional<QString> problem;
    std::optional<int> entryIndex;
};

struct Figures {
    double in = 0;
    double out = 0;
    double opening = 0;
    int count = 0;
    int problems = 0;
};

QString kindLabel(Kind kind);
// The invoice list of an accounting mode in the open books; none for any other mode.
std::optional<JsonHold> factorsFor(const QString& mode);
// Whether both invoice sections are open: only then can an entry be audited.
bool invoicesOpen();
std::int64_t entryDateMillis(JsonView entry, std::int64_t now);
// The first failed check's text; none for a healthy entry, and none for every
// entry while the invoice sections are not open.
std::optional<QString> auditEntry(JsonView entry, const QString& productTag);
std::vector<HistoryRow> rows(JsonView product, std::int64_t now);
Figures figures(JsonView product, const std::vector<HistoryRow>& rows);

// Removes these entries (found by content in the live record's "Exchange")
// and stores "Stock" anew; nothing when the product has gone or none of
// them is there any more.
QCoro::Task<std::optional<WriteOutcome>> removeEntries(QString productTag, std::vector<Json> entries);

} // namespace ExchangeHistory
