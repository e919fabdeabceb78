#pragma once
// The planner's selection store: copies of the selected cells kept in a fixed
// number of buckets, keyed by employee and time span.

#include "platform/exceptions.h"

#include <cstddef>
#include <functional>
#include <list>
#include <vector>

namespace hash_space {

// T provides: bool Selected, bool Changed, unsigned hashValue() const,
// bool sameKey(const T&) const and bool changedAgainst(const T& stored) const.
template <typename T> class HashTable {
public:
    explicit HashTable(int bucketCount) {
        if (bucketCount <= 0)
            throw Exception("hash:Invalid constructor arguments");
        Buckets.resize(static_cast<std::size_t>(bucketCount));
    }

    // Called with the new count when deselect takes a cell out.
    std::function<void(int)> onCountChanged;

    int count() const { return Count; }
    int bucketCount() const { return static_cast<int>(Buckets.size()); }

    // Looks key up and remembers where it was found for a following take-out.
    bool find(const T& key) {
        LastBucket = key.hashValue() % Buckets.size();
        auto& bucket = Buckets[LastBucket];
        for (auto it = bucket.begin(); it != bucket.end(); ++it) {
            if (it->sameKey(key)) {
                LastPosition = it;
                return true;
            }
        }
        return false;
    }

    // The stored copy found by the last successful find.
    const T& found() const { return *LastPosition; }

    void insert(const T& value) {
        Buckets[value.hashValue() % Buckets.size()].push_back(value);
        ++Count;
    }

    // Copies of all stored cells, bucket by bucket, each in insertion order.
    std::vector<T> getAll() const {
        std::vector<T> all;
        all.reserve(static_cast<std::size_t>(Count));
        for (const auto& bucket : Buckets)
            all.insert(all.end(), bucket.begin(), bucket.end());
        return all;
    }

    void clear() {
        for (auto& bucket : Buckets)
            bucket.clear();
        Count = 0;
    }

    // Replaces the stored copy of key by value; with check, value.Changed tells
    // whether value differs from what was stored. Returns value.Changed.
    bool reHash(T& key, T& value, bool check) {
        key.Selected = find(key);
        if (!key.Selected) {
            if (check)
                throw PROG_EXCEPTION("invalid hash cell");
            return false;
        }
        T stored = takeOut();
        if (check)
            value.Changed = value.changedAgainst(stored);
        if (find(value))
            takeOut();
        insert(value);
        return value.Changed;
    }

    // Takes a stored cell out of the selection.
    void deselect(T& cell) {
        if (!find(cell))
            throw PROG_EXCEPTION("invalid selection");
        takeOut();
        cell.Selected = false;
        if (onCountChanged)
            onCountChanged(Count);
    }

private:
    T takeOut() {
        T value = std::move(*LastPosition);
        Buckets[LastBucket].erase(LastPosition);
        --Count;
        return value;
    }

    std::vector<std::list<T>> Buckets;
    int Count = 0;
    std::size_t LastBucket = 0;
    typename std::list<T>::iterator LastPosition{};
};

} // namespace hash_space
