#pragma once
// The aggregation interface of the basic instrument access: an object either stands alone, counting its own
// references, or lives inside a controlling object, whose count and interfaces it shares.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"

#include <cstdint>

namespace BasicDeviceAccess {

struct IAggObjOrNot : Rtl::IInterface {
    TN_INTERFACE(IAggObjOrNot, "{B871D51A-EE6E-4DFA-8CB3-BBBB4088E4C2}");
    // How many objects are aggregated into this one changes by the delta.
    virtual void _InnerObjActualCountChange(std::int32_t delta) = 0;
    // The controlling object, or the object itself when it stands alone.
    virtual Rtl::Intf<Rtl::IInterface> Controller_Get() = 0;

protected:
    ~IAggObjOrNot() = default;
};

TN_DECLARE_EXCEPTION(EAggregatedError, Rtl::Exception);
TN_DECLARE_EXCEPTION(EInnerObjectError, Rtl::Exception);

enum class TAggregationType { atAggregated, atContained };

} // namespace BasicDeviceAccess
