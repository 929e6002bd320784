// Action fan-out of the panels: reads its numbered targets and actions by key-value access and
// performs each pair in number order.
#include "dialog/controls/multiactionscaller.h"

#include "base/driverlog.h"
#include "platform/foundation/classregistry.h"
#include "platform/foundation/keyvalue.h"

namespace qz {

namespace {

// Holds numbered pairs of a target and an action name and performs them from number 1 upward when
// its own action is called. The class description at the end publishes the pairs as numbered
// key-value properties, and the fan-out reads them back by those keys instead of from the arrays.
// Accessors count from 1 while the arrays count from 0, so each of them passes this range check
// before it subtracts one.
bool inRange(int n) {
    return n >= 1 && n <= MultiActionsCaller::PairCount;
}

} // namespace

void MultiActionsCaller::callActions(const std::shared_ptr<platform::Object>&) {
    for (int n = 1; n <= PairCount; ++n) {
        platform::ObjectValue targetValue;
        std::string error;
        // A missing target ends the run instead of being skipped: with targets 1 and 3 set and 2
        // empty, only pair 1 is performed.
        if (!platform::valueForKey(*this, "target" + std::to_string(n), targetValue, error) ||
            targetValue.isNil()) {
            return;
        }
        const std::shared_ptr<platform::Object> object = targetValue.object();
        platform::ObjectValue actionValue;
        // The tests run left to right and each guards the next dereference, which is also what
        // lets the selector be read below without further checks.
        const bool hasAction =
            platform::valueForKey(*this, "action" + std::to_string(n), actionValue, error) &&
            actionValue.propertyList() != nullptr && actionValue.propertyList()->string() &&
            !actionValue.propertyList()->string()->empty();
        if (!object || !hasAction) {
            writeLog(LogLevel::Light, "ERROR: MultiActionsCaller: target%d has no action; skipped",
                     n);
            continue;
        }
        const std::string selector = *actionValue.propertyList()->string();
        // The null sender means the receiving action cannot tell which control started it. A
        // failure is logged and the loop goes on with the next number.
        if (!platform::performSelector(*object, selector, nullptr, error)) {
            writeLog(LogLevel::Light, "ERROR: MultiActionsCaller: action%d: %s", n, error.c_str());
        }
    }
}

std::shared_ptr<platform::Object> MultiActionsCaller::target(int n) const {
    // Targets are held weakly, so an object that has been destroyed comes back as null, just like
    // a number outside 1 to 9.
    return inRange(n) ? targets_[static_cast<std::size_t>(n - 1)].lock() : nullptr;
}

void MultiActionsCaller::setTarget(int n, std::shared_ptr<platform::Object> target) {
    if (inRange(n)) {
        targets_[static_cast<std::size_t>(n - 1)] = target;
    }
}

const std::string& MultiActionsCaller::action(int n) const {
    // The static empty string gives an out-of-range number something to refer to that outlives the
    // call.
    static const std::string none;
    return inRange(n) ? actions_[static_cast<std::size_t>(n - 1)] : none;
}

void MultiActionsCaller::setAction(int n, std::string action) {
    if (inRange(n)) {
        actions_[static_cast<std::size_t>(n - 1)] = std::move(action);
    }
}

namespace {

platform::ClassDescription multiActionsCallerClass() {
    platform::ClassDescription description{
        "QZ52M7K4_CLS_MultiActionsCaller",
        platform::RootClassName,
        platform::factoryOf<MultiActionsCaller>(),
        {},
        {platform::action<MultiActionsCaller>("callActions:", &MultiActionsCaller::callActions)},
        {}};
    // The setters and getters take the number as an argument, so one pair of lambdas serves all
    // nine properties.
    for (auto& p : platform::numberedProperties<MultiActionsCaller>(
             "target", MultiActionsCaller::PairCount,
             [](const MultiActionsCaller&o, int n) { return o.target(n); },
             [](MultiActionsCaller&o, int n, std::shared_ptr<platform::Object> t) {
                 o.setTarget(n, std::move(t));
             })) {
        description.properties.push_back(std::move(p));
    }
    for (auto& p : platform::numberedProperties<MultiActionsCaller>(
             "action", MultiActionsCaller::PairCount,
             [](const MultiActionsCaller&o, int n) { return o.action(n); },
             [](MultiActionsCaller&o, int n, std::string a) { o.setAction(n, std::move(a)); })) {
        description.properties.push_back(std::move(p));
    }
    return description;
}

const platform::ClassRegistrar kMultiActionsCallerClass(multiActionsCallerClass());

} // namespace

} // namespace qz
