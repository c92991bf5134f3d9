/*
 * Pairs a linked list, which holds the entries and gives the order of iteration, with a hash index
 * from key to list node, which makes lookups fast. With string keys the index stores views of the
 * strings inside the nodes, so a node has to exist before its index entry and outlast it. That is
 * why `try_emplace` adds to the list first, while `erase` and `clear` start with the index.
 */
#pragma once

#include <functional>
#include <list>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "host/base/text.h"

namespace skiff {

/// A hash map that iterates in insertion order, with the standard containers' interface. Entries never move, and
/// erasing one leaves iterators to the others valid. A map with string keys is searched by `std::string_view`.
template <class Key, class Value, class Hash = std::hash<Key>>
class OrderedMap {
    static constexpr bool kHasStringKeys = std::is_same_v<Key, std::string>;
    using Entries = std::list<std::pair<const Key, Value>>;
    using IndexKey = std::conditional_t<kHasStringKeys, std::string_view, Key>;

public:
    using value_type = typename Entries::value_type;
    using iterator = typename Entries::iterator;
    using const_iterator = typename Entries::const_iterator;

    OrderedMap() = default;
    // Of duplicate keys the first wins: {{"a", 1}, {"a", 2}} leaves "a" at 1.
    OrderedMap(std::initializer_list<value_type> initial) {
        for (const auto& [key, value] : initial) try_emplace(key, value);
    }
    // Rebuilt entry by entry, since a copied index would still point into the other map's list.
    OrderedMap(const OrderedMap& other) {
        for (const auto& [key, value] : other) try_emplace(key, value);
    }
    // A moved list hands over its nodes, so the iterators and views in the moved index stay good.
    OrderedMap(OrderedMap&&) noexcept = default;
    // The copy is complete before anything here is replaced, so assigning a map to itself works.
    OrderedMap& operator=(const OrderedMap& other) { return *this = OrderedMap(other); }
    OrderedMap& operator=(OrderedMap&&) noexcept = default;

    iterator begin() { return entries.begin(); }
    iterator end() { return entries.end(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
    std::size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    // Only the index gains room; list nodes are still allocated one by one.
    void reserve(std::size_t count) { index.reserve(count); }

    bool contains(const IndexKey& key) const { return index.contains(key); }
    iterator find(const IndexKey& key) {
        const auto found = index.find(key);
        return found == index.end() ? end() : found->second;
    }
    const_iterator find(const IndexKey& key) const { return const_cast<OrderedMap&>(*this).find(key); }

    /// The value, or null.
    Value* Find(const IndexKey& key) {
        const iterator found = find(key);
        return found == end() ? nullptr : &found->second;
    }
    const Value* Find(const IndexKey& key) const { return const_cast<OrderedMap&>(*this).Find(key); }

    template <class... Args>
    std::pair<iterator, bool> try_emplace(const IndexKey& key, Args&&... args) {
        // An existing entry keeps its value, and `args` are left unused.
        if (const iterator found = find(key); found != end()) return {found, false};
        const iterator added = entries.emplace(end(), std::piecewise_construct, std::forward_as_tuple(key),
                                               std::forward_as_tuple(std::forward<Args>(args)...));
        // Keyed by the node's own string, not by `key`, whose characters may be gone after the
        // call.
        index.emplace(added->first, added);
        return {added, true};
    }
    // A missing key is added with a value made from no arguments.
    Value& operator[](const IndexKey& key) { return try_emplace(key).first->second; }

    iterator erase(const_iterator entry) {
        index.erase(entry->first);
        return entries.erase(entry);
    }
    iterator erase(iterator entry) { return erase(const_iterator(entry)); }
    std::size_t erase(const IndexKey& key) {
        const iterator found = find(key);
        if (found == end()) return 0;
        erase(found);
        return 1;
    }
    void clear() {
        // A value's destructor may look at the map.
        index.clear();
        // The temporary takes the entries and destroys them once `entries` is already empty.
        Entries().swap(entries);
    }

private:
    Entries entries;
    std::unordered_map<IndexKey, iterator, std::conditional_t<kHasStringKeys, std::hash<IndexKey>, Hash>> index;
};

}  // namespace skiff
