/*
 * Holds the single-colour side of relative quantification: samples carry a crossing point (Cp) and
 * a call, a standard turns Cps into values, and a pairing divides target by reference, with an
 * optional calibrator ratio beside it. A group owns one target and one reference side, each with
 * its own sample list, standard and channel ratio, and passes calculation, invalidation, templates
 * and streaming on to both. Pairings store base positions, not samples, and look the samples up
 * through their group whenever they calculate, so they depend on those lists. Most objects are
 * created by schema name, which relies on the registrations at the end.
 */
#include "analysis/relquant/transfer/impZDRelQuantScAnalysis.h"
#include "analysis/relquant/transfer/intZDRelQuantScGroup.h"

#include "analysis/framework/impStandard.h"
#include "analysis/quantification/quant/intBaseQuantCalculators.h"
#include "analysis/quantification/quant/intStdCurveCalc.h"
#include "analysis/relquant/model/impRelQuantArticles.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "foundation/base/strings/QblStrings.h"
#include "foundation/util/numerics/tcData.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intObjectConversionManager.h"
#include "model/uModelClassIds.h"
#include "platform/core/DebugOutput.h"

#include <cmath>
#include <algorithm>
#include <limits>

namespace RelQuantTransfer {

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace QuantModel;
using RelQuantModel::rtReferenceCalibrator;
using RelQuantModel::rtReferenceNegative;
using RelQuantModel::rtReferenceStandard;
using RelQuantModel::rtReferenceUnknown;
using RelQuantModel::rtTargetCalibrator;
using RelQuantModel::rtTargetNegative;
using RelQuantModel::rtTargetStandard;
using RelQuantModel::rtTargetUnknown;
using Rtl::Intf;

namespace {

// Compares the whole bit set, so a sample that carries this type together with another one does
// not match, and neither does an empty set. Use Contains or Meets where a mixed set should count.
bool IsOnly(const TRQSampleTypeSet& types, TRQSampleType type) { return types.Bits() == (1u << type); }

// Reports a problem without throwing, so the calling loop can go on. The text goes to the
// installed error handler, or to the debug output when there is no system or it has no handler.
void RecordSilently(std::uint32_t errorNo, const std::string& text) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(errorNo, NelkoES_Unknown, text, 0);
            return;
        }
    Core::OutputDebugString("Error " + std::to_string(errorNo) + ": " + text);
}

} // namespace

// ---- TRQSCSample

const Rtl::TPropertyTable& TRQSCSample::PublishedProperties() {
    // Built once, on the first call, and shared by every instance. The getters therefore take the
    // sample as a parameter and must not capture one.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TRQSCSample>()
            .ReadOnly("Call", [](TRQSCSample& s) { return static_cast<std::int32_t>(s.GetCall()); })
            .ReadOnly("Concentration", [](TRQSCSample& s) { return s.GetConcentration(); })
            .ReadOnly("CP", [](TRQSCSample& s) { return s.GetCP(); })
            .ReadOnly("DisplayCp", [](TRQSCSample& s) { return s.GetDisplayCp(); })
            .ReadOnly("Incomplete", [](TRQSCSample& s) { return s.GetIncomplete(); })
            .Build();
    return table;
}

void TRQSCSample::Constructed() {
    TRQSample::Constructed();
    // A new sample counts as negative rather than as not calculated; pdcNotCalculated is what
    // Invalidate sets later. Until a result is assigned or loaded, GetIsValid therefore refuses it
    // unless it is a plain negative control.
    FCall = pdcNegative;
}

bool TRQSCSample::GetIsCalibrator() {
    // Either side's calibrator type is enough, also in a mixed set. GetIsStandard is stricter and
    // wants the standard type alone.
    return FSampleType.Contains(rtTargetCalibrator) || FSampleType.Contains(rtReferenceCalibrator);
}

bool TRQSCSample::GetIsNegativeControl() {
    return FSampleType.Contains(rtTargetNegative) || FSampleType.Contains(rtReferenceNegative);
}

bool TRQSCSample::GetIsStandard() {
    return IsOnly(FSampleType, rtTargetStandard) || IsOnly(FSampleType, rtReferenceStandard);
}

// Judges a sample by its role: standards by their own numbers, negative controls by a negative
// call, and everything else by the lack of one. The base check applies to the last two groups but
// is skipped for standards.
bool TRQSCSample::GetIsValid() {
    // A standard needs a positive call, a known concentration and a Cp strictly between 0 and
    // 1000. A Cp of 0, which Assign stores for a negative call, fails here, and so does a
    // concentration of 0.
    if (FSampleType.Contains(rtTargetStandard) || FSampleType.Contains(rtReferenceStandard))
        return FCall == pdcPositive && FConcentration > 0 && FCrossingPoint > 0 && FCrossingPoint < 1000;
    if (!TRQSample::GetIsValid()) return false;
    // A negative control is valid precisely when nothing was detected, the reverse of the rule for
    // the other types below. An uncertain call makes it invalid.
    if (IsOnly(FSampleType, rtTargetNegative) || IsOnly(FSampleType, rtReferenceNegative)) return FCall == pdcNegative;
    return FCall != pdcNegative;
}

// The call and Cp are reset before the base runs, so whatever the base does with the announcement
// already meets the cleared values and not the old result.
void TRQSCSample::Invalidate(bool announce) {
    FCall = pdcNotCalculated;
    FCrossingPoint = 0;
    TRQSample::Invalidate(announce);
}

// Packs two facts into one number: the size is the Cp and a minus sign marks an uncertain call. An
// uncertain Cp of 24.5 is shown as -24.5, a positive one as 24.5, and an excluded sample or a
// stored Cp of -1 as 0.
double TRQSCSample::GetDisplayCp() {
    if (!FIsIncluded || FCrossingPoint == -1.0) return 0;
    return FCall == pdcUncertain ? -FCrossingPoint : FCrossingPoint;
}

void TRQSCSample::Initialize(IRQSampleData* sampleData, const TRQSampleTypeSet& types, double concentration) {
    TRQSample::Initialize(sampleData, types);
    // Written to the field directly, without the change message that SetConcentration sends, as
    // the sample is only being set up here.
    FConcentration = concentration;
}

void TRQSCSample::SetConcentration(double value) {
    // Setting the same value again sends no change message, so listeners are not made to react to
    // an update that changes nothing.
    if (value == FConcentration) return;
    FConcentration = value;
    Modified(AsEMRoot(), "Concentration", mtUpdate);
}

void TRQSCSample::SetIncomplete(bool value) {
    if (value == FIncomplete) return;
    FIncomplete = value;
    Modified(AsEMRoot(), "Incomplete", mtUpdate);
}

std::string TRQSCSample::SetupErrorMessage() { return std::string(ClassName()) + " is not setup property"; }

// Takes over the result of a source that offers cycling data. A source without that interface, or
// no source, leaves the call and Cp as they are after the base has run.
void TRQSCSample::Assign(Rtl::TPersistent* source) {
    TRQSample::Assign(source);
    Intf<ICyclingData> output = source ? source->GetInterface<ICyclingData>() : nullptr;
    if (!output) return;
    // An excluded sample must not keep a result, and a source without data has none to give. Both
    // cases end in Invalidate, silently, since the caller is in the middle of copying.
    if (FIsIncluded && output->GetHasData()) {
        FCall = output->GetCall();
        // A negative call stores a Cp of 0, the value the ratio code treats as no Cp. Any number
        // the source reports for a negative well is dropped here.
        FCrossingPoint = FCall != pdcNegative ? output->GetCp() : 0;
        FCpState = output->GetCpState();
        FCpUncertain = output->GetCpUncertain();
    } else {
        Invalidate(false);
    }
}

void TRQSCSample::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRQSample::AfterLoad(reader, owner, version);
    // The stored Cp is discarded if the sample is not valid once everything is loaded. This has to
    // wait for AfterLoad because validity also depends on the call and, for a standard, on the
    // concentration: a standard with concentration 0 loses its Cp.
    if (!GetIsValid() && FCrossingPoint > 0) FCrossingPoint = 0;
}

void TRQSCSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRQSample::LoadFromStream(reader, owner, version);
    // Templates carry the set-up but no results, so the fields below keep their present values.
    // SaveToStream stops at the same point, and the two must stay in step.
    if (reader->OptionsAreSet(TemplateOption)) return;
    FCrossingPoint = reader->ReadDouble("RQSampleCrossingPoint", FCrossingPoint);
    // Read into a plain byte first, so that a value outside the enumeration is caught before it is
    // cast. The current call serves as the default if the stream holds none.
    std::uint8_t call = FCall;
    const std::uint8_t current = call;
    reader->Read(&call, 1, "RQSampleCall", &current);
    // pdcNotCalculated is the highest call, 3, so a stored 4 is refused. FCall is still untouched
    // when this throws, though the Cp has already been read.
    if (call > pdcNotCalculated)
        throw ERelQuantException(std::string(ClassName()) + ": the stored call " + std::to_string(call) +
                                     " is outside 0 to 3.",
                                 7000, NelkoES_Warning);
    FCall = static_cast<TPCRDetectorCall>(call);
    FConcentration = reader->ReadDouble("RQSampleConcentration", FConcentration);
    FIncomplete = reader->ReadBoolean("Incomplete", FIncomplete);
}

// The names written here are the keys LoadFromStream asks for, and the call goes out as one byte.
// Renaming a key would make a load fall back to its default for that value.
void TRQSCSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TRQSample::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(TemplateOption)) return;
    writer->WriteDouble(FCrossingPoint, "RQSampleCrossingPoint");
    const std::uint8_t call = FCall;
    writer->Write(&call, 1, "RQSampleCall");
    writer->WriteDouble(FConcentration, "RQSampleConcentration");
    writer->WriteBoolean(FIncomplete, "Incomplete");
}

void TRQSCSample::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TRQSample::SaveSummary(verbosity, writer);
    writer->WriteDouble(FCrossingPoint, "RQSampleCrossingPoint");
    // The summary writes the call with its type information, whereas the stream stores a raw byte.
    // It also has no template exception: results are written whatever the options.
    writer->WriteEnum(Rtl::TypeInfo<TPCRDetectorCall>(), FCall, "RQSampleCall");
    writer->WriteDouble(FConcentration, "RQSampleConcentration");
    writer->WriteBoolean(FIncomplete, "Incomplete");
}

// ---- TRQSCSampleList

Intf<IRQSCSample> TRQSCSampleList::GetSCSample(std::int32_t index) { return Rtl::Supports<IRQSCSample>(GetItems(index)); }

// Gives the list members as single-colour interfaces, index for index with Members(), so loops
// over replicate groups need no interface query per sample. The pointers do not own the samples
// and hold good only until the member list is rebuilt.
const std::vector<IRQSCSample*>& TRQSCSampleList::ScMembers() {
    const std::vector<TRQSample*>& members = Members();
    // The stamp tells whether the member list has been rebuilt since this table was filled.
    // Members() is called above first, so the comparison is made against the list just fetched.
    if (FScMembersOf == MembersBuilt()) return FScMembers;
    // Filled with null first, so an empty slot, or a member without the single-colour interface,
    // keeps its index and the later entries do not shift.
    FScMembers.assign(members.size(), nullptr);
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i]) FScMembers[i] = dynamic_cast<IRQSCSample*>(static_cast<IRQSample*>(members[i]));
    // Stamped after the table is filled: if a cast or allocation threw half way, the next call
    // would still see an old stamp and build it again.
    FScMembersOf = MembersBuilt();
    return FScMembers;
}

// Collects the Cps of all replicates of the given base positions, sorted in ascending order. A
// null or empty position list gives an empty result list, not null, so callers can read it without
// a test.
void TRQSCSampleList::GetAllCPs(IIntegerList* positions, Intf<ItcVecFloat>& cps) {
    cps = CotcVecFloat::CreateInstance();
    ItcVecFloat* values = cps.get();
    const std::int32_t count = positions ? positions->GetCount() : 0;
    const std::vector<IRQSCSample*>& members = ScMembers();
    for (std::int32_t p = 0; p < count; ++p) {
        ForEachIndexOfReplicateGroup(positions->GetItems(p), true, [&](std::size_t i, IRQSample* sample) {
            IRQSCSample* member = ScMember(members, i, sample);
            if (!member) return true;
            if (member->GetCall() == pdcNegative) {
                // A negative replicate makes the Cps of everything before it meaningless.
                values->SetSize(0);
                return false;
            }
            // Uncertain replicates are taken along with positive ones, so a single uncertain well
            // does not remove its group from the median.
            values->Append(member->GetCP());
            return true;
        });
    }
    // Sorted once at the end, after values of several groups have been mixed, because the list
    // goes on to the median search in GetMedianCrossingPoint.
    cps->Sort();
}

// The median runs over the replicates of all positions together and is not a median of group
// medians. Groups {20, 21} and {30} are treated as the three values 20, 21, 30.
double TRQSCSampleList::GetMedianCrossingPoint(IIntegerList* positions) {
    Intf<ItcVecFloat> cps;
    GetAllCPs(positions, cps);
    return FindMedianCrossingPoint(cps.get());
}

// Combines the calls of all replicates into the weakest one: negative beats uncertain, and
// uncertain beats positive. Positive, uncertain, positive gives uncertain; one negative settles
// it. No positions at all counts as negative.
TPCRDetectorCall TRQSCSampleList::GetCallFromBasePositions(IIntegerList* positions) {
    if (!positions || positions->GetCount() == 0) return pdcNegative;
    TPCRDetectorCall result = pdcPositive;
    const std::vector<IRQSCSample*>& members = ScMembers();
    // The test on result ends the outer loop too. The callback's false stops the walk through the
    // current group, and no later group could change a negative result.
    for (std::int32_t p = 0; p < positions->GetCount() && result != pdcNegative; ++p) {
        ForEachIndexOfReplicateGroup(positions->GetItems(p), true, [&](std::size_t i, IRQSample* sample) {
            IRQSCSample* member = ScMember(members, i, sample);
            if (!member) {
                // A sample that cannot give a call is recorded and passed over, so one odd list
                // entry does not stop the display or calculation that asked.
                RecordSilently(7227,
                               "There was a problem getting the call for position " + sample->GetPosAsStr() + ".");
                return true;
            }
            // Nothing here sets the result back to positive, which is what makes an uncertain call
            // stick when positive replicates follow it.
            if (member->GetCall() == pdcNegative) result = pdcNegative;
            else if (member->GetCall() == pdcUncertain) result = pdcUncertain;
            return result != pdcNegative;
        });
    }
    return result;
}

// Returns a separate list with the samples of exactly this type that are not replicates of another
// sample. It is created without an owner, so it lives as long as the caller holds it.
void TRQSCSampleList::GetBaseSamples(TRQSampleType sampleType, Intf<IRQSCSampleList>& list) {
    Intf<IEMRoot> root = intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantSampleList", nullptr, "");
    // The samples still belong to this list. Without this, dropping the temporary list would take
    // them along, so it has to be set before the first sample is added.
    Rtl::As<IEMList>(root)->SetOwnsItems(false);
    list = Rtl::As<IRQSCSampleList>(root);
    Intf<IRQSampleList> samples = Rtl::As<IRQSampleList>(root);
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IRQSample> sample = GetSample(i);
        // A replicate-of value of 0 marks a sample that stands on its own. The type must match
        // alone, so samples with mixed types are left out.
        if (sample && sample->GetReplicateOf() == 0 && IsOnly(sample->GetSampleType(), sampleType))
            samples->AddSample(sample.get(), false);
    }
}

// Gives the sample at this position a new type and concentration and drops its result. Returns
// false, changing nothing, if the position is not in this list.
bool TRQSCSampleList::UpdateSample(IRQSampleData* sampleData, TRQSampleType sampleType, double concentration) {
    const std::int32_t index = IndexOfPosition(sampleData->GetPosition());
    if (index < 0) return false;
    Intf<IRQSample> sample = GetSample(index);
    // The new set holds the given type alone, so earlier types of the sample are replaced and not
    // added to.
    TRQSampleTypeSet types;
    types.Include(sampleType);
    sample->SetSampleType(types);
    Rtl::As<IRQSCSample>(sample)->SetConcentration(concentration);
    // The call and Cp were obtained for the old role, so they are cleared, this time with an
    // announcement. It comes last so that listeners see the new type and concentration.
    sample->Invalidate(true);
    return true;
}

// ---- TRQScStandard

const Rtl::TPropertyTable& TRQScStandard::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TRQScStandard>()
            .Property("SampleType", [](TRQScStandard& s) { return static_cast<std::int32_t>(s.GetSampleType()); },
                      [](TRQScStandard& s, std::int32_t v) {
                          // The number is checked before it is cast to the enumeration, up to and
                          // including rtInvalid. SetSampleType then narrows this further and
                          // refuses unknown and calibrator types.
                          if (v < 0 || v > RelQuantModel::rtInvalid)
                              throw ERelQuantException("SampleType " + std::to_string(v) + " is outside 0 to 8.",
                                                       7000, NelkoES_Warning);
                          s.SetSampleType(static_cast<TRQSampleType>(v));
                      })
            .Build();
    return table;
}

// The curve is visible only while the standard is of curve type. A caller asking an efficiency
// standard gets null and has to expect that.
Intf<IStdCurve> TRQScStandard::GetStdCurve() { return FStandardType == rstCurve ? FStdCurve : nullptr; }

bool TRQScStandard::GetIsExternalCurve() { return FStandardType == rstCurve && FStdCurve && FStdCurve->GetIsExternal(); }

bool TRQScStandard::DoIsCurveValid() { return FStdCurve && FStdCurve->GetIsValid(); }

// Replaces whatever curve is held with a new, empty one created under this standard. SetInternal
// uses it to turn an imported curve back into an own one.
void TRQScStandard::CreateInternalCurve() {
    FStdCurve = Rtl::As<IStdCurve>(intDUDuvModelSvc::ExpModel()->CreateObject("StdCurve", AsEMRoot(), ""));
}

void TRQScStandard::SetInternal() { CreateInternalCurve(); }

// Keeps the curve that is passed in rather than a copy, so the settings changed below are changed
// for other holders of that object too. Null is accepted and removes the curve; the before and
// after hooks run in both cases.
void TRQScStandard::ImportStdCurve(IStdCurve* curve) {
    BeforeImportStdCurve();
    FStdCurve = curve;
    if (FStdCurve) {
        // The side's concentrations only ever meet in ratios, so an imported curve needs no anchor standards, and
        // the side has none of its own run to give it; without this the curve would report itself not valid.
        FStdCurve->SetExtStdReqAnchor(false);
        FStdCurve->SetCurveType(ctExternal);
        FStdCurve->ClearAnchorStandards(true);
    }
    AfterImportStdCurve();
}

void TRQScStandard::AfterSetStandardType() {
    TRQStandard::AfterSetStandardType();
    // A standard of curve type is given a curve as soon as the type is set, so code that checks
    // the type finds an object. An existing curve is left in place.
    if (FStandardType == rstCurve && !FStdCurve) CreateInternalCurve();
}

void TRQScStandard::BeforeSetStandardType() {
    // Called while FStandardType still holds the old type. Leaving the curve type releases the
    // curve, and a later return to it makes AfterSetStandardType create an empty one.
    if (FStandardType == rstCurve) FStdCurve = nullptr;
}

// Accepts the standard and negative types and rtInvalid; unknowns and calibrators throw before
// anything is changed, so a refused value leaves the standard as it was.
void TRQScStandard::SetSampleType(TRQSampleType value) {
    if (value == rtTargetUnknown || value == rtTargetCalibrator || value == rtReferenceUnknown ||
        value == rtReferenceCalibrator) {
        Intf<IObjectClass> schemaClass = GetObjectClass();
        throw EBaseAnalysis(NelkoFmt, "%s is an invalid sample type for %s.",
                            {GetTRQSampleTypeName(value), schemaClass ? schemaClass->GetName() : std::string(ClassName())},
                            7150, NelkoES_Warning);
    }
    // Without this, setting the same type again would run the Clear below and lose the standard's
    // contents for nothing.
    if (value == FSampleType) return;
    // What is stored was made for the old type, so it is cleared before the new type is entered.
    // Both flags are false: no notification and no deep clear.
    Clear(false, false);
    FSampleType = value;
}

// Runs one curve calculation for all given Cps. The result object offers concentrations and
// efficiency, so both getters below go through here. The calculator is created on first use and
// then kept.
Intf<Rtl::IInterface> TRQScStandard::CalculateCp(const std::vector<double>& cps) {
    if (!FCalculator) FCalculator = CreateCalculator("StdCurveCpCalc");
    Intf<IStdCurveCpInput> input = Rtl::As<IStdCurveCpInput>(FCalculator->CreateInput());
    input->SetStdCurve(FStdCurve.get());
    input->SetCps(cps);
    return FCalculator->Calculate(input.get());
}

// Gives one concentration per Cp, in the same order. A curve handles the whole list in one
// calculation; other types go value by value through GetConcentration. An empty list returns empty
// without calculating or checking the type.
std::vector<double> TRQScStandard::GetConcentrations(const std::vector<double>& cps) {
    if (FStandardType != rstCurve || cps.empty()) {
        std::vector<double> values;
        for (double cp : cps) values.push_back(GetConcentration(cp));
        return values;
    }
    std::vector<double> concentrations = Rtl::As<IStdCurveConcOutput>(CalculateCp(cps))->GetConcentration();
    // Callers match results to Cps by index, so a shorter or longer answer would pair values with
    // the wrong Cp. It is refused as a whole.
    if (concentrations.size() != cps.size())
        throw EBaseAnalysis("The standard curve gave no concentration.", 7148, NelkoES_Warning);
    return concentrations;
}

double TRQScStandard::GetConcentration(double cp) {
    switch (FStandardType) {
    // Equals 10^12 / 2^cp, worked out through logarithms. A Cp of 0 gives 10^12, a Cp of 10 gives
    // 10^12 / 1024, about 9.77e8, and each further cycle halves the value.
    case rstEfficiency: return std::pow(10.0, 12 - cp * std::log10(2.0));
    case rstCurve: {
        const std::vector<double> concentrations = Rtl::As<IStdCurveConcOutput>(CalculateCp({cp}))->GetConcentration();
        if (concentrations.empty())
            throw EBaseAnalysis("The standard curve gave no concentration.", 7148, NelkoES_Warning);
        return concentrations.front();
    }
    // Types without a conversion of their own, rstCOF among them, end here and throw, so no
    // made-up concentration can enter a ratio.
    default: throw EBaseAnalysis("Standard Not Setup Correctly.", 7148, NelkoES_Warning);
    }
}

// An efficiency standard assumes perfect doubling, the same base of 2 that GetConcentration uses;
// the two must change together. For a curve the efficiency is the one calculated at this Cp.
double TRQScStandard::GetEfficiency(double cp) {
    switch (FStandardType) {
    case rstEfficiency: return 2.0;
    case rstCurve: return Rtl::As<IStdCurveConcOutput>(CalculateCp({cp}))->GetEfficiency();
    default: throw EBaseAnalysis("Standard Not Setup Correctly.", 7149, NelkoES_Warning);
    }
}

std::string TRQScStandard::ErrorMessage() {
    if (GetCurveType() == rctQuant && FStdCurve) return StdCurveStateToString(FStdCurve->GetState());
    return TRQStandard::ErrorMessage();
}

// Resets an own curve whose colour compensation setting equals the flag. An external curve is left
// alone whatever the flag says.
void TRQScStandard::VerifyCurveAfterCC(bool flag, Rtl::IInterface*) {
    if (FStandardType != rstCurve || !FStdCurve || FStdCurve->GetIsExternal()) return;
    Intf<IExternalStandard> external = Rtl::Supports<IExternalStandard>(FStdCurve);
    // A curve without the external standard interface has no colour compensation setting to
    // compare, so it is not reset.
    if (external && external->GetCCUsed() == flag) ResetCurveAfterChange();
}

void TRQScStandard::Assign(Rtl::TPersistent* source) {
    TRQStandard::Assign(source);
    auto* standard = dynamic_cast<TRQScStandard*>(source);
    if (!standard) return;
    // Copied straight into the field. Going through SetSampleType would run Clear on a change of
    // type and throw away what the base has just copied.
    FSampleType = standard->FSampleType;
    if (standard->GetCurveType() == rctQuant) ImportStdCurve(standard->GetStdCurve().get());
}

void TRQScStandard::DoClear(bool notify, bool deep) {
    // The curve object stays and only its contents go, so references to it remain usable. The base
    // clears its own part afterwards.
    if (FStdCurve) Rtl::As<IEMRoot>(FStdCurve)->Clear(notify, deep);
    TRQStandard::DoClear(notify, deep);
}

void TRQScStandard::BeforeLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRQStandard::BeforeLoad(reader, owner, version);
    // Drops the present curve before reading, since LoadFromStream keeps FStdCurve as it is when
    // the stream holds no curve. Without this an old curve would survive the load.
    if (FStandardType == rstCurve) FStdCurve = nullptr;
}

void TRQScStandard::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRQStandard::LoadFromStream(reader, owner, version);
    // The base has loaded its part by now, so this tests the stored type. Nothing further is read
    // for a standard that is not a curve, which matches what SaveToStream writes.
    if (FStandardType != rstCurve) return;
    Intf<IQblStreamable> stored = reader->ReadObject(this, "RQStandardStdCurve", nullptr);
    if (!stored) return;
    if (Intf<IStdCurve> curve = Rtl::Supports<IStdCurve>(stored)) {
        FStdCurve = curve;
        return;
    }
    // The stored object is of some other class, so it is converted by class name to a StdCurve.
    // The last cast takes the converter's result as the curve.
    Intf<Rtl::IInterface> converted;
    ConversionManager()->Convert(std::string(stored->GetAsObject()->ClassName()), "StdCurve", stored.get(), converted);
    FStdCurve = Rtl::As<IStdCurve>(converted);
}

void TRQScStandard::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TRQStandard::SaveToStream(writer, owner);
    // A curve standard without a curve writes nothing, and LoadFromStream accepts the missing
    // entry. The key must be the same in both.
    if (FStandardType == rstCurve && FStdCurve)
        writer->WriteObject(Rtl::As<IQblStreamable>(FStdCurve).get(), this, "RQStandardStdCurve");
}

// ---- TRQScGroupData

namespace {
// This test and the next depend on the order of the enumeration: the target types come first and
// end with rtTargetNegative, and the reference types fill the range given here. rtInvalid falls
// outside both.
bool IsReferenceType(TRQSampleType t) { return t >= rtReferenceUnknown && t <= rtReferenceNegative; }
bool IsTargetType(TRQSampleType t) { return t <= rtTargetNegative; }
// True on the first shared type, so a mixed set counts. This is the loose counterpart of IsOnly.
bool Meets(const TRQSampleTypeSet& types, std::initializer_list<TRQSampleType> some) {
    for (TRQSampleType t : some)
        if (types.Contains(t)) return true;
    return false;
}
// The positions of a subset's samples in list order.
std::vector<std::int32_t> PositionsOf(ISampleList* samples) {
    std::vector<std::int32_t> positions;
    const std::int32_t count = Rtl::As<IEMList>(Intf<ISampleList>(samples))->GetCount();
    for (std::int32_t i = 0; i < count; ++i)
        if (Intf<IEMSample> sample = samples->GetSampleItems(i)) positions.push_back(sample->GetPosition());
    return positions;
}
// Makes a list that keeps its values in the order added and accepts repeats. GetPairTypes needs
// both: its codes 1, 2, 2, 1 describe a layout and would lose their meaning if sorted or merged.
Intf<IIntegerList> NewIntegerList() {
    Intf<IIntegerList> list(static_cast<IIntegerList*>(Rtl::New<TIntegerList>()));
    list->SetSorted(false);
    Rtl::As<IQblDataList>(list)->SetDuplicates(Rtl::dupAccept);
    return list;
}
} // namespace

void TRQScGroupData::Constructed() {
    // Set before the base runs, so an override that the base reaches during construction finds a
    // definite group type. With gtNone, UseSampleType rejects every type.
    FGroupType = gtNone;
    TRQGroupData::Constructed();
    // The ratio exists only from here on. NumeratorIndex and the channel getters accept a missing
    // ratio, which covers calls made while the base is still being constructed.
    FChannelRatio = Rtl::As<IChannelRatio>(intDUDuvModelSvc::ExpModel()->CreateObject("ChannelRatio", AsEMRoot(), ""));
}

Intf<IRQSCSampleList> TRQScGroupData::GetSamples() {
    Intf<IRQSampleList> list = GetSampleList();
    return list ? Rtl::Supports<IRQSCSampleList>(list) : nullptr;
}

Intf<IRQScStandard> TRQScGroupData::GetStandard() {
    Intf<IRQStandard> standard = GetRQStandard();
    return standard ? Rtl::Supports<IRQScStandard>(standard) : nullptr;
}

// The numerator channel is the one this side reads its types, concentrations and Cp ranges from.
// -1 means there is no ratio yet.
std::int32_t TRQScGroupData::NumeratorIndex() { return FChannelRatio ? FChannelRatio->GetNumeratorIndex() : -1; }

// Looks up a well by number with full range checking. Null means no experiment or no such well,
// and callers treat that as nothing to check or add.
Intf<IRQSampleData> TRQScGroupData::SampleDataAt(std::int32_t sampleNo) {
    Intf<IRQExp> exp = GetSampleExperiment();
    if (!exp || sampleNo < 0 || sampleNo >= exp->GetSampleDataCount()) return nullptr;
    return exp->GetSampleData(sampleNo);
}

Intf<IRQSampleList> TRQScGroupData::CreateSampleList() {
    return Rtl::As<IRQSampleList>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantSampleList", AsEMRoot(), ""));
}

Intf<IRQStandard> TRQScGroupData::CreateStandard() {
    return Rtl::As<IRQStandard>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantStandard", AsEMRoot(), ""));
}

// Type and concentration are both read at this side's numerator channel. The same well can hold
// other values in another channel, so the two sides may see it differently.
Intf<IRQSample> TRQScGroupData::CreateSample(IRQSampleData* sampleData) {
    const std::int32_t channel = NumeratorIndex();
    TRQSampleTypeSet types;
    types.Include(sampleData->GetSampleType(channel));
    Intf<IRQSCSample> sample =
        Rtl::As<IRQSCSample>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantSample", AsEMRoot(), ""));
    sample->Initialize(sampleData, types, sampleData->GetConcentration(channel));
    return Rtl::As<IRQSample>(sample);
}

// Keeps the standard in line with the side: the reference side gets a reference standard, the
// target side a target one. A change of type clears the standard, and gtNone leaves it untouched.
void TRQScGroupData::SetGroupType(TGroupDataType value) {
    FGroupType = value;
    Intf<IRQScStandard> standard = GetStandard();
    if (!standard) return;
    if (value == gtReference)
        standard->SetSampleType(rtReferenceStandard);
    else if (value == gtTarget)
        standard->SetSampleType(rtTargetStandard);
}

bool TRQScGroupData::UseSampleType(TRQSampleType type) {
    switch (FGroupType) {
    case gtReference: return IsReferenceType(type);
    case gtTarget: return IsTargetType(type);
    default: return false;
    }
}

// Picks this side's half of a sample's types. The other half must be empty: a set that holds both
// a target and a reference type gives rtInvalid on either side.
TRQSampleType TRQScGroupData::GetSampleType(const TRQSampleTypeSet& types) {
    TRQSampleType target = RelQuantModel::rtInvalid, reference = RelQuantModel::rtInvalid;
    SplitSampleTypes(types, target, reference);
    if (FGroupType == gtReference && target == RelQuantModel::rtInvalid) return reference;
    if (FGroupType == gtTarget && reference == RelQuantModel::rtInvalid) return target;
    return RelQuantModel::rtInvalid;
}

bool TRQScGroupData::IsSampleStandard(IRQSample* sample) {
    if (!sample || !Rtl::Supports<IRQSCSample>(Intf<IRQSample>(sample))) return false;
    if (FGroupType == gtReference) return IsOnly(sample->GetSampleType(), rtReferenceStandard);
    if (FGroupType == gtTarget) return IsOnly(sample->GetSampleType(), rtTargetStandard);
    return false;
}

// Decides whether a change to this sample matters to the side's policy. Unknowns, calibrators and
// standards of the own side do; its negative controls do not. Without a group type everything
// counts.
bool TRQScGroupData::SampleAffectsPolicy(IRQSample* sample) {
    if (FGroupType == gtReference)
        return Meets(sample->GetSampleType(), {rtReferenceUnknown, rtReferenceCalibrator, rtReferenceStandard});
    if (FGroupType == gtTarget)
        return Meets(sample->GetSampleType(), {rtTargetUnknown, rtTargetCalibrator, rtTargetStandard});
    return true;
}

// A negative control is good if its call is negative and it has no error. A null sample, or one
// without the single-colour interface, is not.
bool TRQScGroupData::IsValidNegative(IRQSample* sample) {
    Intf<IRQSCSample> sc = sample ? Rtl::Supports<IRQSCSample>(Intf<IRQSample>(sample)) : nullptr;
    return sc && sc->GetCall() == pdcNegative && !sample->GetHasError();
}

// Gives the verdict both as a result and, with its reason, in status. A call problem is reported
// before the range is looked at, so an uncertain or failed calibrator is ssCalibratorInvalid even
// if its Cp is also out of range.
bool TRQScGroupData::IsValidCalibrator(IRQSample* sample, TSampleStatus& status) {
    status = ssValid;
    Intf<IRQSCSample> sc = sample ? Rtl::Supports<IRQSCSample>(Intf<IRQSample>(sample)) : nullptr;
    if (!sc) return true;
    Intf<IRQSampleData> data = SampleDataAt(sample->GetSampleNo());
    const std::int32_t channel = NumeratorIndex();
    if (sc->GetCall() != pdcPositive || sample->GetHasError()) {
        status = ssCalibratorInvalid;
    } else if (data && data->GetCPRangeHigh(channel) >= 1) {
        const double cp = sc->GetCP();
        // Both bounds belong to the range: for 20 to 25 a Cp of 25 is valid and 25.1 is out of
        // range.
        if (static_cast<double>(data->GetCPRangeLow(channel)) > cp || static_cast<double>(data->GetCPRangeHigh(channel)) < cp)
            status = ssCalibratorOutOfRange;
    }
    return status == ssValid;
}

// Tests the Cps of the whole replicate group of this well against the range set for the well.
// Without sample data or an upper bound above 0 there is nothing to check and the answer is true.
bool TRQScGroupData::CalibratorInRange(std::int32_t sampleNo) {
    Intf<IRQSampleData> data = SampleDataAt(sampleNo);
    if (!data) return true;
    const std::int32_t channel = NumeratorIndex();
    const double low = data->GetCPRangeLow(channel), high = data->GetCPRangeHigh(channel);
    if (high <= 0) return true;
    Intf<IRQSampleList> group;
    GetSampleList()->GetReplicateGroup(sampleNo, true, group);
    for (std::int32_t i = 0; group && i < group->GetSampleCount(); ++i) {
        Intf<IRQSCSample> member = Rtl::Supports<IRQSCSample>(group->GetSample(i));
        // A member without a single-colour interface is given a Cp of 0, the same as a negative
        // one. With a range of 20 to 25 either puts the whole group out of range.
        const double cp = member ? member->GetCP() : 0;
        if (cp < low || cp > high) return false;
    }
    return true;
}

// True if every position exists in this side's experiment and has exactly the given type. An empty
// list passes, so optional calibrators need no special case; a null list is a programming error
// and throws.
bool TRQScGroupData::PositionsValid(IIntegerList* positions, TRQSampleType sampleType, IRQSCGroupData* other) {
    if (!positions) throw Rtl::EAssertionFailed("aPositions cannot be nil when calling TRQScGroup.PositionsValid");
    Intf<IRQExp> exp = GetSampleExperiment();
    if (!exp) return false;
    std::int32_t channel = NumeratorIndex();
    // The other group's channel index may mean a different filter here. Its numerator is therefore
    // looked up in this experiment's format by emission and excitation wavelength.
    if (other) {
        Intf<IChannelRatio> theirs = other->GetChannelRatio();
        Intf<IChannel> numerator = theirs ? theirs->GetNumerator() : nullptr;
        Intf<IDetectionFormat> format = exp->GetDetectionFormat();
        if (numerator)
            channel = format ? Rtl::As<IChannelList>(format)->ActiveIndexOfFilter(numerator->GetEmissionWL(), numerator->GetExcitationWL()) : -1;
        else
            channel = theirs ? theirs->GetNumeratorIndex() : -1;
    }
    Intf<IIntegerList> held(positions);
    for (std::int32_t i = 0; i < Rtl::As<IQblDataList>(held)->GetCount(); ++i) {
        const std::int32_t position = positions->GetItems(i);
        if (position < 0 || position >= exp->GetSampleDataCount()) return false;
        if (exp->GetSampleData(position)->GetSampleType(channel) != sampleType) return false;
    }
    return true;
}

// Describes the subset as one code per sample, in subset order, for LayoutsMatch: 0 not in this
// side's list, 1 a base unknown, 2 a replicate of an unknown, 3 any other type. Unknown, its
// replicate, standard, unused well gives 1, 2, 3, 0.
void TRQScGroupData::GetPairTypes(Intf<IIntegerList>& types) {
    types = NewIntegerList();
    Intf<ISampleSubset> subset = GetSubset();
    Intf<ISampleList> primary = subset ? subset->GetSampleList() : nullptr;
    if (!primary) return;
    Intf<IRQSampleList> list = GetSampleList();
    for (std::int32_t position : PositionsOf(primary.get())) {
        const std::int32_t at = list ? list->IndexOfPosition(position) : -1;
        if (at < 0) {
            // Absent wells still get a code. Skipping them would close the gap and make two
            // different layouts look alike.
            types->AddInteger(0);
            continue;
        }
        Intf<IRQSample> sample = list->GetSample(at);
        if (!Meets(sample->GetSampleType(), {rtTargetUnknown, rtReferenceUnknown}))
            types->AddInteger(3);
        else
            types->AddInteger(sample->GetReplicateOf() == 0 ? 1 : 2);
    }
}

// Rebuilds the list from the subset: each well whose type at the numerator channel belongs to this
// side becomes a new sample. Earlier sample objects are cleared, so results held by them do not
// carry over.
void TRQScGroupData::UpdateSampleList() {
    TRQGroupData::UpdateSampleList();
    const std::int32_t channel = NumeratorIndex();
    Intf<ISampleSubset> subset = GetSubset();
    Intf<ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
    Intf<IRQSampleList> list = GetSampleList();
    // Without a channel or a subset the types cannot be read, so the list stays as it is instead
    // of being emptied.
    if (channel < 0 || !samples || !list) return;
    Intf<IEMList> items = Rtl::As<IEMList>(list);
    // Groups the clearing and adding into one update, so that listeners do not react to a
    // half-filled list.
    items->BeginUpdate();
    items->Clear(false, true);
    for (std::int32_t position : PositionsOf(samples.get())) {
        Intf<IRQSampleData> data = SampleDataAt(position);
        // The subset position doubles as the index into the experiment's sample data. Wells that
        // belong to the other side, or have no data, are passed over.
        if (data && UseSampleType(data->GetSampleType(channel))) list->AddSample(CreateSample(data.get()).get(), false);
    }
    items->EndUpdate();
}

// Returns whether the change concerns this side. The base result is kept and only ever raised to
// true here.
bool TRQScGroupData::DoUpdateSampleInformation(IRQExp* exp, IRQSampleData* sampleData, const Rtl::Variant& position,
                                               const Rtl::Variant& channel, TRQSampleProperty property) {
    bool changed = TRQGroupData::DoUpdateSampleInformation(exp, sampleData, position, channel, property);
    const std::int32_t numerator = NumeratorIndex();
    // An edit in another channel cannot alter what this side reads, so the base's answer stands.
    if (channel.AsInteger() != numerator) return changed;
    Intf<IRQSampleList> list = GetSampleList();
    const std::int32_t at = list ? list->IndexOfPosition(position.AsInteger()) : -1;
    if (at >= 0) {
        // Any real property of a listed sample counts as a change, even if no other step below
        // handles that property.
        changed = changed || property != spNone;
        if (property == spConcentration)
            Rtl::As<IRQSCSample>(list->GetSample(at))->SetConcentration(sampleData->GetConcentration(numerator));
    }
    // Catches a well that is not in the list yet but whose new type belongs to this side. When a
    // well turns from reference standard to target unknown, the target side learns of it here and
    // the reference side through its list above.
    if (property == spSampleType && !changed) {
        const TRQSampleType type = sampleData->GetSampleType(numerator);
        if (FGroupType == gtReference) changed = IsReferenceType(type);
        else if (FGroupType == gtTarget) changed = IsTargetType(type);
    }
    // Only a change of type alters which samples take part, so only that discards the calculation
    // at this point.
    if (changed && property == spSampleType) InvalidateCalculation();
    return changed;
}

void TRQScGroupData::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TRQGroupData::DoModified(target, propertyName, type);
    if (type != mtUpdate) return;
    // The parent rebuilds the sample list on a numerator change already.
    const int which = QblStrings::GetStringIndex(propertyName, {"NumeratorIndex", "DenominatorIndex"}, false);
    // Any other property leaves the calculation alone. Of the ratio's properties it is the two
    // channel indexes that change the measured values.
    if (which < 0) return;
    InvalidateCalculation();
    Intf<IRQStandard> standard = GetRQStandard();
    // Resets the curve only when it is an imported one. An own curve is not reset here.
    if (standard && standard->GetStandardType() == rstCurve && standard->GetIsExternalCurve()) standard->ResetCurveAfterChange();
}

TRQGroupData::TSampleSettingsFactory TRQScGroupData::SampleSettingsClass() {
    // The returned factory keeps a plain pointer to this group data, so it must not be used after
    // the group data is gone.
    return [this](IEMRoot*, IRQSample* sample) {
        return Rtl::As<IEMRoot>(Intf<IRQScSampleSettings>(
            static_cast<IRQScSampleSettings*>(Rtl::New<TRQScSampleSettings>(sample, static_cast<IRQGroupData*>(this)))));
    };
}

// Puts the side on an own standard curve filled from its sample list. The order matters: setting
// the type provides for a curve, SetInternal replaces it with an empty one, and that one is then
// filled.
void TRQScGroupData::SetupStandardCurve() {
    TRQGroupData::SetupStandardCurve();
    Intf<IRQStandard> standard = GetRQStandard();
    if (!standard) return;
    standard->SetStandardType(rstCurve);
    standard->SetInternal();
    // Assign belongs to the persistent objects and not to the interfaces, hence the way back to
    // the objects on both sides.
    if (Intf<IStdCurve> curve = GetStandard()->GetStdCurve())
        dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(curve)->GetObject())
            ->Assign(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(GetSampleList())->GetObject()));
}

void TRQScGroupData::ImportStandard(IStdCurve* curve) {
    BeforeImportStdCurve();
    GetStandard()->ImportStdCurve(curve);
}

// Hands out an independent copy of the side's own curve, so changes to it do not reach this side.
// The result is null for a standard that is not a curve or is already external.
void TRQScGroupData::ExtractExternalCurve(Intf<IStdCurve>& curve) {
    curve = nullptr;
    Intf<IRQStandard> standard = GetRQStandard();
    if (!standard || standard->GetStandardType() != rstCurve || standard->GetIsExternalCurve()) return;
    curve = Rtl::As<IStdCurve>(intDUDuvModelSvc::ExpModel()->CreateObject("StdCurve", nullptr, ""));
    Intf<IStdCurve> mine = GetStandard()->GetStdCurve();
    // By now the caller's curve has been created, so an own curve that is missing or not valid
    // yields an empty curve and not null.
    if (!mine || !mine->GetIsValid()) return;
    Rtl::As<IIntfPersistent>(curve)->AssignIntf(Rtl::As<IIntfPersistent>(mine).get());
    Intf<IExternalStandard> external = Rtl::Supports<IExternalStandard>(curve);
    // The copy is labelled with where it came from: the run, its chemistry, the colour
    // compensation and the channels. Elsewhere it has no group data to ask for these.
    if (!external) return;
    external->SetAnalysisNotes(GetAnalysisNotes());
    external->SetCCID(GetCCID());
    external->SetCCName(GetCCName());
    external->SetCCUsed(GetCCUsed());
    external->SetChemistryTag(GetChemistryTag());
    external->SetDenominator(GetDenominator().get());
    external->SetInstrumentID(GetInstrumentID());
    external->SetLotNo(GetLotNo());
    external->SetNumerator(GetNumerator().get());
    external->SetSourceExpName(GetSourceExpName());
    external->SetSourceExpRunTime(GetSourceExpRunTime());
    external->SetTechnician(GetTechnician());
}

// Carries the template's channels and program over to this side. Channels are matched by
// wavelength, since the same index can mean another filter in this experiment's format.
void TRQScGroupData::AfterTemplate(IRQGroupData* aTemplate) {
    TRQGroupData::AfterTemplate(aTemplate);
    Intf<IRQSCGroupData> theirs = aTemplate ? Rtl::Supports<IRQSCGroupData>(Intf<IRQGroupData>(aTemplate)) : nullptr;
    if (!theirs || !FChannelRatio) return;
    Intf<IChannelRatio> ratio = theirs->GetChannelRatio();
    Intf<IDetectionFormat> format = FChannelRatio->GetDetectionFormat();
    auto indexOf = [&](const Intf<IChannel>& c) {
        // -1 stands for no format to search in, and is then set as the index.
        return format ? Rtl::As<IChannelList>(format)->ActiveIndexOfFilter(c->GetEmissionWL(), c->GetExcitationWL()) : -1;
    };
    Intf<IChannel> denominator = ratio ? ratio->GetDenominator() : nullptr;
    // The denominator is set first. A numerator change makes the parent rebuild the sample list,
    // and by then the other half of the ratio should be in place.
    if (denominator) FChannelRatio->SetDenominatorIndex(indexOf(denominator));
    else FChannelRatio->SetDenominator(nullptr);
    Intf<IChannel> numerator = ratio ? ratio->GetNumerator() : nullptr;
    if (numerator) FChannelRatio->SetNumeratorIndex(indexOf(numerator));
    else FChannelRatio->SetNumerator(nullptr);
    // Selects the template's program only if it differs, which avoids a needless change on this
    // side.
    if (aTemplate->GetSelectedProgramNumber() != GetSelectedProgramNumber()) SelectProgramNumber(aTemplate->GetSelectedProgramNumber());
}

// After a change of format the old channels may no longer exist, so the ratio is set up again from
// the new one. An unchanged format keeps the user's channels.
void TRQScGroupData::BeforeImportExperiment(IRQExp* exp, bool formatChanged) {
    TRQGroupData::BeforeImportExperiment(exp, formatChanged);
    if (!formatChanged || !FChannelRatio) return;
    Intf<IDetectionFormat> format = exp->GetDetectionFormat();
    FChannelRatio->Initialize(format.get(), true, true);
    // Two fallbacks, in this order: the format's default channel, then its first active one.
    // Without a numerator the side reads no types and UpdateSampleList builds nothing.
    if (!FChannelRatio->GetNumerator() && format) FChannelRatio->SetNumerator(format->GetDefaultChannel().get());
    if (!FChannelRatio->GetNumerator() && format) FChannelRatio->SetNumerator(Rtl::As<IChannelList>(format)->GetActiveItems(0).get());
}

bool TRQScGroupData::CanApplyTemplateGroupData(IRQGroupData* aTemplate, std::string& whyNot) {
    Intf<IRQSCGroupData> theirs = aTemplate ? Rtl::Supports<IRQSCGroupData>(Intf<IRQGroupData>(aTemplate)) : nullptr;
    if (theirs) {
        Rtl::TStringList reasons;
        const bool compatible = ChannelRatioCompatable(theirs->GetChannelRatio().get(), &reasons);
        // Reasons are appended, so text the caller has already gathered is kept. They are passed
        // on whether or not the ratios turn out compatible.
        whyNot += reasons.Text();
        return compatible;
    }
    Intf<IObjectClass> schemaClass = GetObjectClass();
    whyNot += "Template object does not contain a " + (schemaClass ? schemaClass->GetDescription() : std::string(ClassName()));
    return false;
}

std::string TRQScGroupData::GetCCName() {
    Intf<IColorCompensation> cc = GetCC();
    return cc ? cc->GetSourceName() : std::string();
}
// This getter and the ones after it describe the run the side belongs to. Without a sample
// experiment the texts are empty and the run time is 0, so ExtractExternalCurve can call them
// without a test.
std::string TRQScGroupData::GetChemistryTag() { return GetSampleExperiment() ? GetSampleExperiment()->GetChemistryTag() : ""; }
std::string TRQScGroupData::GetInstrumentID() { return GetSampleExperiment() ? GetSampleExperiment()->GetInstrumentID() : ""; }
std::string TRQScGroupData::GetLotNo() { return GetSampleExperiment() ? GetSampleExperiment()->GetLotNo() : ""; }
std::string TRQScGroupData::GetTechnician() { return GetSampleExperiment() ? GetSampleExperiment()->GetTechnician() : ""; }
std::string TRQScGroupData::GetSourceExpName() { return GetSampleExperiment() ? GetSampleExperiment()->GetName() : ""; }
double TRQScGroupData::GetSourceExpRunTime() {
    return GetSampleExperiment() ? GetSampleExperiment()->GetExperimentRunEndTime() : 0;
}
Intf<IChannel> TRQScGroupData::GetNumerator() { return FChannelRatio ? FChannelRatio->GetNumerator() : nullptr; }
Intf<IChannel> TRQScGroupData::GetDenominator() { return FChannelRatio ? FChannelRatio->GetDenominator() : nullptr; }

void TRQScGroupData::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TRQGroupData::SaveToStream(writer, owner);
    // The odd spelling of this key is part of the stored format and has to match the one in
    // LoadFromStream, or the ratio would not be found again.
    writer->WriteObject(Rtl::As<IQblStreamable>(FChannelRatio).get(), this, "RGQgroupDataChannelRatio");
    writer->WriteByte(static_cast<std::uint8_t>(FGroupType), "RQGroupDataGroupType");
}

void TRQScGroupData::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRQGroupData::LoadFromStream(reader, owner, version);
    // The ratio gets the experiment's format before its stored contents are read into it. For
    // streams below version 4 this is all it gets, because they hold neither ratio nor group type.
    if (Intf<IRQExp> exp = GetSampleExperiment()) FChannelRatio->Initialize(exp->GetDetectionFormat().get(), true, false);
    if (version < 4) return;
    reader->ReadObject(Rtl::As<IQblStreamable>(FChannelRatio).get(), this, "RGQgroupDataChannelRatio");
    const std::uint8_t type = reader->ReadByte("RQGroupDataGroupType", static_cast<std::uint8_t>(FGroupType));
    // gtNone is the highest group type, so anything above it is refused before the cast and the
    // field keeps its value.
    if (type > gtNone) impZDRelQuantAnalysis::BadStoredValue(std::string(ClassName()), "group type", type, gtNone);
    // Written to the field directly. SetGroupType would also set the sample type of the standard,
    // and that could clear what has just been loaded.
    FGroupType = static_cast<TGroupDataType>(type);
}

// ---- Single-colour pairing

namespace {

// Unlike NewIntegerList, this leaves sorting and duplicates at the list class's own settings. It
// holds sets of base positions, where the order carries no layout.
Intf<IIntegerList> NewPositionList() { return Intf<IIntegerList>(static_cast<IIntegerList*>(Rtl::New<TIntegerList>())); }

// Null counts as empty, which lets the pairing code loop over and compare position lists without
// testing them first.
std::int32_t CountOf(IIntegerList* list) { return list ? list->GetCount() : 0; }

// The sample standard deviation (divisor n - 1); 0 below two values.
double SampleStdDev(const std::vector<double>& values) {
    const std::size_t n = values.size();
    // One value has no spread, and the divisor n - 1 would be 0.
    if (n < 2) return 0;
    // Sums in long double to lose less precision. For 2, 4, 6 the mean is 4, the squares add up to
    // 8, and 8 / 2 under the root gives 2.
    long double mean = 0;
    for (double v : values) mean += v;
    mean /= static_cast<long double>(n);
    long double squares = 0;
    for (double v : values) squares += (v - mean) * (v - mean);
    return static_cast<double>(std::sqrt(squares / static_cast<long double>(n - 1)));
}

std::string JoinPositions(IIntegerList* list) {
    std::string text;
    // Puts the separator before every entry but the first, so 3, 7, 12 has no trailing comma and
    // an empty list gives an empty text.
    for (std::int32_t i = 0; i < CountOf(list); ++i) text += (i ? ", " : "") + std::to_string(list->GetItems(i));
    return text;
}

// The sorted Cps as a plain vector. It is empty without samples, and may also be empty when a
// negative replicate has cleared the list in GetAllCPs.
std::vector<double> CpsOf(IRQSCSampleList* samples, IIntegerList* positions) {
    std::vector<double> values;
    if (!samples) return values;
    Intf<ItcVecFloat> cps;
    samples->GetAllCPs(positions, cps);
    BaseRuntime::TtcDoubleArray data;
    cps->GetData(data);
    for (std::int32_t i = 0; i < data.Length(); ++i) values.push_back(data[i]);
    return values;
}

// Gives 0 without a sample list, and CalculateConcentration turns a Cp of 0 into a ratio of 0.
double MedianOf(IRQSCSampleList* samples, IIntegerList* positions) {
    return samples ? samples->GetMedianCrossingPoint(positions) : 0;
}

TPCRDetectorCall CallOf(IRQSCSampleList* samples, IIntegerList* positions) {
    return samples ? samples->GetCallFromBasePositions(positions) : pdcNegative;
}

} // namespace

void TRQSCPairing::Constructed() {
    TRQPairing::Constructed();
    // The four lists hold base positions, one list per role. They are created here once and
    // LoadFromStream reads into these very objects, so they must exist before a load.
    FCalibratorReferences = NewPositionList();
    FCalibratorTargets = NewPositionList();
    FReferences = NewPositionList();
    FTargets = NewPositionList();
}

void TRQSCPairing::BeforeDestruction() {
    FCalibratorReferences = FCalibratorTargets = FReferences = FTargets = nullptr;
    TRQPairing::BeforeDestruction();
}

// The group is looked up on each call and not stored, so a pairing follows its group and simply
// finds no samples while it has none.
Intf<IRQSCGroup> TRQSCPairing::GetSCGroup() { return Rtl::Supports<IRQSCGroup>(GetRQGroup()); }

Intf<IRQSCSampleList> TRQSCPairing::TargetSamples() {
    Intf<IRQSCGroup> group = GetSCGroup();
    Intf<IRQSCGroupData> data = group ? group->GetTargetData() : nullptr;
    return data ? data->GetSamples() : nullptr;
}

Intf<IRQSCSampleList> TRQSCPairing::ReferenceSamples() {
    Intf<IRQSCGroup> group = GetSCGroup();
    Intf<IRQSCGroupData> data = group ? group->GetReferenceData() : nullptr;
    return data ? data->GetSamples() : nullptr;
}

bool TRQSCPairing::ReferenceExpValid(IRQExp*, std::int32_t) {
    throw Rtl::EAssertionFailed("Cannot call " + std::string(ClassName()) + ".ReferenceExpValid");
}

// Files the sample's base position under its role. Standards, negative controls and samples with
// mixed types match no list and are seen by the base only.
void TRQSCPairing::AddSample(IRQSample* sample) {
    TRQPairing::AddSample(sample);
    const std::uint32_t bits = sample->GetSampleType().Bits();
    IIntegerList* list = nullptr;
    if (bits == 1u << rtTargetUnknown) list = FTargets.get();
    else if (bits == 1u << rtTargetCalibrator) list = FCalibratorTargets.get();
    else if (bits == 1u << rtReferenceUnknown) list = FReferences.get();
    else if (bits == 1u << rtReferenceCalibrator) list = FCalibratorReferences.get();
    // Replicates share the base position, so adding wells 3 and 5, where 5 repeats 3, enters
    // position 3 once. The replicates are found again through the sample list.
    if (!list || list->IndexOfInteger(sample->GetBasePosition()) >= 0) return;
    list->AddInteger(sample->GetBasePosition());
    // Named once, when the first unknown of a side completes the pair; a sample added again renames nothing.
    const bool unknown = (bits & ((1u << rtTargetUnknown) | (1u << rtReferenceUnknown))) != 0;
    if (CountOf(list) == 1 && unknown && CountOf(FTargets.get()) > 0 && CountOf(FReferences.get()) > 0) UpdateName();
}

// Builds a name such as A1/B1 from the lowest well of each side. Without an unknown on both sides
// the present name stays.
void TRQSCPairing::UpdateName() {
    if (CountOf(FTargets.get()) == 0 || CountOf(FReferences.get()) == 0) return;
    Intf<IRQSCGroup> group = GetSCGroup();
    auto label = [](IRQSCSampleList* samples, IIntegerList* positions) {
        std::string text;
        // Starts at the largest possible value so that the first group found is taken. Groups are
        // compared by position number, not by the text of the position.
        std::int32_t smallest = std::numeric_limits<std::int32_t>::max();
        if (!samples) return text;
        for (std::int32_t i = 0; i < CountOf(positions); ++i) {
            Intf<IRQSampleList> replicates;
            Rtl::As<IRQSampleList>(Intf<IRQSCSampleList>(samples))->GetReplicateGroup(positions->GetItems(i), false, replicates);
            // A position whose group has no samples contributes nothing to the label; taking its
            // first sample would fail.
            if (replicates->GetSampleCount() == 0) continue;
            Intf<IRQSample> first = replicates->GetSample(0);
            if (first->GetPosition() < smallest) {
                smallest = first->GetPosition();
                text = first->GetPosAsStr();
            }
        }
        return text;
    };
    const std::string name = label(TargetSamples().get(), FTargets.get()) + "/" + label(ReferenceSamples().get(), FReferences.get());
    Intf<IRQGroup> plain = group ? Rtl::Supports<IRQGroup>(group) : nullptr;
    Intf<IEMList> pairings = plain ? Rtl::Supports<IEMList>(plain->GetPairings()) : nullptr;
    std::string chosen = name;
    // Appends (2), (3) and so on until no pairing of the group has the name. If A1/B1 and A1/B1
    // (2) exist, this one becomes A1/B1 (3). Without a group the plain name is used.
    for (int n = 2; pairings && pairings->IndexOfName(chosen) >= 0; ++n) chosen = name + " (" + std::to_string(n) + ")";
    SetName(chosen);
}

// Tests whether the sample's base position is in the list for its role, so a replicate is included
// through its base sample. The target part of the type is looked at first; standards and negative
// controls give false.
bool TRQSCPairing::IncludesSample(IRQSample* sample) {
    TRQSampleType target = RelQuantModel::rtInvalid, reference = RelQuantModel::rtInvalid;
    SplitSampleTypes(sample->GetSampleType(), target, reference);
    const std::int32_t base = sample->GetBasePosition();
    if (target == rtTargetUnknown) return FTargets->IndexOfInteger(base) >= 0;
    if (target == rtTargetCalibrator) return FCalibratorTargets->IndexOfInteger(base) >= 0;
    if (reference == rtReferenceUnknown) return FReferences->IndexOfInteger(base) >= 0;
    if (reference == rtReferenceCalibrator) return FCalibratorReferences->IndexOfInteger(base) >= 0;
    return false;
}

bool TRQSCPairing::GetHasCalibrator() {
    // A calibrator on one side alone cannot form a ratio, so both lists must have entries.
    return CountOf(FCalibratorReferences.get()) > 0 && CountOf(FCalibratorTargets.get()) > 0;
}

// Needs unknowns on both sides, and calibrators on both sides or on neither. A target calibrator
// without a reference calibrator makes the pairing invalid.
bool TRQSCPairing::GetIsValid() {
    const bool references = CountOf(FCalibratorReferences.get()) > 0, targets = CountOf(FCalibratorTargets.get()) > 0;
    return CountOf(FReferences.get()) > 0 && CountOf(FTargets.get()) > 0 && references == targets;
}

TPCRDetectorCall TRQSCPairing::GetTargetCall() { return CallOf(TargetSamples().get(), FTargets.get()); }
TPCRDetectorCall TRQSCPairing::GetReferenceCall() { return CallOf(ReferenceSamples().get(), FReferences.get()); }
TPCRDetectorCall TRQSCPairing::GetCalibratorTargetCall() { return CallOf(TargetSamples().get(), FCalibratorTargets.get()); }
TPCRDetectorCall TRQSCPairing::GetCalibratorReferenceCall() {
    return CallOf(ReferenceSamples().get(), FCalibratorReferences.get());
}

// Compares the calls of all replicates of all positions with one another, not just within a group.
// Without samples there is nothing that could differ, so the answer is true.
bool TRQSCPairing::CallsSame(IIntegerList* positions, IRQSCSampleList* samples) {
    if (!samples) return true;
    bool same = true;
    // pdcNotCalculated also serves as the mark for no call seen yet. Leading samples without a
    // call are therefore skipped, while one that comes after a real call counts as different.
    TPCRDetectorCall first = pdcNotCalculated;
    for (std::int32_t p = 0; p < CountOf(positions); ++p) {
        Intf<IRQSampleList> replicates;
        Rtl::As<IRQSampleList>(Intf<IRQSCSampleList>(samples))->GetReplicateGroup(positions->GetItems(p), true, replicates);
        for (std::int32_t i = 0; i < replicates->GetSampleCount(); ++i) {
            Intf<IRQSample> member = replicates->GetSample(i);
            Intf<IRQSCSample> sc = Rtl::Supports<IRQSCSample>(member);
            if (!sc)
                throw ERelQuantException("Unable to get calls for position " + member->GetPosAsStr() + ".", 7147,
                                         NelkoES_Warning);
            if (first == pdcNotCalculated) {
                first = sc->GetCall();
            } else if (sc->GetCall() != first) {
                same = false;
                // Leaves the inner loop only. Later positions are still walked, but nothing sets
                // same back to true.
                break;
            }
        }
    }
    return same;
}

bool TRQSCPairing::TargetCallsSame() { return CallsSame(FTargets.get(), TargetSamples().get()); }
bool TRQSCPairing::ReferenceCallsSame() { return CallsSame(FReferences.get(), ReferenceSamples().get()); }

// Two pairings share their calibrators if both the reference and the target lists agree. A null
// pairing or one of another kind does not.
bool TRQSCPairing::CalibratorsSame(IRQPairing* pairing) {
    Intf<IRQSCPairing> other = pairing ? Rtl::Supports<IRQSCPairing>(Intf<IRQPairing>(pairing)) : nullptr;
    if (!other) return false;
    return ListsSame(FCalibratorReferences.get(), other->GetCalibratorReferences().get()) &&
           ListsSame(FCalibratorTargets.get(), other->GetCalibratorTargets().get());
}

TRQPairingState TRQSCPairing::GetCalibratorState() {
    const TRQPairingState state = TRQPairing::GetCalibratorState();
    // The range check can only lower a positive state. Any other state from the base already says
    // more and is returned as it is.
    if (state != psPositive) return state;
    Intf<IRQSCGroup> group = GetSCGroup();
    if (!group) return state;
    auto inRange = [](IRQSCGroupData* data, IIntegerList* positions) {
        // Missing group data counts as in range, since there is no range to break.
        for (std::int32_t i = 0; i < CountOf(positions); ++i)
            if (data && !data->CalibratorInRange(positions->GetItems(i))) return false;
        return true;
    };
    if (!inRange(group->GetReferenceData().get(), FCalibratorReferences.get())) return psCalibratorIndeterminate;
    if (!inRange(group->GetTargetData().get(), FCalibratorTargets.get())) return psCalibratorIndeterminate;
    return state;
}

namespace {

using TKnownList = std::vector<std::pair<double, double>>;

// What one side's standard makes of a Cp: E^Cp for an efficiency standard, else its curve's concentration.
struct TSideStandard {
    // Has to stay the first member: the constructor reads Efficiency out of it, and members are
    // initialised in the order of their declaration.
    Intf<IRQScStandard> Standard;
    bool Efficiency = false;
    // Values worked out before, by Cp; nil or empty: none.
    const TKnownList* Known = nullptr;
    TSideStandard(IRQSCGroupData* data, const TKnownList* known)
        : Standard(data->GetStandard()), Efficiency(Rtl::As<IRQStandard>(Standard)->GetStandardType() == rstEfficiency),
          Known(known) {}
    // Needs the known list sorted by Cp, which CalculateRatios provides. The match is exact and
    // not within a tolerance; it succeeds because both sides get their Cps from the same calls on
    // the same lists.
    const double* Find(double cp) const {
        if (!Known) return nullptr;
        const auto at = std::lower_bound(Known->begin(), Known->end(), cp,
                                         [](const std::pair<double, double>& entry, double key) { return entry.first < key; });
        return at != Known->end() && at->first == cp ? &at->second : nullptr;
    }
    // The two kinds of value run in opposite directions. With efficiency 2 a Cp of 10 gives 1024
    // and grows with the Cp, while a curve's concentration is what was in the sample. RatioOf
    // makes up for that.
    double Value(double cp) const {
        if (const double* known = Find(cp)) return *known;
        return Efficiency ? std::pow(Standard->GetEfficiency(cp), cp) : Standard->GetConcentration(cp);
    }
    // The values of several Cps: a curve standard of this model calculates them at once.
    std::vector<double> Values(const std::vector<double>& cps) const {
        std::vector<double> values;
        values.reserve(cps.size());
        for (double cp : cps) {
            // One unknown Cp is enough to give up on the stored values: the loop ends short, the
            // sizes differ and the whole list is calculated. An empty list passes as complete.
            const double* known = Find(cp);
            if (!known) break;
            values.push_back(*known);
        }
        if (values.size() == cps.size()) return values;
        // The combined calculation is a method of the class and not of the interface, so a curve
        // standard of another class falls through to the loop below.
        auto* curve = Efficiency ? nullptr : dynamic_cast<TRQScStandard*>(Rtl::As<IEMRoot>(Standard)->GetObject());
        if (curve) return curve->GetConcentrations(cps);
        // Drops the part taken from the known values, or they would appear twice in the result.
        values.clear();
        for (double cp : cps) values.push_back(Value(cp));
        return values;
    }
};

// Efficiencies give reference over target, anything else target over reference.
double RatioOf(const TSideStandard& target, double t, const TSideStandard& reference, double r) {
    // With efficiency 2, target Cp 20 and reference Cp 22, the values are 2^20 and 2^22, and
    // reference over target gives 4. Concentrations of 10^12 / 2^20 and 10^12 / 2^22 give the same
    // 4 as target over reference.
    return target.Efficiency && reference.Efficiency ? r / t : t / r;
}

} // namespace

// The ratio of one target Cp to one reference Cp, the step behind both the unknown and the
// calibrator ratio.
double TRQSCPairing::CalculateConcentration(double targetCp, double referenceCp) {
    // A Cp of 0 means that no usable Cp exists. Returning here keeps the standards from being
    // asked for a value at cycle 0.
    if (targetCp == 0.0 || referenceCp == 0.0) return 0;
    Intf<IRQSCGroup> group = GetSCGroup();
    Rtl::Assert(group != nullptr, "A single-colour pairing calculates only inside its group", __FILE__);
    // While CalculateRatios runs, FKnown supplies curve values worked out in advance. At other
    // times it is null and each value is calculated when asked for.
    const TSideStandard target(group->GetTargetData().get(), FKnown ? &FKnown->Target : nullptr),
        reference(group->GetReferenceData().get(), FKnown ? &FKnown->Reference : nullptr);
    return RatioOf(target, target.Value(targetCp), reference, reference.Value(referenceCp));
}

void TRQSCPairing::DoCalculateRatios() {
    TRQPairing::DoCalculateRatios();
    Intf<IRQSCGroup> group = GetSCGroup();
    Intf<IRQGroup> plain = group ? Rtl::Supports<IRQGroup>(group) : nullptr;
    // Without a valid group, and that includes valid standards, the ratios stay as the base has
    // left them.
    if (!plain || !plain->GetIsValid()) return;
    Intf<IRQSCSampleList> targets = TargetSamples(), references = ReferenceSamples();
    SetConcentrationRatio(CalculateConcentration(MedianOf(targets.get(), FTargets.get()),
                                                 MedianOf(references.get(), FReferences.get())));
    // A calibrator ratio of 0 stands for no calibrator. It is written in any case, so a value from
    // an earlier calculation with a calibrator does not remain.
    SetCalibratorConcentrationRatio(
        GetHasCalibrator() ? CalculateConcentration(MedianOf(targets.get(), FCalibratorTargets.get()),
                                                    MedianOf(references.get(), FCalibratorReferences.get()))
                           : 0);
}

// Combines every target replicate with every reference replicate: 3 target and 2 reference Cps
// give 6 ratios. Their spread is the error. Empty if either side has no Cps.
std::vector<double> TRQSCPairing::AllRatios(IIntegerList* targets, IIntegerList* references) {
    const std::vector<double> t = CpsOf(TargetSamples().get(), targets), r = CpsOf(ReferenceSamples().get(), references);
    std::vector<double> ratios;
    if (t.empty() || r.empty()) return ratios;
    ratios.reserve(t.size() * r.size());
    // Not null at this point: Cps on both sides can only have been found through the group.
    Intf<IRQSCGroup> group = GetSCGroup();
    const TSideStandard target(group->GetTargetData().get(), FKnown ? &FKnown->Target : nullptr),
        reference(group->GetReferenceData().get(), FKnown ? &FKnown->Reference : nullptr);
    // Each Cp's value once, of the Cps in a pair without a Cp of 0 only (a curve's concentrations are one
    // calculation).
    const bool anyTarget = std::any_of(t.begin(), t.end(), [](double cp) { return cp != 0.0; });
    const bool anyReference = std::any_of(r.begin(), r.end(), [](double cp) { return cp != 0.0; });
    auto valuesOf = [](const TSideStandard& side, const std::vector<double>& cps, bool needed) {
        // The result starts out as zeros, one per Cp, so positions with a Cp of 0 are already
        // right and indexes stay aligned with cps.
        std::vector<double> used, values(cps.size(), 0.0);
        if (!needed) return values;
        for (double cp : cps)
            if (cp != 0.0) used.push_back(cp);
        const std::vector<double> computed = side.Values(used);
        // k moves on only when a non-zero Cp is met. For the Cps 0, 21, 23 two values are
        // computed, and they land at indexes 1 and 2.
        for (std::size_t i = 0, k = 0; i < cps.size(); ++i)
            if (cps[i] != 0.0) values[i] = computed[k++];
        return values;
    };
    // The flags are crossed on purpose: target values are of use only if some reference Cp is not
    // 0, and the other way round. Otherwise every ratio is 0 and no curve has to be calculated.
    const std::vector<double> targetValues = valuesOf(target, t, anyReference);
    const std::vector<double> referenceValues = valuesOf(reference, r, anyTarget);
    for (std::size_t i = 0; i < t.size(); ++i)
        for (std::size_t j = 0; j < r.size(); ++j)
            ratios.push_back(t[i] == 0.0 || r[j] == 0.0 ? 0.0 : RatioOf(target, targetValues[i], reference, referenceValues[j]));
    return ratios;
}

// Collects all Cps the ratio and error steps will ask for, calculates them per curve in one go,
// and then lets the normal calculation find them through FKnown. The results are meant to be the
// same as without it, with fewer curve calculations.
void TRQSCPairing::CalculateRatios() {
    Intf<IRQSCGroup> group = GetSCGroup();
    Intf<IRQGroup> plain = group ? Rtl::Supports<IRQGroup>(group) : nullptr;
    if (!plain || !plain->GetIsValid()) {
        TRQPairing::CalculateRatios();
        return;
    }
    Intf<IRQSCGroupData> targetData = group->GetTargetData(), referenceData = group->GetReferenceData();
    auto isCurve = [](IRQSCGroupData* data) {
        return data && Rtl::As<IRQStandard>(Intf<IRQScStandard>(data->GetStandard()))->GetStandardType() == rstCurve;
    };
    // With no curve on either side there is nothing worth preparing, as the other conversions are
    // plain arithmetic.
    if (!isCurve(targetData.get()) && !isCurve(referenceData.get())) {
        TRQPairing::CalculateRatios();
        return;
    }
    // The Cps each side is asked for below: the medians of a pair without a 0, and for the errors every non-zero
    // Cp of a side whose other side has one.
    std::vector<double> targetCps, referenceCps;
    Intf<IRQSCSampleList> targets = TargetSamples(), references = ReferenceSamples();
    const bool calibrator = GetHasCalibrator();
    auto medians = [&](IIntegerList* t, IIntegerList* r) {
        const double mt = MedianOf(targets.get(), t), mr = MedianOf(references.get(), r);
        // Follows CalculateConcentration, which returns 0 without asking either standard when one
        // of the Cps is 0.
        if (mt == 0.0 || mr == 0.0) return;
        targetCps.push_back(mt);
        referenceCps.push_back(mr);
    };
    // Follows the crossed rule in AllRatios. If the rule there changes, this has to change too, or
    // values are prepared for nothing or calculated a second time.
    auto all = [&](IIntegerList* t, IIntegerList* r) {
        const std::vector<double> tc = CpsOf(targets.get(), t), rc = CpsOf(references.get(), r);
        const auto nonZero = [](double cp) { return cp != 0.0; };
        if (std::any_of(rc.begin(), rc.end(), nonZero)) std::copy_if(tc.begin(), tc.end(), std::back_inserter(targetCps), nonZero);
        if (std::any_of(tc.begin(), tc.end(), nonZero)) std::copy_if(rc.begin(), rc.end(), std::back_inserter(referenceCps), nonZero);
    };
    medians(FTargets.get(), FReferences.get());
    if (calibrator) medians(FCalibratorTargets.get(), FCalibratorReferences.get());
    // Without both sample lists AllRatios returns before it asks for a value, so there are no Cps
    // to collect.
    if (targets && references) {
        all(FTargets.get(), FReferences.get());
        if (calibrator) all(FCalibratorTargets.get(), FCalibratorReferences.get());
    }
    // Only curve sides are worked out first: other values cost no calculation. A failing calculation is left to
    // raise where the ratios ask for it.
    auto known = [](IRQSCGroupData* data, std::vector<double>& cps) {
        TKnownList values;
        const TSideStandard side(data, nullptr);
        if (Rtl::As<IRQStandard>(side.Standard)->GetStandardType() != rstCurve) return values;
        // NaN has no place in an ordering, so it would upset both the sort and the search in Find.
        // A ratio that needs it asks the curve directly.
        cps.erase(std::remove_if(cps.begin(), cps.end(), [](double cp) { return std::isnan(cp); }), cps.end());
        if (cps.empty()) return values;
        std::sort(cps.begin(), cps.end());
        // unique removes neighbours only, so it relies on the sort before it: 22, 20, 22 becomes
        // 20, 22, 22 and then 20, 22.
        cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
        try {
            const std::vector<double> computed = side.Values(cps);
            values.reserve(cps.size());
            // The concentrations come back in the order of cps, which is sorted by now, so the
            // pairs are in the order that the binary search in Find needs.
            for (std::size_t i = 0; i < cps.size(); ++i) values.emplace_back(cps[i], computed[i]);
        } catch (const std::exception&) {
            values.clear();
        }
        return values;
    };
    TKnownValues values{known(targetData.get(), targetCps), known(referenceData.get(), referenceCps)};
    // Clears FKnown on every way out, exceptions included. It is declared after values and so
    // destroyed before it, which means FKnown cannot be left pointing at a list that is gone.
    struct TForget {
        const TKnownValues*& Known;
        ~TForget() { Known = nullptr; }
    } forget{FKnown};
    FKnown = &values;
    TRQPairing::CalculateRatios();
}

// Takes the errors as the standard deviation over all replicate combinations, separately for the
// unknown, the calibrator and the normalised ratios.
void TRQSCPairing::DoCalculateErrors() {
    TRQPairing::DoCalculateErrors();
    Intf<IRQSCGroup> group = GetSCGroup();
    Intf<IRQGroup> plain = group ? Rtl::Supports<IRQGroup>(group) : nullptr;
    if (!plain || !plain->GetIsValid()) return;
    const std::vector<double> unknown = AllRatios(FTargets.get(), FReferences.get());
    SetConcentrationRatioError(SampleStdDev(unknown));
    // Stays empty without a calibrator. The calibrator error and the normalised error then both
    // come out as 0.
    std::vector<double> calibrator;
    if (GetHasCalibrator()) calibrator = AllRatios(FCalibratorTargets.get(), FCalibratorReferences.get());
    SetCalibratorConcentrationRatioError(SampleStdDev(calibrator));
    // The same factor applies to every normalised ratio, so it is worked out once outside the
    // loops.
    const double factor = GetMultiplicationFactor() / GetCorrectionFactor();
    std::vector<double> normalized;
    // Each unknown ratio is divided by each calibrator ratio: 6 and 4 of them give 24 values. With
    // a factor of 1, an unknown ratio of 6 and a calibrator ratio of 2 contribute 3.
    normalized.reserve(unknown.size() * calibrator.size());
    for (double u : unknown)
        for (double c : calibrator) normalized.push_back(u / c * factor);
    SetNormalizedRatioError(SampleStdDev(normalized));
}

void TRQSCPairing::DoAfterTemplate(IRQPairing* source) {
    TRQPairing::DoAfterTemplate(source);
    Intf<IRQSCPairing> other = source ? Rtl::Supports<IRQSCPairing>(Intf<IRQPairing>(source)) : nullptr;
    if (!other) return;
    // Builds new lists, so the pairing and the template do not share them and adding a sample to
    // one leaves the other alone.
    auto copy = [](const Intf<IIntegerList>& from) {
        Intf<IIntegerList> list = NewPositionList();
        for (std::int32_t i = 0; i < CountOf(from.get()); ++i) list->AddInteger(from->GetItems(i));
        return list;
    };
    // The positions are taken over as they stand. Whether they fit this experiment's samples is
    // what TRQSCGroup::PairingPositionsValid checks.
    FCalibratorReferences = copy(other->GetCalibratorReferences());
    FCalibratorTargets = copy(other->GetCalibratorTargets());
    FReferences = copy(other->GetReferences());
    FTargets = copy(other->GetTargets());
}

// Adds one entry per replicate, not per base position, each tied to this pairing. The order of the
// roles below sets the order of the entries: calibrators first, targets before references.
void TRQSCPairing::AddPairingSamples(IEMList* list) {
    TRQPairing::AddPairingSamples(list);
    Intf<IRQSCSampleList> targets = TargetSamples(), references = ReferenceSamples();
    const std::pair<IIntegerList*, IRQSCSampleList*> roles[] = {{FCalibratorTargets.get(), targets.get()},
                                                                 {FCalibratorReferences.get(), references.get()},
                                                                 {FTargets.get(), targets.get()},
                                                                 {FReferences.get(), references.get()}};
    for (const auto& [positions, samples] : roles) {
        // Without a sample list the positions cannot be resolved, so that role is left out and the
        // others still appear.
        if (!samples) continue;
        for (std::int32_t p = 0; p < CountOf(positions); ++p) {
            Intf<IRQSampleList> replicates;
            Rtl::As<IRQSampleList>(Intf<IRQSCSampleList>(samples))->GetReplicateGroup(positions->GetItems(p), true, replicates);
            for (std::int32_t i = 0; i < replicates->GetSampleCount(); ++i) {
                Intf<IRQPairingSample> entry = Rtl::As<IRQPairingSample>(
                    intDUDuvModelSvc::ExpModel()->CreateObject(&TRQPairingSample::StaticClass(), list, ""));
                entry->SetPairing(this);
                entry->SetSample(replicates->GetSample(i).get());
                list->Add(Rtl::As<IEMRoot>(entry).get());
            }
        }
    }
}

void TRQSCPairing::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TRQPairing::SaveToStream(writer, owner);
    // The four short keys are shared with LoadFromStream and also name the entries in the summary.
    writer->WriteObject(Rtl::As<IQblStreamable>(FCalibratorReferences).get(), this, "CalRef");
    writer->WriteObject(Rtl::As<IQblStreamable>(FCalibratorTargets).get(), this, "CalTarget");
    writer->WriteObject(Rtl::As<IQblStreamable>(FReferences).get(), this, "Ref");
    writer->WriteObject(Rtl::As<IQblStreamable>(FTargets).get(), this, "Target");
}

void TRQSCPairing::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRQPairing::LoadFromStream(reader, owner, version);
    // Streams of version 1 and below hold no position lists, so the lists keep their present
    // contents.
    if (version <= 1) return;
    reader->ReadObject(Rtl::As<IQblStreamable>(FCalibratorReferences).get(), this, "CalRef");
    reader->ReadObject(Rtl::As<IQblStreamable>(FCalibratorTargets).get(), this, "CalTarget");
    reader->ReadObject(Rtl::As<IQblStreamable>(FReferences).get(), this, "Ref");
    reader->ReadObject(Rtl::As<IQblStreamable>(FTargets).get(), this, "Target");
}

void TRQSCPairing::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TRQPairing::SaveSummary(verbosity, writer);
    writer->WriteString(JoinPositions(FCalibratorReferences.get()), "CalRef");
    writer->WriteString(JoinPositions(FCalibratorTargets.get()), "CalTarget");
    writer->WriteString(JoinPositions(FReferences.get()), "Ref");
    writer->WriteString(JoinPositions(FTargets.get()), "Target");
    // The medians are worked out from the present samples when the summary is written and are not
    // stored in the pairing.
    writer->WriteDouble(MedianOf(TargetSamples().get(), FTargets.get()), "Target Median Cp");
    writer->WriteDouble(MedianOf(ReferenceSamples().get(), FReferences.get()), "Reference Median Cp");
}

// ---- Single-colour result rows, settings views and set-up

TRQScResultDisplay::TRQScResultDisplay(IRQPairing* pairing, const std::string& position,
                                       const std::string& sampleDescription, const std::string& sampleName,
                                       double cpMedian, TPCRDetectorCall call,
                                       const TRQResultDisplayTypeSet& displayType, bool showValues, bool calibratorLine)
    : TRQResultDisplay(pairing, position, sampleDescription, sampleName, displayType, showValues, calibratorLine),
      FCpMedian(calibratorLine && call != pdcPositive ? 0 : cpMedian), FCall(call) {}

const Rtl::TPropertyTable& TRQScResultDisplay::PublishedProperties() {
    // The published median has already been adjusted by the constructor: on a calibrator line it
    // is 0 unless the call is positive. On other lines it is the median as passed in.
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TRQScResultDisplay>()
                                                 .ReadOnly("CpMedian", [](TRQScResultDisplay& d) { return d.GetCpMedian(); })
                                                 .Build();
    return table;
}

// A row built without a pairing or wells, which leaves an empty line in the list.
void TRQScDisplayResultList::AddBlankDisplay() {
    Intf<IRQScResultDisplay> row(static_cast<IRQScResultDisplay*>(Rtl::New<TRQScResultDisplay>()));
    Add(Rtl::As<IEMRoot>(row).get());
}

// Adds one row per base position. The first row speaks for the whole set: it has the description,
// the median over all positions and the values. Further rows show just their own wells and name,
// along with the shared call.
void TRQScDisplayResultList::CreateDisplayItems(IRQSCSampleList* samples, IIntegerList* positions, IRQPairing* pairing,
                                                const std::string& sampleDescription, TPCRDetectorCall call,
                                                const TRQResultDisplayTypeSet& displayType, IRQExp* experiment,
                                                bool showValues, bool calibratorLine) {
    Intf<IRQSampleList> list = Rtl::As<IRQSampleList>(Intf<IRQSCSampleList>(samples));
    // With the known list class the group can be walked in place. Any other implementation goes
    // through the interface and a temporary list; both feed the same addWell.
    auto* walked = dynamic_cast<TRQSampleList*>(Rtl::As<IEMRoot>(list)->GetObject());
    for (std::int32_t k = 0; k < CountOf(positions); ++k) {
        const bool first = k == 0;
        const std::int32_t position = positions->GetItems(k);
        std::string wells;
        int members = 0;
        auto addWell = [&wells, &members](IRQSample* sample) {
            wells += (members++ ? ", " : "") + sample->GetPosAsStr();
            // True asks the walk to go on to the next replicate.
            return true;
        };
        if (walked) {
            walked->ForEachOfReplicateGroup(position, true, addWell);
        } else {
            Intf<IRQSampleList> replicates;
            list->GetReplicateGroup(position, true, replicates);
            for (std::int32_t i = 0; i < replicates->GetSampleCount(); ++i) addWell(replicates->GetSample(i).get());
        }
        std::string name;
        const std::int32_t at = list->IndexOfPosition(position);
        // The name comes from the list if the well is in it, else from the experiment, where the
        // position is the index. If neither has it, the name stays empty.
        if (at >= 0) {
            name = list->GetSample(at)->GetName();
        } else if (experiment && position >= 0 && position < experiment->GetSampleDataCount()) {
            name = experiment->GetSampleData(position)->GetName();
        }
        Intf<IRQScResultDisplay> row(static_cast<IRQScResultDisplay*>(Rtl::New<TRQScResultDisplay>(
            pairing, wells, first ? sampleDescription : std::string(), name,
            first ? samples->GetMedianCrossingPoint(positions) : 0.0, call,
            first ? displayType : TRQResultDisplayTypeSet(), first && showValues, calibratorLine)));
        Add(Rtl::As<IEMRoot>(row).get());
    }
}

namespace {

// The pairing's single-colour view and its group's, both or neither.
bool SingleColour(IRQPairing* pairing, Intf<IRQSCPairing>& sc, Intf<IRQSCGroup>& group) {
    sc = pairing ? Rtl::Supports<IRQSCPairing>(Intf<IRQPairing>(pairing)) : nullptr;
    group = sc ? Rtl::Supports<IRQSCGroup>(pairing->GetRQGroup()) : nullptr;
    return sc && group && group->GetTargetData() && group->GetReferenceData();
}

// Puts both position lists into a new one and leaves the originals alone. It serves to get one
// call for unknowns and calibrators together.
Intf<IIntegerList> Joined(IIntegerList* a, IIntegerList* b) {
    Intf<IIntegerList> list = NewPositionList();
    for (IIntegerList* part : {a, b})
        for (std::int32_t i = 0; i < CountOf(part); ++i) list->AddInteger(part->GetItems(i));
    return list;
}

TRQResultDisplayTypeSet DisplayTypes(std::initializer_list<TRQResultDisplayType> types) {
    TRQResultDisplayTypeSet set;
    for (TRQResultDisplayType t : types) set.Include(t);
    return set;
}

} // namespace

// Adds the rows of the unknowns, targets first. Pairings that are not single-colour, or whose
// group lacks a side, get what the base adds and nothing more.
void TRQScDisplayResultList::AddPairing(IRQPairing* pairing) {
    TRQDisplayResultList::AddPairing(pairing);
    Intf<IRQSCPairing> sc;
    Intf<IRQSCGroup> group;
    if (!SingleColour(pairing, sc, group)) return;
    Intf<IRQSCGroupData> target = group->GetTargetData(), reference = group->GetReferenceData();
    Intf<IRQSCSampleList> targets = target->GetSamples(), references = reference->GetSamples();
    // Without calibrators there is no normalised ratio to show, so that display type is left out
    // of the target line.
    const bool noCalibrators = CountOf(sc->GetCalibratorTargets().get()) == 0 && CountOf(sc->GetCalibratorReferences().get()) == 0;
    const TRQResultDisplayTypeSet targetTypes = noCalibrators
                                                    ? DisplayTypes({rdConcentration, rdCrossingPoints})
                                                    : DisplayTypes({rdConcentration, rdNormalizedRatio, rdCrossingPoints});
    // The call covers unknowns and calibrators together: a negative calibrator makes the call of
    // the unknown line negative, since the normalised ratio depends on both.
    const TPCRDetectorCall targetCall =
        targets->GetCallFromBasePositions(Joined(sc->GetTargets().get(), sc->GetCalibratorTargets().get()).get());
    CreateDisplayItems(targets.get(), sc->GetTargets().get(), pairing, "Target Unknown", targetCall, targetTypes,
                       Rtl::As<IRQGroupData>(target)->GetSampleExperiment().get(), true, false);
    const TPCRDetectorCall referenceCall = references->GetCallFromBasePositions(
        Joined(sc->GetReferences().get(), sc->GetCalibratorReferences().get()).get());
    // Reference lines show crossing points and no values, because the ratio is already on the
    // target line.
    CreateDisplayItems(references.get(), sc->GetReferences().get(), pairing, "Reference Unknown", referenceCall,
                       DisplayTypes({rdCrossingPoints}), Rtl::As<IRQGroupData>(reference)->GetSampleExperiment().get(),
                       false, false);
}

// Adds the calibrator rows. Here the call comes from the calibrators alone, and because these are
// calibrator lines the shown median drops to 0 unless that call is positive. Empty calibrator
// lists add no rows.
void TRQScDisplayResultList::AddCalibratorPairing(IRQPairing* pairing) {
    TRQDisplayResultList::AddCalibratorPairing(pairing);
    Intf<IRQSCPairing> sc;
    Intf<IRQSCGroup> group;
    if (!SingleColour(pairing, sc, group)) return;
    Intf<IRQSCGroupData> target = group->GetTargetData(), reference = group->GetReferenceData();
    Intf<IRQSCSampleList> targets = target->GetSamples(), references = reference->GetSamples();
    Intf<IIntegerList> calibratorTargets = sc->GetCalibratorTargets(), calibratorReferences = sc->GetCalibratorReferences();
    CreateDisplayItems(targets.get(), calibratorTargets.get(), pairing, "Target Calibrator",
                       targets->GetCallFromBasePositions(calibratorTargets.get()),
                       DisplayTypes({rdConcentration, rdNormalizedRatio, rdCrossingPoints}),
                       Rtl::As<IRQGroupData>(target)->GetSampleExperiment().get(), true, true);
    CreateDisplayItems(references.get(), calibratorReferences.get(), pairing, "Reference Calibrator",
                       references->GetCallFromBasePositions(calibratorReferences.get()), DisplayTypes({rdCrossingPoints}),
                       Rtl::As<IRQGroupData>(reference)->GetSampleExperiment().get(), false, true);
}

TRQScSampleSettings::TRQScSampleSettings(IRQSample* sample, IRQGroupData* groupData)
    : TRQSampleSettings(sample, groupData) {
    Intf<IRQSCGroupData> side = groupData ? Rtl::Supports<IRQSCGroupData>(Intf<IRQGroupData>(groupData)) : nullptr;
    Intf<IChannelRatio> ratio = side ? side->GetChannelRatio() : nullptr;
    Intf<IRQExp> exp = groupData ? groupData->GetSampleExperiment() : nullptr;
    const std::int32_t sampleNo = sample->GetSampleNo();
    // If the side, its experiment or the well is missing, the range keeps its initial values and
    // the settings object is still usable.
    if (!ratio || !exp || sampleNo < 0 || sampleNo >= exp->GetSampleDataCount()) return;
    Intf<IRQSampleData> data = exp->GetSampleData(sampleNo);
    // The range is kept per channel, so it is read at the side's numerator, the channel the Cp
    // itself belongs to.
    FCpRangeLow = data->GetCPRangeLow(ratio->GetNumeratorIndex());
    FCpRangeHigh = data->GetCPRangeHigh(ratio->GetNumeratorIndex());
}

const Rtl::TPropertyTable& TRQScSampleSettings::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TRQScSampleSettings>()
            .ReadOnly("CpRangeHigh", [](TRQScSampleSettings& s) { return s.GetCpRangeHigh(); })
            .ReadOnly("CpRangeLow", [](TRQScSampleSettings& s) { return s.GetCpRangeLow(); })
            .Build();
    return table;
}

const Rtl::TPropertyTable& TRQScGroupSettings::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TRQScGroupSettings>()
            .ReadOnly("Mode", [](TRQScGroupSettings& s) { return static_cast<std::int32_t>(s.GetMode()); })
            .ReadOnly("ReferenceCC", [](TRQScGroupSettings& s) { return s.GetReferenceCC(); })
            .ReadOnly("ReferenceExpName", [](TRQScGroupSettings& s) { return s.GetReferenceExpName(); })
            .ReadOnly("ReferenceProgramName", [](TRQScGroupSettings& s) { return s.GetReferenceProgramName(); })
            .ReadOnly("ShowReferenceExp", [](TRQScGroupSettings& s) { return s.GetShowReferenceExp(); })
            .ReadOnly("TargetCC", [](TRQScGroupSettings& s) { return s.GetTargetCC(); })
            .ReadOnly("TargetProgramName", [](TRQScGroupSettings& s) { return s.GetTargetProgramName(); })
            .ReadOnly("ReferenceSubSetName", [](TRQScGroupSettings& s) { return s.GetReferenceSubSetName(); })
            .ReadOnly("TargetSubSetName", [](TRQScGroupSettings& s) { return s.GetTargetSubSetName(); })
            .Build();
    return table;
}

Intf<IRQSCGroup> TRQScGroupSettings::SCGroup() { return Rtl::Supports<IRQSCGroup>(GetGroup()); }

// The settings hold no data of their own; the getters reach the group through here at each call.
// True stands for the target side, and null means there is no group.
Intf<IRQSCGroupData> TRQScGroupSettings::Side(bool target) {
    Intf<IRQSCGroup> group = SCGroup();
    if (!group) return nullptr;
    return target ? group->GetTargetData() : group->GetReferenceData();
}

namespace {

std::string SubsetName(IRQSCGroupData* side) {
    Intf<ISampleSubset> subset = side ? Rtl::As<IRQGroupData>(Intf<IRQSCGroupData>(side))->GetSubset() : nullptr;
    Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(subset);
    return named ? named->GetName() : std::string();
}

// Gives the colour compensation only while it is switched on, so one that is selected but disabled
// is reported as none.
Intf<IColorCompensation> EnabledCC(IRQSCGroupData* side) {
    Intf<IRQGroupData> data = side ? Rtl::As<IRQGroupData>(Intf<IRQSCGroupData>(side)) : nullptr;
    return data && data->GetCCEnabled() ? data->GetCC() : nullptr;
}

std::string ProgramName(IRQSCGroupData* side) {
    Intf<IRQGroupData> data = side ? Rtl::As<IRQGroupData>(Intf<IRQSCGroupData>(side)) : nullptr;
    return data ? data->GetProgramDescriptions(data->GetSelectedProgramNumber()) : std::string();
}

Intf<IRQExp> ExperimentOf(IRQSCGroupData* side) {
    return side ? Rtl::As<IRQGroupData>(Intf<IRQSCGroupData>(side))->GetSampleExperiment() : nullptr;
}

} // namespace

TCyclingCalcMode TRQScGroupSettings::GetMode() {
    Intf<IRQGroup> group = GetGroup();
    return group ? group->GetMode() : cmNotSet;
}

Intf<IChannelRatio> TRQScGroupSettings::GetTargetRatio() {
    Intf<IRQSCGroupData> side = Side(true);
    return side ? side->GetChannelRatio() : nullptr;
}

Intf<IChannelRatio> TRQScGroupSettings::GetReferenceRatio() {
    Intf<IRQSCGroupData> side = Side(false);
    return side ? side->GetChannelRatio() : nullptr;
}

std::string TRQScGroupSettings::GetTargetSubSetName() { return SubsetName(Side(true).get()); }
std::string TRQScGroupSettings::GetReferenceSubSetName() { return SubsetName(Side(false).get()); }
Intf<IColorCompensation> TRQScGroupSettings::GetTargetCC() { return EnabledCC(Side(true).get()); }
Intf<IColorCompensation> TRQScGroupSettings::GetReferenceCC() { return EnabledCC(Side(false).get()); }
std::string TRQScGroupSettings::GetTargetProgramName() { return ProgramName(Side(true).get()); }
std::string TRQScGroupSettings::GetReferenceProgramName() { return ProgramName(Side(false).get()); }

std::string TRQScGroupSettings::GetReferenceExpName() {
    Intf<IRQExp> exp = ExperimentOf(Side(false).get());
    return exp ? exp->GetName() : std::string();
}

// Compares the experiment objects themselves, not their names. If neither side has an experiment
// they count as equal and nothing is shown.
bool TRQScGroupSettings::GetShowReferenceExp() {
    return ExperimentOf(Side(true).get()).get() != ExperimentOf(Side(false).get()).get();
}

void TRqSCSetup::AfterConstruction() {
    TProgramSetupInfo::AfterConstruction();
    FSetupType = stNone;
}

// The details object always fits the set-up type: a change drops the old details and creates new
// ones, or none for types without any. Setting the same type again keeps the details already
// entered.
void TRqSCSetup::SetSetupType(TCCRefSetupType value) {
    if (value == FSetupType) return;
    FSetupType = value;
    if (value == stCCOn)
        FDetails = Intf<ISetupDetails>(static_cast<ICCSetupDetails*>(Rtl::New<TCCSetupDetails>()));
    else if (value == stExtRef)
        FDetails = Intf<ISetupDetails>(static_cast<IExtRefSetupDetails*>(Rtl::New<TExtRefSetupDetails>()));
    else
        FDetails = nullptr;
}

// ---- TRQSCGroup

namespace {

// This helper and the three after it turn null into 0 or null, so the group code can chain them
// and test once at the end.
std::int32_t SampleCountOf(IRQSampleList* list) { return list ? list->GetSampleCount() : 0; }

Intf<IRQSampleList> PlainList(const Intf<IRQSCSampleList>& list) { return list ? Rtl::Supports<IRQSampleList>(list) : nullptr; }

Intf<IRQGroupData> DataOf(const Intf<IRQSCGroupData>& data) { return data ? Rtl::Supports<IRQGroupData>(data) : nullptr; }

Intf<IRQSCGroup> ScGroupOf(IRQGroup* group) { return group ? Rtl::Supports<IRQSCGroup>(Intf<IRQGroup>(group)) : nullptr; }

// Looks for a calibrator of either side, also in mixed sets. AutoCreatePairings uses it to compare
// the two halves of a possible pairing.
bool HasCalibrator(IRQSampleList* samples) {
    for (std::int32_t i = 0; i < SampleCountOf(samples); ++i) {
        const TRQSampleTypeSet types = samples->GetSample(i)->GetSampleType();
        if (types.Contains(rtTargetCalibrator) || types.Contains(rtReferenceCalibrator)) return true;
    }
    return false;
}

std::string Lower(std::string text) {
    // Goes through unsigned char because tolower is undefined for negative values, which plain
    // char can produce. It works byte by byte, so multi-byte characters are not folded as a whole.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether some member of the replicate group of some position is among the report samples.
bool Present(IIntegerList* positions, IRQSampleList* report) {
    if (!report) return false;
    for (std::int32_t i = 0; i < CountOf(positions); ++i) {
        Intf<IRQSampleList> replicates;
        report->GetReplicateGroup(positions->GetItems(i), true, replicates);
        for (std::int32_t j = 0; j < SampleCountOf(replicates.get()); ++j)
            if (report->IndexOfPosition(replicates->GetSample(j)->GetPosition()) >= 0) return true;
    }
    return false;
}

} // namespace

// Creates one side and connects it to the group. The type is set first, which also gives the
// side's standard its matching type.
Intf<IRQSCGroupData> TRQSCGroup::NewSide(TGroupDataType type) {
    Intf<IRQSCGroupData> side = Rtl::As<IRQSCGroupData>(intDUDuvModelSvc::ExpModel()->CreateObject("TRQScGroupData", AsEMRoot(), ""));
    side->SetGroupType(type);
    Intf<IRQGroupData> data = DataOf(side);
    // The three handlers keep a plain pointer to this group, so a side must not call them after
    // the group has gone.
    data->SetOnNeedAnalysisNotes([this] { return HandleNeedAnalysisNotes(); });
    data->SetOnNeedIgnoreTemplateCC([this] { return HandleNeedIgnoreTemplateCC(); });
    data->SetOnNeedPersistenceMgr([this] { return HandleNeedPersistenceMgr(); });
    return side;
}

void TRQSCGroup::Constructed() {
    TRQGroup::Constructed();
    FReferenceData = NewSide(gtReference);
    FTargetData = NewSide(gtTarget);
}

void TRQSCGroup::BeforeDestruction() {
    // The sides are released before the base is taken down, while the group their handlers point
    // to is still whole.
    FReferenceData = nullptr;
    FTargetData = nullptr;
    TRQGroup::BeforeDestruction();
}

// The accessors from here on use the sides without a test. They are meant for the time between
// Constructed and BeforeDestruction, when both exist.
Intf<IRQSCSampleList> TRQSCGroup::GetTargetSamples() { return FTargetData->GetSamples(); }
Intf<IEMList> TRQSCGroup::GetTargetSampleSettings() { return DataOf(FTargetData)->GetSampleSettings(); }
Intf<IRQScStandard> TRQSCGroup::GetTargetStandard() { return FTargetData->GetStandard(); }
Intf<IRQSCSampleList> TRQSCGroup::GetReferenceSamples() { return FReferenceData->GetSamples(); }
Intf<IEMList> TRQSCGroup::GetReferenceSampleSettings() { return DataOf(FReferenceData)->GetSampleSettings(); }
Intf<IRQScStandard> TRQSCGroup::GetReferenceStandard() { return FReferenceData->GetStandard(); }

bool TRQSCGroup::SampleExperimentsDifferent() {
    return Rtl::As<IRQGroupDataImpl>(FTargetData)->SampleExperimentsDifferent(DataOf(FReferenceData).get());
}

Intf<IRQGroupSettings> TRQSCGroup::GetSettings() {
    // Returns a new view on every call. It reads through to the group, so it shows the present
    // state and not a snapshot.
    return Intf<IRQGroupSettings>(static_cast<IRQGroupSettings*>(Rtl::New<TRQScGroupSettings>(static_cast<IRQGroup*>(this))));
}

Intf<IRQResultDisplayList> TRQSCGroup::CreateDisplayResultList() {
    return Rtl::As<IRQResultDisplayList>(intDUDuvModelSvc::ExpModel()->CreateObject(&TRQScDisplayResultList::StaticClass(), nullptr, ""));
}

Intf<IRQPairing> TRQSCGroup::CreatePairing(const std::string& name) {
    return Rtl::As<IRQPairing>(intDUDuvModelSvc::ExpModel()->CreateObject("RelQuantResultSet", AsEMRoot(), name));
}

bool TRQSCGroup::HasCC() { return DataOf(FTargetData)->GetHasCC() || DataOf(FReferenceData)->GetHasCC(); }

// Compares subsets by name and looks at the target side alone. Without a target subset, or for
// null, the answer is false.
bool TRQSCGroup::IsSubsetUsed(ISampleSubset* subset) {
    Intf<ISampleSubset> own = DataOf(FTargetData)->GetSubset();
    if (!own) return false;
    return subset && Rtl::As<IEMNamedObject>(own)->GetName() == Rtl::As<IEMNamedObject>(Intf<ISampleSubset>(subset))->GetName();
}

bool TRQSCGroup::IsValidPolicy(IRQGroup* other) {
    Intf<IRQSCGroup> theirs = ScGroupOf(other);
    if (!theirs) return false;
    return DataOf(FTargetData)->IsValidPolicy(DataOf(theirs->GetTargetData()).get()) &&
           DataOf(FReferenceData)->IsValidPolicy(DataOf(theirs->GetReferenceData()).get());
}

// Beyond the base check both standards have to be valid. The pairings test this before they
// calculate, so one bad standard stops all ratios of the group.
bool TRQSCGroup::GetIsValid() {
    return TRQGroup::GetIsValid() && Rtl::As<IRQStandard>(GetTargetStandard())->GetIsValid() &&
           Rtl::As<IRQStandard>(GetReferenceStandard())->GetIsValid();
}

// A standard of type rstCOF on either side rules out changing the correction factor.
bool TRQSCGroup::CanChangeCorrectionFactor() {
    return Rtl::As<IRQStandard>(GetTargetStandard())->GetStandardType() != rstCOF &&
           Rtl::As<IRQStandard>(GetReferenceStandard())->GetStandardType() != rstCOF;
}

// The sides are judged together: 1 and 1 is one calibrator, 1 and 2 is multiple, and 0 and 3 is
// none, since a calibrator needs both halves.
TRQCalibratorState TRQSCGroup::GetCalibratorState() {
    const std::int32_t t = PlainList(GetTargetSamples())->GetCalibratorCount();
    const std::int32_t r = PlainList(GetReferenceSamples())->GetCalibratorCount();
    if (t == 0 || r == 0) return csNone;
    return t == 1 && r == 1 ? csOne : csMultiple;
}

std::string TRQSCGroup::GetReferenceExperimentDescription() {
    Intf<IRQExp> experiment = DataOf(FReferenceData)->GetSampleExperiment();
    // Reads In run when both sides use the same experiment, and also when the reference side has
    // none to name.
    return "Reference Experiment: " + (SampleExperimentsDifferent() && experiment ? experiment->GetName() : std::string("In run"));
}

// Names one program if both sides share an experiment, otherwise one for each. The colour
// compensation line describes the target side.
void TRQSCGroup::ComputeInformationHint(Rtl::TStrings* lines) {
    Intf<IRQGroupData> target = DataOf(FTargetData), reference = DataOf(FReferenceData);
    if (SampleExperimentsDifferent()) {
        lines->Add("Target Program: " + target->GetProgramDescriptions(target->GetSelectedProgramNumber()));
        lines->Add("Reference Program: " + reference->GetProgramDescriptions(reference->GetSelectedProgramNumber()));
    } else {
        lines->Add("Program: " + target->GetProgramDescriptions(target->GetSelectedProgramNumber()));
    }
    Intf<IColorCompensation> cc = target->GetCC();
    lines->Add("Color compensation: " + (target->GetCCEnabled() && cc ? cc->GetDisplayName() : std::string("Off")));
    lines->Add(GetReferenceExperimentDescription());
}

std::string TRQSCGroup::GetInformation() {
    Rtl::TStringList lines;
    ComputeInformationHint(&lines);
    std::string text;
    for (std::int32_t i = 0; i < lines.Count(); ++i) text += (i ? ", " : "") + lines.Strings(i);
    return text;
}

// ---- Forwarding to both sides

void TRQSCGroup::SetMode(AnalysisModel::TCyclingCalcMode value) {
    TRQGroup::SetMode(value);
    // Passes on GetMode() and not the argument, so the sides follow whatever mode the base has
    // settled on.
    FReferenceData->SetMode(GetMode());
    FTargetData->SetMode(GetMode());
}

void TRQSCGroup::SetOnCopyExperiment(const TOnCopyExperimentEvent& value) {
    TRQGroup::SetOnCopyExperiment(value);
    DataOf(FReferenceData)->SetOnCopyExperiment(value);
    DataOf(FTargetData)->SetOnCopyExperiment(value);
}

void TRQSCGroup::ApplyNewCC(IColorCompensation* cc) {
    TRQGroup::ApplyNewCC(cc);
    DataOf(FTargetData)->ApplyNewCC(cc);
    DataOf(FReferenceData)->ApplyNewCC(cc);
}

void TRQSCGroup::SelectCC(IColorCompensation* cc) {
    TRQGroup::SelectCC(cc);
    DataOf(FReferenceData)->SelectCC(cc);
    DataOf(FTargetData)->SelectCC(cc);
}

void TRQSCGroup::SetDefaultProgram(std::int32_t program) {
    TRQGroup::SetDefaultProgram(program);
    for (const Intf<IRQSCGroupData>& side : {FReferenceData, FTargetData})
        if (DataOf(side)->GetSelectedProgramNumber() < 0) DataOf(side)->SelectProgramNumber(program);
}

// The base part runs first and the target side is calculated before the reference side.
void TRQSCGroup::DoCalculate() {
    TRQGroup::DoCalculate();
    DataOf(FTargetData)->Calculate();
    DataOf(FReferenceData)->Calculate();
}

void TRQSCGroup::DoInvalidate() {
    TRQGroup::DoInvalidate();
    DataOf(FReferenceData)->InvalidateCalculation();
    DataOf(FTargetData)->InvalidateCalculation();
}

void TRQSCGroup::ReportSubsetChanged() {
    TRQGroup::ReportSubsetChanged();
    DataOf(FTargetData)->SetReportSubset(GetReportSubset().get());
    Intf<IRQGroupData> reference = DataOf(FReferenceData);
    // The report subset is applied to the reference side only when both sides use one experiment.
    // Otherwise its positions would not refer to the reference run, and the side's own subset is
    // used.
    reference->SetReportSubset(SampleExperimentsDifferent() ? reference->GetSubset().get() : GetReportSubset().get());
}

void TRQSCGroup::DoInitialize(IRQExp* exp, bool noImport) {
    TRQGroup::DoInitialize(exp, noImport);
    if (!noImport) {
        // The typed null selects the overload that takes a subset object; another one takes a
        // subset name, as in DoAfterTemplate.
        DataOf(FReferenceData)->ImportExperiment(exp, static_cast<ISampleSubset*>(nullptr));
        DataOf(FTargetData)->ImportExperiment(exp, static_cast<ISampleSubset*>(nullptr));
    }
    // Set last and in either case, so both sides get the mode after any import.
    SetMode(AnalysisModel::cmSensitivity);
}

bool TRQSCGroup::DoUpdateSampleInformation(IRQExp* exp, IRQSampleData* sampleData, const Rtl::Variant& position,
                                           const Rtl::Variant& value, TRQSampleProperty property) {
    if (TRQGroup::DoUpdateSampleInformation(exp, sampleData, position, value, property)) return true;
    // Both sides are asked before the answers are combined. Writing the calls into one ||
    // expression would skip the reference side whenever the target side had changed.
    const bool target = DataOf(FTargetData)->UpdateSampleInformation(exp, sampleData, position, value, property);
    const bool reference = DataOf(FReferenceData)->UpdateSampleInformation(exp, sampleData, position, value, property);
    return target || reference;
}

// ---- Pairings

void TRQSCGroup::AddPairing(const std::vector<Intf<IRQSample>>& samples, const std::string& name) {
    Intf<IRQPairing> pairing = NewPairing();
    for (const Intf<IRQSample>& sample : samples)
        if (sample) pairing->AddSample(sample.get());
    // After the samples: the pairing names itself from its first wells as they come.
    if (!name.empty()) Rtl::As<IEMNamedObject>(pairing)->SetName(name);
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(pairing);
    // Announced once, when samples and name are complete, so listeners do not see a half-built
    // pairing.
    root->Modified(root.get(), "", mtUpdate);
}

// Compares the unknowns' pattern on both sides, wherever it sits. Codes other than 1 and 2 are cut
// off at the ends: 3, 1, 2, 0 and 0, 0, 1, 2 both become 1, 2. Inside they count, so 1, 3, 1 does
// not match 1, 1. Two lists without unknowns match as empty.
bool TRQSCGroup::LayoutsMatch(IIntegerList* target, IIntegerList* reference) {
    auto stripped = [](IIntegerList* list) {
        std::vector<std::int32_t> codes;
        for (std::int32_t i = 0; i < CountOf(list); ++i) codes.push_back(list->GetItems(i));
        const auto pairable = [](std::int32_t c) { return c == 1 || c == 2; };
        while (!codes.empty() && !pairable(codes.front())) codes.erase(codes.begin());
        while (!codes.empty() && !pairable(codes.back())) codes.pop_back();
        return codes;
    };
    return stripped(target) == stripped(reference);
}

// Pairs samples by their matching values if either side has some, and by their arrangement
// otherwise. The two ways are not mixed within one run.
void TRQSCGroup::AutoCreatePairings() {
    TRQGroup::AutoCreatePairings();
    Intf<IEMRoot> list = Rtl::As<IEMRoot>(GetPairings());
    list->BeginUpdate();
    try {
        Intf<IRQSampleList> targets = PlainList(GetTargetSamples()), references = PlainList(GetReferenceSamples());
        // One side with matching values is enough to choose this way. A value that occurs on the
        // target side only then produces no pairing.
        if (targets->HasMatchingValues() || references->HasMatchingValues()) {
            std::vector<std::string> used;
            for (std::int32_t i = 0; i < targets->GetSampleCount(); ++i) {
                const std::string value = targets->GetSample(i)->GetMatchingValue();
                // Remembers values in lower case, so several target samples with the same value,
                // in whatever case, lead to one pairing.
                if (value.empty() || std::find(used.begin(), used.end(), Lower(value)) != used.end()) continue;
                Intf<IRQSampleList> theirs, ours;
                if (!references->GetSamplesWithMatchingValue(value, theirs) || SampleCountOf(theirs.get()) == 0) continue;
                // Noted before the calibrator test below, so a value that fails it is not looked
                // at again for the next sample.
                used.push_back(Lower(value));
                targets->GetSamplesWithMatchingValue(value, ours);
                // A calibrator on one side only would make the pairing invalid, so none is
                // created.
                if (HasCalibrator(ours.get()) != HasCalibrator(theirs.get())) continue;
                std::vector<Intf<IRQSample>> samples;
                for (std::int32_t j = 0; j < SampleCountOf(ours.get()); ++j) samples.push_back(ours->GetSample(j));
                for (std::int32_t j = 0; j < SampleCountOf(theirs.get()); ++j) samples.push_back(theirs->GetSample(j));
                AddPairing(samples, value);
            }
        } else {
            auto based = [](const Intf<IRQSCSampleList>& samples, TRQSampleType type) {
                Intf<IRQSCSampleList> list;
                samples->GetBaseSamples(type, list);
                // The vector holds references of its own, so the samples stay valid after the
                // temporary list is dropped.
                std::vector<Intf<IRQSample>> result;
                Intf<IRQSampleList> plain = PlainList(list);
                for (std::int32_t i = 0; i < SampleCountOf(plain.get()); ++i) result.push_back(plain->GetSample(i));
                return result;
            };
            std::vector<Intf<IRQSample>> targetCalibrators = based(GetTargetSamples(), rtTargetCalibrator);
            std::vector<Intf<IRQSample>> referenceCalibrators = based(GetReferenceSamples(), rtReferenceCalibrator);
            // A calibrator is used only if there is exactly one on each side. With two target
            // calibrators there would be no way to tell which one belongs to a pairing, so both
            // sides go without.
            if (targetCalibrators.size() != 1 || referenceCalibrators.size() != 1) targetCalibrators.clear(), referenceCalibrators.clear();
            const Intf<IRQSample> tc = targetCalibrators.empty() ? nullptr : targetCalibrators[0];
            const Intf<IRQSample> rc = referenceCalibrators.empty() ? nullptr : referenceCalibrators[0];
            const std::vector<Intf<IRQSample>> tu = based(GetTargetSamples(), rtTargetUnknown);
            const std::vector<Intf<IRQSample>> ru = based(GetReferenceSamples(), rtReferenceUnknown);
            Intf<IIntegerList> targetTypes, referenceTypes;
            FTargetData->GetPairTypes(targetTypes);
            FReferenceData->GetPairTypes(referenceTypes);
            if (LayoutsMatch(targetTypes.get(), referenceTypes.get())) {
                // Equal layouts are paired in order: with targets A1, A3 and references B1, B3 the
                // pairs are A1/B1 and A3/B3. If the base sample counts differ nevertheless, no
                // pairing is made.
                if (tu.size() == ru.size())
                    for (std::size_t i = 0; i < tu.size(); ++i) AddPairing({tu[i], ru[i], tc, rc});
            } else if (ru.size() == 1) {
                for (const Intf<IRQSample>& t : tu) AddPairing({t, ru[0], tc, rc});
            } else if (tu.size() == 1) {
                for (const Intf<IRQSample>& r : ru) AddPairing({r, tu[0], tc, rc});
            }
        }
    } catch (...) {
        // Closes the update on the way out of an exception as well. Otherwise the list would stay
        // in its updating state.
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

// Checks on each side whether the medians of unknown and calibrator lie within the Cp range of the
// curve, and merges the two answers. Pairings of another kind are psInvalid.
TRQPairingState TRQSCGroup::CpState(IRQPairing* pairing) {
    Intf<IRQSCPairing> sc = pairing ? Rtl::Supports<IRQSCPairing>(Intf<IRQPairing>(pairing)) : nullptr;
    if (!sc) return psInvalid;
    auto side = [](const Intf<IRQScStandard>& standard, const Intf<IRQSCSampleList>& samples, IIntegerList* positions,
                   IIntegerList* calibrators) {
        // Without a curve there is no Cp range to leave, so the side counts as positive. The same
        // goes for a side without calibrators.
        if (Rtl::As<IRQStandard>(standard)->GetStandardType() != rstCurve || CountOf(calibrators) == 0) return psPositive;
        Intf<QuantModel::IStdCurve> curve = standard->GetStdCurve();
        if (!curve) return psPositive;
        return InRange(curve->GetMinCp(), curve->GetMaxCp(), samples->GetMedianCrossingPoint(positions),
                       samples->GetMedianCrossingPoint(calibrators));
    };
    const TRQPairingState target = side(GetTargetStandard(), GetTargetSamples(), sc->GetTargets().get(), sc->GetCalibratorTargets().get());
    const TRQPairingState reference =
        side(GetReferenceStandard(), GetReferenceSamples(), sc->GetReferences().get(), sc->GetCalibratorReferences().get());
    return PickState(target, reference);
}

// Returns the first problem found, in a fixed order: not calculated, bad negative control, bad
// standard, bad standard samples.
TGroupStatus TRQSCGroup::DetermineGroupStatus() {
    if (GetCalculationState() != csCalculated) return gsNone;
    Intf<IRQGroupData> target = DataOf(FTargetData), reference = DataOf(FReferenceData);
    TSampleStatus status = target->GetSampleStatus();
    // The reference side's status is consulted only if the target side reports none, so a target
    // problem takes precedence.
    if (status == ssValid) status = reference->GetSampleStatus();
    if (status == ssNegativeInvalid) return gsNegativeInvalid;
    if (!Rtl::As<IRQStandard>(GetTargetStandard())->GetIsValid() || !Rtl::As<IRQStandard>(GetReferenceStandard())->GetIsValid())
        return gsInvalidStandard;
    for (const Intf<IRQGroupData>& data : {target, reference})
        if (data->GetStandardSame() && !data->StandardSamplesValid()) return gsInvalidStandard;
    return gsValid;
}

// Every replicate of every calibrator position must pass its side's check, so one bad well is
// enough for false. A pairing without calibrators passes. Only the verdict is used here, not the
// status.
bool TRQSCGroup::PairingCalibratorValid(IRQPairing* pairing) {
    Intf<IRQSCPairing> sc = pairing ? Rtl::Supports<IRQSCPairing>(Intf<IRQPairing>(pairing)) : nullptr;
    if (!sc)
        throw ERelQuantException(NelkoFmt, "Passed an object to %s.IsCalibratorValid that does not support the IRQScPairing interface.",
                                 {std::string(ClassName())}, 7146, NelkoES_Warning);
    auto valid = [](IIntegerList* positions, const Intf<IRQSCSampleList>& samples, const Intf<IRQSCGroupData>& side) {
        Intf<IRQSampleList> plain = PlainList(samples);
        for (std::int32_t i = 0; i < CountOf(positions); ++i) {
            Intf<IRQSampleList> replicates;
            plain->GetReplicateGroup(positions->GetItems(i), true, replicates);
            for (std::int32_t j = 0; j < SampleCountOf(replicates.get()); ++j) {
                TSampleStatus status = ssValid;
                if (!DataOf(side)->IsValidCalibrator(replicates->GetSample(j).get(), status)) return false;
            }
        }
        return true;
    };
    return valid(sc->GetCalibratorTargets().get(), GetTargetSamples(), FTargetData) &&
           valid(sc->GetCalibratorReferences().get(), GetReferenceSamples(), FReferenceData);
}

// Checks that the stored positions still have the types the pairing expects. The template's sides
// go along so that PositionsValid can find the right channel by wavelength.
bool TRQSCGroup::PairingPositionsValid(IRQPairing* pairing, Rtl::TStrings* whyNot, IRQGroup* templateGroup) {
    if (!whyNot) throw Rtl::EAssertionFailed("Can't pass a nil aWhyNot");
    Intf<IRQSCPairing> sc = pairing ? Rtl::Supports<IRQSCPairing>(Intf<IRQPairing>(pairing)) : nullptr;
    if (!sc) {
        whyNot->Add("Pairing is not valid");
        return false;
    }
    Intf<IRQSCGroup> theirs = ScGroupOf(templateGroup);
    Intf<IRQSCGroupData> theirTarget = theirs ? theirs->GetTargetData() : nullptr;
    Intf<IRQSCGroupData> theirReference = theirs ? theirs->GetReferenceData() : nullptr;
    bool valid = FTargetData->PositionsValid(sc->GetCalibratorTargets().get(), rtTargetCalibrator, theirTarget.get()) &&
                 FTargetData->PositionsValid(sc->GetTargets().get(), rtTargetUnknown, theirTarget.get());
    // If the template took its reference from another experiment, the reference positions do not
    // refer to this one and cannot be checked here. Without a template group they are checked.
    if (valid && (!theirs || !theirs->SampleExperimentsDifferent()))
        valid = FReferenceData->PositionsValid(sc->GetCalibratorReferences().get(), rtReferenceCalibrator, theirReference.get()) &&
                FReferenceData->PositionsValid(sc->GetReferences().get(), rtReferenceUnknown, theirReference.get());
    if (!valid)
        whyNot->Add("At least one result set cannot be created because the sample type in the template does not match the "
                    "sample type in the sample editor. Result Set: " +
                    Rtl::As<IEMNamedObject>(Intf<IRQPairing>(pairing))->GetName());
    return valid;
}

// A pairing appears in the report if at least one replicate of each role is among the report
// samples.
bool TRQSCGroup::UsePairingForReport(IRQPairing* pairing) {
    Intf<IRQSCPairing> sc = pairing ? Rtl::Supports<IRQSCPairing>(Intf<IRQPairing>(pairing)) : nullptr;
    if (!sc) return TRQGroup::UsePairingForReport(pairing);
    Intf<IRQSampleList> targets = DataOf(FTargetData)->GetReportSamples(), references = DataOf(FReferenceData)->GetReportSamples();
    Intf<IIntegerList> calibratorTargets = sc->GetCalibratorTargets(), calibratorReferences = sc->GetCalibratorReferences();
    // The count is tested first because Present gives false for an empty list, and a pairing
    // without calibrators would otherwise be left out of every report.
    if (CountOf(calibratorTargets.get()) != 0 && !Present(calibratorTargets.get(), targets.get())) return false;
    if (!Present(sc->GetTargets().get(), targets.get())) return false;
    // Reference wells from another experiment cannot be in this report's subset, so the target
    // side alone decides.
    if (SampleExperimentsDifferent()) return true;
    if (CountOf(calibratorReferences.get()) != 0 && !Present(calibratorReferences.get(), references.get())) return false;
    return Present(sc->GetReferences().get(), references.get());
}

// ---- Templates

bool TRQSCGroup::CanApplyTemplateGroup(IRQGroup* source, Rtl::TStrings* whyNot) {
    if (!whyNot) throw Rtl::EAssertionFailed("Can't pass a nil aWhyNot");
    Intf<IRQSCGroup> theirs = ScGroupOf(source);
    if (!theirs) {
        Intf<IObjectClass> schemaClass = GetObjectClass();
        whyNot->Add("Template object does not contain a " + (schemaClass ? schemaClass->GetDescription() : std::string(ClassName())));
        return false;
    }
    std::string reason;
    bool result = DataOf(FTargetData)->CanApplyTemplateGroupData(DataOf(theirs->GetTargetData()).get(), reason);
    if (!reason.empty()) whyNot->Add(reason);
    result = result && TRQGroup::CanApplyTemplateGroup(source, whyNot);
    // With a reference from a separate experiment the present channels say nothing about it. That
    // experiment is checked in TEMRelQuantSCAnalysis::BeforeApplyTemplate.
    if (result && !theirs->SampleExperimentsDifferent()) {
        // CanApplyTemplateGroupData appends to the text, so without clearing it the target's
        // reasons would be reported twice.
        reason.clear();
        result = DataOf(FReferenceData)->CanApplyTemplateGroupData(DataOf(theirs->GetReferenceData()).get(), reason);
        if (!reason.empty()) whyNot->Add(reason);
    }
    return result;
}

// Applies the template to both sides. The reference side first gets the right experiment and only
// then the template settings, because its channels are matched against that experiment's format.
void TRQSCGroup::DoAfterTemplate(IRQGroup* source, Rtl::IInterface* root) {
    TRQGroup::DoAfterTemplate(source, root);
    Intf<IRQSCGroup> theirs = ScGroupOf(source);
    if (!theirs) return;
    Intf<IRQGroupData> target = DataOf(FTargetData), reference = DataOf(FReferenceData);
    target->AfterTemplate(DataOf(theirs->GetTargetData()).get());
    if (theirs->SampleExperimentsDifferent()) {
        // The experiment was chosen earlier, in BeforeApplyTemplate, and is held by the analysis.
        // Without the analysis there is no way to get it, so the template cannot be applied.
        Intf<IEMRelQuantSCAnalysis> analysis = root ? Rtl::Supports<IEMRelQuantSCAnalysis>(Intf<Rtl::IInterface>(root)) : nullptr;
        if (!analysis)
            throw Rtl::EAssertionFailed(
                "aOwner passed to TRQScGroup.DoAfterTemplate does not support the IEMRelQuantSCAnalysis interface, cannot apply template");
        Intf<ISampleSubset> subset = DataOf(theirs->GetReferenceData())->GetSubset();
        // Imports by subset name and not by object: the template's subset belongs to the template,
        // and BeforeApplyTemplate has added it to the chosen experiment.
        reference->ImportExperiment(analysis->GetTemplateRefExp().get(), subset ? Rtl::As<IEMNamedObject>(subset)->GetName() : std::string());
    } else if (SampleExperimentsDifferent()) {
        // The template runs both sides on one experiment but this group does not yet, so the
        // reference side is moved to the target's experiment and subset.
        reference->ImportExperiment(target->GetSampleExperiment().get(), target->GetSubset().get());
    }
    reference->AfterTemplate(DataOf(theirs->GetReferenceData()).get());
}

// ---- Changes, stream and summary

void TRQSCGroup::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    Intf<IEMRoot> sender(target);
    Intf<IRQSCGroupData> side = sender ? Rtl::Supports<IRQSCGroupData>(sender) : nullptr;
    const bool own = side && (side.get() == FTargetData.get() || side.get() == FReferenceData.get());
    // When a side's samples are replaced, the positions in the pairings may no longer mean the
    // same wells, so all pairings go. This happens before the base passes the change on.
    if (propertyName == "RQDataSamples" && own) Rtl::As<IEMRoot>(GetPairings())->Clear(true, true);
    TRQGroup::DoModified(target, propertyName, type);
    // The two sides are calculated as a pair: once one loses its result, the other's is discarded
    // too. The sender is compared by identity, so group data from elsewhere has no effect.
    if (propertyName == "CalcState" && side && DataOf(side)->GetCalculationState() == csNotCalculated) {
        if (side.get() == FTargetData.get())
            DataOf(FReferenceData)->InvalidateCalculation();
        else if (side.get() == FReferenceData.get())
            DataOf(FTargetData)->InvalidateCalculation();
    }
}

void TRQSCGroup::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TRQGroup::SaveToStream(writer, owner);
    // Stored analyses keep each side under the other's key.
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FReferenceData).get(), owner, "RQTargetGroupData");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FTargetData).get(), owner, "RQReferenceGroupData");
}

void TRQSCGroup::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // Uses the same crossed keys as SaveToStream. Straightening one of the two methods alone would
    // load each side into the other.
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FReferenceData).get(), owner, "RQTargetGroupData");
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FTargetData).get(), owner, "RQReferenceGroupData");
    TRQGroup::LoadFromStream(reader, owner, version);
}

void TRQSCGroup::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TRQGroup::AfterLoad(reader, owner, version);
    // The mode belongs to the group and is known once the base has finished loading, so the sides
    // are brought into line with it here.
    FReferenceData->SetMode(GetMode());
    FTargetData->SetMode(GetMode());
}

void TRQSCGroup::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TRQGroup::SaveSummary(verbosity, writer);
    // At low verbosity the sides are left out. Above it each is written in a group of its own,
    // here under its real name and not the crossed keys of the stream.
    if (verbosity <= svLow) return;
    writer->OpenGroup("TargetGroup");
    SaveChildSummary(Rtl::As<IEMRoot>(FTargetData).get(), verbosity, writer);
    writer->CloseGroup();
    writer->OpenGroup("ReferenceGroup");
    SaveChildSummary(Rtl::As<IEMRoot>(FReferenceData).get(), verbosity, writer);
    writer->CloseGroup();
}

// ---- TEMRelQuantSCAnalysis

Intf<ISampleSubset> TEMRelQuantSCAnalysis::GetSubset() {
    Intf<ISampleSubset> own = TEMRelQuantAnalysis::GetSubset();
    if (own || GetGroupCount() == 0) return own;
    Intf<IRQSCGroup> first = Rtl::Supports<IRQSCGroup>(GetGroup(0));
    return first ? DataOf(first->GetTargetData())->GetSubset() : nullptr;
}

Intf<IRQGroup> TEMRelQuantSCAnalysis::CreateGroup(const std::string& name) {
    return Rtl::As<IRQGroup>(intDUDuvModelSvc::ExpModel()->CreateObject("RelativeQuantificationGroup", AsEMRoot(), name));
}

void TEMRelQuantSCAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    AnalysisModel::TBaseAnalysis::Initialize(setupInfo);
    // Thrown on every call, after the base analysis part has run: an analysis of this class cannot
    // be set up as a new one.
    throw AnalysisModel::EBaseAnalysis("Cannot create an old rel quant analysis.", 7145, NelkoES_Warning);
}

// Needed when the template's first group takes its reference from another experiment. It asks for
// such an experiment, checks its filters and copies the template's subset into it, so that
// TRQSCGroup::DoAfterTemplate can import it. Any other template passes through.
void TEMRelQuantSCAnalysis::BeforeApplyTemplate(IEMTemplate* aTemplate) {
    TEMRelQuantAnalysis::BeforeApplyTemplate(aTemplate);
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<IEMRelQuantAnalysis> source = object && Rtl::Supports<IEMRelQuantSCAnalysis>(object) ? Rtl::Supports<IEMRelQuantAnalysis>(object) : nullptr;
    Intf<IRQSCGroup> group = source && source->GetGroupCount() > 0 ? Rtl::Supports<IRQSCGroup>(source->GetGroup(0)) : nullptr;
    if (!group) return;
    Intf<IRQGroupData> reference = DataOf(group->GetReferenceData());
    if (!Rtl::As<IRQGroupDataImpl>(group->GetTargetData())->SampleExperimentsDifferent(reference.get())) return;
    // The article carries the question out and the answer back: whoever handles it marks it
    // handled and stores the selected experiment.
    Intf<RelQuantModel::IRQExternalRefArticle> article(
        static_cast<RelQuantModel::IRQExternalRefArticle*>(Rtl::New<RelQuantModel::TRQExternalRefArticle>("RelQuant", "SelectRefExp", 0)));
    if (NelkoInstalled())
        if (Intf<IPublisher> publisher = Nelko()->GetPublisher()) publisher->Publish(Rtl::As<IPubArticle>(article).get());
    // No handler, or a handler without a selection, ends the whole template application, since the
    // reference side would have nothing to work on.
    if (!article->GetHandled() || !article->GetSelected()) throw ERelQuantException("No Selected Experiment.", 7139, NelkoES_Warning);
    FTemplateRefExp = article->GetSelected();
    // Each step tolerates a missing part of the experiment, so an incomplete one ends with a null
    // format here and is judged by FiltersCompatible below.
    Intf<IExperimentDataSource> refExp = Rtl::Supports<IExperimentDataSource>(FTemplateRefExp);
    Intf<IBaseRun> run = refExp ? refExp->GetRun() : nullptr;
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    Intf<IChannelRatio> ratio = group->GetReferenceData()->GetChannelRatio();
    if (Intf<IChannel> numerator = ratio ? ratio->GetNumerator() : nullptr) {
        const std::int32_t filter = format ? Rtl::As<IChannelList>(format)->ActiveIndexOfFilter(numerator->GetEmissionWL(), numerator->GetExcitationWL()) : -1;
        Intf<IEMList> pairings = Rtl::As<IEMList>(Rtl::As<IRQGroup>(group)->GetPairings());
        for (std::int32_t i = 0; i < pairings->GetCount(); ++i) {
            Intf<IRQSCPairing> pairing = Rtl::Supports<IRQSCPairing>(pairings->GetItems(i));
            if (pairing && !pairing->ReferenceExpValid(Rtl::Supports<IRQExp>(FTemplateRefExp).get(), filter))
                throw ERelQuantException(NelkoFmt, "Reference experiment sample types are not valid with Pairing \"%s\".",
                                         {Rtl::As<IEMNamedObject>(pairings->GetItems(i))->GetName()}, 7142, NelkoES_Warning);
        }
    }
    if (!FiltersCompatible(format.get(), ratio.get()))
        throw ERelQuantException("Reference experiment has a detection format that is not compatible with the template.", 7143,
                                 NelkoES_Warning);
    Intf<IEMList> subsetList = refExp ? refExp->GetSubsets() : nullptr;
    Intf<ISampleSubsetList> subsets = subsetList ? Rtl::Supports<ISampleSubsetList>(subsetList) : nullptr;
    std::string message;
    Intf<ISampleSubset> added = subsets ? subsets->AddSubset(reference->GetSubset().get(), message) : nullptr;
    // A subset list that refuses the subset explains itself in message. Without the subset the
    // later import by name would find nothing, so this stops here.
    if (!added) throw ERelQuantException(message, 7144, NelkoES_Warning);
}

void TEMRelQuantSCAnalysis::AfterApplyTemplate(IEMTemplate* aTemplate) {
    TEMRelQuantAnalysis::AfterApplyTemplate(aTemplate);
    // The chosen experiment is needed for this one template only; keeping it would hold the
    // experiment longer than necessary.
    FTemplateRefExp = nullptr;
}

namespace {
// These objects register their classes when the program starts, through their constructors.
// Nothing else refers to them, so they look idle but must stay.
const Rtl::TClassRegistrar RegisterScSample(TRQSCSample::StaticClass());
const Rtl::TClassRegistrar RegisterScSampleList(TRQSCSampleList::StaticClass());
const Rtl::TClassRegistrar RegisterScStandard(TRQScStandard::StaticClass());
const Rtl::TClassRegistrar RegisterScGroupData(TRQScGroupData::StaticClass());
const Rtl::TClassRegistrar RegisterScPairing(TRQSCPairing::StaticClass());
const Rtl::TClassRegistrar RegisterScResultDisplay(TRQScResultDisplay::StaticClass());
const Rtl::TClassRegistrar RegisterScDisplayResultList(TRQScDisplayResultList::StaticClass());
const Rtl::TClassRegistrar RegisterScSampleSettings(TRQScSampleSettings::StaticClass());
const Rtl::TClassRegistrar RegisterScGroupSettings(TRQScGroupSettings::StaticClass());
const Rtl::TClassRegistrar RegisterScSetup(TRqSCSetup::StaticClass());
const Rtl::TClassRegistrar RegisterScGroup(TRQSCGroup::StaticClass());
const Rtl::TClassRegistrar RegisterScAnalysis(TEMRelQuantSCAnalysis::StaticClass());
// The first name in each entry is what CreateObject is called with throughout this code, so
// changing one here breaks the creation there. TRQScDisplayResultList is created by class and has
// no entry. Being defined last, this runs after the registrations above.
const TModelClassIdsRegistrar ScClassIds({
    {"RelQuantSetupInfo", "Rel Quant Setup", "Other", &TRqSCSetup::StaticClass()},
    {"RelQuantResultSet", "Relative Quantification Result Set", "Other", &TRQSCPairing::StaticClass()},
    {"RelQuantSampleList", "Relative Quantification Sample List", "Other", &TRQSCSampleList::StaticClass()},
    {"RelQuantSample", "RelQuantSample", "Other", &TRQSCSample::StaticClass()},
    {"RelQuantStandard", "Relative Quantification Standard", "Other", &TRQScStandard::StaticClass()},
    {"RelQuantResultDisplay", "Relative Quantification Result Set for Display", "Other", &TRQScResultDisplay::StaticClass()},
    {"TRQScGroupData", "Relative Quantification Single Color Group Data", "Other", &TRQScGroupData::StaticClass()},
    {"ScSampleSettings", "Relative Quantification Single Color Sample Settings", "Other", &TRQScSampleSettings::StaticClass()},
    {"ScGroupSettings", "Relative Quantification Single Color Group Settings", "Other", &TRQScGroupSettings::StaticClass()},
    {"RelativeQuantificationGroup", "Relative Quantification Group", "Other", &TRQSCGroup::StaticClass()},
});
} // namespace

} // namespace RelQuantTransfer
