// Change notification of the settings database: every list of changed items reaches every live
// observer (held weakly) in registration order, view-switching controllers last; lists raised
// during delivery wait their turn, and an observer that fails is logged and skipped.
#pragma once

#include "platform/foundation/object.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qz {

class PSDItem;
using PSDItemPtr = std::shared_ptr<PSDItem>;
// A list of (changed) settings items, as observers receive it.
using PSDItemList = std::vector<PSDItemPtr>;

// Run-time name of the view-switching controllers, which are called after all other observers.
inline constexpr const char* SwitchViewControllerClassName = "QZ52M7K4_CLS_SwitchViewController";

// A reference that never keeps its object alive: `object` answers nothing once no one else
// holds the object.
class WeakRef : public platform::Object {
public:
    WeakRef() = default;
    // A reference to `object` (which may be null).
    explicit WeakRef(const std::shared_ptr<platform::Object>& object);
    // A new reference that the caller holds; never fails.
    static std::shared_ptr<WeakRef>
    weakRefWithObject(const std::shared_ptr<platform::Object>& object);

    std::string className() const override { return "QZ52M7K4_CLS_WeakRef"; }

    // The object, or nullptr when nothing else holds it any longer.
    std::shared_ptr<platform::Object> object() const { return object_.lock(); }
    // Lets go of the old object and refers to the new one.
    void setObject(const std::shared_ptr<platform::Object>& object) { object_ = object; }

private:
    std::weak_ptr<platform::Object> object_;
};

// The operation an observer registered: called with the observer and the list of items.
using ItemObserverOperation = std::function<void(platform::Object& observer, const PSDItemList&)>;

// Delivers lists of changed items to the registered observers; never fails.
class ItemChangeNotifier : public platform::Object {
public:
    // One registration: the observer (weakly) and the operation to call on it.
    struct ObserverEntry {
        std::shared_ptr<WeakRef> observer;
        ItemObserverOperation selector;
    };

    ItemChangeNotifier() = default;
    ItemChangeNotifier(const ItemChangeNotifier&) = delete;
    ItemChangeNotifier& operator=(const ItemChangeNotifier&) = delete;

    std::string className() const override { return "QZ52M7K4_CLS_ItemChangeNotifier"; }

    // Appends a registration (no duplicate check: twice registered is twice called). A null
    // observer or an empty operation registers nothing.
    void addItemObserver(const std::shared_ptr<platform::Object>& observer,
                         ItemObserverOperation selector);

    // Registers a member function of the observer's class as its operation.
    template <typename T>
    void addItemObserver(const std::shared_ptr<T>& observer,
                         void (T::*selector)(const PSDItemList&)) {
        if (selector == nullptr) {
            return;
        }
        addItemObserver(std::static_pointer_cast<platform::Object>(observer),
                        [selector](platform::Object& object, const PSDItemList& items) {
                            if (auto* typed = dynamic_cast<T*>(&object)) {
                                (typed->*selector)(items);
                            }
                        });
    }

    // Queues the list (also an empty one) and, unless a delivery is already running, delivers
    // every queued list in order.
    void queueItems(const PSDItemList& items);

    const std::vector<ObserverEntry>& observerList() const { return observerList_; }
    const std::deque<PSDItemList>& itemListQueue() const { return itemListQueue_; }
    [[nodiscard]] bool isNotifying() const { return isNotifying_; }
    // Serial number of the delivery loop running or last run (0 before the first): the lists
    // of one change and of everything observers set in answer to it share one number.
    std::uint64_t deliveryLoopSerial() const { return deliveryLoopSerial_; }

private:
    // Drops registrations whose observer is gone, until a sweep drops nothing.
    void QV_removeExpiredObservers();
    // First phase: every live observer that is not a view-switching controller.
    void QV_notifyObserversWithItems(const PSDItemList& items);
    // Second phase: the live observers whose class is exactly the view-switching controller.
    void QV_notifySwitchViewControllersWithItems(const PSDItemList& items);

    enum class Phase { Controls, SwitchViewControllers };
    void notify(const PSDItemList& items, Phase phase);
    // Calls one observer; a failure it throws is logged and goes no further.
    static void deliver(const ObserverEntry& entry, platform::Object& observer,
                        const PSDItemList& items);

    std::vector<ObserverEntry> observerList_;
    std::deque<PSDItemList> itemListQueue_;
    bool isNotifying_ = false;
    std::uint64_t deliveryLoopSerial_ = 0;
};

} // namespace qz
