// What books of this program hold, for what comes from outside (a restored
// backup): each section's keys, with the kind of value the program reads
// each as, taken from the controllers' own key tables. A value of another
// kind, a key no controller reads or a section the storage does not have is
// no part of these books.
#pragma once

#include "container/Json.h"

#include <QString>
#include <map>
#include <optional>
#include <string>

namespace BooksShape {

enum class Reads { records, map, flag, text, number, list, anything };

// Section → key → how it is read.
using Table = std::map<QString, std::map<std::string, Reads>>;

// Built from the controllers on the window's thread; a plain value that a
// worker may read.
Table current();

// What is known of one value: its type and, for a list, whether every
// element is an object (true for an empty list).
struct Seen {
    Json::value_t type = Json::value_t::null;
    bool elementsAreObjects = true;
};
Seen seen(const Json& value);

// True when the value can be the key's. `objectStandsIn`: an object is let
// through whatever the key reads, for a value not opened yet (sealed books,
// a server row's record or shell).
bool fits(const Table& table, const QString& section, const std::string& key, Seen value,
          bool objectStandsIn = false);

} // namespace BooksShape
