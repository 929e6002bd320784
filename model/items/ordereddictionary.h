// A dictionary from text keys to objects that remembers the order in which keys were added; the
// settings database keeps its items in one so that every reader sees the same item order.
#pragma once

#include "model/items/deepcopy.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/object.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qz {

// Ordered dictionary: key order is insertion order; replacing an object keeps the key's place.
template <typename V> class OrderedDictionary : public platform::Object {
public:
    using Map = std::unordered_map<std::string, V>;

    OrderedDictionary() = default;
    // An empty dictionary with room for capacity entries.
    explicit OrderedDictionary(std::size_t capacity) {
        dictionary_.reserve(capacity);
        keyList_.reserve(capacity);
    }

    std::string className() const override { return "QZ52M7K4_CLS_OrderedDictionary"; }
    std::string description() const override { return descriptionWithLocale(nullptr, 0); }

    // Stores object under key; a new key goes to the end of the order.
    void setObject(V object, const std::string& key) {
        auto found = dictionary_.find(key);
        if (found != dictionary_.end()) {
            found->second = std::move(object);
            return;
        }
        dictionary_.emplace(key, std::move(object));
        keyList_.push_back(key);
    }

    // Removes the entry and its key; nothing when the key is absent.
    void removeObjectForKey(const std::string& key) {
        if (dictionary_.erase(key) > 0) {
            keyList_.erase(std::find(keyList_.begin(), keyList_.end(), key));
        }
    }

    // Removes an existing entry of key, then inserts it at index of the order (clamped to the end).
    void insertObject(V object, const std::string& key, std::size_t index) {
        removeObjectForKey(key);
        index = std::min(index, keyList_.size());
        keyList_.insert(keyList_.begin() + static_cast<std::ptrdiff_t>(index), key);
        dictionary_.emplace(key, std::move(object));
    }

    // The key at that position of the order; "" when index is out of range.
    std::string keyAtIndex(std::size_t index) const {
        return index < keyList_.size() ? keyList_[index] : std::string();
    }

    std::size_t count() const { return keyList_.size(); }

    // The object of key, or an empty object (nullptr for pointers) when absent.
    V objectForKey(const std::string& key) const {
        auto found = dictionary_.find(key);
        return found == dictionary_.end() ? V{} : found->second;
    }

    [[nodiscard]] bool containsKey(const std::string& key) const {
        return dictionary_.count(key) > 0;
    }

    // Keys in order, and in reverse order.
    std::vector<std::string> keyEnumerator() const { return keyList_; }
    std::vector<std::string> reverseKeyEnumerator() const {
        return std::vector<std::string>(keyList_.rbegin(), keyList_.rend());
    }
    std::vector<std::string> allKeys() const { return keyList_; }
    // Objects in key order.
    std::vector<V> allValues() const {
        std::vector<V> values;
        values.reserve(keyList_.size());
        for (const std::string& key : keyList_) {
            values.push_back(dictionary_.at(key));
        }
        return values;
    }

    void removeAllObjects() {
        dictionary_.clear();
        keyList_.clear();
    }

    // A new dictionary with its own containers holding the same keys and objects (shallow).
    std::shared_ptr<OrderedDictionary> copy() const { return mutableCopy(); }
    std::shared_ptr<OrderedDictionary> mutableCopy() const {
        return std::make_shared<OrderedDictionary>(*this);
    }

    // A new dictionary whose objects are deep copies, in key order.
    std::shared_ptr<OrderedDictionary> mutableCopyDeep() const {
        auto result = std::make_shared<OrderedDictionary>(count());
        for (const std::string& key : keyList_) {
            result->setObject(deepCopyElement(dictionary_.at(key)), key);
        }
        return result;
    }

    // "{\n" then "    key = object;\n" per entry in order, then "}", each line led by the indent.
    std::string descriptionWithLocale(const platform::Locale* locale, unsigned indent) const {
        std::string pad(4 * static_cast<std::size_t>(indent), ' ');
        std::string text = pad + "{\n";
        for (const std::string& key : keyList_) {
            text += pad + "    " + DescriptionForObject(key, locale, indent) + " = " +
                    DescriptionForObject(dictionary_.at(key), locale, indent) + ";\n";
        }
        return text + pad + "}";
    }

    // The entries themselves (unordered) and the key order.
    const Map& dictionary() const { return dictionary_; }
    // Replaces the entries; keys still present keep their order, new keys follow in name order.
    void setDictionary(Map dictionary) {
        std::vector<std::string> keys;
        for (const std::string& key : keyList_) {
            if (dictionary.count(key) > 0) {
                keys.push_back(key);
            }
        }
        std::vector<std::string> added;
        for (const auto& entry : dictionary) {
            if (std::find(keys.begin(), keys.end(), entry.first) == keys.end()) {
                added.push_back(entry.first);
            }
        }
        std::sort(added.begin(), added.end());
        keys.insert(keys.end(), added.begin(), added.end());
        dictionary_ = std::move(dictionary);
        keyList_ = std::move(keys);
    }
    const std::vector<std::string>& keyList() const { return keyList_; }
    // Replaces the key order; ignored unless it holds exactly the dictionary's keys once each.
    [[nodiscard]] bool setKeyList(std::vector<std::string> keys) {
        std::vector<std::string> sortedNew = keys;
        std::vector<std::string> sortedOld = keyList_;
        std::sort(sortedNew.begin(), sortedNew.end());
        std::sort(sortedOld.begin(), sortedOld.end());
        if (sortedNew != sortedOld) {
            return false;
        }
        keyList_ = std::move(keys);
        return true;
    }

private:
    Map dictionary_;
    std::vector<std::string> keyList_;
};

} // namespace qz
