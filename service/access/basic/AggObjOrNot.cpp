#include "service/access/basic/AggObjOrNot.h"

namespace BasicDeviceAccess {

std::atomic<std::int32_t> gTotalObjects{0};
std::atomic<std::int32_t> gTotalInnerObjects{0};
std::atomic<std::int32_t> gTotalOuterObjects{0};

TAggObjOrNot::TAggObjOrNot() { throw EAggregatedError("Pass Controller as parameter for Create"); }

TAggObjOrNot::TAggObjOrNot(Rtl::IInterface* controller) {
    if (controller) {
        void* p = nullptr;
        if (controller->QueryInterface(IAggObjOrNot::IID, &p) != Rtl::S_OK || !p)
            throw EAggregatedError("The controller does not offer IAggObjOrNot");
        FController = static_cast<IAggObjOrNot*>(p);
        // The reference the query added is not kept: the controller outlives what it aggregates.
        FController->_Release();
        FControllerIntf = controller;
        ++gTotalInnerObjects;
        FController->_InnerObjActualCountChange(1);
    } else {
        ++gTotalOuterObjects;
    }
    FAggregationType = TAggregationType::atAggregated;
    ++gTotalObjects;
    // The construction's own count: a standalone object's first reference adopts it (Create); an aggregated
    // object is counted by its controller.
    if (FController) FRefCount.store(0);
}

TAggObjOrNot::~TAggObjOrNot() {
    --gTotalObjects;
    if (FController) {
        --gTotalInnerObjects;
        FController->_InnerObjActualCountChange(-1);
    } else {
        --gTotalOuterObjects;
    }
}

bool TAggObjOrNot::GetOwnInterface(const Rtl::TGUID& iid, void** obj) {
    if (iid == Rtl::IInterface::IID || iid == IAggObjOrNot::IID) {
        *obj = static_cast<IAggObjOrNot*>(this);
        return true;
    }
    return false;
}

Rtl::HRESULT TAggObjOrNot::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    if (FControllerIntf && FAggregationType == TAggregationType::atAggregated)
        return FControllerIntf->QueryInterface(iid, obj);
    *obj = nullptr;
    if (!GetOwnInterface(iid, obj)) return Rtl::E_NOINTERFACE;
    _AddRef();
    return Rtl::S_OK;
}

std::int32_t TAggObjOrNot::_AddRef() {
    if (FController) return FController->_AddRef();
    return ++FRefCount;
}

std::int32_t TAggObjOrNot::_Release() {
    if (FController) return FController->_Release();
    const std::int32_t n = --FRefCount;
    if (n == 0) delete this;
    return n;
}

Rtl::Intf<Rtl::IInterface> TAggObjOrNot::Controller_Get() {
    if (FControllerIntf) return FControllerIntf;
    return static_cast<Rtl::IInterface*>(static_cast<IAggObjOrNot*>(this));
}

} // namespace BasicDeviceAccess
