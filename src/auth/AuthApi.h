// The client of the makers' account service: one JSON request by HTTPS POST
// (optionally with the account's session token), the answer envelope turned
// into its data or an AuthApiException with a Persian message.
#pragma once

#include "container/Json.h"
#include "storage/StorageErrors.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

// A failure of the account service that a caller can show to the user.
class AuthApiException : public UserFailure {
  public:
    // `error` is the answer's error object, or an empty object.
    AuthApiException(int statusCode, QString code, QString message, Json error = Json::object());
    // The failure of a request that needs the account's number and token
    // when one of them is missing.
    static AuthApiException unauthorized();

    // The HTTP status of the answer; 0 when no answer came.
    int statusCode() const { return m_statusCode; }
    // The service's error code or one of the client's own: "network",
    // "server", "unknown", "unauthorized".
    const QString& code() const { return m_code; }
    const Json& error() const { return m_error; }

  private:
    int m_statusCode;
    QString m_code;
    Json m_error;
};

class AuthApi {
  public:
    // The built-in address of the account service. A placeholder host under
    // the reserved ".example" domain until the service's real host is
    // settled; "ServerUrl" in the account container replaces it.
    static QString defaultBaseUrl();
    static constexpr std::chrono::milliseconds kTimeout = std::chrono::seconds(15);
    // A larger answer is refused unread: the envelope is a few hundred bytes.
    static constexpr qint64 kMaxAnswerBytes = 1 << 20;

    enum class PasswordKind { Books, Connection };

    // `timeout` limits each step of a request (connecting, sending, waiting
    // for the answer, reading it); tests shorten it.
    explicit AuthApi(QString baseUrl, std::chrono::milliseconds timeout = kTimeout);

    const QString& baseUrl() const { return m_baseUrl; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // Posts `request` to the path (beginning with "/") and answers the
    // envelope's data object. A non-empty token goes as a bearer token.
    // Fails with AuthApiException; nothing is retried.
    QCoro::Task<Json> post(QString path, Json request, QString token = {}) const;

    // The base address without one trailing "/", followed by the path.
    QUrl uri(const QString& path) const;

    // Only https reaches the service; plain http only a loopback address,
    // where the tests' own servers run.
    static bool isAllowedAddress(const QUrl& url);

    // The answer's data, or the failure it describes. The HTTP status does
    // not decide success; it only chooses the code of an answer without one.
    static Json decodeEnvelope(int status, const QString& body);

    // The client's Persian message for an error code; none for other codes.
    static std::optional<QString> messageForCode(const QString& code);

    // Asks the service to text the password to the account's phone. Answers
    // the seconds to wait before asking again. Without a phone or a token it
    // fails as unauthorized without contacting the service.
    QCoro::Task<int> smsBooksPassword(PasswordKind kind, QString password, QString phone,
                                      QString token) const;

  private:
    QString m_baseUrl;
    std::chrono::milliseconds m_timeout;
};
