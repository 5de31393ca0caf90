// A real PostgreSQL server answers the SSLRequest with "N" until TLS is on,
// then with "S". Its own server, so that turning TLS on touches no other test.
#include "server/PgDiscovery.h"
#include "server/testing/PgTestServer.h"

#include "support/Await.h"

#include <gtest/gtest.h>

namespace {

TEST(PgDiscoveryServerTest, RealServerAnswersNThenSWithTls) {
    PgTestServer server;
    auto plain = await(probePostgres(QStringLiteral("127.0.0.1"), server.port(), true, 2000));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->ssl);
    server.enableTls();
    auto tls = await(probePostgres(QStringLiteral("127.0.0.1"), server.port(), true, 2000));
    ASSERT_TRUE(tls);
    EXPECT_TRUE(tls->ssl);
    EXPECT_EQ(tls->toString(), QStringLiteral("127.0.0.1:%1").arg(server.port()));
}

} // namespace
