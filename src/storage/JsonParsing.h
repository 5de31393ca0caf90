// Parsing a stored value's text. A long list is split at its records and
// parsed on several threads: opening large books is mostly parsing.
#pragma once

#include "container/Json.h"
#include "container/JsonTape.h"

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace JsonParsing {
// The text of values from this size on is split into parts.
constexpr std::size_t kSplitBytes = 1 << 20;

// The same value (and the same failure) as Json::parse(text); a top-level
// array of kSplitBytes or more is parsed in `parts` pieces at once (0: one
// per processor, at most four).
Json parse(std::string_view text, std::size_t parts = 0);
// The same for a list read into its compact form (JsonTape::parse): the
// parts' tapes are joined.
JsonTape parseTape(std::string_view text, std::size_t parts = 0);

// Where the records of a top-level array lie in the text: [begin, end) of
// each, blanks around them included. Nothing when the text is no
// well-formed array (the caller then parses it whole).
std::vector<std::pair<std::size_t, std::size_t>> arrayRecords(std::string_view text);
} // namespace JsonParsing
