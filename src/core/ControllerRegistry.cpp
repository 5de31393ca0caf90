#include "core/ControllerRegistry.h"

#include <map>

namespace {
std::map<std::type_index, std::unique_ptr<QObject>>& controllers() {
    static std::map<std::type_index, std::unique_ptr<QObject>> all;
    return all;
}
std::map<QString, std::unique_ptr<TaggedController>>& tagged() {
    static std::map<QString, std::unique_ptr<TaggedController>> all;
    return all;
}
} // namespace

void ControllerRegistry::storeTagged(const QString& tag, std::unique_ptr<TaggedController> controller) {
    removeTagged(tag);
    tagged()[tag] = std::move(controller);
}

TaggedController* ControllerRegistry::lookupTagged(const QString& tag) {
    auto found = tagged().find(tag);
    return found == tagged().end() ? nullptr : found->second.get();
}

bool ControllerRegistry::removeTagged(const QString& tag) {
    auto found = tagged().find(tag);
    if (found == tagged().end()) return false;
    // Out of the map first, so onClose may look the registry up safely.
    std::unique_ptr<TaggedController> controller = std::move(found->second);
    tagged().erase(found);
    controller->onClose();
    return true;
}

void ControllerRegistry::store(std::type_index type, std::unique_ptr<QObject> controller) {
    controllers()[type] = std::move(controller);
}

QObject* ControllerRegistry::lookup(std::type_index type) {
    auto found = controllers().find(type);
    return found == controllers().end() ? nullptr : found->second.get();
}

void ControllerRegistry::clear() {
    while (!tagged().empty())
        removeTagged(tagged().begin()->first);
    controllers().clear();
}
