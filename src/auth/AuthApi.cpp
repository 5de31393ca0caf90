#include "auth/AuthApi.h"

#include "core/JsonFields.h"
#include "platform/DevLog.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace {

QString tableMessage(const QString& code) {
    return AuthApi::messageForCode(code).value_or(QString());
}

QString unknownMessage(int status) {
    return QStringLiteral("خطای ناشناخته (") + QString::number(status) + QStringLiteral(")");
}

// No answer came: logged with the reason (never the request), shown as a
// network failure.
AuthApiException unreachable(const QString& path, const QString& reason) {
    DevLog::write(QStringLiteral("AuthApi ") + path + QStringLiteral(" unreachable: ") + reason);
    return AuthApiException(0, QStringLiteral("network"), tableMessage(QStringLiteral("network")));
}

// Errors of the connection itself (refused, cut, timed out, aborted, broken
// HTTP). Qt also reports most 4xx and 5xx statuses as errors of its own
// kinds; those answers still carry an envelope.
bool isTransportError(QNetworkReply::NetworkError error) {
    const int e = static_cast<int>(error);
    return (e >= 1 && e <= 99) || error == QNetworkReply::ProtocolFailure;
}

// The error's code in its text form; empty when it has none.
QString codeOf(const Json& error) {
    const auto it = error.find("code");
    if (it == error.end()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed();
    if (it->is_number()) return QString::fromStdString(it->dump());
    return {};
}

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

AuthApiException::AuthApiException(int statusCode, QString code, QString message, Json error)
    : UserFailure(message, QStringLiteral("AuthApiException(%1, %2): %3").arg(statusCode).arg(code, message)),
      m_statusCode(statusCode), m_code(std::move(code)), m_error(std::move(error)) {}

AuthApiException AuthApiException::unauthorized() {
    return AuthApiException(401, QStringLiteral("unauthorized"),
                            tableMessage(QStringLiteral("unauthorized")));
}

QString AuthApi::defaultBaseUrl() {
    return QStringLiteral("https://account.tovinel.example/tovinel/v1");
}

AuthApi::AuthApi(QString baseUrl, std::chrono::milliseconds timeout)
    : m_baseUrl(std::move(baseUrl)), m_timeout(timeout) {}

std::optional<QString> AuthApi::messageForCode(const QString& code) {
    if (code == u"invalid_phone") return QStringLiteral("شماره همراه معتبر نیست");
    if (code == u"too_many_requests")
        return QStringLiteral("تعداد درخواست‌ها زیاد است، کمی بعد دوباره تلاش کنید");
    if (code == u"unauthorized")
        return QStringLiteral("اعتبار ورود شما به پایان رسیده است، دوباره وارد شوید");
    if (code == u"network") return QStringLiteral("اتصال به سرور برقرار نشد، اینترنت را بررسی کنید");
    if (code == u"server") return QStringLiteral("ارتباط با سرور برقرار نشد، کمی بعد دوباره تلاش کنید");
    if (code == u"invalid_request")
        return QStringLiteral("درخواست برنامه معتبر نبود. اگر تکرار شد، با پشتیبانی تماس بگیرید");
    if (code == u"sms_limit")
        return QStringLiteral("پیامک رمز بهتازگی فرستاده شده است، کمی بعد دوباره تلاش کنید");
    return std::nullopt;
}

QUrl AuthApi::uri(const QString& path) const {
    QString base = m_baseUrl;
    if (base.endsWith(u'/')) base.chop(1);
    return QUrl(base + path, QUrl::StrictMode);
}

bool AuthApi::isAllowedAddress(const QUrl& url) {
    // Credentials inside the address would reach the log through Qt's error
    // texts; the service takes its token in a header instead.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    if (url.scheme() == u"https") return true;
    const QString host = url.host();
    return url.scheme() == u"http" && (host == u"localhost" || QHostAddress(host).isLoopback());
}

QCoro::Task<Json> AuthApi::post(QString path, Json request, QString token) const {
    // Everything taken from this object is read before the first suspension,
    // so a temporary AuthApi may go away while its request runs.
    const QUrl url = uri(path);
    const std::chrono::milliseconds stepLimit = m_timeout;
    if (!isAllowedAddress(url)) {
        throw unreachable(path, QStringLiteral("refused address ") +
                                    url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) +
                                    QStringLiteral(" (only https, or http on a loopback address)"));
    }

    QNetworkRequest httpRequest(url);
    httpRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json; charset=utf-8"));
    httpRequest.setRawHeader("accept", "application/json");
    if (!token.isEmpty()) httpRequest.setRawHeader("authorization", "Bearer " + token.toUtf8());
    // A redirect would carry the password to another address.
    httpRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Connecting, sending, waiting and reading each get the limit: the
    // transfer is dropped when nothing moves for that long.
    httpRequest.setTransferTimeout(static_cast<int>(stepLimit.count()));

    // One client per request, closed with it in every case: its reply goes
    // with it, dropping any open connection. Deleted later because this
    // coroutine resumes inside the reply's own finished signal.
    std::unique_ptr<QNetworkAccessManager, DeleteLater> client(new QNetworkAccessManager);
    QNetworkReply* reply = client->post(httpRequest, QByteArray::fromStdString(request.dump()));
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge](qint64 received, qint64) {
                         if (received > kMaxAnswerBytes) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });

    // The four steps together: a server that trickles bytes cannot hold
    // the request open for ever.
    const bool finished = co_await qCoro(reply).waitForFinished(stepLimit * 4);
    if (!finished) {
        reply->abort();
        throw unreachable(path, QStringLiteral("time limit passed"));
    }
    if (*tooLarge)
        throw unreachable(path, QStringLiteral("answer larger than %1 bytes").arg(kMaxAnswerBytes));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportError(reply->error())) throw unreachable(path, reply->errorString());

    const QByteArray bytes = reply->readAll();
    // A connection closed before the announced length arrived can end
    // without an error; a cut answer must not read as a whole one.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && reply->rawHeader("content-encoding").isEmpty() && bytes.size() < announced.toLongLong())
        throw unreachable(path, QStringLiteral("the answer was cut short"));
    QStringDecoder strictUtf8(QStringConverter::Utf8);
    const QString body = strictUtf8.decode(bytes);
    if (strictUtf8.hasError()) throw unreachable(path, QStringLiteral("the answer is not valid UTF-8"));
    co_return decodeEnvelope(status.toInt(), body);
}

Json AuthApi::decodeEnvelope(int status, const QString& body) {
    const QByteArray text = body.toUtf8();
    const Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    const bool hasEnvelope = parsed.is_object();
    Json error = Json::object();
    if (hasEnvelope) {
        if (JsonFields::boolOf(parsed, "ok")) {
            const auto data = parsed.find("data");
            if (data == parsed.end() || data->is_null()) return Json::object();
            if (data->is_object()) return *data;
            // A yes without a result object is a broken answer.
            throw AuthApiException(status, QStringLiteral("server"), tableMessage(QStringLiteral("server")));
        }
        const auto found = parsed.find("error");
        // An error that is not an object tells nothing; the status decides.
        if (found != parsed.end() && found->is_object()) error = *found;
    }
    QString code = codeOf(error);
    if (code.isEmpty())
        code = status >= 500 || !hasEnvelope ? QStringLiteral("server") : QStringLiteral("unknown");
    QString message = JsonFields::textOf(error, "message").trimmed();
    if (message.isEmpty()) message = messageForCode(code).value_or(unknownMessage(status));
    throw AuthApiException(status, std::move(code), std::move(message), std::move(error));
}

QCoro::Task<int> AuthApi::smsBooksPassword(PasswordKind kind, QString password, QString phone,
                                           QString token) const {
    if (phone.isEmpty() || token.isEmpty()) throw AuthApiException::unauthorized();
    Json request = Json::object();
    request["phone"] = phone.toStdString();
    request["password"] = password.toStdString();
    request["kind"] = kind == PasswordKind::Books ? "books" : "connection";
    const Json data =
        co_await post(QStringLiteral("/books/password-sms"), std::move(request), std::move(token));
    const double seconds = JsonFields::numberOf(data, "resendAfter", 60);
    const int resendAfter = static_cast<int>(std::clamp(std::trunc(seconds), 0.0, double(INT_MAX)));
    co_return resendAfter;
}
