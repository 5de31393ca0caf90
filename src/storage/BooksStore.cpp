#include "storage/BooksStore.h"

#include "storage/Background.h"
#include "storage/Jalali.h"
#include "storage/JsonParsing.h"
#include "storage/StorageErrors.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <string_view>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {
constexpr int kFirstYear = 1300;
constexpr int kLastYear = 1600;

bool inRange(long long year) {
    return year >= kFirstYear && year <= kLastYear;
}

std::string utf8(const QString& s) {
    return s.toStdString();
}
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The year a date text begins with, after optional blanks: four digits.
std::optional<int> textYear(JsonView value) {
    if (!value.is_string()) return std::nullopt;
    const std::string_view raw = value.text();
    const QString text = Jalali::latinDigits(QString::fromUtf8(raw.data(), qsizetype(raw.size())));
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace())
        ++at;
    if (text.size() - at < 4) return std::nullopt;
    int year = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        year = year * 10 + (c - u'0');
    }
    return inRange(year) ? std::optional<int>(year) : std::nullopt;
}

// The Jalali year of a moment in milliseconds since the epoch.
std::optional<int> momentYear(JsonView value) {
    if (!value.is_number()) return std::nullopt;
    const double ms = value.get<double>();
    if (!(ms > 0) || !std::isfinite(ms) || ms > 8.64e15) return std::nullopt;
    const QDate date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms)).date();
    const JalaliDate jalali = Jalali::fromGregorian(date);
    return inRange(jalali.year) ? std::optional<int>(jalali.year) : std::nullopt;
}

const Json kNull;

bool jsonHoldsNulCharacter(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string:
        return value.get_ref<const std::string&>().find('\0') != std::string::npos;
    case Json::value_t::array:
        return std::any_of(value.begin(), value.end(),
                           [](const Json& item) { return jsonHoldsNulCharacter(item); });
    case Json::value_t::object:
        for (const auto& [name, member] : value.get_ref<const Json::object_t&>())
            if (name.find('\0') != std::string::npos || jsonHoldsNulCharacter(member)) return true;
        return false;
    default:
        return false;
    }
}

// The same over a whole value, a long list split across a few threads: the
// check runs on the window's thread before the store takes the value, and a
// year of invoices is millions of texts.
bool valueHoldsNulCharacter(const Json& value) {
    const std::size_t count = value.is_array() ? value.size() : 0;
    if (count < 4096) return jsonHoldsNulCharacter(value);
    const std::size_t parts = partsFor(4);
    std::vector<char> found(parts, 0);
    splitOverThreads(count, parts, [&](std::size_t p, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && !found[p]; ++i)
            found[p] = jsonHoldsNulCharacter(value[i]);
    });
    return std::find(found.begin(), found.end(), 1) != found.end();
}

QString nulText() {
    return QStringLiteral("این تغییر ذخیره نشد: متن آن نویسه‌ی تهی (U+0000) دارد که دفتر نمی‌پذیرد. آن را از متن "
                          "بردارید و دوباره ذخیره کنید.");
}

// A slice's JSON text, the same as dumping the slice itself: a yearly slice
// is the list of its records, so it is written record by record without
// building the list.
struct EncodedSlice {
    int year = 0;
    std::shared_ptr<const std::string> text;
    std::vector<std::size_t> items{}; // a yearly slice's places in the list
    bool changed = true;
};

struct EncodeJob {
    JsonHold value;
    bool yearly = false;
    std::map<int, std::shared_ptr<const std::string>> previous;
    std::shared_ptr<const BooksStore::ItemTexts> items; // of the last encode of this key
};

struct Encoded {
    std::vector<EncodedSlice> slices;
    std::shared_ptr<const BooksStore::ItemTexts> items;
};

// Each record's text in the year texts a list was read from, or none when
// a year does not split into as many records as were read from it.
std::vector<std::string_view> splitAsRead(const BooksStore::ItemTexts& read) {
    std::vector<std::string_view> views;
    const auto& owners = read.texts.owners;
    if (owners.size() != read.unsplit.size()) return {};
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> records(owners.size());
    runInParts(owners.size(), [&](std::size_t y) {
        if (owners[y]) records[y] = JsonParsing::arrayRecords(*owners[y]);
    });
    for (std::size_t y = 0; y < owners.size(); ++y) {
        if (records[y].size() != read.unsplit[y]) return {};
        for (const auto& [from, to] : records[y])
            views.emplace_back(owners[y]->data() + from, to - from);
    }
    return views;
}

Encoded encodeSlices(const EncodeJob& job) {
    Encoded result;
    std::vector<EncodedSlice>& out = result.slices;
    const JsonView value = job.value;
    if (job.yearly && value.is_array()) {
        auto items = std::make_shared<BooksStore::ItemTexts>();
        items->value = job.value;
        // A record equal to the one in the same place last time keeps its
        // text: comparing is several times cheaper than encoding. A compact
        // list's record is the same when it is the very same node; writing
        // one out copies its texts, so the others are simply written.
        const JsonView before = job.items ? JsonView(job.items->value) : JsonView();
        std::vector<std::string_view> split;
        if (job.items && !job.items->unsplit.empty()) split = splitAsRead(*job.items);
        const std::vector<std::string_view>& beforeTexts =
            job.items && job.items->unsplit.empty() ? job.items->texts.views : split;
        // Texts as read are kept only where they are what an encode writes
        // (a file written elsewhere may have blanks or other escapes): each
        // record is encoded once more, but nothing is kept of it when equal.
        const bool verify = !split.empty();
        const bool compact = value.tape() != nullptr;
        // Comparing, encoding and copying into place are independent per
        // record: split across a few threads for a long year.
        const std::size_t count = value.size();
        std::vector<std::string_view>& views = items->texts.views;
        views.resize(count);
        // Records encoded now, only until the year texts hold them.
        std::vector<std::string> encodedNow(count);
        std::vector<int> years(count);
        const std::size_t parts = partsForCount(count, 4096);
        // A failure (text that is not UTF-8) passes on from whichever part met it.
        const auto inParts = [&](const auto& range) { splitOverThreads(count, parts, range); };
        inParts([&](std::size_t from, std::size_t to) {
            std::string scratch;
            int apart = 0;
            for (std::size_t i = from; i < to; ++i) {
                const JsonView item = value[i];
                const bool known = before.is_array() && i < before.size() && i < beforeTexts.size();
                bool same = known && (compact ? before[i].sameNode(item) : before[i] == item);
                bool encoded = false;
                if (same && verify) {
                    scratch.clear();
                    item.dumpTo(scratch);
                    encoded = true;
                    same = scratch == beforeTexts[i];
                }
                if (same) {
                    views[i] = beforeTexts[i];
                } else {
                    if (encoded)
                        encodedNow[i] = std::move(scratch);
                    else
                        item.dumpTo(encodedNow[i]);
                    views[i] = encodedNow[i];
                    ++apart;
                }
                years[i] = BooksStore::yearOfRecord(item);
            }
            BooksStore::recordsEncodedApart += apart;
        });
        // Each year's text is "[" + its records joined by "," + "]", years in
        // the order of their first record: sized first, then filled in place.
        std::vector<std::pair<int, std::size_t>> sizes; // year, bytes
        std::map<int, std::size_t> indexOfYear;
        std::vector<std::size_t> slot(count), at(count);
        for (std::size_t i = 0; i < count; ++i) {
            auto [it, fresh] = indexOfYear.emplace(years[i], sizes.size());
            if (fresh) sizes.emplace_back(years[i], 1);
            std::size_t& size = sizes[it->second].second;
            if (!fresh) ++size; // the comma
            slot[i] = it->second;
            at[i] = size;
            size += views[i].size();
        }
        std::vector<std::shared_ptr<std::string>> texts(sizes.size());
        for (std::size_t y = 0; y < sizes.size(); ++y) {
            texts[y] = std::make_shared<std::string>(sizes[y].second + 1, '\0');
            texts[y]->front() = '[';
            texts[y]->back() = ']';
        }
        inParts([&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                char* place = texts[slot[i]]->data() + at[i];
                if (at[i] > 1) place[-1] = ','; // every record but a year's first
                std::copy(views[i].begin(), views[i].end(), place);
            }
        });
        // An unchanged year keeps the text stored already (the same bytes, so
        // the same places), and the new one goes at once.
        std::vector<std::shared_ptr<const std::string>> finals(sizes.size());
        std::vector<bool> changed(sizes.size(), true);
        for (std::size_t y = 0; y < sizes.size(); ++y) {
            const auto previous = job.previous.find(sizes[y].first);
            changed[y] = previous == job.previous.end() || !previous->second || *previous->second != *texts[y];
            finals[y] = changed[y] ? std::shared_ptr<const std::string>(std::move(texts[y])) : previous->second;
        }
        // Every record's text now points into its year's text, so the texts
        // encoded here (and the last save's year texts) can go.
        for (std::size_t i = 0; i < count; ++i)
            views[i] = std::string_view(finals[slot[i]]->data() + at[i], views[i].size());
        items->texts.owners = finals;
        std::vector<std::vector<std::size_t>> places(sizes.size());
        for (std::size_t i = 0; i < count; ++i)
            places[slot[i]].push_back(i);
        result.items = std::move(items);
        for (std::size_t y = 0; y < sizes.size(); ++y)
            out.push_back({sizes[y].first, std::move(finals[y]), std::move(places[y]), changed[y]});
        return result;
    }
    out.push_back({0, std::make_shared<const std::string>(value.dump())});
    for (EncodedSlice& slice : out) {
        auto before = job.previous.find(slice.year);
        slice.changed = before == job.previous.end() || !before->second || *before->second != *slice.text;
    }
    return result;
}

// Whether a value's text would reach kBackgroundBytes, judged from a walk
// over a bounded number of its nodes, so that asking costs little for any
// value: a few long records weigh as much as many short ones.
bool looksLarge(const Json& value);
bool looksLarge(const JsonHold& value) {
    if (const JsonTape* tape = value.tape()) return tape->bytes() >= BooksStore::kBackgroundBytes;
    return value.tree() && looksLarge(*value.tree());
}

bool looksLarge(const Json& value) {
    constexpr std::size_t kMostNodes = 20'000;
    std::size_t nodes = 0, bytes = 0;
    std::vector<const Json*> stack(1, &value);
    while (!stack.empty()) {
        const Json& node = *stack.back();
        stack.pop_back();
        if (++nodes > kMostNodes || bytes >= BooksStore::kBackgroundBytes) return true;
        if (node.is_string()) {
            bytes += node.get_ref<const std::string&>().size() + 3;
        } else if (node.is_object()) {
            for (auto it = node.begin(); it != node.end(); ++it) {
                bytes += it.key().size() + 4;
                stack.push_back(&it.value());
            }
        } else if (node.is_array()) {
            for (const Json& item : node) stack.push_back(&item);
            bytes += node.size() + 1;
        } else {
            bytes += 6;
        }
    }
    return bytes >= BooksStore::kBackgroundBytes;
}

// A record's id as BooksStore::recordIdOf reads it, without a copy.
std::optional<std::string_view> idOf(JsonView record) {
    if (!record.is_object()) return std::nullopt;
    const JsonView tag = record.contains("Tag") ? record["Tag"] : record["voucherTag"];
    if (!tag.is_string() || tag.text().empty()) return std::nullopt;
    return tag.text();
}

// A list's records in order with their ids; nothing when one has no id or
// shares it. An absent value is an empty list.
struct Records {
    std::vector<std::pair<std::string_view, JsonView>> inOrder;
    std::unordered_map<std::string_view, std::size_t> at;
};
std::optional<Records> recordsOf(JsonView list) {
    Records records;
    if (list.is_null()) return records;
    if (!list.is_array()) return std::nullopt;
    records.inOrder.reserve(list.size());
    records.at.reserve(list.size());
    for (const JsonView record : list) {
        const std::optional<std::string_view> id = idOf(record);
        if (!id || !records.at.emplace(*id, records.inOrder.size()).second) return std::nullopt;
        records.inOrder.emplace_back(*id, record);
    }
    return records;
}

// The records `kept` removed from `base`, added or changed, made to `fresh`:
// a changed record replaces its namesake (member by member where the other
// computer changed it too), an added one follows the record it followed
// here, or goes at the end (always, in a compact list, which cannot insert).
std::optional<JsonHold> reappliedList(JsonView base, JsonView kept, const JsonHold& fresh) {
    const std::optional<Records> before = recordsOf(base), after = recordsOf(kept), now = recordsOf(fresh);
    if (!before || !after || !now) return std::nullopt;
    std::unordered_set<std::string_view> gone;
    for (const auto& [id, record] : before->inOrder)
        if (!after->at.count(id)) gone.insert(id);
    std::unordered_map<std::string_view, Json> changed;
    // Added records by the record they follow; "" for the first place.
    std::unordered_map<std::string_view, std::vector<JsonView>> added;
    std::vector<JsonView> addedInOrder;
    std::string_view anchor;
    for (const auto& [id, record] : after->inOrder) {
        const auto was = before->at.find(id);
        const bool same = was != before->at.end() && (before->inOrder[was->second].second.sameNode(record) ||
                                                      before->inOrder[was->second].second == record);
        const auto here = now->at.find(id);
        const bool there = here != now->at.end();
        if (!same && there) {
            const JsonView theirs = now->inOrder[here->second].second;
            const JsonView old = was != before->at.end() ? before->inOrder[was->second].second : JsonView();
            const bool theyChanged = was != before->at.end() && !old.sameNode(theirs) && !(old == theirs);
            changed.emplace(id, theyChanged && old.is_object() && record.is_object() && theirs.is_object()
                                    ? BooksStore::mergedRecord(old, record, theirs)
                                    : record.toJson());
        } else if (!same) {
            added[anchor].push_back(record);
            addedInOrder.push_back(record);
        }
        if (there) anchor = id;
    }
    // Added after the last record both know: after the other computer's
    // new records too, as a save made later.
    std::vector<JsonView> trailing;
    if (const auto last = added.find(anchor); last != added.end()) {
        trailing = std::move(last->second);
        added.erase(last);
    }
    if (gone.empty() && changed.empty() && addedInOrder.empty()) return fresh;
    if (const JsonTape* tape = fresh.tape()) {
        JsonTape list = *tape;
        std::vector<std::size_t> erase;
        for (const auto& [id, place] : now->at) {
            if (gone.count(id))
                erase.push_back(place);
            else if (const auto change = changed.find(id); change != changed.end())
                list = list.replaced(place, change->second);
        }
        std::sort(erase.rbegin(), erase.rend());
        for (const std::size_t place : erase)
            list = list.erased(place);
        for (const JsonView record : addedInOrder)
            list = list.appended(record.toJson());
        return JsonHold(std::make_shared<const JsonTape>(std::move(list)));
    }
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(now->inOrder.size() + addedInOrder.size());
    const auto follow = [&](std::string_view id) {
        if (const auto after = added.find(id); after != added.end())
            for (const JsonView record : after->second)
                list.push_back(record.toJson());
    };
    follow(std::string_view());
    for (const auto& [id, record] : now->inOrder) {
        if (gone.count(id)) continue;
        const auto change = changed.find(id);
        list.push_back(change != changed.end() ? change->second : record.toJson());
        follow(id);
    }
    for (const JsonView record : trailing)
        list.push_back(record.toJson());
    return JsonHold(std::make_shared<const Json>(std::move(list)));
}

// The members `kept` removed from `base`, added or changed, made to `fresh`.
std::optional<JsonHold> reappliedMap(JsonView base, JsonView kept, const JsonHold& fresh) {
    if (!kept.is_object() || !(base.is_object() || base.is_null()) || !(fresh.is_object() || fresh.is_null()))
        return std::nullopt;
    Json map = fresh.is_object() ? fresh.toJson() : Json::object();
    bool changes = false;
    if (base.is_object())
        for (auto it = base.begin(); it != base.end(); ++it)
            if (!kept.contains(it.key())) {
                map.erase(std::string(it.key()));
                changes = true;
            }
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (base.is_object() && base.contains(it.key()) && base[it.key()] == it.value()) continue;
        map[std::string(it.key())] = it.value().toJson();
        changes = true;
    }
    if (!changes) return fresh;
    return JsonHold(std::make_shared<const Json>(std::move(map)));
}

std::optional<JsonHold> reappliedValue(const JsonHold& base, const JsonHold& kept, const JsonHold& fresh) {
    if (kept.is_array()) return reappliedList(base, kept, fresh);
    if (kept.is_object()) return reappliedMap(base, kept, fresh);
    return std::nullopt;
}
} // namespace

const std::string BooksStore::unsavedMarker = std::string(1, '\0') + "unsaved";
const std::string BooksStore::resendMarker = std::string(1, '\0') + "resend";
namespace {
const auto unsavedText = std::make_shared<const std::string>(BooksStore::unsavedMarker);
const auto resendText = std::make_shared<const std::string>(BooksStore::resendMarker);
} // namespace
std::function<void(std::exception_ptr)> BooksStore::onSaveResult;
std::function<void()> BooksStore::onKept;
std::function<void(const QString&, const QString&)> BooksStore::onReadOnlyWrite;
std::function<bool(const BooksStore&)> BooksStore::onMovedOn;
std::function<bool(BooksStore&)> BooksStore::onClosedWrite;

namespace {
// Never destroyed: every store leaves it in its destructor, whenever that
// comes.
std::set<BooksStore*>& liveStores() {
    static auto* stores = new std::set<BooksStore*>;
    return *stores;
}
} // namespace

struct BooksStore::WriteGroup {
    int open = 0;
    // What a key was before the group first touched it.
    struct Kept {
        QPointer<BooksStore> store;
        std::string key;
        JsonHold value;
        bool fromWrite = false;
        bool textsTaken = false;
        std::vector<std::pair<int, Text>> texts;
        std::shared_ptr<const ItemTexts> items;
    };
    std::vector<Kept> kept;
    // Changes of local files waiting for the group's end, per store.
    struct Held {
        QPointer<BooksStore> store;
        std::shared_ptr<SliceBackend> backend;
        QString section;
        SliceMap changes;
    };
    std::vector<Held> held;
    // Server writes handed over inside the group.
    std::vector<std::pair<QPointer<BooksStore>, std::vector<SliceKey>>> queued;
    std::vector<std::shared_ptr<Completion>> waiters;
    std::optional<QString> failure;
    bool failureKept = false; // the server's writes stay and are sent again
    // Every write of the group waits, whole, in the server's outbox.
    bool keptOffline = false;

    Kept* find(const BooksStore* store, const std::string& key) {
        for (Kept& k : kept)
            if (k.store == store && k.key == key) return &k;
        return nullptr;
    }
};

BooksStore::BooksStore(QString section, std::shared_ptr<SliceBackend> backend)
    : m_section(std::move(section)), m_backend(std::move(backend)) {
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(retryDelayMs);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { save(); });
    liveStores().insert(this);
}

BooksStore::~BooksStore() {
    liveStores().erase(this);
}

bool BooksStore::retryNow() {
    if (!m_retryTimer.isActive()) return false;
    m_retryTimer.stop();
    save();
    return true;
}

int BooksStore::retryAllNow() {
    int count = 0;
    // A copy: a retry may create or end stores.
    const std::set<BooksStore*> stores = liveStores();
    for (BooksStore* store : stores)
        if (liveStores().count(store) && store->retryNow()) ++count;
    return count;
}

bool BooksStore::isYearlyKey(const QString& section, const QString& key) {
    static const std::map<QString, QStringList> yearly = {
        {QStringLiteral("SellDB"),
         {"AccSellFactorsList", "AccSellReturnFactorsList", "FastSellFactorsList", "PreSellFactorsList"}},
        {QStringLiteral("BuyDB"),
         {"AccBuyFactorsList", "AccBuyReturnFactorsList", "FastBuyFactorsList", "PreBuyFactorsList"}},
        {QStringLiteral("TransferDB"), {"PaymentList", "ReceiptList"}},
        {QStringLiteral("ExpencesDB"), {"ExpencesList"}},
        {QStringLiteral("ProductionDB"), {"ProductionsList"}},
        {QStringLiteral("PayrollDB"), {"PayrollRuns"}},
        {QStringLiteral("ProductsDB"), {"WarehouseTransfers"}},
    };
    auto found = yearly.find(section);
    return found != yearly.end() && found->second.contains(key);
}

int BooksStore::yearOfRecord(JsonView record) {
    if (!record.is_object()) return 0;
    if (const JsonView year = record["Year"]; year.is_number()) {
        const double whole = std::trunc(year.get<double>());
        if (std::isfinite(whole) && inRange(static_cast<long long>(whole))) return static_cast<int>(whole);
    }
    for (const char* field : {"date", "Date"})
        if (record.contains(field))
            if (auto year = textYear(record[field])) return *year;
    for (const char* field : {"CreateDate", "CreatedAt"})
        if (record.contains(field))
            if (auto year = momentYear(record[field])) return *year;
    return 0;
}

Json BooksStore::mergedRecord(JsonView base, JsonView kept, JsonView fresh) {
    Json record = fresh.toJson();
    for (auto it = base.begin(); it != base.end(); ++it)
        if (!kept.contains(it.key())) record.erase(std::string(it.key()));
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (!(base.contains(it.key()) && base[it.key()] == it.value()))
            record[std::string(it.key())] = it.value().toJson();
    return record;
}

std::optional<QString> BooksStore::recordIdOf(JsonView value) {
    if (!value.is_object()) return std::nullopt;
    JsonView tag = value["Tag"];
    if (!value.contains("Tag")) tag = value["voucherTag"];
    if (!tag.is_string() || tag.text().empty()) return std::nullopt;
    const std::string_view text = tag.text();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QCoro::Task<BooksStore*> BooksStore::open(QString section, std::shared_ptr<SliceBackend> backend) {
    auto* store = new BooksStore(section, backend);
    QPointer<BooksStore> guard(store);
    SectionSlices books;
    try {
        // Assigned, not passed as an argument: gcc 12 loses temporaries of a
        // co_await inside a call.
        books = co_await backend->loadCompact(section);
    } catch (...) {
        delete store;
        throw;
    }
    const std::vector<std::string> unsliced = co_await store->adopt(std::move(books));
    if (!guard) co_return nullptr;
    // Older books kept a yearly list in one slice: rewrite it by year.
    for (const std::string& key : unsliced) {
        const JsonHold current = store->hold(qs(key));
        // Its outcome is the store's to report and retry, like any write.
        if (current.holdsValue()) co_await store->takeValue(qs(key), current);
        if (!guard) co_return nullptr;
    }
    co_return store;
}

const Json* BooksStore::read(const QString& key) const {
    const std::string k = utf8(key);
    const auto* value = m_values.find(k);
    if (!value) return nullptr;
    if (const Json* tree = value->tree()) return tree;
    auto& made = m_trees[k];
    if (!made.second || !made.first.sameValue(*value)) {
        made = {value->weak(), std::make_shared<const Json>(value->toJson())};
        ++treesMade;
    }
    return made.second.get();
}

std::shared_ptr<const Json> BooksStore::value(const QString& key) const {
    const auto* value = m_values.find(utf8(key));
    if (!value) return nullptr;
    if (std::shared_ptr<const Json> tree = value->sharedTree()) return tree;
    ++treesMade;
    return std::make_shared<const Json>(value->toJson());
}

bool BooksStore::compacted(const QString& key, const JsonHold& was, JsonHold now) {
    const std::string k = utf8(key);
    const auto* current = m_values.find(k);
    if (!current || !current->sameValue(was) || !was.tree()) return false;
    m_values.set(k, std::move(now));
    m_trees[k] = {m_values.find(k)->weak(), was.sharedTree()};
    // The record texts remember the tree: the next write writes every record
    // out of the compact list instead, which is cheap.
    if (auto cached = m_itemTexts.find(k); cached != m_itemTexts.end()) {
        releaseInBackground(std::move(cached->second));
        m_itemTexts.erase(cached);
    }
    return true;
}

void BooksStore::setValue(const std::string& key, JsonHold value) {
    m_values.set(key, std::move(value));
    m_trees.erase(key);
}

void BooksStore::removeValue(const std::string& key) {
    m_values.remove(key);
    m_trees.erase(key);
}

JsonHold BooksStore::hold(const QString& key) const {
    const auto* value = m_values.find(utf8(key));
    return value ? *value : JsonHold();
}

QStringList BooksStore::keys() const {
    QStringList out;
    for (const auto& [key, value] : m_values)
        out << qs(key);
    return out;
}

bool BooksStore::hasUnsaved() const {
    return std::any_of(m_sliceTexts.begin(), m_sliceTexts.end(), [this](const auto& entry) {
        return *entry.second == unsavedMarker && !m_keptSlices.count(entry.first);
    });
}

bool BooksStore::holdsUnsent() const {
    return std::any_of(m_sliceTexts.begin(), m_sliceTexts.end(),
                       [](const auto& entry) { return *entry.second == unsavedMarker; });
}

bool BooksStore::waitingToStore() const {
    return std::any_of(m_sliceTexts.begin(), m_sliceTexts.end(), [this](const auto& entry) {
        return *entry.second == unsavedMarker && !m_conflicted.count(entry.first);
    });
}

bool BooksStore::keyUnsaved(const QString& key) const {
    const std::string k = utf8(key);
    for (auto it = m_sliceTexts.lower_bound({k, INT_MIN});
         it != m_sliceTexts.end() && it->first.first == k; ++it)
        if (*it->second == unsavedMarker) return true;
    return false;
}

void BooksStore::markUnsaved(const std::vector<SliceKey>& slices) {
    for (const SliceKey& slice : slices)
        m_sliceTexts[{utf8(slice.key), slice.year}] = unsavedText;
}

void BooksStore::suspend() {
    if (m_retired) return;
    m_suspended = true;
    m_retryTimer.stop();
    // What is under way now may land after the successor has read the books.
    for (const auto& [key, count] : m_inFlight)
        if (count > 0) m_handOver.insert(key);
}

void BooksStore::resume() {
    if (!m_suspended || m_retired) return;
    m_suspended = false;
    // The offline copy takes no write: sent there, a held write would be
    // refused and forgotten. It waits for the next successor.
    if (m_backend->kind() == SliceBackend::Kind::mirror) return;
    m_handOver.clear();
    // Bases kept for a successor that never came: those of stored keys go.
    std::vector<std::string> based;
    for (const auto& [key, base] : m_bases) based.push_back(key);
    for (const std::string& key : based) forgetBaseIfStored(key);
    if (holdsUnsent()) save();
}

QCoro::Task<void> BooksStore::handOverTo(BooksStore* successor) {
    if (m_retired || !successor || successor == this) co_return;
    m_retired = true;
    m_suspended = false;
    m_retryTimer.stop();
    std::set<std::string> keys = m_handOver;
    for (const auto& [slice, text] : m_sliceTexts)
        if (*text == unsavedMarker && !m_conflicted.count(slice)) keys.insert(slice.first);
    // A write under way that the server then refused as a conflict was told
    // to the user as not saved: it is not sent again through the successor.
    for (const auto& slice : m_conflicted)
        keys.erase(slice.first);
    m_handOver.clear();
    // Taken now: this store may go while the successor writes.
    struct HandedOver {
        QString key;
        JsonHold kept;
        std::optional<JsonHold> base;
    };
    std::vector<HandedOver> values;
    for (const std::string& key : keys) {
        const auto base = m_bases.find(key);
        values.push_back({qs(key), hold(qs(key)),
                          base == m_bases.end() ? std::nullopt : std::optional<JsonHold>(base->second)});
    }
    m_bases.clear();
    QPointer<BooksStore> next(successor);
    for (HandedOver& handed : values) {
        if (!next) co_return;
        const QString& key = handed.key;
        JsonHold kept = handed.kept;
        // Written here while the successor read the books: this computer's
        // change is made to what it read, which may hold another computer's
        // new records, instead of the whole value as this store knew it.
        bool rebased = false;
        if (handed.base && kept.holdsValue()) {
            std::optional<JsonHold> merged = co_await next->reapplied(utf8(key), *handed.base, kept);
            if (!next) co_return;
            if (merged) {
                kept = std::move(*merged);
                rebased = true;
            }
        }
        if (next->m_backend->kind() == SliceBackend::Kind::mirror) {
            // Opened again on the offline copy, which refuses every write:
            // the successor shows what it is given and holds it for the next
            // writable books.
            next->holdHandedOver(utf8(key), kept, rebased);
            continue;
        }
        if (kept.holdsValue()) {
            co_await next->takeValue(key, kept);
        } else if (next->m_values.find(utf8(key))) {
            // Removed here, not stored yet: the successor removes it too.
            next->removeValue(utf8(key));
            std::vector<std::string> one(1, utf8(key));
            co_await next->persist(std::move(one));
        }
    }
}

QCoro::Task<std::optional<JsonHold>> BooksStore::reapplied(std::string key, JsonHold base, JsonHold kept) {
    QPointer<BooksStore> self(this);
    // A long list is compared on the pool; if the value here changed
    // meanwhile, the change is made to the new one.
    for (int attempt = 0;; ++attempt) {
        const JsonHold fresh = hold(qs(key));
        if (attempt == 3 || !(looksLarge(kept) || looksLarge(fresh)))
            co_return reappliedValue(base, kept, fresh);
        std::function<std::optional<JsonHold>()> work = [base, kept, fresh] {
            return reappliedValue(base, kept, fresh);
        };
        std::optional<JsonHold> merged = co_await runInBackground<std::optional<JsonHold>>(std::move(work));
        if (!self) co_return std::nullopt;
        if (hold(qs(key)).sameValue(fresh)) co_return merged;
    }
}

void BooksStore::forgetBaseIfStored(const std::string& key) {
    // A store that hands over keeps it: its successor may have read the books
    // before this write landed.
    if (m_suspended || m_retired || m_inFlight.count(key) || keyUnsaved(qs(key))) return;
    m_bases.erase(key);
}

void BooksStore::holdHandedOver(const std::string& key, JsonHold value, bool rebased) {
    JsonHold replaced;
    if (auto* old = m_values.find(key)) replaced = *old;
    // Its own successor makes the same change to what that one reads.
    if (rebased && !m_bases.count(key) && !m_handOver.count(key)) m_bases.emplace(key, replaced);
    if (value.holdsValue())
        setValue(key, std::move(value));
    else if (replaced.holdsValue())
        removeValue(key);
    releaseInBackground(std::move(replaced));
    // Any slice of the key marked unsaved makes the next hand-over take it.
    bool marked = false;
    for (auto it = m_sliceTexts.lower_bound({key, INT_MIN}); it != m_sliceTexts.end() && it->first.first == key;
         ++it) {
        it->second = unsavedText;
        marked = true;
    }
    if (!marked) m_sliceTexts[{key, 0}] = unsavedText;
    m_handOver.insert(key);
}

std::optional<std::string> BooksStore::sliceText(const SliceKey& slice) const {
    auto found = m_sliceTexts.find({utf8(slice.key), slice.year});
    if (found == m_sliceTexts.end()) return std::nullopt;
    return *found->second;
}

QCoro::Task<WriteOutcome> BooksStore::write(QString key, Json value) {
    // The server's jsonb holds no U+0000: such a record would be refused there
    // on every try and keep the books from opening.
    if (key.contains(QChar(u'\0')) || valueHoldsNulCharacter(value)) co_return WriteOutcome::refused(nulText());
    WriteOutcome outcome =
        co_await takeValue(std::move(key), JsonHold(std::make_shared<const Json>(std::move(value))));
    co_return outcome;
}

QCoro::Task<WriteOutcome> BooksStore::writeHold(QString key, JsonHold value) {
    if (!value.holdsValue()) {
        WriteOutcome outcome = co_await write(std::move(key), Json());
        co_return outcome;
    }
    if (const Json* tree = value.tree()) {
        if (key.contains(QChar(u'\0')) || valueHoldsNulCharacter(*tree))
            co_return WriteOutcome::refused(nulText());
    } else {
        // Chunks shared with the list kept now were checked when it came.
        const auto* current = m_values.find(utf8(key));
        if (key.contains(QChar(u'\0')) || value.tape()->holdsNulCharacter(current ? current->tape() : nullptr))
            co_return WriteOutcome::refused(nulText());
    }
    WriteOutcome outcome = co_await takeValue(std::move(key), std::move(value));
    co_return outcome;
}

QCoro::Task<WriteOutcome> BooksStore::takeValue(QString key, JsonHold value) {
    const bool serverSide = m_backend->kind() != SliceBackend::Kind::files;
    if (serverSide && m_backend->readOnly() && !m_retired && onMovedOn && onMovedOn(*this)) {
        // Held like a write during a reopen: the successor stores it.
        suspend();
    } else if (serverSide && m_backend->readOnly()) {
        if (onReadOnlyWrite) onReadOnlyWrite(m_section, key);
        co_return WriteOutcome::refused(WriteOutcome::readOnlyText());
    }
    // Its successor holds the books now; a late caller must not split them.
    if (m_retired) co_return WriteOutcome::refused(WriteOutcome::closedText());
    const std::string k = utf8(key);
    JsonHold replaced;
    if (auto* old = m_values.find(k)) replaced = *old;
    // The first write of a key not stored yet remembers what the key held:
    // handed over to a successor that read the books again (with another
    // computer's records, maybe with this write already in), the change is
    // told from it and made to what was read.
    if (!m_bases.count(k) && !m_inFlight.count(k) && !keyUnsaved(key)) m_bases.emplace(k, replaced);
    if (groupOpen() && m_backend->kind() == SliceBackend::Kind::files) keepForGroup(k, replaced, true);
    setValue(k, std::move(value));
    releaseInBackground(std::move(replaced));
    std::vector<std::string> keys(1, k); // gcc 12 cannot take a braced list in a coroutine here
    WriteOutcome outcome = co_await persist(std::move(keys));
    co_return outcome;
}

QCoro::Task<WriteOutcome> BooksStore::save() {
    std::vector<std::string> keys;
    std::set<std::string> seen;
    for (const auto& [key, value] : m_values)
        if (seen.insert(key).second) keys.push_back(key);
    for (const auto& [slice, text] : m_sliceTexts)
        if (seen.insert(slice.first).second) keys.push_back(slice.first);
    // What is sent again (a retry, a flush) was told when it was written.
    WriteOutcome outcome = co_await persist(std::move(keys), false);
    co_return outcome;
}

QCoro::Task<WriteOutcome> BooksStore::persist(std::vector<std::string> keys, bool tellKept) {
    QPointer<BooksStore> self(this);
    const std::shared_ptr<Completion> before = m_persistTail;
    const auto mine = std::make_shared<Completion>();
    m_persistTail = mine;
    struct Settled {
        std::shared_ptr<Completion> turn;
        ~Settled() { turn->finish(); }
    } settled{mine};
    if (before && !before->done()) co_await Completion::wait(before);
    if (!self) co_return WriteOutcome::refused(WriteOutcome::closedText());

    std::vector<EncodeJob> jobs(keys.size());
    // A value goes to a worker when its text was large last time or, never
    // encoded yet, looks large: judged by bytes, not records (50 products
    // can be 60 MB).
    bool heavy = false;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::size_t lastBytes = 0;
        for (auto it = m_sliceTexts.lower_bound({keys[i], INT_MIN});
             it != m_sliceTexts.end() && it->first.first == keys[i]; ++it) {
            jobs[i].previous[it->first.second] = it->second;
            lastBytes += it->second->size();
        }
        if (const auto* value = m_values.find(keys[i])) {
            jobs[i].value = *value;
            jobs[i].yearly = isYearlyKey(m_section, qs(keys[i]));
            if (auto cached = m_itemTexts.find(keys[i]); cached != m_itemTexts.end())
                jobs[i].items = cached->second;
            heavy = heavy || lastBytes >= kBackgroundBytes || looksLarge(*value);
        }
    }
    const std::size_t encodes = std::count_if(jobs.begin(), jobs.end(),
                                              [](const EncodeJob& job) { return job.value.holdsValue(); });
    // The jobs move into the work so that nothing of the old values stays
    // on this thread to be freed here.
    std::function<std::vector<Encoded>()> work = [jobs = std::move(jobs)] {
        std::vector<Encoded> out;
        for (const EncodeJob& job : jobs)
            out.push_back(job.value.holdsValue() ? encodeSlices(job) : Encoded{});
        return out;
    };
    std::vector<Encoded> encoded;
    try {
        // No co_await inside a conditional expression: gcc 12 destroys its
        // temporaries too early there.
        if (heavy) {
            encoded = co_await runInBackground<std::vector<Encoded>>(std::move(work));
        } else {
            encoded = work();
            encodedOnCallingThread += int(encodes);
        }
    } catch (...) {
        // A value that cannot be written as JSON (text that is not UTF-8).
        const std::exception_ptr failure = std::current_exception();
        if (onSaveResult) onSaveResult(failure);
        co_return WriteOutcome::unsaved(userFailureText(failure), false);
    }
    work = nullptr;
    if (!self) co_return WriteOutcome::refused(WriteOutcome::closedText());

    // Inside a group, writes on local files wait for the group's end.
    const std::shared_ptr<WriteGroup> group = openGroup();
    const bool holding = group && m_backend->kind() == SliceBackend::Kind::files && !m_suspended && !m_retired;
    SliceMap changes;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        if (holding) {
            const auto* current = m_values.find(key);
            keepForGroup(key, current ? *current : JsonHold(), false);
            takeTextsForGroup(*group, key);
        }
        const std::shared_ptr<const ItemTexts> itemTexts = encoded[i].items;
        auto cached = m_itemTexts.find(key);
        std::shared_ptr<const ItemTexts> replaced;
        if (cached != m_itemTexts.end()) replaced = std::move(cached->second);
        // Texts of a tree made compact meanwhile would only keep the tree.
        const auto* now = m_values.find(key);
        const bool stale = itemTexts && now && now->tape() && itemTexts->value.tree();
        if (encoded[i].items && !stale)
            m_itemTexts[key] = std::move(encoded[i].items);
        else if (cached != m_itemTexts.end())
            m_itemTexts.erase(cached);
        releaseInBackground(std::move(replaced));
        std::set<int> years;
        for (EncodedSlice& slice : encoded[i].slices) {
            years.insert(slice.year);
            if (!slice.changed) continue;
            // Remembered before the backend has written anything, so a second
            // write of the same slice meanwhile sends nothing.
            m_sliceTexts[{key, slice.year}] = slice.text;
            std::shared_ptr<SliceRecords> records;
            if (itemTexts) {
                records = freedInBackground(new SliceRecords);
                records->list = itemTexts->value;
                records->texts = std::shared_ptr<const RecordTexts>(itemTexts, &itemTexts->texts);
                records->items = std::move(slice.items);
            }
            changes.push_back(
                {SliceKey{qs(key), slice.year}, std::nullopt, std::move(slice.text), std::move(records)});
        }
        for (auto it = m_sliceTexts.lower_bound({key, INT_MIN});
             it != m_sliceTexts.end() && it->first.first == key;) {
            if (years.count(it->first.second)) {
                ++it;
                continue;
            }
            changes.push_back({SliceKey{qs(key), it->first.second}, std::nullopt, nullptr});
            it = m_sliceTexts.erase(it);
        }
    }
    settled.turn->finish();
    if (changes.empty()) {
        for (const std::string& key : keys) forgetBaseIfStored(key);
        co_return WriteOutcome::stored();
    }

    std::vector<SliceKey> written;
    written.reserve(changes.size());
    for (const SliceChange& change : changes)
        written.push_back(change.slice);

    if (holding) {
        holdForGroup(*group, std::move(changes));
        co_return WriteOutcome::queued();
    }
    if (m_suspended || m_retired) {
        // The same books are being opened again: kept for the successor.
        markUnsaved(written);
        for (const SliceKey& slice : written) m_handOver.insert(utf8(slice.key));
        co_return WriteOutcome::unsaved(WriteOutcome::reopeningText(), true);
    }
    std::vector<std::string> sending;
    for (const SliceKey& slice : written) {
        const std::string key = utf8(slice.key);
        if (std::find(sending.begin(), sending.end(), key) == sending.end()) sending.push_back(key);
    }
    for (const std::string& key : sending) ++m_inFlight[key];

    auto send = [](QPointer<BooksStore> self, std::shared_ptr<SliceBackend> backend, QString section,
                   SliceMap changes, std::vector<SliceKey> written, std::vector<std::string> sending,
                   bool tellKept) -> QCoro::Task<WriteOutcome> {
        WriteOutcome outcome;
        try {
            co_await backend->writeSlices(section, std::move(changes));
            if (self)
                for (const SliceKey& slice : written) {
                    self->m_conflicted.erase({utf8(slice.key), slice.year});
                    self->m_keptSlices.erase({utf8(slice.key), slice.year});
                }
            if (onSaveResult) onSaveResult(nullptr);
        } catch (const BooksClosed&) {
            // Books closed for good drop the write; books moving to another
            // backend keep it for that one.
            if (self && onClosedWrite && onClosedWrite(*self)) {
                self->markUnsaved(written);
                outcome = WriteOutcome::unsaved(WriteOutcome::reopeningText(), true);
            } else {
                outcome = WriteOutcome::refused(WriteOutcome::closedText());
            }
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            bool conflict = false;
            bool moved = false;
            try {
                std::rethrow_exception(failure);
            } catch (const ReadsMoved&) {
                // The writer reads again and decides anew; nothing to tell.
                conflict = moved = true;
            } catch (const BooksConflict&) {
                conflict = true;
            } catch (...) {
            }
            // Kept in the server's outbox, the change is the outbox's to send:
            // the page that made it is done with it. The store still sends it
            // again itself, in case the server returns before the books are
            // opened again.
            const bool kept =
                !conflict && std::all_of(written.begin(), written.end(), [&](const SliceKey& slice) {
                    return backend->keepsUnsent(section, slice);
                });
            if (self) {
                self->markUnsaved(written);
                for (const SliceKey& slice : written) {
                    if (conflict)
                        self->m_conflicted.insert({utf8(slice.key), slice.year});
                    else
                        self->m_conflicted.erase({utf8(slice.key), slice.year});
                    if (kept)
                        self->m_keptSlices.insert({utf8(slice.key), slice.year});
                    else
                        self->m_keptSlices.erase({utf8(slice.key), slice.year});
                }
            }
            if (onSaveResult && !kept && !moved) onSaveResult(failure);
            // A retry of what was kept already is not news.
            if (kept && tellKept && onKept) onKept();
            // A conflict needs the user; anything else is tried again until
            // it works. A store that handed its books on leaves the retry to
            // its successor.
            if (self && !conflict && !self->m_retired && !self->m_suspended) self->scheduleRetry();
            if (self && !conflict && (self->m_retired || self->m_suspended))
                for (const SliceKey& slice : written)
                    self->m_handOver.insert(utf8(slice.key));
            outcome = kept ? WriteOutcome::keptOffline()
                           : WriteOutcome::unsaved(userFailureText(failure), !conflict);
        }
        if (self) {
            for (const std::string& key : sending)
                if (--self->m_inFlight[key] <= 0) {
                    self->m_inFlight.erase(key);
                    self->forgetBaseIfStored(key);
                }
            if (outcome.isStored() && !self->waitingToStore()) Q_EMIT self->settled();
        }
        co_return outcome;
    };
    // On the server the queue commits the change later; the outcome follows
    // the commit, and nothing else waits for it. Inside a group of writes the
    // commit comes only after the group: the caller must not wait for it.
    if (m_backend->holdsCommits()) {
        if (group) group->queued.emplace_back(QPointer<BooksStore>(this), written);
        send(self, m_backend, m_section, std::move(changes), std::move(written), std::move(sending), false);
        co_return WriteOutcome::queued();
    }
    WriteOutcome outcome = co_await send(self, m_backend, m_section, std::move(changes), std::move(written),
                                         std::move(sending), tellKept);
    co_return outcome;
}

std::shared_ptr<BooksStore::WriteGroup> BooksStore::openGroup() {
    return currentGroup();
}

std::shared_ptr<BooksStore::WriteGroup>& BooksStore::currentGroup() {
    static std::shared_ptr<WriteGroup> group;
    return group;
}

bool BooksStore::groupOpen() {
    return currentGroup() != nullptr;
}

namespace {
std::vector<std::shared_ptr<Completion>>& groupEndWaiters() {
    static std::vector<std::shared_ptr<Completion>> waiters;
    return waiters;
}
// Groups whose writes are being committed, no longer open.
int groupsCommitting = 0;
} // namespace

QCoro::Task<void> BooksStore::groupsEnded(int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while ((groupOpen() || groupsCommitting > 0) && clock.elapsed() < limitMs) {
        auto turn = std::make_shared<Completion>();
        groupEndWaiters().push_back(turn);
        QTimer::singleShot(int(std::max<qint64>(1, limitMs - clock.elapsed())), [turn] { turn->finish(); });
        co_await Completion::wait(turn);
    }
}

BooksStore::GroupTicket BooksStore::joinGroup() {
    std::shared_ptr<WriteGroup>& group = currentGroup();
    const bool first = !group;
    if (!group) group = std::make_shared<WriteGroup>();
    ++group->open;
    return GroupTicket{group, first};
}

QCoro::Task<bool> BooksStore::leaveGroup(GroupTicket ticket) {
    const std::shared_ptr<WriteGroup> group = ticket.group;
    if (!group) co_return false;
    if (--group->open == 0) {
        if (currentGroup() == group) currentGroup() = nullptr;
        ++groupsCommitting;
        // A section read waiting for the group goes on however it ended.
        struct Ended {
            ~Ended() {
                --groupsCommitting;
                for (const std::shared_ptr<Completion>& waiter : std::exchange(groupEndWaiters(), {}))
                    waiter->finish();
            }
        };
        {
            Ended ended;
            co_await commitGroup(group);
        }
        const std::vector<std::shared_ptr<Completion>> waiters = std::move(group->waiters);
        for (const std::shared_ptr<Completion>& waiter : waiters) waiter->finish();
    } else if (ticket.first) {
        auto mine = std::make_shared<Completion>();
        group->waiters.push_back(mine);
        co_await Completion::wait(mine);
    } else {
        co_return false;
    }
    if (group->failure) throw GroupNotStored(*group->failure, group->failureKept);
    co_return group->keptOffline;
}

void BooksStore::keepForGroup(const std::string& key, JsonHold before, bool fromWrite) {
    const std::shared_ptr<WriteGroup> group = currentGroup();
    if (!group || group->find(this, key)) return;
    WriteGroup::Kept kept;
    kept.store = this;
    kept.key = key;
    kept.value = std::move(before);
    kept.fromWrite = fromWrite;
    group->kept.push_back(std::move(kept));
}

void BooksStore::takeTextsForGroup(WriteGroup& group, const std::string& key) {
    WriteGroup::Kept* kept = group.find(this, key);
    if (!kept || kept->textsTaken) return;
    kept->textsTaken = true;
    for (auto it = m_sliceTexts.lower_bound({key, INT_MIN}); it != m_sliceTexts.end() && it->first.first == key; ++it)
        kept->texts.emplace_back(it->first.second, it->second);
    if (auto cached = m_itemTexts.find(key); cached != m_itemTexts.end()) kept->items = cached->second;
}

void BooksStore::holdForGroup(WriteGroup& group, SliceMap changes) {
    auto held = std::find_if(group.held.begin(), group.held.end(),
                             [this](const WriteGroup::Held& h) { return h.store == this; });
    if (held == group.held.end())
        held = group.held.insert(group.held.end(), WriteGroup::Held{this, m_backend, m_section, {}});
    for (SliceChange& change : changes) {
        // A later change of the same slice replaces the earlier one.
        auto same = std::find_if(held->changes.begin(), held->changes.end(),
                                 [&](const SliceChange& c) { return c.slice == change.slice; });
        if (same != held->changes.end())
            *same = std::move(change);
        else
            held->changes.push_back(std::move(change));
    }
}

QCoro::Task<void> BooksStore::commitGroup(std::shared_ptr<WriteGroup> group) {
    // Local files: one unit per backend.
    std::vector<std::shared_ptr<SliceBackend>> backends;
    for (const WriteGroup::Held& held : group->held)
        if (held.store && std::find(backends.begin(), backends.end(), held.backend) == backends.end())
            backends.push_back(held.backend);
    for (const std::shared_ptr<SliceBackend>& backend : backends) {
        SliceBackend::SectionChanges unit;
        std::vector<QPointer<BooksStore>> stores;
        for (WriteGroup::Held& held : group->held) {
            if (!held.store || held.backend != backend) continue;
            stores.push_back(held.store);
            unit.emplace_back(held.section, std::move(held.changes));
        }
        std::exception_ptr failure;
        try {
            co_await backend->writeGroup(std::move(unit));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            for (const QPointer<BooksStore>& store : stores)
                if (store && !store->waitingToStore()) Q_EMIT store->settled();
            if (onSaveResult) onSaveResult(nullptr);
            continue;
        }
        if (!group->failure) group->failure = userFailureText(failure);
        if (onSaveResult) onSaveResult(failure);
        // Taken back: the books hold none of the group, and neither does memory.
        std::map<BooksStore*, QStringList> takenBack;
        for (WriteGroup::Kept& kept : group->kept) {
            BooksStore* store = kept.store.data();
            if (!store || !kept.textsTaken || std::find(stores.begin(), stores.end(), kept.store) == stores.end())
                continue;
            if (kept.value.holdsValue())
                store->setValue(kept.key, kept.value);
            else
                store->removeValue(kept.key);
            for (auto it = store->m_sliceTexts.lower_bound({kept.key, INT_MIN});
                 it != store->m_sliceTexts.end() && it->first.first == kept.key;)
                it = store->m_sliceTexts.erase(it);
            for (const auto& [year, text] : kept.texts) store->m_sliceTexts[{kept.key, year}] = text;
            if (kept.items)
                store->m_itemTexts[kept.key] = kept.items;
            else
                store->m_itemTexts.erase(kept.key);
            takenBack[store] << qs(kept.key);
            store->m_bases.erase(kept.key);
            if (!kept.fromWrite) {
                // A change made before the group (a retry it carried): it
                // stays in memory and is sent again by itself.
                std::vector<SliceKey> slices;
                for (const auto& [year, text] : kept.texts) slices.push_back(SliceKey{qs(kept.key), year});
                if (slices.empty()) slices.push_back(SliceKey{qs(kept.key), 0});
                store->markUnsaved(slices);
                store->scheduleRetry();
            }
        }
        for (const QPointer<BooksStore>& store : stores)
            if (store && takenBack.count(store.data())) Q_EMIT store->takenBack(takenBack[store.data()]);
    }

    // The server: the group is stored once its commit went through.
    if (!group->queued.empty()) {
        std::vector<std::shared_ptr<SliceBackend>> servers;
        for (const auto& [store, slices] : group->queued)
            if (store && std::find(servers.begin(), servers.end(), store->m_backend) == servers.end())
                servers.push_back(store->m_backend);
        std::optional<QString> flushFailure;
        bool conflict = false;
        for (const std::shared_ptr<SliceBackend>& server : servers) {
            try {
                co_await server->flush();
            } catch (const BooksConflict&) {
                conflict = true;
                if (!flushFailure) flushFailure = userFailureText(std::current_exception());
            } catch (...) {
                if (!flushFailure) flushFailure = userFailureText(std::current_exception());
            }
        }
        // The whole group in the outbox: kept for the server, not failed. A
        // conflict waits for the user instead.
        bool allKept = !conflict, anyKept = false;
        for (const auto& [store, slices] : group->queued) {
            if (!store) continue;
            for (const SliceKey& slice : slices) {
                const bool kept = store->m_backend->keepsUnsent(store->m_section, slice) &&
                                  !store->m_conflicted.count({utf8(slice.key), slice.year});
                anyKept = anyKept || kept;
                allKept = allKept && kept;
            }
        }
        if (anyKept && allKept) {
            group->keptOffline = true;
            if (onKept) onKept();
        } else if (flushFailure && !group->failure) {
            group->failure = *flushFailure;
            group->failureKept = true;
        }
        for (const auto& [store, slices] : group->queued) {
            if (!store || group->failure || group->keptOffline) continue;
            for (const SliceKey& slice : slices)
                if (store->sliceText(slice) == unsavedMarker) {
                    group->failure = QStringLiteral("تغییرها در دفتر ذخیره نشد؛ دوباره فرستاده می‌شوند.");
                    group->failureKept = true;
                    break;
                }
        }
    }
    // What was kept for taking the group back is often the last hold on a
    // year's list: freed on the pool, not on the window's thread.
    for (WriteGroup::Kept& kept : group->kept) {
        releaseInBackground(std::move(kept.value));
        releaseInBackground(std::move(kept.items));
    }
}

QCoro::Task<void> BooksStore::rebind(std::shared_ptr<SliceBackend> backend) {
    m_backend = std::move(backend);
    co_await save();
}

void BooksStore::scheduleRetry() {
    if (!m_retryTimer.isActive()) m_retryTimer.start(retryDelayMs);
}

QCoro::Task<void> BooksStore::replaceAll(SectionSlices books) {
    co_await m_backend->eraseSection(m_section);
    m_values.clear();
    m_trees.clear();
    m_sliceTexts.clear();
    SliceMap all;
    for (const auto& [key, years] : books)
        for (const auto& [year, slice] : years)
            all.push_back({SliceKey{qs(key), year}, slice.tape ? std::nullopt : std::optional<Json>(slice.value),
                           slice.text});
    if (!all.empty()) co_await m_backend->writeSlices(m_section, std::move(all));
    co_await adopt(std::move(books));
}

QCoro::Task<void> BooksStore::erase() {
    m_values.clear();
    m_trees.clear();
    m_sliceTexts.clear();
    co_await m_backend->eraseSection(m_section);
}

BooksStore::Adopted BooksStore::prepare(const QString& section, SectionSlices books, bool onCallingThread) {
    Adopted adopted;
    for (auto& [key, years] : books) {
        std::size_t bytes = 0;
        bool compact = false;
        for (auto& [year, slice] : years) {
            // A backend that keeps no text (the server's) leaves it to us.
            if (!slice.text) {
                slice.text = std::make_shared<const std::string>(slice.value.dump());
                if (onCallingThread) ++encodedOnCallingThread;
            }
            adopted.texts[{key, year}] = slice.text;
            bytes += slice.text->size();
            compact = compact || slice.tape != nullptr;
        }
        // A long list is kept compact whichever backend read it.
        compact = compact || bytes >= kCompactBytes;
        if (isYearlyKey(section, qs(key))) {
            if (auto zero = years.find(0); zero != years.end()) {
                const StoredSlice& slice = zero->second;
                const JsonView list = slice.tape ? slice.tape->view() : JsonView(slice.value);
                if (list.is_array() && std::any_of(list.begin(), list.end(),
                                                   [](JsonView item) { return yearOfRecord(item) != 0; }))
                    adopted.unsliced.push_back(key);
            }
            if (compact) {
                std::shared_ptr<ItemTexts> read;
                if (std::optional<JsonTape> merged = mergeCompact(years, &read)) {
                    JsonHold list(std::make_shared<const JsonTape>(std::move(*merged)));
                    if (read) {
                        read->value = list;
                        adopted.itemTexts[key] = std::move(read);
                    }
                    adopted.values.set(key, std::move(list));
                    continue;
                }
            }
            for (auto& [year, slice] : years)
                if (slice.tape) slice.value = std::exchange(slice.tape, nullptr)->toJson();
            adopted.values.set(key, JsonHold(std::make_shared<const Json>(merge(years))));
        } else if (auto zero = years.find(0); zero != years.end()) {
            StoredSlice& slice = zero->second;
            if (slice.tape)
                adopted.values.set(key, JsonHold(std::move(slice.tape)));
            else if (compact && slice.value.is_array())
                adopted.values.set(key,
                                   JsonHold(std::make_shared<const JsonTape>(JsonParsing::parseTape(*slice.text))));
            else
                adopted.values.set(key, JsonHold(std::make_shared<const Json>(std::move(slice.value))));
        }
    }
    return adopted;
}

QCoro::Task<std::vector<std::string>> BooksStore::adopt(SectionSlices books) {
    QPointer<BooksStore> self(this);
    // By bytes: the stored text's length where the backend kept it.
    bool large = false;
    for (const auto& [key, years] : books)
        for (const auto& [year, slice] : years)
            large = large || (slice.text ? slice.text->size() >= kBackgroundBytes : looksLarge(slice.value));
    Adopted adopted;
    if (large) {
        auto moved = std::make_shared<SectionSlices>(std::move(books));
        std::function<Adopted()> work = [section = m_section, moved] {
            return prepare(section, std::move(*moved), false);
        };
        adopted = co_await runInBackground<Adopted>(std::move(work));
    } else {
        adopted = prepare(m_section, std::move(books), true);
    }
    if (!self) co_return std::vector<std::string>();
    m_values = std::move(adopted.values);
    m_trees.clear();
    m_sliceTexts = std::move(adopted.texts);
    for (auto& [key, texts] : adopted.itemTexts) {
        if (auto cached = m_itemTexts.find(key); cached != m_itemTexts.end())
            releaseInBackground(std::move(cached->second));
        m_itemTexts[key] = std::move(texts);
    }
    std::vector<std::string> unsliced = std::move(adopted.unsliced);
    co_return unsliced;
}

namespace {
// The "Tag" text of a record, or nothing.
const std::string* tagOf(const Json& item) {
    if (!item.is_object()) return nullptr;
    const auto tag = item.find("Tag");
    return tag != item.end() && tag->is_string() ? &tag->get_ref<const std::string&>() : nullptr;
}
} // namespace

std::optional<JsonTape> BooksStore::mergeCompact(std::map<int, StoredSlice>& slices,
                                                 std::shared_ptr<ItemTexts>* read) {
    // Year 0 first, then ascending, as merge().
    std::vector<JsonTape> years;
    auto texts = std::make_shared<ItemTexts>();
    bool everyText = true;
    for (auto& [year, slice] : slices) {
        if (slice.tape)
            years.push_back(*slice.tape);
        else if (slice.value.is_array())
            years.push_back(slice.text ? JsonParsing::parseTape(*slice.text) : JsonTape::fromJson(slice.value));
        else
            continue;
        everyText = everyText && slice.text;
        texts->texts.owners.push_back(slice.text);
        texts->unsplit.push_back(years.back().size());
    }
    JsonTape all = JsonTape::joined(years);
    std::unordered_set<std::string_view> tags;
    tags.reserve(all.size());
    for (JsonView record : all) {
        const JsonView tag = record["Tag"];
        if (tag.is_string() && !tags.insert(tag.text()).second) return std::nullopt;
    }
    for (auto& [year, slice] : slices) {
        slice.tape.reset();
        slice.value = Json();
    }
    if (read && everyText) *read = std::move(texts);
    return all;
}

Json BooksStore::merge(std::map<int, StoredSlice>& slices) {
    // Year 0 first, then ascending: std::map's own order. Records move out
    // of the slices: nothing is copied.
    std::vector<Json*> items;
    for (auto& [year, slice] : slices)
        if (slice.value.is_array())
            for (Json& item : slice.value) items.push_back(&item);
    // Finding the tags touches every record's keys, cold after parsing on
    // other threads: it is done on several threads, the merge on one.
    std::vector<const std::string*> tags(items.size());
    const auto findTags = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) tags[i] = tagOf(*items[i]);
    };
    constexpr std::size_t kTagsPerThread = 4096;
    const std::size_t parts =
        std::max<std::size_t>(1, std::min(partsFor(8), (items.size() + kTagsPerThread - 1) / kTagsPerThread));
    splitOverThreads(items.size(), parts, findTags);

    Json merged = Json::array();
    auto& list = merged.get_ref<Json::array_t&>();
    list.reserve(items.size());
    // The keys are the records' own tag texts, which move with them.
    std::unordered_map<std::string_view, std::size_t> indexOfTag;
    indexOfTag.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!tags[i]) {
            list.push_back(std::move(*items[i]));
            continue;
        }
        const std::string_view tag = *tags[i];
        auto [it, fresh] = indexOfTag.emplace(tag, list.size());
        if (fresh) {
            list.push_back(std::move(*items[i]));
            continue;
        }
        // First place, last content; the key now points into the new record.
        const std::size_t at = it->second;
        indexOfTag.erase(it);
        indexOfTag.emplace(tag, at);
        list[at] = std::move(*items[i]);
    }
    return merged;
}

bool BooksStore::applyPatch(const RowPatches& patches) {
    // One slice's patch on a key's value; nullopt when it cannot apply.
    const auto patched = [this](const Json& current, const SliceKey& slice,
                                const RowPatch& patch) -> std::optional<Json> {
        const std::string key = utf8(slice.key);
        if (patch.kind == QLatin1String("map")) {
            if (isYearlyKey(m_section, slice.key)) return std::nullopt;
            if (!current.is_null() && !current.is_object()) return std::nullopt;
            Json copy = current.is_null() ? Json::object() : current;
            for (const QString& id : patch.gone)
                copy.erase(utf8(id));
            for (const auto& [id, record] : patch.records)
                copy[utf8(id)] = record;
            std::vector<std::pair<double, QString>> order;
            for (const auto& [id, position] : patch.positions)
                order.emplace_back(position, id);
            std::stable_sort(order.begin(), order.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            Json result = Json::object();
            for (const auto& [position, id] : order)
                if (auto it = copy.find(utf8(id)); it != copy.end()) result[utf8(id)] = *it;
            return result;
        }
        if (!current.is_null() && !current.is_array()) return std::nullopt;
        return patchList(current.is_null() ? Json::array() : current, key, slice.year, patch);
    };
    // Each key's patch goes onto the value staged for it so far, or onto
    // `hold` for the first one; false when it cannot apply.
    const auto stage = [&patched](std::map<std::string, Json>& staged, const std::string& key, const JsonHold* hold,
                                  const SliceKey& slice, const RowPatch& patch) {
        const auto so = staged.find(key);
        std::shared_ptr<const Json> tree;
        if (so == staged.end() && hold && hold->holdsValue())
            tree = hold->tree() ? hold->sharedTree() : std::make_shared<const Json>(hold->toJson());
        std::optional<Json> result = patched(so != staged.end() ? so->second : (tree ? *tree : kNull), slice, patch);
        if (!result) return false;
        staged[key] = std::move(*result);
        return true;
    };
    // A key whose write is still on its way: the rows were read before that
    // write is stored, and patched over the value they would put the older
    // records back over this computer's change. They go onto what the write
    // was made from instead, and the change is made to them again, as a
    // hand-over does.
    std::map<std::string, Json> staged, stagedBases;
    for (const auto& [slice, patch] : patches) {
        const std::string key = utf8(slice.key);
        if (!stage(staged, key, m_values.find(key), slice, patch)) return false;
        const auto base = m_bases.find(key);
        if (m_inFlight.count(key) && base != m_bases.end() && !stage(stagedBases, key, &base->second, slice, patch))
            return false;
    }
    std::map<std::string, std::pair<JsonHold, std::optional<JsonHold>>> values; // the value, its new base
    for (auto& [key, value] : staged) {
        const auto read = stagedBases.find(key);
        if (read == stagedBases.end()) {
            values[key] = {JsonHold(std::make_shared<const Json>(std::move(value))), std::nullopt};
            continue;
        }
        const JsonHold fresh(std::make_shared<const Json>(std::move(read->second)));
        const JsonHold* mine = m_values.find(key);
        std::optional<JsonHold> remade =
            mine ? reappliedValue(m_bases.at(key), *mine, fresh) : std::optional<JsonHold>(fresh);
        if (!remade) return false;
        values[key] = {std::move(*remade), fresh};
    }
    for (auto& [key, value] : values) {
        // What a send under way was made from: the rows as read, so that a
        // hand-over tells this computer's change apart still. Without one,
        // the key goes whole.
        if (value.second)
            m_bases[key] = std::move(*value.second);
        else
            m_bases.erase(key);
        setValue(key, std::move(value.first));
    }
    for (const auto& [slice, patch] : patches)
        m_sliceTexts[{utf8(slice.key), slice.year}] = resendText;
    return true;
}

std::optional<Json> BooksStore::patchList(const Json& list, const std::string& key, int year,
                                          const RowPatch& patch) const {
    const bool yearly = isYearlyKey(m_section, qs(key));
    Json kept = Json::array();
    for (const Json& item : list) {
        const std::optional<QString> id = recordIdOf(item);
        if (id && (patch.gone.count(*id) || patch.records.count(*id))) continue;
        kept.push_back(item);
    }
    if (!yearly && year != 0) return std::nullopt;

    auto positionOf = [&](const Json& item) -> std::optional<double> {
        const std::optional<QString> id = recordIdOf(item);
        if (!id) return std::nullopt;
        auto found = patch.positions.find(*id);
        if (found == patch.positions.end()) return std::nullopt;
        return found->second;
    };
    std::vector<std::pair<double, QString>> incoming;
    for (const auto& [id, record] : patch.records) {
        auto found = patch.positions.find(id);
        incoming.emplace_back(found == patch.positions.end() ? 0.0 : found->second, id);
    }
    std::stable_sort(incoming.begin(), incoming.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [sortPosition, id] : incoming) {
        auto position = patch.positions.find(id);
        if (position == patch.positions.end()) return std::nullopt;
        std::size_t index = kept.size();
        std::optional<std::size_t> afterLastKnown;
        bool placed = false;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const std::optional<double> p = positionOf(kept[i]);
            if (!p) continue;
            if (*p > position->second) {
                index = i;
                placed = true;
                break;
            }
            afterLastKnown = i + 1;
        }
        if (!placed) {
            if (afterLastKnown) {
                index = *afterLastKnown;
            } else if (yearly) {
                for (std::size_t i = 0; i < kept.size(); ++i)
                    if (yearOfRecord(kept[i]) > year) {
                        index = i;
                        break;
                    }
            }
        }
        kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(index), patch.records.at(id));
    }
    return kept;
}

#include "moc_BooksStore.cpp"
