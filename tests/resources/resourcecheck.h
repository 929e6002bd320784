// The resource check: loads every nib, property list and JSON file of a folder as the dialog
// does and collects what does not resolve: nibs that fail to load, item names that are no
// settings item of the reference definitions, value-chain expressions that do not parse.
#pragma once

#include "model/constraints/conditioncheck.h"
#include "platform/appkit/nibloader.h"
#include "platform/foundation/classregistry.h"
#include "platform/foundation/plist.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qztest {

// The item names a runtime attribute of that key holds; nothing for a key that holds none.
// "itemName" and every key ending in "ItemName" or starting with "itemName" name one item;
// the keys of the table below name one item or a list.
inline std::optional<std::vector<std::string>> itemNamesOfAttribute(const std::string& key,
                                                                    const std::string& value) {
    // Ties an exact key to the character that separates its names, since the lists do not all use
    // the same one.
    struct Rule {
        const char* key;
        char separator; // '\0': one name
    };
    static const Rule kRules[] = {
        {"targetItem", '\0'},       {"destTableItem", '\0'},   {"columnOrderItem", '\0'},
        {"sourceName", '\0'},       {"refitem", '\0'},         {"onListName", '\0'},
        {"offListName", '\0'},      {"destName", ';'},         {"itemNames", ':'},
        {"forChainItemNames", ':'}, {"toChainItemNames", ':'},
    };
    char separator = '\0';
    // The length test must come first: for a shorter key, size() - 8 would wrap around and compare
    // would throw. "pickoneItemName" has 15 characters and is compared from position 7. The bare
    // key "ItemName" does not match, as something has to precede it.
    bool names = key == "itemName" || key.rfind("itemName", 0) == 0 ||
                 (key.size() > 8 && key.compare(key.size() - 8, 8, "ItemName") == 0);
    // Runs after the pattern test because it must be able to override it. "itemNames" already
    // matches the "itemName" prefix, but only its table entry turns the value into a list split at
    // ':'.
    for (const Rule& rule : kRules) {
        if (key == rule.key) {
            names = true;
            separator = rule.separator;
        }
    }
    // No value means that the key names no items. An empty list means that it does, but that this
    // value holds none.
    if (!names) {
        return std::nullopt;
    }
    std::vector<std::string> out;
    if (separator == '\0') {
        if (!value.empty()) {
            out.push_back(value);
        }
        return out;
    }
    std::stringstream parts(value);
    std::string part;
    while (std::getline(parts, part, separator)) {
        // Empty parts are dropped, so "a:b:" and "a::b" both give a and b.
        if (!part.empty()) {
            out.push_back(part);
        }
    }
    return out;
}

// Problems are gathered instead of ending the run, so one pass reports as much as it can. Both the
// problems and the file count add up over repeated checkFolder calls; use a new object for a
// separate result.
class ResourceCheck {
public:
    // Parses one value-chain expression. The value chains' own parser takes this place once it
    // exists; until then the textual condition grammar they share stands in.
    using ExpressionParser = std::function<bool(const std::string&)>;

    ResourceCheck(std::set<std::string> itemNames, std::shared_ptr<const platform::Bundle> bundle)
        : items_(std::move(itemNames)), bundle_(std::move(bundle)) {}

    // Affects only checks made afterwards, so call it before checkFolder. The function must not be
    // empty, since it is called without a test.
    void setExpressionParser(ExpressionParser parser) { parseExpression_ = std::move(parser); }

    // Checks every *.nib, *.plist and *.json file under the folder, in name order.
    void checkFolder(const std::string& folder) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
        // Directory iteration has no defined order. Sorting gives the problems a stable order,
        // which callers that compare the whole list depend on.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            const std::string relative = std::filesystem::relative(file, folder).string();
            const std::string extension = file.extension().string();
            // The extension is compared with exact case. Files with other extensions are neither
            // checked nor counted.
            if (extension == ".nib") {
                checkNib(file.string(), relative);
            } else if (extension == ".plist") {
                checkPlist(file.string(), relative);
            } else if (extension == ".json") {
                checkJson(file.string(), relative);
            }
        }
    }

    // What did not resolve, one line each.
    const std::vector<std::string>& problems() const { return problems_; }
    // How many files were checked.
    int checkedFiles() const { return checked_; }

private:
    // A file that cannot be opened reads as empty text with no error of its own, so noticing it is
    // left to the parser that gets the text.
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void problem(const std::string& file, const std::string& what) {
        problems_.push_back(file + ": " + what);
    }

    void checkItemName(const std::string& file, const std::string& where, const std::string& name) {
        if (items_.count(name) == 0) {
            problem(file, where + " names \"" + name + "\", which is no settings item");
        }
    }

    void checkExpression(const std::string& file, const std::string& where,
                         const std::string& expression) {
        if (!parseExpression_(expression)) {
            problem(file, where + ": the expression \"" + expression + "\" does not parse");
        }
    }

    void checkElement(const std::string& file, const platform::NibElement& element) {
        for (const auto& attribute : element.runtimeAttributes) {
            // Attributes without a value or with a value that is not text can hold neither names
            // nor expressions.
            const std::string* text = attribute.value ? attribute.value->string() : nullptr;
            if (text == nullptr) {
                continue;
            }
            const std::string where = element.describe() + " attribute \"" + attribute.key + "\"";
            if (auto names = itemNamesOfAttribute(attribute.key, *text)) {
                for (const std::string& name : *names) {
                    checkItemName(file, where, name);
                }
            }
            // Expressions are separated by commas, so none can contain one. Unlike empty item
            // names, an empty part between two commas is passed on to the parser.
            if (attribute.key == "expressions") {
                std::stringstream parts(*text);
                std::string part;
                while (std::getline(parts, part, ',')) {
                    checkExpression(file, where, part);
                }
            }
        }
        // Child elements can hang in any of these three lists, so all of them are walked, to any
        // depth.
        for (const auto* group : {&element.subviews, &element.contentView, &element.children}) {
            for (const auto& child : *group) {
                checkElement(file, child);
            }
        }
    }

    // Works in two stages. The parsed document is searched for item names and expressions, then
    // the nib is really loaded, which brings up errors such as unknown classes and keys. Problems
    // from the first stage therefore come first in the list.
    void checkNib(const std::string& path, const std::string& relative) {
        ++checked_;
        const std::string name = std::filesystem::path(path).stem().string();
        std::string error;
        auto document = platform::parseNibDocument(readFile(path), name, error);
        if (!document) {
            problem(relative, error);
            return;
        }
        for (const auto& element : document->topLevel) {
            checkElement(relative, element);
        }
        // Placeholders stand for objects the nib's users pass; the check passes new objects of
        // the classes they name.
        platform::NibLoadOptions options;
        // Only top-level elements are searched for placeholders. Their objects must be ready
        // before the load, as they are handed over through options.
        for (const auto& element : document->topLevel) {
            if (element.kind != "placeholder") {
                continue;
            }
            // Returning here skips the load, so a missing object is reported once and does not
            // cause further errors.
            if (element.className.empty()) {
                problem(relative, element.describe() + " names no class to check it with");
                return;
            }
            // The name is tried as written first, and with the nib class prefix only if that finds
            // nothing.
            auto cls = platform::classFromString(element.className);
            if (!cls) {
                cls = platform::classFromString(platform::NibClassPrefix + element.className);
            }
            // An unknown class and one that cannot be instantiated both end as null and give the
            // same problem.
            auto object = cls ? cls.instantiate() : nullptr;
            if (object == nullptr) {
                problem(relative, element.describe() + ": the class \"" + element.className +
                                      "\" cannot be made");
                return;
            }
            // The id "owner" fills the owner slot; other placeholders are passed under their own
            // id.
            if (element.id == "owner") {
                options.owner = object;
            } else {
                options.externalObjects[element.id] = object;
            }
        }
        // Only success matters here, so the loaded result is dropped at once.
        if (platform::NibLoader::loadNibFile(path, name, bundle_, options, error) == nullptr) {
            problem(relative, error);
        }
    }

    void checkPlist(const std::string& path, const std::string& relative) {
        ++checked_;
        auto value = platform::propertyListFromData(readFile(path));
        if (!value) {
            problem(relative, "not a readable property list");
            return;
        }
        // The stem decides, so a valuechains.plist in any subfolder gets the closer check. Other
        // property lists only have to be readable.
        if (std::filesystem::path(path).stem() == "valuechains") {
            checkValueChains(relative, *value);
        }
    }

    // The bundle list "valuechains": an array of dictionaries with "sourceName", "destName"
    // and optional "expressions".
    void checkValueChains(const std::string& relative, const platform::PropertyList& value) {
        const auto* chains = value.array();
        if (chains == nullptr) {
            problem(relative, "the value chains are not an array");
            return;
        }
        for (std::size_t i = 0; i < chains->size(); ++i) {
            const std::string where = "chain " + std::to_string(i);
            const auto* chain = (*chains)[i].dictionary();
            if (chain == nullptr) {
                problem(relative, where + " is not a dictionary");
                continue;
            }
            // The continue below moves on to the next key, so a missing sourceName does not hide a
            // bad destName. Each value is taken whole as a single item name; no splitting at
            // separators happens here.
            for (const char* key : {"sourceName", "destName"}) {
                const auto* name = chain->find(key);
                if (name == nullptr || name->string() == nullptr) {
                    problem(relative, where + " has no " + key);
                    continue;
                }
                checkItemName(relative, where + " " + key, *name->string());
            }
            // Expressions may be absent. If they are present but no array, the continue goes on to
            // the next chain, while a single entry that is not text skips only itself.
            if (const auto* expressions = chain->find("expressions")) {
                if (expressions->array() == nullptr) {
                    problem(relative, where + " expressions are not an array");
                    continue;
                }
                for (const auto& expression : *expressions->array()) {
                    if (expression.string() == nullptr) {
                        problem(relative, where + " holds an expression that is no text");
                        continue;
                    }
                    checkExpression(relative, where, *expression.string());
                }
            }
        }
    }

    void checkJson(const std::string& path, const std::string& relative) {
        ++checked_;
        if (!platform::propertyListFromJSON(readFile(path))) {
            problem(relative, "not readable JSON");
        }
    }

    std::set<std::string> items_;
    std::shared_ptr<const platform::Bundle> bundle_;
    // Used until setExpressionParser replaces it. Only whether the text parses counts; the parsed
    // condition is thrown away.
    ExpressionParser parseExpression_ = [](const std::string& text) {
        return qz::ConditionCheck::QV_parseExpression(text).has_value();
    };
    std::vector<std::string> problems_;
    // Raised before a file is read, so unreadable files count as checked too.
    int checked_ = 0;
};

} // namespace qztest
