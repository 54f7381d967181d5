/*
 * Enters the free-form column class in a registry of column types under the name "String", and
 * takes it out again by that same name.
 */
#include "analysis/userdef/impUsrDefColTypes.h"

namespace UserDefModel {

namespace impUsrDefColTypes {

void RegisterColumnTypes(IUserDefinedColumnTypes* types) {
    types->RegisterType("String", "Free-form characters", &TUsrDefColString::StaticClass());
}

void UnregisterColumnTypes(IUserDefinedColumnTypes* types) { types->UnregisterType("String"); }

} // namespace impUsrDefColTypes

namespace {
const Rtl::TClassRegistrar RegisterStringColumn(TUsrDefColString::StaticClass());
} // namespace

} // namespace UserDefModel
