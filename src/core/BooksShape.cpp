#include "core/BooksShape.h"

#include "core/Database.h"
#include "core/ExchangeRateController.h"
#include "core/MainController.h"

namespace BooksShape {

Table current() {
    Table table;
    for (const Database::SectionEntry& section : Database::_sections()) {
        std::map<std::string, Reads>& keys = table[section.name];
        for (const DataController::Key& key : section.controller().storedKeys()) {
            Reads reads = Reads::anything;
            switch (key.kind) {
            case DataController::Kind::list:
                reads = Reads::records;
                break;
            case DataController::Kind::map:
                reads = Reads::map;
                break;
            case DataController::Kind::flagTrue:
                reads = Reads::flag;
                break;
            }
            keys[key.name.toStdString()] = reads;
        }
    }
    std::map<std::string, Reads>& main = table[QStringLiteral("MainDB")];
    for (const auto& [key, reads] : MainController::settingShapes()) main[key.toStdString()] = reads;
    main[ExchangeRateController::storedKey().toStdString()] = Reads::map;
    return table;
}

Seen seen(const Json& value) {
    Seen out;
    out.type = value.type();
    if (value.is_array())
        for (const Json& element : value)
            if (!element.is_object()) {
                out.elementsAreObjects = false;
                break;
            }
    return out;
}

bool fits(const Table& table, const QString& section, const std::string& key, Seen value, bool objectStandsIn) {
    const auto keys = table.find(section);
    if (keys == table.end()) return false;
    const auto found = keys->second.find(key);
    if (found == keys->second.end()) return false;
    if (objectStandsIn && value.type == Json::value_t::object) return true;
    using T = Json::value_t;
    switch (found->second) {
    case Reads::records:
        return value.type == T::array && value.elementsAreObjects;
    case Reads::map:
        return value.type == T::object;
    case Reads::flag:
        return value.type == T::boolean;
    case Reads::text:
        return value.type == T::string;
    case Reads::number:
        return value.type == T::number_integer || value.type == T::number_unsigned || value.type == T::number_float;
    case Reads::list:
        return value.type == T::array;
    case Reads::anything:
        return value.type != T::discarded;
    }
    return false;
}

} // namespace BooksShape
