// Bytes → journal, replayed over the map of a fixed snapshot. The first byte
// picks the shape of the rest (its value modulo 3):
//   0  records after a header naming the fixed snapshot, so they are opened;
//   1  the whole journal, header included;
//   2  record payloads separated by '\n', sealed here as the program would,
//      so the fuzzer reaches the payload parser behind the authentication.
// The digits '0', '1' and '2' pick the same shapes, so inputs can be text.
#include "FuzzSupport.h"

#include <QList>

namespace {

struct Fixture {
    QByteArray snapshot = fuzzing::fixedSnapshot();
    QByteArray fingerprint = StorageCodec::fingerprintOf(snapshot);
    StorageCodec codec{fuzzing::codecConfig()};
    TextMap values;
    // Record nonces from a script keep every run repeatable.
    ScriptedRandom random{{}, 0x3c};

    Fixture() {
        // Decoding gives the codec the snapshot key the records are sealed with.
        values = StorageCodec::splitDocument(codec.decode(snapshot).text);
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Fixture& f = fixture();
    const int shape = data[0] % 3;
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    QByteArray journal = shape == 1 ? QByteArray() : StorageCodec::logHeader(f.fingerprint);
    QList<QByteArray> payloads;
    if (shape == 2) {
        payloads = rest.toByteArray().split('\n');
        std::uint32_t number = 0;
        for (const QByteArray& payload : payloads)
            journal += f.codec.encodeLogRecord(payload.toStdString(), f.fingerprint, number++);
    } else {
        journal.append(rest);
    }

    const std::optional<QByteArray> named = StorageCodec::readLogHeader(journal);
    if (named) {
        FUZZ_CHECK(named->size() == StorageCodec::kFingerprintSize);
        FUZZ_CHECK(journal.sliced(5, StorageCodec::kFingerprintSize) == *named);
    }
    if (shape != 1) FUZZ_CHECK(named == f.fingerprint);
    // The program skips a journal whose header does not name its snapshot;
    // the replay itself must still survive any bytes.
    const QByteArray fingerprint = named ? *named : f.fingerprint;

    TextMap values = f.values;
    const JournalReplay replay = replayJournalRecords(f.codec, journal, fingerprint, values);
    FUZZ_CHECK(replay.applied >= 0);
    FUZZ_CHECK(replay.end >= 0 && replay.end <= journal.size());
    FUZZ_CHECK(replay.complete == (replay.end == journal.size()));
    if (journal.size() >= StorageCodec::kLogHeaderSize)
        FUZZ_CHECK(replay.end >= StorageCodec::kLogHeaderSize);
    if (replay.applied == 0) FUZZ_CHECK(values == f.values);

    // Replay stops at the first bad record and keeps the ones before it: the
    // journal cut where it stopped replays completely to the same map.
    TextMap prefixValues = f.values;
    const JournalReplay prefix =
        replayJournalRecords(f.codec, QByteArrayView(journal).first(replay.end), fingerprint, prefixValues);
    FUZZ_CHECK(prefix.complete && prefix.end == replay.end && prefix.applied == replay.applied);
    FUZZ_CHECK(prefixValues == values);

    if (shape == 2) {
        // Sealed records all open: replay applies payloads one by one up to
        // the first that is not UTF-8 or not a record.
        TextMap expected = f.values;
        qsizetype applied = 0;
        while (applied < payloads.size() && payloads[applied].isValidUtf8() &&
               StorageCodec::applyRecord(payloads[applied].toStdString(), expected))
            ++applied;
        FUZZ_CHECK(replay.applied == applied);
        FUZZ_CHECK(replay.complete == (applied == payloads.size()));
        FUZZ_CHECK(values == expected);
    }
    return 0;
}
