#pragma once
// TAggObjOrNot: the reference-counted base of the access objects, observers and subjects. With a controller
// (an object offering IAggObjOrNot) it forwards counting and, while aggregated, interface queries to it, and
// the controller frees it; without one it counts for itself and frees itself at the last release.
//
// The live-object counters are read and changed from every thread that creates or frees such objects (the
// event thread, the handler's threads, the user interface): they are atomic, so no creation or release is lost.

#include "service/access/basic/AggObjOrNotIntf.h"

#include <atomic>
#include <utility>

// The three IInterface operations of a class that adds interfaces to TAggObjOrNot: answered once, by the base.
#define TN_AGGOBJ_IINTERFACE                                                                                 \
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override {                                \
        return TAggObjOrNot::QueryInterface(iid, obj);                                                       \
    }                                                                                                        \
    std::int32_t _AddRef() override { return TAggObjOrNot::_AddRef(); }                                     \
    std::int32_t _Release() override { return TAggObjOrNot::_Release(); }

namespace BasicDeviceAccess {

extern std::atomic<std::int32_t> gTotalObjects;      // live objects
extern std::atomic<std::int32_t> gTotalInnerObjects; // live aggregated objects
extern std::atomic<std::int32_t> gTotalOuterObjects; // live standalone objects

class TAggObjOrNot : public IAggObjOrNot {
public:
    // Fails with EAggregatedError: an object is created with its controller (nullptr to stand alone).
    TAggObjOrNot();
    explicit TAggObjOrNot(Rtl::IInterface* controller);
    virtual ~TAggObjOrNot();
    TAggObjOrNot(const TAggObjOrNot&) = delete;
    TAggObjOrNot& operator=(const TAggObjOrNot&) = delete;

    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override;
    std::int32_t _Release() override;
    void _InnerObjActualCountChange(std::int32_t delta) override { FInnerObjects += delta; }
    Rtl::Intf<Rtl::IInterface> Controller_Get() override;

    TAggregationType AggregationType() const { return FAggregationType; }
    void SetAggregationType(TAggregationType type) { FAggregationType = type; }
    std::int32_t InnerObjects() const { return FInnerObjects.load(); }
    std::int32_t RefCount() const { return FRefCount.load(); }
    bool Standalone() const { return FController == nullptr; }

    // Creates a standalone object and hands out its first reference: the construction's count of 1 becomes it.
    template <class T, class... A>
    static Rtl::Intf<T> Create(A&&... args) {
        return Rtl::Intf<T>::Adopt(new T(nullptr, std::forward<A>(args)...));
    }

protected:
    // The interfaces the object offers itself; a class that adds one extends this.
    virtual bool GetOwnInterface(const Rtl::TGUID& iid, void** obj);
    // Counting switched off: a destructor that hands itself out by interface keeps the object from being freed
    // again.
    void StopCounting() { FRefCount.store(0x3FFFFFFF); }

private:
    // 1 while constructing, so that references taken and dropped in a constructor do not free the object.
    std::atomic<std::int32_t> FRefCount{1};
    TAggregationType FAggregationType = TAggregationType::atAggregated;
    IAggObjOrNot* FController = nullptr;       // not counted
    Rtl::IInterface* FControllerIntf = nullptr; // not counted
    std::atomic<std::int32_t> FInnerObjects{0};
};

} // namespace BasicDeviceAccess
