// Moving a phone's books between local files and the server: reading and
// writing whole books, whether a kind already holds some, and the copy.
#include "storage/FileBackend.h"
#include "storage/StorageErrors.h"
#include "storage/StorageService.h"

QCoro::Task<std::set<QString>> PostgresBackend::sections() {
    std::set<QString> out;
    for (const QString& section : StorageService::sectionNames()) {
        const SectionSlices slices = co_await load(section);
        if (!slices.empty()) out.insert(section);
    }
    co_return out;
}

const std::vector<QString>& StorageService::sectionNames() {
    static const std::vector<QString> names = {
        QStringLiteral("MainDB"),     QStringLiteral("SellDB"),     QStringLiteral("BuyDB"),
        QStringLiteral("PersonsDB"),  QStringLiteral("ProductsDB"), QStringLiteral("TransferDB"),
        QStringLiteral("ProductionDB"), QStringLiteral("ExpencesDB"), QStringLiteral("BanksDB"),
        QStringLiteral("SandoghDB"),  QStringLiteral("UsersDB"),    QStringLiteral("PayrollDB"),
    };
    return names;
}

QString StorageService::sectionLabel(const QString& section) {
    static const std::map<QString, QString> labels = {
        {QStringLiteral("MainDB"), QStringLiteral("تنظیمات فروشگاه")},
        {QStringLiteral("SellDB"), QStringLiteral("فروش")},
        {QStringLiteral("BuyDB"), QStringLiteral("خرید")},
        {QStringLiteral("PersonsDB"), QStringLiteral("اشخاص")},
        {QStringLiteral("ProductsDB"), QStringLiteral("کالا و خدمات")},
        {QStringLiteral("TransferDB"), QStringLiteral("دریافت و پرداخت")},
        {QStringLiteral("ProductionDB"), QStringLiteral("تولید")},
        {QStringLiteral("ExpencesDB"), QStringLiteral("هزینه‌ها")},
        {QStringLiteral("BanksDB"), QStringLiteral("بانک‌ها")},
        {QStringLiteral("SandoghDB"), QStringLiteral("صندوق")},
        {QStringLiteral("UsersDB"), QStringLiteral("کاربران")},
        {QStringLiteral("PayrollDB"), QStringLiteral("حقوق و دستمزد")},
    };
    const auto found = labels.find(section);
    return found == labels.end() ? section : found->second;
}

QCoro::Task<StorageService::WholeBooks> StorageService::readAll(std::shared_ptr<SliceBackend> backend) {
    WholeBooks books;
    for (const QString& section : sectionNames()) {
        SectionSlices slices = co_await backend->load(section);
        books[section] = std::move(slices);
    }
    co_return books;
}

QCoro::Task<void> StorageService::writeAll(std::shared_ptr<SliceBackend> backend, WholeBooks books,
                                           std::function<void(const QString& section)> onSection) {
    for (const QString& section : sectionNames()) {
        if (onSection) onSection(section);
        co_await backend->eraseSection(section);
        SliceMap slices;
        if (const auto found = books.find(section); found != books.end())
            for (const auto& [key, years] : found->second)
                for (const auto& [year, slice] : years) {
                    SliceChange change;
                    change.slice = {QString::fromStdString(key), year};
                    change.value = slice.value;
                    change.text = slice.text;
                    slices.push_back(std::move(change));
                }
        if (!slices.empty()) co_await backend->writeSlices(section, std::move(slices));
    }
    co_await backend->flush();
}

QCoro::Task<bool> StorageService::hasBooks(StorageKind kind, QString folder, QString phone) {
    if (kind == StorageKind::files)
        co_return FileBackend::hasContainerFile(folder, FileBackend::containerName(QStringLiteral("MainDB"), phone, 0));
    const PgSettings settings = storageCTRL().settings();
    PostgresBackend::KeyCallback keyFor = [settings, phone](Json meta) { return _keyFor(settings, phone, meta); };
    std::shared_ptr<PostgresBackend> backend;
    try {
        backend = co_await PostgresBackend::connect(loginFor(settings, phone), phone, keyFor);
    } catch (const BooksLocked&) {
        co_return true; // sealed books are books
    }
    std::exception_ptr failure;
    bool any = false;
    try {
        any = !(co_await backend->sections()).empty();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await backend->close();
    if (failure) std::rethrow_exception(failure);
    co_return any;
}

QCoro::Task<int> StorageService::convert(QString folder, StorageKind from,
                                         std::function<void(const QString& section)> onSection, QString phone,
                                         StorageKind to) {
    if (from == to) co_return 0;
    co_await flush();
    StorageController& c = storageCTRL();
    const auto kindOf = [](const std::shared_ptr<SliceBackend>& b) {
        return b->kind() == SliceBackend::Kind::files ? StorageKind::files : StorageKind::postgres;
    };
    const std::shared_ptr<SliceBackend> open = c.backend;
    std::shared_ptr<SliceBackend> source;
    std::shared_ptr<SliceBackend> target;
    std::exception_ptr failure;
    int count = 0;
    try {
        if (open && c.kind() == from && kindOf(open) == from && !open->readOnly() && c.phone == phone)
            source = open;
        else
            source = co_await backendFor(from, folder, phone);
        target = co_await backendFor(to, folder, phone);
        WholeBooks books = co_await readAll(source);
        for (const auto& [section, slices] : books)
            for (const auto& [key, years] : slices)
                count += static_cast<int>(years.size());
        co_await writeAll(target, std::move(books), onSection);
    } catch (...) {
        failure = std::current_exception();
    }
    // Backends opened here for the server are closed; the open one stays.
    std::vector<std::shared_ptr<SliceBackend>> opened;
    opened.push_back(source);
    opened.push_back(target);
    for (const auto& backend : opened)
        if (auto pg = std::dynamic_pointer_cast<PostgresBackend>(backend); pg && backend != open)
            co_await pg->close();
    if (failure) std::rethrow_exception(failure);
    co_return count;
}
