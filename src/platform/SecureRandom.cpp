#include "platform/SecureRandom.h"

#include "platform/PlatformError.h"

#include <atomic>
#include <climits>
#include <openssl/err.h>
#include <openssl/rand.h>

namespace {
SystemSecureRandom systemRandom;
std::atomic<SecureRandom*> installedRandom{nullptr};
} // namespace

std::uint8_t SecureRandom::byte() {
    std::uint8_t b = 0;
    fill(&b, 1);
    return b;
}

QByteArray SecureRandom::bytes(std::size_t count) {
    QByteArray out(static_cast<qsizetype>(count), '\0');
    fill(reinterpret_cast<std::uint8_t*>(out.data()), count);
    return out;
}

int SecureRandom::uniformBelow(int n) {
    for (;;) {
        const int b = byte();
        const int r = b % n;
        if (b - r + n <= 256) return r;
    }
}

SecureRandom& SecureRandom::current() {
    SecureRandom* source = installedRandom.load();
    return source ? *source : systemRandom;
}

void SecureRandom::install(SecureRandom* source) { installedRandom.store(source); }

void SystemSecureRandom::fill(std::uint8_t* out, std::size_t count) {
    while (count > 0) {
        int chunk = count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
        if (RAND_bytes(out, chunk) != 1) {
            char reason[256] = {0};
            ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
            throw PlatformError(QStringLiteral("random"), QString(), QString::fromLatin1(reason));
        }
        out += chunk;
        count -= static_cast<std::size_t>(chunk);
    }
}
