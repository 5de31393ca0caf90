// A map that keeps insertion order: a key keeps its place when its value
// changes and moves to the end when it is removed and set again. The order is
// part of the stored text, so it must never depend on hashing.
#pragma once

#include <list>
#include <string>
#include <unordered_map>
#include <utility>

template <typename V>
class OrderedMap {
public:
    using Entry = std::pair<std::string, V>;
    using List = std::list<Entry>;
    using iterator = typename List::iterator;
    using const_iterator = typename List::const_iterator;

    OrderedMap() = default;
    OrderedMap(const OrderedMap& other) { *this = other; }
    OrderedMap& operator=(const OrderedMap& other) {
        if (this == &other) return *this;
        clear();
        for (const Entry& e : other.m_entries) set(e.first, e.second);
        return *this;
    }
    OrderedMap(OrderedMap&&) noexcept = default;
    OrderedMap& operator=(OrderedMap&&) noexcept = default;

    // Sets the key's value, keeping its place when it already exists.
    V& set(const std::string& key, V value) {
        auto found = m_index.find(key);
        if (found != m_index.end()) {
            found->second->second = std::move(value);
            return found->second->second;
        }
        m_entries.emplace_back(key, std::move(value));
        auto last = std::prev(m_entries.end());
        m_index.emplace(key, last);
        return last->second;
    }
    // Removes the key; true when it was there.
    bool remove(const std::string& key) {
        auto found = m_index.find(key);
        if (found == m_index.end()) return false;
        m_entries.erase(found->second);
        m_index.erase(found);
        return true;
    }
    V* find(const std::string& key) {
        auto found = m_index.find(key);
        return found == m_index.end() ? nullptr : &found->second->second;
    }
    const V* find(const std::string& key) const {
        auto found = m_index.find(key);
        return found == m_index.end() ? nullptr : &found->second->second;
    }
    bool contains(const std::string& key) const { return m_index.count(key) != 0; }
    void clear() {
        m_entries.clear();
        m_index.clear();
    }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

    bool operator==(const OrderedMap& other) const { return m_entries == other.m_entries; }

private:
    List m_entries;
    std::unordered_map<std::string, iterator> m_index;
};

// Key → JSON text of its value, both UTF-8.
using TextMap = OrderedMap<std::string>;
