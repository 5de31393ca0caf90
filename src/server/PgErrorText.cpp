#include "server/PgErrorText.h"

#include "server/PgErrors.h"
#include "storage/ServerBackends.h"
#include "storage/StorageErrors.h"

#include <QRegularExpression>

namespace {

bool isPhoneUser(const QString& user) {
    static const QRegularExpression pattern(QStringLiteral("^TovinelAcc_[0-9]+$"));
    return pattern.match(user).hasMatch();
}

bool isContentCode(const QString& code) {
    return code.startsWith(QLatin1String("22")) || code == QLatin1String("54000");
}

} // namespace

bool isPgContentRefusal(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const PgServerError& e) {
        return isContentCode(e.sqlState());
    } catch (...) {
    }
    return false;
}

bool isTovinelPgUser(const QString& user) {
    return user == PgSettings::baseUser || isPhoneUser(user);
}

QString describePgError(std::exception_ptr error, const std::optional<PgSettings>& login) {
    const QString u = login && !login->user.isEmpty() ? login->user : QStringLiteral("postgres");
    const bool noPassword = login && login->password.isEmpty();
    const QString askPassword =
        QStringLiteral("رمز عبور را وارد کنید — همان رمزی که هنگام نصب PostgreSQL برای کاربر «") + u +
        QStringLiteral("» انتخاب کردید.");

    std::optional<PgServerError> server;
    bool outOfReach = false;
    bool ownText = false;
    QString text;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const PgServerError& e) {
        server = e;
        text = QString::fromUtf8(e.what());
    } catch (const ServerOutOfReach& e) {
        outOfReach = true;
        text = QString::fromUtf8(e.what());
    } catch (const BooksConflict& e) {
        ownText = true;
        text = e.message();
    } catch (const BooksLocked& e) {
        ownText = true;
        text = e.message();
    } catch (const UserFailure& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("unknown failure");
    }
    const QString code = server ? server->sqlState() : QString();
    const QString message = server ? server->serverMessage() : QString();
    const QString user = login ? login->user : QString();

    if (server && login && isPhoneUser(user) && code == QLatin1String("28P01"))
        return QStringLiteral("رمز اتصال این دستگاه به سرور درست نیست. اگر در دستگاه دیگری رمز تازه‌ای ساخته "
                              "شده، آن را از همان دستگاه یا از پیامک آن بردارید و در «رمز اتصال» وارد کنید.");
    if (login && user == PgSettings::baseUser &&
        ((server && code == QLatin1String("28P01")) ||
         (!server && text.toLower().contains(QLatin1String("password")))))
        return QStringLiteral(
            "رمز اتصال لازم است. اگر دفتر این شماره روی سرور ساخته شده، رمز اتصال را از دستگاهی که آن را "
            "ساخته یا از پیامک آن بردارید و وارد کنید؛ وگرنه «ساختن دفتر روی سرور» را بزنید.");
    if (server && login && isTovinelPgUser(user) &&
        (code == QLatin1String("3D000") || code == QLatin1String("42501") ||
         (code == QLatin1String("28000") && !message.contains(QLatin1String("pg_hba")))))
        return QStringLiteral("دفتر این شماره هنوز روی این سرور ساخته نشده است. «ساختن دفتر روی سرور» را "
                              "بزنید و یک بار با حساب مدیر PostgreSQL وارد شوید.");
    if (server && code == QLatin1String("28P01"))
        return noPassword ? askPassword
                          : QStringLiteral("نام کاربری «") + u +
                                QStringLiteral("» یا رمز عبور آن درست نیست. رمزی را وارد کنید که هنگام نصب "
                                               "PostgreSQL برای این کاربر انتخاب کردید.");
    if (server && code == QLatin1String("28000")) {
        if (message.contains(QLatin1String("does not exist")))
            return QStringLiteral("کاربر «") + u + QStringLiteral("» روی این سرور وجود ندارد.");
        if (message.contains(QLatin1String("pg_hba")))
            return QStringLiteral("سرور اجازه اتصال از این دستگاه را نمی‌دهد. در فایل pg_hba.conf سرور، نشانی "
                                  "این دستگاه را اضافه کنید.");
        return QStringLiteral("ورود به PostgreSQL پذیرفته نشد: ") + message;
    }
    if (server && code == QLatin1String("3D000")) return QStringLiteral("پایگاه داده روی سرور پیدا نشد.");
    if (server && code == QLatin1String("42501"))
        return QStringLiteral("کاربر «") + u + QStringLiteral("» اجازه ساختن جدول یا پایگاه داده را ندارد.");
    // jsonb holds no U+0000, and text only characters of the database's encoding.
    if (server && (code == QLatin1String("22P05") || code == QLatin1String("22021")))
        return QStringLiteral("سرور این تغییر را نپذیرفت، چون متن آن نویسه‌ای دارد که سرور نگه نمی‌دارد (مانند "
                              "نویسه‌ی تهی). آن نویسه را از متن بردارید و دوباره ذخیره کنید.");
    if (server && isContentCode(code))
        return QStringLiteral("سرور این تغییر را به سبب محتوای آن نپذیرفت (کد ") + code +
               QStringLiteral(").");
    if (ownText) return text;
    if (text.contains(QLatin1String("does not support SSL")))
        return QStringLiteral("این سرور اتصال رمزگذاری‌شده (SSL) را پشتیبانی نمی‌کند. اگر سرور در شبکه‌ی داخلی "
                              "است، SSL را خاموش کنید؛ سرور اینترنتی را بدون SSL به کار نبرید.");
    if (noPassword && text.toLower().contains(QLatin1String("password"))) return askPassword;
    if (outOfReach)
        return QStringLiteral("سرور PostgreSQL در دسترس نیست. روشن بودن سرور و آدرس آن را بررسی کنید.");
    return text;
}
