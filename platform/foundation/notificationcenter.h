// The synchronous notification centre of the toolkit: notifications by name and object reach
// the observers registered for them, in registration order, on the posting thread. Observers
// are held weakly; one that has gone or was removed is never called, also when that happens
// during a delivery; posting during a delivery delivers the inner notification at once.
#pragma once

#include "platform/foundation/object.h"
#include "platform/foundation/plist.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// One posted notification.
struct Notification {
    std::string name;
    // The object the notification is about (the poster); may be null.
    std::shared_ptr<Object> object;
    PropertyListDictionary userInfo;
};

class NotificationCenter {
public:
    using Callback = std::function<void(Object& observer, const Notification&)>;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process's default centre.
    static NotificationCenter& defaultCenter();

    // Registers an observer (held weakly) for notifications of `name` (empty: every name) about
    // `object` (null: any object; a given object is held weakly and matched by identity). A null
    // observer or an empty callback registers nothing.
    void addObserver(const std::shared_ptr<Object>& observer, Callback callback,
                     const std::string& name, const std::shared_ptr<Object>& object = nullptr);
    // Registers a member function of the observer's class.
    template <typename T>
    void addObserver(const std::shared_ptr<T>& observer, void (T::*method)(const Notification&),
                     const std::string& name, const std::shared_ptr<Object>& object = nullptr) {
        if (method == nullptr) {
            return;
        }
        addObserver(
            std::static_pointer_cast<Object>(observer),
            [method](Object& target, const Notification& note) {
                if (auto* typed = dynamic_cast<T*>(&target)) {
                    (typed->*method)(note);
                }
            },
            name, object);
    }
    // Registers a block: it is called as long as the caller holds the answered token; never
    // fails.
    std::shared_ptr<Object> addObserverForName(const std::string& name,
                                               const std::shared_ptr<Object>& object,
                                               std::function<void(const Notification&)> block);

    // Removes every registration of the observer.
    void removeObserver(const Object* observer);
    // Removes the observer's registrations for that name (empty: any) and object (null: any).
    void removeObserver(const Object* observer, const std::string& name, const Object* object);

    // Delivers a notification to every matching live observer, synchronously, in registration
    // order. Registrations added during the delivery are not called for it.
    void postNotification(const Notification& notification);
    void postNotificationName(const std::string& name, const std::shared_ptr<Object>& object,
                              const PropertyListDictionary& userInfo = {});

    // Number of registrations whose observer is still alive (for tests and checks).
    std::size_t observerCount() const;

private:
    struct Entry {
        std::uint64_t id;
        std::weak_ptr<Object> observer;
        const Object* observerAddress;
        Callback callback;
        std::string name;
        bool anyObject;
        std::weak_ptr<Object> object;
        const Object* objectAddress;
    };

    bool matches(const Entry& entry, const Notification& notification) const;
    bool isRegistered(std::uint64_t id) const;
    void sweep();

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 1;
};

} // namespace platform
