#pragma once
// The subject and the observer of the basic instrument access.
//
// Notify runs the observers of one event number under the subject's lock, so that an Attach or Detach from
// another thread waits until the whole notification has run. It calls them over a snapshot of that number's
// list, each entry held by a reference of its own: an observer may attach or detach (itself or another) on
// the same subject from inside its Update without the iteration losing its place or reaching a freed observer.

#include "service/access/basic/AggObjOrNot.h"
#include "service/access/basic/BasicIAObserverIntf.h"

#include <mutex>
#include <utility>
#include <vector>

namespace BasicDeviceAccess {

class TBasicIASubject : public TAggObjOrNot, public IBasicIASubject {
public:
    explicit TBasicIASubject(Rtl::IInterface* controller) : TAggObjOrNot(controller) {}
    ~TBasicIASubject() override;
    TN_AGGOBJ_IINTERFACE

    void Attach(std::int32_t eventNr, const Rtl::Intf<IBasicIAObserver>& observer) override;
    void Detach(std::int32_t eventNr, const Rtl::Intf<IBasicIAObserver>& observer) override;
    void Detach(const Rtl::Intf<IBasicIAObserver>& observer) override;
    void DetachAll() override;
    void Notify(std::int32_t eventNr, const std::string& senderData) override;

    // The event numbers with observers, in the order their lists were made, and the count under one of them.
    std::vector<std::int32_t> EventNumbers();
    int ObserverCount(std::int32_t eventNr);

protected:
    bool GetOwnInterface(const Rtl::TGUID& iid, void** obj) override;

private:
    using TObserverList = std::vector<Rtl::Intf<IBasicIAObserver>>;
    // Keyed by the event number in decimal.
    std::vector<std::pair<std::string, TObserverList>> FLists;
    std::recursive_mutex FLock;
    TObserverList* Find(std::int32_t eventNr);
    void DropEmpty();
};

class TBasicIAObserver : public TAggObjOrNot, public IBasicIAObserver {
public:
    explicit TBasicIAObserver(Rtl::IInterface* controller) : TAggObjOrNot(controller) {}
    ~TBasicIAObserver() override;
    TN_AGGOBJ_IINTERFACE

    void OnUpdateSet(TUpdateEvent callback) override;
    Rtl::Intf<IBasicIASubject> SubjectGet() override;
    void SubjectSet(const Rtl::Intf<IBasicIASubject>& subject) override;
    void Update(std::int32_t eventNr, const std::string& senderData) override;

protected:
    bool GetOwnInterface(const Rtl::TGUID& iid, void** obj) override;

private:
    std::mutex FLock; // the callback and the subject are set and read from several threads
    TUpdateEvent FOnUpdate;
    Rtl::Intf<IBasicIASubject> FSubject;
};

} // namespace BasicDeviceAccess
