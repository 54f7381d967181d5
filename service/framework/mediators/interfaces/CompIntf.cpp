/*
 * Passes the owner on to the component base and defines the destructor out of line.
 */
#include "service/framework/mediators/interfaces/CompIntf.h"

namespace MediatorInterfaces {

TMediatorIntf::TMediatorIntf(Rtl::TComponent* owner) : Rtl::TComponent(owner) {}
TMediatorIntf::~TMediatorIntf() = default;

} // namespace MediatorInterfaces
