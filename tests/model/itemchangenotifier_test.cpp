// Tests of the change notification: delivery order with the view-switching controllers last,
// lists raised during delivery, empty lists, weakly held observers, double registration and
// observers that fail.
#include "context_testsupport.h"
#include "model/database/itemchangenotifier.h"
#include "model/items/commonitem.h"
#include "model/items/value.h"

#include <cstdint>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qz {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Calls as "<observer>:<item names joined by ','>", in the order they happened.
using CallLog = std::vector<std::string>;

// Test double that writes every call into a log shared by the whole test, so the order across
// several observers can be compared as one list. The class name is a constructor argument because
// the notifier is expected to sort its observers by that name.
class RecordingObserver : public platform::Object {
public:
    RecordingObserver(std::string label, CallLog& log, std::string className)
        : label_(std::move(label)), log_(log), className_(std::move(className)) {}

    std::string className() const override { return className_; }

    // Records first and runs the hook afterwards, so the entry exists even when the hook throws or
    // queues another list. Items duplex and staple on observer A give "A:duplex,staple"; an empty
    // list gives "A:".
    void itemsChanged(const PSDItemList& items) {
        std::string names;
        for (const auto& item : items) {
            names += (names.empty() ? "" : ",") + (item ? item->name() : std::string("null"));
        }
        log_.push_back(label_ + ":" + names);
        if (onCall) {
            // The hook runs through a copy, so one that reassigns onCall does not destroy the
            // function object being executed.
            auto action = onCall;
            action(items);
        }
    }

    // Runs inside each call, after it was recorded.
    std::function<void(const PSDItemList&)> onCall;

private:
    std::string label_;
    // Held by reference, so the log has to outlive the observer.
    CallLog& log_;
    std::string className_;
};

// The items differ in name alone, and the tests tell them apart by nothing else.
PSDItemPtr item(const std::string& name) {
    return CommonItem::commonItemWithName(name, Value::valueWithString("v"), true, false, 1000);
}

class ItemChangeNotifierTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingObserver> control(const std::string& label) {
        // The failure test expects this class name in the log text, so the two must be changed
        // together.
        return observer(label, "QZ52M7K4_CLS_QVPopUpButton");
    }
    std::shared_ptr<RecordingObserver> switcher(const std::string& label) {
        return observer(label, SwitchViewControllerClassName);
    }
    // Once this returns, the caller's pointer is the sole owner, since the notifier holds
    // observers weakly. A test must keep the result in a variable or the observer is gone before
    // the first delivery.
    std::shared_ptr<RecordingObserver> observer(const std::string& label,
                                                const std::string& className) {
        auto made = std::make_shared<RecordingObserver>(label, log, className);
        notifier.addItemObserver(made, &RecordingObserver::itemsChanged);
        return made;
    }

    CallLog log;
    ItemChangeNotifier notifier;
};

TEST_F(ItemChangeNotifierTest, SwitchViewControllersComeAfterAllOtherObservers) {
    auto a = control("A");
    auto s = switcher("S");
    auto b = control("B");
    // A class derived from the view-switching controller has its own name and counts as a
    // control.
    auto d = observer("D", "QZ52M7K4_CLS_ColorSwitchViewController");
    // Registered as A, S, B, D. Only S moves to the end; the rest keep their order of
    // registration.
    notifier.queueItems({item("duplex"), item("staple")});
    EXPECT_THAT(log, ElementsAre("A:duplex,staple", "B:duplex,staple", "D:duplex,staple",
                                 "S:duplex,staple"));
    EXPECT_FALSE(notifier.isNotifying());
}

TEST_F(ItemChangeNotifierTest, ListsRaisedDuringDeliveryWaitForTheCurrentList) {
    auto a = control("A");
    auto s = switcher("S");
    auto b = control("B");
    int raised = 0;
    a->onCall = [&](const PSDItemList&) {
        // The counter lets A queue just once. Without it each delivery to A would raise another
        // list and the loop would never end.
        if (raised++ == 0) {
            notifier.queueItems({item("second")});
            // Nothing of the new list is delivered inside A's call.
            EXPECT_THAT(log, ElementsAre("A:first"));
        }
    };
    // S is called last for a list, so "third" is raised in the switchers' phase, while "second"
    // came from the controls' phase. Both have to wait their turn.
    s->onCall = [&](const PSDItemList& items) {
        if (items.size() == 1 && items[0]->name() == "second") {
            notifier.queueItems({item("third")});
        }
    };
    notifier.queueItems({item("first")});
    // The outer call returns only after the queue is drained: three lists for three observers give
    // nine entries.
    EXPECT_THAT(log, ElementsAre("A:first", "B:first", "S:first", "A:second", "B:second",
                                 "S:second", "A:third", "B:third", "S:third"));
    EXPECT_THAT(notifier.itemListQueue(), IsEmpty());
    EXPECT_FALSE(notifier.isNotifying());
}

TEST_F(ItemChangeNotifierTest, ListsRaisedDuringDeliveryShareTheLoopSerialOfTheirChange) {
    auto a = control("A");
    std::vector<std::uint64_t> serials;
    a->onCall = [&](const PSDItemList& items) {
        serials.push_back(notifier.deliveryLoopSerial());
        if (items.size() == 1 && items[0]->name() == "first") {
            notifier.queueItems({item("follow-up")});
        }
    };
    // Zero means that no delivery loop has run yet.
    EXPECT_EQ(notifier.deliveryLoopSerial(), 0u);
    notifier.queueItems({item("first")});
    notifier.queueItems({item("next change")});
    // "first" and its "follow-up" are handled by one loop and both see serial 1. The second outer
    // call starts a new loop and sees 2.
    EXPECT_THAT(serials, ElementsAre(1u, 1u, 2u));
}

TEST_F(ItemChangeNotifierTest, EmptyListsAreDeliveredToEveryObserver) {
    auto a = control("A");
    auto s = switcher("S");
    notifier.queueItems({});
    EXPECT_THAT(log, ElementsAre("A:", "S:"));
}

TEST_F(ItemChangeNotifierTest, ObserversAreNotKeptAlive) {
    auto a = control("A");
    auto b = control("B");
    std::weak_ptr<RecordingObserver> watchB = b;
    b.reset();
    EXPECT_TRUE(watchB.expired());
    // Releasing an observer does not shrink the list at once. The dead entry still counts here and
    // is dropped in the course of the next delivery.
    EXPECT_EQ(notifier.observerList().size(), 2u);
    notifier.queueItems({item("x")});
    EXPECT_THAT(log, ElementsAre("A:x"));
    EXPECT_EQ(notifier.observerList().size(), 1u);
}

TEST_F(ItemChangeNotifierTest, AnObserverReleasedDuringDeliveryIsNotCalled) {
    auto a = control("A");
    auto b = control("B");
    // The lambda captures b by reference, so this releases the last owner while A's call is
    // running. B belongs to the same phase, which shows that the phase's snapshot does not keep
    // its observers alive.
    a->onCall = [&](const PSDItemList&) { b.reset(); };
    notifier.queueItems({item("x")});
    EXPECT_THAT(log, ElementsAre("A:x"));
}

TEST_F(ItemChangeNotifierTest, TwiceRegisteredIsTwiceCalled) {
    auto a = control("A");
    // The helper has already registered A, so this is a second entry for the same object, not a
    // replacement.
    notifier.addItemObserver(a, &RecordingObserver::itemsChanged);
    notifier.queueItems({item("x")});
    EXPECT_THAT(log, ElementsAre("A:x", "A:x"));
}

TEST_F(ItemChangeNotifierTest, ObserversRegisteredDuringAPhaseJoinFromTheNextSnapshot) {
    auto a = control("A");
    std::shared_ptr<RecordingObserver> lateControl;
    std::shared_ptr<RecordingObserver> lateSwitcher;
    a->onCall = [&](const PSDItemList&) {
        // Registers the late pair on the first call only; otherwise each delivery would replace
        // both observers.
        if (!lateControl) {
            lateControl = control("C");
            lateSwitcher = switcher("S");
        }
    };
    notifier.queueItems({item("first")});
    // The controls' phase had already taken its snapshot; the switchers' phase had not.
    EXPECT_THAT(log, ElementsAre("A:first", "S:first"));
    log.clear();
    notifier.queueItems({item("second")});
    EXPECT_THAT(log, ElementsAre("A:second", "C:second", "S:second"));
}

TEST_F(ItemChangeNotifierTest, NullObserversAndOperationsRegisterNothing) {
    // Each call has one valid argument and one null or empty one, so each condition is tested
    // alone.
    notifier.addItemObserver(std::shared_ptr<platform::Object>(),
                             [](platform::Object&, const PSDItemList&) {});
    auto a = std::make_shared<RecordingObserver>("A", log, "x");
    notifier.addItemObserver(a, ItemObserverOperation());
    EXPECT_THAT(notifier.observerList(), IsEmpty());
}

TEST_F(ItemChangeNotifierTest, AFailingObserverIsLoggedAndTheOthersAreStillNotified) {
    qztest::CapturedLog driverLog;
    auto a = control("A");
    auto b = control("B");
    auto s = switcher("S");
    bool failWithException = true;
    // Both the item name and the flag are read at call time. The flag is captured by reference, so
    // clearing it later switches the same hook from the exception to the thrown int.
    a->onCall = [&](const PSDItemList& items) {
        if (items[0]->name() != "x") {
            return;
        }
        if (failWithException) {
            throw std::runtime_error("observer failed");
        }
        throw 7; // not an exception class
    };
    // A list raised by the failing delivery still arrives after it.
    b->onCall = [&](const PSDItemList& items) {
        // Limited to the first round, so the second round delivers a single list.
        if (items[0]->name() == "x" && failWithException) {
            notifier.queueItems({item("y")});
        }
    };
    // The failure stays inside the notifier: the caller sees no exception, and the queue and the
    // notifying state are back to rest afterwards.
    EXPECT_NO_THROW(notifier.queueItems({item("x")}));
    EXPECT_FALSE(notifier.isNotifying());
    EXPECT_THAT(notifier.itemListQueue(), IsEmpty());
    EXPECT_THAT(log, ElementsAre("A:x", "B:x", "S:x", "A:y", "B:y", "S:y"));
    EXPECT_THAT(
        driverLog.text(),
        HasSubstr("ERROR: ItemChangeNotifier: observer QZ52M7K4_CLS_QVPopUpButton failed on "
                  "1 changed items: observer failed"));

    log.clear();
    failWithException = false;
    EXPECT_NO_THROW(notifier.queueItems({item("x")}));
    EXPECT_THAT(log, ElementsAre("A:x", "B:x", "S:x"));
    // The captured text still holds the first round's message, which continues with ": observer
    // failed". The line break right after "items" therefore matches only the message for the int,
    // which carries no reason.
    EXPECT_THAT(driverLog.text(), HasSubstr("observer QZ52M7K4_CLS_QVPopUpButton failed on 1 "
                                            "changed items\n"));
}

TEST(WeakRefTest, AnswersTheObjectOnlyWhileSomeoneElseHoldsIt) {
    CallLog log;
    auto held = std::make_shared<RecordingObserver>("A", log, "x");
    auto ref = WeakRef::weakRefWithObject(held);
    EXPECT_EQ(ref->object(), held);
    auto other = std::make_shared<RecordingObserver>("B", log, "x");
    ref->setObject(other);
    EXPECT_EQ(ref->object(), other);
    // The first object is still alive here, so the null answer also shows that setObject replaced
    // it and that no fallback to it exists.
    other.reset();
    EXPECT_EQ(ref->object(), nullptr);
    EXPECT_EQ(ref->className(), "QZ52M7K4_CLS_WeakRef");
}

} // namespace
} // namespace qz
