#pragma once
// Unit Composite: how the script object tree lists and finds the children of a node. References do not own the
// object (a component without owner is not reference counted); the node that made an object frees it.

#include "platform/rtl/Interface.h"

#include <string>

namespace Rtl {
class TObject;
class TStringList;
} // namespace Rtl

namespace CommandWorkbench {

struct ICompositeMethods : Rtl::IInterface {
    TN_INTERFACE(ICompositeMethods, "{FB10D49C-028B-4771-B60B-07F0CDE3F43E}");
    // A new list of the children's names; the caller frees it.
    virtual Rtl::TStringList* GetNames() = 0;
    // The child of that name, or null.
    virtual Rtl::TObject* GetInstanceForName(const std::string& name) = 0;
};

} // namespace CommandWorkbench
