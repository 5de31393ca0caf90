// Getting the rate service's answer: one GET over http or https, each step
// under a time limit, the body read as strict UTF-8.
#include "rates/ExchangeRates.h"

#include "platform/Addresses.h"
#include "platform/DevLog.h"
#include "rates/RatesConfig.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <memory>
#include <qcoro/qcoronetworkreply.h>

namespace {

// Rate files are a few kilobytes; a larger answer is refused unread.
constexpr qint64 kMaxAnswerBytes = 4 << 20;

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Logged with the address as shown (Qt's texts may carry the whole address),
// thrown with a Persian text.
[[noreturn]] void fail(const QUrl& url, const QString& reason, const QString& message) {
    QString scrubbed = reason;
    const QString shown = ExchangeRates::shownAddress(url);
    for (const QString& full : {url.toString(), url.toString(QUrl::FullyEncoded), url.toDisplayString()})
        if (!full.isEmpty()) scrubbed.replace(full, shown);
    if (!url.query().isEmpty()) scrubbed.replace(url.query(), QStringLiteral("…"));
    DevLog::write(QStringLiteral("ExchangeRates GET ") + shown + QStringLiteral(" failed: ") + scrubbed);
    throw RatesFailure(message, QStringLiteral("GET ") + shown + QStringLiteral(": ") + scrubbed);
}

} // namespace

namespace ExchangeRates {

QString publicServiceAddress() {
    return QStringLiteral(TOVINEL_RATES_SERVICE_URL);
}

QString shownAddress(const QUrl& url) { return Addresses::shown(url); }

QCoro::Task<QString> _getString(QString address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const std::chrono::milliseconds limit = stepLimit;
    // A rate address reaches the network only: never a file or another scheme.
    if (url.isValid() && url.scheme() != u"http" && url.scheme() != u"https")
        fail(url, QStringLiteral("scheme not allowed"),
             QStringLiteral("آدرس سرویس نرخ ارز باید با http یا https شروع شود."));
    if (!url.isValid() || url.host().isEmpty())
        throw RatesFailure(QStringLiteral("آدرس سرویس نرخ ارز معتبر نیست."),
                           // Qt's own text repeats the whole address, secrets included.
                           QStringLiteral("malformed rates address"));

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Connecting, sending, waiting for the head and reading each get the
    // limit: the transfer is dropped when nothing moves for that long.
    request.setTransferTimeout(static_cast<int>(limit.count()));

    // One client per request, closed with it whatever happens; deleted later
    // because this coroutine resumes inside the reply's own signal.
    std::unique_ptr<QNetworkAccessManager, DeleteLater> client(new QNetworkAccessManager);
    QNetworkReply* reply = client->get(request);
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge](qint64 received, qint64) {
                         if (received > kMaxAnswerBytes) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });
    const bool finished = co_await qCoro(reply).waitForFinished(limit * 4);
    if (!finished) {
        reply->abort();
        fail(url, QStringLiteral("time limit passed"),
             QStringLiteral("سرویس نرخ ارز در زمان مقرر پاسخ نداد."));
    }
    if (*tooLarge)
        fail(url, QStringLiteral("answer too large"),
             QStringLiteral("پاسخ سرویس نرخ ارز بیش از اندازه بزرگ است."));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError ||
                              reply->error() == QNetworkReply::TimeoutError;
        fail(url, reply->errorString(),
             timedOut ? QStringLiteral("سرویس نرخ ارز در زمان مقرر پاسخ نداد.")
                      : QStringLiteral("اتصال به سرویس نرخ ارز برقرار نشد."));
    }
    if (status.toInt() != 200) {
        const QString shown = shownAddress(url);
        DevLog::write(QStringLiteral("ExchangeRates GET ") + shown + QStringLiteral(" answered ") +
                      status.toString());
        throw RatesHttpError(status.toInt(), shown);
    }
    if (reply->error() != QNetworkReply::NoError)
        fail(url, reply->errorString(), QStringLiteral("پاسخ سرویس نرخ ارز کامل نرسید."));
    const QByteArray bytes = reply->readAll();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (announced.isValid() && reply->rawHeader("content-encoding").isEmpty() &&
        bytes.size() < announced.toLongLong())
        fail(url, QStringLiteral("the answer was cut short"),
             QStringLiteral("پاسخ سرویس نرخ ارز کامل نرسید."));
    QStringDecoder strictUtf8(QStringConverter::Utf8);
    QString body = strictUtf8.decode(bytes);
    if (strictUtf8.hasError())
        fail(url, QStringLiteral("the answer is not valid UTF-8"),
             QStringLiteral("پاسخ سرویس نرخ ارز متن UTF-8 معتبر نیست."));
    co_return body;
}

void install(QString publicAddress) {
    ExchangeRateController* rates = _rateCtrl();
    if (!rates) return;
    rates->setFetcher(
        [](QString provider, QString address) -> QCoro::Task<TomanRates> {
            const QString body = co_await _getString(address);
            TomanRates parsed = parseRatesResponse(provider, body);
            co_return parsed;
        },
        std::move(publicAddress));
}

} // namespace ExchangeRates
