// The notification centre: delivery order and filtering by name and object, removal during a
// delivery, observers that have gone before the post, and posting from inside a delivery.
#include "platform/foundation/notificationcenter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::Notification;
using platform::NotificationCenter;

// An observer that writes "name:notification" to a log shared by all listeners of a test, so that
// one vector shows who was called and in which order. The log is held by reference and must
// outlive each delivery.
class Listener : public platform::Object {
public:
    Listener(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    std::string className() const override { return "QZTestListener"; }
    void received(const Notification& note) { log_.push_back(name_ + ":" + note.name); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

TEST(NotificationCenter, DeliversInRegistrationOrderByNameAndObject) {
    NotificationCenter center;
    std::vector<std::string> log;
    auto table = std::make_shared<Listener>("table", log);
    auto otherTable = std::make_shared<Listener>("other", log);
    auto a = std::make_shared<Listener>("a", log);
    auto b = std::make_shared<Listener>("b", log);
    auto any = std::make_shared<Listener>("any", log);
    // A registration with an object hears only posts from that object; without one it hears posts
    // from anywhere. The empty name stands for every notification name.
    center.addObserver(b, &Listener::received, "Loaded", table);
    center.addObserver(a, &Listener::received, "Loaded");
    center.addObserver(any, &Listener::received, "");
    // The second registration of the same observer is for another object. No post below comes from
    // otherTable, so it must never add a second "a:Loaded".
    center.addObserver(a, &Listener::received, "Loaded", otherTable);

    // The first post reaches b, a and any, in the order they were registered and not by name.
    // "Closed" reaches only any. The last post has no object, so b, which waits for table, is left
    // out, and a and any are called.
    center.postNotificationName("Loaded", table);
    center.postNotificationName("Closed", table);
    center.postNotificationName("Loaded", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"b:Loaded", "a:Loaded", "any:Loaded", "any:Closed",
                                             "a:Loaded", "any:Loaded"}));
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalled) {
    NotificationCenter center;
    std::vector<std::string> log;
    auto second = std::make_shared<Listener>("second", log);
    auto first = std::make_shared<Listener>("first", log);
    auto remover = std::make_shared<Listener>("remover", log);
    center.addObserver(first, &Listener::received, "N");
    // Registered between first and second, so its block runs when first has been called and second
    // is still to come.
    center.addObserver(
        remover,
        [&](platform::Object&, const Notification&) {
            log.push_back("remover");
            // Second is already due in this delivery, yet it must not be called any more. The
            // block also removes its own observer while it is running, which the centre has to
            // survive.
            center.removeObserver(second.get());
            center.removeObserver(remover.get());
        },
        "N");
    center.addObserver(second, &Listener::received, "N");
    center.postNotificationName("N", nullptr);
    center.postNotificationName("N", nullptr);
    // The first post gives "first:N" and "remover"; the second finds only first still registered.
    EXPECT_EQ(log, (std::vector<std::string>{"first:N", "remover", "first:N"}));
}

TEST(NotificationCenter, ObserverThatWentAwayIsNeverCalled) {
    NotificationCenter center;
    std::vector<std::string> log;
    auto kept = std::make_shared<Listener>("kept", log);
    {
        // The block holds the only owner. If the centre kept its observers alive, gone would still
        // be registered after the brace and the count below would be 2.
        auto gone = std::make_shared<Listener>("gone", log);
        center.addObserver(gone, &Listener::received, "N");
    }
    center.addObserver(kept, &Listener::received, "N");
    EXPECT_EQ(center.observerCount(), 1u);
    center.postNotificationName("N", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"kept:N"}));

    // Destroyed by an earlier observer during the same delivery.
    auto victim = std::make_shared<Listener>("victim", log);
    auto killer = std::make_shared<Listener>("killer", log);
    NotificationCenter second;
    // Killer is registered first, so it drops the last owner of victim just before victim's turn.
    // Killer logs nothing itself, so an empty log proves that victim was not called.
    second.addObserver(
        killer, [&](platform::Object&, const Notification&) { victim.reset(); }, "N");
    second.addObserver(victim, &Listener::received, "N");
    log.clear();
    second.postNotificationName("N", nullptr);
    EXPECT_TRUE(log.empty());
}

TEST(NotificationCenter, RegistrationForAnObjectThatWentAwayMatchesNothing) {
    NotificationCenter center;
    std::vector<std::string> log;
    auto listener = std::make_shared<Listener>("l", log);
    auto poster = std::make_shared<Listener>("p", log);
    center.addObserver(listener, &Listener::received, "N", poster);
    // The registration was tied to poster. Once poster is gone it must not turn into one that
    // accepts any object, so neither a stranger's post nor one without an object may match.
    poster.reset();
    auto stranger = std::make_shared<Listener>("s", log);
    center.postNotificationName("N", stranger);
    center.postNotificationName("N", nullptr);
    EXPECT_TRUE(log.empty());
}

TEST(NotificationCenter, PostingDuringDeliveryDeliversTheInnerNotificationAtOnce) {
    NotificationCenter center;
    std::vector<std::string> log;
    auto relay = std::make_shared<Listener>("relay", log);
    auto late = std::make_shared<Listener>("late", log);
    auto watcher = std::make_shared<Listener>("watcher", log);
    // The block posts from inside a delivery. "Inner" is delivered completely before the post
    // returns, so watcher hears "Inner" first and "Outer" only when the outer delivery goes on.
    center.addObserver(
        relay,
        [&](platform::Object&, const Notification& note) {
            log.push_back("relay:" + note.name);
            // Added during the delivery: not called for the notification being delivered.
            center.addObserver(late, &Listener::received, "Outer");
            center.postNotificationName("Inner", nullptr);
        },
        "Outer");
    center.addObserver(watcher, &Listener::received, "");
    center.postNotificationName("Outer", nullptr);
    // Late appears nowhere: it was added too late for this "Outer", and "Inner" is not the name it
    // registered for.
    EXPECT_EQ(log, (std::vector<std::string>{"relay:Outer", "watcher:Inner", "watcher:Outer"}));
}

TEST(NotificationCenter, BlockObserverLivesAsLongAsItsToken) {
    NotificationCenter center;
    int calls = 0;
    // The token keeps the block registered, so the caller has to hold it. Dropping it ends the
    // registration without a call to removeObserver, and the second post leaves the count at 1.
    auto token = center.addObserverForName("N", nullptr, [&](const Notification&) { ++calls; });
    center.postNotificationName("N", nullptr);
    token.reset();
    center.postNotificationName("N", nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, RemovalByNameKeepsTheOtherRegistrations) {
    NotificationCenter center;
    std::vector<std::string> log;
    auto listener = std::make_shared<Listener>("l", log);
    center.addObserver(listener, &Listener::received, "A");
    center.addObserver(listener, &Listener::received, "B");
    // Only the registration for "A" goes; the same observer still hears "B". Leaving out the name,
    // as the removal test above does, takes the observer out altogether.
    center.removeObserver(listener.get(), "A", nullptr);
    center.postNotificationName("A", nullptr);
    center.postNotificationName("B", nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"l:B"}));
    // Comparing addresses shows that each call answers the same shared centre and not a copy.
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

} // namespace
