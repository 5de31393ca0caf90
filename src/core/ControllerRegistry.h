// The long-lived controllers of the program, found by their type. Each is
// built once at start-up and lives until the program ends.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <typeindex>

// A controller that lives as long as one tab: registered under the tab's tag
// and told when it is removed.
class TaggedController : public QObject {
public:
    using QObject::QObject;
    virtual void onClose() {}
};

class ControllerRegistry {
public:
    // Registers the controller under its type; the registry owns it. A second
    // controller of one type replaces the first.
    template <typename T>
    static T& put(std::unique_ptr<T> controller) {
        T& ref = *controller;
        store(typeid(T), std::unique_ptr<QObject>(controller.release()));
        return ref;
    }
    template <typename T, typename... Args>
    static T& make(Args&&... args) {
        return put(std::make_unique<T>(std::forward<Args>(args)...));
    }
    // The registered controller, or nullptr.
    template <typename T>
    static T* find() {
        return static_cast<T*>(lookup(typeid(T)));
    }
    // The registered controller; throws std::logic_error when there is none.
    template <typename T>
    static T& get() {
        if (T* found = find<T>()) return *found;
        throw std::logic_error(std::string("controller not registered: ") + typeid(T).name());
    }
    template <typename T>
    static bool has() {
        return find<T>() != nullptr;
    }
    // Tagged controllers: one per tag; a second one under the same tag
    // replaces (and closes) the first.
    template <typename T>
    static T& putTagged(const QString& tag, std::unique_ptr<T> controller) {
        T& ref = *controller;
        storeTagged(tag, std::unique_ptr<TaggedController>(controller.release()));
        return ref;
    }
    // The controller under the tag when it is a T, else nullptr.
    template <typename T>
    static T* findTagged(const QString& tag) {
        return dynamic_cast<T*>(lookupTagged(tag));
    }
    // Calls onClose and destroys it; false when no controller has the tag.
    static bool removeTagged(const QString& tag);

    // Forgets every controller; for tests.
    static void clear();

private:
    static void store(std::type_index type, std::unique_ptr<QObject> controller);
    static QObject* lookup(std::type_index type);
    static void storeTagged(const QString& tag, std::unique_ptr<TaggedController> controller);
    static TaggedController* lookupTagged(const QString& tag);
};
