#include "storage/FileBackend.h"

#include "container/BuiltInSecrets.h"
#include "container/VeskSecureStorage.h"
#include "platform/DevLog.h"
#include "platform/FileSystem.h"
#include "storage/Background.h"
#include "storage/JsonParsing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QPointer>
#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace {
// A value's text from this size on is parsed off the window's thread.
constexpr std::size_t kParseInBackgroundBytes = 256 * 1024;

// Every container any FileBackend opened, for the whole process. QPointer,
// because VeskSecureStorage::shutdownAll() deletes the containers.
std::map<QString, QPointer<VeskSecureStorage>>& openRegistry() {
    static std::map<QString, QPointer<VeskSecureStorage>> containers;
    return containers;
}

const QStringList kContainerExtensions = {".oss", ".ossbak", ".osslog", ".gs", ".bak"};

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool isSectionName(const QString& section) {
    return section.size() > 2 && section.endsWith(QStringLiteral("DB")) &&
           std::all_of(section.begin(), section.end(), isAsciiLetter);
}

// Names become paths: nothing that could leave the folder.
void checkPlainName(const QString& name) {
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.contains(u'/') ||
        name.contains(u'\\') || name.contains(QChar(0)))
        throw std::invalid_argument("not a plain container name: " + name.toStdString());
}

QString fileNameOf(const QString& file) {
    const QString path = QDir::fromNativeSeparators(file);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The extension of the file name (not of a folder), dot included; empty when none.
QString extensionOf(const QString& file) {
    const QString name = fileNameOf(file);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

template <typename T>
bool contains(const std::vector<T>& items, const T& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

QCoro::Task<void> saveAndFlush(VeskSecureStorage* box, std::shared_ptr<std::exception_ptr> firstFailure) {
    try {
        box->save();
        co_await box->flush();
    } catch (...) {
        if (!*firstFailure) *firstFailure = std::current_exception();
    }
}
} // namespace

FileBackend::FileBackend(QString folder, QString phone) : m_folder(std::move(folder)), m_phone(std::move(phone)) {
    if (!isValidPhone(m_phone)) throw std::invalid_argument("not an E.164 phone number: " + m_phone.toStdString());
}

bool FileBackend::isValidPhone(const QString& phone) {
    const qsizetype digits = phone.size() - 1;
    return phone.startsWith(u'+') && digits >= 7 && digits <= 15 &&
           std::all_of(phone.begin() + 1, phone.end(), isAsciiDigit);
}

QString FileBackend::label() const { return QStringLiteral("فایلهای محلی"); }

QByteArray FileBackend::containerKey() {
    static const QByteArray key =
        QCryptographicHash::hash(QByteArray(BuiltInSecrets::containerPassPhrase), QCryptographicHash::Sha256);
    return key;
}

QString FileBackend::containerName(const QString& section, const QString& phone, int year) {
    if (!isSectionName(section)) throw std::invalid_argument("not a section name: " + section.toStdString());
    if (!isValidPhone(phone)) throw std::invalid_argument("not an E.164 phone number: " + phone.toStdString());
    // Four digits exactly, or yearOfContainerFile would never find the files again.
    if (year != 0 && (year < 1000 || year > 9999))
        throw std::invalid_argument("not a four-digit year: " + std::to_string(year));
    const QString name = section + phone;
    return year == 0 ? name : name + u'_' + QString::number(year);
}

std::optional<int> FileBackend::yearOfContainerFile(const QString& file, const QString& section,
                                                    const QString& phone) {
    const QString extension = extensionOf(file);
    if (!kContainerExtensions.contains(extension)) return std::nullopt;
    const QString name = fileNameOf(file);
    const QStringView base = QStringView(name).left(name.size() - extension.size());
    // Plain text comparison: a phone's "+" must not act as a pattern.
    const QString stem = section + phone;
    if (base == stem) return 0;
    if (base.size() != stem.size() + 5 || !base.startsWith(stem) || base[stem.size()] != u'_') return std::nullopt;
    const QStringView digits = base.mid(stem.size() + 1);
    // A leading zero is no name containerName() makes: "_0999" would load as 999
    // and then open "_999", another container.
    if (!std::all_of(digits.begin(), digits.end(), isAsciiDigit) || digits[0] == u'0') return std::nullopt;
    return digits.toInt();
}

QStringList FileBackend::mainContainerFiles(const QStringList& files) {
    // Keyed by the path without extension, so containers of other folders stay apart.
    std::map<QString, QString> chosen;
    for (const QString& file : files) {
        const QString extension = extensionOf(file);
        const QString container = file.left(file.size() - extension.size());
        if (extension == QStringLiteral(".oss"))
            chosen[container] = file;
        else if (extension == QStringLiteral(".gs"))
            chosen.try_emplace(container, file);
    }
    QStringList result;
    for (const auto& [container, file] : chosen) result << file;
    std::sort(result.begin(), result.end());
    return result;
}

bool FileBackend::hasContainerFile(const QString& folder, const QString& name) {
    checkPlainName(name);
    const QDir dir(folder);
    const FileSystem& fs = FileSystem::current();
    return fs.exists(dir.filePath(name + QStringLiteral(".oss"))) || fs.exists(dir.filePath(name + QStringLiteral(".gs")));
}

void FileBackend::retireLegacyFiles(const QString& name, const QString& folder) {
    checkPlainName(name);
    const QDir dir(folder);
    FileSystem& fs = FileSystem::current();
    if (!fs.exists(dir.filePath(name + QStringLiteral(".oss")))) return;
    for (const QString& extension : {QStringLiteral(".gs"), QStringLiteral(".bak")}) {
        const QString older = dir.filePath(name + extension);
        if (!fs.exists(older)) continue;
        const QString retired = older + QStringLiteral(".migrated");
        try {
            if (fs.exists(retired)) fs.remove(retired);
            fs.rename(older, retired);
        } catch (const std::exception& e) {
            // Harmless: the container reads its ".oss" first; the next opening tries again.
            DevLog::write(QStringLiteral("FileBackend: could not retire ") + older + QStringLiteral(" (") +
                          QString::fromUtf8(e.what()) + u')');
        }
    }
}

QCoro::Task<VeskSecureStorage*> FileBackend::openContainer(QString name, QString folder) {
    checkPlainName(name);
    VeskSecureStorage* box = VeskSecureStorage::open(name, containerKey(), folder);
    co_await box->ready();
    retireLegacyFiles(name, folder);
    co_return box;
}

void FileBackend::forgetOpenContainers() { openRegistry().clear(); }

bool FileBackend::isMine(const QString& containerName) const {
    qsizetype letters = 0;
    while (letters < containerName.size() && isAsciiLetter(containerName[letters])) ++letters;
    const QString section = containerName.left(letters);
    if (!section.endsWith(QStringLiteral("DB"))) return false;
    return yearOfContainerFile(containerName + QStringLiteral(".oss"), section, m_phone).has_value();
}

std::vector<VeskSecureStorage*> FileBackend::openContainers() const {
    std::vector<VeskSecureStorage*> mine;
    for (const auto& [name, box] : openRegistry())
        if (box && isMine(name)) mine.push_back(box.data());
    return mine;
}

std::vector<int> FileBackend::yearsOnDisk(const QString& section) const {
    std::vector<int> years{0};
    // A missing folder lists no files.
    for (const QString& file : mainContainerFiles(FileSystem::current().listFiles(m_folder))) {
        const std::optional<int> year = yearOfContainerFile(file, section, m_phone);
        if (year && !contains(years, *year)) years.push_back(*year);
    }
    return years;
}

std::vector<int> FileBackend::sectionYears(const QString& section) const {
    std::vector<int> years = yearsOnDisk(section);
    for (const auto& [name, box] : openRegistry()) {
        if (!box) continue;
        const std::optional<int> year = yearOfContainerFile(name + QStringLiteral(".oss"), section, m_phone);
        if (year && !contains(years, *year)) years.push_back(*year);
    }
    return years;
}

QCoro::Task<VeskSecureStorage*> FileBackend::container(QString section, int year) {
    const QString name = containerName(section, m_phone, year);
    auto& registry = openRegistry();
    if (auto found = registry.find(name); found != registry.end() && found->second) co_return found->second.data();
    VeskSecureStorage* box = co_await openContainer(name, m_folder);
    registry[name] = box;
    co_return box;
}

QCoro::Task<SectionSlices> FileBackend::load(QString section) {
    SectionSlices result;
    // Each value is parsed once, from the container's text, which the slice
    // then shares: the container keeps no parsed copy. Large values are
    // parsed on pool threads, all at once, while the window's thread goes
    // on; their places in the result are kept meanwhile.
    std::vector<std::pair<StoredSlice*, QCoro::Task<Json>>> parsing;
    // The section's containers all open at once, each decoding on its own
    // worker thread; every one is waited for before a failure is told.
    const std::vector<int> years = sectionYears(section);
    std::vector<QCoro::Task<VeskSecureStorage*>> opening;
    for (const int year : years) opening.push_back(container(section, year));
    std::vector<VeskSecureStorage*> boxes;
    std::exception_ptr failure;
    for (QCoro::Task<VeskSecureStorage*>& task : opening) {
        VeskSecureStorage* box = nullptr;
        try {
            box = co_await std::move(task);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        boxes.push_back(box);
    }
    if (failure) std::rethrow_exception(failure);
    for (std::size_t i = 0; i < years.size(); ++i) {
        const int year = years[i];
        VeskSecureStorage* box = boxes[i];
        for (const QString& key : box->getKeys()) {
            const std::string name = key.toStdString();
            std::shared_ptr<const std::string> text = box->unparsedText(key);
            // Written as a value since the container opened: already parsed.
            const Json* value = text ? nullptr : box->read(key);
            if (!value && !text) continue;
            std::map<int, StoredSlice>* years = result.find(name);
            if (!years) years = &result.set(name, {});
            StoredSlice& slot = (*years)[year];
            if (value) {
                slot.value = *value;
                continue;
            }
            slot.text = text;
            if (text->size() < kParseInBackgroundBytes) {
                slot.value = Json::parse(*text);
                continue;
            }
            std::function<Json()> parse = [text] { return JsonParsing::parse(*text); };
            parsing.emplace_back(&slot, runInBackground<Json>(std::move(parse)));
        }
    }
    for (auto& [slot, parsed] : parsing) {
        Json value = co_await std::move(parsed);
        slot->value = std::move(value);
    }
    co_return result;
}

bool FileBackend::unreadable(const QString& section) const {
    const auto& registry = openRegistry();
    for (const int year : sectionYears(section)) {
        auto found = registry.find(containerName(section, m_phone, year));
        if (found != registry.end() && found->second && found->second->loadFailed()) return true;
    }
    return false;
}

QCoro::Task<void> FileBackend::writeSlices(QString section, SliceMap slices) {
    // Every name checked before anything is written, so a bad slice writes
    // nothing. A slice that comes as text goes to the container as it is:
    // a large year is never encoded twice, nor on the window's thread.
    std::map<int, std::vector<SliceChange>> byYear;
    for (SliceChange& change : slices) {
        auto& changes = byYear[change.slice.year];
        if (changes.empty()) containerName(section, m_phone, change.slice.year);
        changes.push_back(std::move(change));
    }
    slices.clear();

    std::vector<int> order;
    for (const auto& [year, changes] : byYear)
        if (year != 0) order.push_back(year);
    if (byYear.count(0)) order.push_back(0);

    for (const int year : order) {
        VeskSecureStorage* box = co_await container(section, year);
        for (SliceChange& change : byYear[year]) {
            if (change.removes())
                box->remove(change.slice.key);
            else if (change.text)
                box->writeRaw(change.slice.key, change.text);
            else
                box->write(change.slice.key, std::move(*change.value));
        }
        co_await box->flush();
    }
}

QCoro::Task<void> FileBackend::eraseSection(QString section) {
    for (const int year : sectionYears(section)) {
        VeskSecureStorage* box = co_await container(section, year);
        box->erase();
        co_await box->flush();
    }
}

QCoro::Task<void> FileBackend::flush() {
    auto firstFailure = std::make_shared<std::exception_ptr>();
    std::vector<QCoro::Task<void>> running;
    // Tasks start at once; each one catches its own failure.
    for (VeskSecureStorage* box : openContainers()) running.push_back(saveAndFlush(box, firstFailure));
    for (QCoro::Task<void>& task : running) co_await std::move(task);
    if (*firstFailure) std::rethrow_exception(*firstFailure);
}
