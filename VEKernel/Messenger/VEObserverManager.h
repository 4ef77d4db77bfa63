#pragma once
// An ordered list of observers held strongly. The same observer may be on
// it twice and is then called twice per event. No lock: the list is
// changed and relayed on one thread (the main thread for the editor).

#include <memory>
#include <vector>

#include "VEKernel/Messenger/IVEObserver.h"

class VEObserverManager {
public:
    using ObserverPtr = std::shared_ptr<IVEObserver>;

    virtual ~VEObserverManager() = default;

    void addObserver(ObserverPtr observer);
    // Removes every occurrence; an observer not on the list changes nothing.
    void removeObserverFromList(const ObserverPtr& observer);
    const std::vector<ObserverPtr>& observers() const { return observers_; }

    // Calls `call` with each observer that adopts `Protocol`, in list order.
    // It walks a copy, so an observer may add or remove observers from
    // inside a call: the change takes effect from the next event.
    template <class Protocol, class Call>
    void relay(Call&& call) const {
        const std::vector<ObserverPtr> snapshot = observers_;
        for (const auto& observer : snapshot) {
            if (auto* adopted = dynamic_cast<Protocol*>(observer.get())) call(*adopted);
        }
    }

private:
    std::vector<ObserverPtr> observers_;
};
