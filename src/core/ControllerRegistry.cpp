#include "core/ControllerRegistry.h"

#include <map>

namespace {
std::map<std::type_index, std::unique_ptr<QObject>>& controllers() {
    static std::map<std::type_index, std::unique_ptr<QObject>> all;
    return all;
}
} // namespace

void ControllerRegistry::store(std::type_index type, std::unique_ptr<QObject> controller) {
    controllers()[type] = std::move(controller);
}

QObject* ControllerRegistry::lookup(std::type_index type) {
    auto found = controllers().find(type);
    return found == controllers().end() ? nullptr : found->second.get();
}

void ControllerRegistry::clear() { controllers().clear(); }
