// What a container makes of the files it finds: damaged snapshots, journals
// cut short or belonging elsewhere, set-aside copies, a load that fails.
#include "support/ContainerFixture.h"

#include "platform/FileSystem.h"
#include "platform/testing/FaultyFileSystem.h"
#include "support/TestCrypto.h"

namespace {
class ContainerRecoveryTest : public ContainerFixture {
protected:
    StorageCodec codec{testCodecConfig()};

    QByteArray snapshotOf(const TextMap& values) { return codec.encodeDocument(values); }
    // A journal for `snapshot` holding one record per change set.
    QByteArray journalFor(const QByteArray& snapshot, const std::vector<TextMap>& changes) {
        const QByteArray fingerprint = StorageCodec::fingerprintOf(snapshot);
        QByteArray journal = StorageCodec::logHeader(fingerprint);
        std::uint32_t number = 0;
        for (const TextMap& set : changes)
            journal += codec.encodeLogRecord(StorageCodec::recordPayload(set, {}), fingerprint, number++);
        return journal;
    }
    static TextMap map(std::initializer_list<std::pair<std::string, std::string>> entries) {
        TextMap m;
        for (const auto& [k, v] : entries) m.set(k, v);
        return m;
    }
    static QByteArray flipped(QByteArray bytes, qsizetype at) {
        bytes[at] = char(bytes[at] ^ 0x40);
        return bytes;
    }
    QString textOf(VeskSecureStorage* box, const QString& key) { return QString::fromStdString(box->read(key)->dump()); }
};
} // namespace

TEST_F(ContainerRecoveryTest, SnapshotWithHeaderOnlyJournalLoadsWithoutCompaction) {
    const QByteArray snapshot = snapshotOf(map({{"a", "1"}}));
    put(".oss", snapshot);
    put(".ossbak", snapshot);
    put(".osslog", journalFor(snapshot, {}));
    VeskSecureStorage* box = openBox();
    EXPECT_EQ(textOf(box, "a"), "1");
    EXPECT_EQ(bytes(".oss"), snapshot); // not rewritten
    EXPECT_TRUE(log.isEmpty()) << log.join("\n").toStdString();
}

TEST_F(ContainerRecoveryTest, JournalRecordsAreReplayedAndFoldedIn) {
    const QByteArray snapshot = snapshotOf(map({{"a", "1"}, {"b", "2"}}));
    put(".oss", snapshot);
    put(".ossbak", snapshot);
    put(".osslog", journalFor(snapshot, {map({{"b", "20"}}), map({{"c", "[3]"}})}));
    VeskSecureStorage* box = openBox();
    EXPECT_EQ(box->getKeys(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(textOf(box, "b"), "20");
    EXPECT_TRUE(waitUntil([&] { return bytes(".oss") != snapshot && journalRecords() == 0; }));
    EXPECT_EQ(bytes(".oss"), bytes(".ossbak"));
}

TEST_F(ContainerRecoveryTest, JournalCutMidRecordKeepsTheCompleteRecords) {
    const QByteArray snapshot = snapshotOf(map({{"a", "1"}}));
    const QByteArray journal = journalFor(snapshot, {map({{"b", "2"}}), map({{"c", "3"}})});
    put(".oss", snapshot);
    put(".ossbak", snapshot);
    put(".osslog", journal.left(journal.size() - 5));
    VeskSecureStorage* box = openBox();
    EXPECT_EQ(box->getKeys(), QStringList({"a", "b"}));
    EXPECT_TRUE(logHas(QString("bytes at its end are incomplete or damaged; 1 changes were applied); kept as ") +
                       file(".osslog.rejected")));
    EXPECT_EQ(bytes(".osslog.rejected"), journal.left(journal.size() - 5));
    EXPECT_TRUE(waitUntil([&] { return journalRecords() == 0 && bytes(".oss") != snapshot; }));
}

TEST_F(ContainerRecoveryTest, BadSnapshotFallsBackToTheCopyAndItsJournal) {
    const QByteArray snapshot = snapshotOf(map({{"a", "1"}}));
    put(".oss", flipped(snapshot, snapshot.size() - 3));
    put(".ossbak", snapshot);
    put(".osslog", journalFor(snapshot, {map({{"b", "2"}})}));
    VeskSecureStorage* box = openBox();
    EXPECT_EQ(box->getKeys(), QStringList({"a", "b"}));
    EXPECT_TRUE(logHas("Corrupted box, recovering backup file (StorageRejectedException: wrong password or key, or tampered file)"));
    EXPECT_EQ(bytes(".oss"), bytes(".ossbak"));
    EXPECT_EQ(reopenBox()->getKeys(), QStringList({"a", "b"}));
}

TEST_F(ContainerRecoveryTest, BothUnreadableAreSetAsideBeforeAnythingIsWritten) {
    const QByteArray snapshot = snapshotOf(map({{"a", "1"}}));
    const QByteArray badSnapshot = flipped(snapshot, 30);
    const QByteArray badCopy = flipped(snapshot, 40);
    const QByteArray journal = journalFor(snapshot, {map({{"b", "2"}})});
    put(".oss", badSnapshot);
    put(".ossbak", badCopy);
    put(".osslog", journal);
    VeskSecureStorage* box = openBox();
    EXPECT_TRUE(box->getKeys().isEmpty());
    EXPECT_TRUE(logHas("Can not recover Corrupted box ("));
    EXPECT_TRUE(logHas("Previous file kept as " + file(".oss.rejected")));
    EXPECT_EQ(bytes(".oss.rejected"), badSnapshot);
    EXPECT_EQ(bytes(".ossbak.rejected"), badCopy);
    EXPECT_EQ(bytes(".osslog.rejected"), journal);
    EXPECT_TRUE(logHas("Change log not fully used (the snapshot could not be read); kept as "));
}

TEST_F(ContainerRecoveryTest, JournalOfAnotherSnapshotIsSpent) {
    const QByteArray snapshot = snapshotOf(map({{"a", "1"}}));
    const QByteArray other = snapshotOf(map({{"z", "9"}}));
    put(".oss", snapshot);
    put(".ossbak", snapshot);
    put(".osslog", journalFor(other, {map({{"b", "2"}})}));
    VeskSecureStorage* box = openBox();
    EXPECT_EQ(box->getKeys(), QStringList({"a"}));
    // Spent, so folded away after loading; not set aside, since the
    // snapshot it belongs to is not the one that was read.
    EXPECT_TRUE(waitUntil([&] { return StorageCodec::readLogHeader(bytes(".osslog")) ==
                                       StorageCodec::fingerprintOf(bytes(".oss")); }));
    EXPECT_FALSE(QFile::exists(file(".osslog.rejected")));
}

TEST_F(ContainerRecoveryTest, InvalidJournalHeaderIsSetAside) {
    const QByteArray snapshot = snapshotOf(map({{"a", "1"}}));
    put(".oss", snapshot);
    put(".ossbak", snapshot);
    put(".osslog", QByteArray("OSL\x02garbage-header-bytes", 24));
    openBox();
    EXPECT_TRUE(logHas("Change log not fully used (its header is not valid); kept as "));
}

TEST_F(ContainerRecoveryTest, SixthSetAsideReplacesTheOldestOfFive) {
    const QStringList names = {".oss.rejected", ".oss.rejected.2", ".oss.rejected.3", ".oss.rejected.4",
                               ".oss.rejected.5"};
    for (int i = 0; i < names.size(); ++i) {
        put(names[i], QByteArray("old ") + QByteArray::number(i));
        // .rejected.3 is the oldest.
        FileSystem::current().setModifiedAt(file(names[i]), 1'600'000'000'000 + (i == 2 ? 0 : 1000 * (i + 1)));
    }
    const QByteArray bad = QByteArray("OSS\x02\x03\x02", 6) + QByteArray(40, 'x');
    put(".oss", bad);
    put(".ossbak", bad);
    openBox();
    EXPECT_EQ(bytes(".oss.rejected.3"), bad);
    EXPECT_TRUE(logHas(file(".oss.rejected.3") + " replaced: at most 5 rejected copies are kept"));
    EXPECT_EQ(bytes(".oss.rejected"), QByteArray("old 0"));
}

TEST_F(ContainerRecoveryTest, LoadThatFailsAsAWholeRefusesToOverwriteTheFiles) {
    const QByteArray bad = QByteArray("OSS\x02\x03\x02", 6) + QByteArray(40, 'x');
    put(".oss", bad);
    put(".ossbak", bad);
    VeskSecureStorage* box;
    {
        FaultyFileSystem faulty;
        faulty.failOn(FaultyFileSystem::Op::Copy); // setting the snapshot aside fails
        box = openBox();
    }
    EXPECT_TRUE(logHas("Could not load " + file(".oss") + ": "));
    EXPECT_TRUE(box->getKeys().isEmpty());
    // Its owner can tell this emptiness from an empty container's.
    EXPECT_TRUE(box->loadFailed());
    box->write("new", 1);
    try {
        await(box->flush());
        FAIL() << "a save over unread files succeeded";
    } catch (const StorageSaveError& e) {
        EXPECT_NE(std::string(e.what()).find("saving is refused"), std::string::npos) << e.what();
    }
    EXPECT_EQ(bytes(".oss"), bad);
    EXPECT_EQ(bytes(".ossbak"), bad);
}

TEST_F(ContainerRecoveryTest, DeadWorkerFailsEverySaveAtOnce) {
    const QByteArray snapshot = snapshotOf(map({{"a", "1"}}));
    put(".oss", snapshot);
    put(".ossbak", snapshot);
    put(".osslog", journalFor(snapshot, {map({{"b", "2"}})}));
    FaultyFileSystem faulty;
    faulty.setDiskFull(true); // the compaction after loading fails and ends the worker
    VeskSecureStorage* box = VeskSecureStorage::open(name, testContainerKey(), tmp.path());
    try {
        await(box->ready());
    } catch (const StorageSaveError&) {
        // Whether opening saw the failure depends on which message came first.
    }
    box->write("x", 1);
    try {
        await(box->flush());
        FAIL() << "a save after the worker died succeeded";
    } catch (const StorageSaveError& e) {
        EXPECT_NE(std::string(e.what()).find("VeskSecureStorage worker failed"), std::string::npos) << e.what();
    }
    faulty.setDiskFull(false);
    // Nothing was changed on disk.
    EXPECT_EQ(bytes(".oss"), snapshot);
}

TEST_F(ContainerRecoveryTest, LargeChangeGoesStraightToACompaction) {
    VeskSecureStorage* box = openBox();
    box->write("big", std::string(70'000, 'x'));
    await(box->flush());
    EXPECT_EQ(journalRecords(), 0);
    box->write("small", 1);
    await(box->flush());
    EXPECT_EQ(journalRecords(), 1);
}

TEST_F(ContainerRecoveryTest, TwoSavesThenSilenceGiveTwoRecordsThenOneCompaction) {
    VeskSecureStorage* box = openBox();
    const QByteArray firstSnapshot = bytes(".oss");
    box->write("a", 1);
    await(box->flush());
    box->write("b", 2);
    await(box->flush());
    EXPECT_EQ(journalRecords(), 2);
    EXPECT_EQ(bytes(".oss"), firstSnapshot);
    EXPECT_TRUE(waitUntil([&] { return journalRecords() == 0; }, 3000));
    EXPECT_NE(bytes(".oss"), firstSnapshot);
}

TEST_F(ContainerRecoveryTest, OlderFormatFileIsConvertedOnceAndLeftInPlace) {
    const Json document = {{"PersonsList", Json::array({{{"Tag", "PRS_1"}, {"Name", "علی"}}})}, {"count", 2.5}};
    const QByteArray older = QByteArray::fromStdString(legacyEnvelope(document.dump(), QByteArray(16, '\x07')).dump());
    put(".gs", older);
    VeskSecureStorage* box = openBox();
    EXPECT_EQ(box->getKeys(), QStringList({"PersonsList", "count"}));
    EXPECT_EQ(*box->read("PersonsList"), document["PersonsList"]);
    EXPECT_TRUE(logHas("Converted " + file(".gs") + " to " + file(".oss")));
    EXPECT_EQ(bytes(".gs"), older); // never changed or deleted here
    EXPECT_EQ(bytes(".oss"), bytes(".ossbak"));
    log.clear();
    EXPECT_EQ(reopenBox()->getKeys(), QStringList({"PersonsList", "count"}));
    EXPECT_FALSE(logHas("Converted")); // read once: the snapshot now holds it
}

TEST_F(ContainerRecoveryTest, UnreadableOlderFileFallsBackToItsBackup) {
    const Json document = {{"a", 1}};
    Json tampered = legacyEnvelope(document.dump(), QByteArray(16, '\x01'));
    tampered["mac"] = std::string(64, '0');
    put(".gs", QByteArray::fromStdString(tampered.dump()));
    put(".bak", QByteArray::fromStdString(legacyEnvelope(document.dump(), QByteArray(16, '\x02')).dump()));
    VeskSecureStorage* box = openBox();
    EXPECT_EQ(*box->read("a"), 1);
    EXPECT_TRUE(logHas("Could not read " + file(".gs") +
                       ", left untouched (StorageRejectedException: wrong password or tampered file)"));
    EXPECT_TRUE(logHas("Converted " + file(".bak") + " to " + file(".oss")));
}
