#pragma once

#include "platform/rtl/Object.h"

namespace BaseRuntime {

// Lets property access reach the object behind an interface that offers no property interface of its own.
struct ISelfAware : Rtl::IInterface {
    TN_INTERFACE(ISelfAware, "{75DD78E3-A6C3-4F3F-90B6-A0EF03606510}");
    virtual Rtl::TObject* GetSelf() = 0;
};

// Sorts out the nil cases of a comparison of two references: [first assigned][second assigned].
inline constexpr int AssignedResults[2][2] = {{0, -1}, {1, 2}};

inline constexpr Rtl::TGUID NullGUID = Rtl::NullGUID;

} // namespace BaseRuntime
