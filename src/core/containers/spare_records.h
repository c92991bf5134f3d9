#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "host/base/ref.h"

namespace skiff {

/// Records that have done their work (the downloads answered), kept so that new ones take over the room of their
/// strings once nothing else holds them, up to `kMostKept`. A new record is always made afresh; only the buffers of
/// its strings come from an old one, through `T::TakeRoomOf(T& retired)`.
template <class T, std::size_t kMostKept>
class RetiredRecords {
public:
    Ref<T> Make() {
        Ref<T> record = MakeRef<T>();
        // The newest is the likeliest to be still held by whatever just retired it, so the oldest goes first.
        const auto free =
            std::ranges::find_if(records, [](const Ref<T>& retired) { return retired->GetHolderCount() == 1; });
        if (free != records.end()) {
            record->TakeRoomOf(**free);
            records.erase(free);
        }
        return record;
    }

    void Retire(Ref<T> record) {
        if (record && records.size() < kMostKept) records.push_back(std::move(record));
    }

    void Clear() { records.clear(); }

private:
    /// Oldest first.
    std::vector<Ref<T>> records;
};

/// Keeps the nodes of a hash map's erased entries, up to `kMostSpare`, and builds the next entries in them, so that a
/// map whose entries come and go all the time (the downloads under way) stops taking a heap block for each. An erased
/// entry's value is handed back to the caller; only its memory is kept.
template <class Map, std::size_t kMostSpare>
class SpareNodes {
public:
    using Key = typename Map::key_type;

    /// The erased value, or a default one if the map did not hold the key.
    typename Map::mapped_type Erase(Map& map, const Key& key) {
        typename Map::node_type node = map.extract(key);
        if (!node) return {};
        typename Map::mapped_type value = std::exchange(node.mapped(), {});
        if (spare.size() < kMostSpare) spare.push_back(std::move(node));
        return value;
    }

    /// For a key that the map does not hold.
    template <class Value>
    void Add(Map& map, const Key& key, Value&& value) {
        if (spare.empty()) {
            map.emplace(key, std::forward<Value>(value));
            return;
        }
        typename Map::node_type node = std::move(spare.back());
        spare.pop_back();
        node.key() = key;
        node.mapped() = std::forward<Value>(value);
        map.insert(std::move(node));
    }

private:
    std::vector<typename Map::node_type> spare;
};

}  // namespace skiff
