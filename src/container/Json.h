// The one JSON type of stored records: keys keep their insertion order, which
// the stored text (and so change detection) depends on.
#pragma once

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
