/*
 * Hands the five instrument classes of this namespace to the runtime's class registrar during
 * static initialisation, through one constant object each in an unnamed namespace.
 */
#include "instrument/impATInstrument.h"

namespace DeviceModel::impATInstrument {

namespace {
const Rtl::TClassRegistrar RegisterInstrument(TATInstrument::StaticClass());
const Rtl::TClassRegistrar RegisterOperationLog(TATOperationLog::StaticClass());
const Rtl::TClassRegistrar RegisterErrorLog(TATInstrumentErrorLog::StaticClass());
const Rtl::TClassRegistrar RegisterDetector(TATInstrumentDetector::StaticClass());
const Rtl::TClassRegistrar RegisterSubClass(TATInstrumentSubClass::StaticClass());
} // namespace

} // namespace DeviceModel::impATInstrument
