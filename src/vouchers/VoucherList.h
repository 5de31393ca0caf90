// What the receipts and payments list shows of its vouchers: the read-only
// view of one record, the search, filter and sort, the totals per money
// unit and the invoice label. Nothing here draws.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/DecimalMath.h"

#include <QString>
#include <utility>
#include <vector>

struct _VoucherViewModel {
    int index = 0; // position in the direction's list when the view was built
    int number = 0;
    QString voucherTag;
    bool hasInvoice = false;
    int invoiceID = 0;
    QString invoiceTag;
    QString type;
    QString fromBank;
    QString bank;
    QString id;
    QString date;
    QString price = QStringLiteral("0");
    QString note;
    QString personName;
    QString personTag;
    QString moneyUnit;
    QString accountTag;
    QString accountName;
    QString accountKind;

    double amount() const;
    static _VoucherViewModel fromRecord(JsonView record, int index);
};

namespace VoucherList {

std::vector<_VoucherViewModel> allVouchers(JsonView list);
// "All" or a type key; the query is matched with its digits however typed.
std::vector<_VoucherViewModel> filtered(const std::vector<_VoucherViewModel>& all, const QString& typeFilter,
                                        const QString& query, const QString& sortBy);
// Per money unit code, in the order of first appearance; exact sums.
std::vector<std::pair<QString, Decimal>> totalsFor(const std::vector<_VoucherViewModel>& all,
                                                   const QString& typeKey);
int count(const std::vector<_VoucherViewModel>& all, const QString& typeKey);
// A total as the summary shows it: rounded half away from zero, separated.
QString roundedFigure(const Decimal& total);
// "فاکتور فروش 12", ...
QString invoiceLabel(const QString& invoiceTag, int invoiceId);
// The card and total label of a type: "چک", ...; the key itself otherwise,
// "رسید" for an empty one.
QString typeLabel(const QString& type);

} // namespace VoucherList
