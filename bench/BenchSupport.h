// Pieces the benchmarks share: the raw gzip-1 plus AES-256-GCM pipeline that
// is the limit of the container format.
#pragma once

#include <QByteArray>
#include <libdeflate.h>
#include <openssl/evp.h>
#include <zlib.h>

// The reference compressor: zlib's gzip at level 1 in one call on one thread,
// kept fixed so that the figures stay comparable when the container's own
// compressor changes.
inline QByteArray gzipOne(const QByteArray& plain) {
    z_stream stream{};
    deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// The same with libdeflate at level 1, whole buffer, one thread.
inline QByteArray gzipOneLibdeflate(const QByteArray& plain) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(1);
    QByteArray out(qsizetype(libdeflate_gzip_compress_bound(c, std::size_t(plain.size()))), Qt::Uninitialized);
    out.resize(qsizetype(libdeflate_gzip_compress(c, plain.data(), std::size_t(plain.size()), out.data(),
                                                  std::size_t(out.size()))));
    libdeflate_free_compressor(c);
    return out;
}

inline QByteArray sealGcm(const QByteArray& key, const QByteArray& plain) {
    QByteArray out(plain.size() + 16, '\0');
    unsigned char nonce[12] = {1, 2, 3};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0, total = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nonce);
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                      reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size()));
    total = len;
    EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + total, &len);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.data() + plain.size());
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

inline QByteArray openGcm(const QByteArray& key, const QByteArray& sealed) {
    const int n = int(sealed.size() - 16);
    QByteArray out(n, '\0');
    unsigned char nonce[12] = {1, 2, 3};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()), nonce);
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                      reinterpret_cast<const unsigned char*>(sealed.data()), n);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<char*>(sealed.data()) + n);
    EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &len);
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

