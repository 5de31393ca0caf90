// Cryptographic-quality random bytes: record tags, salts, nonces. Tests install
// a scripted source to make draws repeatable.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

class SecureRandom {
public:
    virtual ~SecureRandom() = default;
    // Fills the buffer; throws PlatformError when the generator fails.
    virtual void fill(std::uint8_t* out, std::size_t count) = 0;

    std::uint8_t byte();
    QByteArray bytes(std::size_t count);
    // A uniform draw from 0 to n - 1 (1 <= n <= 256) from single bytes;
    // bytes of the incomplete last block are drawn again, never folded in.
    int uniformBelow(int n);

    static SecureRandom& current();
    // Installs a source (not owned); nullptr restores the system generator.
    static void install(SecureRandom* source);
};

class SystemSecureRandom final : public SecureRandom {
public:
    void fill(std::uint8_t* out, std::size_t count) override;
};
