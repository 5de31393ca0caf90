#include "server/PgErrorText.h"
#include "server/PgErrors.h"
#include "storage/ServerBackends.h"
#include "storage/StorageErrors.h"

#include <gtest/gtest.h>

namespace {

std::exception_ptr server(const char* code, const char* message = "refused") {
    return std::make_exception_ptr(PgServerError(QString::fromLatin1(code), QString::fromUtf8(message)));
}

PgSettings as(const char* user, const char* password) {
    PgSettings s;
    s.user = QString::fromUtf8(user);
    s.password = QString::fromUtf8(password);
    return s;
}

} // namespace

TEST(PgErrorText, EachFailureFindsItsRuleInOrder) {
    const QString askPostgres = QStringLiteral(
        "رمز عبور را وارد کنید — همان رمزی که هنگام نصب PostgreSQL برای کاربر «postgres» انتخاب کردید.");
    const std::exception_ptr noPassword =
        std::make_exception_ptr(PgClientError(QStringLiteral("fe_sendauth: no password supplied")));
    const std::exception_ptr refused = std::make_exception_ptr(
        ServerOutOfReach(ServerOutOfReach::Why::socket, "connection to server failed: Connection refused"));
    struct Case {
        const char* what;
        std::exception_ptr error;
        std::optional<PgSettings> login;
        QString expected;
    } cases[] = {
        {"a phone's user, wrong password", server("28P01"), as("TovinelAcc_989121234567", "x"),
         QStringLiteral("رمز اتصال این دستگاه به سرور درست نیست. اگر در دستگاه دیگری رمز تازه‌ای ساخته شده، "
                        "آن را از همان "
                        "دستگاه یا از پیامک آن بردارید و در «رمز اتصال» وارد کنید.")},
        {"the base user without a password", noPassword, as("TovinelAcc", ""),
         QStringLiteral(
             "رمز اتصال لازم است. اگر دفتر این شماره روی سرور ساخته شده، رمز اتصال را از دستگاهی که آن را "
             "ساخته یا از پیامک آن بردارید و وارد کنید؛ وگرنه «ساختن دفتر روی سرور» را بزنید.")},
        {"a phone's user, no database", server("3D000"), as("TovinelAcc_98912", "x"),
         QStringLiteral(
             "دفتر این شماره هنوز روی این سرور ساخته نشده است. «ساختن دفتر روی سرور» را بزنید و یک بار با "
             "حساب مدیر PostgreSQL وارد شوید.")},
        {"postgres with no password", server("28P01"), as("postgres", ""), askPostgres},
        {"postgres with a wrong one", server("28P01"), as("admin", "x"),
         QStringLiteral(
             "نام کاربری «admin» یا رمز عبور آن درست نیست. رمزی را وارد کنید که هنگام نصب PostgreSQL برای "
             "این کاربر انتخاب کردید.")},
        {"no such role", server("28000", "role \"bob\" does not exist"), as("bob", "x"),
         QStringLiteral("کاربر «bob» روی این سرور وجود ندارد.")},
        {"pg_hba refuses, even a phone's user", server("28000", "no pg_hba.conf entry for host"),
         as("TovinelAcc_1", "x"),
         QStringLiteral("سرور اجازه اتصال از این دستگاه را نمی‌دهد. در فایل pg_hba.conf سرور، نشانی این "
                        "دستگاه را اضافه کنید.")},
        {"another refusal of the login", server("28000", "denied"), std::nullopt,
         QStringLiteral("ورود به PostgreSQL پذیرفته نشد: denied")},
        {"no database", server("3D000"), as("postgres", "x"),
         QStringLiteral("پایگاه داده روی سرور پیدا نشد.")},
        {"no right, no login", server("42501"), std::nullopt,
         QStringLiteral("کاربر «postgres» اجازه ساختن جدول یا پایگاه داده را ندارد.")},
        {"a conflict", std::make_exception_ptr(BooksConflict()), as("postgres", ""),
         BooksConflict().message()},
        {"locked books", std::make_exception_ptr(BooksLocked(Json::object(), true)), std::nullopt,
         QStringLiteral("رمز دفتر درست نیست.")},
        {"TLS refused",
         std::make_exception_ptr(
             PgClientError(QStringLiteral("server does not support SSL, but SSL was required"))),
         std::nullopt,
         QStringLiteral(
             "این سرور اتصال رمزگذاری‌شده (SSL) را پشتیبانی نمی‌کند. اگر سرور در شبکه‌ی داخلی است، SSL را خاموش "
             "کنید؛ سرور اینترنتی را بدون SSL به کار نبرید.")},
        {"the client wants a password", noPassword, as("postgres", ""), askPostgres},
        {"out of reach", refused, as("postgres", "x"),
         QStringLiteral("سرور PostgreSQL در دسترس نیست. روشن بودن سرور و آدرس آن را بررسی کنید.")},
        {"a value holding U+0000", server("22P05", "unsupported Unicode escape sequence"), as("postgres", "x"),
         QStringLiteral("سرور این تغییر را نپذیرفت، چون متن آن نویسه‌ای دارد که سرور نگه نمی‌دارد (مانند "
                        "نویسه‌ی تهی). آن نویسه را از متن بردارید و دوباره ذخیره کنید.")},
        {"a character outside the encoding", server("22021"), std::nullopt,
         QStringLiteral("سرور این تغییر را نپذیرفت، چون متن آن نویسه‌ای دارد که سرور نگه نمی‌دارد (مانند "
                        "نویسه‌ی تهی). آن نویسه را از متن بردارید و دوباره ذخیره کنید.")},
        {"another data exception", server("22P02"), std::nullopt,
         QStringLiteral("سرور این تغییر را به سبب محتوای آن نپذیرفت (کد 22P02).")},
        {"anything else", std::make_exception_ptr(std::runtime_error("odd")), std::nullopt,
         QStringLiteral("odd")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describePgError(c.error, c.login), c.expected) << c.what;
    for (const char* code : {"22P05", "22021", "22P02", "54000"})
        EXPECT_TRUE(isPgContentRefusal(server(code))) << code;
    EXPECT_FALSE(isPgContentRefusal(server("40001")));
    EXPECT_FALSE(isPgContentRefusal(std::make_exception_ptr(BooksConflict())));
    EXPECT_FALSE(isPgContentRefusal(nullptr));
    EXPECT_TRUE(isTovinelPgUser(QStringLiteral("TovinelAcc")));
    EXPECT_TRUE(isTovinelPgUser(QStringLiteral("TovinelAcc_989")));
    EXPECT_FALSE(isTovinelPgUser(QStringLiteral("TovinelAcc_")));
    EXPECT_FALSE(isTovinelPgUser(QStringLiteral("postgres")));
}
