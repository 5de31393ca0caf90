// The document text: split into keys and raw value texts without parsing
// the values, assembled again, shared, and values parsed with a depth limit.
#include "container/StorageCodec.h"
#include "container/StorageCodecParts.h"

#include "container/Json.h"
#include "platform/SecureRandom.h"
#include "platform/ThreadParts.h"

#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <type_traits>
#include <memory>
#include <new>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <utility>
#include <vector>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

TextMap StorageCodec::splitDocument(std::string_view text) {
    const std::size_t n = text.size();
    std::size_t pos = 0;
    auto failure = [](const char* message, std::size_t at) {
        return StorageFormatException(message, std::int64_t(at));
    };
    auto skipBlanks = [&] {
        while (pos < n && isBlank(text[pos])) ++pos;
    };
    // Just past the closing quote of the string opening at `open`.
    // A quote ends the string unless an odd run of backslashes escapes it;
    // memchr finds the quotes far faster than a walk through every byte.
    auto stringEnd = [&](std::size_t open) {
        std::size_t i = open + 1;
        while (i < n) {
            const void* quote = std::memchr(text.data() + i, '"', n - i);
            if (!quote) break;
            const std::size_t at = std::size_t(static_cast<const char*>(quote) - text.data());
            std::size_t slashes = 0;
            while (at - slashes > open + 1 && text[at - slashes - 1] == '\\') ++slashes;
            if (slashes % 2 == 0) return at + 1;
            i = at + 1;
        }
        throw failure("unterminated string", n);
    };
    auto valueEnd = [&](std::size_t start) {
        const char first = start < n ? text[start] : '\0';
        if (first == '"') return stringEnd(start);
        if (first == '[' || first == '{') {
            // Only the nesting is followed; which bracket closes which is the value parser's business.
            std::size_t depth = 0;
            std::size_t i = start;
            while (i < n) {
                const char c = text[i];
                if (c == '"') {
                    i = stringEnd(i);
                    continue;
                }
                if (c == '[' || c == '{') {
                    ++depth;
                } else if (c == ']' || c == '}') {
                    if (--depth == 0) return i + 1;
                }
                ++i;
            }
            throw failure("unterminated value", n);
        }
        std::size_t i = start;
        while (i < n && !isBlank(text[i]) && text[i] != ',' && text[i] != ']' && text[i] != '}') ++i;
        if (i == start) throw failure("expected a value", start);
        return i;
    };

    TextMap values;
    skipBlanks();
    if (pos >= n || text[pos] != '{') throw failure("container is not a JSON object", pos);
    ++pos;
    skipBlanks();
    if (pos < n && text[pos] == '}') {
        ++pos;
    } else {
        for (;;) {
            if (pos >= n || text[pos] != '"') throw failure("expected a key", pos);
            const std::size_t keyEnd = stringEnd(pos);
            const std::string_view quoted = text.substr(pos, keyEnd - pos);
            std::string key;
            if (quoted.find('\\') == std::string_view::npos) {
                key = quoted.substr(1, quoted.size() - 2);
            } else {
                try {
                    key = Json::parse(quoted).get<std::string>();
                } catch (const Json::exception& e) {
                    throw StorageFormatException(e.what(), std::int64_t(pos));
                }
            }
            pos = keyEnd;
            skipBlanks();
            if (pos >= n || text[pos] != ':') throw failure("expected \":\"", pos);
            ++pos;
            skipBlanks();
            const std::size_t end = valueEnd(pos);
            values.set(key, std::string(text.substr(pos, end - pos)));
            pos = end;
            skipBlanks();
            if (pos < n && text[pos] == ',') {
                ++pos;
                skipBlanks();
                continue;
            }
            if (pos >= n || text[pos] != '}') throw failure("expected \",\" or \"}\"", pos);
            ++pos;
            break;
        }
    }
    skipBlanks();
    if (pos < n) throw failure("text after the object", pos);
    return values;
}

std::string StorageCodec::assembleDocument(const TextMap& values) {
    std::string text;
    writeDocument(values, [&](std::string_view piece, bool) { text.append(piece); });
    return text;
}

std::string StorageCodec::assembleSharedDocument(const SharedTextMap& values) {
    std::string text;
    writeDocument(values, [&](std::string_view piece, bool) { text.append(piece); });
    return text;
}

SharedTextMap StorageCodec::share(TextMap&& values) {
    SharedTextMap shared;
    for (auto& [key, value] : values) shared.set(key, std::make_shared<const std::string>(std::move(value)));
    values.clear();
    return shared;
}

Json StorageCodec::parseJson(std::string_view text) {
    // Writing a value back out recurses once per level: a file nested deeper
    // than any record the program makes must not overflow the stack.
    const auto depthGuard = [](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxJsonDepth) throw StorageFormatException("value nested too deeply");
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), depthGuard);
    } catch (const Json::exception& e) {
        throw StorageFormatException(e.what());
    }
}

std::size_t StorageCodec::utf16Units(std::string_view text) {
    std::size_t units = 0;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        units += (b & 0xC0) != 0x80; // a leading byte starts a character
        units += b >= 0xF0;          // four-byte characters take two units
    }
    return units;
}
