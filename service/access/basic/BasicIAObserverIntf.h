#pragma once
// Observers of the basic instrument access by event number: a subject keeps, per event number, the observers
// attached to it and notifies them with the event's number and data; an observer belongs to one subject at a
// time.

#include "platform/rtl/Interface.h"

#include <cstdint>
#include <functional>
#include <string>

namespace BasicDeviceAccess {

// The observer's callback: the observer's controller (or the observer), the event number and its data.
using TUpdateEvent = std::function<void(const Rtl::Intf<Rtl::IInterface>& senderIntf, std::int32_t eventNr,
                                        const std::string& senderData)>;

struct IBasicIAObserver;

struct IBasicIASubject : Rtl::IInterface {
    TN_INTERFACE(IBasicIASubject, "{2FA8FA4B-81FB-4135-A084-A2D16E02A6C9}");
    virtual void Attach(std::int32_t eventNr, const Rtl::Intf<IBasicIAObserver>& observer) = 0;
    virtual void Detach(std::int32_t eventNr, const Rtl::Intf<IBasicIAObserver>& observer) = 0;
    virtual void Detach(const Rtl::Intf<IBasicIAObserver>& observer) = 0;
    virtual void DetachAll() = 0;
    virtual void Notify(std::int32_t eventNr, const std::string& senderData) = 0;

protected:
    ~IBasicIASubject() = default;
};

struct IBasicIAObserver : Rtl::IInterface {
    TN_INTERFACE(IBasicIAObserver, "{9AA50F7D-02FD-4673-9D0A-DE0240B4FBB1}");
    virtual void OnUpdateSet(TUpdateEvent callback) = 0;
    virtual Rtl::Intf<IBasicIASubject> SubjectGet() = 0;
    virtual void SubjectSet(const Rtl::Intf<IBasicIASubject>& subject) = 0;
    virtual void Update(std::int32_t eventNr, const std::string& senderData) = 0;

protected:
    ~IBasicIAObserver() = default;
};

} // namespace BasicDeviceAccess
