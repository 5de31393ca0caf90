// How one slice value (the value of a key for one Jalali year) is stored as
// server rows, and rebuilt from them. A list of records with distinct ids, or
// a map of objects, becomes a shell row ('' → {"__tovinelRows": "list"|"map"})
// plus one row per record, so two computers can change different records of
// one list without touching each other's rows; anything else is one row.
// Pure functions: they run on any thread.
#pragma once

#include "container/Json.h"

#include <QString>
#include <map>
#include <utility>
#include <vector>

struct PgRow {
    double pos = 0;
    Json value;
    friend bool operator==(const PgRow&, const PgRow&) = default;
};
// Record id → row; the '' row first, then the records in slice order.
using PgRowMap = std::vector<std::pair<QString, PgRow>>;
using PgPositions = std::map<QString, double>;

class PgRows {
  public:
    // The rows of a slice; `previous` holds the positions its records have
    // on the server (empty for a new slice), which are kept where the order
    // allows.
    static PgRowMap rowsOfSlice(const Json& slice, const PgPositions& previous);
    // Positions for the ids in slice order: kept ones where they still rise,
    // new ones 1024 apart at the ends and spread between kept neighbours.
    static PgPositions assignPositions(const std::vector<QString>& ids, const PgPositions& previous);
    // The slice rebuilt from its rows (records by position, then id).
    static Json assembleSlice(const PgRowMap& rows);
    // The same, moving the values out of the rows.
    static Json assembleSlice(PgRowMap&& rows);
    // The '' row holds a shell marker.
    static bool storedAsRecords(const PgRowMap& rows);
    static bool isShellMarker(const Json& value);
    // The value's text with every object's members sorted by name. The server
    // keeps values as jsonb, which does not keep member order, so a row read
    // back is compared with what is written through this text.
    static std::string canonicalText(const Json& value);

    static inline const std::string markerKey = "__tovinelRows";
    static constexpr double gap = 1024;
};
