#include "container/JsonTape.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <stdexcept>

namespace JsonTapeDetail {

enum Kind : std::uint32_t { kNull, kFalse, kTrue, kInteger, kUnsigned, kReal, kString, kArray, kObject };
constexpr std::uint32_t kNoKey = ~0u;

struct Node {
    std::uint32_t key;  // an object member's interned key, or kNoKey
    std::uint32_t head; // kind in the low 4 bits, length (children, text bytes) above
    std::uint32_t body; // text offset of a scalar, count of nodes under a container
    Kind kind() const { return Kind(head & 15u); }
    std::uint32_t length() const { return head >> 4; }
    bool container() const { return kind() == kArray || kind() == kObject; }
    std::uint32_t under() const { return container() ? body : 0; }
};

struct Keys {
    std::vector<std::string> names;
    std::map<std::string, std::uint32_t, std::less<>> ids;
    std::uint32_t intern(std::string_view name) {
        if (auto it = ids.find(name); it != ids.end()) return it->second;
        const auto id = std::uint32_t(names.size());
        names.emplace_back(name);
        ids.emplace(std::string(name), id);
        return id;
    }
    std::uint32_t find(std::string_view name) const {
        const auto it = ids.find(name);
        return it == ids.end() ? kNoKey : it->second;
    }
};

struct Chunk {
    // The key table the chunk was built with: later tables only add keys,
    // so the ids of an older chunk stay what they were.
    std::shared_ptr<const Keys> keys;
    std::vector<Node> nodes;
    std::string text;
    std::vector<std::uint32_t> records; // node of each record
    std::size_t bytes() const {
        return sizeof(Chunk) + nodes.capacity() * sizeof(Node) + text.capacity() +
               records.capacity() * sizeof(std::uint32_t);
    }
    void seal() {
        nodes.shrink_to_fit();
        text.shrink_to_fit();
        records.shrink_to_fit();
    }
};

// The node of the member with key `id` of the object at `object`, if any:
// siblings are one jump apart.
static std::optional<std::uint32_t> memberNode(const Chunk& chunk, std::uint32_t object, std::uint32_t id) noexcept {
    std::uint32_t at = object + 1;
    for (std::uint32_t n = 0; n < chunk.nodes[object].length(); ++n) {
        const Node& child = chunk.nodes[at];
        if (child.key == id) return at;
        at += 1 + child.under();
    }
    return std::nullopt;
}

} // namespace JsonTapeDetail

using namespace JsonTapeDetail;

namespace {

// nlohmann's dump of a string (UTF-8 kept, control characters escaped).
void escapeInto(std::string_view s, std::string& out) {
    out += '"';
    std::size_t from = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + from, i - from);
        from = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", unsigned(c));
            out += code;
        }
        }
    }
    out.append(s.data() + from, s.size() - from);
    out += '"';
}

Json::value_t valueType(Kind kind) {
    switch (kind) {
    case kNull: return Json::value_t::null;
    case kFalse:
    case kTrue: return Json::value_t::boolean;
    case kInteger: return Json::value_t::number_integer;
    case kUnsigned: return Json::value_t::number_unsigned;
    case kReal: return Json::value_t::number_float;
    case kString: return Json::value_t::string;
    case kArray: return Json::value_t::array;
    case kObject: return Json::value_t::object;
    }
    return Json::value_t::null;
}

template <typename T> T parsedText(std::string_view text) {
    T value{};
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

Json treeOfNode(const Chunk& c, std::uint32_t node);

bool roomIn(const Chunk& chunk) {
    return chunk.records.size() < JsonTape::kRecordsPerChunk && chunk.nodes.size() < JsonTape::kNodesPerChunk;
}

} // namespace

// ---- building chunks from a parser's events -----------------------------------

// Records of the list (depth 1) go to the current chunk; with `list` set a new
// chunk starts after kRecordsPerChunk records or once kNodesPerChunk nodes
// are reached.
class JsonTape::Builder final : public nlohmann::json_sax<Json> {
public:
    Builder(JsonTape* list, const std::shared_ptr<Keys>& keys, Chunk* chunk)
        : m_list(list), m_keys(*keys), m_owner(keys), m_chunk(chunk) {
        if (!list) m_depth = 1; // a single record into `chunk`
    }
    bool null() override { return leaf(kNull, {}); }
    bool boolean(bool v) override { return leaf(v ? kTrue : kFalse, {}); }
    bool number_integer(number_integer_t v) override {
        char text[24];
        const auto end = std::to_chars(text, text + sizeof text, v).ptr;
        return leaf(kInteger, std::string_view(text, std::size_t(end - text)));
    }
    bool number_unsigned(number_unsigned_t v) override {
        char text[24];
        const auto end = std::to_chars(text, text + sizeof text, v).ptr;
        return leaf(kUnsigned, std::string_view(text, std::size_t(end - text)));
    }
    bool number_float(number_float_t, const string_t& text) override { return leaf(kReal, text); }
    bool string(string_t& v) override { return leaf(kString, v); }
    bool binary(binary_t&) override { return false; }
    bool key(string_t& k) override {
        m_key = m_keys.intern(k);
        return true;
    }
    bool start_object(std::size_t) override { return open(kObject); }
    bool start_array(std::size_t) override { return open(kArray); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
    bool notAList() const { return m_notAList; }
    // Records come one by one, each parsed alone, as if inside a list.
    void insideList() { m_depth = 1; }
    void finish() {
        if (m_list && m_chunk) m_chunk->seal();
    }

private:
    bool open(Kind kind) {
        if (m_depth == 0) {
            if (kind != kArray) {
                m_notAList = true;
                return false;
            }
            ++m_depth;
            return true;
        }
        begin();
        m_open.push_back(std::uint32_t(m_chunk->nodes.size()));
        m_chunk->nodes.push_back({takeKey(), std::uint32_t(kind), 0});
        ++m_depth;
        return true;
    }
    bool close() {
        if (--m_depth == 0) return true;
        const std::uint32_t at = m_open.back();
        m_open.pop_back();
        m_chunk->nodes[at].body = std::uint32_t(m_chunk->nodes.size()) - at - 1;
        return true;
    }
    // A new value: a record at depth 1, otherwise one child more of its parent.
    void begin() {
        if (m_depth > 1) {
            m_chunk->nodes[m_open.back()].head += 16;
            return;
        }
        if (m_list && (!m_chunk || !roomIn(*m_chunk))) {
            if (m_chunk) m_chunk->seal();
            auto next = std::make_shared<Chunk>();
            next->keys = m_owner;
            m_chunk = next.get();
            m_list->m_starts.push_back(m_list->m_count);
            m_list->m_chunks.push_back(std::move(next));
        }
        m_chunk->records.push_back(std::uint32_t(m_chunk->nodes.size()));
        if (m_list) ++m_list->m_count;
    }
    bool leaf(Kind kind, std::string_view text) {
        if (m_depth == 0) {
            m_notAList = true;
            return false;
        }
        begin();
        const auto offset = std::uint32_t(m_chunk->text.size());
        m_chunk->text.append(text);
        m_chunk->nodes.push_back({takeKey(), std::uint32_t(kind) | std::uint32_t(text.size() << 4), offset});
        return true;
    }
    std::uint32_t takeKey() { return std::exchange(m_key, kNoKey); }

    JsonTape* m_list;
    Keys& m_keys;
    std::shared_ptr<const Keys> m_owner;
    Chunk* m_chunk;
    int m_depth = 0;
    bool m_notAList = false;
    std::uint32_t m_key = kNoKey;
    std::vector<std::uint32_t> m_open;
};

// ---- the list ------------------------------------------------------------------

JsonTape::JsonTape() : m_keys(std::make_shared<Keys>()) {}

JsonTape JsonTape::parse(std::string_view text) {
    JsonTape list;
    auto keys = std::make_shared<Keys>();
    Builder builder(&list, keys, nullptr);
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
        // The tree parser says what is wrong in its own words.
        const Json tree = Json::parse(text);
        if (builder.notAList()) (void)tree.get_ref<const Json::array_t&>();
        throw std::runtime_error("the list could not be read");
    }
    builder.finish();
    list.m_keys = std::move(keys);
    return list;
}

std::optional<JsonTape> JsonTape::parseRecords(std::string_view text, const std::pair<std::size_t, std::size_t>* first,
                                               const std::pair<std::size_t, std::size_t>* last) {
    JsonTape list;
    auto keys = std::make_shared<Keys>();
    Builder builder(&list, keys, nullptr);
    builder.insideList();
    for (auto record = first; record != last; ++record) {
        const std::string_view one = text.substr(record->first, record->second - record->first);
        if (!Json::sax_parse(one.begin(), one.end(), &builder)) return std::nullopt;
    }
    builder.finish();
    list.m_keys = std::move(keys);
    return list;
}

JsonTape JsonTape::fromJson(const Json& list) { return parse(list.dump()); }

JsonView JsonTape::record(std::size_t index) const noexcept {
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), index);
    const auto chunk = std::size_t(after - m_starts.begin()) - 1;
    const Chunk& c = *m_chunks[chunk];
    return JsonView(&c, c.records[index - m_starts[chunk]]);
}

std::optional<std::size_t> JsonTape::findText(std::string_view key, std::string_view text,
                                              std::size_t from) const noexcept {
    if (from >= m_count) return std::nullopt;
    const Keys* keys = nullptr;
    std::uint32_t id = kNoKey;
    const std::size_t first =
        std::size_t(std::upper_bound(m_starts.begin(), m_starts.end(), from) - m_starts.begin()) - 1;
    for (std::size_t c = first; c < m_chunks.size(); ++c) {
        const Chunk& chunk = *m_chunks[c];
        if (chunk.keys.get() != keys) {
            keys = chunk.keys.get();
            id = keys->find(key);
        }
        if (id == kNoKey) continue;
        for (std::size_t r = c == first ? from - m_starts[c] : 0; r < chunk.records.size(); ++r) {
            if (chunk.nodes[chunk.records[r]].kind() != kObject) continue;
            const std::optional<std::uint32_t> at = memberNode(chunk, chunk.records[r], id);
            if (!at) continue;
            const Node& member = chunk.nodes[*at];
            if (member.kind() != kString || std::string_view(chunk.text.data() + member.body, member.length()) == text)
                return m_starts[c] + r;
        }
    }
    return std::nullopt;
}

JsonView JsonTape::operator[](std::size_t index) const noexcept {
    return index < m_count ? record(index) : JsonView();
}

namespace {
// Copies record `r` of `from` to the end of `to`; keys stay as they are.
void copyRecord(const Chunk& from, std::size_t r, Chunk& to) {
    const std::uint32_t first = from.records[r];
    const std::uint32_t last = first + 1 + from.nodes[first].under();
    to.records.push_back(std::uint32_t(to.nodes.size()));
    for (std::uint32_t n = first; n < last; ++n) {
        Node node = from.nodes[n];
        if (!node.container() && node.length() > 0) {
            const auto offset = std::uint32_t(to.text.size());
            to.text.append(from.text, node.body, node.length());
            node.body = offset;
        }
        to.nodes.push_back(node);
    }
}
} // namespace

template <typename Change> JsonTape JsonTape::remade(std::size_t chunk, Change change) const {
    JsonTape next = *this;
    // Built on the key table of the chunk it replaces, whose records keep
    // their ids; the record may bring new keys.
    const Chunk* old = chunk < m_chunks.size() ? m_chunks[chunk].get() : nullptr;
    auto keys = std::make_shared<Keys>(old && old->keys ? *old->keys : *m_keys);
    auto made = std::make_shared<Chunk>();
    made->keys = keys;
    const auto addRecord = [&](const Json& record) {
        const std::string text = record.dump();
        Builder builder(nullptr, keys, made.get());
        if (!Json::sax_parse(text.begin(), text.end(), &builder)) throw std::runtime_error("record not written");
    };
    change(old, *made, addRecord);
    made->seal();
    if (chunk >= next.m_chunks.size()) {
        next.m_chunks.push_back(std::move(made));
    } else if (made->records.empty()) {
        next.m_chunks.erase(next.m_chunks.begin() + std::ptrdiff_t(chunk));
    } else {
        next.m_chunks[chunk] = std::move(made);
    }
    next.m_starts.clear();
    next.m_count = 0;
    for (const auto& c : next.m_chunks) {
        next.m_starts.push_back(next.m_count);
        next.m_count += c->records.size();
    }
    next.m_keys = std::move(keys);
    return next;
}

JsonTape JsonTape::replaced(std::size_t index, const Json& record) const {
    if (index >= m_count) throw std::out_of_range("no such record");
    const auto chunk = std::size_t(std::upper_bound(m_starts.begin(), m_starts.end(), index) - m_starts.begin()) - 1;
    const std::size_t at = index - m_starts[chunk];
    return remade(chunk, [&](const Chunk* old, Chunk& made, const auto& add) {
        for (std::size_t r = 0; r < old->records.size(); ++r)
            if (r == at)
                add(record);
            else
                copyRecord(*old, r, made);
    });
}

JsonTape JsonTape::appended(const Json& record) const {
    const bool roomInLast = !m_chunks.empty() && roomIn(*m_chunks.back());
    const std::size_t chunk = roomInLast ? m_chunks.size() - 1 : m_chunks.size();
    return remade(chunk, [&](const Chunk* old, Chunk& made, const auto& add) {
        if (old)
            for (std::size_t r = 0; r < old->records.size(); ++r) copyRecord(*old, r, made);
        add(record);
    });
}

JsonTape JsonTape::erased(std::size_t index) const {
    if (index >= m_count) throw std::out_of_range("no such record");
    const auto chunk = std::size_t(std::upper_bound(m_starts.begin(), m_starts.end(), index) - m_starts.begin()) - 1;
    const std::size_t at = index - m_starts[chunk];
    return remade(chunk, [&](const Chunk* old, Chunk& made, const auto&) {
        for (std::size_t r = 0; r < old->records.size(); ++r)
            if (r != at) copyRecord(*old, r, made);
    });
}

JsonTape JsonTape::joined(const std::vector<JsonTape>& lists) {
    JsonTape all;
    for (const JsonTape& list : lists) {
        for (std::size_t c = 0; c < list.m_chunks.size(); ++c) {
            all.m_starts.push_back(all.m_count);
            all.m_chunks.push_back(list.m_chunks[c]);
            all.m_count += list.m_chunks[c]->records.size();
        }
        if (!list.m_chunks.empty()) all.m_keys = list.m_keys;
    }
    return all;
}

bool JsonTape::holdsNulCharacter(const JsonTape* checked) const noexcept {
    const Keys* seen = nullptr;
    for (const auto& c : m_chunks) {
        if (checked && std::find(checked->m_chunks.begin(), checked->m_chunks.end(), c) != checked->m_chunks.end())
            continue;
        if (c->text.find('\0') != std::string::npos) return true;
        if (c->keys.get() == seen) continue;
        seen = c->keys.get();
        for (const std::string& name : c->keys->names)
            if (name.find('\0') != std::string::npos) return true;
    }
    return false;
}

Json JsonTape::toJson() const {
    Json out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    items.reserve(m_count);
    for (const auto& chunk : m_chunks)
        for (const std::uint32_t record : chunk->records) items.push_back(treeOfNode(*chunk, record));
    return out;
}

std::string JsonTape::dump() const {
    std::string out;
    std::size_t size = 2 + m_count;
    for (const auto& c : m_chunks) size += c->text.size() + c->nodes.size() * 8;
    out.reserve(size);
    dumpTo(out);
    return out;
}

void JsonTape::dumpTo(std::string& out) const { view().dumpTo(out); }

std::size_t JsonTape::bytes() const noexcept {
    std::size_t total = sizeof(JsonTape) + m_chunks.capacity() * sizeof(m_chunks[0]) +
                        m_starts.capacity() * sizeof(std::size_t);
    for (const auto& c : m_chunks) total += c->bytes();
    const Keys* counted = nullptr;
    for (const auto& c : m_chunks) {
        if (c->keys.get() == counted) continue;
        counted = c->keys.get();
        for (const std::string& name : counted->names) total += sizeof(std::string) * 2 + name.capacity() + 48;
    }
    return total;
}

bool JsonTape::sharesChunk(const JsonTape& other, std::size_t chunk) const noexcept {
    return chunk < m_chunks.size() && chunk < other.m_chunks.size() && m_chunks[chunk] == other.m_chunks[chunk];
}

// ---- the view ------------------------------------------------------------------

namespace {
const Node& nodeOf(const Chunk* chunk, std::uint32_t node) { return chunk->nodes[node]; }
// An object's members by position (ordered_map is a vector underneath).
const Json::object_t::Container& membersOf(const Json& object) {
    return static_cast<const Json::object_t::Container&>(object.get_ref<const Json::object_t&>());
}
} // namespace

Json::value_t JsonView::tapeType() const noexcept {
    switch (m_source) {
    case Source::absent: return Json::value_t::null;
    case Source::tree: return m_tree->type();
    case Source::node: return valueType(nodeOf(m_chunk, m_node).kind());
    case Source::list: return Json::value_t::array;
    }
    return Json::value_t::null;
}

std::size_t JsonView::size() const noexcept {
    switch (m_source) {
    case Source::absent: return 0;
    case Source::tree: return m_tree->size();
    case Source::node: {
        const Node& n = nodeOf(m_chunk, m_node);
        return n.container() ? n.length() : n.kind() == kNull ? 0 : 1;
    }
    case Source::list: return m_list->size();
    }
    return 0;
}

JsonView JsonView::tapeMember(std::string_view key) const noexcept {
    if (m_source != Source::node) return {};
    const Node& object = nodeOf(m_chunk, m_node);
    if (object.kind() != kObject) return {};
    const std::uint32_t id = m_chunk->keys->find(key);
    if (id == kNoKey) return {};
    const std::optional<std::uint32_t> at = memberNode(*m_chunk, m_node, id);
    return at ? JsonView(m_chunk, *at) : JsonView();
}

JsonView JsonView::tapeElement(std::size_t index) const noexcept {
    switch (m_source) {
    case Source::tree:
        if (m_tree->is_array() && index < m_tree->size()) return JsonView((*m_tree)[index]);
        return {};
    case Source::list: return (*m_list)[index];
    case Source::node: {
        const Node& array = nodeOf(m_chunk, m_node);
        if (array.kind() != kArray || index >= array.length()) return {};
        std::uint32_t at = m_node + 1;
        for (std::size_t n = 0; n < index; ++n) at += 1 + m_chunk->nodes[at].under();
        return JsonView(m_chunk, at);
    }
    case Source::absent: break;
    }
    return {};
}

std::string_view JsonView::tapeText() const noexcept {
    if (m_source != Source::node) return {};
    const Node& n = nodeOf(m_chunk, m_node);
    return n.kind() == kString ? std::string_view(m_chunk->text.data() + n.body, n.length()) : std::string_view();
}

double JsonView::tapeNumber() const noexcept {
    const Node& n = nodeOf(m_chunk, m_node);
    const std::string_view digits(m_chunk->text.data() + n.body, n.length());
    switch (n.kind()) {
    case kInteger: return double(parsedText<std::int64_t>(digits));
    case kUnsigned: return double(parsedText<std::uint64_t>(digits));
    default: return parsedText<double>(digits);
    }
}

namespace {
// A real cut toward zero; one beyond T's range gives the nearer end, since
// converting it is undefined.
template <typename T> T cutReal(double value) {
    if (value <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (value >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// A tape's integer as nlohmann converts it: integers exactly, reals cut.
template <typename T> bool tapeInteger(const Node& n, std::string_view digits, T& out) {
    switch (n.kind()) {
    case kInteger: out = static_cast<T>(parsedText<std::int64_t>(digits)); return true;
    case kUnsigned: out = static_cast<T>(parsedText<std::uint64_t>(digits)); return true;
    case kReal: out = cutReal<T>(parsedText<double>(digits)); return true;
    case kTrue: out = static_cast<T>(1); return true;
    case kFalse: out = static_cast<T>(0); return true;
    default: return false;
    }
}
} // namespace

#define TOVINEL_VIEW_INTEGER(T)                                                                             \
    template <> T JsonView::get<T>() const {                                                               \
        if (m_source == Source::tree) return m_tree->get<T>();                                              \
        if (m_source == Source::node) {                                                                     \
            const Node& n = nodeOf(m_chunk, m_node);                                                        \
            T out{};                                                                                        \
            if (tapeInteger(n, std::string_view(m_chunk->text.data() + n.body, n.length()), out)) return out; \
        }                                                                                                   \
        return toJson().get<T>();                                                                           \
    }
TOVINEL_VIEW_INTEGER(std::int64_t)
TOVINEL_VIEW_INTEGER(std::uint64_t)
TOVINEL_VIEW_INTEGER(int)
TOVINEL_VIEW_INTEGER(unsigned)
TOVINEL_VIEW_INTEGER(long long)
TOVINEL_VIEW_INTEGER(unsigned long long)
#undef TOVINEL_VIEW_INTEGER

template <> double JsonView::get<double>() const {
    if (m_source == Source::tree) return m_tree->get<double>();
    if (m_source == Source::node) {
        const Kind k = nodeOf(m_chunk, m_node).kind();
        if (k == kInteger || k == kUnsigned || k == kReal) return tapeNumber();
        if (k == kTrue || k == kFalse) return k == kTrue ? 1.0 : 0.0;
    }
    return toJson().get<double>();
}

template <> float JsonView::get<float>() const { return float(get<double>()); }

template <> bool JsonView::get<bool>() const {
    if (m_source == Source::tree) return m_tree->get<bool>();
    if (m_source == Source::node) {
        const Kind k = nodeOf(m_chunk, m_node).kind();
        if (k == kTrue || k == kFalse) return k == kTrue;
    }
    return toJson().get<bool>();
}

template <> std::string JsonView::get<std::string>() const {
    if (is_string()) return std::string(text());
    return toJson().get<std::string>();
}

template <> std::string_view JsonView::get<std::string_view>() const {
    if (!is_string()) (void)toJson().get<std::string>(); // the tree's type error
    return text();
}

template <> Json JsonView::get<Json>() const { return toJson(); }

JsonView::iterator JsonView::begin() const noexcept {
    iterator it;
    it.m_parent = *this;
    if (m_source == Source::node) it.m_node = m_node + 1;
    return it;
}

JsonView::iterator JsonView::end() const noexcept {
    iterator it;
    it.m_parent = *this;
    it.m_position = is_structured() ? size() : 0;
    return it;
}

JsonView JsonView::iterator::tapeValue() const noexcept {
    switch (m_parent.m_source) {
    case Source::tree:
        if (m_parent.m_tree->is_object())
            return JsonView(membersOf(*m_parent.m_tree)[m_position].second);
        return JsonView((*m_parent.m_tree)[m_position]);
    case Source::node: return JsonView(m_parent.m_chunk, m_node);
    case Source::list: return m_parent.m_list->record(m_position);
    case Source::absent: break;
    }
    return {};
}

std::string_view JsonView::iterator::key() const noexcept {
    if (m_parent.m_source == Source::tree && m_parent.m_tree->is_object())
        return membersOf(*m_parent.m_tree)[m_position].first;
    if (m_parent.m_source == Source::node) {
        const std::uint32_t key = m_parent.m_chunk->nodes[m_node].key;
        if (key != kNoKey) return m_parent.m_chunk->keys->names[key];
    }
    return {};
}

void JsonView::iterator::stepNode() noexcept { m_node += 1 + m_parent.m_chunk->nodes[m_node].under(); }

namespace {
// A node as a tree, built directly: several times faster than writing the
// text out and parsing it. A member named twice keeps its first place and
// last value, as the parser does.
Json treeOfNode(const Chunk& c, std::uint32_t node) {
    const Node& n = c.nodes[node];
    const std::string_view text(c.text.data() + (n.container() ? 0 : n.body), n.container() ? 0 : n.length());
    switch (n.kind()) {
    case kNull: return Json();
    case kFalse: return Json(false);
    case kTrue: return Json(true);
    case kString: return Json(std::string(text));
    case kInteger: return Json(parsedText<std::int64_t>(text));
    case kUnsigned: return Json(parsedText<std::uint64_t>(text));
    case kReal: return Json(parsedText<double>(text));
    case kArray: {
        Json out = Json::array();
        auto& items = out.get_ref<Json::array_t&>();
        items.reserve(n.length());
        std::uint32_t at = node + 1;
        for (std::uint32_t i = 0; i < n.length(); ++i) {
            items.push_back(treeOfNode(c, at));
            at += 1 + c.nodes[at].under();
        }
        return out;
    }
    case kObject: {
        Json out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        members.reserve(n.length());
        std::uint32_t at = node + 1;
        for (std::uint32_t i = 0; i < n.length(); ++i) {
            members[c.keys->names[c.nodes[at].key]] = treeOfNode(c, at);
            at += 1 + c.nodes[at].under();
        }
        return out;
    }
    }
    return Json();
}
} // namespace

Json JsonView::toJson() const {
    switch (m_source) {
    case Source::absent: return Json();
    case Source::tree: return *m_tree;
    case Source::list: return m_list->toJson();
    case Source::node: break;
    }
    const Node& n = nodeOf(m_chunk, m_node);
    switch (n.kind()) {
    case kNull: return Json();
    case kFalse: return Json(false);
    case kTrue: return Json(true);
    case kString: return Json(std::string(text()));
    case kInteger: return Json(get<std::int64_t>());
    case kUnsigned: return Json(get<std::uint64_t>());
    case kReal: return Json(tapeNumber());
    case kArray:
    case kObject: break;
    }
    return treeOfNode(*m_chunk, m_node);
}

std::string JsonView::dump() const {
    std::string out;
    dumpTo(out);
    return out;
}

void JsonView::dumpTo(std::string& out) const {
    switch (m_source) {
    case Source::absent: out += "null"; return;
    case Source::tree: out += m_tree->dump(); return;
    case Source::list: {
        out += '[';
        bool first = true;
        for (const auto& chunk : m_list->m_chunks)
            for (const std::uint32_t record : chunk->records) {
                if (!first) out += ',';
                first = false;
                JsonView(chunk.get(), record).dumpTo(out);
            }
        out += ']';
        return;
    }
    case Source::node: break;
    }
    const Node& n = nodeOf(m_chunk, m_node);
    switch (n.kind()) {
    case kNull: out += "null"; break;
    case kFalse: out += "false"; break;
    case kTrue: out += "true"; break;
    case kInteger:
    case kUnsigned:
    case kReal: out.append(m_chunk->text, n.body, n.length()); break;
    case kString: escapeInto(text(), out); break;
    case kArray:
    case kObject: {
        const bool object = n.kind() == kObject;
        out += object ? '{' : '[';
        std::uint32_t at = m_node + 1;
        for (std::uint32_t i = 0; i < n.length(); ++i) {
            if (i) out += ',';
            const Node& child = m_chunk->nodes[at];
            if (object) {
                escapeInto(m_chunk->keys->names[child.key], out);
                out += ':';
            }
            JsonView(m_chunk, at).dumpTo(out);
            at += 1 + child.under();
        }
        out += object ? '}' : ']';
        break;
    }
    }
}

bool operator==(const JsonView& a, const JsonView& b) {
    if (a.m_source == JsonView::Source::tree && b.m_source == JsonView::Source::tree) return *a.m_tree == *b.m_tree;
    if (a.sameNode(b)) return true;
    return a.toJson() == b.toJson();
}
