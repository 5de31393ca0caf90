// One open section of the books: its keys and values in memory, written
// through a SliceBackend. Keys that hold long dated lists are stored in one
// slice per Jalali year of their records; every other key is one slice of
// year 0. Only slices whose JSON text changed reach the backend.
#pragma once

#include "container/Completion.h"
#include "container/Json.h"
#include "container/JsonTape.h"
#include "container/OrderedMap.h"
#include "storage/SliceBackend.h"
#include "storage/WriteOutcome.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <utility>
#include <vector>

// A remote change of one slice.
struct RowPatch {
    std::set<QString> gone;                // record ids removed
    QString kind = QStringLiteral("list"); // "list", or "map" for a map of records keyed by id
    std::map<QString, double> positions;   // ordering position of every record the server holds
    std::map<QString, Json> records;       // records added or changed, by id
};
using RowPatches = std::vector<std::pair<SliceKey, RowPatch>>;

class BooksStore final : public QObject {
    Q_OBJECT
  public:
    // Creates the store, loads the section and rewrites older unsliced lists
    // into their year slices.
    static QCoro::Task<BooksStore*> open(QString section, std::shared_ptr<SliceBackend> backend);

    const QString& section() const { return m_section; }
    const std::shared_ptr<SliceBackend>& backend() const { return m_backend; }

    // The key's value, or nullptr when absent. A long list kept compact is
    // made a tree for this and kept as one until the value changes: readers
    // of long lists take hold() instead.
    const Json* read(const QString& key) const;
    // The same value as shared with the store; it is never changed in place.
    // A compact list is made a tree for the caller alone.
    std::shared_ptr<const Json> value(const QString& key) const;
    // The value as the store keeps it, a tree or a compact list; a hold of
    // nothing when absent.
    JsonHold hold(const QString& key) const;
    QStringList keys() const;
    // Sets the key at once (unless refused) and hands the changed slices to
    // the backend; the outcome says whether they were stored. Never throws:
    // failures are marked, reported through onSaveResult and retried.
    QCoro::Task<WriteOutcome> write(QString key, Json value);
    // The same for a value kept as it is given (a compact list stays one).
    QCoro::Task<WriteOutcome> writeHold(QString key, JsonHold value);
    // The key's value `was` (a tree) is now kept as `now`, its compact form
    // with the same content: nothing is written. False when the value is no
    // longer `was`. The tree stays what read() gives until the value changes.
    bool compacted(const QString& key, const JsonHold& was, JsonHold now);
    // Persists every key again (what a retry does).
    QCoro::Task<WriteOutcome> save();
    // Replaces the whole section with these slices; failures pass on.
    QCoro::Task<void> replaceAll(SectionSlices books);
    QCoro::Task<void> erase();
    // Applies remote patches to memory, all or nothing; false when the caller
    // must reload the whole section instead.
    bool applyPatch(const RowPatches& patches);
    // Some change is neither stored nor kept in the server's outbox.
    bool hasUnsaved() const;
    // Some slice is not stored yet, kept in the outbox or not.
    bool holdsUnsent() const;
    // Some unsaved slice is still on its way to the backend: it is being sent
    // or will be sent again. A slice the server refused as a conflict is not:
    // it waits for the user.
    bool waitingToStore() const;
    // Some slice of this key is not stored yet (a refused or failed send).
    bool keyUnsaved(const QString& key) const;
    // Some slice the server refused as a conflict waits for the user.
    bool holdsConflict() const { return !m_conflicted.empty(); }

    // While the same books are opened again: sends stop, and every write from
    // now on is kept in memory for the successor (or for resume()).
    void suspend();
    bool suspended() const { return m_suspended; }
    // The opening failed: this store goes on and sends what it kept.
    void resume();
    // The successor of the same books took over: it writes, once, every key
    // this store had not stored yet; newer edits of the successor win as
    // usual. This store never sends again.
    QCoro::Task<void> handOverTo(BooksStore* successor);
    bool retired() const { return m_retired; }
    // The remembered text of a slice (or a marker), for tests and reloads.
    std::optional<std::string> sliceText(const SliceKey& slice) const;

    static bool isYearlyKey(const QString& section, const QString& key);
    static int yearOfRecord(JsonView record);
    static std::optional<QString> recordIdOf(JsonView value);
    // A record changed here and on another computer too: the members changed
    // here (from `base` to `kept`) go over `fresh`, which keeps the rest (a
    // sale's stock and their rename).
    static Json mergedRecord(JsonView base, JsonView kept, JsonView fresh);
    // A list whose text reaches this size is kept compact.
    static constexpr std::size_t kCompactBytes = 1 << 20;
    // How many compact lists were made trees for read() or value(); tests
    // and benchmarks check that the usual paths never need one.
    static inline int treesMade = 0;
    // How many records of yearly lists a write encoded into texts of their
    // own, not found among the texts read or written last: tests check that
    // a list just opened and written as it was read costs none.
    static inline std::atomic<int> recordsEncodedApart = 0;

    // Failed write (with its failure) or, with nullptr, a successful one.
    static std::function<void(std::exception_ptr)> onSaveResult;
    // A change (one write, or a whole group) kept in the server's outbox
    // while the server does not answer: told once, the same way everywhere.
    static std::function<void()> onKept;
    // A write refused because the backend is read-only.
    static std::function<void(const QString& section, const QString& key)> onReadOnlyWrite;
    // A write refused because the backend was closed: true when the books
    // are only moving to another backend, so the store keeps the write
    // (marked unsaved) until rebind(); false drops it (books closed for good).
    static std::function<bool(BooksStore& store)> onClosedWrite;
    // True when the books of this store, on read-only books, are open on
    // other, writable books now (read-only mode just ended and the sections
    // are about to be opened there): a write is then kept for the successor
    // instead of being refused.
    static std::function<bool(const BooksStore& store)> onMovedOn;
    // Continues on another backend of the same books and sends every slice
    // that is not stored yet.
    QCoro::Task<void> rebind(std::shared_ptr<SliceBackend> backend);

    static const std::string unsavedMarker;
    static const std::string resendMarker;
    // How long a failed write waits before it is sent again; tests shorten it.
    static inline int retryDelayMs = 5000;
    bool retryPending() const { return m_retryTimer.isActive(); }
    // Runs a pending retry now instead of when its timer fires; tests step
    // time with it. False when none was pending.
    bool retryNow();
    // retryNow() on every live store; how many retried.
    static int retryAllNow();

    // A value whose text reaches this size is encoded, compared and prepared
    // on a pool thread, never on the window's.
    static constexpr std::size_t kBackgroundBytes = 1 << 20;
    // How many values or slices were encoded on the calling (window's)
    // thread; tests check that large ones never are.
    static inline int encodedOnCallingThread = 0;

    // A group of writes (StorageService::batch). While one is open, writes on
    // local files wait in memory; when the last open group ends they are
    // written as one unit or, when that fails, taken back in memory with
    // nothing left to retry. Server writes go in the server's own batch;
    // the group then waits for their commit.
    struct WriteGroup;
    struct GroupTicket {
        std::shared_ptr<WriteGroup> group;
        // No other group was open when this one began: it cannot be nested
        // in one, so it may wait for the unit it ends up in.
        bool first = false;
    };
    static GroupTicket joinGroup();
    // Throws GroupNotStored when the unit's writes were not stored. A group
    // that began inside another and ends first leaves the answer to it.
    // True when the whole unit was kept in the server's outbox instead.
    static QCoro::Task<bool> leaveGroup(GroupTicket ticket);
    static bool groupOpen();
    // Waits, at most `limitMs`, until no group of writes is open and the
    // last one is committed: a section read again in the middle of a group
    // would hold the group's writes of it for its successor, which stores
    // them apart from the rest of the group.
    static QCoro::Task<void> groupsEnded(int limitMs);

  Q_SIGNALS:
    // A group of writes failed and these keys hold again what they held
    // before it.
    void takenBack(const QStringList& keys);
    // A write reached the backend and nothing is left waiting to be stored.
    void settled();

private:
    BooksStore(QString section, std::shared_ptr<SliceBackend> backend);
  public:
    ~BooksStore() override;

  private:

    using Text = std::shared_ptr<const std::string>;
    using SliceTexts = std::map<std::pair<std::string, int>, Text>;

    // tellKept: a change the outbox keeps is told (onKept); not when it is
    // only sent again.
    QCoro::Task<WriteOutcome> persist(std::vector<std::string> keys, bool tellKept = true);
    void markUnsaved(const std::vector<SliceKey>& slices);
  public:
    // The text of every record of a yearly list as last encoded, with the
    // list it belongs to: the next write re-encodes only what changed.
    struct ItemTexts {
        JsonHold value;
        RecordTexts texts;
        // A list as read has no views yet, only its year texts (the owners)
        // and how many records each holds: the first write finds each
        // record's text in them instead of encoding them all.
        std::vector<std::size_t> unsplit;
    };

  private:
    // The values and slice texts of loaded books; pure, so a large section is
    // prepared on a worker while the window stays responsive. The slices'
    // values move into the store's; their stored texts are kept as they are.
    struct Adopted {
        OrderedMap<JsonHold> values;
        SliceTexts texts;
        // Yearly lists that older books kept in one slice.
        std::vector<std::string> unsliced;
        // Compact yearly lists with the year texts they were read from.
        std::map<std::string, std::shared_ptr<const ItemTexts>> itemTexts;
    };
    static Adopted prepare(const QString& section, SectionSlices books, bool onCallingThread);
    // The yearly lists that older books kept in one slice.
    QCoro::Task<std::vector<std::string>> adopt(SectionSlices books);
    static Json merge(std::map<int, StoredSlice>& slices);
    // The same for years kept compact; nothing when two years hold the
    // same record, which only the tree merge settles. With read, also the
    // year texts it was read from and the records of each, when every year
    // had its text.
    static std::optional<JsonTape> mergeCompact(std::map<int, StoredSlice>& slices,
                                                std::shared_ptr<ItemTexts>* read = nullptr);
    std::optional<Json> patchList(const Json& list, const std::string& key, int year,
                                  const RowPatch& patch) const;
    void scheduleRetry();
    // A key handed over to a store that cannot send it: set in memory and
    // marked unsaved, for this store's own successor. With rebased, what it
    // held before is the base of the change, as for a write while suspended.
    void holdHandedOver(const std::string& key, JsonHold value, bool rebased = false);
    // The key's writes are all stored: its base goes.
    void forgetBaseIfStored(const std::string& key);
    // What `kept` changed of `base`, made to the key's value here; nothing
    // when the change cannot be told record by record (or key by key).
    QCoro::Task<std::optional<JsonHold>> reapplied(std::string key, JsonHold base, JsonHold kept);
    // The group's first sight of a key: what to put back if it fails.
    void keepForGroup(const std::string& key, JsonHold before, bool fromWrite);
    // write() and writeHold() once the value is checked.
    QCoro::Task<WriteOutcome> takeValue(QString key, JsonHold value);
    void setValue(const std::string& key, JsonHold value);
    void removeValue(const std::string& key);
    static QCoro::Task<void> commitGroup(std::shared_ptr<WriteGroup> group);
    static std::shared_ptr<WriteGroup>& currentGroup();
    static std::shared_ptr<WriteGroup> openGroup();
    void takeTextsForGroup(WriteGroup& group, const std::string& key);
    void holdForGroup(WriteGroup& group, SliceMap changes);

    QString m_section;
    std::shared_ptr<SliceBackend> m_backend;
    // Values are shared, never changed in place: a write replaces the pointer,
    // so the encoder can read a value on another thread without copying it.
    OrderedMap<JsonHold> m_values;
    // Trees made of compact lists for read(), with the list they were made of.
    mutable std::map<std::string, std::pair<JsonHold::Weak, std::shared_ptr<const Json>>> m_trees;
    SliceTexts m_sliceTexts;
    QTimer m_retryTimer;
    bool m_suspended = false;
    bool m_retired = false;
    // Slices the server refused as a conflict; they wait for the user.
    std::set<std::pair<std::string, int>> m_conflicted;
    // Slices not stored yet whose last change the server's outbox keeps:
    // not unsaved for anyone who wrote them.
    std::set<std::pair<std::string, int>> m_keptSlices;
    // Keys with a send under way, and keys written while suspended: what a
    // successor must write again.
    std::map<std::string, int> m_inFlight;
    std::set<std::string> m_handOver;
    // On the server, keys written and not stored yet, with what they held
    // before the first such write: a successor that read the books again,
    // maybe with another computer's records, is given this computer's change,
    // not the whole value.
    std::map<std::string, JsonHold> m_bases;

    std::map<std::string, std::shared_ptr<const ItemTexts>> m_itemTexts;
    // Persists take turns: each one's texts are settled before the next compares.
    std::shared_ptr<Completion> m_persistTail;
};
