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
