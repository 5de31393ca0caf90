// The account service client against a server of our own on 127.0.0.1: the
// request it sends, the answer envelope, its failures and their Persian
// messages, and that no secret reaches the developer log.
#include "auth/AuthApi.h"
#include "platform/DevLog.h"
#include "support/Await.h"
#include "support/LoopbackHttpServer.h"

#include <QStringList>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString kApiPassword = QStringLiteral("رمز-خیلی-محرمانه-42");
const QString kToken = QStringLiteral("session-token-7f3a");
const QString kApiPhone = QStringLiteral("+989123456789");

const QString kNetwork = QStringLiteral("اتصال به سرور برقرار نشد، اینترنت را بررسی کنید");
const QString kServer = QStringLiteral("ارتباط با سرور برقرار نشد، کمی بعد دوباره تلاش کنید");

// The outcome of one call: its data, or the failure.
struct Outcome {
    std::optional<Json> data;
    int status = -1;
    QString code;
    QString message;
    Json error;
};

template <typename F> Outcome outcomeOf(F&& call) {
    Outcome outcome;
    try {
        outcome.data = call();
    } catch (const AuthApiException& e) {
        outcome.status = e.statusCode();
        outcome.code = e.code();
        outcome.message = e.message();
        outcome.error = e.error();
    }
    return outcome;
}

// Every test captures the developer log and Qt's own messages; none may
// hold the password or the token, whatever the request ran into.
class AuthApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        s_lines = &lines;
        previousSink = DevLog::installSink([this](const QString& line) { lines << line; });
        previousHandler =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                if (s_lines) *s_lines << text;
            });
    }
    void TearDown() override {
        qInstallMessageHandler(previousHandler);
        DevLog::installSink(previousSink);
        s_lines = nullptr;
        for (const QString& line : lines) {
            EXPECT_FALSE(line.contains(kApiPassword)) << line.toStdString();
            EXPECT_FALSE(line.contains(kToken)) << line.toStdString();
        }
    }

    AuthApi api(std::chrono::milliseconds timeout = AuthApi::kTimeout) const {
        // The trailing "/" must not reach the request's path.
        return AuthApi(server.url(QStringLiteral("/tovinel/v1/")), timeout);
    }

    Outcome sms(const AuthApi& client, AuthApi::PasswordKind kind = AuthApi::PasswordKind::Books,
                const QString& phone = kApiPhone, const QString& token = kToken) {
        return outcomeOf([&] { return Json(await(client.smsBooksPassword(kind, kApiPassword, phone, token))); });
    }

    LoopbackHttpServer server;
    QStringList lines;
    static inline QStringList* s_lines = nullptr;
    DevLog::Sink previousSink;
    QtMessageHandler previousHandler = nullptr;
};

TEST_F(AuthApiTest, SendsOneJsonPostWithTheBearerToken) {
    server.answer(200, R"({"ok": true, "data": {"resendAfter": 90}})");
    const Outcome outcome = sms(api(), AuthApi::PasswordKind::Connection);

    ASSERT_TRUE(outcome.data) << outcome.code.toStdString();
    EXPECT_EQ(*outcome.data, Json(90));
    ASSERT_EQ(server.requests().size(), 1u);
    const RecordedRequest& request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/tovinel/v1/books/password-sms");
    EXPECT_EQ(request.headers.value("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(request.headers.value("accept"), "application/json");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer " + kToken.toUtf8());
    const Json body = Json::parse(request.body.toStdString());
    EXPECT_EQ(body,
              Json::parse(
                  R"({"phone": "+989123456789", "password": "رمز-خیلی-محرمانه-42", "kind": "connection"})"));
}

TEST_F(AuthApiTest, EmptyTokenSendsNoAuthorization) {
    server.answer(200, R"({"ok": true})");
    const Outcome outcome =
        outcomeOf([&] { return await(api().post(QStringLiteral("/ping"), Json::object())); });

    EXPECT_EQ(outcome.data, Json::object());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(server.requests().front().headers.contains("authorization"));
}

TEST_F(AuthApiTest, ResendDelayComesFromTheAnswer) {
    struct Case {
        const char* answer;
        int resendAfter;
    };
    const Case cases[] = {
        {R"({"ok": true, "data": {"resendAfter": 90}})", 90},
        {R"({"ok": true, "data": {"resendAfter": 12.9}})", 12},
        {R"({"ok": true, "data": {"resendAfter": null}})", 60},
        {R"({"ok": true, "data": {}})", 60},
        {R"({"ok": true})", 60},
    };
    for (const Case& c : cases) {
        server.answer(200, c.answer);
        const Outcome outcome = sms(api());
        ASSERT_TRUE(outcome.data) << c.answer;
        EXPECT_EQ(*outcome.data, Json(c.resendAfter)) << c.answer;
    }
}

// The envelope decides, not the status; the client's table fills in what the
// service left out.
TEST_F(AuthApiTest, EnvelopeGivesDataOrTheFailure) {
    struct Case {
        int status;
        const char* body;
        const char* data; // success: the data; else null
        const char* code;
        QString message;
    };
    const Case cases[] = {
        {500, R"({"ok": true, "data": {}})", "{}", "", {}},
        {200, R"({"ok": true, "data": {"a": [1, "b"]}})", R"({"a": [1, "b"]})", "", {}},
        {200, R"({"ok": true, "data": null})", "{}", "", {}},
        {200, R"({"ok": true, "data": [1]})", nullptr, "server", kServer},
        {200, R"({"ok": "true", "data": {}})", nullptr, "unknown", QStringLiteral("خطای ناشناخته (200)")},
        {200, R"({})", nullptr, "unknown", QStringLiteral("خطای ناشناخته (200)")},
        {503, "", nullptr, "server", kServer},
        {200, "<html>bad gateway</html>", nullptr, "server", kServer},
        {200, "[1, 2]", nullptr, "server", kServer},
        {502, R"({"ok": false, "error": "boom"})", nullptr, "server", kServer},
        {400, R"({"ok": false, "error": {"code": "invalid_phone", "message": "  پیام خود سرور  "}})", nullptr,
         "invalid_phone", QStringLiteral("پیام خود سرور")},
        {400, R"({"ok": false, "error": {"code": "brand_new", "message": " "}})", nullptr, "brand_new",
         QStringLiteral("خطای ناشناخته (400)")},
        {400, R"({"ok": false, "error": {"code": "invalid_phone", "message": " "}})", nullptr,
         "invalid_phone", QStringLiteral("شماره همراه معتبر نیست")},
        {429, R"({"ok": false, "error": {"code": "too_many_requests"}})", nullptr, "too_many_requests",
         QStringLiteral("تعداد درخواست‌ها زیاد است، کمی بعد دوباره تلاش کنید")},
        {401, R"({"ok": false, "error": {"code": "unauthorized"}})", nullptr, "unauthorized",
         QStringLiteral("اعتبار ورود شما به پایان رسیده است، دوباره وارد شوید")},
        {400, R"({"ok": false, "error": {"code": "invalid_request"}})", nullptr, "invalid_request",
         QStringLiteral("درخواست برنامه معتبر نبود. اگر تکرار شد، با پشتیبانی تماس بگیرید")},
        {429, R"({"ok": false, "error": {"code": "sms_limit"}})", nullptr, "sms_limit",
         QStringLiteral("پیامک رمز بهتازگی فرستاده شده است، کمی بعد دوباره تلاش کنید")},
        {200, R"({"ok": false, "error": {"code": "network"}})", nullptr, "network", kNetwork},
        {500, R"({"ok": false, "error": {"code": "server"}})", nullptr, "server", kServer},
        {404, R"({"ok": false, "error": {"code": 17}})", nullptr, "17",
         QStringLiteral("خطای ناشناخته (404)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        // Decoded alone, and as the answer of a real request (Qt treats 4xx
        // and 5xx statuses as errors of its own, which must not hide the
        // envelope).
        const Outcome decoded =
            outcomeOf([&] { return AuthApi::decodeEnvelope(c.status, QString::fromUtf8(c.body)); });
        server.answer(c.status, c.body);
        const Outcome posted =
            outcomeOf([&] { return await(api().post(QStringLiteral("/x"), Json::object())); });
        for (const Outcome& outcome : {decoded, posted}) {
            if (c.data) {
                ASSERT_TRUE(outcome.data) << outcome.code.toStdString();
                EXPECT_EQ(*outcome.data, Json::parse(c.data));
            } else {
                ASSERT_FALSE(outcome.data);
                EXPECT_EQ(outcome.status, c.status);
                EXPECT_EQ(outcome.code.toStdString(), c.code);
                EXPECT_EQ(outcome.message, c.message);
            }
        }
    }
}

TEST_F(AuthApiTest, ErrorObjectAndTextFormReachTheCaller) {
    server.answer(429, R"({"ok": false, "error": {"code": "sms_limit", "message": "بعدا", "retryIn": 30}})");
    try {
        await(api().post(QStringLiteral("/x"), Json::object()));
        FAIL() << "no failure";
    } catch (const AuthApiException& e) {
        EXPECT_EQ(e.error(), Json::parse(R"({"code": "sms_limit", "message": "بعدا", "retryIn": 30})"));
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("AuthApiException(429, sms_limit): بعدا"));
    }
}

// No usable answer: status 0, code "network", one log line naming the path
// and why. Only a server that never answers meets the time limit, so only it
// gets a short one: a slow run cannot turn another case into a timeout.
TEST_F(AuthApiTest, NoUsableAnswerIsANetworkFailure) {
    struct Case {
        const char* name;
        std::function<void(LoopbackHttpServer&)> arrange;
        std::chrono::milliseconds limit;
        const char* reason; // in the log line; null: Qt's own words
    };
    const Case cases[] = {
        {"time limit passed", [](LoopbackHttpServer& s) { s.stayMute(); }, 50ms, nullptr},
        {"body not UTF-8",
         [](LoopbackHttpServer& s) { s.answer(200, QByteArray("{\"ok\": true, \"x\": \"\xff\xfe\"}")); },
         AuthApi::kTimeout, "not valid UTF-8"},
        {"answer too large",
         [](LoopbackHttpServer& s) { s.answer(200, QByteArray(AuthApi::kMaxAnswerBytes + 10, ' ')); },
         AuthApi::kTimeout, "answer larger than"},
        {"connection cut short",
         [](LoopbackHttpServer& s) {
             s.answerRaw("HTTP/1.1 200 OK\r\ncontent-length: 900\r\n\r\n{\"ok\": true}");
         },
         // Qt may see the early close itself, or hand over the short body.
         AuthApi::kTimeout, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(server);
        const qsizetype linesBefore = lines.size();
        const Outcome outcome = sms(api(c.limit));
        EXPECT_FALSE(outcome.data);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.code, QStringLiteral("network"));
        EXPECT_EQ(outcome.message, kNetwork);
        const QStringList logged =
            lines.mid(linesBefore).filter(QStringLiteral("AuthApi /books/password-sms unreachable: "));
        ASSERT_EQ(logged.size(), 1) << lines.mid(linesBefore).join('\n').toStdString();
        if (c.reason) {
            EXPECT_TRUE(logged[0].contains(QLatin1String(c.reason))) << logged[0].toStdString();
        }
    }
}

// A port held by a socket that is bound but does not listen refuses every
// connection, and nobody else can take it meanwhile.
TEST_F(AuthApiTest, RefusedConnectionIsANetworkFailure) {
    QTcpSocket held;
    ASSERT_TRUE(held.bind(QHostAddress::LocalHost, 0));
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(held.localPort());
    const qsizetype linesBefore = lines.size();
    const Outcome outcome = sms(AuthApi(url));
    EXPECT_EQ(outcome.code, QStringLiteral("network"));
    EXPECT_EQ(outcome.status, 0);
    const QString logged = lines.mid(linesBefore).join('\n');
    EXPECT_TRUE(logged.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << logged.toStdString();
}

TEST_F(AuthApiTest, RedirectIsNotFollowed) {
    server.answer(302, "", "location: " + server.url(QStringLiteral("/elsewhere")).toUtf8() + "\r\n");
    const Outcome outcome = sms(api());
    EXPECT_EQ(outcome.status, 302);
    EXPECT_EQ(outcome.code, QStringLiteral("server"));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(AuthApiTest, MissingPhoneOrTokenFailsBeforeAnyRequest) {
    for (const auto& [phone, token] : {std::pair{QString(), kToken}, std::pair{kApiPhone, QString()}}) {
        const Outcome outcome = sms(api(), AuthApi::PasswordKind::Books, phone, token);
        EXPECT_EQ(outcome.status, 401);
        EXPECT_EQ(outcome.code, QStringLiteral("unauthorized"));
        EXPECT_EQ(outcome.message, QStringLiteral("اعتبار ورود شما به پایان رسیده است، دوباره وارد شوید"));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AuthApiTest, OnlyHttpsOrLoopbackAddressesAreUsed) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://account.tovinel.example/tovinel/v1", true},
        {"http://127.0.0.1:8080/v1", true},
        {"http://[::1]:8080/v1", true},
        {"http://localhost:8080/v1", true},
        {"http://account.tovinel.example/tovinel/v1", false},
        {"http://10.0.0.1/v1", false},
        {"ftp://127.0.0.1/v1", false},
        {"https://user:secret@account.tovinel.example/v1", false},
        {"https:///v1", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AuthApi::isAllowedAddress(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
    EXPECT_TRUE(AuthApi::isAllowedAddress(QUrl(AuthApi::defaultBaseUrl())));

    // A refused address is never contacted, even on loopback.
    const QString port = QString::number(server.port());
    for (const QString& base :
         {QStringLiteral("ftp://127.0.0.1:") + port, QStringLiteral("http://u:p@127.0.0.1:") + port}) {
        const Outcome outcome = sms(AuthApi(base));
        EXPECT_EQ(outcome.code, QStringLiteral("network")) << base.toStdString();
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(AuthApiTest, TrailingSlashOfTheAddressIsDropped) {
    EXPECT_EQ(AuthApi(QStringLiteral("https://h.example/v1/")).uri(QStringLiteral("/a/b")),
              AuthApi(QStringLiteral("https://h.example/v1")).uri(QStringLiteral("/a/b")));
    EXPECT_EQ(AuthApi(QStringLiteral("https://h.example/v1/")).uri(QStringLiteral("/a/b")).toString(),
              QStringLiteral("https://h.example/v1/a/b"));
}

} // namespace
