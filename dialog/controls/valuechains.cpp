// Value chains between settings items: the conditions, the firing on a change of the source or
// of a condition's item, the copied value, the daemons of the bundle list and the nib
// controllers, and the bound that ends chains whose values never agree.
#include "dialog/controls/valuechains.h"

#include "base/driverlog.h"
#include "model/constraints/conditioncheck.h"
#include "model/database/capsdb.h"
#include "model/database/metadata.h"
#include "model/items/rangeitem.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/classregistry.h"
#include "platform/foundation/keyvalue.h"
#include "platform/foundation/plist.h"
#include "platform/foundation/textparts.h"

#include <fstream>
#include <limits>
#include <sstream>

namespace qz {

namespace {

// Copies the value of one settings item into others when the database reports changed items. Both
// kinds of observer pass the same gates: the conditions hold, the change names the source or an
// item of a condition, the source has a value, and a round is left in the current delivery loop.
// Their own writes can cause further notifications, which the round counter bounds. Daemons take
// their names from a property list at activation; controllers take theirs from nib attributes,
// which must be set before awakeFromNib splits the destinations and registers.
std::optional<platform::PropertyList> readPropertyList(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return platform::propertyListFromData(bytes.str());
}

// The result points into the entry and is valid only as long as the entry is. A missing key and a
// value that is not a string both give nullptr, so callers cannot tell them apart.
const std::string* stringEntry(const platform::PropertyListDictionary& entry,
                               std::string_view key) {
    const platform::PropertyList* value = entry.find(key);
    return value ? value->string() : nullptr;
}

// The condition texts of a list entry; false when "expressions" is there but not all strings.
bool expressionsOfEntry(const platform::PropertyListDictionary& entry,
                        std::vector<std::string>& expressions) {
    const platform::PropertyList* value = entry.find("expressions");
    // No "expressions" key means a chain without conditions, which is a valid entry.
    if (value == nullptr) {
        return true;
    }
    if (value->array() == nullptr) {
        return false;
    }
    for (const platform::PropertyList& text : *value->array()) {
        if (text.string() == nullptr) {
            return false;
        }
        // When a later element is not a string, the texts added so far stay in the output; the
        // caller drops the whole entry on false, so they are not used.
        expressions.push_back(*text.string());
    }
    return true;
}

} // namespace

std::optional<std::vector<std::string>>
QVValueChain::QV_parseUserExpressionStr(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const auto parts = ConditionCheck::QV_parseExpression(*text);
    if (!parts) {
        return std::nullopt;
    }
    return std::vector<std::string>{parts->name, parts->op, parts->value};
}

bool QVValueChain::confirmExpressions(const CapsDB& capsDB) const {
    return ConditionCheck::isSatisfyConditions(expressions_, capsDB);
}

bool QVValueChain::isTriggeredBy(const PSDItemList& items) const {
    for (const PSDItemPtr& item : items) {
        if (!item) {
            continue;
        }
        if (item->name() == sourceName_) {
            return true;
        }
        // A change of a condition's item can make the conditions true while the source stays as it
        // is, so it has to fire the chain too. A text that does not parse names no item and cannot
        // trigger.
        for (const std::string& expression : expressions_) {
            const auto parts = ConditionCheck::QV_parseExpression(expression);
            if (parts && parts->name == item->name()) {
                return true;
            }
        }
    }
    return false;
}

bool QVValueChain::takeRound(const CapsDB& capsDB, const std::string& destination) {
    const std::uint64_t loop = capsDB.notifier()->deliveryLoopSerial();
    // The count belongs to one delivery loop. A new serial means a new change, so the chain gets
    // its full number of rounds again.
    if (loop != roundsLoop_) {
        roundsLoop_ = loop;
        roundsTaken_ = 0;
    }
    if (roundsTaken_ >= MaxRoundsPerChange) {
        return false;
    }
    // The 32nd firing is logged and still allowed: the count goes from 31 to 32 and the method
    // returns true. The 33rd stops at the test above, before this line, which keeps the message to
    // one per loop.
    if (++roundsTaken_ == MaxRoundsPerChange) {
        writeLog(LogLevel::Light,
                 "ERROR: the value chain %s -> %s fired %d times for one change without "
                 "settling; it stops until the next change",
                 sourceName_.c_str(), destination.c_str(), MaxRoundsPerChange);
    }
    return true;
}

ValuePtr QVValueChain::valueOfSource(const CapsDB& capsDB) const {
    const PSDItemPtr source = capsDB.item(sourceName_);
    if (!source || !source->value()) {
        return nullptr;
    }
    // Items that are not ranges hand on their value object unchanged, so minus_ has no effect on
    // them.
    if (dynamic_cast<const RangeItem*>(source.get()) == nullptr) {
        return source->value();
    }
    // The 64-bit type leaves room for the negation: -2147483648 becomes 2147483648 here, which the
    // cap below lowers to 2147483647. Negating in 32 bits would overflow.
    std::int64_t number = source->value()->intValue();
    if (minus_) {
        number = -number;
    }
    // Only the negation of the smallest 32-bit number leaves the range.
    number = std::min<std::int64_t>(number, std::numeric_limits<std::int32_t>::max());
    return Value::valueWithInteger(static_cast<std::int32_t>(number));
}

// ---------------------------------------------------------------------------------------------

ValueChainDaemon::ValueChainDaemon(std::string sourceName, std::string destName,
                                   std::vector<std::string> expressions)
    : destName_(std::move(destName)) {
    // These members belong to the base class, so they cannot stand in the initialiser list and are
    // assigned here.
    sourceName_ = std::move(sourceName);
    expressions_ = std::move(expressions);
}

std::vector<std::shared_ptr<ValueChainDaemon>>
ValueChainDaemon::activateDaemonsWithBundle(const platform::Bundle* bundle,
                                            const std::shared_ptr<CapsDB>& capsDB) {
    std::vector<std::shared_ptr<ValueChainDaemon>> daemons;
    // A null bundle gives an empty path and is treated like a bundle without the list: no daemons
    // and no log line. A list that is found but cannot be read as an array is logged.
    const std::string path = bundle ? bundle->pathForResource("valuechains", "plist") : "";
    if (path.empty() || !capsDB) {
        return daemons;
    }
    const auto list = readPropertyList(path);
    if (!list || list->array() == nullptr) {
        writeLog(LogLevel::Light, "ERROR: the value chain list %s is not an array", path.c_str());
        return daemons;
    }
    auto activate = [&](std::string source, std::string dest,
                        const std::vector<std::string>& expressions) {
        auto daemon =
            std::make_shared<ValueChainDaemon>(std::move(source), std::move(dest), expressions);
        // The database is set before the daemon is registered, because the observer operation does
        // nothing without it. The daemon refers to it weakly, while the returned list holds the
        // daemons by shared pointer.
        daemon->capsDB_ = capsDB;
        capsDB->addItemObserver(daemon, &ValueChainDaemon::QV_onPSDItemValueChanged);
        daemons.push_back(std::move(daemon));
    };
    std::size_t index = 0;
    for (const platform::PropertyList& entryValue : *list->array()) {
        // Counts from 1 and includes entries that are left out, so the logged number is the
        // position in the list.
        ++index;
        const auto* entry = entryValue.dictionary();
        // An entry that is not a dictionary leaves source null, and the test below then ends
        // before it dereferences entry.
        const std::string* source = entry ? stringEntry(*entry, "sourceName") : nullptr;
        const std::string* dest = entry ? stringEntry(*entry, "destName") : nullptr;
        std::vector<std::string> expressions;
        if (source == nullptr || dest == nullptr || !expressionsOfEntry(*entry, expressions)) {
            writeLog(LogLevel::Light,
                     "ERROR: entry %zu of the value chain list is not a chain; it is left out",
                     index);
            continue;
        }
        activate(*source, *dest, expressions);
        const platform::PropertyList* both = entry->find("bidirectional");
        // A missing key or a value that is not a boolean counts as false. With true, an entry from
        // A to B also gives a chain from B to A under the same conditions.
        if (both != nullptr && both->boolean().value_or(false)) {
            activate(*dest, *source, expressions);
        }
    }
    return daemons;
}

ValuePtr ValueChainDaemon::QV_createValue() const {
    const auto db = capsDB_.lock();
    return db ? valueOfSource(*db) : nullptr;
}

bool ValueChainDaemon::QV_confirmUserExpressions() const {
    const auto db = capsDB_.lock();
    // Once the database is gone the answer is false, even for a chain without conditions.
    return db && confirmExpressions(*db);
}

void ValueChainDaemon::QV_onPSDItemValueChanged(const PSDItemList& items) {
    const auto db = capsDB_.lock();
    if (!db || !confirmExpressions(*db) || !isTriggeredBy(items)) {
        return;
    }
    const ValuePtr value = valueOfSource(*db);
    // takeRound comes last because it counts: a change that fails an earlier test, or a source
    // without a value, uses up no round.
    if (!value || !takeRound(*db, destName_)) {
        return;
    }
    static_cast<void>(db->setValue(value, destName_)); // the item decides what it takes
}

// ---------------------------------------------------------------------------------------------

void ValueChainController::setExpressionsText(std::optional<std::string> text) {
    expressionsText_ = std::move(text);
    // Clearing first means that no text leaves no conditions, and the chain then fires on every
    // change of its source. Since "," separates, a condition cannot contain one.
    expressions_.clear();
    if (expressionsText_) {
        expressions_ = platform::splitAt(*expressionsText_, ",");
    }
}

void ValueChainController::awakeFromNib() {
    // The split happens only here, so a later setDestName does not change where the values go.
    // "A;B" gives the destinations A and B, while destName_ keeps the whole text for the log.
    destNameArray_ = platform::splitAt(destName_, ";");
    const auto db = Metadata::sharedInstance()->capsDB();
    capsDB_ = db;
    // Only a controller held by a shared pointer (as nibs hold theirs) can be observed weakly.
    if (auto self = weak_from_this().lock(); db && self) {
        db->addItemObserver(self, &ValueChainController::QV_onPSDItemValueChanged);
    }
}

ValuePtr ValueChainController::createValue() const {
    const auto db = capsDB_.lock();
    return db ? valueOfSource(*db) : nullptr;
}

bool ValueChainController::QV_confirmUserExpressions() const {
    const auto db = capsDB_.lock();
    return db && confirmExpressions(*db);
}

void ValueChainController::QV_onPSDItemValueChanged(const PSDItemList& items) {
    const auto db = capsDB_.lock();
    if (!db || !confirmExpressions(*db) || !isTriggeredBy(items)) {
        return;
    }
    const ValuePtr value = valueOfSource(*db);
    // One firing takes one round however many destinations it writes.
    if (!value || !takeRound(*db, destName_)) {
        return;
    }
    // The value is read once, before the first write, so all destinations get the same one even if
    // a write changes the source. For "A;B" with the reference item R the writes are A, R, B, R.
    for (const std::string& dest : destNameArray_) {
        static_cast<void>(db->setValue(value, dest)); // the item decides what it takes
        if (!refitem_.empty()) {
            static_cast<void>(db->setValue(value, refitem_));
        }
    }
}

namespace {

// Registers the class during static initialisation, with its attributes reachable by key.
// "expressions" goes through setExpressionsText, which splits at once, whereas "destName" is only
// stored until awakeFromNib.
const platform::ClassRegistrar kValueChainControllerClass(platform::ClassDescription{
    "QZ52M7K4_CLS_ValueChainController",
    platform::RootClassName,
    platform::factoryOf<ValueChainController>(),
    {platform::property<ValueChainController>("sourceName", &ValueChainController::sourceName,
                                              &ValueChainController::setSourceName),
     platform::property<ValueChainController>("destName", &ValueChainController::destName,
                                              &ValueChainController::setDestName),
     platform::property<ValueChainController>("expressions", &ValueChainController::expressionsText,
                                              &ValueChainController::setExpressionsText),
     platform::property<ValueChainController>("minus", &ValueChainController::minus,
                                              &ValueChainController::setMinus),
     platform::property<ValueChainController>("refitem", &ValueChainController::refitem,
                                              &ValueChainController::setRefitem)},
    {},
    {}});

} // namespace

} // namespace qz
