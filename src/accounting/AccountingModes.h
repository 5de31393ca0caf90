// src/accounting/ holds what the accounting invoice editor decides without a
// window: the modes' lists and titles, the keyboard order read right to left
// (RtlTraversal: lines first, then right to left, so Shift+Tab walks Tab's
// order back), the totals lines, the expense picker's state and the price
// list's keys, the invoice list's query (InvoiceListQuery: filter, sort, search
// keys made after the first paint, totals per money unit, the narrow list's
// date names), the tab motion rule both workspaces share and the tab that holds
// a record, by its tab's tag or its saved record's (TabMotion), the account
// balances of an invoice (AccountStatus), deletion in one group
// (InvoiceDeletion), the vouchers of an invoice (InvoiceVouchers) and the
// return limits.
//
// What the four accounting invoice modes decide for their editor: where the
// records live, the document title and which way money goes.
#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace AccountingModes {
// "AccSell", "AccBuy", "AccSellReturn" and "AccBuyReturn", compared exactly.
bool isAccountingMode(const QString& mode);
// "فروش", "خرید", "برگشت از فروش", "برگشت از خرید"; empty for any other text.
QString docTitle(const QString& mode);
// The list key of the saved invoices ("AccSellFactorsList", ...); empty for
// any other text.
QString listKey(const QString& mode);
// Money comes in: sells and buy returns.
bool isReceiveSide(const QString& mode);
// Rows of these modes take goods out of stock and get stock warnings.
bool warnsOnStock(const QString& mode);
// Every invoice editor's keys and what they do, for its help dialog; the
// payment row only for an editor that takes payments (its text not empty).
std::vector<std::pair<QString, QString>> editorShortcutRows(const QString& paymentText);
} // namespace AccountingModes
