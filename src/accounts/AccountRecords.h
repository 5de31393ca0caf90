// src/accounts/ holds bank accounts and cash boxes (AccountConfig: the two
// kinds, persist, the posting interface, transfers in one batch, the cash-box
// warning asked through a hook; AccountRecords: the account form's record and
// numbering, saveAccount, and the ledger's deleteMovement).
//
// The account form's and the account ledger's writes: an account made or
// edited from the form's fields, with its number, and a movement removed.
// Each rule works on the kind's list in place, finding the account by "Tag",
// so that movements posted meanwhile and keys no form knows survive; the
// tasks run it in its turn on the live list and answer the write's outcome.
#pragma once

#include "accounts/AccountConfig.h"
#include "container/Json.h"
#include "container/JsonTape.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

class DataController;

namespace AccountRecords {

// The largest whole "ID" among the kind's accounts plus one; numbers of
// another kind (reals, texts) do not count.
int nextAccountId(JsonView accounts);

// The list as stored: keys that start with "_" (added on copies for the
// screens) dropped from accounts and their movements.
Json plainAccounts(Json accounts);
// The same for one account.
void plainAccount(Json& account);

// What the account form holds, trimmed.
struct AccountFields {
    QString name;
    QString currency;
    double opening = 0;
    // Banks only: "BankName", "Branch", "AccountNumber", "CardNumber", "Sheba".
    std::map<std::string, QString> bank;
};

// Puts the form's account into the kind's list. An account the list holds
// (the opened one's tag) takes the fields where it stands, keeping its
// movements, "CreateDate" and every other key; otherwise the account is
// added at the end: the opened one's tag, "ID", movements and "CreateDate"
// when it was opened (it vanished meanwhile), else a new tag and the next
// number. "Balance" follows. Answers the tag saved.
QString putAccount(Json& accounts, bool isBank, TagPrefix prefix, const std::optional<Json>& opened,
                   const AccountFields& fields, std::int64_t now);

// Removes every movement with this tag from the account; "Balance" and
// "EditDate" follow. False when no account has the tag.
bool removeMovement(Json& accounts, const QString& accountTag, const QString& movementTag, std::int64_t now);

struct SavedAccount {
    QString tag;
    WriteOutcome outcome;
    // The account was stored as it stands: nothing was written.
    bool unchanged = false;
};
// The controller that holds the kind's list (banks or cash boxes).
DataController& controllerOf(const AccountConfig& config);
QCoro::Task<SavedAccount> saveAccount(AccountConfig config, std::optional<Json> opened, AccountFields fields);
// Nothing when the account is gone; else the outcome of the write.
QCoro::Task<std::optional<WriteOutcome>> deleteMovement(AccountConfig config, QString accountTag,
                                                        QString movementTag);

} // namespace AccountRecords
