// Zip archives made by hand for the archive reader's tests and fuzz seeds:
// entries with a chosen mode and time, and the byte edits libzip would never
// write (an unsafe name, a duplicate, a forged size).
#pragma once

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace ArchiveCrafting {

struct Entry {
    std::string name;
    QByteArray bytes;
    std::uint32_t mode = 0644; // with file-type bits: a link is 0120777
    std::int64_t mtime = 0;
};

inline QByteArray zip(const std::vector<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* sink = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(sink, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot make a zip");
    zip_source_keep(sink);
    for (const Entry& e : entries) {
        zip_source_t* source = zip_source_buffer(archive, e.bytes.constData(), e.bytes.size(), 0);
        const zip_int64_t i = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (i < 0) throw std::runtime_error("cannot add " + e.name);
        const std::uint32_t mode = (e.mode & S_IFMT) ? e.mode : (S_IFREG | e.mode);
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                         mode << 16);
        if (e.mtime > 0)
            zip_file_set_mtime(archive, static_cast<zip_uint64_t>(i), static_cast<time_t>(e.mtime), 0);
    }
    if (zip_close(archive) != 0) throw std::runtime_error("cannot close a zip");
    zip_source_open(sink);
    zip_source_seek(sink, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(sink);
    zip_source_seek(sink, 0, SEEK_SET);
    QByteArray out(static_cast<qsizetype>(size), '\0');
    zip_source_read(sink, out.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(sink);
    zip_source_free(sink);
    return out;
}

// Every occurrence of a name (local header and directory) replaced by
// another of the same length.
inline QByteArray renamed(QByteArray zipBytes, const std::string& from, const std::string& to) {
    if (from.size() != to.size()) throw std::invalid_argument("names must be as long");
    zipBytes.replace(QByteArray::fromStdString(from), QByteArray::fromStdString(to));
    return zipBytes;
}

// The entry's uncompressed size in its local header and in the directory
// set to `size`, whatever it inflates to.
inline QByteArray withDeclaredSize(QByteArray zipBytes, const std::string& name, std::uint32_t size) {
    const auto put32 = [&zipBytes](qsizetype at, std::uint32_t v) {
        for (int b = 0; b < 4; ++b)
            zipBytes[at + b] = static_cast<char>((v >> (8 * b)) & 0xff);
    };
    const auto get16 = [&zipBytes](qsizetype at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(zipBytes[at]) |
                                          (static_cast<unsigned char>(zipBytes[at + 1]) << 8));
    };
    for (qsizetype at = 0; at + 46 <= zipBytes.size(); ++at) {
        if (std::memcmp(zipBytes.constData() + at, "PK\x03\x04", 4) == 0 && at + 30 <= zipBytes.size()) {
            const std::uint16_t len = get16(at + 26);
            if (zipBytes.mid(at + 30, len).toStdString() == name) put32(at + 22, size);
        } else if (std::memcmp(zipBytes.constData() + at, "PK\x01\x02", 4) == 0) {
            const std::uint16_t len = get16(at + 28);
            if (zipBytes.mid(at + 46, len).toStdString() == name) put32(at + 24, size);
        }
    }
    return zipBytes;
}

} // namespace ArchiveCrafting
