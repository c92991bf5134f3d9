#pragma once

#include <bit>
#include <cstdint>
#include <functional>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/containers/object_pool.h"

namespace skiff {

template <class T>
class RLinkedList;

namespace detail {
void LogNullListValue();
/// `listType` is null for a node that is in no list.
void LogForeignListNode(const std::type_info* listType);
}  // namespace detail

/// A node may be kept as a handle or a cursor until it is removed. After that its memory stays valid, but it may
/// belong to any list of the same element type. Callers only read its fields.
template <class T>
struct RLinkedListNode {
    T Value{};
    RLinkedListNode* Next = nullptr;
    RLinkedListNode* Previous = nullptr;
    /// Null while the node is pooled.
    RLinkedList<T>* linkedList = nullptr;
    /// Chains the nodes of one lookup bucket, so that the lookup table allocates nothing per item.
    RLinkedListNode* nextInBucket = nullptr;

    void Clear() { *this = {}; }
};

/// A doubly linked list on pooled nodes, with constant-time removal by node and, for hashable elements, by value.
/// Values should be distinct; of equal ones a lookup finds any. Main thread only.
template <class T>
class RLinkedList {
public:
    using Node = RLinkedListNode<T>;

    RLinkedList() = default;
    RLinkedList(const RLinkedList&) = delete;
    RLinkedList& operator=(const RLinkedList&) = delete;
    ~RLinkedList() { Clear(); }

    int Count() const { return count; }
    Node* First() const { return firstNode; }

    /// A null pointer is logged and refused, and the result is null.
    Node* AddLast(T value) {
        if constexpr (requires { value.operator->(); } || std::is_pointer_v<T>) {
            if (!value) {
                detail::LogNullListValue();
                return nullptr;
            }
        }
        Node* node = GetNodePool().Get();
        node->Value = std::move(value);
        node->linkedList = this;
        node->Previous = lastNode;
        (lastNode ? lastNode->Next : firstNode) = node;
        lastNode = node;
        ++count;
        if constexpr (kIsHashable) {
            if (!buckets.empty()) count > std::ssize(buckets) ? BuildLookup() : AddToLookup(node);
        }
        return node;
    }

    /// Null is ignored; a node that this list does not hold is logged and left alone.
    void Remove(Node* node) {
        if (!node) return;
        if (node->linkedList != this)
            return detail::LogForeignListNode(node->linkedList ? &typeid(RLinkedList) : nullptr);
        (node->Previous ? node->Previous->Next : firstNode) = node->Next;
        (node->Next ? node->Next->Previous : lastNode) = node->Previous;
        if (loopNextNode == node) loopNextNode = node->Next;
        if constexpr (kIsHashable) {
            if (!buckets.empty()) RemoveFromLookup(node);
        }
        --count;
        GetNodePool().Release(node);
    }

    void RemoveFirst() { Remove(firstNode); }
    void RemoveValue(const T& value) { Remove(FindValue(value)); }
    bool ContainsValue(const T& value) const { return FindValue(value) != nullptr; }

    Node* FindValue(const T& value) const {
        if constexpr (kIsHashable) {
            if (count >= kLookupThreshold) {
                if (buckets.empty()) BuildLookup();
                return FindInChain(GetBucket(value), &Node::nextInBucket, value);
            }
        }
        return FindInChain(firstNode, &Node::Next, value);
    }

    /// Starts a walk during which any node may be removed. False, and no walk, when the list is empty or is being
    /// walked already. After true the caller must call LoopEnd.
    bool LoopBegin() {
        if (isLooping || count == 0) return false;
        loopNextNode = firstNode;
        isLooping = true;
        return true;
    }

    /// Null at the end. Nodes added after the last one was returned are not visited.
    Node* LoopNext() { return loopNextNode ? std::exchange(loopNextNode, loopNextNode->Next) : nullptr; }

    void LoopEnd() {
        loopNextNode = nullptr;
        isLooping = false;
    }

    /// Also ends a running walk.
    void Clear() {
        while (firstNode) Remove(firstNode);
        LoopEnd();
    }

    /// For range-for loops that do not change the list.
    struct Iterator {
        const Node* node;

        const T& operator*() const { return node->Value; }
        void operator++() { node = node->Next; }
        bool operator==(const Iterator&) const = default;
    };
    Iterator begin() const { return {firstNode}; }
    Iterator end() const { return {nullptr}; }

private:
    static constexpr int kLookupThreshold = 8;
    static constexpr bool kIsHashable = requires(const T& value) { std::hash<T>()(value); };

    static ObjectPool<Node>& GetNodePool() {
        // Never destroyed: static lists give their nodes back while the process exits.
        static auto* const linkNodePool = new ObjectPool<Node>(&Node::Clear);
        return *linkNodePool;
    }

    static Node* FindInChain(Node* node, Node* Node::*link, const T& value) {
        while (node && !(node->Value == value)) node = node->*link;
        return node;
    }

    Node*& GetBucket(const T& value) const {
        // Pointers hash to themselves, with their low bits zero; the golden ratio spreads them.
        constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15;
        return buckets[(std::hash<T>()(value) * kGoldenRatio >> 32) & (buckets.size() - 1)];
    }

    void BuildLookup() const {
        buckets.assign(std::bit_ceil(2 * static_cast<size_t>(count)), nullptr);
        for (Node* node = firstNode; node; node = node->Next) AddToLookup(node);
    }

    void AddToLookup(Node* node) const { node->nextInBucket = std::exchange(GetBucket(node->Value), node); }

    void RemoveFromLookup(Node* node) {
        Node** link = &GetBucket(node->Value);
        while (*link != node) link = &(*link)->nextInBucket;
        *link = node->nextInBucket;
    }

    Node* firstNode = nullptr;
    Node* lastNode = nullptr;
    /// Empty until the first lookup in a long list; kept in step from then on.
    mutable std::vector<Node*> buckets;
    int count = 0;
    bool isLooping = false;
    Node* loopNextNode = nullptr;
};

template <class T>
using RLinkedListPool = ContainerPool<RLinkedList<T>>;

}  // namespace skiff
