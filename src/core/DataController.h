// src/core/ holds the data controllers (DataController, MainController, found
// through ControllerRegistry), the books' hub (Database: opening a phone's
// books, reloading what another computer changed, undoing writes refused in
// read-only mode), exact decimal arithmetic (DecimalMath), sorting by keys made
// once per element (SortKeys::stableSortBy, for sorts whose keys are normalised
// texts or parsed figures), Jalali date texts (JalaliDates), record tags, units
// and currencies, invoice modes and product helpers, the business logo file
// (BusinessLogo), amount texts (AmountText), amounts in Persian words, the
// translation table, the coloured log helpers.
//
// The in-memory data of one section of the open books. A controller holds
// its section's open store and one observable value per stored key; pages
// read the values, write whole values back through write(), and redraw on
// changed(key). The eleven business sections are declared here; the settings
// section has its own MainController.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "storage/BooksStore.h"

class DataController : public QObject {
    Q_OBJECT
public:
    enum class Kind { list, map, flagTrue };
    struct Key {
        QString name;
        Kind kind;
    };

    const QString& section() const { return m_section; }
    const std::vector<Key>& storedKeys() const { return m_keys; }
    // The open store of the section, or nullptr before the first opening.
    BooksStore* store() const { return m_store; }

    // The value of a stored key; after an opening it is the store's own
    // object, never changed in place. A long list is kept compact: asking
    // for it as a tree makes one, kept until the value changes.
    const Json& get(const QString& key) const;
    std::shared_ptr<const Json> shared(const QString& key) const;
    // The value of a stored key to read, kept alive by the hold: readers of
    // long lists take this, never a copy or a tree.
    JsonHold view(const QString& key) const;
    // How many trees were made of compact lists for get() and shared().
    static inline int treesMade = 0;
    // How many whole copies of a list change() made for its rules.
    static inline int listsCopied = 0;
    // Replaces the key's value at once and, when the section is open,
    // writes it; the outcome says whether it was stored. A read-only store
    // refuses the write and the value stays as it was.
    QCoro::Task<WriteOutcome> write(QString key, Json value);
    // The same for a value kept as it is given: a compact list stays one.
    QCoro::Task<WriteOutcome> writeHold(QString key, JsonHold value);
    // A read-modify-write of a large value that never copies it on this
    // thread: a pool thread copies the current value, then every rule queued
    // meanwhile runs in its turn on that copy here and the result is written
    // once. A copy of a value replaced meanwhile (another write, the books
    // opened again) is dropped and made again, so no rule is lost or builds
    // on an old value. Nothing when the rule changed nothing; refused when
    // other books were opened before it ran.
    QCoro::Task<std::optional<WriteOutcome>> change(QString key, std::function<bool(Json&)> rule);
    // The same for a rule that changes only records `select` picks, neither
    // adding nor removing any: on a compact list, the pool reads the list
    // for them and copies them alone; the rule runs here on those copies
    // (an array, in the list's order) and they go back in their places, so
    // one chunk each is made again. A rule queued with others that are not
    // selective, or one that adds or removes records, gets the whole copy:
    // like every rule it finds its records by their fields.
    QCoro::Task<std::optional<WriteOutcome>> change(QString key, std::function<bool(JsonView record)> select,
                                                    std::function<bool(Json& picked)> rule);
    // A record of a list saved: the one with the same "Tag" replaced in its
    // place, or the record added at the end. A compact list makes one chunk
    // again here; otherwise through change(), so a year of invoices is not
    // copied on this thread. A record the list holds already writes nothing
    // and answers stored, unless a slice of the key is not stored yet: then
    // the key is sent again and its outcome answers.
    // Lists whose records are found by another field name it.
    QCoro::Task<WriteOutcome> putRecord(QString key, Json record, const char* tagField = "Tag");
    // The record of a list with this "Tag" removed, the same way; nothing
    // when the list has no such record.
    QCoro::Task<std::optional<WriteOutcome>> removeRecord(QString key, QString tag, const char* tagField = "Tag");
    // The record of a list with this "Tag" changed by `rule` (false: it
    // changed nothing), the same way: a compact list makes one chunk again
    // here, otherwise the rule runs on the current list through change().
    // Nothing comes back when there is no such record or nothing changed.
    // The rule must not wait: it may run again on a newer list.
    QCoro::Task<std::optional<WriteOutcome>> changeRecord(QString key, QString tag,
                                                          std::function<bool(Json& record)> rule,
                                                          const char* tagField = "Tag");
    // Where the record with this "Tag" is in the key's list, if it is.
    std::optional<std::size_t> placeOf(const QString& key, const QString& tag, const char* tagField = "Tag") const;
    // Runs the rules still waiting for a copy on a part of the key's value
    // (what a record will be, for rules that find records by their fields).
    void applyQueued(const QString& key, Json& part) const;
    int queuedChanges(const QString& key) const;

    // Around opening the same books again: the current store stops sending
    // and keeps every write for its successor, which takes them over in
    // adopt(); releaseWrites() lets it go on when the opening failed.
    void holdWrites();
    void releaseWrites();

    // Opens the section of the phone's books and refills every key from it.
    virtual QCoro::Task<void> initDatabase(QString folder, QString phone);
    // Takes an opened store and refills every key from it; the previous
    // store is let go once nothing of it is left to save.
    virtual void adopt(BooksStore* store);

Q_SIGNALS:
    void changed(const QString& key);
    // The section's writes are stored (or wait only for the user): whichever
    // store the controller holds, also after it took a new one.
    void writesSettled();

protected:
    DataController(QString section, std::vector<Key> keys);
    // Sets an observable; announces it only when the object differs.
    void setValue(const QString& key, JsonHold value);
    void setValue(const QString& key, std::shared_ptr<const Json> value) { setValue(key, JsonHold(std::move(value))); }
    void takeStore(BooksStore* store);
    // Opens the section and adopts it; around the same books opened again,
    // the current store holds its writes for the new one (or goes on when
    // the opening fails).
    QCoro::Task<void> reopenSection(QString folder, QString phone, bool sameBooks);
    // The stored value when it has the expected JSON type; otherwise nullptr,
    // with a log line when something of another type was stored.
    JsonHold typed(const QString& key, bool (JsonView::*isType)() const noexcept, const char* typeName) const;

private:
    struct QueuedChange;
    struct ChangeQueue {
        std::deque<std::shared_ptr<QueuedChange>> waiting;
        bool copying = false;
    };
    QCoro::Task<void> runChanges(QString key, std::shared_ptr<ChangeQueue> queue);
    using QueuedEntries = std::vector<std::shared_ptr<QueuedChange>>;
    // Runs the batch's rules on `value`; those that changed it go to
    // `changed`, the others (and one that threw, with the rest put back in
    // the queue) to `done`.
    void applyBatch(ChangeQueue& queue, const QueuedEntries& batch, Json& value, QueuedEntries& changed,
                    QueuedEntries& done) const;
    // What a write that changed nothing answers: stored, or when the key
    // still has a slice not stored, the outcome of sending it again.
    QCoro::Task<WriteOutcome> unchangedOutcome(QString key);
    // Writes a changed value; the entries hear its outcome.
    void writeForEntries(QCoro::Task<WriteOutcome> writing, QueuedEntries entries);
    // A compact list no change waits for: what putRecord and removeRecord
    // change in place.
    const JsonTape* compactAtRest(const QString& key) const;
    // A long list a change left as a tree is made compact again on the pool;
    // the tree stays what get() gives until the value changes.
    QCoro::Task<void> compactLater(QString key, JsonHold tree);
    const std::shared_ptr<const Json>& treeOf(const QString& key, const JsonHold& value) const;

    QString m_section;
    std::vector<Key> m_keys;
    std::map<QString, std::shared_ptr<ChangeQueue>> m_changes;
    // Counts stores of other books taken: a rule queued before one never runs.
    int m_books = 0;
    std::map<QString, JsonHold> m_values;
    // Trees of compact values, made for get() and shared().
    mutable std::map<QString, std::shared_ptr<const Json>> m_trees;
    QPointer<BooksStore> m_store;
};

class SellController final : public DataController {
    Q_OBJECT
public:
    SellController();
};

class BuyController final : public DataController {
    Q_OBJECT
public:
    BuyController();
};

class PersonsController final : public DataController {
    Q_OBJECT
public:
    PersonsController();
};

class ProductsController final : public DataController {
    Q_OBJECT
public:
    ProductsController();
};

class TransfersController final : public DataController {
    Q_OBJECT
public:
    TransfersController();
};

class ProductionController final : public DataController {
    Q_OBJECT
public:
    ProductionController();
};

class ExpencesController final : public DataController {
    Q_OBJECT
public:
    ExpencesController();
};

class BanksController final : public DataController {
    Q_OBJECT
public:
    BanksController();
};

class SandoghController final : public DataController {
    Q_OBJECT
public:
    SandoghController();
};

class PayrollController final : public DataController {
    Q_OBJECT
public:
    PayrollController();
};

class UsersController final : public DataController {
    Q_OBJECT
public:
    UsersController();
    // Signing in is required unless "RequireLogin" is stored as false.
    bool requireLogin() const;
    // The signed-in user's record; never stored.
    const std::optional<Json>& currentUser() const { return m_currentUser; }
    void setCurrentUser(std::optional<Json> user);

private:
    std::optional<Json> m_currentUser;
};
