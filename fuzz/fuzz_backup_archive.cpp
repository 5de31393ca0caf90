// Zip bytes → the backup archive reader. Any input either is refused with a
// BackupArchiveError or reads back within its caps with plain names only;
// anything else stops the fuzzer.
#include "FuzzSupport.h"
#include "backup/BackupArchive.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BackupArchive::Limits limits;
    limits.maxEntries = 64;
    limits.maxBytes = 4 << 20;
    try {
        BackupArchive archive = BackupArchive::fromBytes(
            QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), limits);
        FUZZ_CHECK(std::int64_t(archive.entries().size()) <= limits.maxEntries);
        QSet<QString> names;
        for (const BackupArchive::Entry& e : archive.entries()) {
            FUZZ_CHECK(!e.name.isEmpty() && !e.name.contains(u'/') && !e.name.contains(u'\\') &&
                       !e.name.contains(QStringLiteral("..")));
            FUZZ_CHECK(!names.contains(e.name.toCaseFolded()));
            names.insert(e.name.toCaseFolded());
        }
        std::int64_t total = 0;
        for (const BackupArchive::Entry& e : archive.entries()) {
            const QByteArray bytes = archive.read(e.name);
            FUZZ_CHECK(bytes.size() == e.size);
            total += bytes.size();
        }
        FUZZ_CHECK(total <= limits.maxBytes);
        if (archive.contains(QStringLiteral("backup.json"))) archive.readJson(QStringLiteral("backup.json"));
    } catch (const BackupArchiveError&) {
    }
    return 0;
}
