#pragma once

#include "core/containers/linked_list.h"

namespace skiff {

/// A list that is walked a few items each frame, going on where it stopped. Any item may leave at any time.
///
/// Each member keeps its own node, which is null while it is not listed.
template <class Item>
class ScanList {
public:
    using Node = RLinkedListNode<Item*>;

    int Count() const { return list.Count(); }
    Item* Front() const { return list.First() ? list.First()->Value : nullptr; }

    void Add(Item* item, Node*& node) {
        if (!node) node = list.AddLast(item);
    }

    void Remove(Node*& node) {
        if (node && node == cursor) cursor = node->Next;
        list.Remove(std::exchange(node, nullptr));
    }

    /// Visits items until the list ends or `budget` is spent. `visit` gives the cost of each, and the last may overrun.
    template <class Visit>
    void Scan(int budget, Visit visit) {
        if (!cursor) cursor = list.First();
        while (cursor && budget > 0) budget -= visit(*std::exchange(cursor, cursor->Next)->Value);
    }

private:
    RLinkedList<Item*> list;
    Node* cursor = nullptr;
};

/// Takes a node out of whichever list holds it. Null is ignored.
template <class T>
void Unlink(RLinkedListNode<T>*& node) {
    if (RLinkedListNode<T>* linked = std::exchange(node, nullptr)) linked->linkedList->Remove(linked);
}

}  // namespace skiff
