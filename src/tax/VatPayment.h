// One payment of value added tax to the tax authority, as kept in
// "VatPayments" of "MainDB". Its "Tag" is also the reference of the account
// movement that paid it.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <QString>
#include <cstdint>

struct VatPayment {
    QString tag;
    // Serial number: one more than the largest stored.
    std::int64_t id = 0;
    // Positive, in the paying account's money unit.
    double amount = 0;
    QString currency = QStringLiteral("IRT");
    // Jalali text, 1403/07/15.
    QString date;
    QString sourceTag;
    // The paying account's name on the day of payment.
    QString sourceName;
    // What it pays for, as typed (a season and year).
    QString period;
    QString note;
    // Moment of recording, epoch milliseconds.
    std::int64_t createdAt = 0;

    // Texts in their text form, numbers as numbers; an absent or unreadable
    // value gives the default.
    static VatPayment fromJson(JsonView stored);
    // The keys in their stored order.
    Json toJson() const;

    // Where the report places it: the start of its date's day, or the moment
    // it was recorded when the date cannot be read.
    std::int64_t atMs() const;
};
