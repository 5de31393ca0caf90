// The program's own users: their records in "UsersList", salted password
// hashes, signing in and out, the seeded default administrator, the rule that
// keeps one active administrator, and what the signed-in user may use.
// Refusals come back as Persian texts (none means success), writes as their
// outcome; everything runs on the window's thread and writes through the
// users' data controller.
#pragma once

#include "container/Json.h"
#include "storage/WriteOutcome.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace UserService {

inline constexpr std::int64_t defaultIterations = 60000;

// The configured default administrator's user name (normalised) and the
// initial password it is seeded with.
QString defaultAdminUsername();
QString initialAdminPassword();

// Blanks trimmed at both ends, then lower-cased.
QString normalizeUsername(const QString& username);

// A new record in its stored key order; an administrator gets every key.
Json buildUser(const QString& displayName, bool isAdmin, const QString& password, const QString& username,
               bool isActive = true, const QStringList& permissions = {});

// Base64 of 16 secure random bytes (24 characters).
QString newSalt();
// HMAC-SHA-256 keyed with the salt's characters, chained `iterations` times
// over the previous digest; Base64 of the last digest (44 characters).
QString hashPassword(const QString& password, const QString& salt,
                     std::int64_t iterations = defaultIterations);
// New salt, hash and iteration count, in place when the record has them.
void setPassword(Json& record, const QString& password);
// Constant-time comparison; a record without salt or hash never verifies.
bool verifyPassword(const Json& record, const QString& password);

// Replaces the users list and writes it when the books are open.
QCoro::Task<WriteOutcome> saveUsers(Json users);
QCoro::Task<WriteOutcome> addUser(Json record);
// Replaces the first record with the tag; an unknown tag writes nothing and
// is refused.
QCoro::Task<WriteOutcome> updateUser(QString tag, Json record);
// Removes every record with the tag; ends the session when it was the
// signed-in user's.
QCoro::Task<WriteOutcome> deleteUser(QString tag);

// What a form changes in a record; what is left out stays as stored.
struct UserEdits {
    std::optional<QString> displayName; // blank: the user name
    std::optional<QString> username;    // normalised when stored
    std::optional<QString> password;    // a new password
    std::optional<bool> isAdmin;
    std::optional<bool> isActive;
    // Stored unless the record ends up an administrator, who holds every key.
    std::optional<QStringList> permissions;
};
// The first refusal of a user form's input, in a fixed order; none when it
// can be saved. `repeat` is the password typed again; `editing` the record
// the form edits, none for a new user.
std::optional<QString> validateUser(const UserEdits& input, const QString& repeat,
                                    const std::optional<Json>& editing);
// Applies the edits to the stored record with the tag, in place (keys the
// program does not know keep their value and place), stamps its edit time
// and writes the list. A record that is gone is refused.
QCoro::Task<WriteOutcome> editUser(QString tag, UserEdits edits);
// The first refusal of a change of the user's own password: the current one
// is checked against the stored record.
std::optional<QString> validatePasswordChange(const QString& tag, const QString& current,
                                              const QString& fresh, const QString& repeat);

std::optional<Json> userByTag(const QString& tag);
std::optional<Json> userByUsername(const QString& username);

// Signs the user in and records the time. A refusal comes back as its text;
// the time is written as any change is (a failed write is retried by the
// store and only logged), never on books that refuse writes.
QCoro::Task<std::optional<QString>> login(QString username, QString password);
void logout();
// Signs out and takes the window back to its first page.
void endSession();
// After the books were replaced: refreshes the signed-in user from the list,
// or signs out when that user is gone or inactive.
bool revalidateSession();
// Whether the users list was read from the open books: the section loaded
// and "UsersList" is missing or a list. Nobody signs in otherwise.
bool usersListReadable();
// Adds the default administrator to a list that was read and has no record
// at all.
QCoro::Task<void> seedDefaultAdminIfEmpty();
// Turning the switch off signs the current user out.
QCoro::Task<WriteOutcome> setRequireLogin(bool on);

QString currentUserName();
int activeAdminCount();
bool isLastActiveAdmin(const Json& record);
// True while the default administrator still has the initial password; the
// answer is kept until that record's salt or hash changes.
bool defaultAdminPasswordUnchanged();

bool isAdmin();
bool can(const QString& key);

// How many password hashes were computed; lets tests count the work.
std::uint64_t hashCount();
// Forgets the remembered default-password answer; for tests.
void resetForTests();

} // namespace UserService
