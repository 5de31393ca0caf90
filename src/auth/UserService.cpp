#include "auth/UserService.h"

#include "auth/DefaultAdmin.h"
#include "auth/Permissions.h"
#include "core/DataController.h"
#include "core/Database.h"
#include "core/JsonFields.h"
#include "core/Log.h"
#include "core/Tags.h"
#include "platform/Clock.h"
#include "platform/SecureRandom.h"
#include "storage/BooksStore.h"
#include "storage/StorageService.h"

#include <cmath>
#include <memory>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <stdexcept>

namespace {

const QString kUsersList = QStringLiteral("UsersList");
const QString kRequireLogin = QStringLiteral("RequireLogin");
const QString kWrongCredentials = QStringLiteral("نام کاربری یا گذرواژه نادرست است");
const QString kInactive = QStringLiteral("این حساب کاربری غیرفعال شده است");
const QString kUsersUnreadable =
    QStringLiteral("فهرست کاربران از دفتر خوانده نشد؛ ورود ممکن نیست. برنامه را ببندید و دوباره باز کنید و "
                   "اگر تکرار شد، با پشتیبانی تماس بگیرید.");
const QString kUserGone = QStringLiteral("این کاربر دیگر در فهرست کاربران نیست؛ تغییر ذخیره نشد.");

// No stored record asks for more work than this: a count beyond it would hold
// the window's thread for minutes, so such a record does not verify.
constexpr std::int64_t kMaxIterations = 1'000'000;

std::uint64_t g_hashCount = 0;

// The default-password answer for one (salt, hash, count) of the default
// administrator's record; the sign-in page asks on every redraw.
struct DefaultPasswordAnswer {
    QString salt;
    QString hash;
    std::optional<std::int64_t> iterations;
    bool unchanged = false;
};
std::optional<DefaultPasswordAnswer> g_defaultAnswer;

UsersController& users() {
    return Database::usersCTRL();
}

const Json& emptyList() {
    static const Json empty = Json::array();
    return empty;
}

// The users list, kept alive while the caller reads it.
std::shared_ptr<const Json> usersList() {
    std::shared_ptr<const Json> list = users().shared(kUsersList);
    if (list && list->is_array()) return list;
    return std::shared_ptr<const Json>(std::shared_ptr<const Json>(), &emptyList());
}

using JsonFields::textOf;

bool isActiveRecord(const Json& record) {
    auto found = record.find("IsActive");
    return found == record.end() || *found == Json(true);
}

bool isAdminRecord(const Json& record) {
    auto found = record.find("IsAdmin");
    return found != record.end() && *found == Json(true);
}

// The record's count of hash rounds; nothing when it is not a usable number.
std::optional<std::int64_t> iterationsOf(const Json& record) {
    auto found = record.find("Iterations");
    if (found == record.end() || found->is_null()) return UserService::defaultIterations;
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > std::uint64_t(kMaxIterations)) return std::nullopt;
        return std::int64_t(value);
    }
    if (found->is_number_integer()) return found->get<std::int64_t>();
    if (found->is_number_float()) {
        const double value = std::trunc(found->get<double>());
        if (!std::isfinite(value) || std::fabs(value) > double(kMaxIterations)) return std::nullopt;
        return std::int64_t(value);
    }
    return std::nullopt;
}

Json keyList(const QStringList& keys) {
    Json list = Json::array();
    for (const QString& key : keys) list.push_back(key.toStdString());
    return list;
}

std::optional<std::size_t> indexWhere(const Json& list, const char* key, const QString& wanted,
                                      bool normalise) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QString value = textOf(list[i], key);
        if ((normalise ? UserService::normalizeUsername(value) : value) == wanted) return i;
    }
    return std::nullopt;
}

const unsigned char* bytesOf(const QByteArray& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.constData());
}

EVP_MAC* hmac() {
    static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!mac) throw std::runtime_error("HMAC is not available");
    return mac;
}

struct MacCtxFree {
    void operator()(EVP_MAC_CTX* ctx) const { EVP_MAC_CTX_free(ctx); }
};

// Read-only books refuse every write with a notice and a reload; signing in
// must still work there, so its bookkeeping is not attempted.
bool storeRefusesWrites() {
    BooksStore* store = users().store();
    return store && StorageService::refusesWrites(store);
}

} // namespace

QString UserService::defaultAdminUsername() {
    return normalizeUsername(QString::fromUtf8(DefaultAdmin::username));
}

QString UserService::initialAdminPassword() {
    return QString::fromUtf8(DefaultAdmin::initialPassword);
}

QString UserService::normalizeUsername(const QString& username) {
    return username.trimmed().toLower();
}

Json UserService::buildUser(const QString& displayName, bool isAdmin, const QString& password,
                            const QString& username, bool isActive, const QStringList& permissions) {
    const std::int64_t now = Clock::current().nowMillis();
    QString display = displayName.trimmed();
    if (display.isEmpty()) display = username.trimmed();
    Json keys = Json::array();
    for (const QString& key : isAdmin ? Permissions::allPermissionKeys() : permissions)
        keys.push_back(key.toStdString());

    Json record = Json::object();
    record["Tag"] = Database::generateTag(TagPrefix::user).toStdString();
    record["ID"] = now;
    record["Username"] = normalizeUsername(username).toStdString();
    record["DisplayName"] = display.toStdString();
    record["IsAdmin"] = isAdmin;
    record["IsActive"] = isActive;
    record["Permissions"] = std::move(keys);
    record["CreateDate"] = now;
    record["EditDate"] = now;
    record["LastLoginAt"] = 0;
    setPassword(record, password);
    return record;
}

QString UserService::newSalt() {
    return QString::fromLatin1(SecureRandom::current().bytes(16).toBase64());
}

QString UserService::hashPassword(const QString& password, const QString& salt, std::int64_t iterations) {
    // The key is the salt's text as stored, not the bytes it encodes.
    const QByteArray key = salt.toUtf8();
    QByteArray message = password.toUtf8();
    std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(hmac()));
    char digestName[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                                 OSSL_PARAM_construct_end()};
    unsigned char digest[32];
    std::size_t size = 0;
    const bool first = ctx && EVP_MAC_init(ctx.get(), bytesOf(key), std::size_t(key.size()), params) == 1 &&
                       EVP_MAC_update(ctx.get(), bytesOf(message), std::size_t(message.size())) == 1 &&
                       EVP_MAC_final(ctx.get(), digest, &size, sizeof digest) == 1 && size == sizeof digest;
    OPENSSL_cleanse(message.data(), std::size_t(message.size()));
    if (!first) throw std::runtime_error("password hash failed");
    // Each round is keyed the same; only the previous digest is hashed again.
    for (std::int64_t round = 1; round < iterations; ++round) {
        if (EVP_MAC_init(ctx.get(), nullptr, 0, nullptr) != 1 ||
            EVP_MAC_update(ctx.get(), digest, sizeof digest) != 1 ||
            EVP_MAC_final(ctx.get(), digest, &size, sizeof digest) != 1)
            throw std::runtime_error("password hash failed");
    }
    ++g_hashCount;
    const QByteArray result(reinterpret_cast<const char*>(digest), sizeof digest);
    OPENSSL_cleanse(digest, sizeof digest);
    return QString::fromLatin1(result.toBase64());
}

void UserService::setPassword(Json& record, const QString& password) {
    const QString salt = newSalt();
    record["PasswordSalt"] = salt.toStdString();
    record["PasswordHash"] = hashPassword(password, salt).toStdString();
    record["Iterations"] = defaultIterations;
}

bool UserService::verifyPassword(const Json& record, const QString& password) {
    const QString salt = textOf(record, "PasswordSalt");
    const QString stored = textOf(record, "PasswordHash");
    if (salt.isEmpty() || stored.isEmpty()) return false;
    const std::optional<std::int64_t> iterations = iterationsOf(record);
    if (!iterations || *iterations > kMaxIterations) return false;
    const QString computed = hashPassword(password, salt, *iterations);
    if (computed.size() != stored.size()) return false;
    // No early exit: the time taken does not tell where the texts differ.
    char16_t differences = 0;
    for (qsizetype i = 0; i < computed.size(); ++i)
        differences |= char16_t(computed[i].unicode() ^ stored[i].unicode());
    return differences == 0;
}

QCoro::Task<WriteOutcome> UserService::saveUsers(Json list) {
    WriteOutcome outcome = co_await users().write(kUsersList, std::move(list));
    co_return outcome;
}

QCoro::Task<WriteOutcome> UserService::addUser(Json record) {
    // Read and written before the first pause: a second call made before
    // this one is stored builds on this list.
    Json list = *usersList();
    list.push_back(std::move(record));
    WriteOutcome outcome = co_await saveUsers(std::move(list));
    co_return outcome;
}

QCoro::Task<WriteOutcome> UserService::updateUser(QString tag, Json record) {
    const std::shared_ptr<const Json> before = usersList();
    const std::optional<std::size_t> at = indexWhere(*before, "Tag", tag, false);
    if (!at) co_return WriteOutcome::refused(kUserGone);
    Json list = *before;
    list[*at] = record;
    WriteOutcome outcome = co_await saveUsers(std::move(list));
    // The session follows the list as it is now: a refused write left it as
    // it was.
    const std::optional<Json>& current = users().currentUser();
    if (current && textOf(*current, "Tag") == tag)
        if (std::optional<Json> now = userByTag(tag)) users().setCurrentUser(std::move(now));
    co_return outcome;
}

QCoro::Task<WriteOutcome> UserService::deleteUser(QString tag) {
    const std::shared_ptr<const Json> before = usersList();
    Json kept = Json::array();
    for (const Json& record : *before)
        if (textOf(record, "Tag") != tag) kept.push_back(record);
    WriteOutcome outcome = co_await saveUsers(std::move(kept));
    const std::optional<Json>& current = users().currentUser();
    if (current && textOf(*current, "Tag") == tag && !userByTag(tag)) endSession();
    co_return outcome;
}

std::optional<QString> UserService::validateUser(const UserEdits& input, const QString& repeat,
                                                 const std::optional<Json>& editing) {
    const QString username = normalizeUsername(input.username.value_or(QString()));
    if (username.isEmpty()) return QStringLiteral("نام کاربری را وارد کنید");
    if (username.size() < 3) return QStringLiteral("نام کاربری باید حداقل ۳ نویسه باشد");
    if (const std::optional<Json> owner = userByUsername(username);
        owner && (!editing || textOf(*owner, "Tag") != textOf(*editing, "Tag")))
        return QStringLiteral("این نام کاربری قبلاً ثبت شده است");
    const QString password = input.password.value_or(QString());
    if (!editing && password.isEmpty()) return QStringLiteral("گذرواژه را وارد کنید");
    if (!password.isEmpty() && password.size() < 4) return QStringLiteral("گذرواژه باید حداقل ۴ نویسه باشد");
    if (password != repeat) return QStringLiteral("گذرواژه و تکرار آن یکسان نیستند");
    if (editing) {
        // The list may have changed since the form opened.
        const Json stored = userByTag(textOf(*editing, "Tag")).value_or(*editing);
        if (isLastActiveAdmin(stored)) {
            if (!input.isAdmin.value_or(isAdminRecord(stored)))
                return QStringLiteral("این تنها مدیر فعال برنامه است و نمی‌توان دسترسی مدیریت را از او گرفت");
            if (!input.isActive.value_or(isActiveRecord(stored)))
                return QStringLiteral("این تنها مدیر فعال برنامه است و نمی‌توان او را غیرفعال کرد");
        }
    }
    return std::nullopt;
}

QCoro::Task<WriteOutcome> UserService::editUser(QString tag, UserEdits edits) {
    const std::optional<Json> stored = userByTag(tag);
    if (!stored) co_return WriteOutcome::refused(kUserGone);
    // Edited in place, so keys this program does not know keep their value
    // and place.
    Json record = *stored;
    if (edits.username) record["Username"] = normalizeUsername(*edits.username).toStdString();
    if (edits.displayName) {
        const QString display = edits.displayName->trimmed();
        record["DisplayName"] = (display.isEmpty() ? textOf(record, "Username") : display).toStdString();
    }
    if (edits.isAdmin) record["IsAdmin"] = *edits.isAdmin;
    if (edits.isActive) record["IsActive"] = *edits.isActive;
    if (isAdminRecord(record) && (edits.isAdmin || edits.permissions))
        record["Permissions"] = keyList(Permissions::allPermissionKeys());
    else if (edits.permissions)
        record["Permissions"] = keyList(*edits.permissions);
    record["EditDate"] = Clock::current().nowMillis();
    if (edits.password && !edits.password->isEmpty()) setPassword(record, *edits.password);
    WriteOutcome outcome = co_await updateUser(tag, std::move(record));
    co_return outcome;
}

std::optional<QString> UserService::validatePasswordChange(const QString& tag, const QString& current,
                                                           const QString& fresh, const QString& repeat) {
    // Checked against the stored record: the signed-in copy may be older.
    const std::optional<Json> stored = userByTag(tag);
    if (!stored || !verifyPassword(*stored, current)) return QStringLiteral("گذرواژه فعلی نادرست است");
    if (fresh.size() < 4) return QStringLiteral("گذرواژه جدید باید حداقل ۴ نویسه باشد");
    if (fresh != repeat) return QStringLiteral("گذرواژه جدید و تکرار آن یکسان نیستند");
    return std::nullopt;
}

std::optional<Json> UserService::userByTag(const QString& tag) {
    const std::shared_ptr<const Json> list = usersList();
    if (auto at = indexWhere(*list, "Tag", tag, false)) return (*list)[*at];
    return std::nullopt;
}

std::optional<Json> UserService::userByUsername(const QString& username) {
    const std::shared_ptr<const Json> list = usersList();
    if (auto at = indexWhere(*list, "Username", normalizeUsername(username), true)) return (*list)[*at];
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> UserService::login(QString username, QString password) {
    std::optional<QString> refusal;
    // An unread list looks empty: nobody may sign in on it, nor be seeded.
    if (!usersListReadable()) {
        Database::logWarning(QStringLiteral("Signing in refused: the users list could not be read"));
        refusal = kUsersUnreadable;
        co_return refusal;
    }
    const std::shared_ptr<const Json> before = usersList();
    const std::optional<std::size_t> at = indexWhere(*before, "Username", normalizeUsername(username), true);
    if (!at) {
        // As slow as a wrong password, so the time does not tell which names exist.
        hashPassword(password, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA=="));
        refusal = kWrongCredentials;
        co_return refusal;
    }
    const Json& record = (*before)[*at];
    // Checked before the password, which is then not verified.
    if (!isActiveRecord(record)) {
        refusal = kInactive;
        co_return refusal;
    }
    if (!verifyPassword(record, password)) {
        refusal = kWrongCredentials;
        co_return refusal;
    }

    Json signedIn = record;
    signedIn["LastLoginAt"] = Clock::current().nowMillis();
    if (!storeRefusesWrites()) {
        // The books were read and the password fits: the time of the login is
        // bookkeeping, stored or retried by the store like any change.
        Json list = *before;
        list[*at] = signedIn;
        const WriteOutcome outcome = co_await saveUsers(std::move(list));
        if (!outcome.isDone())
            Database::logWarning(QStringLiteral("The time of a sign-in is not stored yet: ") + outcome.reason);
    }
    users().setCurrentUser(std::move(signedIn));
    co_return refusal;
}

void UserService::logout() {
    users().setCurrentUser(std::nullopt);
}

void UserService::endSession() {
    logout();
    if (Database::hooks().popToFirstPage) Database::hooks().popToFirstPage();
}

bool UserService::revalidateSession() {
    const std::optional<Json>& current = users().currentUser();
    if (!current) return false;
    auto tag = current->find("Tag");
    if (tag == current->end() || !tag->is_string()) return false;
    std::optional<Json> stored = userByTag(QString::fromStdString(tag->get_ref<const std::string&>()));
    if (stored && isActiveRecord(*stored)) {
        users().setCurrentUser(std::move(stored));
        return true;
    }
    logout();
    return false;
}

bool UserService::usersListReadable() {
    BooksStore* store = users().store();
    if (!store) return false;
    if (store->backend() && store->backend()->unreadable(store->section())) return false;
    const Json* stored = store->read(kUsersList);
    return !stored || stored->is_null() || stored->is_array();
}

QCoro::Task<void> UserService::seedDefaultAdminIfEmpty() {
    if (!usersListReadable()) {
        Database::logWarning(QStringLiteral("The users list could not be read; no administrator is seeded"));
        co_return;
    }
    if (!usersList()->empty()) co_return;
    Json admin =
        buildUser(QStringLiteral("مدیر سیستم"), true, initialAdminPassword(), defaultAdminUsername());
    // The hash was just made from the initial password: the sign-in page's
    // first question about it needs no second one.
    g_defaultAnswer = DefaultPasswordAnswer{textOf(admin, "PasswordSalt"), textOf(admin, "PasswordHash"),
                                            iterationsOf(admin), true};
    const WriteOutcome outcome = co_await addUser(std::move(admin));
    Database::logInfo(QStringLiteral("The default administrator account was seeded"));
    if (!outcome.isDone())
        Database::logWarning(QStringLiteral("The seeded administrator is not stored yet: ") + outcome.reason);
}

QCoro::Task<WriteOutcome> UserService::setRequireLogin(bool on) {
    WriteOutcome outcome = co_await users().write(kRequireLogin, Json(on));
    if (!on && !users().requireLogin()) logout();
    co_return outcome;
}

QString UserService::currentUserName() {
    const std::optional<Json>& current = users().currentUser();
    return current ? textOf(*current, "DisplayName") : QString();
}

int UserService::activeAdminCount() {
    int count = 0;
    for (const Json& record : *usersList())
        if (isAdminRecord(record) && isActiveRecord(record)) ++count;
    return count;
}

bool UserService::isLastActiveAdmin(const Json& record) {
    return isAdminRecord(record) && isActiveRecord(record) && activeAdminCount() <= 1;
}

bool UserService::defaultAdminPasswordUnchanged() {
    const std::optional<Json> record = userByUsername(defaultAdminUsername());
    if (!record) return false;
    DefaultPasswordAnswer key{textOf(*record, "PasswordSalt"), textOf(*record, "PasswordHash"),
                              iterationsOf(*record), false};
    if (g_defaultAnswer && g_defaultAnswer->salt == key.salt && g_defaultAnswer->hash == key.hash &&
        g_defaultAnswer->iterations == key.iterations)
        return g_defaultAnswer->unchanged;
    key.unchanged = verifyPassword(*record, initialAdminPassword());
    g_defaultAnswer = key;
    return key.unchanged;
}

bool UserService::isAdmin() {
    if (!users().requireLogin()) return true;
    // An account switched off while signed in loses its rights with it.
    const std::optional<Json>& current = users().currentUser();
    return current && isAdminRecord(*current) && isActiveRecord(*current);
}

bool UserService::can(const QString& key) {
    return Permissions::userCan(users().currentUser(), key, users().requireLogin());
}

std::uint64_t UserService::hashCount() {
    return g_hashCount;
}

void UserService::resetForTests() {
    g_defaultAnswer.reset();
}
