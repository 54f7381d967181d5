/*
 * Collects and checks the choices from which a relative quantification is created. Initialising
 * fills the list of usable quantification types, preselects the first one and builds that type's
 * own nested set-up; setters then change the choices and validation gathers what is still missing.
 * The easy variant runs the same path and then overrides the result with fixed choices and a
 * program it finds itself. TRelQuantAnalysis::Initialize reads the finished set-up.
 */
#include "analysis/relquant/model/impRelQuantSetup.h"

#include "foundation/framework/system/intSchema.h"
#include "model/impZDSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intRun.h"
#include "model/uModelClassIds.h"

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace BaseStore;
using Rtl::Intf;

namespace RelQuantModel {

// Each step down from the experiment may be missing, and a missing one ends in nil, so callers
// need just one test.
Intf<IBaseRunProgramList> RunProgramsOf(IExperimentDataSource* data) {
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    return protocol ? protocol->GetPrograms() : nullptr;
}

// ---- TRelQuantSetup

void TRelQuantSetup::Constructed() {
    TProgramSetupInfo::Constructed();
    FMultiTarget = true;
    // Stays unset until DoInitialized chooses prAllToMean, so a set-up that was never initialised
    // fails validation on it.
    FPairingRule = prNotSet;
    FSkipAutoPair = false;
}

void TRelQuantSetup::SetReferenceType(TReferenceType value) {
    FReferenceType = value;
    // A change to external or not set leaves the reference fields alone; only internal wipes them.
    if (value != rtInternal) return;
    FReferenceData = nullptr;
    FReferenceSubset = nullptr;
    FReferenceProgramNo = -1;
}

void TRelQuantSetup::SetAnalysisType(IAnalysisType* value) {
    FQuantType = value;
    // The old nested set-up is dropped before the new type is examined, so a type without a set-up
    // class does not keep the one of its predecessor.
    FAnalysisSetup = nullptr;
    Intf<IObjectClass> setupClass = value ? value->GetSetupInfoClass() : nullptr;
    if (!setupClass) return;
    Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject(setupClass.get(), nullptr, "");
    FAnalysisSetup = made ? Rtl::Supports<IProgramSetupInfo>(made) : nullptr;
    if (FAnalysisSetup) FAnalysisSetup->Initialize(FExpData.get(), value, nullptr);
}

void TRelQuantSetup::FillValidAnalysisTypes() {
    FValidAnalysisTypes = Rtl::As<IAnalysisTypeList>(Schema()->CreateObject("TEMAnalysisTypeList", nullptr, ""));
    Intf<IEMList> valid = Rtl::As<IEMList>(FValidAnalysisTypes);
    // The types belong to the schema's registry; this list merely refers to them.
    valid->SetOwnsItems(false);
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    Intf<IAnalysisTypeList> registered = schema ? schema->GetAnalysisTypes() : nullptr;
    Intf<IEMList> all = registered ? Rtl::Supports<IEMList>(registered) : nullptr;
    for (std::int32_t i = 0; all && i < all->GetCount(); ++i) {
        Intf<IAnalysisType> type = registered->GetItemsImpl(i);
        Intf<IObjectClass> cls = type ? type->GetAnalysisClass() : nullptr;
        // The test is made on the native class, so no analysis has to be created to learn whether
        // it is a quantification.
        Rtl::TClass native = cls ? cls->GetNativeClass() : nullptr;
        if (native && native->Supports(QuantModel::IBaseQuantAnalysis::IID)) valid->Add(type.get(), false);
    }
}

void TRelQuantSetup::DoInitialized() {
    TProgramSetupInfo::DoInitialized();
    FillValidAnalysisTypes();
    Intf<IEMList> valid = Rtl::As<IEMList>(FValidAnalysisTypes);
    // The first valid type is the default; with an empty list the type stays unset and DoIsValid
    // reports it.
    if (valid->GetCount() > 0) SetAnalysisType(FValidAnalysisTypes->GetItemsImpl(0).get());
    FPairingRule = prAllToMean;
}

void TRelQuantSetup::DoIsValid(std::string& reasons) {
    // Problems are added one after another instead of stopping at the first, so the user sees them
    // together.
    TProgramSetupInfo::DoIsValid(reasons);
    if (!FQuantType) AddReason(reasons, "Quant analysis type has not been set.");
    if (FReferenceType == rtExternal) {
        if (!FReferenceData) AddReason(reasons, "Reference experiment has not been set.");
        if (FReferenceProgramNo < 0) AddReason(reasons, "Reference program number has not been set.");
        if (!FReferenceSubset) AddReason(reasons, "Reference subset has not been set.");
    } else if (FReferenceType == rtNotSet) {
        AddReason(reasons, "Reference analysis type (internal/external) has not been set.");
    }
    if (FPairingRule == prNotSet) AddReason(reasons, "Pairing Rule has not been set.");
    if (!FMultiTarget && FUseExternalStdCurve)
        AddReason(reasons,
                  "Cannot use an external std curve at setup when subordinate analyses are created by filter combination.");
    if (FAnalysisSetup) {
        // Subset and program can change after SetAnalysisType built the nested set-up, which was
        // given just the experiment. They are handed down here so that it is checked against the
        // present choice.
        FAnalysisSetup->SetSubset(FSubset.get());
        FAnalysisSetup->SetProgramNo(FProgramNo);
        std::string own;
        FAnalysisSetup->IsValid(own);
        if (!own.empty()) AddReason(reasons, own);
    }
}

void TRelQuantSetup::DoClear(bool notify, bool deep) {
    // The subordinate type's own set-up belongs to the type and goes with it.
    FQuantType = nullptr;
    FAnalysisSetup = nullptr;
    FReferenceData = nullptr;
    FReferenceSubset = nullptr;
    FReferenceProgramNo = -1;
    FReferenceType = rtNotSet;
    FUseExternalStdCurve = false;
    // The base part is cleared last, after the references to types and experiments have been
    // released.
    TProgramSetupInfo::DoClear(notify, deep);
}

// ---- TEasyRelQuantSetup

void TEasyRelQuantSetup::Constructed() {
    TRelQuantSetup::Constructed();
    // Leaves pairing to the first calculation: with automatic pairing the analysis pairs again
    // there anyway.
    FSkipAutoPair = true;
}

void TEasyRelQuantSetup::DoInitialized() {
    TRelQuantSetup::DoInitialized();
    // Without a registered fit-points type the analysis type stays empty, and validation says so.
    const std::int32_t fitPoints = FValidAnalysisTypes->IndexOfName("FitPointsAnalysis");
    // Replaces the default type that the base class has just set, along with its nested set-up.
    SetAnalysisType(fitPoints >= 0 ? FValidAnalysisTypes->GetItemsImpl(fitPoints).get() : nullptr);
    SetReferenceType(rtInternal);
    FMultiTarget = true;
    FUseExternalStdCurve = false;
    Intf<IBaseRunProgramList> programs = RunProgramsOf(FExpData.get());
    // Takes the first accepted program. If programs 0 and 1 are refused and 2 is accepted,
    // FProgramNo becomes 2.
    for (std::int32_t p = 0; programs && p < programs->GetCount(); ++p)
        if (ValidProgram(programs->GetPrograms(p).get())) {
            FProgramNo = p;
            break;
        }
    // The loop leaves FProgramNo untouched when it accepts nothing, so a negative number here
    // means that no program was found.
    if (FProgramNo < 0)
        throw EBaseAnalysis("No Amplification program available, cannot initialize RelQuantSetup.", 7177,
                            NelkoES_Warning);
}

namespace {
// The ids below are the names that the service passes when it registers the analysis type.
const Rtl::TClassRegistrar RegisterSetup(TRelQuantSetup::StaticClass());
const Rtl::TClassRegistrar RegisterEasySetup(TEasyRelQuantSetup::StaticClass());
const TModelClassIdsRegistrar SetupClassIds({
    {"RelQuantSetup", "Relative Quantification Setup", "Other", &TRelQuantSetup::StaticClass()},
    {"EasyRelQuantSetup", "Easy Relative Quantification Setup", "Other", &TEasyRelQuantSetup::StaticClass()},
});
} // namespace

} // namespace RelQuantModel
