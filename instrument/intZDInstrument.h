#pragma once
// The exceptions of instruments, runs, the lid and the instrument report. Callers tell failures apart by class:
// detection on a port ends without an instrument on the sub-class, id and open failures, and the manager
// forgets an active instrument it cannot acquire.

#include "instrument/uInstError.h"
#include "model/intDUDuvModel.h"
#include "platform/rtl/Interface.h"

#include <string>

namespace DeviceModel::intZDInstrument {

#define TN_INSTR_EXCEPTION(Name, Parent)                                                                   \
    class Name : public Parent {                                                                           \
    public:                                                                                                \
        using inherited = Parent;                                                                          \
        using inherited::inherited;                                                                        \
        const char* ClassName() const override { return #Name; }                                          \
    }
TN_INSTR_EXCEPTION(EInstrument, EInstException);
TN_INSTR_EXCEPTION(ENoInstrumentConnection, EInstrument);
TN_INSTR_EXCEPTION(ENoHeartbeat, EInstrument);
TN_INSTR_EXCEPTION(EUnableToIdentifySubclass, EInstrument);
TN_INSTR_EXCEPTION(EWrongSubclassIdentified, EInstrument);
TN_INSTR_EXCEPTION(EInstrumentIDMismatch, EInstrument);
TN_INSTR_EXCEPTION(EInstrumentAlreadyOpen, EInstrument);
TN_INSTR_EXCEPTION(EInstrumentNotFound, EInstrument);
TN_INSTR_EXCEPTION(ESelfTestCancelled, EInstrument);
TN_INSTR_EXCEPTION(ERun, EInstException);

// Lid errors are information for the user: the lid is the user's to close.
class ELidError : public ERun {
public:
    using inherited = ERun;
    using inherited::inherited;
    // The message formatted with the arguments, the given number, severity information.
    ELidError(const std::string& format, BaseRuntime::TNelkoFormatArgs args, std::int32_t errorNo);
    const char* ClassName() const override { return "ELidError"; }
};
class ELidOpened : public ELidError {
public:
    using inherited = ELidError;
    // Names the operation that the open lid aborts; number 9154.
    explicit ELidOpened(const std::string& aText);
    const char* ClassName() const override { return "ELidOpened"; }
};
class ELidIsOpen : public ELidError {
public:
    using inherited = ELidError;
    // Names the operation that cannot start; number 9155.
    explicit ELidIsOpen(const std::string& aText);
    const char* ClassName() const override { return "ELidIsOpen"; }
};
TN_INSTR_EXCEPTION(ELidUnlocked, ERun);
TN_INSTR_EXCEPTION(EInstrumentBusy, ERun);
TN_INSTR_EXCEPTION(EInvalidRunProtocol, ERun);

// The stored instrument that already bears the id travels with the exception, held until it is freed. The
// instrument entity's own interface joins with the entity; until then the reference is its base interface.
class EDuplicateInstrument : public EInstException {
public:
    using inherited = EInstException;
    using inherited::inherited;
    const char* ClassName() const override { return "EDuplicateInstrument"; }
    Rtl::Intf<Rtl::IInterface> ExistingInstrument;
};

// The report's export errors keep the export number 1000 as their default.
TN_INSTR_EXCEPTION(EExpInstrRpt, BaseModel::EExport);
TN_INSTR_EXCEPTION(ESourceExperiment, EExpInstrRpt);
TN_INSTR_EXCEPTION(ELastExperiment, EExpInstrRpt);
TN_INSTR_EXCEPTION(EExpInstrRptInstrument, EExpInstrRpt);
// A silent abort of the self-test: no instrument exception and no number.
TN_INSTR_EXCEPTION(ESelfTestShadow, Rtl::EAbort);
#undef TN_INSTR_EXCEPTION

} // namespace DeviceModel::intZDInstrument
