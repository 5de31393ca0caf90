// Bank accounts ("BanksList" of "BanksDB") and cash boxes ("SandoghList" of
// "SandoghDB"): one record layout, lists of signed movements, and the
// posting interface through which every other area moves money. A balance
// is always "OpeningBalance" plus the movements, added exactly; "Balance" is
// a cache written with every change and only printed.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "core/OpenedRecord.h"
#include "core/Tags.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

class BooksStore;
class DataController;

class AccountConfig {
  public:
    bool isBank = false;
    std::uint32_t accentLight = 0;
    std::uint32_t accentDark = 0;
    std::uint32_t accentFill = 0;
    std::uint32_t movementLight = 0;
    std::uint32_t movementDark = 0;
    std::uint32_t movementFill = 0;
    QString pluralTitle;
    QString newLabel;
    QString singular;
    char32_t icon = 0;
    QString listKey;
    TagPrefix tagPrefix = TagPrefix::bankAccount;
    // The whole list as Json, for the writers that rebuild it.
    std::function<const Json&()> listAccessor;
    std::function<JsonHold()> viewAccessor;
    std::function<BooksStore*()> storeAccessor;

    static AccountConfig banks();
    static AccountConfig sandogh();

    std::uint32_t tone(bool dark) const { return dark ? accentDark : accentLight; }
    std::uint32_t movementTone(bool dark) const { return dark ? movementDark : movementLight; }
    const Json& list() const { return listAccessor(); }
    // The list to read, kept alive by the hold.
    JsonHold view() const { return viewAccessor(); }
    BooksStore* db() const { return storeAccessor(); }
    // Replaces the kind's list with `accounts` and persists it; keys that
    // start with "_" never reach it.
    QCoro::Task<WriteOutcome> persist(Json accounts) const;
    // The account with this tag taken out of the kind's list, in its place:
    // nothing when the list does not hold it; refused, with nothing written,
    // while posted documents use it or it holds a balance
    // (RecordReferences::accountsRefusal).
    QCoro::Task<std::optional<WriteOutcome>> removeAccount(QString tag) const;
    // The account with this tag (bank or cash box) changed by `edit` (false:
    // nothing to change) and written in its place, without copying the list;
    // keys that start with "_" never reach it. Nothing when the account is
    // not in the books or nothing changed.
    static QCoro::Task<std::optional<WriteOutcome>> changeAccount(QString accountTag,
                                                                  std::function<bool(Json& account)> edit);
    // Why a write to an account that left the books meanwhile was refused.
    static QString accountGoneText() { return QStringLiteral("این حساب دیگر در دفتر نیست؛ تغییری ثبت نشد."); }

    // The kind's stored account with this tag, if any.
    std::optional<Json> accountByTag(const QString& tag) const;
    // The account form's keys with their names, for the question a save over
    // an account changed on another computer asks.
    const FieldNames& formFieldNames() const;

    // The posting interface.
    static std::optional<Json> findAccountByTag(const QString& tag);
    // Copies of every bank account ("_kind" "bank"), then of every cash box ("cash").
    static Json allAccounts();
    static double accountBalance(JsonView account);
    // "بانک", "صندوق" or "".
    static QString accountKindLabel(const QString& tag);

    // Appends a movement; nullopt when no account has the tag (nothing
    // changes), else what became of the write. The in-memory list changes
    // before the first pause, so postings that do not await each other all stay.
    static QCoro::Task<std::optional<WriteOutcome>> postAccountMovement(QString date, QString note,
                                                                        QString accountTag, QString type,
                                                                        double amount, Json extra = Json::object(),
                                                                        QString refTag = QString());
    // Both halves in one group of writes; the shared "RefTag", or nullopt
    // when the transfer is not stored (then neither half stays anywhere).
    static QCoro::Task<std::optional<QString>> postAccountTransfer(QString date, QString sourceTag, QString note,
                                                                   QString destinationTag, double amount);
    // Drops the account's movements with the reference (never for an empty one).
    static QCoro::Task<std::optional<WriteOutcome>> removeAccountMovementByRef(QString accountTag, QString refTag);
    // Drops both halves of a transfer; the first write not taken, else stored
    // (queued inside a group counts as taken).
    static QCoro::Task<WriteOutcome> removeAccountTransfer(QString refTag);

    // One cash box a payment would take below zero (or lower still).
    struct OutflowWarning {
        QString tag;
        QString name;
        double balance = 0;
        double after = 0;
        // The block's first line: the name between guillemets.
        QString heading() const { return QStringLiteral("«") + name + QStringLiteral("»"); }
    };
    // The warning's fixed texts.
    static QString outflowTitle() { return QStringLiteral("موجودی صندوق کافی نیست"); }
    static QString currentBalanceLabel() { return QStringLiteral("موجودی فعلی:"); }
    static QString afterBalanceLabel() { return QStringLiteral("موجودی پس از ثبت:"); }
    static QString outflowQuestion() { return QStringLiteral("موجودی صندوق منفی خواهد شد. ادامه می‌دهید؟"); }
    using Outflows = std::vector<std::pair<QString, double>>;
    static std::vector<OutflowWarning> sandoghOutflowWarnings(const Outflows& outflows,
                                                              const QString& replacingRefTag = QString());
    // True when nothing warns, else the answer of the installed prompt
    // (false when none is installed).
    static QCoro::Task<bool> confirmSandoghOutflow(Outflows outflows, QString replacingRefTag = QString());
    // Asks the user about the warnings; the account screens install it.
    using OutflowPrompt = std::function<QCoro::Task<bool>(std::vector<OutflowWarning>)>;
    static OutflowPrompt& outflowPrompt();
    // A balance as the screens show it: rounded to a whole number, in Persian
    // digits with separators, a negative one with its minus on the left.
    static QString balanceFigure(double value);

    // The first message that keeps a movement from being made, or nullopt.
    // kind is "deposit", "withdraw" or "transfer".
    static std::optional<QString> accountMovementError(const std::optional<Json>& source,
                                                       const std::optional<Json>& destination, const QString& kind,
                                                       double amount);
};
