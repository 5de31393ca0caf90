#include "invoice/ReceiptEntry.h"

#include "core/AmountText.h"
#include "core/InvoiceModes.h"

#include <initializer_list>

namespace {
// The first of the keys that holds a text.
QString firstText(const Json& record, std::initializer_list<const char*> keys, const QString& fallback = {}) {
    if (!record.is_object()) return fallback;
    for (const char* key : keys) {
        const auto found = record.find(key);
        if (found != record.end() && found->is_string())
            return QString::fromStdString(found->get_ref<const std::string&>());
    }
    return fallback;
}
} // namespace

Json ReceiptEntry::toMap() const {
    Json r = Json::object();
    r["voucherTag"] = voucherTag.toStdString();
    r["voucherType"] = voucherType.toStdString();
    r["transferMode"] = transferMode.toStdString();
    r["fromBank"] = fromBank.toStdString();
    r["bank"] = bank.toStdString();
    r["id"] = id.toStdString();
    r["date"] = date.toStdString();
    r["price"] = price.toStdString();
    r["note"] = note.toStdString();
    r["personName"] = personName.toStdString();
    r["personTag"] = personTag.toStdString();
    r["moneyUnit"] = moneyUnit.toStdString();
    return r;
}

ReceiptEntry ReceiptEntry::fromMap(const Json& record) {
    ReceiptEntry e;
    e.voucherTag = firstText(record, {"voucherTag"});
    e.voucherType = firstText(record, {"voucherType", "type", "Type"});
    e.transferMode = firstText(record, {"transferMode"});
    e.fromBank = firstText(record, {"fromBank", "FromBank"});
    e.bank = firstText(record, {"bank", "Bank"});
    e.id = firstText(record, {"id", "ID"});
    e.date = firstText(record, {"date", "Date"});
    e.price = firstText(record, {"price", "Price"}, QStringLiteral("0"));
    e.note = firstText(record, {"note", "Note"});
    e.personName = firstText(record, {"personName", "PersonName"});
    e.personTag = firstText(record, {"personTag", "PersonTag"});
    e.moneyUnit = firstText(record, {"moneyUnit"});
    return e;
}

double ReceiptEntry::parsedPrice() const { return AmountText::parseAmount(price); }

QString ReceiptEntry::toDisplayLine(int position, const QString& unitLabel, const QString& mode) const {
    const QString n = QString::number(position);
    const QString tail = price + QStringLiteral(" ") + unitLabel;
    if (voucherType == QLatin1String("Check"))
        return n + QStringLiteral(". چک بانک ") + bank + QStringLiteral(" به شماره ") + id +
               QStringLiteral(" به تاریخ ") + date + QStringLiteral(" و مبلغ ") + tail;
    if (voucherType == QLatin1String("Transfer"))
        return n + QStringLiteral(". حواله از بانک ") + fromBank + QStringLiteral(" به بانک ") + bank +
               QStringLiteral(" در تاریخ ") + date + QStringLiteral(" به شماره ") + id +
               QStringLiteral(" به مبلغ ") + tail;
    if (voucherType == QLatin1String("Cash")) {
        const bool receipt = Database::transferModeForFactor(mode) == QLatin1String("Receipt");
        return n + QStringLiteral(". ") + (receipt ? QStringLiteral("دریافت") : QStringLiteral("پرداخت")) +
               QStringLiteral(" نقدی در تاریخ ") + date + QStringLiteral(" به مبلغ ") + tail;
    }
    if (voucherType == QLatin1String("POS"))
        return n + QStringLiteral(". پوز فروشگاهی از کارت ") + fromBank + QStringLiteral(" به بانک ") + bank +
               QStringLiteral(" در تاریخ ") + date + QStringLiteral(" به شماره تراکنش ") + id +
               QStringLiteral(" به مبلغ ") + tail;
    return {};
}
