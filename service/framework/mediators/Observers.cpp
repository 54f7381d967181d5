/*
 * Keeps a subject's list of observers and calls them directly on the caller's thread, with no
 * queue in between. Attaching takes a reference on both sides and delivers a first update at once.
 * The observer holds its own counted reference to the subject until a free notification or a nil
 * subject clears it.
 */
#include "service/framework/mediators/Observers.h"

#include <algorithm>

namespace MediatorKit {

TObserverComponent::~TObserverComponent() {
    // The subject's count is ours to give back; it frees nothing.
    FSubject = nullptr;
}

void TObserverComponent::ObsUpdate(ISubject*) {
    if (OnObsUpdate) OnObsUpdate(this);
}

void TObserverComponent::ObsFreeNotification(ISubject*) { FSubject = nullptr; }

void TObserverComponent::ObsSetSubject(ISubject* subject) {
    if (subject)
        subject->ObsAttach(this);
    else if (FSubject)
        FSubject->ObsDetach(this);
    FSubject = subject;
}

TSubjectComponent::~TSubjectComponent() {
    // Observers drop their reference here, which calls this object's _Release, so it must run
    // while the object is still whole.
    ObsFreeNotify();
    for (IObserver* observer : FObservers) observer->_Release();
    FObservers.clear();
}

void TSubjectComponent::ObsAttach(IObserver* observer) {
    if (!observer) return;
    FObservers.push_back(observer);
    observer->_AddRef();
    _AddRef();
    observer->ObsUpdate(this);
}

void TSubjectComponent::ObsDetach(IObserver* observer) {
    auto it = std::find(FObservers.begin(), FObservers.end(), observer);
    if (it == FObservers.end()) return;
    FObservers.erase(it);
    observer->_Release();
}

void TSubjectComponent::ObsNotify() {
    // Iterating over a copy lets a handler attach or detach without breaking the loop; an observer
    // detached meanwhile is still called in this round.
    for (IObserver* observer : std::vector<IObserver*>(FObservers)) observer->ObsUpdate(this);
}

void TSubjectComponent::ObsFreeNotify() {
    for (IObserver* observer : std::vector<IObserver*>(FObservers)) observer->ObsFreeNotification(this);
}

} // namespace MediatorKit
