// In-memory forms of large lists: the generated books' sell invoices (36,000
// of five rows) and products (50, whose stock movements list every invoice
// row) dumped to text, then parsed by each form in a fresh process (this
// program run again with "--child"), so that heap and resident figures hold
// nothing of the generating. For each form and list: heap bytes of the parsed
// form per byte of JSON text (mallinfo2, the text itself not counted unless
// the form is the text), resident growth, parse time, dump time (and whether
// the dump is byte for byte the input), reading one field of every record, and
// a page's edit: copy the list, change one record's note, dump the whole list;
// and a full read pass over every record's rows (what a report reads).
// Usage: json_memory_bench [results-file] [--invoices N]; N defaults to 36000.
#include "BooksGenerator.h"
#include "container/JsonTape.h"
#include "platform/Allocator.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#if __has_include(<rapidjson/document.h>)
#define TOVINEL_BENCH_RAPIDJSON 1
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#endif

namespace {
using Wall = std::chrono::steady_clock;
double msSince(Wall::time_point a) { return std::chrono::duration<double, std::milli>(Wall::now() - a).count(); }

// Live heap bytes: small blocks in use plus mmapped blocks.
double heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

double statusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::atof(line.c_str() + n) / 1024.0;
    return -1;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The number read from every record: an invoice's comes after its rows, a
// product's before its stock movements.
const char* gField = "Final Price";
// The full read pass: two texts of every record, then each row's text and
// two numbers (an invoice's person, date and rows; a product's movements).
const char* gRecordTexts[2] = {"PersonTag", "date"};
const char* gRows = "Rows";
const char* gRowText = "productTag";
const char* gRowNumbers[2] = {"quantity", "price"};

// One pass over a tree form: what a report reads of every invoice.
template <typename J> double rowsPass(const J& list) {
    double sum = 0;
    for (const J& record : list) {
        for (const char* k : gRecordTexts) sum += double(record[k].template get_ref<const typename J::string_t&>().size());
        for (const J& row : record[gRows]) {
            sum += double(row[gRowText].template get_ref<const typename J::string_t&>().size());
            for (const char* k : gRowNumbers) sum += row[k].template get<double>();
        }
    }
    return sum;
}

// ---- a bump arena behind nlohmann's AllocatorType ----------------------------
// nlohmann default-constructs its allocator for every node, so the allocator
// cannot carry the arena: it takes the thread's current one. Freeing is a no-op
// while an arena is current; the arena is freed as a whole.
class Arena {
public:
    ~Arena() {
        for (char* chunk : m_chunks) std::free(chunk);
    }
    void* take(std::size_t n, std::size_t align) {
        std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(m_next) % align) % align;
        if (m_next == nullptr || pad + n > m_left) {
            const std::size_t size = std::max<std::size_t>(kChunk, n + align);
            m_chunks.push_back(static_cast<char*>(std::malloc(size)));
            m_next = m_chunks.back();
            m_left = size;
            pad = (align - reinterpret_cast<std::uintptr_t>(m_next) % align) % align;
        }
        void* p = m_next + pad;
        m_next += pad + n;
        m_left -= pad + n;
        return p;
    }

private:
    static constexpr std::size_t kChunk = std::size_t(1) << 20;
    std::vector<char*> m_chunks;
    char* m_next = nullptr;
    std::size_t m_left = 0;
};
thread_local Arena* tArena = nullptr;

template <typename T> struct ArenaAllocator {
    using value_type = T;
    ArenaAllocator() noexcept = default;
    template <typename U> ArenaAllocator(const ArenaAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (tArena) return static_cast<T*>(tArena->take(n * sizeof(T), alignof(T)));
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept {
        if (!tArena) ::operator delete(p);
    }
    template <typename U> bool operator==(const ArenaAllocator<U>&) const noexcept { return true; }
};
using ArenaString = std::basic_string<char, std::char_traits<char>, ArenaAllocator<char>>;
using ArenaJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, ArenaString, bool, std::int64_t,
                                       std::uint64_t, double, ArenaAllocator>;
// Only the nodes and containers in the arena; strings' own buffers on malloc.
using ArenaNodesJson = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                            std::uint64_t, double, ArenaAllocator>;
// std::pmr::polymorphic_allocator does not fit as AllocatorType: its construct()
// passes itself on to what it builds (uses-allocator construction), and
// nlohmann's object and string nodes take no allocator argument, so that
// basic_json does not compile (GCC 12, nlohmann 3.11.2). A pmr resource can
// only be reached through a plain allocator like ArenaAllocator above.

// ---- a builder that sizes every array and object exactly ---------------------
// nlohmann's own parser grows each vector by push_back (up to half of it
// spare, and in an arena every outgrown buffer stays); this one gathers the
// children first and moves them into a vector of their exact size.
template <typename J> class ExactBuilder {
public:
    using S = typename J::string_t;
    J result;
    bool null() { return put(J(nullptr)); }
    bool boolean(bool v) { return put(J(v)); }
    bool number_integer(typename J::number_integer_t v) { return put(J(v)); }
    bool number_unsigned(typename J::number_unsigned_t v) { return put(J(v)); }
    template <typename Text> bool number_float(typename J::number_float_t v, const Text&) { return put(J(v)); }
    // Copies rather than moves the lexer's buffer: the copy has its exact size,
    // and the buffer keeps its capacity for the next string.
    bool string(S& v) { return put(J(S(v.data(), v.size()))); }
    bool binary(typename J::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(true); }
    bool key(S& k) {
        top().keys.emplace_back(k.data(), k.size());
        return true;
    }
    bool end_object() {
        Frame& f = top();
        J value = J::object();
        auto& map = static_cast<typename J::object_t::Container&>(value.template get_ref<typename J::object_t&>());
        map.reserve(f.values.size());
        for (std::size_t i = 0; i < f.values.size(); ++i) map.emplace_back(std::move(f.keys[i]), std::move(f.values[i]));
        return close(std::move(value));
    }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() {
        Frame& f = top();
        J value = J::array();
        auto& array = value.template get_ref<typename J::array_t&>();
        array.reserve(f.values.size());
        for (auto& v : f.values) array.push_back(std::move(v));
        return close(std::move(value));
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Frames are kept and reused, so their scratch vectors stop growing.
    struct Frame {
        std::vector<S> keys;
        std::vector<J> values;
    };
    std::vector<Frame> m_frames;
    std::size_t m_depth = 0;
    Frame& top() { return m_frames[m_depth - 1]; }
    bool open(bool) {
        if (m_frames.size() == m_depth) m_frames.emplace_back();
        ++m_depth;
        top().keys.clear();
        top().values.clear();
        return true;
    }
    bool close(J value) {
        --m_depth;
        return put(std::move(value));
    }
    bool put(J value) {
        if (m_depth == 0)
            result = std::move(value);
        else
            top().values.push_back(std::move(value));
        return true;
    }
};

template <typename J> J parseExact(std::string_view text) {
    ExactBuilder<J> builder;
    if (!J::sax_parse(text.begin(), text.end(), &builder)) throw std::runtime_error("parse failed");
    return std::move(builder.result);
}

// ---- the lazy list: one shared text and the span of each record --------------
// Reading a record parses it; a changed record is kept parsed beside the text,
// and the whole list is written back by joining the records' own texts.
class LazyList {
public:
    explicit LazyList(std::shared_ptr<const std::string> text) : m_text(std::move(text)) { index(); }
    std::size_t size() const { return m_spans.size(); }
    std::string_view recordText(std::size_t i) const {
        return std::string_view(*m_text).substr(m_spans[i].begin, m_spans[i].end - m_spans[i].begin);
    }
    Json at(std::size_t i) const {
        if (auto it = m_changed.find(i); it != m_changed.end()) return *it->second;
        return Json::parse(recordText(i));
    }
    void set(std::size_t i, Json record) { m_changed[i] = std::make_shared<const Json>(std::move(record)); }
    std::string dump() const {
        std::string out;
        out.reserve(m_text->size() + 64);
        out += '[';
        for (std::size_t i = 0; i < m_spans.size(); ++i) {
            if (i) out += ',';
            if (auto it = m_changed.find(i); it != m_changed.end())
                out += it->second->dump();
            else
                out += recordText(i);
        }
        out += ']';
        return out;
    }
    std::size_t indexBytes() const { return m_spans.capacity() * sizeof(Span); }

private:
    struct Span {
        std::uint32_t begin, end;
    };
    // One pass over the text: the records are the top-level array's elements.
    void index() {
        const std::string& t = *m_text;
        int depth = 0;
        bool inString = false;
        std::uint32_t begin = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            const char c = t[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
                continue;
            }
            switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth == 2) begin = std::uint32_t(i);
                break;
            case ']':
            case '}':
                if (--depth == 1) m_spans.push_back({begin, std::uint32_t(i + 1)});
                break;
            default: break;
            }
        }
        m_spans.shrink_to_fit();
    }
    std::shared_ptr<const std::string> m_text;
    std::vector<Span> m_spans;
    std::map<std::size_t, std::shared_ptr<const Json>> m_changed;
};

// Reads one top-level field of a record's text without building the record:
// a SAX that stops at the field's value.
class FieldSax : public nlohmann::json_sax<Json> {
public:
    explicit FieldSax(std::string_view key) : m_key(key) {}
    Json value;
    bool null() override { return found(Json(nullptr)); }
    bool boolean(bool v) override { return found(Json(v)); }
    bool number_integer(number_integer_t v) override { return found(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return found(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return found(Json(v)); }
    bool string(string_t& v) override { return found(Json(v)); }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return ++m_depth, m_armed = false, true; }
    bool key(string_t& k) override {
        m_armed = m_depth == 1 && k == m_key;
        return true;
    }
    bool end_object() override { return --m_depth, true; }
    bool start_array(std::size_t) override { return ++m_depth, m_armed = false, true; }
    bool end_array() override { return --m_depth, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool found(Json v) {
        if (!m_armed) return true;
        value = std::move(v);
        return false; // stop: the rest of the record is not needed
    }
    std::string_view m_key;
    int m_depth = 0;
    bool m_armed = false;
};


// ---- one form, in a child process ---------------------------------------------
struct Figures {
    double heap = 0, parseMs = 0, dumpMs = 0, readMs = 0, editMs = 0, passMs = 0;
    bool identical = false;
    double residentGrowth = 0;
    double parsePeak = 0; // VmHWM once parsed, before dumping and editing
    std::size_t records = 0;
    std::string note;
};

template <typename J> std::string_view dumpView(const J& j, std::string& keep) {
    auto d = j.dump();
    keep.assign(d.begin(), d.end());
    return keep;
}

// The three nlohmann-shaped forms share this: parse, dump, read, edit.
template <typename J, typename ParseFn>
Figures measureTree(const std::string& text, ParseFn parse, double heap0, double rss0) {
    Figures f;
    auto t = Wall::now();
    J list = parse(text);
    f.parseMs = msSince(t);
    f.heap = heapBytes() - heap0;
    f.residentGrowth = statusMiB("VmRSS:") - rss0;
    f.parsePeak = statusMiB("VmHWM:");
    f.records = list.size();
    t = Wall::now();
    const auto dumped = list.dump();
    f.dumpMs = msSince(t);
    f.identical = std::string_view(dumped.data(), dumped.size()) == text;
    t = Wall::now();
    double sum = 0;
    for (const J& record : list) sum += record[gField].template get<double>();
    f.readMs = msSince(t);
    if (sum == 0) f.note = "no field read";
    t = Wall::now();
    if (rowsPass(list) == 0) f.note = "no rows read";
    f.passMs = msSince(t);
    t = Wall::now();
    {
        J copy = list;
        copy[list.size() / 2]["Note"] = "changed";
        const auto out = copy.dump();
        if (out.size() < text.size() / 2) f.note = "edit lost text";
    }
    f.editMs = msSince(t);
    return f;
}

Figures runChild(const std::string& form, const std::string& path) {
    const std::string text = readFile(path);
    malloc_trim(0);
    const double heap0 = heapBytes();
    const double rss0 = statusMiB("VmRSS:");
    Figures f;
    if (form == "nlohmann") {
        f = measureTree<Json>(text, [](const std::string& s) { return Json::parse(s); }, heap0, rss0);
    } else if (form == "nlohmann-trim") {
        // Today's form, then what malloc gives back once parsing is over.
        f = measureTree<Json>(
            text,
            [](const std::string& s) {
                Json j = Json::parse(s);
                malloc_trim(0);
                return j;
            },
            heap0, rss0);
    } else if (form == "nlohmann-exact") {
        f = measureTree<Json>(text, [](const std::string& s) { return parseExact<Json>(s); }, heap0, rss0);
    } else if (form == "arena-nodes" || form == "arena" || form == "arena-exact") {
        Arena arena;
        tArena = &arena;
        if (form == "arena-nodes")
            f = measureTree<ArenaNodesJson>(text, [](const std::string& s) { return ArenaNodesJson::parse(s); },
                                            heap0, rss0);
        else if (form == "arena")
            f = measureTree<ArenaJson>(text, [](const std::string& s) { return ArenaJson::parse(s); }, heap0, rss0);
        else
            f = measureTree<ArenaJson>(text, [](const std::string& s) { return parseExact<ArenaJson>(s); }, heap0,
                                       rss0);
        tArena = nullptr;
        f.note = "edit copies into the arena too";
    } else if (form == "lazy" || form == "lazy-sax") {
        auto shared = std::make_shared<const std::string>(text); // the store's own text
        const double heapText = heapBytes();
        auto t = Wall::now();
        LazyList list(shared);
        f.parseMs = msSince(t);
        f.heap = heapBytes() - heapText + double(text.size()); // the form is the text plus its index
        f.residentGrowth = statusMiB("VmRSS:") - rss0;
        f.parsePeak = statusMiB("VmHWM:");
        f.records = list.size();
        t = Wall::now();
        const std::string dumped = list.dump();
        f.dumpMs = msSince(t);
        f.identical = dumped == text;
        t = Wall::now();
        double sum = 0;
        if (form == "lazy") {
            for (std::size_t i = 0; i < list.size(); ++i) sum += list.at(i)[gField].get<double>();
        } else {
            for (std::size_t i = 0; i < list.size(); ++i) {
                FieldSax sax(gField);
                const std::string_view record = list.recordText(i);
                Json::sax_parse(record.begin(), record.end(), &sax);
                sum += sax.value.get<double>();
            }
        }
        f.readMs = msSince(t);
        if (sum == 0) f.note = "no field read";
        t = Wall::now();
        double rows = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json one = Json::array({list.at(i)});
            rows += rowsPass(one);
        }
        if (rows == 0) f.note = "no rows read";
        f.passMs = msSince(t);
        t = Wall::now();
        {
            LazyList copy = list;
            Json record = copy.at(copy.size() / 2);
            record["Note"] = "changed";
            copy.set(copy.size() / 2, std::move(record));
            const std::string out = copy.dump();
            if (out.size() < text.size() / 2) f.note = "edit lost text";
        }
        f.editMs = msSince(t);
    } else if (form == "tape") {
        auto t = Wall::now();
        JsonTape list = JsonTape::parse(text);
        f.parseMs = msSince(t);
        f.heap = heapBytes() - heap0;
        f.residentGrowth = statusMiB("VmRSS:") - rss0;
        f.parsePeak = statusMiB("VmHWM:");
        f.records = list.size();
        t = Wall::now();
        const std::string dumped = list.dump();
        f.dumpMs = msSince(t);
        f.identical = dumped == text;
        t = Wall::now();
        double sum = 0;
        for (JsonView record : list) sum += record[gField].get<double>();
        f.readMs = msSince(t);
        if (sum == 0) f.note = "no field read";
        t = Wall::now();
        double rows = 0;
        for (JsonView record : list) {
            for (const char* k : gRecordTexts) rows += double(record[k].text().size());
            for (JsonView row : record[gRows]) {
                rows += double(row[gRowText].text().size());
                for (const char* k : gRowNumbers) rows += row[k].get<double>();
            }
        }
        if (rows == 0) f.note = "no rows read";
        f.passMs = msSince(t);
        t = Wall::now();
        {
            const std::size_t middle = list.size() / 2;
            Json record = list[middle].toJson();
            record["Note"] = "changed";
            const JsonTape next = list.replaced(middle, record);
            const std::string out = next.dump();
            if (out.size() < text.size() / 2) f.note = "edit lost text";
            std::size_t shared = 0;
            for (std::size_t c = 0; c < list.chunkCount(); ++c) shared += next.sharesChunk(list, c) ? 1 : 0;
            if (shared + 1 != list.chunkCount()) f.note = "edit copied chunks";
        }
        f.editMs = msSince(t);
        if (f.note.empty()) f.note = "edit: one chunk made again, the rest shared; its time is mostly the dump";
#ifdef TOVINEL_BENCH_RAPIDJSON
    } else if (form == "rapidjson") {
        auto t = Wall::now();
        auto doc = std::make_unique<rapidjson::Document>();
        doc->Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
        f.parseMs = msSince(t);
        if (doc->HasParseError()) f.note = "parse error";
        f.heap = heapBytes() - heap0;
        f.residentGrowth = statusMiB("VmRSS:") - rss0;
        f.parsePeak = statusMiB("VmHWM:");
        f.records = doc->Size();
        t = Wall::now();
        rapidjson::StringBuffer buffer;
        {
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            doc->Accept(writer);
        }
        f.dumpMs = msSince(t);
        const std::string_view dumped(buffer.GetString(), buffer.GetSize());
        f.identical = dumped == text;
        if (!f.identical) { // where it differs, for the notes
            std::size_t at = 0;
            while (at < dumped.size() && at < text.size() && dumped[at] == text[at]) ++at;
            const std::size_t from = at < 20 ? 0 : at - 20;
            f.note = "input:" + text.substr(from, 40) + " dump:" + std::string(dumped.substr(from, 40));
            std::replace(f.note.begin(), f.note.end(), ' ', '_');
        }
        t = Wall::now();
        double sum = 0;
        for (const auto& record : doc->GetArray()) sum += record.FindMember(gField)->value.GetDouble();
        f.readMs = msSince(t);
        if (sum == 0) f.note = "no field read";
        t = Wall::now();
        {
            rapidjson::Document copy;
            copy.CopyFrom(*doc, copy.GetAllocator());
            copy[copy.Size() / 2]["Note"].SetString("changed");
            rapidjson::StringBuffer out;
            rapidjson::Writer<rapidjson::StringBuffer> writer(out);
            copy.Accept(writer);
        }
        f.editMs = msSince(t);
#endif
    } else {
        throw std::runtime_error("unknown form " + form);
    }
    return f;
}

struct Form {
    const char* name;
    const char* environment; // set before the child starts (malloc tunables)
    const char* description;
};

const std::vector<Form>& forms() {
    static const std::vector<Form> all = {
        {"nlohmann", "", "ordered_json, as today"},
        {"nlohmann-trim", "", "ordered_json, malloc_trim after parse"},
        {"nlohmann-arena1", "GLIBC_TUNABLES=glibc.malloc.arena_max=1:glibc.malloc.mmap_threshold=65536",
         "ordered_json, arena_max=1, mmap_threshold=64K"},
        {"nlohmann-exact", "", "ordered_json, vectors sized exactly (SAX builder)"},
        {"arena-nodes", "", "nlohmann, bump arena for nodes, strings on malloc"},
        {"arena", "", "nlohmann, bump arena for nodes and strings"},
        {"arena-exact", "", "nlohmann, bump arena, vectors sized exactly"},
        {"lazy", "", "lazy list: text + record spans, parse on read"},
        {"lazy-sax", "", "lazy list, field read by SAX stopping at the field"},
        {"tape", "", "tape: 12-byte nodes, interned keys, texts in one buffer, chunks of 256"},
#ifdef TOVINEL_BENCH_RAPIDJSON
        {"rapidjson", "", "RapidJSON Document, pooled allocator"},
#endif
    };
    return all;
}

} // namespace

int main(int argc, char** argv) {
    Allocator::tune(); // as the program runs
    if (argc >= 4 && std::string(argv[1]) == "--child") {
        std::string form = argv[2];
        if (form == "nlohmann-arena1") form = "nlohmann";
        if (std::string(argv[3]).find("Products") != std::string::npos) {
            gField = "MinStock";
            gRecordTexts[0] = "Tag";
            gRecordTexts[1] = "Name";
            gRows = "Exchange";
            gRowText = "FactorTag";
        }
        try {
            const Figures f = runChild(form, argv[3]);
            std::printf("%.0f %.2f %.2f %.2f %.2f %.2f %d %.1f %zu %.1f %.1f %s\n", f.heap, f.parseMs, f.dumpMs,
                        f.readMs, f.passMs, f.editMs, f.identical ? 1 : 0, f.residentGrowth, f.records, f.parsePeak, statusMiB("VmHWM:"),
                        f.note.empty() ? "-" : f.note.c_str());
        } catch (const std::exception& e) {
            std::printf("0 0 0 0 0 0 0 0 0 0 0 failed:%s\n", e.what());
        }
        return 0;
    }
    std::string resultsPath;
    int invoices = 36000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--invoices" && i + 1 < argc)
            invoices = std::atoi(argv[++i]);
        else
            resultsPath = arg;
    }

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tovinel-json-memory-bench";
    std::filesystem::create_directories(dir);
    std::vector<std::pair<std::string, std::string>> lists; // name, path
    {
        const BooksGenerator::Books books = BooksGenerator::make(invoices);
        const std::pair<const char*, const Json*> values[] = {{"AccSellFactorsList", &books.invoices},
                                                               {"ProductsList", &books.products}};
        for (const auto& [name, value] : values) {
            const std::string path = (dir / (std::string(name) + ".json")).string();
            std::ofstream(path, std::ios::binary) << value->dump();
            lists.emplace_back(name, path);
        }
    }

    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = '\0';

    std::ostringstream report;
    report << "json_memory_bench, " << invoices
           << " invoices. heap B/B: heap bytes of the form per byte of JSON; RSS+: resident growth while parsing;"
              " HWM1: the child's peak once parsed (its own copy of the text included), HWM2: at its end (after"
              " the dump and the edit's copy of the list)\n";
    char line[512];
    std::snprintf(line, sizeof line,
                  "| %-16s | %-18s | %7s | %9s | %9s | %9s | %9s | %9s | %5s | %8s | %8s | %8s | %s\n", "form", "list",
                  "heap B/B", "parse ms", "dump ms", "read ms", "pass ms", "edit ms", "same", "RSS+ MiB",
                  "HWM1 MiB", "HWM2 MiB", "note");
    report << line;
    for (const auto& [name, path] : lists) {
        const double textBytes = double(std::filesystem::file_size(path));
        std::snprintf(line, sizeof line, "(%s: %.1f MiB of JSON)\n", name.c_str(), textBytes / 1048576.0);
        report << line;
        for (const Form& form : forms()) {
            const std::string command =
                std::string(form.environment) + " '" + self + "' --child " + form.name + " '" + path + "'";
            FILE* pipe = popen(command.c_str(), "r");
            char out[512] = {};
            if (!pipe || !std::fgets(out, sizeof out, pipe)) {
                if (pipe) pclose(pipe);
                continue;
            }
            pclose(pipe);
            double heap = 0, parse = 0, dump = 0, read = 0, pass = 0, edit = 0, rss = 0, parsePeak = 0, hwm = 0;
            int same = 0;
            std::size_t records = 0;
            char note[256] = {};
            std::sscanf(out, "%lf %lf %lf %lf %lf %lf %d %lf %zu %lf %lf %255[^\n]", &heap, &parse, &dump, &read,
                        &pass, &edit, &same, &rss, &records, &parsePeak, &hwm, note);
            std::snprintf(line, sizeof line,
                          "| %-16s | %-18s | %8.2f | %9.1f | %9.1f | %9.1f | %9.1f | %9.1f | %5s | %8.1f | %8.1f | %8.1f | %s\n",
                          form.name, name.c_str(), heap / textBytes, parse, dump, read, pass, edit, same ? "yes" : "NO",
                          rss, parsePeak, hwm, note);
            report << line;
            std::fputs(line, stdout);
            std::fflush(stdout);
        }
    }
    std::fputs(report.str().c_str(), stdout);
    if (!resultsPath.empty()) std::ofstream(resultsPath, std::ios::app) << report.str();
    return 0;
}
