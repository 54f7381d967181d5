/*
 * Joins the TEM implementation classes to the IAT interfaces, so that code can ask an object for
 * the IAT interface while its behaviour stays that of the TEM base. The classes declare no data or
 * methods of their own apart from what the two macros expand to.
 */
#pragma once
// The thermocycler instrument classes both families derive from: each adds only its marker interface.

#include "instrument/impZDInstrument.h"
#include "instrument/impZDInstrumentEntity.h"
#include "instrument/intATInstrument.h"

namespace DeviceModel::impATInstrument {

// The interface is inherited virtually here, unlike in the classes below, so a subclass that
// reaches it virtually by a second path still holds one shared IATInstrument.
class TATInstrument : public impZDInstrument::TEMInstrument, public virtual intATInstrument::IATInstrument {
    // The macro arguments repeat the class, base and interface of the declaration above; change
    // both together.
    TN_CLASS(TATInstrument, impZDInstrument::TEMInstrument, intATInstrument::IATInstrument)
    TN_FORWARD_IINTERFACE(impZDInstrument::TEMInstrument)
};

class TATOperationLog : public impZDInstrument::TEMOperationLog, public intATInstrument::IATOperationLog {
    TN_CLASS(TATOperationLog, impZDInstrument::TEMOperationLog, intATInstrument::IATOperationLog)
    TN_FORWARD_IINTERFACE(impZDInstrument::TEMOperationLog)
};

class TATInstrumentErrorLog : public impZDInstrument::TEMInstrumentErrorLog,
                              public intATInstrument::IATInstrumentErrorLog {
    TN_CLASS(TATInstrumentErrorLog, impZDInstrument::TEMInstrumentErrorLog, intATInstrument::IATInstrumentErrorLog)
    TN_FORWARD_IINTERFACE(impZDInstrument::TEMInstrumentErrorLog)
};

class TATInstrumentDetector : public impZDInstrument::TEMInstrumentDetector,
                              public intATInstrument::IATInstrumentDetector {
    TN_CLASS(TATInstrumentDetector, impZDInstrument::TEMInstrumentDetector, intATInstrument::IATInstrumentDetector)
    TN_FORWARD_IINTERFACE(impZDInstrument::TEMInstrumentDetector)
};

class TATInstrumentSubClass : public impZDInstrument::TEMInstrumentSubClass,
                              public intATInstrument::IATInstrumentSubClass {
    TN_CLASS(TATInstrumentSubClass, impZDInstrument::TEMInstrumentSubClass, intATInstrument::IATInstrumentSubClass)
    TN_FORWARD_IINTERFACE(impZDInstrument::TEMInstrumentSubClass)
};

} // namespace DeviceModel::impATInstrument
