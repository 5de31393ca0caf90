// A compact, immutable form of a long list of records, and one read-only view
// type over it and over ordinary Json values.
//
// A year of invoices as a Json tree costs about five bytes of memory per byte
// of its stored text; the tape costs about one. Every value is one 12-byte
// node in pre-order; a container's node counts its children and the nodes
// under it, so a sibling is one jump away. Keys are interned; strings and the
// texts of numbers live in one buffer per chunk, so a number written back is
// its stored text and an unchanged list dumps byte for byte as it was read.
// Records are grouped into chunks: a changed record makes one new chunk and
// shares the others with the list it came from.
#pragma once

#include "container/Json.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class JsonTape;

namespace JsonTapeDetail {
struct Chunk;
struct Keys;
} // namespace JsonTapeDetail

// A read-only look at one value: a node of a tape, a tape's whole list, or an
// ordinary Json (implicitly, so readers take JsonView for either). It holds
// no ownership: it lives no longer than the tape or the Json it views. The
// accessors follow nlohmann's const ones; a member or element that is absent
// reads as null instead of being undefined.
class JsonView {
public:
    JsonView() noexcept = default; // a null
    JsonView(const Json& value) noexcept : m_source(Source::tree), m_tree(&value) {}

    Json::value_t type() const noexcept {
        return m_source == Source::tree ? m_tree->type() : tapeType();
    }
    bool is_null() const noexcept { return type() == Json::value_t::null; }
    bool is_boolean() const noexcept { return type() == Json::value_t::boolean; }
    bool is_number() const noexcept { return is_number_integer() || is_number_float(); }
    bool is_number_integer() const noexcept {
        const auto t = type();
        return t == Json::value_t::number_integer || t == Json::value_t::number_unsigned;
    }
    bool is_number_unsigned() const noexcept { return type() == Json::value_t::number_unsigned; }
    bool is_number_float() const noexcept { return type() == Json::value_t::number_float; }
    bool is_string() const noexcept { return type() == Json::value_t::string; }
    bool is_array() const noexcept { return type() == Json::value_t::array; }
    bool is_object() const noexcept { return type() == Json::value_t::object; }
    bool is_structured() const noexcept { return is_array() || is_object(); }
    bool is_primitive() const noexcept { return !is_structured(); }

    // As nlohmann: 0 for null, 1 for a scalar, the count of a container.
    std::size_t size() const noexcept;
    bool empty() const noexcept { return size() == 0; }

    bool contains(std::string_view key) const noexcept {
        if (m_source == Source::tree) return treeMember(key) != nullptr;
        return !member(key).isAbsent();
    }
    JsonView operator[](std::string_view key) const noexcept { return member(key); }
    JsonView operator[](const char* key) const noexcept { return member(key); }
    JsonView operator[](const std::string& key) const noexcept { return member(key); }
    JsonView operator[](std::size_t index) const noexcept {
        if (m_source == Source::tree) {
            const Json::array_t* array = m_tree->get_ptr<const Json::array_t*>();
            return array && index < array->size() ? JsonView((*array)[index]) : JsonView();
        }
        return tapeElement(index);
    }
    JsonView operator[](int index) const noexcept { return (*this)[std::size_t(index < 0 ? -1 : index)]; }

    // A string's text, without a copy; empty for anything else.
    std::string_view text() const noexcept {
        if (m_source == Source::tree)
            return m_tree->is_string() ? std::string_view(*m_tree->get_ptr<const std::string*>()) : std::string_view();
        return tapeText();
    }
    // What nlohmann's get<T>() gives for numbers, strings, flags and Json;
    // anything else (or a wrong kind) is read through toJson(), so it throws
    // the same type errors.
    template <typename T> T get() const;
    // nlohmann's value(): the member's get<T>() when present and not null,
    // otherwise the fallback.
    template <typename T> T value(std::string_view key, const T& fallback) const {
        const JsonView found = member(key);
        return found.isAbsent() || found.is_null() ? fallback : found.get<T>();
    }
    std::string value(std::string_view key, const char* fallback) const {
        return value<std::string>(key, std::string(fallback));
    }

    // Children in stored order; an object's iterator also has key().
    class iterator;
    iterator begin() const noexcept;
    iterator end() const noexcept;
    struct Items;
    // nlohmann's items(): the same iterators, for key() and value().
    Items items() const noexcept;

    // The value as an ordinary Json (a copy).
    Json toJson() const;
    // The text nlohmann's dump() gives for the same value.
    std::string dump() const;
    void dumpTo(std::string& out) const;
    // The very same node of the very same chunk: equal without looking.
    bool sameNode(const JsonView& other) const noexcept {
        return m_source == Source::node && other.m_source == Source::node && m_chunk == other.m_chunk &&
               m_node == other.m_node;
    }
    // The Json this views, or nullptr for a tape's value.
    const Json* tree() const noexcept { return m_source == Source::tree ? m_tree : nullptr; }
    // The whole compact list this views, or nullptr.
    const JsonTape* tape() const noexcept { return m_source == Source::list ? m_list : nullptr; }

    // nlohmann's equality: by value (an integer equals the same real).
    friend bool operator==(const JsonView& a, const JsonView& b);
    friend bool operator==(const JsonView& a, const Json& b) { return a == JsonView(b); }
    friend bool operator==(const JsonView& a, std::string_view text) noexcept {
        return a.is_string() && a.text() == text;
    }
    friend bool operator==(const JsonView& a, const char* text) noexcept { return a == std::string_view(text); }
    friend bool operator==(const JsonView& a, const std::string& text) noexcept {
        return a == std::string_view(text);
    }

private:
    friend class JsonTape;
    enum class Source : std::uint8_t { absent, tree, node, list };
    JsonView(const JsonTapeDetail::Chunk* chunk, std::uint32_t node) noexcept
        : m_source(Source::node), m_node(node), m_chunk(chunk) {}
    explicit JsonView(const JsonTape* list) noexcept : m_source(Source::list), m_list(list) {}
    bool isAbsent() const noexcept { return m_source == Source::absent; }
    // Trees are what most readers still get: their paths stay inline.
    const Json* treeMember(std::string_view key) const noexcept {
        if (!m_tree->is_object()) return nullptr;
        for (const auto& [name, value] : *m_tree->get_ptr<const Json::object_t*>())
            if (name == key) return &value;
        return nullptr;
    }
    JsonView member(std::string_view key) const noexcept {
        if (m_source == Source::tree) {
            const Json* found = treeMember(key);
            return found ? JsonView(*found) : JsonView();
        }
        return tapeMember(key);
    }
    JsonView tapeMember(std::string_view key) const noexcept;
    JsonView tapeElement(std::size_t index) const noexcept;
    Json::value_t tapeType() const noexcept;
    std::string_view tapeText() const noexcept;
    // The double of a number node's text.
    double tapeNumber() const noexcept;

    // Sixteen bytes, so a view passes in registers.
    Source m_source = Source::absent;
    std::uint32_t m_node = 0;
    union {
        const Json* m_tree = nullptr;
        const JsonTapeDetail::Chunk* m_chunk;
        const JsonTape* m_list;
    };
};

class JsonView::iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = JsonView;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = JsonView;
    JsonView operator*() const noexcept { return value(); }
    JsonView value() const noexcept {
        if (m_parent.m_source == Source::tree) {
            const Json& parent = *m_parent.m_tree;
            if (parent.is_object())
                return JsonView(static_cast<const Json::object_t::Container&>(*parent.get_ptr<const Json::object_t*>())[m_position].second);
            return JsonView((*parent.get_ptr<const Json::array_t*>())[m_position]);
        }
        return tapeValue();
    }
    std::string_view key() const noexcept;
    iterator& operator++() noexcept {
        if (m_parent.m_source == Source::node) stepNode();
        ++m_position;
        return *this;
    }
    iterator operator++(int) noexcept {
        iterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const iterator& other) const noexcept { return m_position == other.m_position; }

private:
    friend class JsonView;
    JsonView tapeValue() const noexcept;
    void stepNode() noexcept;
    JsonView m_parent;
    std::size_t m_position = 0; // index among the children
    std::uint32_t m_node = 0;   // the child's node, on a tape
};

struct JsonView::Items {
    iterator first, last;
    iterator begin() const noexcept { return first; }
    iterator end() const noexcept { return last; }
};

inline JsonView::Items JsonView::items() const noexcept { return {begin(), end()}; }

template <> std::string JsonView::get<std::string>() const;
template <> std::string_view JsonView::get<std::string_view>() const;
template <> double JsonView::get<double>() const;
template <> float JsonView::get<float>() const;
template <> std::int64_t JsonView::get<std::int64_t>() const;
template <> std::uint64_t JsonView::get<std::uint64_t>() const;
template <> int JsonView::get<int>() const;
// std::int64_t is long here but long long elsewhere: both are read directly.
template <> long long JsonView::get<long long>() const;
template <> unsigned long long JsonView::get<unsigned long long>() const;
template <> unsigned JsonView::get<unsigned>() const;
template <> bool JsonView::get<bool>() const;
template <> Json JsonView::get<Json>() const;

// An immutable list of records. Copies share every chunk; replacing, adding
// or removing a record makes one chunk again.
class JsonTape {
public:
    JsonTape(); // an empty list

    // The list of a stored text; throws Json::parse_error on a bad text and
    // Json::type_error when the text is not a list.
    static JsonTape parse(std::string_view text);
    static JsonTape fromJson(const Json& list);
    // The list of the records at these places of a text ([begin, end) of
    // each, one value apiece), parsed where they lie; nothing when one of
    // them is not a single well-formed value.
    static std::optional<JsonTape> parseRecords(std::string_view text, const std::pair<std::size_t, std::size_t>* first,
                                                const std::pair<std::size_t, std::size_t>* last);
    // The records of several lists one after another, sharing their chunks.
    static JsonTape joined(const std::vector<JsonTape>& lists);

    std::size_t size() const noexcept { return m_count; }
    bool empty() const noexcept { return m_count == 0; }
    JsonView operator[](std::size_t index) const noexcept;
    // The whole list as a view (is_array, size, iteration).
    JsonView view() const noexcept { return JsonView(this); }
    JsonView::iterator begin() const noexcept { return view().begin(); }
    JsonView::iterator end() const noexcept { return view().end(); }

    // The list with record `index` replaced, `record` added at the end, or
    // record `index` left out. The record must be a value nlohmann can dump.
    JsonTape replaced(std::size_t index, const Json& record) const;
    JsonTape appended(const Json& record) const;
    JsonTape erased(std::size_t index) const;

    Json toJson() const;
    std::string dump() const;
    void dumpTo(std::string& out) const;

    // The first record from `from` on whose member `key` is the string
    // `text`, or is there but is no string (the caller reads it its own
    // way). The key is looked up once per chunk, not once per record.
    std::optional<std::size_t> findText(std::string_view key, std::string_view text,
                                        std::size_t from = 0) const noexcept;

    // Some text or key holds U+0000; chunks shared with `checked` are not
    // looked at again.
    bool holdsNulCharacter(const JsonTape* checked = nullptr) const noexcept;
    // Memory held by this list's chunks and keys, in bytes.
    std::size_t bytes() const noexcept;
    std::size_t chunkCount() const noexcept { return m_chunks.size(); }
    // Whether both lists hold the very same chunk at this place.
    bool sharesChunk(const JsonTape& other, std::size_t chunk) const noexcept;

    // How many records a chunk holds at most; a chunk of large records
    // (a product with years of movements) ends sooner, at about this many
    // nodes, so that changing one remakes little besides it.
    static constexpr std::size_t kRecordsPerChunk = 256;
    static constexpr std::size_t kNodesPerChunk = 1 << 16;

private:
    friend class JsonView;
    class Builder;
    JsonView record(std::size_t index) const noexcept;
    // Remakes chunk `chunk` from its records, with `change` applied.
    template <typename Change> JsonTape remade(std::size_t chunk, Change change) const;

    std::vector<std::shared_ptr<const JsonTapeDetail::Chunk>> m_chunks;
    // Records before each chunk, for finding a record's chunk.
    std::vector<std::size_t> m_starts;
    std::shared_ptr<const JsonTapeDetail::Keys> m_keys;
    std::size_t m_count = 0;
};

// A view that keeps what it views alive, so a value read before a wait is
// still the value it was when read. Copies share the value; taken as a plain
// JsonView it lives no longer than this hold.
class JsonHold : public JsonView {
public:
    JsonHold() noexcept = default; // a null
    explicit JsonHold(std::shared_ptr<const Json> tree) noexcept
        : JsonView(tree ? JsonView(*tree) : JsonView()), m_owner(std::move(tree)) {}
    explicit JsonHold(std::shared_ptr<const JsonTape> list) noexcept
        : JsonView(list ? list->view() : JsonView()), m_owner(std::move(list)) {}
    // The same value as another hold (not merely an equal one): readers that
    // keep results for a value ask this before working again.
    bool sameValue(const JsonHold& other) const noexcept { return m_owner == other.m_owner; }
    bool holdsValue() const noexcept { return m_owner != nullptr; }
    // The tree or the compact list held; nullptr for the other kind.
    std::shared_ptr<const Json> sharedTree() const noexcept {
        return tree() ? std::static_pointer_cast<const Json>(m_owner) : nullptr;
    }
    std::shared_ptr<const JsonTape> sharedTape() const noexcept {
        return tape() ? std::static_pointer_cast<const JsonTape>(m_owner) : nullptr;
    }

    // Which value a hold held, without keeping it alive: for readers that
    // remember what they read last but must not keep a replaced list.
    class Weak {
    public:
        Weak() noexcept = default;
        bool sameValue(const JsonHold& hold) const noexcept {
            return !m_owner.owner_before(hold.m_owner) && !hold.m_owner.owner_before(m_owner);
        }
        friend bool operator==(const Weak& a, const Weak& b) noexcept {
            return !a.m_owner.owner_before(b.m_owner) && !b.m_owner.owner_before(a.m_owner);
        }

    private:
        friend class JsonHold;
        std::weak_ptr<const void> m_owner;
    };
    Weak weak() const noexcept {
        Weak w;
        w.m_owner = m_owner;
        return w;
    }
    // Gives up the value: for freeing it elsewhere.
    std::shared_ptr<const void> release() noexcept {
        static_cast<JsonView&>(*this) = JsonView();
        return std::move(m_owner);
    }

private:
    std::shared_ptr<const void> m_owner;
};

static_assert(sizeof(JsonView) == 16, "a view passes in two registers");
