#include "storage/FileBackend.h"

#include "container/Completion.h"

#include "container/BuiltInSecrets.h"
#include "container/StorageCodec.h"
#include "container/VeskSecureStorage.h"
#include "platform/DevLog.h"
#include "platform/FileSystem.h"
#include "storage/Background.h"
#include "storage/JsonParsing.h"
#include "storage/StorageErrors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QPointer>
#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace {
// A value's text from this size on is parsed off the window's thread.
constexpr std::size_t kParseInBackgroundBytes = 256 * 1024;
// A list whose text reaches this size is kept compact by the open books.
constexpr std::size_t kCompactBytes = 1 << 20;

// Every container any FileBackend opened, for the whole process, by folder
// and name: an export in a scratch folder opens the same names as the live
// books. QPointer, because VeskSecureStorage::shutdownAll() deletes the
// containers.
using OpenContainerKey = std::pair<QString, QString>; // clean folder, name
std::map<OpenContainerKey, QPointer<VeskSecureStorage>>& openRegistry() {
    static std::map<OpenContainerKey, QPointer<VeskSecureStorage>> containers;
    return containers;
}
OpenContainerKey openKey(const QString& folder, const QString& name) { return {QDir::cleanPath(folder), name}; }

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

QString FileBackend::label() const { return QStringLiteral("فایل‌های محلی"); }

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
    for (const auto& [where, box] : openRegistry())
        if (box && isMine(where.second)) mine.push_back(box.data());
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
    for (const auto& [where, box] : openRegistry()) {
        if (!box || where.first != QDir::cleanPath(m_folder)) continue;
        const std::optional<int> year = yearOfContainerFile(where.second + QStringLiteral(".oss"), section, m_phone);
        if (year && !contains(years, *year)) years.push_back(*year);
    }
    return years;
}

QCoro::Task<VeskSecureStorage*> FileBackend::container(QString section, int year) {
    const QString name = containerName(section, m_phone, year);
    auto& registry = openRegistry();
    const OpenContainerKey where = openKey(m_folder, name);
    if (auto found = registry.find(where); found != registry.end() && found->second) co_return found->second.data();
    VeskSecureStorage* box = co_await openContainer(name, m_folder);
    registry[where] = box;
    co_return box;
}

QCoro::Task<SectionSlices> FileBackend::load(QString section) {
    SectionSlices slices = co_await loadSection(std::move(section), false);
    co_return slices;
}

QCoro::Task<SectionSlices> FileBackend::loadCompact(QString section) {
    SectionSlices slices = co_await loadSection(std::move(section), true);
    co_return slices;
}

QCoro::Task<SectionSlices> FileBackend::loadSection(QString section, bool compact) {
    // A replacement cut by a kill is finished before anything is read.
    if (!m_replacementChecked) {
        finishReplacement(m_folder, m_phone);
        m_replacementChecked = true;
    }
    co_await recoverGroup();
    SectionSlices result;
    // Each value is parsed once, from the container's text, which the slice
    // then shares: the container keeps no parsed copy. Large values are
    // parsed on pool threads, all at once, while the window's thread goes
    // on; their places in the result are kept meanwhile.
    std::vector<std::pair<StoredSlice*, QCoro::Task<Json>>> parsing;
    // Long lists read as tapes never become trees: a tree costs about five
    // bytes of memory per byte of text, a tape about one.
    std::vector<std::pair<StoredSlice*, QCoro::Task<std::shared_ptr<const JsonTape>>>> compacting;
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
            if (compact && text->size() >= kCompactBytes && text->front() == '[') {
                std::function<std::shared_ptr<const JsonTape>()> read = [text] {
                    return std::make_shared<const JsonTape>(JsonParsing::parseTape(*text));
                };
                compacting.emplace_back(&slot, runInBackground<std::shared_ptr<const JsonTape>>(std::move(read)));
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
    for (auto& [slot, read] : compacting) {
        std::shared_ptr<const JsonTape> tape = co_await std::move(read);
        slot->tape = std::move(tape);
    }
    co_return result;
}

bool FileBackend::unreadable(const QString& section) const {
    const auto& registry = openRegistry();
    for (const int year : sectionYears(section)) {
        auto found = registry.find(openKey(m_folder, containerName(section, m_phone, year)));
        if (found != registry.end() && found->second && found->second->loadFailed()) return true;
    }
    return false;
}

QCoro::Task<std::shared_ptr<Completion>> FileBackend::takeTurn() {
    const std::shared_ptr<Completion> before = m_turnTail;
    auto mine = std::make_shared<Completion>();
    m_turnTail = mine;
    if (before && !before->done()) {
        try {
            co_await Completion::wait(before);
        } catch (...) {
        }
    }
    co_return mine;
}

namespace {
// Finishes a turn however the holder leaves.
struct TurnEnd {
    std::shared_ptr<Completion> turn;
    ~TurnEnd() {
        if (turn) turn->finish();
    }
};

// What the container holds under the key as text; null when absent.
std::shared_ptr<const std::string> heldText(VeskSecureStorage* box, const QString& key) {
    if (auto text = box->unparsedText(key)) return text;
    if (const Json* value = box->read(key)) return std::make_shared<const std::string>(value->dump());
    return nullptr;
}

void putText(VeskSecureStorage* box, const QString& key, const std::shared_ptr<const std::string>& text) {
    if (text)
        box->writeRaw(key, text);
    else
        box->remove(key);
}

const QString kGroupPlanKey = QStringLiteral("Plan");
const QString kGroupLastKey = QStringLiteral("Last");

// Tells whether the last container holds the group's new value: its size
// and a 64-bit hash, cheap over tens of megabytes.
QString fingerprintOf(std::string_view text) {
    return QString::number(qulonglong(text.size())) + u'-' +
           QString::number(qulonglong(std::hash<std::string_view>{}(text)), 16);
}

// Empties the group container key by key: one small journal record, where
// erase() would rewrite the whole container.
void emptyOut(VeskSecureStorage* box) {
    for (const QString& key : box->getKeys()) box->remove(key);
}

// Hands the changes to the container in memory; its flush writes them.
void applyChanges(VeskSecureStorage* box, std::vector<SliceChange>& changes) {
    for (SliceChange& change : changes) {
        if (change.removes())
            box->remove(change.slice.key);
        else if (change.text)
            box->writeRaw(change.slice.key, change.text);
        else
            box->write(change.slice.key, std::move(*change.value));
    }
}

// Where a step of a kept group record points; nothing when it is damaged.
struct StepAddress {
    QString section;
    int year = 0;
    QString key;
};
std::optional<StepAddress> stepAddress(const Json& step) {
    if (!step.is_object()) return std::nullopt;
    const auto section = step.find("Section"), year = step.find("Year"), key = step.find("Key");
    if (section == step.end() || !section->is_string() || year == step.end() || !year->is_number_integer() ||
        key == step.end() || !key->is_string())
        return std::nullopt;
    const QString name = QString::fromStdString(section->get<std::string>());
    const long long y = year->get<long long>();
    if (!isSectionName(name) || (y != 0 && (y < 1000 || y > 9999))) return std::nullopt;
    return StepAddress{name, int(y), QString::fromStdString(key->get<std::string>())};
}

// A container held across a wait: the program's end may have closed it.
VeskSecureStorage* live(const QPointer<VeskSecureStorage>& box) {
    if (!box) throw StorageSaveError(QStringLiteral("container closed"));
    return box.data();
}
} // namespace

QCoro::Task<void> FileBackend::recoverGroup() {
    if (m_recovered) {
        if (m_recovered->done()) co_return;
        // A completion wakes one waiter: each waiter brings its own.
        auto mine = std::make_shared<Completion>();
        m_recoveryWaiters.push_back(mine);
        co_await Completion::wait(mine);
        // It failed: this caller tries again rather than read over half a group.
        if (!m_recovered) co_await recoverGroup();
        co_return;
    }
    m_recovered = std::make_shared<Completion>();
    const std::shared_ptr<Completion> done = m_recovered;
    std::exception_ptr failure;
    try {
        const QString name = containerName(groupSection, m_phone, 0);
        if (hasContainerFile(m_folder, name) || openRegistry().count(openKey(m_folder, name))) {
            const QPointer<VeskSecureStorage> undo = co_await container(groupSection, 0);
            const Json* planValue = live(undo)->read(kGroupPlanKey);
            const bool planned = planValue != nullptr;
            const Json plan = planValue ? *planValue : Json();
            // The last container holds the group's new values: the group
            // was written whole, and nothing is put back.
            bool whole = false;
            if (const Json* last = live(undo)->read(kGroupLastKey); last && last->is_array() && !last->empty()) {
                const Json steps = *last;
                whole = true;
                for (const Json& step : steps) {
                    const std::optional<StepAddress> at = stepAddress(step);
                    if (!at) {
                        whole = false;
                        break;
                    }
                    const QPointer<VeskSecureStorage> box = co_await container(at->section, at->year);
                    const std::shared_ptr<const std::string> now = heldText(live(box), at->key);
                    const auto print = step.find("Print");
                    const bool matches = print == step.end()
                                             ? now == nullptr
                                             : now && print->is_string() &&
                                                   fingerprintOf(*now) == QString::fromStdString(print->get<std::string>());
                    if (!matches) {
                        whole = false;
                        break;
                    }
                }
            }
            if (!whole && plan.is_array() && !plan.empty()) {
                DevLog::write(QStringLiteral("FileBackend: putting back a group of writes that was cut"));
                std::vector<QPointer<VeskSecureStorage>> touched;
                for (const Json& step : plan) {
                    const std::optional<StepAddress> at = stepAddress(step);
                    if (!at) {
                        DevLog::write(QStringLiteral("FileBackend: a damaged step of a cut group is skipped"));
                        continue;
                    }
                    const auto entry = step.find("Entry");
                    const QPointer<VeskSecureStorage> box = co_await container(at->section, at->year);
                    putText(live(box), at->key,
                            entry != step.end() && entry->is_string()
                                ? heldText(live(undo), QString::fromStdString(entry->get<std::string>()))
                                : nullptr);
                    if (std::find(touched.begin(), touched.end(), box) == touched.end()) touched.push_back(box);
                }
                for (const QPointer<VeskSecureStorage>& box : touched) co_await live(box)->flush();
            }
            if (planned) {
                emptyOut(live(undo));
                co_await live(undo)->flush();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    done->finish();
    for (const std::shared_ptr<Completion>& waiter : std::exchange(m_recoveryWaiters, {})) waiter->finish();
    if (failure) {
        // The next load tries again; nothing is read over a half group.
        m_recovered = nullptr;
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> FileBackend::finishUndo() {
    if (m_undoPending.empty()) co_return;
    // Only containers still open: they hold what was put back.
    const auto open = [this](const QString& section, int year) {
        auto found = openRegistry().find(openKey(m_folder, containerName(section, m_phone, year)));
        return QPointer<VeskSecureStorage>(found == openRegistry().end() ? nullptr : found->second.data());
    };
    for (const auto& [section, year] : m_undoPending) co_await live(open(section, year))->flush();
    const QPointer<VeskSecureStorage> undo = open(groupSection, 0);
    emptyOut(live(undo));
    co_await live(undo)->flush();
    m_undoPending.clear();
}

QCoro::Task<void> FileBackend::writeGroup(SectionChanges sections) {
    if (m_replaced) throw BooksClosed();
    co_await recoverGroup();
    const std::shared_ptr<Completion> turn = co_await takeTurn();
    TurnEnd end{turn};
    // Queued behind a replacement: it belongs to the old books.
    if (m_replaced) throw BooksClosed();
    co_await finishUndo();

    // Every name checked first: a bad one writes nothing.
    struct Step {
        QString section;
        int year = 0;
        QPointer<VeskSecureStorage> box;
        std::vector<SliceChange> changes;
        // What the container held under each changed key.
        std::vector<std::pair<QString, std::shared_ptr<const std::string>>> before;
    };
    std::vector<Step> steps;
    for (auto& entry : sections) {
        // A named reference, not a structured binding: lambdas capture it on every compiler.
        const auto& section = entry.first;
        for (SliceChange& change : entry.second) {
            containerName(section, m_phone, change.slice.year);
            auto it = std::find_if(steps.begin(), steps.end(), [&](const Step& step) {
                return step.section == section && step.year == change.slice.year;
            });
            if (it == steps.end()) it = steps.insert(steps.end(), Step{section, change.slice.year, nullptr, {}, {}});
            it->changes.push_back(std::move(change));
        }
    }
    sections.clear();
    if (steps.empty()) co_return;
    for (Step& step : steps) {
        step.box = co_await container(step.section, step.year);
        for (const SliceChange& change : step.changes)
            step.before.emplace_back(change.slice.key, heldText(live(step.box), change.slice.key));
    }

    // One container is written by one journal record: whole by itself. Of
    // several, the one that held the most goes last: its record is the
    // group's commit, so only the others' earlier values are kept aside,
    // and the fingerprints of its new values tell at the next opening
    // whether it was written.
    QPointer<VeskSecureStorage> undo;
    if (steps.size() > 1) {
        const auto heldBytes = [](const Step& step) {
            std::size_t bytes = 0;
            for (const auto& [key, text] : step.before) bytes += text ? text->size() : 0;
            return bytes;
        };
        auto largest = std::max_element(steps.begin(), steps.end(), [&](const Step& a, const Step& b) {
            return heldBytes(a) < heldBytes(b);
        });
        std::rotate(largest, largest + 1, steps.end());
        undo = co_await container(groupSection, 0);
        emptyOut(live(undo));
        Json plan = Json::array();
        int entry = 0;
        for (std::size_t i = 0; i + 1 < steps.size(); ++i)
            for (const auto& [key, text] : steps[i].before) {
                Json item = Json::object();
                item["Section"] = steps[i].section.toStdString();
                item["Year"] = steps[i].year;
                item["Key"] = key.toStdString();
                if (text) {
                    const QString id = QStringLiteral("Entry%1").arg(entry++);
                    live(undo)->writeRaw(id, text);
                    item["Entry"] = id.toStdString();
                }
                plan.push_back(std::move(item));
            }
        // The prints of the last container's new values are made on a pool
        // thread: a year's text is tens of megabytes.
        std::vector<std::shared_ptr<const std::string>> printed;
        for (const SliceChange& change : steps.back().changes)
            printed.push_back(change.removes() ? nullptr
                              : change.text   ? change.text
                                              : std::make_shared<const std::string>(change.value->dump()));
        std::function<std::vector<std::string>()> printing = [printed] {
            std::vector<std::string> prints;
            for (const std::shared_ptr<const std::string>& text : printed)
                prints.push_back(text ? fingerprintOf(*text).toStdString() : std::string());
            return prints;
        };
        const std::vector<std::string> prints = co_await runInBackground<std::vector<std::string>>(std::move(printing));
        Json last = Json::array();
        for (std::size_t i = 0; i < steps.back().changes.size(); ++i) {
            const SliceChange& change = steps.back().changes[i];
            Json item = Json::object();
            item["Section"] = steps.back().section.toStdString();
            item["Year"] = steps.back().year;
            item["Key"] = change.slice.key.toStdString();
            if (!change.removes()) item["Print"] = prints[i];
            last.push_back(std::move(item));
        }
        live(undo)->write(kGroupLastKey, std::move(last));
        live(undo)->write(kGroupPlanKey, std::move(plan));
        try {
            co_await live(undo)->flush();
        } catch (...) {
            if (undo) emptyOut(undo.data());
            throw;
        }
    }

    std::size_t reached = 0;
    std::exception_ptr failure;
    for (; reached < steps.size(); ++reached) {
        Step& step = steps[reached];
        try {
            VeskSecureStorage* box = live(step.box);
            applyChanges(box, step.changes);
            co_await box->flush();
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    if (!failure && steps.size() > 1) {
        try {
            emptyOut(live(undo));
            co_await live(undo)->flush();
            co_return;
        } catch (...) {
            // The record still says "put back": so it must be, here too.
            failure = std::current_exception();
            reached = steps.size() - 1;
        }
    }
    if (!failure) co_return;

    // Put back what was written, in memory at once and on disk when it can.
    const std::size_t last = std::min(reached, steps.size() - 1);
    for (std::size_t i = 0; i <= last; ++i)
        if (steps[i].box)
            for (const auto& [key, text] : steps[i].before) putText(steps[i].box.data(), key, text);
    if (steps.size() > 1) {
        for (std::size_t i = 0; i <= last; ++i) m_undoPending.emplace_back(steps[i].section, steps[i].year);
        try {
            co_await finishUndo();
        } catch (...) {
            DevLog::write(QStringLiteral("FileBackend: a failed group is put back at the next write or opening"));
        }
    } else {
        try {
            co_await live(steps[0].box)->flush();
        } catch (...) {
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<void> FileBackend::writeSlices(QString section, SliceMap slices) {
    if (m_replaced) throw BooksClosed();
    co_await recoverGroup();
    const std::shared_ptr<Completion> turn = co_await takeTurn();
    TurnEnd end{turn};
    // Queued behind a replacement: it belongs to the old books.
    if (m_replaced) throw BooksClosed();
    co_await finishUndo();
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
        applyChanges(box, byYear[year]);
        co_await box->flush();
    }
}

QCoro::Task<void> FileBackend::eraseSection(QString section) {
    if (m_replaced) throw BooksClosed();
    for (const int year : sectionYears(section)) {
        VeskSecureStorage* box = co_await container(section, year);
        box->erase();
        co_await box->flush();
    }
}

QCoro::Task<void> FileBackend::flush() {
    // A group or write under way is part of "everything written before".
    {
        const std::shared_ptr<Completion> turn = co_await takeTurn();
        turn->finish();
    }
    auto firstFailure = std::make_shared<std::exception_ptr>();
    std::vector<QCoro::Task<void>> running;
    // Tasks start at once; each one catches its own failure.
    for (VeskSecureStorage* box : openContainers()) running.push_back(saveAndFlush(box, firstFailure));
    for (QCoro::Task<void>& task : running) co_await std::move(task);
    if (*firstFailure) std::rethrow_exception(*firstFailure);
}

// --- Replacing whole books ----------------------------------------------------

namespace {
const QString kReplaceOldKey = QStringLiteral("old");
const QString kReplaceNewKey = QStringLiteral("new");

void replaceStep(const char* step) {
    if (FileBackend::onReplaceStep) FileBackend::onReplaceStep(step);
}

// A file the marker names must be a plain container file of the phone.
bool isPhoneContainerFile(const QString& name, const QString& phone) {
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0))) return false;
    qsizetype letters = 0;
    while (letters < name.size() && isAsciiLetter(name[letters])) ++letters;
    const QString section = name.left(letters);
    return isSectionName(section) && FileBackend::yearOfContainerFile(name, section, phone).has_value();
}

QStringList markerList(const Json& marker, const QString& key, const QString& phone) {
    QStringList names;
    const auto found = marker.find(key.toStdString());
    if (found == marker.end() || !found->is_array())
        throw StorageSaveError(QStringLiteral("the replacement marker is damaged"));
    for (const Json& item : *found) {
        const QString name = item.is_string() ? QString::fromStdString(item.get<std::string>()) : QString();
        if (!isPhoneContainerFile(name, phone))
            throw StorageSaveError(QStringLiteral("the replacement marker is damaged"));
        names << name;
    }
    return names;
}

} // namespace

QString FileBackend::replacementMarker(const QString& folder, const QString& phone) {
    return QDir(folder).filePath(QStringLiteral("ReplaceBooks") + phone + QStringLiteral(".json"));
}

QString FileBackend::stagingFolder(const QString& folder, const QString& phone) {
    return QDir::cleanPath(folder) + QStringLiteral(".replace") + phone;
}

void FileBackend::finishReplacement(const QString& folder, const QString& phone) {
    FileSystem& fs = FileSystem::current();
    const QString marker = replacementMarker(folder, phone);
    const QString stage = stagingFolder(folder, phone);
    const std::optional<QByteArray> text = fs.readAll(marker);
    // A marker cut while it was written never took effect.
    const QString unwritten = FileSystem::tmpName(marker);
    if (!text) {
        // Cut before the marker: the old books stand, the staging goes.
        if (QDir(stage).exists()) fs.removeFolder(stage);
        if (fs.exists(unwritten)) fs.remove(unwritten);
        return;
    }
    Json parsed;
    try {
        parsed = Json::parse(text->toStdString());
    } catch (...) {
        throw StorageSaveError(QStringLiteral("the replacement marker is damaged"));
    }
    if (!parsed.is_object()) throw StorageSaveError(QStringLiteral("the replacement marker is damaged"));
    const QStringList oldFiles = markerList(parsed, kReplaceOldKey, phone);
    const QStringList newFiles = markerList(parsed, kReplaceNewKey, phone);
    const QDir data(folder), staged(stage);
    DevLog::write(QStringLiteral("FileBackend: finishing a replacement of the books"));
    // A name moved in already holds the new books: it stays. Every step can
    // run again after a kill.
    for (const QString& name : oldFiles) {
        if (newFiles.contains(name) && !fs.exists(staged.filePath(name))) continue;
        fs.remove(data.filePath(name));
    }
    replaceStep("removed");
    for (const QString& name : newFiles)
        if (fs.exists(staged.filePath(name))) fs.rename(staged.filePath(name), data.filePath(name));
    fs.syncFolder(folder);
    replaceStep("swapped");
    fs.removeFolder(stage);
    if (fs.exists(unwritten)) fs.remove(unwritten);
    fs.remove(marker);
    fs.syncFolder(folder);
}

QCoro::Task<void> FileBackend::replaceBooks(WholeBooks books) {
    if (m_replaced) throw BooksClosed();
    co_await recoverGroup();
    const std::shared_ptr<Completion> turn = co_await takeTurn();
    TurnEnd end{turn};
    // Queued behind a replacement: it belongs to the old books.
    if (m_replaced) throw BooksClosed();
    co_await finishUndo();
    FileSystem& fs = FileSystem::current();
    const QString stage = stagingFolder(m_folder, m_phone);
    const QString marker = replacementMarker(m_folder, m_phone);
    // One container file per section and year, encoded and written on a
    // pool thread: the window stays responsive over large books.
    const QString phone = m_phone;
    auto shared = std::make_shared<WholeBooks>(std::move(books));
    std::function<QStringList()> stageAll = [shared, phone, stage]() {
        std::map<QString, TextMap> containers;
        for (const auto& [section, slices] : *shared)
            for (const auto& [key, years] : slices)
                for (const auto& [year, slice] : years) {
                    TextMap& values = containers[containerName(section, phone, year)];
                    values.set(key, slice.text ? *slice.text : slice.value.dump());
                }
        FileSystem& files = FileSystem::current();
        files.removeFolder(stage);
        files.makeFolders(stage);
        StorageCodecConfig config;
        config.password = BuiltInSecrets::legacyPassword;
        config.containerKey = containerKey();
        StorageCodec codec(config);
        QStringList names;
        for (const auto& [name, values] : containers) {
            const QString file = name + QStringLiteral(".oss");
            files.writeAtomic(QDir(stage).filePath(file), codec.encodeDocument(values));
            names << file;
        }
        files.syncFolder(stage);
        return names;
    };
    QStringList newFiles;
    try {
        newFiles = co_await runInBackground<QStringList>(std::move(stageAll));
    } catch (...) {
        // Nothing changed: the live books stand.
        try {
            fs.removeFolder(stage);
        } catch (...) {
        }
        throw;
    }
    shared.reset();
    replaceStep("staged");

    // The live containers must not write over the swap, nor be handed out
    // with the old books in memory afterwards.
    for (VeskSecureStorage* box : openContainers()) {
        if (QDir::cleanPath(box->path()) != QDir::cleanPath(m_folder)) continue;
        QPointer<VeskSecureStorage> held(box);
        try {
            co_await box->flush();
        } catch (...) {
            // Its unsaved changes belong to the books being replaced.
        }
        if (held) VeskSecureStorage::close(held.data());
    }
    replaceStep("closed");

    QStringList oldFiles;
    for (const QString& name : fs.listFiles(m_folder))
        if (isPhoneContainerFile(name, m_phone)) oldFiles << name;
    Json plan = Json::object();
    Json oldList = Json::array(), newList = Json::array();
    for (const QString& name : oldFiles) oldList.push_back(name.toStdString());
    for (const QString& name : newFiles) newList.push_back(name.toStdString());
    plan[kReplaceOldKey.toStdString()] = std::move(oldList);
    plan[kReplaceNewKey.toStdString()] = std::move(newList);
    // From here the new books are the books: an opening finishes the swap.
    fs.writeAtomic(marker, QByteArray::fromStdString(plan.dump()));
    m_replaced = true;
    replaceStep("marked");
    finishReplacement(m_folder, m_phone);
    replaceStep("done");
}
