/*
 * Holds the melt analysis, its samples and the requestor that asks for smoothed melt curves ahead
 * of time. Named calculators do the numeric work: the analysis fills an input in SetCalcInputs,
 * runs the calculator under the data guard's read section and hands the output on under its write
 * section, and a sample takes the data in Assign. Sorted curves are refreshed on prepare,
 * invalidation, template use and load, while Tm results come only from DoCalculate. Smoothed
 * curves are not saved with a sample, so loading gets them back from the calculator's stored
 * output. Static objects at the end register the classes and the program check.
 */
#include "analysis/melting/melt/impZDMeltAnalysis.h"

#include "analysis/framework/impAnlsCalculator.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intRun.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impEMExperiment.h"
#include "model/uModelClassIds.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/Kernel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Forms.h"

#include <algorithm>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace MeltModel {

namespace {
// Sample saving and loading must test the same bit: the writer leaves out the sample's results
// under it, and a reader that did not skip them would read fields that were never written.
constexpr std::uint32_t MeltTemplateOption = 16;
constexpr const char* MeltUnit = "impZDMeltAnalysis";

// Reports without raising, so loading can go on. With no kernel installed or no error handler, the
// text goes to the debug output instead of being lost.
void ReportMeltSilently(std::uint32_t errorNo, TNelkoExceptionSeverity severity, const std::string& text) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(errorNo, severity, text, 0);
            return;
        }
    Core::OutputDebugString("Error " + std::to_string(errorNo) + ": " + text);
}

// Same two routes as ReportMeltSilently, but the handler gets the exception itself. The debug
// output gets a fixed sentence without the exception's own message.
void ReportMeltExceptionSilently(std::exception_ptr e) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentException(0, NelkoES_Warning, e, 0);
            return;
        }
    Core::OutputDebugString("Silent exception while restoring melt smooth data");
}

// A read or write section of a data guard, left also when an exception passes.
struct TReadSection {
    explicit TReadSection(TRTL_MREWSync* sync) : Sync(sync) { Sync->StartReading(); }
    ~TReadSection() { Sync->StopReading(); }
    TRTL_MREWSync* Sync;
};
struct TWriteSection {
    explicit TWriteSection(TRTL_MREWSync* sync) : Sync(sync) { Sync->StartWriting(); }
    ~TWriteSection() { Sync->StopWriting(); }
    TRTL_MREWSync* Sync;
};

// Looks for a whole name in a list split at commas or semicolons, with blanks and double quotes
// trimmed from both ends of each item. In "Name; ReplicateOf" the second item is trimmed to
// ReplicateOf and matches, while ReplicateOfX would not, as the full item is compared. The last
// item ends at the text's end, which puts start one past the size and stops the loop.
bool NamesInclude(const std::string& names, const std::string& name) {
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t end = names.find_first_of(",;", start);
        if (end == std::string::npos) end = names.size();
        std::size_t b = start, e = end;
        while (b < e && (names[b] == ' ' || names[b] == '"')) ++b;
        while (e > b && (names[e - 1] == ' ' || names[e - 1] == '"')) --e;
        if (names.compare(b, e - b, name) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Without an application object the answer is false, so calculations also run in a program that
// has none.
bool ApplicationTerminating() {
    Rtl::TApplication* program = Rtl::Application();
    return program && program->Terminated();
}

// Copies into a vector of the sample's own. A length below zero is taken as zero, as its cast to
// size_t would otherwise ask for a huge vector.
std::vector<double> ValuesOf(const TtcDoubleArray& a) {
    std::vector<double> r(static_cast<std::size_t>(std::max<std::int32_t>(a.Length(), 0)));
    for (std::int32_t j = 0; j < a.Length(); ++j) r[static_cast<std::size_t>(j)] = a[j];
    return r;
}
} // namespace

// ---- TEMBaseMeltAnalysis

std::int32_t TEMBaseMeltAnalysis::GetCalcPeakCount() { return std::min(FCalcPeaks.load(), FMaxPeaks.load()); }

// Gives null when there is no sample list, so callers must test the result.
Intf<IMeltAnalysisSample> TEMBaseMeltAnalysis::GetMeltSample(std::int32_t index) {
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    return list ? Rtl::As<IMeltAnalysisSample>(list->GetSample(index)) : nullptr;
}

// Setting the value already held does nothing, which spares a needless recalculation. A new value
// is stored before Modified, so whoever is notified reads the new chemistry.
void TEMBaseMeltAnalysis::SetChemistryType(TMeltChemistryType value) {
    if (FChemistryType.load() == value) return;
    SetChemistryTypePrim(value);
    Modified(AsEMRoot(), "Chemistry", mtUpdate);
    InvalidateCalculation();
}

// Follows the same order as SetChemistryType: store, notify, invalidate. The limit also caps
// GetCalcPeakCount at once, before any new calculation: with 3 peaks found and a new limit of 2 it
// gives 2.
void TEMBaseMeltAnalysis::SetMaxPeaks(std::int32_t value) {
    if (FMaxPeaks.load() == value) return;
    FMaxPeaks.store(value);
    Modified(AsEMRoot(), "MaxPeaks", mtUpdate);
    InvalidateCalculation();
}

// Tells changes made by the running calculation from those made elsewhere; without a calculation
// thread the answer is false. DoModified relies on it.
bool TEMBaseMeltAnalysis::InOwnCalcThread() {
    Intf<AnalysisModel::ISampleAnalysisCalcThread> thread = GetCalcThread();
    return thread && thread->GetThreadID() == Core::GetCurrentThreadId();
}

// Raises ECalcException when there is no experiment data or no manager, so callers need no check
// of their own for either. AfterLoad catches this exception type.
Intf<ICalculator> TEMBaseMeltAnalysis::CalculatorNamed(const std::string& name) {
    Intf<ICalculatorMgrAware> aware = ExpData() ? Rtl::Supports<ICalculatorMgrAware>(ExpData()) : nullptr;
    Intf<ICalculatorMgr> manager = aware ? aware->GetCalculatorMgr() : nullptr;
    if (!manager)
        throw ECalcException("No calculator manager for " + std::string(ClassName()) + " to get " + name + " from",
                             1135, NelkoES_Warning);
    return manager->GetCalculator(name);
}

// Calculates the Tm results. The peak count goes to zero before the early returns, because
// AfterUseOutputData only ever raises it and would otherwise keep a larger count from an earlier
// run.
void TEMBaseMeltAnalysis::DoCalculate() {
    TEMThreadedAnalysis::DoCalculate();
    FCalcPeaks.store(0);
    Intf<AnalysisModel::IProgramAware> program = GetProgramInfo();
    if (!program || program->GetSelectedProgram() < 0 || !GetIsDirty()) return;
    const AnalysisModel::TEMCalculationState state = GetCalculationState();
    // The state is read after the inherited step, so an abort or error set there also stops the Tm
    // calculation.
    if (state == AnalysisModel::csAborted || state == AnalysisModel::csError || ApplicationTerminating()) return;
    Intf<ICalculator> calculator = CalculatorNamed("TmCalculator");
    Intf<ICalcInput> input = calculator->CreateInput();
    Rtl::As<ITMInput>(input);
    SetCalcInputs(input.get());
    Intf<ICalcOutput> output;
    Intf<ITMOutput> tmOutput;
    {
        // Calculating needs only the read section, so other readers are not held up by it. The
        // block ends the section before the write section below is entered.
        TReadSection read(GetDataGuard());
        output = calculator->Calculate(input.get());
        tmOutput = Rtl::As<ITMOutput>(output);
    }
    {
        // The samples are written only here, so readers on other threads never see half an output.
        TWriteSection write(GetDataGuard());
        UseOutput(output.get());
    }
    // Raised only after the output was used and the write section left: the samples already hold
    // what the output carried, and the guard is free while the exception travels.
    if (tmOutput->GetHasCalculationError())
        throw ECalcException(tmOutput->GetCalculationError(), 7024, NelkoES_Warning);
}

// Sorts the raw readings into melting curves and hands them to the samples. Returns null when
// there is nothing to sort: no selected program, no samples, a first sample without a position
// (below zero) or no experiment data. AfterLoad uses that null to stop; the other callers ignore
// the result.
Intf<AnalysisModel::ISortMeltDataOutput> TEMBaseMeltAnalysis::SortData() {
    Intf<AnalysisModel::IProgramAware> program = GetProgramInfo();
    if (!program || program->GetSelectedProgram() < 0) return nullptr;
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    // The count is tested before GetSample(0), so an empty list is never indexed.
    if (!list || Rtl::As<IEMList>(list)->GetCount() == 0 || list->GetSample(0)->GetPosition() < 0 || !ExpData())
        return nullptr;
    Intf<ICalculator> calculator = CalculatorNamed("SortMeltCalculator");
    Intf<ICalcInput> input = calculator->CreateInput();
    Rtl::As<IChannelCalcInput>(input);
    SetCalcInputs(input.get());
    Intf<ICalcOutput> output;
    Intf<AnalysisModel::ISortMeltDataOutput> sorted;
    {
        TReadSection read(GetDataGuard());
        output = calculator->Calculate(input.get());
        sorted = Rtl::As<AnalysisModel::ISortMeltDataOutput>(output);
    }
    {
        TWriteSection write(GetDataGuard());
        UseOutput(output.get());
    }
    return sorted;
}

// Clears under the write section, so a reader holding the guard does not meet a half-cleared
// sample. Samples without the melt interface are passed over, and the flag has no effect here.
void TEMBaseMeltAnalysis::ClearData(bool) {
    TWriteSection write(GetDataGuard());
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    const std::int32_t count = list ? Rtl::As<IEMList>(list)->GetCount() : 0;
    for (std::int32_t i = 0; i < count; ++i)
        if (Intf<IMeltAnalysisSample> sample = Rtl::Supports<IMeltAnalysisSample>(list->GetSample(i)))
            sample->ClearCalculations();
}

void TEMBaseMeltAnalysis::AfterApplyTemplate(IEMTemplate* aTemplate) {
    TEMThreadedAnalysis::AfterApplyTemplate(aTemplate);
    SortData();
}

// Sets the peak limit back to 2 by a direct store, without the notification and invalidation that
// SetMaxPeaks would bring.
void TEMBaseMeltAnalysis::DoClear(bool notify, bool deep) {
    TEMThreadedAnalysis::DoClear(notify, deep);
    FMaxPeaks.store(2);
}

// Sorting again here gives the samples curves for the current settings without waiting for a Tm
// calculation. The peak count goes to zero, so GetCalcPeakCount reports no peaks until new Tm data
// is used.
void TEMBaseMeltAnalysis::DoInvalidateCalculation() {
    TEMThreadedAnalysis::DoInvalidateCalculation();
    SortData();
    FCalcPeaks.store(0);
}

// The sort runs whatever the inherited step answered, and its own result does not change the
// answer returned.
bool TEMBaseMeltAnalysis::DoPrepare() {
    const bool prepared = TEMThreadedAnalysis::DoPrepare();
    SortData();
    return prepared;
}

// Updates from the analysis's own calculation thread are ignored; otherwise a calculation could
// invalidate itself. Switching CCC on or off always counts, but another CCC experiment matters
// only while CCC is enabled.
void TEMBaseMeltAnalysis::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMThreadedAnalysis::DoModified(target, propertyName, type);
    if (type != mtUpdate || InOwnCalcThread()) return;
    if (propertyName == "IsCCCEnabled" || (propertyName == "CCCExperimentUID" && GetIsCCCEnabled()))
        InvalidateCalculation();
}

// An analysis not yet calculated has no results to invalidate. The name is searched as a list,
// since one notification may carry several property names.
void TEMBaseMeltAnalysis::DoSamplePropertyChanged(ISampleProperty* property, const std::string& propertyName,
                                                  TModificationType type) {
    TEMThreadedAnalysis::DoSamplePropertyChanged(property, propertyName, type);
    if (GetCalculated() && NamesInclude(propertyName, "ReplicateOf")) InvalidateCalculation();
}

// Keeps the largest Tm count seen since the last reset: samples with 1, 3 and 2 peaks leave 3.
// Null data or data of another kind leaves the count alone.
void TEMBaseMeltAnalysis::AfterUseOutputData(std::int32_t k, AnalysisModel::IAnalysisSample* sample,
                                             std::int32_t index, IBaseOutputData* data) {
    if (Intf<ITMData> tm = data ? Rtl::Supports<ITMData>(data) : nullptr)
        FCalcPeaks.store(std::max(FCalcPeaks.load(), tm->GetTMCount()));
    TEMThreadedAnalysis::AfterUseOutputData(k, sample, index, data);
}

// Fills whichever interfaces the input has, so one method serves the sort, smooth and Tm
// calculators. AfterLoad looks up its stored output with an input filled here, so changing the
// points or sensitivity also changes what that lookup asks for. Keep the values of both branches
// equal if smoothed and Tm curves are to match.
void TEMBaseMeltAnalysis::SetCalcInputs(ICalcInput* input) {
    TEMThreadedAnalysis::SetCalcInputs(input);
    if (Intf<AnalysisModel::ISmoothInput> smooth = Rtl::Supports<AnalysisModel::ISmoothInput>(input)) {
        smooth->SetNumPoints(128);
        smooth->SetSensitivity(2);
    }
    if (Intf<ITMInput> tm = Rtl::Supports<ITMInput>(input)) {
        tm->SetMaxPeaks(GetMaxPeaks());
        tm->SetChemistry(GetChemistryType());
        tm->SetNumPoints(128);
        tm->SetSensitivity(2);
    }
}

bool TEMBaseMeltAnalysis::ValidProgram(IEMRunProgram* program) { return ValidMeltProgram(program); }

// Restores the curves that the stream does not carry, in two steps: sort the readings, then fetch
// the stored smooth output. Templates stop after the inherited step. Failures of the sort, a
// missing channel and a missing stored output are reported silently, and the analysis still loads.
void TEMBaseMeltAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMThreadedAnalysis::AfterLoad(reader, owner, version);
    if (reader->OptionsAreSet(MeltTemplateOption)) return;
    Intf<AnalysisModel::ISortMeltDataOutput> sorted;
    Intf<IChannelRatio> ratio = GetChannelRatio();
    if (ratio && ratio->GetNumerator()) {
        // A run whose readings cannot be read now (no acquisition store) must not end the loading of the
        // experiment: the failure is reported and the analysis loads without its sorted curves.
        try {
            sorted = SortData();
        } catch (const std::exception&) {
            ReportMeltExceptionSilently(std::current_exception());
        }
    } else {
        Intf<BaseRuntime::IObjectClass> cls = AsEMRoot()->GetObjectClass();
        const std::string description = cls ? cls->GetDescription() : std::string(ClassName());
        ReportMeltSilently(7255, NelkoES_Warning,
                           "Analysis " + GetName() + " of type " + description +
                               " does not have a selected channel, unable to stream melt smooth data");
    }
    // A null sort result covers both a caught failure and a SortData that found nothing to do.
    // Without calculated results there are no smoothed curves to bring back either.
    if (!GetCalculated() || !ExpData() || !sorted) return;
    try {
        Intf<ICalculator> calculator = CalculatorNamed("MeltSmoothCalculator");
        Intf<ICalcInput> input = calculator->CreateInput();
        Rtl::As<AnalysisModel::ISmoothInput>(input);
        SetCalcInputs(input.get());
        // Asks for an existing output instead of calling Calculate, so loading an experiment does
        // not start a new smoothing run.
        Intf<ICalcOutput> stored = calculator->FindOutput(input.get());
        if (stored) {
            calculator->UseStoredOutput(input.get());
            // Only the hand-over to the samples needs the write section; the lookup above is done
            // before it is taken.
            TWriteSection write(GetDataGuard());
            UseOutput(stored.get());
        } else {
            ReportMeltSilently(7217, NelkoES_Warning, "Unable to stream melt smooth data for " + GetName());
        }
    } catch (const ECalcException&) {
        // This block holds back calculation errors only, CalculatorNamed's missing manager among
        // them. Exceptions of other types leave AfterLoad.
        ReportMeltExceptionSilently(std::current_exception());
    }
}

// Streams of version 1 have no peak fields, so both keep their current values. The chemistry byte
// is read for every version.
void TEMBaseMeltAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMThreadedAnalysis::LoadFromStream(reader, owner, version);
    if (version > 1) {
        FMaxPeaks.store(reader->ReadInteger("MaxPeaks", FMaxPeaks.load()));
        FCalcPeaks.store(reader->ReadInteger("CalcPeaks", FCalcPeaks.load()));
    }
    std::uint8_t chemistry = FChemistryType.load();
    // A second copy is needed because the first variable is the target of the read.
    const std::uint8_t current = chemistry;
    reader->Read(&chemistry, 1, "Chemistry", &current);
    FChemistryType.store(static_cast<TMeltChemistryType>(chemistry));
}

// The order must stay that of LoadFromStream: MaxPeaks, CalcPeaks, then the single chemistry byte.
void TEMBaseMeltAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMThreadedAnalysis::SaveToStream(writer, owner);
    writer->WriteInteger(FMaxPeaks.load(), "MaxPeaks");
    writer->WriteInteger(FCalcPeaks.load(), "CalcPeaks");
    const std::uint8_t chemistry = FChemistryType.load();
    writer->Write(&chemistry, 1, "Chemistry");
}

// ---- TMeltAnalysisSample

std::int32_t TMeltAnalysisSample::GetPeakCount() {
    // Takes the smaller of the stored count and the number of Tms, so a count left over from
    // earlier data cannot exceed the list. With a count of 3, four Tms and shoulder flags false,
    // true, false, the result is 2, or 3 when shoulders are shown.
    std::int32_t n = std::min<std::int32_t>(FTmCount, static_cast<std::int32_t>(FTms.size()));
    if (n < 0) n = 0;
    std::int32_t count = n;
    // A peak without a flag counts as a normal peak, because the loop also stops at the end of the
    // shoulder list.
    if (!FShowShoulders)
        for (std::int32_t i = 0; i < n && i < static_cast<std::int32_t>(FPeakIsShoulder.size()); ++i)
            if (FPeakIsShoulder[static_cast<std::size_t>(i)]) --count;
    return count;
}

// Built once, on the first call, and shared by later ones. The call is published as text and
// cannot be set through the table.
const Rtl::TPropertyTable& TMeltAnalysisSample::PublishedProperties() {
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TMeltAnalysisSample>()
                                                 .ReadOnly("Call", [](TMeltAnalysisSample& s) { return MeltCallText(s.GetCall()); })
                                                 .Build();
    return table;
}

// FTmCount is not reset, but GetPeakCount still gives 0 because the list of Tms is now empty. The
// choice to show shoulders also stays, as it is a setting and not a result.
void TMeltAnalysisSample::ClearCalculations() {
    TChannelAnalysisSample::ClearCalculations();
    FDiffMeltingCurves.clear();
    FDiffMeltingTemps.clear();
    FMeltingCurve.clear();
    FPeakIsShoulder.clear();
    FTemperatures.clear();
    FTms.clear();
    FCall = mdcNone;
}

void TMeltAnalysisSample::DoClear(bool notify, bool deep) {
    TChannelAnalysisSample::DoClear(notify, deep);
    ClearCalculations();
}

// Accepts sorted, Tm or smoothed data, tested in that order, and the first match decides what is
// copied. Each must carry this sample's position, otherwise one well would show another's curve. A
// null source, or one of another kind, gets the inherited step only.
void TMeltAnalysisSample::Assign(Rtl::TPersistent* source) {
    Intf<AnalysisModel::ISortMeltData> sorted = source ? source->GetInterface<AnalysisModel::ISortMeltData>() : nullptr;
    Intf<IBaseTMData> base = source ? source->GetInterface<IBaseTMData>() : nullptr;
    Intf<AnalysisModel::ISmoothedData> smoothed =
        source ? source->GetInterface<AnalysisModel::ISmoothedData>() : nullptr;
    // Checked before the inherited step, which would otherwise refuse the data with an error of its own.
    const std::string name(ClassName());
    if (sorted)
        Rtl::Assert(sorted->GetPosition() == GetPosition(),
                    name + ".Assign was passed an ISortMeltData with a different position", MeltUnit);
    else if (base)
        Rtl::Assert(base->GetPosition() == GetPosition(),
                    name + ".Assign was passed an IBaseTMData with a different position", MeltUnit);
    else if (smoothed)
        Rtl::Assert(smoothed->GetPosition() == GetPosition(),
                    name + ".Assign was passed an ISmoothData with a different position", MeltUnit);
    TChannelAnalysisSample::Assign(source);
    if (sorted) {
        FMeltingCurve = ValuesOf(sorted->GetMeltingCurve());
        FTemperatures = ValuesOf(sorted->GetTemperatures());
    } else if (base) {
        // Plain base data brings just the shoulders and the count, leaving call, Tms and curves as
        // they were. Full Tm data replaces those as well.
        FPeakIsShoulder = base->GetShoulders();
        FTmCount = base->GetTMCount();
        if (Intf<ITMData> tm = Rtl::Supports<ITMData>(base)) {
            FCall = tm->GetCall();
            FDiffMeltingCurves = tm->GetDiffMeltingCurve();
            FDiffMeltingTemps = tm->GetDiffMeltingTemps();
            FPeakIsShoulder = tm->GetShoulders();
            FTms = tm->GetTMs();
        }
    } else if (smoothed) {
        // Changes only the derivative curve and its temperatures, so when AfterLoad restores them
        // the Tms and call read from the stream stay in place.
        FDiffMeltingCurves = smoothed->GetDiffMeltingCurve();
        FDiffMeltingTemps = smoothed->GetDiffMeltingTemps();
    }
}

void TMeltAnalysisSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChannelAnalysisSample::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(MeltTemplateOption)) return;
    FPeakIsShoulder = reader->ReadBooleanArray("Shoulder", false);
    FTms = reader->ReadDoubleArray("Tms", 0);
    // Only version 1 streams hold the derivative curves, between the Tms and the call. Reading
    // them for a later version would look for fields SaveToStream does not write.
    if (version == 1) {
        FDiffMeltingCurves = reader->ReadDoubleArray("DiffCurves", 0);
        FDiffMeltingTemps = reader->ReadDoubleArray("DiffTemps", 0);
    }
    std::uint8_t call = FCall;
    const std::uint8_t current = call;
    reader->Read(&call, 1, "Call", &current);
    FCall = static_cast<TMeltDetectorCall>(call);
    FTmCount = reader->ReadInteger("TmCount", FTmCount);
    FShowShoulders = reader->ReadBoolean("ShowShoulder", FShowShoulders);
}

// Writes results but no curves; AfterLoad of the analysis rebuilds those. A change of the field
// order here needs the same change in LoadFromStream.
void TMeltAnalysisSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChannelAnalysisSample::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(MeltTemplateOption)) return;
    writer->WriteBooleanArray(FPeakIsShoulder, "Shoulder");
    writer->WriteDoubleArray(FTms, "Tms");
    const std::uint8_t call = FCall;
    writer->Write(&call, 1, "Call");
    writer->WriteInteger(FTmCount, "TmCount");
    writer->WriteBoolean(FShowShoulders, "ShowShoulder");
}

// Adds the call as one byte at every verbosity; the verbosity affects only the inherited part.
void TMeltAnalysisSample::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TChannelAnalysisSample::SaveSummary(verbosity, writer);
    const std::uint8_t call = FCall;
    writer->Write(&call, 1, "Call");
}

// ---- TMeltSmoothRequestor

bool TMeltSmoothRequestor::ValidProgram(IBaseRunProgramList* programs, std::int32_t index) {
    return programs && ValidProgram(programs->GetPrograms(index).get());
}

// Builds a smoothing input straight from the experiment's data source, with no analysis at hand,
// and files it as a request. Without a source, a request list or a calculator manager it returns
// quietly and requests nothing. Missing parts of the run do not stop it: they are passed on as
// null.
void TMeltSmoothRequestor::CreateInput(IExperimentDataSource* source, std::int32_t programIndex, std::int32_t channel,
                                       IRequestedCalculations* requested) {
    if (!source || !requested) return;
    Intf<ICalculatorMgrAware> aware = Rtl::Supports<ICalculatorMgrAware>(source);
    Intf<ICalculatorMgr> manager = aware ? aware->GetCalculatorMgr() : nullptr;
    if (!manager) return;
    Intf<ICalculator> calculator = manager->GetCalculator("MeltSmoothCalculator");
    Intf<ICalcInput> input = calculator->CreateInput();
    Intf<AnalysisModel::ISmoothInput> smooth = Rtl::As<AnalysisModel::ISmoothInput>(input);
    Intf<IBaseRun> run = source->GetRun();
    Intf<ISampleSubsetList> subsets = Rtl::Supports<ISampleSubsetList>(source->GetSubsets());
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    Intf<IChannelCalcInput> channelInput = Rtl::As<IChannelCalcInput>(input);
    // The run's acquisitions through a provider of their own, as an analysis hands them to its calculators.
    Intf<IAcquisitionProvider> provider(static_cast<IAcquisitionProvider*>(Rtl::New<TAcquisitionProvider>()));
    Intf<IRunAcquisitions> acquisitions = run ? Rtl::Supports<IRunAcquisitions>(run) : nullptr;
    provider->SetAcquisitionStore(acquisitions ? acquisitions->GetAcquisitionStore().get() : nullptr);
    channelInput->Initialize(provider.get(), subsets ? subsets->GetDefaultSubset().get() : nullptr);
    Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    channelInput->SetDetectionFormat(format.get());
    if (programs) channelInput->SetMaxPossibleSamples(programs->GetMaxPossibleSamples());
    Intf<IEMList> channels = format ? Rtl::Supports<IEMList>(format) : nullptr;
    // A channel index outside the list gives a null numerator instead of an invalid access: with 6
    // channels, 0 to 5 are looked up, while -1 and 6 are not.
    Intf<IChannel> numerator =
        channels && channel >= 0 && channel < channels->GetCount() ? Rtl::Supports<IChannel>(channels->GetItems(channel))
                                                                   : nullptr;
    channelInput->SetNumerator(numerator.get());
    channelInput->SetProgramNo(programIndex);
    // These come from the requestor's own settings, not from the fixed values in SetCalcInputs.
    // Stored output can only serve AfterLoad if both describe the same smoothing.
    smooth->SetNumPoints(GetNumPoints());
    smooth->SetSensitivity(GetSensitivity());
    requested->RequestCalculation(calculator.get(), input.get());
}

// ---- Registration while the package is loaded

namespace {
// Must stay above MeltClassIds: statics in one source file are built from top to bottom, and the
// registrar takes this row while it is being built.
const BaseModel::TModelClassIdRow RequestorRow{"MeltSmoothRequester", "MeltSmoothRequester", "Pre-Calc Requestor",
                                               &TMeltSmoothRequestor::StaticClass()};
const Rtl::TClassRegistrar RegisterRequestorClass(TMeltSmoothRequestor::StaticClass());
const Rtl::TClassRegistrar RegisterMeltSampleClass(TMeltAnalysisSample::StaticClass());
const Rtl::TClassRegistrar RegisterMeltAnalysisClass(TEMBaseMeltAnalysis::StaticClass());
const BaseModel::TModelClassIdsRegistrar MeltClassIds({RequestorRow});
// Ties the program check to the life of a static object: registered on load, removed on unload, so
// no callback into this package outlives it. Both calls must use the same class address as the
// key.
struct TMeltAnalysesTakeMeltPrograms {
    TMeltAnalysesTakeMeltPrograms() {
        AnalysisModel::RegisterValidProgram(&TEMBaseMeltAnalysis::StaticClass(),
                                            [](IEMRunProgram* p) { return ValidMeltProgram(p); });
    }
    ~TMeltAnalysesTakeMeltPrograms() { AnalysisModel::UnregisterValidProgram(&TEMBaseMeltAnalysis::StaticClass()); }
} MeltAnalysesTakeMeltPrograms;
} // namespace

// Separate from the static registrars above, because it needs the schema registry and so runs when
// called, not during static construction.
void RegisterMeltClasses() {
    SchemaRegistry()->RegisterObjectClass(RequestorRow.ClassId, RequestorRow.Description, RequestorRow.Class,
                                          RequestorRow.Category, false, "");
}

// Removes by the class id of the same row, so registering and unregistering cannot drift apart.
void UnregisterMeltClasses() { SchemaRegistry()->UnregisterObjectClass(RequestorRow.ClassId); }

} // namespace MeltModel
