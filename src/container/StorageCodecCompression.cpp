// Compression of the snapshot's document: gzip members of 2 MiB made on a
// few threads, the members of a large value kept for the next snapshot, and
// reading any number of members back under the document limit.
#include "container/StorageCodec.h"
#include "container/StorageCodecParts.h"

#include "container/Json.h"
#include "platform/SecureRandom.h"
#include "platform/ThreadParts.h"

#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <type_traits>
#include <memory>
#include <new>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <utility>
#include <vector>
#include <libdeflate.h>
#include <zlib.h>

namespace {

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};


constexpr std::size_t kPieceBytes = std::size_t(2) << 20;

// A gzip file at level 1 made of one member per piece of input (2 MiB at
// most), through libdeflate, which has no streaming interface. Members one
// after another are a single gzip file to every reader (zlib, gunzip);
// independent members let a few threads share a large document, and let a
// large value that changed in one place keep the members of the rest. The
// dictionary starting afresh every 2 MiB costs well under one percent.
class GzipPieces {
public:
    // Small texts are gathered; a large one that outlives finish() (`lasting`)
    // is compressed where it lies, so the document never exists as one string.
    void write(std::string_view data, bool lasting) {
        while (!data.empty()) {
            if (lasting && m_open.empty() && data.size() >= kPieceBytes) {
                add(data.substr(0, kPieceBytes));
                data.remove_prefix(kPieceBytes);
                continue;
            }
            const std::size_t n = std::min(data.size(), kPieceBytes - m_open.size());
            m_open.append(data.substr(0, n));
            data.remove_prefix(n);
            if (m_open.size() == kPieceBytes) closeOpen();
        }
    }
    // One member of its own for a lasting text, or the member made of it
    // before; its index, for packed() after finish().
    std::size_t add(std::string_view input, Packed packed = nullptr) {
        if (!m_open.empty()) closeOpen();
        m_pieces.push_back({input, std::move(packed)});
        return m_pieces.size() - 1;
    }

    // Appends the members to `out`. The texts given must still be alive.
    void finish(QByteArray& out) {
        if (!m_open.empty() || m_pieces.empty()) closeOpen();
        std::vector<std::size_t> fresh;
        for (std::size_t i = 0; i < m_pieces.size(); ++i)
            if (!m_pieces[i].packed) fresh.push_back(i);
        const std::size_t count = fresh.size();
        std::atomic<std::size_t> next{0};
        const auto pack = [&](std::size_t) {
            try {
                std::unique_ptr<libdeflate_compressor, FreeCompressor> c(libdeflate_alloc_compressor(1));
                if (!c) throw std::bad_alloc();
                std::unique_ptr<char[]> scratch;
                std::size_t room = 0;
                for (std::size_t i = next++; i < count; i = next++) {
                    Piece& piece = m_pieces[fresh[i]];
                    const std::size_t bound = libdeflate_gzip_compress_bound(c.get(), piece.input.size());
                    if (bound > room) scratch.reset(new char[room = bound]);
                    const std::size_t size =
                        libdeflate_gzip_compress(c.get(), piece.input.data(), piece.input.size(), scratch.get(), room);
                    if (size == 0) throw std::runtime_error("gzip compression failed");
                    // Exactly its size: members are kept for the next snapshot.
                    piece.packed = std::make_shared<const std::string>(scratch.get(), size);
                }
            } catch (...) {
                next = count; // the others stop too
                throw;
            }
        };
        runInParts(std::min(count, partsFor(kMaxPackThreads)), pack);

        std::size_t total = 0;
        for (const Piece& piece : m_pieces) total += piece.packed->size();
        out.reserve(out.size() + qsizetype(total) + kTagSize);
        for (const Piece& piece : m_pieces) out.append(piece.packed->data(), qsizetype(piece.packed->size()));
    }
    const Packed& packed(std::size_t index) const { return m_pieces[index].packed; }

private:
    static constexpr std::size_t kMaxPackThreads = 4;
    static constexpr qsizetype kTagSize = StorageCodec::kTagSize;

    struct Piece {
        std::string_view input;
        Packed packed;
    };

    void closeOpen() {
        m_gathered.push_back(std::move(m_open));
        m_open.clear();
        m_pieces.push_back({m_gathered.back(), nullptr});
    }

    std::string m_open;
    std::deque<std::string> m_gathered; // stable addresses for the pieces that point into them
    std::vector<Piece> m_pieces;
};

// Bytes equal at the start of both, and (of what is left) at their ends.
std::size_t commonPrefix(const char* a, const char* b, std::size_t n) {
    constexpr std::size_t block = 4096;
    std::size_t i = 0;
    while (i + block <= n && std::memcmp(a + i, b + i, block) == 0) i += block;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}
std::size_t commonSuffix(const char* aEnd, const char* bEnd, std::size_t n) {
    constexpr std::size_t block = 4096;
    std::size_t i = 0;
    while (i + block <= n && std::memcmp(aEnd - i - block, bEnd - i - block, block) == 0) i += block;
    while (i < n && aEnd[-std::ptrdiff_t(i) - 1] == bEnd[-std::ptrdiff_t(i) - 1]) ++i;
    return i;
}

// The members of a large value: those of its text last time that lie wholly
// in the part before the first change or after the last one keep their bytes
// (moved by the change in length); what lies between is cut into pieces of
// about equal size, to be compressed afresh.
std::vector<PackedValue::Member> planMembers(const std::string& text, const PackedValue* before) {
    std::vector<PackedValue::Member> members;
    const std::size_t n = text.size();
    if (before && before->text && before->text.get() == &text) return before->members;
    std::size_t start = 0;       // where the fresh part begins
    std::size_t end = n;         // and ends
    std::vector<PackedValue::Member> tail;
    if (before && before->text) {
        const std::string& old = *before->text;
        const std::size_t o = old.size();
        const std::size_t shortest = std::min(n, o);
        const std::size_t prefix = commonPrefix(old.data(), text.data(), shortest);
        const std::size_t suffix = commonSuffix(old.data() + o, text.data() + n, shortest - prefix);
        for (const PackedValue::Member& m : before->members) {
            if (m.offset != start || m.offset + m.size > prefix) break;
            members.push_back(m);
            start += m.size;
        }
        for (auto m = before->members.rbegin(); m != before->members.rend(); ++m) {
            if (m->offset + m->size != end + o - n || m->offset < o - suffix) break;
            tail.push_back({m->offset + n - o, m->size, m->packed});
            end -= m->size;
        }
        std::reverse(tail.begin(), tail.end());
    }
    const std::size_t fresh = end - start;
    const std::size_t parts = (fresh + kPieceBytes - 1) / kPieceBytes;
    for (std::size_t p = 0; p < parts; ++p) {
        const std::size_t from = start + fresh * p / parts, to = start + fresh * (p + 1) / parts;
        members.push_back({from, to - from, nullptr});
    }
    members.insert(members.end(), tail.begin(), tail.end());
    return members;
}

} // namespace

namespace StorageCodecParts {

// Reading goes through libdeflate too, measured at more than twice zlib's
// speed on invoice documents (opening the books waits for it).
struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Deflate cannot expand more than about 1032 times: the trailer's size is
// only believed that far, so a forged trailer cannot reserve gigabytes.
constexpr std::uint64_t kMaxInflation = 1032;

// Concatenated members are read one after another, each given room for the
// larger of the last member's size (the trailer) and the member before it
// (a writer's members are mostly of one size). The output grows as needed,
// up to the document limit.
template <typename Buffer>
void gunzipInto(QByteArrayView data, Buffer& out) {
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> d(libdeflate_alloc_decompressor());
    if (!d) throw std::bad_alloc();
    const unsigned char* in = bytesOf(data);
    std::size_t left = std::size_t(data.size());
    if (left == 0) throw StorageFormatException("truncated gzip stream");
    std::size_t written = std::size_t(out.size());
    const std::uint64_t lastSize = left >= 4 ? (std::uint64_t(in[left - 4]) | std::uint64_t(in[left - 3]) << 8 |
                                                std::uint64_t(in[left - 2]) << 16 | std::uint64_t(in[left - 1]) << 24)
                                             : 0;
    std::uint64_t memberBefore = 0;
    while (left > 0) {
        std::uint64_t room = std::max<std::uint64_t>({lastSize, memberBefore, 64});
        room = std::min<std::uint64_t>(room, left * kMaxInflation + 64);
        room = std::min<std::uint64_t>(room, kMaxDocumentBytes + 1 - written);
        for (;;) {
            out.resize(decltype(out.size())(written + room));
            std::size_t inUsed = 0, outUsed = 0;
            const libdeflate_result r = libdeflate_gzip_decompress_ex(
                d.get(), in, left, reinterpret_cast<unsigned char*>(out.data()) + written, std::size_t(room), &inUsed,
                &outUsed);
            if (r == LIBDEFLATE_SUCCESS) {
                memberBefore = outUsed;
                written += outUsed;
                in += inUsed;
                left -= inUsed;
                // The rest likely packs as this member did: room for it at
                // once, rather than growing (and copying) member by member.
                const std::uint64_t expected =
                    written + std::uint64_t(double(outUsed) / double(std::max<std::size_t>(inUsed, 1)) * 1.125 *
                                            double(left)) + 64;
                if (left > 0 && std::uint64_t(out.capacity()) < expected)
                    out.reserve(decltype(out.size())(std::min<std::uint64_t>(expected, kMaxDocumentBytes + 1)));
                break;
            }
            if (r != LIBDEFLATE_INSUFFICIENT_SPACE) {
                out.resize(decltype(out.size())(written));
                throw StorageFormatException(r == LIBDEFLATE_SHORT_OUTPUT ? "truncated gzip stream"
                                                                           : "broken gzip stream");
            }
            if (written + room > kMaxDocumentBytes) throw StorageFormatException("gzip payload too large");
            room = std::min<std::uint64_t>(room * 2, kMaxDocumentBytes + 1 - written);
        }
        if (written > kMaxDocumentBytes) throw StorageFormatException("gzip payload too large");
    }
    out.resize(decltype(out.size())(written));
}

template void gunzipInto(QByteArrayView, std::string&);
template void gunzipInto(QByteArrayView, QByteArray&);

} // namespace StorageCodecParts

namespace {

// The gzip payload of the document after room for the snapshot header.
// With `packedValues`, values of a piece or more are members of their own,
// those of last time reused where their bytes are the same, and the members
// made are kept there for the next time.
template <typename Map>
QByteArray compressedDocument(const Map& values, PackedValues* packedValues = nullptr) {
    QByteArray out;
    out.resize(kWrittenHeaderSize);
    GzipPieces gzip;
    std::uint64_t total = 0;
    const auto put = [&](std::string_view piece, bool lasting) {
        total += piece.size();
        if (total > kMaxDocumentBytes) throw std::length_error("document too large to store");
        gzip.write(piece, lasting);
    };
    PackedValues next;
    std::vector<std::pair<PackedValue*, std::vector<std::size_t>>> made;
    writeDocument(values, put, [&](const std::string& key, const auto& value) {
        const std::string_view text = textOf(value);
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::shared_ptr<const std::string>>) {
            if (packedValues && text.size() >= kPieceBytes) {
                total += text.size();
                if (total > kMaxDocumentBytes) throw std::length_error("document too large to store");
                const auto before = packedValues->find(key);
                PackedValue& now = next[key];
                now.text = value;
                now.members = planMembers(*value, before == packedValues->end() ? nullptr : &before->second);
                std::vector<std::size_t> indices;
                for (const PackedValue::Member& m : now.members)
                    indices.push_back(gzip.add(text.substr(m.offset, m.size), m.packed));
                made.emplace_back(&now, std::move(indices));
                return;
            }
        }
        put(text, true);
    });
    gzip.finish(out);
    if (packedValues) {
        for (auto& [value, indices] : made)
            for (std::size_t i = 0; i < indices.size(); ++i) value->members[i].packed = gzip.packed(indices[i]);
        *packedValues = std::move(next); // keys gone and texts replaced are let go
    }
    return out;
}

} // namespace

QByteArray StorageCodec::encodeDocument(const TextMap& values) { return seal(compressedDocument(values)); }

QByteArray StorageCodec::encodeSharedDocument(const SharedTextMap& values) {
    return seal(compressedDocument(values, &d->packedValues));
}

QByteArray StorageCodec::gzip(QByteArrayView data) {
    QByteArray out;
    GzipPieces writer;
    writer.write(std::string_view(data.data(), std::size_t(data.size())), true);
    writer.finish(out);
    return out;
}

std::uint64_t StorageCodec::gunzippedSize(QByteArrayView data, std::uint64_t cap) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};
    const unsigned char* in = bytesOf(data);
    std::size_t left = std::size_t(data.size());
    if (left == 0) throw StorageFormatException("truncated gzip stream");
    std::array<unsigned char, 65536> scratch;
    std::uint64_t total = 0;
    for (;;) {
        stream.next_in = const_cast<unsigned char*>(in);
        stream.avail_in = uInt(std::min<std::size_t>(left, 1u << 30));
        stream.next_out = scratch.data();
        stream.avail_out = uInt(scratch.size());
        const int r = inflate(&stream, Z_NO_FLUSH);
        const std::size_t used = std::size_t(stream.next_in - in);
        in += used;
        left -= used;
        total += scratch.size() - stream.avail_out;
        if (total > cap) return cap + 1;
        if (r == Z_STREAM_END) {
            // Members one after another: the next starts where this ended.
            if (left == 0) return total;
            if (inflateReset(&stream) != Z_OK) throw StorageFormatException("broken gzip stream");
            continue;
        }
        if (r == Z_BUF_ERROR && left == 0) throw StorageFormatException("truncated gzip stream");
        if (r != Z_OK && r != Z_BUF_ERROR) throw StorageFormatException("broken gzip stream");
    }
}

QByteArray StorageCodec::gunzip(QByteArrayView data) {
    QByteArray out;
    gunzipInto(data, out);
    return out;
}
