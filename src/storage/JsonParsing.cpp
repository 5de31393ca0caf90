#include "storage/JsonParsing.h"

#include "platform/ThreadParts.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>
#include <string>

namespace JsonParsing {
namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
} // namespace

std::vector<std::pair<std::size_t, std::size_t>> arrayRecords(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> records;
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at == text.size() || text[at] != '[') return {};
    std::size_t begin = ++at;
    int depth = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        switch (c) {
        case '"': {
            // To the closing quote: the first one after an even run of backslashes.
            const std::size_t open = at;
            for (;;) {
                const void* quote = std::memchr(text.data() + at + 1, '"', text.size() - at - 1);
                if (!quote) return {};
                at = std::size_t(static_cast<const char*>(quote) - text.data());
                std::size_t slashes = 0;
                while (at - slashes > open + 1 && text[at - slashes - 1] == '\\') ++slashes;
                if (slashes % 2 == 0) break;
            }
            break;
        }
        case '[':
        case '{':
            ++depth;
            break;
        case ']':
        case '}':
            if (depth > 0) {
                --depth;
                break;
            }
            if (c == '}') return {};
            // The end of the list: whatever follows must be blanks.
            for (std::size_t rest = at + 1; rest < text.size(); ++rest)
                if (!isBlank(text[rest])) return {};
            if (text.substr(begin, at - begin).find_first_not_of(" \t\n\r") != std::string_view::npos)
                records.emplace_back(begin, at);
            else if (!records.empty())
                return {}; // "[1,]"
            return records;
        case ',':
            if (depth == 0) {
                records.emplace_back(begin, at);
                begin = at + 1;
            }
            break;
        default:
            break;
        }
    }
    return {};
}

JsonTape parseTape(std::string_view text, std::size_t parts) {
    if (parts == 0) parts = partsFor(4);
    if (text.size() < kSplitBytes || parts < 2) return JsonTape::parse(text);
    const auto records = arrayRecords(text);
    if (records.size() < 2) return JsonTape::parse(text);
    parts = std::min(parts, records.size());
    // Each part reads its records where they lie in the text: no copies.
    std::vector<std::optional<JsonTape>> pieces(parts);
    splitOverThreads(records.size(), parts, [&](std::size_t p, std::size_t from, std::size_t to) {
        pieces[p] = JsonTape::parseRecords(text, records.data() + from, records.data() + to);
    });
    std::vector<JsonTape> read;
    for (std::optional<JsonTape>& piece : pieces) {
        // A fault anywhere: the whole text parsed again tells it as one parse would.
        if (!piece) return JsonTape::parse(text);
        read.push_back(std::move(*piece));
    }
    return JsonTape::joined(read);
}

Json parse(std::string_view text, std::size_t parts) {
    if (parts == 0) parts = partsFor(4);
    if (text.size() < kSplitBytes || parts < 2) return Json::parse(text);
    const auto records = arrayRecords(text);
    if (records.size() < 2) return Json::parse(text);
    parts = std::min(parts, records.size());

    // Pieces of about equal bytes, each a whole number of records.
    std::vector<std::size_t> firstRecord(parts + 1, records.size());
    firstRecord[0] = 0;
    for (std::size_t p = 1, r = 0; p < parts; ++p) {
        const std::size_t target = records.front().first + (text.size() * p) / parts;
        while (r < records.size() && records[r].first < target) ++r;
        firstRecord[p] = std::max(r, firstRecord[p - 1]);
    }
    std::vector<Json> pieces(parts);
    std::vector<std::exception_ptr> failures(parts);
    const auto run = [&](std::size_t p) {
        const std::size_t from = firstRecord[p], to = firstRecord[p + 1];
        if (from >= to) return;
        try {
            std::string piece;
            const std::size_t begin = records[from].first, end = records[to - 1].second;
            piece.reserve(end - begin + 2);
            piece += '[';
            piece.append(text.substr(begin, end - begin));
            piece += ']';
            pieces[p] = Json::parse(piece);
        } catch (...) {
            failures[p] = std::current_exception();
        }
    };
    runInParts(parts, run);
    // A fault anywhere: the whole text parsed again tells it as Json::parse would.
    for (const std::exception_ptr& failure : failures)
        if (failure) return Json::parse(text);

    Json result = Json::array();
    auto& list = result.get_ref<Json::array_t&>();
    list.reserve(records.size());
    for (Json& piece : pieces) {
        if (piece.is_null()) continue;
        auto& items = piece.get_ref<Json::array_t&>();
        list.insert(list.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    return result;
}
} // namespace JsonParsing
