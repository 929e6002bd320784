// The synchronous notification centre: registrations with weak observers, delivery from a
// snapshot that re-checks each registration before its call, and block observers with tokens.
#include "platform/foundation/notificationcenter.h"

#include <algorithm>

namespace platform {

namespace {

// The observer behind a block registration; the registration lives as long as the token.
class NotificationBlockToken : public Object {
public:
    // The token owns the block, so dropping the last reference to the token also destroys whatever
    // the block captured.
    explicit NotificationBlockToken(std::function<void(const Notification&)> block)
        : block_(std::move(block)) {}
    std::string className() const override { return "__NSObserver"; }
    void fire(const Notification& notification) const { block_(notification); }

private:
    std::function<void(const Notification&)> block_;
};

} // namespace

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers in other modules may still leave during exit.
    static NotificationCenter* const center = new NotificationCenter;
    return *center;
}

void NotificationCenter::addObserver(const std::shared_ptr<Object>& observer, Callback callback,
                                     const std::string& name,
                                     const std::shared_ptr<Object>& object) {
    if (observer == nullptr || !callback) {
        return;
    }
    std::lock_guard lock(mutex_);
    // Dead registrations are cleared here and in postNotification, which keeps the list from
    // growing when observers go away without removing themselves.
    sweep();
    // The id is never reused, so a registration that was removed and made again counts as a new
    // one. The raw addresses are kept beside the weak pointers for comparison only and are not
    // dereferenced.
    entries_.push_back(Entry{nextId_++, observer, observer.get(), std::move(callback), name,
                             object == nullptr, object, object.get()});
}

std::shared_ptr<Object>
NotificationCenter::addObserverForName(const std::string& name,
                                       const std::shared_ptr<Object>& object,
                                       std::function<void(const Notification&)> block) {
    auto token = std::make_shared<NotificationBlockToken>(std::move(block));
    // The callback must not capture the token: the entry would then keep its own observer alive
    // and the registration would never end. It gets the token back as its observer argument, which
    // is why the static_cast holds.
    addObserver(
        token,
        [](Object& observer, const Notification& notification) {
            static_cast<NotificationBlockToken&>(observer).fire(notification);
        },
        name, object);
    return token;
}

void NotificationCenter::removeObserver(const Object* observer) {
    std::lock_guard lock(mutex_);
    // Compares the stored address, so an observer can still be removed from within its own
    // destructor, when its weak pointer can no longer be locked.
    std::erase_if(entries_,
                  [observer](const Entry& entry) { return entry.observerAddress == observer; });
}

void NotificationCenter::removeObserver(const Object* observer, const std::string& name,
                                        const Object* object) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& entry) {
        // A given name or object removes only registrations made with exactly that name or object.
        // One made for every name stays when "A" is passed, and one made for any object has a null
        // address and stays when an object is passed.
        return entry.observerAddress == observer && (name.empty() || entry.name == name) &&
               (object == nullptr || entry.objectAddress == object);
    });
}

bool NotificationCenter::matches(const Entry& entry, const Notification& notification) const {
    if (!entry.name.empty() && entry.name != notification.name) {
        return false;
    }
    if (entry.anyObject) {
        return true;
    }
    // An object that has gone matches nothing, even a new object at the same address.
    return !entry.object.expired() && entry.objectAddress == notification.object.get();
}

// Takes the mutex itself, so it must not be called with mutex_ held.
bool NotificationCenter::isRegistered(std::uint64_t id) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [id](const Entry& entry) { return entry.id == id; });
}

// The caller must hold mutex_, as this changes entries_ without locking.
void NotificationCenter::sweep() {
    std::erase_if(entries_, [](const Entry& entry) { return entry.observer.expired(); });
}

void NotificationCenter::postNotification(const Notification& notification) {
    // Matching entries are copied under the lock and called after it is released. A callback can
    // therefore add, remove or post without blocking on the mutex, which is not recursive, and
    // without disturbing this loop.
    std::vector<Entry> snapshot;
    {
        std::lock_guard lock(mutex_);
        sweep();
        for (const Entry& entry : entries_) {
            if (matches(entry, notification)) {
                snapshot.push_back(entry);
            }
        }
    }
    for (const Entry& entry : snapshot) {
        // Removed or gone since the delivery began: not called.
        std::shared_ptr<Object> observer = entry.observer.lock();
        // The locked pointer keeps the observer alive until its callback returns, even if the last
        // outside owner lets go meanwhile.
        if (observer == nullptr || !isRegistered(entry.id)) {
            continue;
        }
        entry.callback(*observer, notification);
    }
}

void NotificationCenter::postNotificationName(const std::string& name,
                                              const std::shared_ptr<Object>& object,
                                              const PropertyListDictionary& userInfo) {
    postNotification(Notification{name, object, userInfo});
}

std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    // Nothing is swept in this const method, so expired entries may still be in the list and have
    // to be left out of the count.
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [](const Entry& entry) { return !entry.observer.expired(); }));
}

} // namespace platform
