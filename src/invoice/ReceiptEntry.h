// A payment received or paid against an invoice, as stored inside it. All
// twelve values are texts; the price stays exactly as typed.
#pragma once

#include "container/Json.h"

#include <QString>

struct ReceiptEntry {
    QString voucherTag;
    QString voucherType; // "Cash", "Transfer", "POS" or "Check"
    QString transferMode;
    QString fromBank;
    QString bank;
    QString id;
    QString date;
    QString price = QStringLiteral("0");
    QString note;
    QString personName;
    QString personTag;
    QString moneyUnit;

    bool operator==(const ReceiptEntry&) const = default;

    Json toMap() const;
    // Also reads the receipt and payment records and older voucher keys.
    static ReceiptEntry fromMap(const Json& record);
    double parsedPrice() const;
    // One line for the totals section and the invoice document.
    QString toDisplayLine(int position, const QString& unitLabel, const QString& mode) const;
};
