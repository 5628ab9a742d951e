#pragma once
// A hash map of bounded size that keeps what is in use. Entries live in two
// generations: new and recently used entries in the young one; when it is
// full, the old generation is dropped and the young one becomes old. An
// entry found in the old generation moves back to the young one. So at most
// `capacity` entries are held, and an entry used once per frame survives as
// long as fewer than capacity / 2 others are created in between.

#include <cstddef>
#include <unordered_map>
#include <utility>

namespace pickchar {

template <class Key, class Value, class Hash, class Equal>
class TBoundedCache {
public:
    explicit TBoundedCache(std::size_t capacity) : FHalf(capacity < 2 ? 1 : capacity / 2) {}

    // The entry for `key`, or null. The pointer stays valid until the next
    // Find or Insert. Hash and Equal may accept a lighter key type (such as
    // one holding a string_view), so a lookup allocates nothing.
    template <class K>
    Value* Find(const K& key) {
        if (auto it = FYoung.find(key); it != FYoung.end()) return &it->second;
        auto old = FOld.find(key);
        if (old == FOld.end()) return nullptr;
        auto node = FOld.extract(old);
        MakeRoom();
        return &FYoung.insert(std::move(node)).position->second;
    }

    // Adds an entry that Find did not find.
    Value& Insert(Key key, Value value) {
        MakeRoom();
        return FYoung.insert_or_assign(std::move(key), std::move(value)).first->second;
    }

    void Clear() {
        FYoung.clear();
        FOld.clear();
    }
    std::size_t Size() const { return FYoung.size() + FOld.size(); }

private:
    void MakeRoom() {
        if (FYoung.size() < FHalf) return;
        FOld = std::move(FYoung);
        FYoung.clear();
    }

    std::size_t FHalf;
    std::unordered_map<Key, Value, Hash, Equal> FYoung;
    std::unordered_map<Key, Value, Hash, Equal> FOld;
};

}  // namespace pickchar
