// Fetching rates into the books: the units the books use, the units a fetch
// asks for, and getting the service's answer (one GET over http or https,
// each step under a time limit, the body read as strict UTF-8).
#include "rates/ExchangeRates.h"

#include "core/ControllerRegistry.h"
#include "core/DataController.h"
#include "core/JsonFields.h"
#include "core/Units.h"
#include "platform/Addresses.h"
#include "platform/DevLog.h"
#include "rates/RatesConfig.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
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

template <typename C> void scan(const char* key, const char* field, QStringList& found) {
    auto* controller = ControllerRegistry::find<C>();
    if (!controller) return;
    const JsonHold list = controller->view(QString::fromLatin1(key));
    if (!list.is_array()) return;
    for (const JsonView record : list) {
        if (!record.is_object()) continue;
        const JsonView value = record[field];
        if (value.is_null()) continue;
        const QString text = JsonFields::asText(value).trimmed();
        if (text.isEmpty()) continue;
        const QString unit = Database::normalizeMoneyUnit(text);
        if (!ExchangeRateController::isIranianUnit(unit) && !found.contains(unit)) found.push_back(unit);
    }
}

} // namespace

namespace ExchangeRates {

QStringList foreignCurrenciesInUse() {
    QStringList found;
    scan<SellController>("AccSellFactorsList", "FactorMoneyUnit", found);
    scan<SellController>("AccSellReturnFactorsList", "FactorMoneyUnit", found);
    scan<BuyController>("AccBuyFactorsList", "FactorMoneyUnit", found);
    scan<BuyController>("AccBuyReturnFactorsList", "FactorMoneyUnit", found);
    scan<TransfersController>("ReceiptList", "moneyUnit", found);
    scan<TransfersController>("PaymentList", "moneyUnit", found);
    scan<ExpencesController>("ExpencesList", "Currency", found);
    scan<PersonsController>("PersonsList", "StartBalanceCurrency", found);
    scan<BanksController>("BanksList", "Currency", found);
    scan<SandoghController>("SandoghList", "Currency", found);
    return found;
}

QStringList relevantCurrencies(const ExchangeRateController& rates) {
    QStringList units = foreignCurrenciesInUse();
    for (const auto& [unit, entry] : rates.rates().items()) {
        const QString code = QString::fromStdString(unit);
        if (!units.contains(code)) units.push_back(code);
    }
    const QString& main = rates.mainCurrency();
    if (!isIranianUnit(main) && !units.contains(main)) units.push_back(main);
    return units;
}

Answered takeAnswered(const QStringList& asked, const TomanRates& answered) {
    Answered taken;
    for (const QString& unit : asked) {
        if (const std::optional<double> rate = rateIn(answered, unit))
            taken.updated.emplace_back(unit, *rate);
        else
            taken.missing.push_back(unit);
    }
    return taken;
}

QCoro::Task<RateFetchResult> fetchRates() {
    ExchangeRateController* rates = _rateCtrl();
    if (!rates || rates->fetching()) co_return RateFetchResult{};
    const QString provider = rates->apiProvider();
    const std::optional<QString> installed = rates->publicAddress();
    const bool publicService = provider == QLatin1String(ExchangeRateController::kOpenProvider);
    const QString address = publicService ? installed.value_or(QString()) : rates->apiUrl();
    if (address.trimmed().isEmpty()) throw RatesFailure(QStringLiteral("آدرس سرویس نرخ ارز وارد نشده است."));

    rates->setFetching(true);
    QPointer<ExchangeRateController> self(rates);
    TomanRates answered;
    try {
        const QString body = co_await _getString(address);
        answered = parseRatesResponse(provider, body);
    } catch (...) {
        if (self) self->setFetching(false);
        throw;
    }
    if (!self) co_return RateFetchResult{};

    QStringList asked = relevantCurrencies(*self);
    if (asked.isEmpty()) asked = {QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("AED")};
    Answered taken = takeAnswered(asked, answered);
    RateFetchResult result;
    result.updated = taken.updated;
    result.missing = std::move(taken.missing);
    QCoro::Task<WriteOutcome> storing = self->setFetchedRates(std::move(taken.updated));
    result.outcome = co_await std::move(storing);
    if (self) self->setFetching(false);
    co_return result;
}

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
    if (ExchangeRateController* rates = _rateCtrl()) rates->setPublicAddress(std::move(publicAddress));
}

} // namespace ExchangeRates
