// The ordered dictionary and deep copies: key order after replacing, removing and inserting,
// shallow and deep copies, item-dictionary copies, description texts, changed-item lists.
#include "model/items/commonitem.h"
#include "model/items/deepcopy.h"
#include "model/items/ordereddictionary.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using Keys = std::vector<std::string>;
using Dict = qz::OrderedDictionary<std::shared_ptr<qz::Value>>;

qz::ValuePtr v(const char* text) {
    return qz::Value::valueWithString(text);
}

TEST(OrderedDictionary, KeyOrderFollowsInsertion) {
    Dict dict;
    for (const char* key : {"b", "a", "c"}) {
        dict.setObject(v(key), key);
    }
    EXPECT_EQ(dict.keyEnumerator(), (Keys{"b", "a", "c"}));
    // Setting a key that is already present replaces its value in place, so "a" stays second.
    dict.setObject(v("A"), "a");
    EXPECT_EQ(dict.keyEnumerator(), (Keys{"b", "a", "c"}));
    EXPECT_EQ(*dict.objectForKey("a")->stringValue(), "A");
    // Removal gives up the key's place: setting "a" again appends it, which turns b, a, c into b,
    // c, a.
    dict.removeObjectForKey("a");
    dict.setObject(v("a"), "a");
    EXPECT_EQ(dict.keyEnumerator(), (Keys{"b", "c", "a"}));
    EXPECT_EQ(dict.reverseKeyEnumerator(), (Keys{"a", "c", "b"}));
    // Inserting a present key moves it and replaces its value. "c" leaves index 1 of b, c, a for
    // index 0, and the list still holds it just once.
    dict.insertObject(v("c0"), "c", 0);
    EXPECT_EQ(dict.keyEnumerator(), (Keys{"c", "b", "a"}));
    // An index past the end appends: with three keys, 99 puts "z" at index 3.
    dict.insertObject(v("z"), "z", 99);
    EXPECT_EQ(dict.keyAtIndex(3), "z");
    // A key index out of range answers an empty string, so callers can't tell it from a stored
    // empty key.
    EXPECT_EQ(dict.keyAtIndex(4), "");
    dict.removeObjectForKey("nope");
    EXPECT_EQ(dict.count(), 4u);
    EXPECT_EQ(dict.objectForKey("nope"), nullptr);
    EXPECT_EQ(*dict.allValues()[0]->stringValue(), "c0");
    dict.removeAllObjects();
    EXPECT_EQ(dict.count(), 0u);
}

TEST(OrderedDictionary, KeyListSetterKeepsTheInvariant) {
    Dict dict;
    dict.setObject(v("1"), "x");
    dict.setObject(v("2"), "y");
    // A new key list must hold exactly the present keys, each once. One key is too short here, and
    // {"x", "x"} has the right length but loses "y".
    EXPECT_FALSE(dict.setKeyList({"x"}));
    EXPECT_FALSE(dict.setKeyList({"x", "x"}));
    EXPECT_TRUE(dict.setKeyList({"y", "x"}));
    EXPECT_EQ(dict.keyList(), (Keys{"y", "x"}));
    // "x" survives from the old list and keeps its place ahead of the new keys, "y" goes, and the
    // new keys follow as a, w although they are written w, a.
    dict.setDictionary({{"x", v("3")}, {"w", v("4")}, {"a", v("5")}});
    EXPECT_EQ(dict.keyList(), (Keys{"x", "a", "w"}));
}

TEST(OrderedDictionary, CopiesAreShallowAndIndependent) {
    Dict dict;
    dict.setObject(v("1"), "x");
    auto copy = dict.copy();
    copy->setObject(v("2"), "y");
    EXPECT_EQ(dict.count(), 1u);
    EXPECT_EQ(copy->keyEnumerator(), (Keys{"x", "y"}));
    EXPECT_EQ(copy->objectForKey("x").get(), dict.objectForKey("x").get());
    auto deep = dict.mutableCopyDeep();
    EXPECT_NE(deep->objectForKey("x").get(), dict.objectForKey("x").get());
    EXPECT_TRUE(deep->objectForKey("x")->isEqual(dict.objectForKey("x")));
}

TEST(DeepCopy, NestedContainersAreCopiedAtEveryLevel) {
    using Inner = std::vector<qz::ValuePtr>;
    std::vector<std::map<std::string, Inner>> source{{{"k", Inner{v("a")}}}};
    auto copy = qz::mutableCopyDeep(source);
    // The two changes test different levels: push_back would show a shared inner vector,
    // setStringValue a shared value object.
    copy[0]["k"].push_back(v("b"));
    copy[0]["k"][0]->setStringValue("changed");
    EXPECT_EQ(source[0]["k"].size(), 1u);
    EXPECT_EQ(*source[0]["k"][0]->stringValue(), "a");
}

TEST(DeepCopy, ItemDictionaryHoldsItemCopiesInOrder) {
    qz::PSDItemDict items;
    for (const char* name : {"z", "m", "a"}) {
        items.setObject(qz::CommonItem::commonItemWithName(name, v("1"), true, false, 1), name);
    }
    auto copy = items.mutableCopyDeep();
    EXPECT_EQ(copy->keyEnumerator(), (Keys{"z", "m", "a"}));
    for (const std::string& name : items.keyEnumerator()) {
        EXPECT_NE(copy->objectForKey(name).get(), items.objectForKey(name).get());
        EXPECT_TRUE(copy->objectForKey(name)->isEqual(items.objectForKey(name)));
    }
    copy->objectForKey("m")->setValue(v("2"));
    EXPECT_EQ(*items.objectForKey("m")->value()->stringValue(), "1");

    std::vector<qz::PSDItemPtr> changed{items.objectForKey("m")};
    // One matching name is enough: "m" is in the list, "x" is not.
    EXPECT_TRUE(qz::containsPSDItemNames(changed, std::set<std::string>{"x", "m"}));
    EXPECT_FALSE(qz::containsPSDItemNames(changed, std::vector<std::string>{"a", "z"}));
    EXPECT_FALSE(qz::containsPSDItemNames({}, std::vector<std::string>{"m"}));
}

TEST(OrderedDictionary, DescriptionListsEntriesInOrder) {
    Dict dict;
    dict.setObject(v("1"), "x");
    // A null value still makes an entry; it keeps its key and is printed as (null).
    dict.setObject(nullptr, "y");
    EXPECT_EQ(dict.descriptionWithLocale(nullptr, 0),
              "{\n    x = QZ52M7K4_CLS_Value { \"1\" };\n    y = (null);\n}");
    // Each level indents the whole text by four spaces, the braces included.
    EXPECT_EQ(dict.descriptionWithLocale(nullptr, 1),
              "    {\n        x = QZ52M7K4_CLS_Value { \"1\" };\n        y = (null);\n    }");
    qz::OrderedDictionary<std::shared_ptr<Dict>> nested;
    nested.setObject(std::make_shared<Dict>(), "inner");
    // The nested dictionary is described at level 0, so its closing brace isn't indented under
    // "inner".
    EXPECT_EQ(nested.description(), "{\n    inner = {\n};\n}");
}

} // namespace
