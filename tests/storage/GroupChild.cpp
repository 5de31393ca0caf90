// One run of the program that writes one group of three sections into local
// books and says "stored" when the group answered so; with --die-at it ends
// abruptly at that file operation, as a killed process would.
//   storage_group_child <folder> <value> [--die-at <op>:<stage>:<nth>:<cut>]
#include "container/VeskSecureStorage.h"
#include "platform/testing/DyingFileSystem.h"
#include "storage/BooksStore.h"
#include "storage/FileBackend.h"
#include "storage/StorageService.h"
#include "support/Await.h"
#include "support/TestPhone.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString folder = args.value(0);
    const int value = args.value(1).toInt();
    std::unique_ptr<DyingFileSystem> dying;
    if (args.value(2) == QLatin1String("--die-at")) dying = std::make_unique<DyingFileSystem>(args.value(3));
    auto backend = std::make_shared<FileBackend>(folder, kPhone);
    std::vector<std::unique_ptr<BooksStore>> stores;
    for (const char* section : {"TransferDB", "SellDB", "AccountsDB"})
        stores.emplace_back(await(BooksStore::open(QString::fromLatin1(section), backend)));
    bool stored = true;
    try {
        await(StorageService::batch<void>([&]() -> QCoro::Task<void> {
            for (auto& store : stores) {
                Json list = Json::array();
                list.push_back(value);
                co_await store->write(QStringLiteral("List"), std::move(list));
            }
        }));
    } catch (const std::exception&) {
        stored = false;
    }
    std::puts(stored ? "stored" : "not stored");
    std::fflush(stdout);
    stores.clear();
    VeskSecureStorage::shutdownAll();
    return 0;
}
