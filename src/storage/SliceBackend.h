// The one interface through which the books are read and written: a section
// store loads its section from a backend and hands it the slices that
// changed. Slices are keyed by (key, Jalali year); year 0 is the single slice
// of an unsliced key and the records of a yearly key that have no year.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"
#include "container/OrderedMap.h"
#include "storage/StorageErrors.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <vector>

struct SliceKey {
    QString key;
    int year = 0;
    friend bool operator==(const SliceKey&, const SliceKey&) = default;
};

// The text of every item of a list as last encoded. Each is a view into
// one of the year texts it was written into, which the store and the
// backend keep anyway: the texts cost no memory of their own.
struct RecordTexts {
    std::vector<std::string_view> views;               // one per item of the list
    std::vector<std::shared_ptr<const std::string>> owners; // what the views point into
};

// A yearly slice's records as the store encoded them: places in the key's
// whole list, and each list item's text, the same bytes as in the slice's
// text. A backend that keeps records apart compares them one by one instead
// of parsing and encoding the year again. Shared, never copied.
struct SliceRecords {
    JsonHold list; // a tree or a compact list
    std::shared_ptr<const RecordTexts> texts;
    std::vector<std::size_t> items; // the slice's records, in order
};

// One slice to write, as a value, as its JSON text, or both; neither means
// the slice is deleted. A store hands over texts: encoding a large year is
// done once, off the window's thread, and the text goes to disk as it is.
// With a text, `records` may tell the records it is made of.
struct SliceChange {
    SliceKey slice;
    std::optional<Json> value;
    std::shared_ptr<const std::string> text;
    std::shared_ptr<const SliceRecords> records{};

    bool removes() const { return !value && !text; }
    Json json() const { return value ? *value : Json::parse(*text); }
};
using SliceMap = std::vector<SliceChange>;

// A loaded slice: its value and, when the backend has it, the text it is
// stored as. The store compares later writes with that text instead of
// encoding the slice again, and shares it with the backend's copy. Moved,
// never copied, on the way from the backend to the store.
struct StoredSlice {
    Json value;
    std::shared_ptr<const std::string> text;
    // A long list read straight into its compact form by loadCompact(); the
    // value is then null.
    std::shared_ptr<const JsonTape> tape{};

    StoredSlice() = default;
    StoredSlice(Json v, std::shared_ptr<const std::string> t = nullptr) : value(std::move(v)), text(std::move(t)) {}
    friend bool operator==(const StoredSlice& a, const Json& b) { return a.value == b; }
};

// Every slice of a section: key (UTF-8) → year → slice, keys in the order the
// backend lists them.
using SectionSlices = OrderedMap<std::map<int, StoredSlice>>;
// Whole books: section → key → year → slice (absent: nothing stored).
using WholeBooks = std::map<QString, SectionSlices>;

class SliceBackend {
public:
    enum class Kind { files, postgres, mirror };

    virtual ~SliceBackend() = default;

    virtual QCoro::Task<SectionSlices> load(QString section) = 0;
    // The same, but a long list may come as a tape instead of a value: what
    // the open books keep. Other readers (backups, moves) take load().
    virtual QCoro::Task<SectionSlices> loadCompact(QString section) {
        SectionSlices slices = co_await load(std::move(section));
        co_return slices;
    }
    // The section's stored data is there but could not be read: what load()
    // gave is empty, not the books (local files only).
    virtual bool unreadable(const QString& section) const {
        (void)section;
        return false;
    }
    virtual QCoro::Task<void> writeSlices(QString section, SliceMap slices) = 0;
    // The changes of several sections that belong together. A backend that
    // cannot keep them whole writes them one section after another.
    using SectionChanges = std::vector<std::pair<QString, SliceMap>>;
    virtual QCoro::Task<void> writeGroup(SectionChanges sections) {
        for (auto& [section, slices] : sections) co_await writeSlices(section, std::move(slices));
    }
    virtual QCoro::Task<void> eraseSection(QString section) = 0;
    // Replaces whole books: every section of `books` then holds exactly its
    // slices (an empty section is emptied), all sections or none, also
    // across a kill. Writes handed over before are done first. Throws
    // BooksClosed on a read-only backend; a backend that cannot keep the
    // promise refuses with std::logic_error.
    virtual QCoro::Task<void> replaceBooks(WholeBooks books) {
        (void)books;
        if (readOnly()) throw BooksClosed();
        throw std::logic_error("this storage cannot replace whole books");
        co_return;
    }
    // Completes when everything written before is durable.
    virtual QCoro::Task<void> flush() = 0;
    // Shown to the user.
    virtual QString label() const = 0;
    virtual Kind kind() const = 0;
    // True while the backend refuses writes (server backends only).
    virtual bool readOnly() const { return false; }
    // True while writes wait for a group of writes to end before they are
    // committed together (server batches): a write's outcome is then the
    // group's, not its own.
    virtual bool holdsCommits() const { return false; }
    // Changes not yet on the server (server backends only).
    virtual std::optional<int> unsentCount() const { return std::nullopt; }
    // The slice's last change is kept on this computer, where it outlives
    // the program, until the server takes it (server backends only).
    virtual bool keepsUnsent(const QString& section, const SliceKey& slice) const {
        (void)section;
        (void)slice;
        return false;
    }
};
