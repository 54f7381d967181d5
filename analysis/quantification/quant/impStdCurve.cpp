/*
 * Holds the standards of a curve, decides whether they can be used, and keeps the figures of the
 * fit, which a separate calculator works out. Validate derives FState from the curve's own samples
 * and then, unless the curve is internal, from the anchor list; changing the curve type,
 * efficiency or anchors runs it again. Assign either copies another curve with its state and
 * figures, or validates what it took from another source and asks the calculator for the figures.
 * The Cp range is not streamed and is rebuilt after loading and assigning.
 */
#include "analysis/quantification/quant/impStdCurve.h"

#include "analysis/quantification/quant/intStdCurveCalc.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "foundation/util/arrays/tcUtilFormat.h"
#include "model/impDUDuvModel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/intCalculator.h"
#include "model/uModelClassIds.h"
#include "model/uZDutils.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_set>

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace QuantModel {

namespace {
// Starting values for the searches of minimum and maximum. If no sample replaces them the minimum
// stays above the maximum, so CpInRange finds no Cp inside the range of a curve without samples.
constexpr double NoLowest = 1.7e308;
constexpr double NoHighest = 5e-324;
// One tolerance serves Cps and concentrations alike, for comparing samples, anchors and the ends
// of the Cp range.
constexpr double SameTolerance = 0.001;

// Indexed by TStdCurveMethod, so the order must follow the enumeration. The texts are also what
// SaveToStream writes: after a rename, LoadFromStream would no longer recognise the method of
// curves saved before.
const char* const MethodNames[] = {"NonLinear", "Cof", "Linear"};

Intf<IQblStreamable> StreamableOf(Rtl::IInterface* x) { return x ? Rtl::Supports<IQblStreamable>(x) : nullptr; }

// Assign works on objects, not interfaces, so this goes from the interface to the object behind
// it. The result is null if that object is not a TPersistent.
Rtl::TPersistent* PersistentOf(Rtl::IInterface* x) {
    return dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(Intf<Rtl::IInterface>(x))->GetObject());
}

// Reports through the installed error handler, or to the debug output when there is none, so that
// loading can go on.
void RecordSilently(std::uint32_t errorNo, const std::string& text) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(errorNo, NelkoES_Warning, text, 0);
            return;
        }
    Core::OutputDebugString("Error " + std::to_string(errorNo) + ": " + text);
}
} // namespace

// Empty text does not prove a curve valid: an incomplete curve and an unlisted state give it too.
std::string StdCurveStateToString(TStdCurveState state) {
    switch (state) {
    case scsValid:
    case scsIncomplete: return {};
    case scsAnchorOutOfRange: return "Standard concentration out of range.";
    case scsNegativeStandards: return "One or more standards are negative.";
    case scsTooManyConcentrations:
        return "Cannot have more than one standard conc defined to apply an external std curve.";
    case scsNotEnoughSamples: return "Not enough samples in standard.";
    case scsNotEnoughConcentrations: return "Not enough standards.";
    case scsCpOutOfRange: return "Invalid Cps in standards.";
    case scsNoAnchor: return "No standards defined.";
    case scsInvalidConcentration: return "One or more standards have no concentration.";
    }
    return {};
}

// A value beyond scmLinear gets the first name, "NonLinear", instead of reading past the array.
std::string StdCurveMethodName(TStdCurveMethod method) { return MethodNames[method <= scmLinear ? method : 0]; }

// The match is exact, including case. Without a match the method argument stays untouched and the
// answer is false, which lets the loader keep its current method.
bool StdCurveMethodOfName(const std::string& name, TStdCurveMethod& method) {
    for (std::uint8_t m = scmNonLinear; m <= scmLinear; ++m)
        if (name == MethodNames[m]) {
            method = static_cast<TStdCurveMethod>(m);
            return true;
        }
    return false;
}

// ---- TStdCurveSample

void TStdCurveSample::SetTargetName(const std::string& value) {
    // An unchanged name raises no modification.
    if (value == FTargetName) return;
    FTargetName = value;
    Modified(AsEMRoot(), "TargetName", mtUpdate);
}

void TStdCurveSample::Assign(Rtl::TPersistent* source) {
    TStandardSample::Assign(source);
    // A sample of the same class is copied field by field; any other source that offers
    // IStdCurveSampleSource is read through its getters. With neither, including a null source,
    // these four fields are left alone.
    if (auto* other = dynamic_cast<TStdCurveSample*>(source)) {
        FCall = other->FCall;
        FConcentration = other->FConcentration;
        FCp = other->FCp;
        FTargetName = other->FTargetName;
    } else if (Intf<IStdCurveSampleSource> item = source ? source->GetInterface<IStdCurveSampleSource>() : nullptr) {
        FCall = item->GetCall();
        FConcentration = item->GetConcentration();
        FCp = item->GetCp();
        FTargetName = item->GetTargetName();
    }
}

// Concentration and Cp may differ within the tolerance, while the target name must match exactly.
// The call is not compared here.
bool TStdCurveSample::EquivalentTo(IIntfPersistent* other) {
    if (!TStandardSample::EquivalentTo(other)) return false;
    Intf<IStdCurveSample> sample = Rtl::Supports<IStdCurveSample>(other);
    return sample && uZDutils::IsAlmostEqual(sample->GetConcentration(), FConcentration, SameTolerance) &&
           uZDutils::IsAlmostEqual(sample->GetCp(), FCp, SameTolerance) && sample->GetTargetName() == FTargetName;
}

void TStdCurveSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TStandardSample::LoadFromStream(reader, owner, version);
    FCp = reader->ReadDouble("CrossingPoint", FCp);
    FConcentration = reader->ReadDouble("Concentration", FConcentration);
    FCall = static_cast<TPCRDetectorCall>(reader->ReadEnum(Rtl::TypeInfo<TPCRDetectorCall>(), "Call", FCall));
    FTargetName = reader->ReadString("TargetName", FTargetName);
}

void TStdCurveSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TStandardSample::SaveToStream(writer, owner);
    writer->WriteDouble(FCp, "CrossingPoint");
    writer->WriteDouble(FConcentration, "Concentration");
    writer->WriteEnum(Rtl::TypeInfo<TPCRDetectorCall>(), FCall, "Call");
    writer->WriteString(FTargetName, "TargetName");
}

// ---- TStdCurve

Rtl::HRESULT TStdCurve::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    // The external-standard interfaces belong to the helper object, so it answers for them. Until
    // Constructed has made the helper, the request goes to the base class.
    if ((iid == IExternalStandard::IID || iid == IExternalStandardSource::IID) && FExtData)
        return FExtData->QueryInterface(iid, obj);
    return TStandard::QueryInterface(iid, obj);
}

void TStdCurve::Constructed() {
    TStandard::Constructed();
    Intf<IEMRoot> helper =
        intDUDuvModelSvc::ExpModel()->CreateObject(&TExternalStdHelper::StaticClass(), AsEMRoot(), "");
    // From here on QueryInterface can hand out the helper; streaming and Assign also expect it to
    // exist.
    FExtData = Rtl::As<IExternalStandard>(helper);
    SetupChildModification(helper.get());
}

Intf<IEMRoot> TStdCurve::CreateStandardSample(const std::string& name) {
    Intf<IEMRoot> sample = intDUDuvModelSvc::ExpModel()->CreateObject(&TStdCurveSample::StaticClass(), AsEMRoot(), name);
    Rtl::As<IEMNamedObject>(sample)->SetName(name);
    return sample;
}

bool TStdCurve::GetIsValid() {
    if (FState == scsValid) return true;
    // An efficiency curve needs no samples, so without anchors it counts as valid whatever FState
    // says. With anchors, the state decides.
    return FCurveType == ctEfficiency && (!FAnchorStandards || FAnchorStandards->GetCount() == 0);
}

Intf<IStdCurveSample> TStdCurve::GetStdCurveSample(std::int32_t index) {
    return Rtl::As<IStdCurveSample>(GetSampleList()->GetItems(index));
}

void TStdCurve::SetCurveType(TStdCurveType value) {
    if (value == FCurveType) return;
    // The type is set first because Validate, which ClearAnchorStandards also runs, reads it.
    FCurveType = value;
    if (value == ctInternal) ClearAnchorStandards(true);
    // An efficiency curve is described by FCurveEff alone, so switching to this type removes the
    // standards.
    if (value == ctEfficiency) GetSampleList()->Clear(true, true);
    Validate();
    Modified(AsEMRoot(), "CurveType", mtUpdate);
}

void TStdCurve::SetEfficiency(double value) {
    if (value == FCurveEff) return;
    // Stored before the type changes, so that whoever hears of the new type already finds the new
    // efficiency. Giving a new efficiency to a curve with standards also empties its sample list,
    // through SetCurveType.
    FCurveEff = value;
    SetCurveType(ctEfficiency);
    // SetCurveType returns early when the curve is already of this type, so the validation is
    // repeated here.
    Validate();
    Modified(AsEMRoot(), "CurveEff", mtUpdate);
}

// Callers that validate or set the state themselves afterwards, as Assign and DoClear do, pass
// false.
void TStdCurve::ClearAnchorStandards(bool validate) {
    FAnchorStandards = nullptr;
    FAnchorConcentrations.clear();
    FAnchorCps.clear();
    if (validate) Validate();
}

void TStdCurve::SetAnchorStandards(IEMList* list) {
    if (!list || list->GetCount() == 0)
        throw EBaseAnalysis(NelkoFmt, "Cannot pass an empty sample list to %s.SetAnchorStandards",
                            {std::string(ClassName())}, 7017, NelkoES_Warning);
    // The first item alone is tested here; Validate skips later items without the interface. Both
    // checks throw before anything is stored, so a refused list leaves the curve as it was.
    Intf<IEMRoot> first = list->GetItems(0);
    if (!first || !Rtl::Supports<IStdCurveSampleSource>(first))
        throw EBaseAnalysis(NelkoFmt,
                            "List passed to %s.SetAnchorStandards must contain items implementing the "
                            "IStdCurveSampleSource interface",
                            {std::string(ClassName())}, 7018, NelkoES_Warning);
    // The list itself is kept, not the values of its items, so each later Validate reads the items
    // anew.
    FAnchorStandards = list;
    Modified(AsEMRoot(), "Anchor", mtUpdate);
    Validate();
}

// Stores the figures as given; neither Validate nor Modified runs.
void TStdCurve::SetStats(double efficiency, double fitError, double linkConc, double slope, double yIntercept) {
    FEfficiency = efficiency;
    FFitError = fitError;
    FLinkConc = linkConc;
    FSlope = slope;
    FYIntercept = yIntercept;
}

// The range is open at both ends, and a Cp within the tolerance of an end counts as outside. With
// standards from 15 to 30, 22 is in range, while 15, 30 and 29.9999 are not. An efficiency curve
// has no standards to bound it, so it accepts any Cp.
bool TStdCurve::CpInRange(double cp) {
    if (FCurveType == ctEfficiency) return true;
    return cp < FMaxCp && !uZDutils::IsAlmostEqual(FMaxCp, cp, SameTolerance) && FMinCp < cp &&
           !uZDutils::IsAlmostEqual(FMinCp, cp, SameTolerance);
}

void TStdCurve::ShowStats(Rtl::TStrings* lines) {
    lines->BeginUpdate();
    try {
        lines->Clear();
        // For an efficiency curve the lines are cleared and left empty, as it has no fit to
        // report.
        if (FCurveType != ctEfficiency) {
            // NaN fails both comparisons with FFitError, so without its own test it would reach
            // the number formatting below.
            if (FFitError < 0 || std::isnan(FFitError)) {
                lines->Add("Error incalculable");
            } else if (FFitError < 1e-6) {
                char text[32];
                // Gives "1e-06", so a fit error of 0 reads "Error: less than 1e-06".
                std::snprintf(text, sizeof text, "%.0e", 1e-6);
                lines->Add(std::string("Error: less than ") + text);
            } else {
                lines->Add("Error: " + Rtl::Trim(tcUtil::PrettySigFigs(FFitError, 0, 4)));
            }
            // The fit's figures to the four significant figures its efficiency has (more digits are noise of the
            // fit, and the same figure reads the same wherever it is shown); the link is a concentration and
            // reads as the samples' concentrations do.
            auto figures = [](double value) { return Rtl::Trim(tcUtil::PrettySigFigs(value, 0, 4)); };
            lines->Add("Efficiency: " + figures(FEfficiency));
            lines->Add("Slope: " + figures(FSlope));
            lines->Add("YIntercept: " + figures(FYIntercept));
            if (FMethod == scmNonLinear)
                lines->Add("Link: " + Rtl::Trim(uZDutils::ztFormatFloat(FLinkConc, zdfConcentration)));
        }
    } catch (...) {
        // EndUpdate must match BeginUpdate even when formatting throws, or the lines would stay in
        // their updating state.
        lines->EndUpdate();
        throw;
    }
    lines->EndUpdate();
}

void TStdCurve::EmptySamples() { GetSampleList()->Clear(false, true); }

void TStdCurve::Validate() {
    // Starts from valid and stops at the first fault, so the order of the tests decides which
    // state is reported. Within a sample a negative call comes before a bad concentration, and
    // that before a bad Cp.
    FState = scsValid;
    double lowest = NoLowest, highest = 0;
    if (FCurveType != ctEfficiency) {
        std::set<std::string> concentrations;
        // Each value is formatted once: standards come in replicates.
        std::unordered_set<double> formatted;
        const std::int32_t n = GetSampleCount();
        for (std::int32_t i = 0; i < n && FState == scsValid; ++i) {
            Intf<IStdCurveSample> s = GetStdCurveSample(i);
            if (s->GetCall() == pdcNegative) {
                FState = scsNegativeStandards;
            } else if (!(s->GetConcentration() > 0)) {
                // Written as a negation so that NaN is refused along with zero and negative
                // values.
                FState = scsInvalidConcentration;
            } else if (s->GetCp() < 0 || s->GetCp() > 1000) {
                FState = scsCpOutOfRange;
            } else {
                lowest = std::min(lowest, s->GetConcentration());
                highest = std::max(highest, s->GetConcentration());
                // Concentrations count as different only if they differ in three significant
                // digits: 1000 and 1001 both format as 1.00E3 and make one.
                if (formatted.insert(s->GetConcentration()).second)
                    concentrations.insert(uZDutils::FormatFloat("0.00E-0", s->GetConcentration()));
            }
        }
        // A curve needs three samples and three different concentrations. Three replicates each of
        // 1000 and 100 are six samples but two concentrations, so they end as
        // scsNotEnoughConcentrations. An empty list ends as scsNotEnoughSamples.
        if (FState == scsValid && n < 3)
            FState = scsNotEnoughSamples;
        else if (FState == scsValid && concentrations.size() < 3)
            FState = scsNotEnoughConcentrations;
    }
    // Internal curves use no anchors and are finished here; external and efficiency curves go on.
    if (FState != scsValid || FCurveType == ctInternal) return;
    // Only an external curve can be made to have an anchor. Otherwise a missing anchor leaves the
    // state valid.
    const bool requireAnchor = FCurveType == ctExternal && FExtStdReqAnchor;
    if (!FAnchorStandards) {
        if (requireAnchor) FState = scsNoAnchor;
        return;
    }
    std::vector<double> cps;
    double anchor = 0;
    for (std::int32_t i = 0; i < FAnchorStandards->GetCount(); ++i) {
        Intf<IEMRoot> item = FAnchorStandards->GetItems(i);
        Intf<IStdCurveSampleSource> source = item ? Rtl::Supports<IStdCurveSampleSource>(item) : nullptr;
        // Items that are excluded or not standards are passed over and do not make the curve
        // invalid.
        if (!source || !source->GetIsIncluded() || !source->GetIsStandard()) continue;
        if (source->GetCall() == pdcNegative) {
            FState = scsNegativeStandards;
            return;
        }
        if (!(source->GetConcentration() > 0)) {
            FState = scsInvalidConcentration;
            return;
        }
        // An empty cps marks the first usable anchor, which sets the concentration the others must
        // share. Replicates at 100, 100 and 100 pass; 100 and 10 give scsTooManyConcentrations.
        if (cps.empty())
            anchor = source->GetConcentration();
        else if (!uZDutils::IsAlmostEqual(anchor, source->GetConcentration(), SameTolerance)) {
            FState = scsTooManyConcentrations;
            return;
        }
        cps.push_back(source->GetCp());
    }
    // A list without a usable anchor is treated like no list at all.
    if (cps.empty()) {
        if (requireAnchor) FState = scsNoAnchor;
        return;
    }
    // With standards from 10 to 10000 an anchor of 10 is accepted and one of 5 refused. Efficiency
    // curves must skip this test: their samples were not scanned, so lowest and highest still hold
    // their starting values and any anchor would fail.
    if (FCurveType == ctExternal && (anchor > highest || anchor < lowest)) {
        FState = scsAnchorOutOfRange;
        return;
    }
    // Reached only when all checks have passed. The two arrays run in parallel: Cps of 20.1 and
    // 20.3 at 100 give concentrations of 100 and 100.
    FAnchorCps = cps;
    FAnchorConcentrations.assign(cps.size(), anchor);
}

void TStdCurve::UpdateMinMaxCp() {
    FMinCp = NoLowest;
    FMaxCp = NoHighest;
    for (std::int32_t i = 0; i < GetSampleCount(); ++i) {
        const double cp = GetStdCurveSample(i)->GetCp();
        FMinCp = std::min(FMinCp, cp);
        FMaxCp = std::max(FMaxCp, cp);
    }
}

// The curve takes a target name only if its samples agree: "A", "A" gives "A", while "A", "B"
// gives an empty name.
void TStdCurve::UpdateTargetName() {
    std::string name;
    for (std::int32_t i = 0; i < GetSampleCount(); ++i) {
        const std::string target = GetStdCurveSample(i)->GetTargetName();
        if (name.empty()) {
            name = target;
        } else if (target != name) {
            name.clear();
            break;
        }
    }
    FTargetName = name;
}

void TStdCurve::RefreshStats() {
    try {
        Intf<ICalculator> calculator = CreateCalculator("StdCurveCpCalc");
        Intf<IStdCurveCpInput> input = Rtl::As<IStdCurveCpInput>(calculator->CreateInput());
        input->SetStdCurve(this);
        std::vector<double> cps;
        for (std::int32_t i = 0; i < GetSampleCount(); ++i) cps.push_back(GetStdCurveSample(i)->GetCp());
        input->SetCps(cps);
        Intf<IStdCurveConcOutput> output = Rtl::As<IStdCurveConcOutput>(calculator->Calculate(input.get()));
        // The fields are written after Calculate has returned, so a fit that throws there changes
        // none of them.
        FFitError = output->GetFitError();
        FEfficiency = output->GetEfficiency();
        FLinkConc = output->GetLinkConc();
        FSlope = output->GetSlope();
        FYIntercept = output->GetYIntercept();
    } catch (...) {
        // The statistics keep their values: a curve is assigned whether or not it can be fitted now.
    }
}

void TStdCurve::Assign(Rtl::TPersistent* source) {
    TStandard::Assign(source);
    if (auto* other = dynamic_cast<TStdCurve*>(source)) {
        FCurveType = other->FCurveType;
        FMethod = other->FMethod;
        // Each curve owns its helper, so the contents are copied and the helper itself is not
        // shared.
        PersistentOf(FExtData.get())->Assign(PersistentOf(other->FExtData.get()));
        FState = other->FState;
        FFitError = other->FFitError;
        FEfficiency = other->FEfficiency;
        FLinkConc = other->FLinkConc;
        FSlope = other->FSlope;
        FYIntercept = other->FYIntercept;
        FTargetName = other->FTargetName;
        FCurveEff = other->FCurveEff;
        FSourceType = other->FSourceType;
    } else {
        if (Intf<IExternalStandardSource> ext = source ? source->GetInterface<IExternalStandardSource>() : nullptr)
            PersistentOf(FExtData.get())->Assign(source);
        // The anchors go (the validation below is the one of clearing them).
        if (source && (source->GetInterface<IEMList>() || source->GetInterface<IChannelAnalysis>())) {
            ClearAnchorStandards(false);
            UpdateTargetName();
        }
        // Runs after the base class has taken over the source, since it judges the resulting
        // samples. Only a valid curve is worth fitting.
        Validate();
        if (FState == scsValid) RefreshStats();
    }
    // Needed after both branches, because the range follows from the samples the curve now has.
    UpdateMinMaxCp();
}

bool TStdCurve::EquivalentTo(IIntfPersistent* other) {
    if (!TStandard::EquivalentTo(other)) return false;
    Intf<IStdCurve> curve = Rtl::Supports<IStdCurve>(other);
    if (!curve || curve->GetMethod() != FMethod || curve->GetCurveType() != FCurveType ||
        curve->GetIsExternal() != GetIsExternal() || curve->GetTargetName() != FTargetName)
        return false;
    // The external data are compared helper with helper. State and fit figures take no part here.
    if (Intf<IExternalStandard> ext = Rtl::Supports<IExternalStandard>(other))
        return Rtl::As<IIntfPersistent>(FExtData)->Equals(Rtl::As<IIntfPersistent>(ext).get());
    return true;
}

void TStdCurve::DoClear(bool notify, bool deep) {
    TStandard::DoClear(notify, deep);
    // No validation, because the state is set to scsIncomplete below.
    ClearAnchorStandards(false);
    if (deep && FExtData) Rtl::As<IEMRoot>(FExtData)->Clear(notify, deep);
    FMethod = scmNonLinear;
    FCurveType = ctInternal;
    FFitError = FEfficiency = FLinkConc = FSlope = FYIntercept = FCurveEff = 0;
    FState = scsIncomplete;
    FTargetName.clear();
    FExtStdReqAnchor = true;
}

void TStdCurve::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    // The name is brought up to date before the base class handles the change, so anything it
    // notifies sees the new name.
    if ((type == mtInsert && target && Rtl::Supports<IStdCurveSample>(target)) || type == mtRefresh)
        UpdateTargetName();
    TStandard::DoModified(target, propertyName, type);
}

void TStdCurve::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TStandard::SaveToStream(writer, owner);
    // The method goes out as text, unlike the enumerations beside it, and LoadFromStream looks it
    // up by name.
    writer->WriteString(StdCurveMethodName(FMethod), "Method");
    writer->WriteEnum(Rtl::TypeInfo<TStdCurveType>(), FCurveType, "CurveType");
    writer->WriteObject(StreamableOf(FExtData.get()).get(), this, "ExtData");
    writer->WriteEnum(Rtl::TypeInfo<TStdCurveState>(), FState, "State");
    writer->WriteDouble(FFitError, "FitError");
    writer->WriteDouble(FEfficiency, "Efficiency");
    writer->WriteDouble(FLinkConc, "LinkConc");
    writer->WriteDouble(FSlope, "Slope");
    writer->WriteDouble(FYIntercept, "YIntercept");
    writer->WriteDouble(FCurveEff, "CurveEff");
    writer->WriteString(FTargetName, "TargetName");
    writer->WriteBoolean(FExtStdReqAnchor, "ExtStdRqAnchor");
    writer->WriteString(FSourceType, "SourceType");
}

void TStdCurve::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TStandard::LoadFromStream(reader, owner, version);
    // Streams up to version 4 do not have their method read, so the curve keeps the one it has.
    if (version > 4) {
        TStdCurveMethod method = FMethod;
        // Any other text keeps the current method.
        if (StdCurveMethodOfName(reader->ReadString("Method", StdCurveMethodName(FMethod)), method)) FMethod = method;
    }
    // Streams up to version 2 are read for a single flag, which can tell external from internal
    // but cannot express an efficiency curve.
    if (version > 2)
        FCurveType = static_cast<TStdCurveType>(reader->ReadEnum(Rtl::TypeInfo<TStdCurveType>(), "CurveType", FCurveType));
    else
        FCurveType = reader->ReadBoolean("IsExternal", FCurveType == ctExternal) ? ctExternal : ctInternal;
    reader->ReadObject(StreamableOf(FExtData.get()).get(), this, "ExtData");
    FState = static_cast<TStdCurveState>(reader->ReadEnum(Rtl::TypeInfo<TStdCurveState>(), "State", FState));
    FFitError = reader->ReadDouble("FitError", FFitError);
    FEfficiency = reader->ReadDouble("Efficiency", FEfficiency);
    FLinkConc = reader->ReadDouble("LinkConc", FLinkConc);
    FSlope = reader->ReadDouble("Slope", FSlope);
    FYIntercept = reader->ReadDouble("YIntercept", FYIntercept);
    FCurveEff = reader->ReadDouble("CurveEff", FCurveEff);
    FTargetName = reader->ReadString("TargetName", FTargetName);
    FExtStdReqAnchor = reader->ReadBoolean("ExtStdRqAnchor", FExtStdReqAnchor);
    FSourceType = reader->ReadString("SourceType", FSourceType);
}

void TStdCurve::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TStandard::AfterLoad(reader, owner, version);
    // Only a curve loaded without an owner is reported; one inside another object loads without
    // this message.
    if (version < 2 && !owner)
        RecordSilently(7218, "Standard Curve was created with an unsupported version of the software.  Unable to "
                             "determime if this curve is linear or non-linear");
    UpdateMinMaxCp();
    // Zero, the value DoClear leaves, becomes 2.0, as do negative values and NaN. An efficiency
    // curve therefore leaves loading with a positive efficiency.
    if (FCurveType == ctEfficiency && !(FCurveEff > 0)) FCurveEff = 2.0;
}

namespace {
// The registrars run during static initialisation in the order written, so both classes are
// registered before their model ids.
const Rtl::TClassRegistrar RegisterSample(TStdCurveSample::StaticClass());
const Rtl::TClassRegistrar RegisterCurve(TStdCurve::StaticClass());
const TModelClassIdsRegistrar StdCurveClassIds({
    {"StdCrvSam", "Standard Curve Sample", "Other", &TStdCurveSample::StaticClass()},
    {"StdCurve", "Standard Curve Object", "Standard Curve", &TStdCurve::StaticClass()},
});
} // namespace

} // namespace QuantModel
