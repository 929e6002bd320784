// Change notification of the settings database: the queue that makes delivery re-entrant, the
// two delivery phases and the sweep of observers that nothing holds any longer.
#include "model/database/itemchangenotifier.h"

#include "base/driverlog.h"

#include <exception>

namespace qz {

WeakRef::WeakRef(const std::shared_ptr<platform::Object>& object) : object_(object) {}

std::shared_ptr<WeakRef>
WeakRef::weakRefWithObject(const std::shared_ptr<platform::Object>& object) {
    return std::make_shared<WeakRef>(object);
}

void ItemChangeNotifier::addItemObserver(const std::shared_ptr<platform::Object>& observer,
                                         ItemObserverOperation selector) {
    if (!observer || !selector) {
        return;
    }
    observerList_.push_back({WeakRef::weakRefWithObject(observer), std::move(selector)});
}

void ItemChangeNotifier::queueItems(const PSDItemList& items) {
    itemListQueue_.push_back(items);
    if (isNotifying_) {
        return;
    }
    // The flag is cleared however the loop ends, so nothing can silence the notifier for good.
    struct NotifyingScope {
        bool& flag;
        explicit NotifyingScope(bool& f) : flag(f) { flag = true; }
        ~NotifyingScope() { flag = false; }
    } scope(isNotifying_);
    ++deliveryLoopSerial_;

    while (!itemListQueue_.empty()) {
        const PSDItemList current = std::move(itemListQueue_.front());
        itemListQueue_.pop_front();
        QV_removeExpiredObservers();
        QV_notifyObserversWithItems(current);
        QV_notifySwitchViewControllersWithItems(current);
    }
}

void ItemChangeNotifier::QV_removeExpiredObservers() {
    bool removed = true;
    while (removed) {
        removed = false;
        for (size_t i = observerList_.size(); i-- > 0;) {
            if (!observerList_[i].observer || !observerList_[i].observer->object()) {
                observerList_.erase(observerList_.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
        }
    }
}

void ItemChangeNotifier::QV_notifyObserversWithItems(const PSDItemList& items) {
    notify(items, Phase::Controls);
}

void ItemChangeNotifier::QV_notifySwitchViewControllersWithItems(const PSDItemList& items) {
    notify(items, Phase::SwitchViewControllers);
}

void ItemChangeNotifier::notify(const PSDItemList& items, Phase phase) {
    // Observers registered while this phase runs are not called in it.
    const std::vector<ObserverEntry> snapshot = observerList_;
    for (const auto& entry : snapshot) {
        std::shared_ptr<platform::Object> observer =
            entry.observer ? entry.observer->object() : nullptr;
        if (!observer) {
            continue;
        }
        const bool isSwitchViewController = observer->className() == SwitchViewControllerClassName;
        if (isSwitchViewController == (phase == Phase::SwitchViewControllers)) {
            deliver(entry, *observer, items);
        }
    }
}

void ItemChangeNotifier::deliver(const ObserverEntry& entry, platform::Object& observer,
                                 const PSDItemList& items) {
    // An observer that fails must not reach the caller that set the value, nor keep the
    // observers after it from hearing of the change.
    try {
        entry.selector(observer, items);
    } catch (const std::exception& error) {
        writeLog(LogLevel::Full,
                 "ERROR: ItemChangeNotifier: observer %s failed on %zu changed items: %s",
                 observer.className().c_str(), items.size(), error.what());
    } catch (...) {
        writeLog(LogLevel::Full,
                 "ERROR: ItemChangeNotifier: observer %s failed on %zu changed items",
                 observer.className().c_str(), items.size());
    }
}

} // namespace qz
