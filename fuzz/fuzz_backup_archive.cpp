// Zip bytes → the backup archive reader. Any input either is refused with a
// BackupArchiveError or reads back within its caps (the total and the ratio
// to the input's size) with plain names only; anything else stops the fuzzer.
#include "FuzzSupport.h"
#include "backup/BackupArchive.h"
#include "platform/DevLog.h"

#include <QSet>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The library's words for each refusal would flood the fuzzer's output.
    static const bool quiet = (DevLog::installSink([](const QString&) {}), true);
    (void)quiet;
    BackupArchive::Limits limits;
    limits.maxEntries = 64;
    limits.maxBytes = 4 << 20;
    // Small enough that the ratio, not the floor, decides for most inputs.
    limits.maxRatio = 20;
    limits.ratioFloor = 64 << 10;
    limits.maxRecordBytes = 64 << 10;
    const std::int64_t cap =
        std::min<std::int64_t>(limits.maxBytes, std::max<std::int64_t>(std::int64_t(size) * limits.maxRatio,
                                                                       limits.ratioFloor));
    try {
        BackupArchive archive = BackupArchive::fromBytes(
            QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), limits);
        FUZZ_CHECK(std::int64_t(archive.entries().size()) <= limits.maxEntries);
        FUZZ_CHECK(archive.inflateCap() == cap);
        FUZZ_CHECK(archive.declaredBytes() <= cap);
        QSet<QString> names;
        for (const BackupArchive::Entry& e : archive.entries()) {
            FUZZ_CHECK(!e.name.isEmpty() && !e.name.contains(u'/') && !e.name.contains(u'\\') &&
                       !e.name.contains(QStringLiteral("..")));
            FUZZ_CHECK(!names.contains(e.name.toCaseFolded()));
            names.insert(e.name.toCaseFolded());
        }
        // The chunked check and the reads agree: what one accepts the other reads whole.
        archive.checkAll();
        std::int64_t total = 0;
        for (const BackupArchive::Entry& e : archive.entries()) {
            const QByteArray bytes = archive.read(e.name);
            FUZZ_CHECK(bytes.size() == e.size);
            total += bytes.size();
        }
        FUZZ_CHECK(total <= cap);
        if (const BackupArchive::Entry* info = archive.find(QStringLiteral("backup.json"))) {
            FUZZ_CHECK(info->size <= limits.maxInfoBytes);
            archive.readJson(QStringLiteral("backup.json"));
        }
        // A list read element by element never holds more than its bound at once.
        for (const BackupArchive::Entry& e : archive.entries()) {
            try {
                archive.readRecords(e.name, "rows", [&limits](std::string_view record) {
                    FUZZ_CHECK(std::int64_t(record.size()) <= limits.maxRecordBytes);
                });
            } catch (const BackupArchiveError&) {
            }
        }
    } catch (const BackupArchiveError&) {
    }
    return 0;
}
