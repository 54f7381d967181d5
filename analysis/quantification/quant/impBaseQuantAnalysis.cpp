/*
 * Keeps the standard curve and the statistics of a quantification analysis in step with its
 * samples, channel and settings. The curve is fitted from the run's own standards, reduced to a
 * set efficiency, or applied from outside, and a switch between these discards earlier results. A
 * calculation first finds the crossing points, then feeds the samples to the curve, then works out
 * concentrations if the curve can be used, and ends with the statistics. Loading restores the
 * curve from the stream first and ties it to the samples afterwards. The free functions and static
 * registrars make the sample types, properties and valid programs known to the model.
 */
#include "analysis/quantification/quant/impBaseQuantAnalysis.h"

#include "analysis/framework/impAnlsStat.h"
#include "analysis/quantification/quant/impBaseQuantProperties.h"
#include "analysis/quantification/quant/impQuantAnalysisSample.h"
#include "analysis/quantification/quant/impQuantFilterControllers.h"
#include "analysis/quantification/quant/impStdCurve.h"
#include "analysis/quantification/quant/intBaseQuantCalculators.h"
#include "analysis/quantification/quant/intStdCurveCalc.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intObjectConversionManager.h"
#include "model/intRun.h"
#include "model/samples/impZDSample.h"
#include "model/uModelClassIds.h"
#include "model/uZDutils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Classes.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace QuantModel {

namespace {
// Used in both directions by the registrar below, so a text must stay unique: qsStandard becomes
// "Standard", and "Standard" is read back as qsStandard.
const std::array<Rtl::TIdentMapEntry, 4> SampleTypeTexts{{
    {qsUnknown, "Unknown"},
    {qsPosCalibrator, "Positive Control/Calibrator"},
    {qsNegative, "Negative Control"},
    {qsStandard, "Standard"},
}};

// One property to register. Analysis picks the registration: true gives one value for the whole
// analysis, false one for each sample and channel.
struct TPropertyRow {
    const char* Name;
    const char* PropertyClass;
    const char* TypeClass;
    bool Analysis;
};
// UnregisterCommonProperties repeats these names in its own lists, so a row added here needs its
// name there as well.
const TPropertyRow PropertyRows[] = {
    {"Quantification Sample Type", "QuantSampleTypeProperty", "QuantSampleTypePropertyType", false},
    {"Concentration", "QuantConcProperty", "SamplePropType", false},
    {"Units", "QuantUnitsProp", "SamplePropType", true},
    {"Cp Low", "QuantCpLowProp", "QuantCpType", false},
    {"Cp High", "QuantCpHighProp", "QuantCpType", false},
};
} // namespace

void RegisterCommonClasses() {
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    registry->RegisterObjectClass("QuantSampleTypePropertyType", "Abs Quant Sample Type Property Type",
                                  &TQuantSampleTypePropertyType::StaticClass(), "Other", false, "");
    registry->RegisterObjectClass("QuantSampleTypeProperty", "Abs Quant Sample Type Property",
                                  &TQuantSampleTypeProperty::StaticClass(), "Other", false, "");
    registry->RegisterObjectClass("QuantConcProperty", "Quantification Concentration Property",
                                  &TBaseQuantConcProperty::StaticClass(), "Other", false, "");
}

// Tolerates a registry that is already gone, as can happen at shutdown. The property type class
// goes last, after the property class that was registered to go with it.
void UnregisterCommonClasses() {
    if (Intf<ISchemaRegistry> registry = SchemaRegistry())
        for (const char* name : {"QuantSampleTypeProperty", "QuantConcProperty", "QuantSampleTypePropertyType"})
            registry->UnregisterObjectClass(name);
}

void RegisterCommonProperties() {
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    for (const TPropertyRow& row : PropertyRows) {
        // The row gives the classes by name only, so they have to be known to the schema before
        // this runs.
        Intf<ISamplePropertyType> type = schema->CreatePropertyType(row.PropertyClass, row.TypeClass);
        if (row.Analysis)
            schema->RegisterAnalysisProperty(QuantPropertyCategory, row.Name, type.get());
        else
            schema->RegisterSampleChannelProperty(QuantPropertyCategory, row.Name, type.get());
    }
}

void UnregisterCommonProperties() {
    Intf<IEMSchema> schema = intDUDuvModelSvc::ExpModelSchema();
    // No schema means there is nothing left to unregister from.
    if (!schema) return;
    for (const char* name : {"Concentration", "Quantification Sample Type", "Cp Low", "Cp High"})
        schema->UnregisterSampleChannelProperty(QuantPropertyCategory, name);
    schema->UnregisterAnalysisProperty(QuantPropertyCategory, "Units");
}

namespace {
// Teaches the runtime to turn a sample type into its text and back; both functions search
// SampleTypeTexts.
const Rtl::TIntegerConstsRegistrar SampleTypeTextsRegistrar(
    Rtl::TypeInfo<TQuantSampleType>(),
    [](std::string_view ident, std::int64_t& value) {
        return Rtl::IdentToInt(ident, value, SampleTypeTexts.data(), SampleTypeTexts.size());
    },
    [](std::int64_t value, std::string& ident) {
        return Rtl::IntToIdent(value, ident, SampleTypeTexts.data(), SampleTypeTexts.size());
    });
// The setups of the quantification analyses offer the quantification programs.
struct TQuantAnalysesTakeQuantPrograms {
    // Registers the program check for the base class when the package loads, and the destructor
    // takes it back when the package unloads. The rule is the same one ValidProgram applies.
    TQuantAnalysesTakeQuantPrograms() {
        RegisterValidProgram(&TBaseQuantAnalysis::StaticClass(), [](IEMRunProgram* p) { return ValidQuantProgram(p); });
    }
    ~TQuantAnalysesTakeQuantPrograms() { UnregisterValidProgram(&TBaseQuantAnalysis::StaticClass()); }
} QuantAnalysesTakeQuantPrograms;
// Classes registered by static initialisation rather than through RegisterCommonClasses, and so
// missing from UnregisterCommonClasses.
const TModelClassIdsRegistrar QuantPropertyClassIds({
    {"QuantUnitsProp", "QuantUnitsProp", "Other", &TQuantUnitsProperty::StaticClass()},
    {"QuantCpHighProp", "QuantCpHighProp", "Other", &TQuantCpHighProperty::StaticClass()},
    {"QuantCpLowProp", "QuantCpLowProp", "Other", &TQuantCpLowProperty::StaticClass()},
    {"QuantCpType", "QuantCpType", "Other", &TCpRangePropertyType::StaticClass()},
});
} // namespace

// ---- TBaseQuantAnalysis

namespace {
// The template option of the model's streams: calculated results are never written into a template.
constexpr std::uint32_t AnalysisTemplateOption = 16;
// Concentrations closer than this count as one when StandardConcentrationCount looks for distinct
// values.
constexpr double ConcentrationTolerance = 0.001;
// A program of 11 cycles is accepted and one of 10 refused. The error text in DoCalculate spells
// the number out, so the two have to change together.
constexpr std::int32_t MinQuantCycles = 11;

// Holds the guard for reading until the scope ends, so an early return or an exception releases it
// too.
struct TReadSection {
    explicit TReadSection(TRTL_MREWSync* sync) : Sync(sync) { Sync->StartReading(); }
    ~TReadSection() { Sync->StopReading(); }
    TRTL_MREWSync* Sync;
};
// The same for writing; ApplyExternalStdCurve can raise halfway and must not leave the guard
// taken.
struct TWriteSection {
    explicit TWriteSection(TRTL_MREWSync* sync) : Sync(sync) { Sync->StartWriting(); }
    ~TWriteSection() { Sync->StopWriting(); }
    TRTL_MREWSync* Sync;
};

Intf<IEMRoot> RootOf(Rtl::IInterface* x) { return x ? Rtl::Supports<IEMRoot>(x) : nullptr; }
Intf<IQblStreamable> QuantStreamableOf(Rtl::IInterface* x) { return x ? Rtl::Supports<IQblStreamable>(x) : nullptr; }
// Gives the object behind an interface for use with Assign, or null if the interface is null or
// its object is not a TPersistent.
Rtl::TPersistent* QuantPersistentOf(Rtl::IInterface* x) {
    Intf<IEMRoot> root = RootOf(x);
    return root ? dynamic_cast<Rtl::TPersistent*>(root->GetObject()) : nullptr;
}
// Raises instead of returning null, so callers can use the result without a check.
TStdCurve* CurveObjectOf(IStdCurve* curve) {
    auto* object = dynamic_cast<TStdCurve*>(QuantPersistentOf(curve));
    if (!object) throw Rtl::EIntfCastError("Interface not supported: the standard curve is no TStdCurve");
    return object;
}

// Whether the comma-separated names hold the name exactly.
bool NamesInclude(const std::string& names, const std::string& name) {
    // Splits at the commas and strips blanks around each piece before comparing it whole. "Units,
    // Concentration" includes "Concentration", while "ConcentrationLow" does not.
    std::size_t start = 0;
    // The comparison includes the size, so an empty list and the piece after a trailing comma are
    // still looked at once. The last piece sets start to size + 1, which ends the loop.
    while (start <= names.size()) {
        std::size_t end = names.find(',', start);
        if (end == std::string::npos) end = names.size();
        std::size_t b = start, e = end;
        while (b < e && names[b] == ' ') ++b;
        while (e > b && names[e - 1] == ' ') --e;
        if (names.compare(b, e - b, name) == 0) return true;
        start = end + 1;
    }
    return false;
}
} // namespace

Rtl::HRESULT TBaseQuantAnalysis::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    // These two interfaces are answered by the socket info list, a separate object made on the
    // first request. A caller who queries on from there is talking to the list and not to the
    // analysis.
    if (iid == IAnlsSocketInfoList::IID || iid == ISocketInfoList::IID)
        return GetSocketInfoList()->QueryInterface(iid, obj);
    return TChannelAnalysis::QueryInterface(iid, obj);
}

TBaseQuantAnalysis::~TBaseQuantAnalysis() {
    // A controller may be held elsewhere and outlive the analysis. It was given a plain pointer to
    // it in GetItems, which is taken back here.
    for (const Intf<IAnalysisFilterController>& controller : FFilterControllers)
        if (controller) controller->SetAnalysis(nullptr);
}

const Rtl::TPropertyTable& TBaseQuantAnalysis::PublishedProperties() {
    using S = TBaseQuantAnalysis;
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<S>()
            .ReadOnly("CurveIsEfficiency", [](S& s) { return s.GetCurveIsEfficiency(); })
            .ReadOnly("StandardCurve", [](S& s) { return s.GetStandardCurve(); })
            .ReadOnly("Statistics", [](S& s) { return s.GetStatistics(); })
            // The report's sample rows are a detail of its header row over this list.
            .ReadOnly("ReportSampleList", [](S& s) { return s.GetReportSampleList(); })
            .Build();
    return table;
}

void TBaseQuantAnalysis::Constructed() {
    // The statistics list is made before the inherited step, so that overrides which that step may
    // call find it in place.
    FStatistics = Rtl::As<IQuantStatList>(intDUDuvModelSvc::ExpModel()->CreateObject("QuantStatList", nullptr, ""));
    FStatistics->SetStatMethod(FStatMethod);
    Intf<IVodConfigFolder> config = intDUDuvModelSvc::ExpModel()->GetConfiguration();
    // A missing configuration or a missing value counts as "no"; the comparison ignores case, so
    // "YES" also switches it on.
    FExtStdMultConc = config && Rtl::SameText(config->DefaultValueByName("ExtStdMultConc", "no"), "yes");
    TChannelAnalysis::Constructed();
}

bool TBaseQuantAnalysis::GetCurveIsEfficiency() { return FStdCurve && FStdCurve->GetCurveType() == ctEfficiency; }

Intf<IEMList> TBaseQuantAnalysis::SampleEMList() {
    Intf<IAnalysisSampleList> samples = GetSampleList();
    return samples ? Rtl::Supports<IEMList>(samples) : nullptr;
}

Intf<IQuantAnalysisSample> TBaseQuantAnalysis::GetQuantSample(std::int32_t index) {
    return Rtl::As<IQuantAnalysisSample>(GetSampleList()->GetSample(index));
}

Intf<IStdCurve> TBaseQuantAnalysis::GetStandardCurve() {
    // The guard covers only the copying of the reference, which ApplyExternalStdCurve could
    // otherwise overlap. The caller gets the live curve and not a snapshot.
    TReadSection read(GetGuard());
    return FStdCurve;
}

void TBaseQuantAnalysis::SetStatMethod(TQuantStatMethod value) {
    if (value == FStatMethod) return;
    FStatMethod = value;
    // The statistics list keeps a method of its own, so it has to be told as well. Old results are
    // dropped first, because they were made with the previous method.
    InvalidateCalculation();
    FStatistics->SetStatMethod(value);
    Announce("StatMethod");
}

void TBaseQuantAnalysis::SetExtStdReqAnchor(bool value) {
    if (value == FExtStdReqAnchor) return;
    FExtStdReqAnchor = value;
    if (FStdCurve) FStdCurve->SetExtStdReqAnchor(value);
}

std::int32_t TBaseQuantAnalysis::StandardConcentrationCount() {
    std::vector<double> distinct;
    Intf<IEMList> list = SampleEMList();
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        Intf<IQuantAnalysisSample> s = Rtl::Supports<IQuantAnalysisSample>(list->GetItems(i));
        // Excluded standards do not count, unlike in GetConcentrationRange.
        if (!s || !s->GetIsStandard() || !s->GetIsIncluded()) continue;
        const double c = s->GetConcentration();
        // Replicates count once, because a value is kept only if it differs from those already
        // kept. Included standards at 100, 100.0005 and 1000 give 2.
        if (std::none_of(distinct.begin(), distinct.end(),
                         [c](double d) { return uZDutils::IsAlmostEqual(c, d, ConcentrationTolerance); }))
            distinct.push_back(c);
    }
    return static_cast<std::int32_t>(distinct.size());
}

void TBaseQuantAnalysis::GetConcentrationRange(double& low, double& high) {
    bool any = false;
    // These limits stay when there is no standard at all, so the range then runs from 0 to nearly
    // the largest double.
    low = 0;
    high = 1.7e308;
    Intf<IEMList> list = SampleEMList();
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        Intf<IQuantAnalysisSample> s = Rtl::Supports<IQuantAnalysisSample>(list->GetItems(i));
        if (!s || !s->GetIsStandard()) continue;
        const double c = s->GetConcentration();
        // The first standard replaces both limits; without the flag the low end would stay at 0.
        // Standards at 1000 and 10 give 1000 to 1000 first and then 10 to 1000.
        low = any ? std::min(low, c) : c;
        high = any ? std::max(high, c) : c;
        any = true;
    }
}

// Three concentrations pass only if the configuration allows several, one passes either way, and
// none fails either way.
bool TBaseQuantAnalysis::StandardCountAllows(std::int32_t count) { return FExtStdMultConc ? count > 0 : count == 1; }

bool TBaseQuantAnalysis::CanUseEfficiency(std::string& message) {
    message.clear();
    // Without the need for an anchor, the standards have no say in whether an efficiency may be
    // used. The message stays empty whenever the answer is true.
    if (!FExtStdReqAnchor) return true;
    const std::int32_t n = StandardConcentrationCount();
    if (StandardCountAllows(n)) return true;
    if (FExtStdMultConc)
        message = "Must have at least one standard defined to use an efficiency.";
    else if (n == 0)
        message = "Must have one standard concentration defined to use an efficiency.";
    else
        message = "Cannot have more than one standard concentration defined to use an efficiency.";
    return false;
}

bool TBaseQuantAnalysis::CanApplyExternalStdCurve(std::string& message) {
    message.clear();
    const std::int32_t n = StandardConcentrationCount();
    // When no anchor is needed, having no standard is fine too, but two concentrations are still
    // refused unless the configuration allows several. The "one standard" messages below can
    // therefore arise for zero only when an anchor is required.
    if (FExtStdReqAnchor ? StandardCountAllows(n) : (FExtStdMultConc || n < 2)) return true;
    if (FExtStdMultConc)
        message = "Must have at least one standard defined to apply an external std. curve.";
    else if (n == 0)
        message = "Must have one standard concentration defined to apply an external std. curve.";
    else
        message = "Cannot have more than one standard concentration defined to apply an external std. curve.";
    return false;
}

// Replaces the curve object, so a reference obtained earlier keeps pointing to the old one. The
// new curve knows nothing of this analysis, hence the method and the anchor rule are handed to it
// at once.
void TBaseQuantAnalysis::CreateInternalCurve() {
    FStdCurve = Rtl::As<IStdCurve>(intDUDuvModelSvc::ExpModel()->CreateObject("StdCurve", AsEMRoot(), ""));
    FStdCurve->SetMethod(GetCurveMethod());
    FStdCurve->SetExtStdReqAnchor(FExtStdReqAnchor);
}

void TBaseQuantAnalysis::SetInternalCurve() {
    CreateInternalCurve();
    FStdCurve->SetCurveType(ctInternal);
    DoSetInternalCurve();
}

void TBaseQuantAnalysis::SetDefaultStd() {
    // A curve from the run needs at least three distinct concentrations. With fewer, the analysis
    // assumes an efficiency of 2, a doubling in each cycle, and skips the check because this is a
    // default and not a user's choice. That path works on the existing curve, so there must be one
    // already.
    if (StandardConcentrationCount() < 3)
        UseStandardEfficiency(2.0, false);
    else
        SetInternalCurve();
}

void TBaseQuantAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    // The inherited step has to come first, because the default curve depends on the standards
    // among the samples.
    TChannelAnalysis::Initialize(setupInfo);
    SetDefaultStd();
}

void TBaseQuantAnalysis::Initialize(Rtl::IInterface* setupInfo, IChannelRatio* ratio) {
    Initialize(setupInfo);
    // Without a ratio the channels stay as the first step set them. Otherwise the numerator and
    // the denominator are both taken from the same ratio.
    if (!ratio) return;
    GetChannelRatio()->AssignNumerator(ratio);
    GetChannelRatio()->AssignDenominator(ratio);
}

void TBaseQuantAnalysis::UseInRunCurve() {
    // Keeps an in-run curve and its results if the analysis already has one; SetInternalCurve
    // alone would always make a new object.
    if (FStdCurve && FStdCurve->GetCurveType() == ctInternal) return;
    SetInternalCurve();
    InvalidateCalculation();
    Announce("StdCurve");
    InformationChanged();
}

void TBaseQuantAnalysis::UseStandardEfficiency(double efficiency, bool check) {
    std::string message;
    // Checked before anything is touched, so a refusal leaves the curve and the results as they
    // were.
    if (check && !CanUseEfficiency(message)) throw EBaseAnalysis(message, 0, NelkoES_Warning);
    bool changed = false;
    // A curve of another kind is emptied before it becomes an efficiency, so that nothing of its
    // former fit remains.
    if (FStdCurve->GetCurveType() != ctEfficiency) {
        RootOf(FStdCurve.get())->Clear(true, true);
        FStdCurve->SetCurveType(ctEfficiency);
        changed = true;
    }
    if (FStdCurve->GetEfficiency() != efficiency) {
        FStdCurve->SetEfficiency(efficiency);
        changed = true;
    }
    // Setting the same efficiency again must not throw the results away.
    if (!changed) return;
    DoSetEfficiency();
    InvalidateCalculation();
    InformationChanged();
}

void TBaseQuantAnalysis::ApplyExternalStdCurve(IStdCurve* curve) {
    std::string message;
    if (!CanApplyExternalStdCurve(message)) throw EBaseAnalysis(message, 7076, NelkoES_Info);
    // Has to happen before the new curve is copied in, because invalidating clears the fit of an
    // in-run curve and the anchor standards of an external one. Done at the end, it would undo the
    // anchors set below.
    InvalidateCalculation();
    TWriteSection write(GetGuard());
    // Copies into the existing curve object, so holders of a reference see the applied curve. The
    // lines after it put this analysis's own method, anchors and anchor rule over whatever the
    // copy brought.
    CurveObjectOf(FStdCurve.get())->Assign(QuantPersistentOf(curve));
    FStdCurve->SetMethod(GetCurveMethod());
    FStdCurve->SetAnchorStandards(SampleEMList().get());
    FStdCurve->SetCurveType(ctExternal);
    FStdCurve->SetExtStdReqAnchor(FExtStdReqAnchor);
    Announce("StdCurve");
    DoApplyExternalStdCurve();
    InformationChanged();
}

void TBaseQuantAnalysis::ExtractExternalStdCurve(Intf<IStdCurve>& curve) {
    if (!FStdCurve || !FStdCurve->GetIsValid())
        throw EBaseAnalysis("Cannot call ExtractExternalStdCurve when standard curve is not valid", 7078,
                            NelkoES_Warning);
    // The copy has no owner and can therefore live on without this analysis.
    Intf<IStdCurve> made = Rtl::As<IStdCurve>(intDUDuvModelSvc::ExpModel()->CreateObject("StdCurve", nullptr, ""));
    CurveObjectOf(made.get())->Assign(QuantPersistentOf(FStdCurve.get()));
    made->SetMethod(GetCurveMethod());
    // Records the conditions of this analysis with the curve; DoCCChanged later compares such a
    // record with the settings of the analysis using the curve.
    if (Intf<IExternalStandard> ext = Rtl::Supports<IExternalStandard>(made))
        if (Rtl::TPersistent* record = QuantPersistentOf(ext.get())) record->Assign(this);
    if (Intf<IObjectClass> cls = GetObjectClass()) made->SetSourceType(cls->GetName());
    // Assigned last, so a failure on the way leaves the caller's variable unchanged.
    curve = made;
}

void TBaseQuantAnalysis::InvalidateCurve() {
    if (!FStdCurve || !FStdCurve->GetIsExternal()) return;
    // May replace the curve object, which is why the notification below looks FStdCurve up again
    // instead of using a reference from before.
    SetDefaultStd();
    RootOf(FStdCurve.get())->Modified(RootOf(FStdCurve.get()).get(), "InvalidateCurve", mtUpdate);
}

void TBaseQuantAnalysis::UpdateChannel() {
    // An applied curve holds only for the channels it was made with, so a change of either one
    // sends the analysis back to its default curve. In-run and efficiency curves stay.
    if (FStdCurve && FStdCurve->GetIsExternal()) InvalidateCurve();
    InformationChanged();
}

void TBaseQuantAnalysis::DoNumeratorChanged() {
    TChannelAnalysis::DoNumeratorChanged();
    UpdateChannel();
}

void TBaseQuantAnalysis::DoDenominatorChanged() {
    TChannelAnalysis::DoDenominatorChanged();
    UpdateChannel();
}

void TBaseQuantAnalysis::DoCCChanged() {
    TChannelAnalysis::DoCCChanged();
    if (!FStdCurve || !FStdCurve->GetIsExternal()) return;
    Intf<IExternalStandard> ext = Rtl::Supports<IExternalStandard>(FStdCurve);
    // The curve remembers whether CCC was on when it was made. It is dropped only if that differs
    // from the present setting, so switching to the matching state keeps it.
    if (ext && ext->GetCCUsed() != GetIsCCCEnabled()) InvalidateCurve();
}

void TBaseQuantAnalysis::DoSamplePropertyChanged(ISampleProperty* property, const std::string& propertyName,
                                                 TModificationType type) {
    TChannelAnalysis::DoSamplePropertyChanged(property, propertyName, type);
    // Without results there is nothing to discard.
    if (!GetCalculated()) return;
    for (const char* name : {"Concentration", "SampleType", "ReplicateOf"})
        if (NamesInclude(propertyName, name)) {
            // One change may name several properties, so the loop stops at the first that matters
            // and invalidates once.
            InvalidateCalculation();
            return;
        }
}

void TBaseQuantAnalysis::DoInvalidateCalculation() {
    TChannelAnalysis::DoInvalidateCalculation();
    if (FStdCurve) {
        if (FStdCurve->GetIsExternal()) {
            // An external curve was not calculated here, so its fit is kept and only the anchors
            // from this run go. The other kinds are cleared and announce that their samples
            // changed.
            FStdCurve->ClearAnchorStandards(true);
        } else {
            Intf<IEMRoot> curve = RootOf(FStdCurve.get());
            curve->Clear(true, true);
            curve->Modified(curve.get(), "Samples", mtUpdate);
        }
    }
    if (Intf<IAnlsStatList> statistics = Rtl::Supports<IAnlsStatList>(FStatistics)) statistics->ClearCalculations();
}

void TBaseQuantAnalysis::DoClear(bool notify, bool deep) {
    TChannelAnalysis::DoClear(notify, deep);
    InvalidateCalculation();
    if (deep && FStdCurve) {
        RootOf(FStdCurve.get())->Clear(notify, deep);
        // The clearing may have reset the method, so the one this analysis uses is set again.
        FStdCurve->SetMethod(GetCurveMethod());
        FStatMethod = qsMean;
    }
    // Reset by a shallow clear as well. The curve is not told here; DoCalculate hands it the value
    // before using it.
    FExtStdReqAnchor = true;
}

void TBaseQuantAnalysis::SetCalcInputs(ICalcInput* input) {
    TChannelAnalysis::SetCalcInputs(input);
    // Both calculators get their input filled through this method. An input is asked which
    // interfaces it has, so one that supports neither simply keeps what the inherited step gave
    // it.
    if (Intf<IStdCurveInput> curveInput = Rtl::Supports<IStdCurveInput>(input)) curveInput->SetStdCurve(FStdCurve.get());
    if (Intf<IStdCurveSampleInput> sampleInput = Rtl::Supports<IStdCurveSampleInput>(input))
        sampleInput->SetSampleList(SampleEMList().get());
}

Intf<ICalculator> TBaseQuantAnalysis::CalculatorNamed(const std::string& name) {
    // The manager belongs to the experiment, so an analysis without experiment data cannot
    // calculate and raises here, naming the calculator it wanted.
    Intf<ICalculatorMgrAware> aware = ExpData() ? Rtl::Supports<ICalculatorMgrAware>(ExpData()) : nullptr;
    Intf<ICalculatorMgr> manager = aware ? aware->GetCalculatorMgr() : nullptr;
    if (!manager)
        throw ECalcException("No calculator manager for " + std::string(ClassName()) + " to get " + name + " from",
                             1135, NelkoES_Warning);
    return manager->GetCalculator(name);
}

void TBaseQuantAnalysis::DoCalculate() {
    TChannelAnalysis::DoCalculate();
    // The program's cycle count.
    Intf<IBaseRun> run = ExpData() ? ExpData()->GetRun() : nullptr;
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    // Any gap in the chain from run to program, or a selection out of range, ends in a null
    // program and so in the same error as too few cycles.
    const std::int32_t selected = GetProgramInfo() ? GetProgramInfo()->GetSelectedProgram() : -1;
    Intf<IEMRunProgram> program =
        programs && selected >= 0 && selected < programs->GetCount() ? programs->GetPrograms(selected) : nullptr;
    if (!program || program->GetCycles() < MinQuantCycles)
        throw EBaseAnalysis("Must have at least 11 cycles to calculate", 7077, NelkoES_Warning);

    // Crossing points and calls.
    Intf<ICalculator> cycling = CalculatorNamed(GetCalculatorName());
    Intf<ICalcInput> input = cycling->CreateInput();
    SetCalcInputs(input.get());
    Intf<ICalcOutput> output = cycling->Calculate(input.get());
    // The result is not used: the cast is there to raise on an output of the wrong kind before
    // UseOutput changes any sample.
    Rtl::As<ICyclingOutput>(output);
    // Must come before the curve is filled, because the curve takes the samples with the crossing
    // points and calls that this stores.
    UseOutput(output.get());

    // The curve from this run's samples.
    Intf<IEMList> samples = SampleEMList();
    if (FStdCurve->GetCurveType() == ctInternal) {
        // An in-run curve copies its points from the samples, whereas the other two kinds only
        // receive them as anchors.
        CurveObjectOf(FStdCurve.get())->Assign(QuantPersistentOf(samples.get()));
        FStdCurve->SetExtStdReqAnchor(FExtStdReqAnchor);
        RootOf(FStdCurve.get())->Modified(RootOf(FStdCurve.get()).get(), "Samples", mtUpdate);
    } else {
        FStdCurve->SetExtStdReqAnchor(FExtStdReqAnchor);
        FStdCurve->SetAnchorStandards(samples.get());
        // If the anchors make an efficiency curve invalid and none is required, they are removed
        // again, so that the validity check below judges the efficiency by itself.
        if (FStdCurve->GetCurveType() == ctEfficiency && !FStdCurve->GetIsValid() && !FExtStdReqAnchor)
            FStdCurve->ClearAnchorStandards(true);
    }

    // Concentrations.
    bool use = FStdCurve->GetIsValid();
    // The standards may have changed since an external curve was applied, so their count is
    // checked again. With two concentrations and only one allowed, the concentrations are skipped
    // and the calculation goes on.
    if (use && FStdCurve->GetIsExternal()) use = StandardCountAllows(StandardConcentrationCount());
    if (use) {
        Intf<ICalculator> fit = CalculatorNamed("StdCurveCalc");
        Intf<ICalcInput> fitInput = fit->CreateInput();
        SetCalcInputs(fitInput.get());
        Intf<ICalcOutput> fitOutput = fit->Calculate(fitInput.get());
        // As above, the cast raises on a wrong output before the samples take any values from it.
        Intf<IStdCurveSampleOutput> concentrations = Rtl::As<IStdCurveSampleOutput>(fitOutput);
        UseOutput(fitOutput.get());
        // Stores the figures of the fit in the curve, where the report and the views can read
        // them.
        FStdCurve->SetStats(concentrations->GetEfficiency(), concentrations->GetFitError(),
                            concentrations->GetLinkConc(), concentrations->GetSlope(),
                            concentrations->GetYIntercept());
    }
    // Runs even if no concentrations were calculated, since the crossing points are there in any
    // case.
    CalcStdDeviation();
}

void TBaseQuantAnalysis::CalcStdDeviation() {
    Rtl::TPersistent* statistics = QuantPersistentOf(FStatistics.get());
    // The list regroups itself from the current samples first; calculating without this would use
    // the previous ones.
    statistics->Assign(QuantPersistentOf(SampleEMList().get()));
    Rtl::As<IAnlsStatList>(FStatistics)->Calculate();
}

std::string TBaseQuantAnalysis::GetInformation() {
    const std::string inherited = TChannelAnalysis::GetInformation();
    // Only an external curve is named, because it comes from outside this run. One named "Lot A"
    // adds ", Standard Curve: Lot A", and one without a name interface adds the label alone.
    if (!FStdCurve || !FStdCurve->GetIsExternal()) return inherited;
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(FStdCurve);
    return inherited + ", Standard Curve: " + (named ? named->GetName() : std::string());
}

bool TBaseQuantAnalysis::ValidProgram(IEMRunProgram* program) { return ValidQuantProgram(program); }

Rtl::TClass TBaseQuantAnalysis::GetFilterControllerClass() { return &TQuantFilterController::StaticClass(); }

Intf<IAnalysisFilterController> TBaseQuantAnalysis::GetItems(std::int32_t index) {
    // There are two slots: 0 for the controller class a descendant may choose and 1 for the filter
    // by sample type.
    if (index < 0 || index > 1)
        throw Rtl::ERangeError("Range check error: filter controller " + std::to_string(index) +
                               " of a quantification analysis");
    Intf<IAnalysisFilterController>& slot = FFilterControllers[static_cast<std::size_t>(index)];
    if (slot) return slot;
    Rtl::TClass cls = index == 0 ? GetFilterControllerClass() : &TQuantSampleTypeFilterController::StaticClass();
    Rtl::TObject* made = cls->Create();
    Intf<IAnalysisFilterController> controller = made ? made->GetInterface<IAnalysisFilterController>() : nullptr;
    if (!controller) {
        // Nothing holds a counted reference to the object yet, so it has to be deleted by hand
        // before raising.
        delete made;
        throw Rtl::EIntfCastError("Interface not supported: " + std::string(ClassName()) +
                                  " names no filter controller class");
    }
    // A plain back pointer, cleared by the destructor. The slot is filled only afterwards, so a
    // failure here leaves it empty and the next call tries again.
    controller->SetAnalysis(static_cast<IDataAwareAnalysis*>(this));
    slot = controller;
    return slot;
}

Intf<IAnlsSocketInfoList> TBaseQuantAnalysis::GetSocketInfoList() {
    // Made on first use over the sample list of that moment and then kept.
    if (!FSocketInfoList)
        FSocketInfoList = Intf<IAnlsSocketInfoList>(
            static_cast<IAnlsSocketInfoList*>(Rtl::New<TQuantInfoList>(GetSampleList().get())));
    return FSocketInfoList;
}

bool TBaseQuantAnalysis::IsValidPolicy(Rtl::IInterface* policy) {
    Intf<IBaseQuantAnalysis> other = policy ? Rtl::Supports<IBaseQuantAnalysis>(policy) : nullptr;
    if (!other) return false;
    Intf<IEMList> mine = SampleEMList();
    Intf<IEMList> theirs = Rtl::Supports<IEMList>(other->GetSampleList());
    // Samples are paired by index, and those beyond the shorter list are not compared: with 8
    // against 12, the first 8 decide. If either list is empty, the policy is valid.
    const std::int32_t count = std::min(mine ? mine->GetCount() : 0, theirs ? theirs->GetCount() : 0);
    for (std::int32_t i = 0; i < count; ++i)
        if (!GetQuantSample(i)->IsValidPolicy(other->GetSampleList()->GetSample(i)->GetIsIncluded())) return false;
    return true;
}

bool TBaseQuantAnalysis::EquivalentTo(IIntfPersistent* other) {
    if (!TChannelAnalysis::EquivalentTo(other)) return false;
    Intf<IBaseQuantAnalysis> o = other ? Rtl::Supports<IBaseQuantAnalysis>(other) : nullptr;
    if (!o) return true;
    if (o->GetStatMethod() != FStatMethod) return false;
    Intf<IStdCurve> curve = o->GetStandardCurve();
    // Having a curve on one side only is a difference; two missing curves are equal and skip the
    // comparison below.
    if (static_cast<bool>(curve) != static_cast<bool>(FStdCurve)) return false;
    if (FStdCurve && !Rtl::As<IIntfPersistent>(FStdCurve)->EquivalentTo(Rtl::As<IIntfPersistent>(curve).get()))
        return false;
    return Rtl::As<IIntfPersistent>(FStatistics)->EquivalentTo(Rtl::As<IIntfPersistent>(o->GetStatistics()).get());
}

void TBaseQuantAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChannelAnalysis::AfterLoad(reader, owner, version);
    Intf<IEMList> samples = SampleEMList();
    FStdCurve->SetExtStdReqAnchor(FExtStdReqAnchor);
    // The anchors are this analysis's own samples, so an external curve can be tied to them only
    // once they have been loaded.
    if (samples && samples->GetCount() > 0 && FStdCurve->GetIsExternal()) FStdCurve->SetAnchorStandards(samples.get());
    FStdCurve->SetMethod(GetCurveMethod());
    // For stream versions that need it, the in-run curve's samples take their target names from
    // the analysis samples. A template is left alone.
    if (FStdCurve->GetCurveType() == ctInternal && UpdateCurveTargets(version) &&
        !reader->OptionsAreSet(AnalysisTemplateOption)) {
        Intf<IEMList> curveSamples = FStdCurve->GetSampleList();
        Intf<ISampleSubset> subset = GetSubset();
        Intf<ISampleList> positions = subset ? subset->GetSampleList() : nullptr;
        curveSamples->BeginUpdate();
        try {
            for (std::int32_t i = 0; positions && i < curveSamples->GetCount(); ++i) {
                Intf<IStdCurveSample> curveSample = FStdCurve->GetStdCurveSample(i);
                const std::int32_t k = positions->IndexOfPosition(curveSample->GetPosition());
                // A position outside the subset keeps the name it was stored with, and so does one
                // that the sample list below does not know.
                if (k < 0) continue;
                const std::int32_t at = GetSampleList()->IndexOfPosition(curveSample->GetPosition());
                if (at >= 0) curveSample->SetTargetName(GetQuantSample(at)->GetTargetName());
            }
        } catch (...) {
            // BeginUpdate has to be matched on the failing path too, or the list would stay in its
            // updating state.
            curveSamples->EndUpdate();
            throw;
        }
        curveSamples->EndUpdate();
    }
    FStatistics->SetStatMethod(FStatMethod);
}

void TBaseQuantAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChannelAnalysis::LoadFromStream(reader, owner, version);
    // A stream without this entry counts as one without a curve.
    if (reader->ReadBoolean("HasStdCurve", false)) {
        Intf<IQblStreamable> read = reader->ReadObject(this, "StdCurve", nullptr);
        if (Intf<IStdCurve> curve = read ? Rtl::Supports<IStdCurve>(read) : nullptr) {
            // A curve of the present kind is copied into the existing object, which keeps
            // references to it valid.
            CurveObjectOf(FStdCurve.get())->Assign(QuantPersistentOf(curve.get()));
        } else if (read) {
            Intf<IEMRoot> older = RootOf(read.get());
            Intf<IObjectClass> cls = older ? older->GetObjectClass() : nullptr;
            Intf<Rtl::IInterface> converted;
            // A stored object of another class is converted by its class name, and the result
            // replaces the curve object itself.
            ConversionManager()->Convert(cls ? cls->GetName() : std::string(), "StdCurve", read.get(), converted);
            FStdCurve = Rtl::As<IStdCurve>(converted);
        }
        // The anchor flag is read from the stream further down, so this passes the value from
        // before; AfterLoad hands the loaded one to the curve.
        FStdCurve->SetExtStdReqAnchor(FExtStdReqAnchor);
    } else if (FStdCurve) {
        // The stream holds no curve, so what the analysis had is emptied without notifying anyone.
        RootOf(FStdCurve.get())->Clear(false, true);
    }
    // The condition has to mirror SaveToStream, which leaves the statistics out of a template.
    if (LoadStatistics(version) && !reader->OptionsAreSet(AnalysisTemplateOption))
        reader->ReadObject(QuantStreamableOf(FStatistics.get()).get(), this, "Statistics");
    // The present values serve as defaults, so a stream without these entries leaves them
    // unchanged.
    FStatMethod = static_cast<TQuantStatMethod>(
        reader->ReadEnum(Rtl::TypeInfo<TQuantStatMethod>(), "StatMethod", FStatMethod));
    FExtStdReqAnchor = reader->ReadBoolean("ExtStdRqAnchor", FExtStdReqAnchor);
}

void TBaseQuantAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChannelAnalysis::SaveToStream(writer, owner);
    // Tells the reader whether a curve follows. The entry names here and in LoadFromStream have to
    // stay the same.
    writer->WriteBoolean(FStdCurve != nullptr, "HasStdCurve");
    if (FStdCurve) writer->WriteObject(QuantStreamableOf(FStdCurve.get()).get(), this, "StdCurve");
    if (!writer->OptionsAreSet(AnalysisTemplateOption))
        writer->WriteObject(QuantStreamableOf(FStatistics.get()).get(), this, "Statistics");
    writer->WriteEnum(Rtl::TypeInfo<TQuantStatMethod>(), FStatMethod, "StatMethod");
    writer->WriteBoolean(FExtStdReqAnchor, "ExtStdRqAnchor");
}

void TBaseQuantAnalysis::AfterApplyTemplate(IEMTemplate* aTemplate) {
    TChannelAnalysis::AfterApplyTemplate(aTemplate);
    // The template may have brought in another curve, which has to use this analysis's method.
    if (FStdCurve) FStdCurve->SetMethod(GetCurveMethod());
}

bool TBaseQuantAnalysis::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    if (!TChannelAnalysis::CanApplyTemplate(aTemplate, reasons)) return false;
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<IBaseQuantAnalysis> other = object ? Rtl::Supports<IBaseQuantAnalysis>(object) : nullptr;
    Intf<IStdCurve> curve = other ? other->GetStandardCurve() : nullptr;
    // Only an external curve in the template puts conditions on the standards of this experiment.
    if (!curve || !curve->GetIsExternal()) return true;
    Intf<IEMList> subsets = ExpData() ? ExpData()->GetSubsets() : nullptr;
    Intf<ISampleSubset> experimentSubset =
        subsets && subsets->GetCount() > 0 ? Rtl::Supports<ISampleSubset>(subsets->GetItems(0)) : nullptr;
    Intf<ISampleSubset> templateSubset = other->GetSubset();
    Intf<IAnlsAndSampleInfo> info = ExpData() ? ExpData()->GetAnlsAndSampleInfo() : nullptr;
    // Without the data to check against, the template is allowed rather than refused.
    if (!experimentSubset || !templateSubset || !info) return true;
    const std::int32_t channel = other->GetChannelRatio() ? other->GetChannelRatio()->GetNumeratorIndex() : -1;
    bool first = true;
    double concentration = 0;
    for (std::int32_t position : experimentSubset->GetSampleList()->GetSamplePositions()) {
        // Only positions that the experiment's first subset shares with the template are examined.
        if (!templateSubset->HasPosition(position)) continue;
        Intf<ISampleInfo> sample = info->GetSampleInfo(position);
        Intf<IProperty> typeProp = sample ? sample->PropertyByType("Quantification Sample Type", channel) : nullptr;
        Intf<IQuantSampleTypeProperty> type = typeProp ? Rtl::Supports<IQuantSampleTypeProperty>(typeProp) : nullptr;
        // The sample type and the concentration are read for the numerator channel of the
        // template's analysis, not of this one.
        if (!type || type->GetSampleType() != qsStandard) continue;
        Intf<IProperty> concProp = sample->PropertyByType("Concentration", channel);
        Intf<IBaseQuantConcProperty> conc = concProp ? Rtl::Supports<IBaseQuantConcProperty>(concProp) : nullptr;
        // The first standard with a concentration sets the value that the later ones must match
        // exactly, without the tolerance used elsewhere. Standards at 100 and 100 pass, while 100
        // and 1000 are refused, as is a standard without a concentration. With no standards the
        // template is allowed.
        if (first && conc) {
            concentration = conc->GetConcentration();
            first = false;
            continue;
        }
        if (!conc || conc->GetConcentration() != concentration) {
            reasons->Add("Analysis must have a single standard concentration to use a template with an external "
                         "standard curve");
            reasons->Add("");
            return false;
        }
    }
    return true;
}

// Both limits are excluded: 1 would mean no growth from cycle to cycle and fails, as 3 does, while
// 2 passes. A NaN fails both comparisons and is refused.
bool ValidEfficiency(double efficiency) { return efficiency > 1 && efficiency < 3; }

bool ValidEfficiency(double efficiency, std::string& message) {
    // Cleared first, so a text left from an earlier check does not survive a success.
    message.clear();
    if (ValidEfficiency(efficiency)) return true;
    message = "Efficiency must be greater than 1 and less than 3.";
    return false;
}

} // namespace QuantModel
