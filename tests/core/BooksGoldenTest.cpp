// The books of 1,000 generated invoices, opened through the program's own
// path, must give exactly the values and the stored texts that the opening
// gave when these digests were taken: every key of every section, every
// container's decrypted content, after a reopening, and after one invoice
// row's count changed.
#include "BooksGenerator.h"

#include "container/StorageCodec.h"
#include "core/Database.h"
#include "storage/StorageService.h"
#include "support/BooksFixture.h"
#include "support/TestPhone.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <map>
#include <set>

namespace {


using Digests = std::map<std::string, std::string>;

std::string sha256(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().toStdString();
}

// Section name → digest of "key\nJSON text\n" for each of its stored keys.
Digests controllerDigests() {
    Digests digests;
    for (const Database::SectionEntry& section : Database::_sections()) {
        QByteArray texts;
        DataController& controller = section.controller();
        for (const DataController::Key& key : controller.storedKeys())
            texts += key.name.toUtf8() + '\n' + QByteArray::fromStdString(controller.get(key.name).dump()) + '\n';
        digests[section.name.toStdString()] = sha256(texts);
    }
    return digests;
}

// Every file of the folder with its bytes.
std::map<QString, QByteArray> filesOf(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) files[it.fileName()] = f.readAll();
    }
    return files;
}

// Container name → digest of its content: the snapshot with its journal
// replayed, assembled again, so it does not matter whether the journal was
// folded in yet.
Digests containerDigests(const std::map<QString, QByteArray>& files) {
    Digests digests;
    for (const auto& [name, bytes] : files) {
        if (!name.endsWith(QLatin1String(".oss"))) continue;
        const QString container = name.chopped(4);
        StorageCodec codec(testCodecConfig());
        TextMap values = StorageCodec::splitDocument(codec.decode(bytes).text);
        if (auto journal = files.find(container + QStringLiteral(".osslog")); journal != files.end()) {
            const std::optional<QByteArray> fingerprint = StorageCodec::readLogHeader(journal->second);
            if (fingerprint && *fingerprint == StorageCodec::fingerprintOf(bytes))
                replayJournalRecords(codec, journal->second, *fingerprint, values);
        }
        digests[container.toStdString()] = sha256(QByteArray::fromStdString(StorageCodec::assembleDocument(values)));
    }
    return digests;
}

// Containers whose files differ between the two listings.
std::set<std::string> containersWritten(const std::map<QString, QByteArray>& before,
                                    const std::map<QString, QByteArray>& after) {
    std::set<std::string> written;
    auto containerOf = [](const QString& file) { return file.left(file.lastIndexOf('.')).toStdString(); };
    for (const auto& [name, bytes] : after)
        if (auto old = before.find(name); old == before.end() || old->second != bytes) written.insert(containerOf(name));
    for (const auto& [name, bytes] : before)
        if (!after.count(name)) written.insert(containerOf(name));
    return written;
}

std::string printed(const Digests& digests) {
    std::string text;
    for (const auto& [name, digest] : digests)
        text += "    {\"" + name + "\", \"" + digest + "\"},\n";
    return text;
}

// Taken with the opening as it was when the generator was written.
const Digests kSections = {
    {"BanksDB", "382094cdd5bccddd48993c39bf0ff0bcbf30a6c67c3495f18847ecb3b9958b54"},
    {"BuyDB", "ed9882e673c7749c684cb902b0f6107f909c02a9891e2628ae58f734b435170e"},
    {"ExpencesDB", "9026ad2bba2ba01798de44a0a69dfe46db4c6dfeaea21d5b150499d43bc9605f"},
    {"MainDB", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"PayrollDB", "011e15e894c701222cde59a20adade9bd70ba14ea60389523a450251fdefe38b"},
    {"PersonsDB", "4a0acf5c5a322e270c70d779eaaf7bdfbc89dfdc79787e33713e74e4bdfe0f71"},
    {"ProductionDB", "7874865c86017af4a0be4eae50e89f89f3603c5c3f9aa445f85898cb4a9ab316"},
    {"ProductsDB", "50ab5ef1a23b15554e06a14b7e4f30b65b1b7d67ab14abb5b910f62a17b398ee"},
    {"SandoghDB", "44dea7fc78a78f3db51810ed676e5415117318389f4a6b14f2510d9aedb142a6"},
    {"SellDB", "bb18d19fdeeb8dcf733dfb04d73aeed26febf27f6849f96d7bda538a24cab126"},
    {"TransferDB", "2edfac269011a24110abcf01fe612bf28ea699fd94cdf6f62bdd55978d93e70e"},
    {"UsersDB", "a39036986a889f5eb6815f301d6cc6b4cb03426ab141a3ba87700978ab0f858d"},
};
const Digests kContainers = {
    {"BanksDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"BuyDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"ExpencesDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"MainDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"PayrollDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"PersonsDB+989121234567", "d96ed7d168c994e8a63a691c449dae968f5416c52bd50ac2983e1a4d27ff1ad9"},
    {"ProductionDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"ProductsDB+989121234567", "e7a21e20b23c855b82095eefa5931fc379bc0d0ca397f1def91dec9a9531602a"},
    {"SandoghDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"SellDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"SellDB+989121234567_1403", "6b7d8f73ea56339312e52a96bdc0cf01ff2851903fe8d53daffb9c9f5c3cd8f4"},
    {"SellDB+989121234567_1404", "dc3c62f967b94acc743d5331518ff700569384baec1a812baa14e2d47b17849c"},
    {"StorageConfig", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"TransferDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"UsersDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
};
// After one invoice row's count and its product's movement changed.
const Digests kSectionsEdited = {
    {"BanksDB", "382094cdd5bccddd48993c39bf0ff0bcbf30a6c67c3495f18847ecb3b9958b54"},
    {"BuyDB", "ed9882e673c7749c684cb902b0f6107f909c02a9891e2628ae58f734b435170e"},
    {"ExpencesDB", "9026ad2bba2ba01798de44a0a69dfe46db4c6dfeaea21d5b150499d43bc9605f"},
    {"MainDB", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"PayrollDB", "011e15e894c701222cde59a20adade9bd70ba14ea60389523a450251fdefe38b"},
    {"PersonsDB", "4a0acf5c5a322e270c70d779eaaf7bdfbc89dfdc79787e33713e74e4bdfe0f71"},
    {"ProductionDB", "7874865c86017af4a0be4eae50e89f89f3603c5c3f9aa445f85898cb4a9ab316"},
    {"ProductsDB", "e5cf19200abc6e141b0a4f68174db21588291dfbf704f940b94c31bc00ccc042"},
    {"SandoghDB", "44dea7fc78a78f3db51810ed676e5415117318389f4a6b14f2510d9aedb142a6"},
    {"SellDB", "6cbe8d6fdf55b917d2ceae345826acc30070d8f3805088b7e381f28babbd31fb"},
    {"TransferDB", "2edfac269011a24110abcf01fe612bf28ea699fd94cdf6f62bdd55978d93e70e"},
    {"UsersDB", "a39036986a889f5eb6815f301d6cc6b4cb03426ab141a3ba87700978ab0f858d"},
};
const Digests kContainersEdited = {
    {"BanksDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"BuyDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"ExpencesDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"MainDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"PayrollDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"PersonsDB+989121234567", "d96ed7d168c994e8a63a691c449dae968f5416c52bd50ac2983e1a4d27ff1ad9"},
    {"ProductionDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"ProductsDB+989121234567", "eaf3b8f1408d5b64f07215817fcdce2b5b18cfd1a96a1f90042a802d13692c0f"},
    {"SandoghDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"SellDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"SellDB+989121234567_1403", "6b7d8f73ea56339312e52a96bdc0cf01ff2851903fe8d53daffb9c9f5c3cd8f4"},
    {"SellDB+989121234567_1404", "159d9a199c647b7c268c0436227fd30138857edb052e328eb0fe972837269a4b"},
    {"StorageConfig", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"TransferDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
    {"UsersDB+989121234567", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
};
const std::set<std::string> kWrittenByEdit = {"ProductsDB+989121234567", "SellDB+989121234567_1404"};

// The generated books themselves, both shapes: the same on every compiler
// and standard library, or the digests below compare different books.
TEST(BooksGenerator, MakesTheSameBooksWhateverTheCompiler) {
    const std::pair<BooksGenerator::Shape, const char*> cases[] = {
        {BooksGenerator::Shape::standard, "dc635708aacb2955419e523a4598c1713bcf820e95c9d13bbb299e580466f101"},
        {BooksGenerator::Shape::wide, "c9a30c8986b49ae4d307672a7490afcbacd543bd6e2f16eba263736f10fb0ad1"},
    };
    for (const auto& [shape, expected] : cases) {
        const BooksGenerator::Books books = BooksGenerator::make(300, shape);
        const std::string text = books.persons.dump() + '\n' + books.products.dump() + '\n' + books.invoices.dump();
        EXPECT_EQ(sha256(QByteArray::fromStdString(text)), expected);
    }
}

class BooksGoldenTest : public BooksFixture {
protected:
    QString folder;

    void SetUp() override {
        BooksFixture::SetUp();
        folder = await(Database::resolveDbPath());
        await(BooksGenerator::write(kPhone, BooksGenerator::make(1'000)));
    }
    // A new run of the program opening the books.
    void restartAndOpen() {
        forgetRun();
        registerControllers();
        await(Database::databaseInit(kPhone));
    }
};

TEST_F(BooksGoldenTest, OpeningGivesTheSameValuesAndFilesAndAnEditWritesOnlyItsContainers) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first opening" : "reopened");
        restartAndOpen();
        EXPECT_EQ(Database::sellCTRL().get("AccSellFactorsList").size(), 1'000u);
        const Digests sections = controllerDigests();
        EXPECT_TRUE(sections == kSections) << printed(sections);
        const Digests containers = containerDigests(filesOf(folder));
        EXPECT_TRUE(containers == kContainers) << printed(containers);
    }

    // Invoice 700 (in 1404): its third row sells two more, and so does the
    // product's movement for that row.
    const auto before = filesOf(folder);
    Json invoices = Database::sellCTRL().get("AccSellFactorsList");
    Json& row = invoices[700]["Rows"][2];
    ASSERT_EQ(invoices[700]["date"].get<std::string>().substr(0, 4), "1404");
    const Json count = row["quantity"].is_number_integer() ? Json(row["quantity"].get<int>() + 2)
                                                           : Json(row["quantity"].get<double>() + 2);
    row["quantity"] = count;
    Json products = Database::productCTRL().get("ProductsList");
    int movements = 0;
    for (Json& product : products)
        for (Json& movement : product["Exchange"])
            if (movement["RowTag"] == row["Tag"]) {
                movement["quantity"] = count;
                ++movements;
            }
    ASSERT_EQ(movements, 1);
    EXPECT_TRUE(await(Database::sellCTRL().write("AccSellFactorsList", std::move(invoices))).isStored());
    EXPECT_TRUE(await(Database::productCTRL().write("ProductsList", std::move(products))).isStored());
    // A stored write is on disk: only the changed year's container and the
    // products' are touched. (The flush below rewrites every open one.)
    EXPECT_EQ(containersWritten(before, filesOf(folder)), kWrittenByEdit);
    await(StorageService::flush());

    const Digests sections = controllerDigests();
    EXPECT_TRUE(sections == kSectionsEdited) << printed(sections);
    const Digests containers = containerDigests(filesOf(folder));
    EXPECT_TRUE(containers == kContainersEdited) << printed(containers);

    // What was stored is what opens.
    restartAndOpen();
    EXPECT_TRUE(controllerDigests() == kSectionsEdited);
    EXPECT_TRUE(containerDigests(filesOf(folder)) == kContainersEdited);
}

} // namespace
