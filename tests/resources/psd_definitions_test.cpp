// Reads the definition files of the printer models with libxml2 (network off, no entities, no
// DTD) and checks them against the settings vocabulary: every name defined for the reference
// model, sound defaults and limits, length triples that stay in step, constraints that name
// real items and choices, and a second model that differs.
#include "qz/resourcepaths.h"
#include "qz/vocabulary.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qz::vocabulary::EntryKind;

// Parses the definition files, folds them into one map of items per model id and runs consistency
// checks over that map. Each file is parsed into a document that lives only as long as its merge;
// what the checks need is copied into plain strings, so no test touches the XML tree. Trouble met
// while merging is not thrown but collected as text, which a test then reports. The reference
// model is merged once and shared by the tests of its suite, which only read it. The order in
// which files are merged decides the result, because what an earlier file set is kept.
struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// Returns a null Doc when the file cannot be read or parsed, so callers test it before asking for
// the root. Dropping blank nodes only thins out the tree; the walks skip nodes that are not the
// wanted element anyway.
Doc readPsd(const fs::path& path) {
    return Doc(xmlReadFile(path.c_str(), "UTF-8", XML_PARSE_NONET | XML_PARSE_NOBLANKS));
}

// Keeps a missing attribute (nullopt) apart from an empty one (""), which mergeItem relies on when
// the mere presence of an attribute counts. xmlGetProp hands out an allocated copy, so it is freed
// once the text is in the string.
std::optional<std::string> attr(xmlNode* node, const char* name) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!v)
        return std::nullopt;
    std::string s(reinterpret_cast<char*>(v));
    xmlFree(v);
    return s;
}

// The type is tested first because child lists also hold text and comment nodes, which are no
// elements whatever their name says.
bool named(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// One parsed expression: "acc_folding == off" becomes item acc_folding, op == and value off.
struct Condition {
    std::string item, op, value;
};
// The fixvalue stays nullopt when the attribute is absent. Expressions are kept as raw text, and
// parseExpression splits them only where a test needs the parts.
struct Constraint {
    std::optional<std::string> fixvalue;
    std::vector<std::string> expressions;
};
struct Choice {
    std::string name;
    std::vector<Constraint> constraints;
};
// An item as merged from several files. The key "element" in kindAttrs holds the tag name of the
// child, next to that child's own attributes, and file names the file that introduced the item,
// for use in messages.
struct Item {
    std::map<std::string, std::string> attrs;
    std::vector<Choice> choices;
    std::map<std::string, std::string> kindAttrs; // of the first range/string/table child
    std::vector<Constraint> constraints;
    std::string file;
};

// Looks at direct children only, so the constraints of an item and those of its choices stay
// separate. A condition without an expression is kept as an empty text, which parseExpression
// later rejects, so it is reported rather than lost.
std::vector<Constraint> constraintsOf(xmlNode* node) {
    std::vector<Constraint> out;
    for (xmlNode* c = node->children; c; c = c->next) {
        if (!named(c, "constraint"))
            continue;
        Constraint k{attr(c, "fixvalue"), {}};
        for (xmlNode* d = c->children; d; d = d->next)
            if (named(d, "condition"))
                k.expressions.push_back(attr(d, "expression").value_or(""));
        out.push_back(k);
    }
    return out;
}

// The item set one model sees after the merge: earlier files win attributes, choices of a new
// name are appended, constraints are appended, and the inner file only adds marked items.
class MergedModel {
public:
    std::map<std::string, Item> items;
    std::vector<std::string> problems;

    // Adds one file to the items gathered so far. Call it in merge order, since attributes,
    // choices and kinds already present win. A file that cannot be parsed or has another root is
    // recorded in problems and changes nothing.
    void merge(const fs::path& path, const std::string& modelId, bool inner) {
        Doc doc = readPsd(path);
        if (!doc) {
            problems.push_back("not well-formed: " + path.string());
            return;
        }
        xmlNode* root = xmlDocGetRootElement(doc.get());
        if (!named(root, "psd")) {
            problems.push_back("no psd root: " + path.string());
            return;
        }
        for (xmlNode* m = root->children; m; m = m->next) {
            if (!named(m, "model"))
                continue;
            // A model element without an id applies to whichever model is being merged; one with a
            // different id is passed over.
            auto id = attr(m, "id");
            if (id && *id != modelId)
                continue;
            for (xmlNode* it = m->children; it; it = it->next)
                if (named(it, "item"))
                    mergeItem(it, path.filename().string(), inner);
        }
    }

private:
    void mergeItem(xmlNode* node, const std::string& file, bool inner) {
        const std::string name = attr(node, "name").value_or("");
        const bool marked = attr(node, "inneritem").has_value();
        // Looked up before items[name] can insert. Inserting into a std::map leaves iterators
        // valid, so found still equals end() afterwards for a new item, and the tests below can
        // tell new from known.
        auto found = items.find(name);
        // In the inner file an unmarked item may only refer to one that exists already. The return
        // comes before the insertion, so a wrong name does not leave an empty item behind.
        if (inner && found == items.end() && !marked) {
            problems.push_back(file + ": inner item '" + name + "' names no earlier item");
            return;
        }
        Item& item = items[name];
        if (found == items.end())
            item.file = file;
        // emplace does nothing for a key that is present. If an earlier file set default to off, a
        // later default of on is dropped, while a priority not seen before is added.
        for (xmlAttr* a = node->properties; a; a = a->next) {
            const std::string key(reinterpret_cast<const char*>(a->name));
            item.attrs.emplace(key, attr(node, key.c_str()).value_or(""));
        }
        // An unmarked inner item that is known stops here: it can fill in missing attributes, but
        // its choices, kind and constraints are not taken.
        if (inner && found != items.end() && !marked)
            return;
        for (xmlNode* c = node->children; c; c = c->next) {
            if (named(c, "pickone")) {
                const std::string choice = attr(c, "name").value_or("");
                bool known = false;
                for (const auto& e : item.choices)
                    known = known || e.name == choice;
                // A choice whose name is known is dropped together with its constraints; the first
                // definition stays as it was.
                if (!known)
                    item.choices.push_back({choice, constraintsOf(c)});
            } else if ((named(c, "range") || named(c, "string") || named(c, "table")) &&
                       item.kindAttrs.empty()) {
                // Filled only while kindAttrs is empty, so the first such child wins, also across
                // files. The tag name is stored first, which leaves the map non-empty even for a
                // child without attributes.
                item.kindAttrs["element"] = reinterpret_cast<const char*>(c->name);
                for (xmlAttr* a = c->properties; a; a = a->next) {
                    const std::string key(reinterpret_cast<const char*>(a->name));
                    item.kindAttrs[key] = attr(c, key.c_str()).value_or("");
                }
            }
        }
        // Constraints are appended without looking for duplicates, so one that two files state is
        // held twice.
        for (auto& k : constraintsOf(node))
            item.constraints.push_back(k);
    }
};

// The order is the precedence, highest first. MODEL_PSD_DUMMY.psd is a placeholder that
// mergedModel replaces by the name of the model's own file, so that file ranks third.
const std::vector<std::string> kMergeList = {
    "mac_original.psd", "missing.psd",         "MODEL_PSD_DUMMY.psd", "innerdata.psd",
    "actiondata.psd",   "qv_special_page.psd", "PluginInnerData.psd", "win_hardcoding.psd"};

// Adds one entry per matching model element, so a file that defines the id twice is listed twice.
// Elements without an id do not match, as an empty optional never equals a string. Directory order
// is unspecified; callers should not rely on the order of a longer result.
std::vector<fs::path> filesDefiningModel(const std::string& modelId) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(qz::ReferencePsdDir)) {
        if (entry.path().extension() != ".psd")
            continue;
        Doc doc = readPsd(entry.path());
        if (!doc)
            continue;
        for (xmlNode* m = xmlDocGetRootElement(doc.get())->children; m; m = m->next)
            if (named(m, "model") && attr(m, "id") == modelId)
                out.push_back(entry.path());
    }
    return out;
}

// Returns a model with no items, only a problem text, unless exactly one entry defines the id. The
// caller has to look at problems to tell a full merge from a partial one.
MergedModel mergedModel(const std::string& modelId) {
    MergedModel model;
    const auto modelFiles = filesDefiningModel(modelId);
    if (modelFiles.size() != 1) {
        model.problems.push_back("model " + modelId + " is defined by " +
                                 std::to_string(modelFiles.size()) + " files");
        return model;
    }
    // Copied by value because the placeholder is overwritten.
    for (auto name : kMergeList) {
        if (name == "MODEL_PSD_DUMMY.psd")
            name = modelFiles.front().filename().string();
        const fs::path path = fs::path(qz::ReferencePsdDir) / name;
        // Each file in the list has to exist, missing.psd included, whatever its name suggests. An
        // absent one is noted and the merge goes on with the rest.
        if (!fs::exists(path)) {
            model.problems.push_back("missing " + name);
            continue;
        }
        // Only innerdata.psd is merged under the stricter inner rule.
        model.merge(path, modelId, name == "innerdata.psd");
    }
    return model;
}

// Both locale variants of a default text ("@measure:metric,other" or a plain text).
std::vector<std::string> defaultVariants(const std::string& text) {
    const std::string macro = "@measure:";
    if (text.rfind(macro, 0) != 0)
        return {text};
    const std::string rest = text.substr(macro.size());
    const auto comma = rest.find(',');
    // A macro needs exactly one comma: "@measure:210,8" gives 210 and 8, while "@measure:210" and
    // "@measure:1,2,3" give an empty list, which the defaults test reports as a bad macro. A plain
    // text, even an empty one, gives one variant.
    if (comma == std::string::npos || rest.find(',', comma + 1) != std::string::npos)
        return {};
    return {rest.substr(0, comma), rest.substr(comma + 1)};
}

// Splits at each operator in turn and accepts a split into exactly two parts. "fold == off" gives
// two parts for == and one for !=, so the first result stands; "a == b == c" gives three and
// yields nothing. Blanks and tabs around the parts are cut, and an operand of blanks alone becomes
// empty.
std::optional<Condition> parseExpression(const std::string& text) {
    auto trim = [](std::string s) {
        const auto b = s.find_first_not_of(" \t");
        const auto e = s.find_last_not_of(" \t");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    std::optional<Condition> result;
    for (const std::string op : {"==", "!="}) {
        std::vector<std::string> parts;
        std::size_t start = 0, at;
        while ((at = text.find(op, start)) != std::string::npos) {
            parts.push_back(text.substr(start, at - start));
            start = at + op.size();
        }
        parts.push_back(text.substr(start));
        if (parts.size() == 2)
            result = Condition{trim(parts[0]), op, trim(parts[1])};
    }
    return result;
}

class ReferenceModel : public ::testing::Test {
protected:
    // Merging reads every file of the folder, so it is done once for the suite. Tests get at the
    // items through a const reference and cannot affect each other.
    static void SetUpTestSuite() { model_ = new MergedModel(mergedModel(qz::ReferenceModelId)); }
    static void TearDownTestSuite() { delete model_; }
    static MergedModel* model_;
    const std::map<std::string, Item>& items() const { return model_->items; }
};
MergedModel* ReferenceModel::model_ = nullptr;

TEST_F(ReferenceModel, FilesMergeWithoutProblems) {
    for (const auto& p : model_->problems)
        ADD_FAILURE() << p;
    // The other tests loop over the items, and some of them would pass without checking anything
    // if the map were empty.
    EXPECT_FALSE(items().empty());
}

TEST_F(ReferenceModel, EveryVocabularyItemAndChoiceIsDefined) {
    for (const auto& e : qz::vocabulary::allEntries()) {
        auto it = items().find(e.item);
        if (e.kind == EntryKind::Item) {
            EXPECT_NE(it, items().end()) << "item not defined: " << e.item;
            continue;
        }
        // Only entries of kind Item report a missing item; a value whose item is undefined is
        // skipped here.
        if (it == items().end())
            continue;
        const Item& item = it->second;
        const std::string type = item.attrs.count("type") ? item.attrs.at("type") : "none";
        if (type == "table") {
            // The colons added at both ends make the search match whole column names: in ":a:bc:"
            // the name bc is found, but b is not.
            const std::string columns = ":" + item.kindAttrs.at("columns") + ":";
            EXPECT_NE(columns.find(std::string(":") + e.value + ":"), std::string::npos)
                << e.item << " has no column " << e.value;
            continue;
        }
        EXPECT_EQ(type, "pickone") << e.item << " has choice values but is " << type;
        bool found = false;
        for (const auto& c : item.choices)
            found = found || c.name == e.value;
        EXPECT_TRUE(found) << e.item << " lacks the choice " << e.value;
    }
}

// The opposite direction of the test above: an item found in the files but absent from the
// vocabulary fails, with the file that introduced it.
TEST_F(ReferenceModel, EveryDefinedItemBelongsToTheVocabulary) {
    std::set<std::string> names;
    for (const auto& e : qz::vocabulary::allEntries())
        if (e.kind == EntryKind::Item)
            names.insert(e.item);
    for (const auto& [name, item] : items())
        EXPECT_TRUE(names.count(name)) << item.file << " defines " << name;
}

TEST_F(ReferenceModel, KindsDefaultsAndLimitsAreSound) {
    const std::set<std::string> types = {"pickone", "range", "string", "table", "none"};
    for (const auto& [name, item] : items()) {
        SCOPED_TRACE(name + " in " + item.file);
        const std::string type = item.attrs.count("type") ? item.attrs.at("type") : "none";
        ASSERT_TRUE(types.count(type)) << type;
        const std::string dflt = item.attrs.count("default") ? item.attrs.at("default") : "";
        const auto variants = defaultVariants(dflt);
        ASSERT_FALSE(variants.empty()) << "bad macro " << dflt;
        if (item.attrs.count("priority")) {
            // Converting to a number and back must give the same text, which rejects forms that
            // stoi would accept, such as "05" or "5x".
            EXPECT_EQ(std::to_string(std::stoi(item.attrs.at("priority"))),
                      item.attrs.at("priority"));
        }
        if (type == "pickone") {
            ASSERT_FALSE(item.choices.empty());
            for (const auto& v : variants) {
                bool found = false;
                for (const auto& c : item.choices)
                    found = found || c.name == v;
                EXPECT_TRUE(found) << "default " << v << " is no choice";
            }
        } else if (type == "range") {
            ASSERT_EQ(item.kindAttrs.at("element"), "range");
            // The limits and the default are whole numbers scaled by a power of ten: 2100 with
            // magnification 1 stands for 210.0. A missing attribute makes at() throw, which fails
            // the test too.
            const long min = std::stol(item.kindAttrs.at("min"));
            const long max = std::stol(item.kindAttrs.at("max"));
            const int exponent = std::stoi(item.kindAttrs.at("magnification"));
            EXPECT_LE(min, max);
            EXPECT_GE(exponent, 0);
            for (const auto& v : variants) {
                const long n = std::stol(v);
                EXPECT_EQ(std::to_string(n), v);
                EXPECT_TRUE(min <= n && n <= max) << v << " outside " << min << ".." << max;
            }
        } else if (type == "string") {
            ASSERT_EQ(item.kindAttrs.at("element"), "string");
            const long min = std::stol(item.kindAttrs.at("min"));
            const long max = std::stol(item.kindAttrs.at("max"));
            EXPECT_LE(min, max);
            EXPECT_GT(max, 0);
            // Takes the part before the first semicolon. Without one, find returns npos and substr
            // keeps the whole text.
            const std::string base =
                item.kindAttrs.at("chartype").substr(0, item.kindAttrs.at("chartype").find(';'));
            const std::set<std::string> sets = {"nocheck",      "numeric",        "alphabet",
                                                "alphanumeric", "printableascii", "validpjl"};
            EXPECT_TRUE(sets.count(base)) << base;
            // For strings, min and max bound the length of the default in bytes, not its value.
            for (const auto& v : variants)
                EXPECT_TRUE(min <= static_cast<long>(v.size()) &&
                            static_cast<long>(v.size()) <= max);
        } else if (type == "table") {
            ASSERT_EQ(item.kindAttrs.at("element"), "table");
            EXPECT_FALSE(item.kindAttrs.at("columns").empty());
        }
    }
}

// The unit converter's factors and rounding (halves away from zero) at the item's exponent.
long convert(long stored, int fromExp, int toExp, double factor) {
    // Undoes the scaling of the source, converts, then scales for the target: 2100 at exponent 1
    // is 210.0 mm, times 0.03937 is 8.2677 inch, and at exponent 2 that rounds to 827.
    const double real = static_cast<double>(stored) / std::pow(10.0, fromExp);
    return std::lround(real * factor * std::pow(10.0, toExp));
}

TEST_F(ReferenceModel, LengthTriplesKeepTheirLimitsAndDefaultsInStep) {
    const std::map<std::pair<std::string, std::string>, double> factor = {
        {{"mm", "inch"}, 0.03937007874015748},
        {{"mm", "point"}, 2.8346456692913384},
        {{"inch", "mm"}, 25.4},
        {{"inch", "point"}, 72.0},
        {{"point", "mm"}, 0.35277777777777775},
        {{"point", "inch"}, 0.013888888888888888}};
    int triples = 0;
    for (const auto& [name, item] : items()) {
        // The unit must end the name or be followed by an underscore, so x_mm and x_mm_y qualify
        // but x_mmy does not.
        const auto at = name.find("_mm");
        if (at == std::string::npos || (at + 3 != name.size() && name[at + 3] != '_'))
            continue;
        // Swaps the unit inside the name, so x_mm_y becomes x_inch_y. The copy n is needed because
        // a C++17 lambda cannot capture a structured binding.
        auto sibling = [&, n = name, a = at](const std::string& unit) {
            return n.substr(0, a) + "_" + unit + n.substr(a + 3);
        };
        if (!items().count(sibling("inch")) || !items().count(sibling("point")))
            continue;
        ++triples;
        SCOPED_TRACE(name);
        std::map<std::string, const Item*> byUnit = {{"mm", &item},
                                                     {"inch", &items().at(sibling("inch"))},
                                                     {"point", &items().at(sibling("point"))}};
        // Checked before num and exp are used, since those read the limits and magnification of a
        // range.
        for (const auto& [unit, it] : byUnit)
            ASSERT_EQ(it->attrs.at("type"), "range") << unit;
        auto num = [&](const std::string& unit, const char* key) {
            return std::stol(byUnit[unit]->kindAttrs.at(key));
        };
        auto exp = [&](const std::string& unit) {
            return std::stoi(byUnit[unit]->kindAttrs.at("magnification"));
        };
        // All six directions are checked, so a limit must survive rounding both ways. With 100 mm
        // and whole inches, 3.94 rounds to 4, but 4 inch is 102 mm, which fails; with inches at
        // exponent 2, 394 converts back to 100.
        for (const auto& [pair, f] : factor) {
            const auto& [from, to] = pair;
            for (const char* limit : {"min", "max"})
                EXPECT_EQ(convert(num(from, limit), exp(from), exp(to), f), num(to, limit))
                    << limit << " " << from << " -> " << to;
        }
        const auto mmDefaults = defaultVariants(byUnit["mm"]->attrs.at("default"));
        for (const std::string to : {"inch", "point"}) {
            const auto toDefaults = defaultVariants(byUnit[to]->attrs.at("default"));
            for (std::size_t v = 0; v < mmDefaults.size(); ++v) {
                // A target with a single default has to match each mm variant; otherwise variants
                // are paired by position, metric with metric.
                const std::string expected =
                    toDefaults.size() == 1 ? toDefaults[0] : toDefaults.at(v);
                EXPECT_EQ(
                    convert(std::stol(mmDefaults[v]), exp("mm"), exp(to), factor.at({"mm", to})),
                    std::stol(expected))
                    << "default mm -> " << to;
            }
        }
    }
    // Names without both siblings are skipped silently, so this floor catches a change that would
    // leave the loop with little to compare.
    EXPECT_GT(triples, 30);
}

TEST_F(ReferenceModel, ConstraintsNameRealItemsAndChoices) {
    auto hasChoice = [&](const Item& item, const std::string& value) {
        for (const auto& c : item.choices)
            if (c.name == value)
                return true;
        return false;
    };
    auto checkConstraint = [&](const std::string& owner, const Item& item, const Constraint& k) {
        SCOPED_TRACE(owner);
        EXPECT_FALSE(k.expressions.empty()) << "a constraint without conditions is always active";
        if (k.fixvalue && item.attrs.at("type") == "pickone") {
            EXPECT_TRUE(hasChoice(item, *k.fixvalue)) << "fixvalue " << *k.fixvalue;
        }
        for (const auto& text : k.expressions) {
            // The ASSERT macros leave only this lambda, so after an unreadable condition the rest
            // of this constraint is skipped but the following constraints are still checked.
            const auto cond = parseExpression(text);
            ASSERT_TRUE(cond) << "unreadable condition '" << text << "'";
            auto target = items().find(cond->item);
            ASSERT_NE(target, items().end()) << "condition names unknown item " << cond->item;
            if (target->second.attrs.at("type") == "pickone") {
                EXPECT_TRUE(hasChoice(target->second, cond->value))
                    << cond->item << " has no choice " << cond->value;
            }
            // The owner is "item" or "item/choice"; cutting at the slash gives the item. Without a
            // slash, npos keeps the whole name.
            EXPECT_NE(cond->item, owner.substr(0, owner.find('/'))) << "condition on itself";
        }
    };
    int count = 0;
    for (const auto& [name, item] : items()) {
        for (const auto& k : item.constraints) {
            checkConstraint(name, item, k);
            ++count;
        }
        for (const auto& c : item.choices)
            for (const auto& k : c.constraints) {
                checkConstraint(name + "/" + c.name, item, k);
                ++count;
            }
    }
    EXPECT_GT(count, 50);
}

TEST_F(ReferenceModel, FinishingSettingsDependOnTheirUnits) {
    // Collects the raw texts of the item's own constraints, not those of its choices. The
    // comparison below is exact, so the spaces around the operator count.
    auto conditionsOf = [&](const std::string& name) {
        std::set<std::string> out;
        for (const auto& k : items().at(name).constraints)
            for (const auto& e : k.expressions)
                out.insert(e);
        return out;
    };
    struct Case {
        const char* item;
        const char* condition;
    };
    const Case cases[] = {{"fold", "acc_folding == off"},
                          {"trimming", "acc_trimmer == off"},
                          {"ringbinding", "acc_ring_binder == off"},
                          {"bookletcover_print", "acc_bookletprocessor == off"},
                          {"usespecialtoner", "acc_specialtonerunit == off"},
                          {"punch", "punchunit == none"},
                          {"staple", "acc_fin_stpl == off"}};
    for (const auto& c : cases)
        EXPECT_TRUE(conditionsOf(c.item).count(c.condition)) << c.item;
}

TEST(SecondModel, MergesAndDiffersFromTheReference) {
    const MergedModel second = mergedModel(qz::SecondModelId);
    const MergedModel reference = mergedModel(qz::ReferenceModelId);
    for (const auto& p : second.problems)
        ADD_FAILURE() << p;
    // Equal sizes, together with each name being found in the reference, mean that both models
    // have the same set of items.
    ASSERT_EQ(second.items.size(), reference.items.size());
    int differing = 0;
    for (const auto& [name, item] : second.items) {
        ASSERT_TRUE(reference.items.count(name)) << name;
        const Item& ref = reference.items.at(name);
        // Choices are compared by number only, so an item whose choices merely differ in name or
        // constraints does not count as differing.
        if (item.attrs != ref.attrs || item.kindAttrs != ref.kindAttrs ||
            item.choices.size() != ref.choices.size())
            ++differing;
    }
    EXPECT_GE(differing, 3);
}

// The unknown id shows that the search really filters by id and does not return files regardless.
TEST(ModelFiles, EachModelIdIsDefinedByExactlyOneFile) {
    EXPECT_EQ(filesDefiningModel(qz::ReferenceModelId).size(), 1u);
    EXPECT_EQ(filesDefiningModel(qz::SecondModelId).size(), 1u);
    EXPECT_TRUE(filesDefiningModel("no-such-model").empty());
}

} // namespace
