#pragma once
// The interface-based observer pair: a subject component that calls every attached observer at once and on
// request, and an observer component that hands the call to its event. The components count references but
// never free themselves: their owners do.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Method.h"

#include <vector>

namespace MediatorKit {

struct ISubject;

struct IObserver : Rtl::IInterface {
    TN_INTERFACE(IObserver, "{6A3F0C21-93B4-4E57-9B0D-2F1C8A7D5E01}");
    virtual void ObsUpdate(ISubject* subject) = 0;
    virtual void ObsFreeNotification(ISubject* subject) = 0;
    virtual void ObsSetSubject(ISubject* subject) = 0;

protected:
    ~IObserver() = default;
};

struct ISubject : Rtl::IInterface {
    TN_INTERFACE(ISubject, "{6A3F0C21-93B4-4E57-9B0D-2F1C8A7D5E02}");
    virtual void ObsAttach(IObserver* observer) = 0;
    virtual void ObsDetach(IObserver* observer) = 0;
    virtual void ObsNotify() = 0;
    virtual void ObsFreeNotify() = 0;

protected:
    ~ISubject() = default;
};

// A component with a reference count of its own that only counts.
class TInterfacedComponent : public Rtl::TComponent {
    TN_CLASS(TInterfacedComponent, Rtl::TComponent)
public:
    using Rtl::TComponent::TComponent;
    std::int32_t _AddRef() override { return ++FRefCount; }
    std::int32_t _Release() override { return --FRefCount; }
    std::int32_t RefCount() const { return FRefCount; }

private:
    std::int32_t FRefCount = 0;
};

using TObsEvent = Rtl::TMethod<void(IObserver* observer)>;

class TObserverComponent : public TInterfacedComponent, public IObserver {
    TN_CLASS(TObserverComponent, TInterfacedComponent, IObserver)
    TN_FORWARD_IINTERFACE(TInterfacedComponent)
public:
    using TInterfacedComponent::TInterfacedComponent;
    ~TObserverComponent() override;

    void ObsUpdate(ISubject* subject) override;
    void ObsFreeNotification(ISubject* subject) override;
    // Attaches to the subject, or detaches from the current one for nil; then the subject is the given one.
    void ObsSetSubject(ISubject* subject) override;
    ISubject* Subject() const { return FSubject.get(); }

    TObsEvent OnObsUpdate;

private:
    Rtl::Intf<ISubject> FSubject;
};

class TSubjectComponent : public TInterfacedComponent, public ISubject {
    TN_CLASS(TSubjectComponent, TInterfacedComponent, ISubject)
    TN_FORWARD_IINTERFACE(TInterfacedComponent)
public:
    using TInterfacedComponent::TInterfacedComponent;
    // Free notifications first, then the list lets its references go.
    ~TSubjectComponent() override;

    void ObsAttach(IObserver* observer) override;
    void ObsDetach(IObserver* observer) override;
    void ObsNotify() override;
    void ObsFreeNotify() override;
    int ObserverCount() const { return static_cast<int>(FObservers.size()); }

private:
    std::vector<IObserver*> FObservers; // each entry holds one reference
};

} // namespace MediatorKit
