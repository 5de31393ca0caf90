#include "support/ContainerFixture.h"

#include "container/StorageWorker.h"

#include "platform/testing/FaultyFileSystem.h"

#include <QSemaphore>
#include <QThreadPool>

using VeskSecureStorageTest = ContainerFixture;

TEST_F(VeskSecureStorageTest, OpeningChecksTheKeyAndReusesTheOpenContainer) {
    try {
        VeskSecureStorage::open("StorageConfig", QByteArray(16, 'k'), tmp.path());
        FAIL() << "a 16-byte key was taken";
    } catch (const ContainerArgumentError& e) {
        EXPECT_EQ(e.name(), "encryptionKey");
        EXPECT_EQ(e.message(), "must be 32 bytes (AES-256)");
        EXPECT_EQ(e.value(), "16");
    }
    VeskSecureStorage* a = VeskSecureStorage::open("StorageConfig", testContainerKey(), tmp.path());
    EXPECT_EQ(VeskSecureStorage::open("StorageConfig", testContainerKey(), tmp.path() + "/"), a);
    const auto messageOf = [&](const QByteArray& key, const QString& path) -> std::string {
        try {
            VeskSecureStorage::open("StorageConfig", key, path);
        } catch (const std::logic_error& e) {
            return e.what();
        }
        return {};
    };
    EXPECT_EQ(messageOf(QByteArray(32, 'x'), tmp.path()),
              "Container \"StorageConfig\" is already open with a different encryptionKey. Use the same arguments, or "
              "none to get the open container.");
    await(a->ready());
    // The same name in another folder is another container (an export beside
    // the live books), found by its folder and closed on its own.
    VeskSecureStorage* b = VeskSecureStorage::open("StorageConfig", testContainerKey(), tmp.path() + "/other");
    EXPECT_NE(b, a);
    await(b->ready());
    a->write("where", "here");
    b->write("where", "there");
    await(b->flush());
    EXPECT_EQ(VeskSecureStorage::find("StorageConfig", tmp.path() + "/other"), b);
    EXPECT_EQ(VeskSecureStorage::find("StorageConfig", tmp.path()), a);
    VeskSecureStorage::close(b);
    EXPECT_EQ(VeskSecureStorage::find("StorageConfig", tmp.path() + "/other"), nullptr);
    EXPECT_EQ(*a->read("where"), "here");
    EXPECT_TRUE(QFile::exists(tmp.path() + "/other/StorageConfig.oss"));
}

TEST_F(VeskSecureStorageTest, NewContainerWritesItsThreeFilesAtOnce) {
    VeskSecureStorage* box = openBox();
    EXPECT_TRUE(box->getKeys().isEmpty());
    EXPECT_FALSE(bytes(".oss").isEmpty());
    EXPECT_EQ(bytes(".oss"), bytes(".ossbak"));
    EXPECT_EQ(bytes(".osslog").size(), StorageCodec::kLogHeaderSize);
    EXPECT_TRUE(reopenBox()->getKeys().isEmpty());
    EXPECT_FALSE(logHas("Change log not fully used"));
}

TEST_F(VeskSecureStorageTest, ValuesSurviveAReopenExactly) {
    VeskSecureStorage* box = openBox();
    const Json invoice = {{"Tag", "SEL_X_A1b"}, {"Total Price", 12500.5}, {"Rows", Json::array({1, 2.0, "سه"})}};
    box->write("AccSellFactorsList", Json::array({invoice}));
    box->write("quote\"and\\backslash", "مقدار");
    box->write("کلید فارسی", 5.0);
    box->write("empty", Json::object());
    await(box->flush());

    box = reopenBox();
    EXPECT_EQ(box->getKeys(), QStringList({"AccSellFactorsList", "quote\"and\\backslash", "کلید فارسی", "empty"}));
    EXPECT_EQ(*box->read("AccSellFactorsList"), Json::array({invoice}));
    EXPECT_EQ(*box->read("quote\"and\\backslash"), "مقدار");
    EXPECT_EQ(box->read("کلید فارسی")->dump(), "5.0"); // a real keeps its fraction
    EXPECT_EQ(box->read("missing"), nullptr);
    // Parsed once, then the same value.
    EXPECT_EQ(box->read("AccSellFactorsList"), box->read("AccSellFactorsList"));
}

TEST_F(VeskSecureStorageTest, AWriteJustBeforeShutdownIsKept) {
    VeskSecureStorage* box = openBox();
    box->write("kept", "at quit");
    box->erase();
    box->write("after erase", 1);
    // No event loop turn between the writes and the shutdown.
    box = reopenBox();
    EXPECT_EQ(box->getKeys(), QStringList({"after erase"}));
}

TEST_F(VeskSecureStorageTest, WritesInOneRunOfWorkBecomeOneJournalRecord) {
    VeskSecureStorage* box = openBox();
    box->write("a", 1);
    box->write("b", 2);
    box->write("c", 3);
    await(box->flush());
    EXPECT_EQ(journalRecords(), 1);
    box->remove("never-there");
    await(box->flush());
    EXPECT_EQ(journalRecords(), 2);
    // The journal is folded into the snapshot shortly after writes stop.
    EXPECT_TRUE(waitUntil([&] { return journalRecords() == 0; }, 3000));
    EXPECT_EQ(reopenBox()->getKeys(), QStringList({"a", "b", "c"}));
}

TEST_F(VeskSecureStorageTest, EraseThenWriteLeavesOnlyThatKey) {
    VeskSecureStorage* box = openBox();
    box->write("a", 1);
    box->write("b", 2);
    await(box->flush());
    QStringList heard;
    QObject::connect(box, &VeskSecureStorage::changed, [&](const QString& key) { heard << key; });
    box->erase();
    box->write("c", 3);
    await(box->flush());
    EXPECT_EQ(heard, QStringList({""}));
    EXPECT_EQ(reopenBox()->getKeys(), QStringList({"c"}));
}

TEST_F(VeskSecureStorageTest, WriteAllAndSaveRewriteEverything) {
    VeskSecureStorage* box = openBox();
    box->writeAll({{"x", Json::array({1, 2})}, {"y", "text"}});
    await(box->flush());
    box->save();
    await(box->flush());
    // A full save compacts: nothing is left in the journal.
    EXPECT_EQ(journalRecords(), 0);
    box = reopenBox();
    EXPECT_EQ(*box->read("x"), Json::array({1, 2}));
    EXPECT_EQ(*box->read("y"), "text");
    EXPECT_THROW(box->write("bad", std::string("\xff\xfe")), std::exception);
    EXPECT_EQ(box->read("bad"), nullptr);
    EXPECT_THROW(box->writeAll({{"ok", 1}, {"bad", std::string("\xff")}}), std::exception);
    EXPECT_EQ(box->read("ok"), nullptr);
}

TEST_F(VeskSecureStorageTest, FailedSaveIsReportedAndTheNextSaveRewritesEverything) {
    {
        FaultyFileSystem faulty; // before opening, so the journal is written through it too
        VeskSecureStorage* box = openBox();
        box->write("kept", 1);
        await(box->flush());
        faulty.setDiskFull(true);
        box->write("lost?", 2);
        EXPECT_THROW(await(box->flush()), StorageSaveError);
        EXPECT_TRUE(logHas("VeskSecureStorage: saving failed ("));
        EXPECT_TRUE(logHas("No space left on device"));
        EXPECT_THROW(await(box->flush()), StorageSaveError);
        // One attempt per flush: the save that write() scheduled was taken
        // over by the first flush, so none runs after it to fail the next one.
        EXPECT_EQ(log.filter("VeskSecureStorage: saving failed (").size(), 2);
        faulty.setDiskFull(false);
        box->write("after", 3);
        EXPECT_NO_THROW(await(box->flush()));
        VeskSecureStorage::shutdownAll();
    }
    EXPECT_EQ(openBox()->getKeys(), QStringList({"kept", "lost?", "after"}));
}

TEST_F(VeskSecureStorageTest, CompactAllFoldsPendingRecords) {
    // The timer's fold is an hour away: only compactAll can empty the journal.
    const int delay = std::exchange(StorageWorker::compactDelayMs, 3'600'000);
    VeskSecureStorage* box = openBox();
    box->write("a", 1);
    await(box->flush());
    ASSERT_EQ(journalRecords(), 1);
    VeskSecureStorage::compactAll();
    EXPECT_TRUE(waitUntil([&] { return journalRecords() == 0; }));
    StorageWorker::compactDelayMs = delay;
}

TEST_F(VeskSecureStorageTest, RawTextIsStoredAsItIsAndParsedWhenRead) {
    VeskSecureStorage* box = openBox();
    box->writeRaw("slice", R"([{"Tag":"A","n":1.50}])");
    ASSERT_NE(box->unparsedText("slice"), nullptr);
    EXPECT_EQ(*box->unparsedText("slice"), R"([{"Tag":"A","n":1.50}])");
    EXPECT_EQ((*box->read("slice"))[0]["n"], 1.5);
    EXPECT_EQ(box->unparsedText("slice"), nullptr); // parsed now: read() has it
    await(box->flush());
    box = reopenBox();
    // Loaded values stay text until asked for, and the text is handed out shared.
    const auto text = box->unparsedText("slice");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(box->unparsedText("slice"), text);
    EXPECT_EQ(Json::parse(*text)[0]["Tag"], "A");
    EXPECT_EQ((*box->read("slice"))[0]["Tag"], "A");
    EXPECT_EQ(box->unparsedText("missing"), nullptr);
    box->write("parsed", 1);
    EXPECT_EQ(box->unparsedText("parsed"), nullptr);
}

// A container closed while its document is still being decoded on the pool:
// the decode ends later and must not post to the container that is gone.
TEST_F(VeskSecureStorageTest, ADecodeThatOutlivesItsContainerPostsNothing) {
    VeskSecureStorage* box = openBox();
    box->write("kept", "value");
    await(box->flush());
    VeskSecureStorage::shutdownAll();

    // Every pool thread busy, so the decode waits in the pool's queue.
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore release;
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i) pool->start([&release] { release.acquire(); });
    VeskSecureStorage::open(name, testContainerKey(), tmp.path());
    // Stops the worker once it has loaded (and queued the decode), then
    // deletes the container.
    VeskSecureStorage::shutdownAll();
    release.release(threads);
    pool->waitForDone();
    QCoreApplication::processEvents();

    EXPECT_EQ(*reopenBox()->read("kept"), "value");
}
