/*
 * Implements the second-derivative analysis around its calculation mode. The mode enters through
 * the setup, a stream or SetMode, and SetCalcInputs passes it on to the calculator's input. The
 * requestor builds detector inputs for both usable modes ahead of any analysis, and the filter
 * controller gives uncertain samples a filter of their own by testing for them before it falls
 * back on the base class.
 */
#include "analysis/quantification/absquant/impZDQuantAnalysis.h"

#include "analysis/quantification/absquant/intQuantCalculators.h"
#include "analysis/quantification/quant/impCycling.h"
#include "model/intRun.h"
#include "model/samples/impAcqProvider.h"
#include "model/samples/impZDSample.h"
#include "model/uModelClassIds.h"

using namespace AnalysisModel;
using namespace BaseModel;
using namespace BaseRuntime;
using namespace QuantModel;
using Rtl::Intf;

namespace AbsQuantModel {

// ---- TEMQuantAnalysis

void TEMQuantAnalysis::Constructed() {
    // The internal curve is created first, so it already exists while the base completes the
    // construction.
    CreateInternalCurve();
    TBaseQuantAnalysis::Constructed();
}

void TEMQuantAnalysis::DoClear(bool notify, bool deep) {
    TBaseQuantAnalysis::DoClear(notify, deep);
    // Stored directly and not through SetMode, so the mode adds no invalidation or change notice
    // of its own here.
    FMode.store(cmConfidence);
}

void TEMQuantAnalysis::SetMode(TCyclingCalcMode value) {
    // Setting the same mode again neither discards results nor marks the analysis as modified.
    if (value == FMode.load()) return;
    // The new mode is stored before the invalidation, so a calculation started from there on reads
    // the new value.
    FMode.store(value);
    InvalidateCalculation();
    Modified(AsEMRoot(), "Mode", mtUpdate);
}

void TEMQuantAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    TBaseQuantAnalysis::Initialize(setupInfo);
    // A null setup, or one of another kind, leaves the mode as it was.
    if (Intf<I2ndDerivativeSetup> setup = setupInfo ? Rtl::Supports<I2ndDerivativeSetup>(setupInfo) : nullptr)
        FMode.store(setup->GetMode());
}

bool TEMQuantAnalysis::EquivalentTo(IIntfPersistent* other) {
    if (!TBaseQuantAnalysis::EquivalentTo(other)) return false;
    Intf<IEMQuantAnalysis> o = other ? Rtl::Supports<IEMQuantAnalysis>(other) : nullptr;
    // An object that is no second-derivative analysis is not equivalent, even if the base
    // comparison accepts it.
    return o && o->GetMode() == FMode.load();
}

void TEMQuantAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // The base part is read first and the mode after it, in the order SaveToStream writes them.
    TBaseQuantAnalysis::LoadFromStream(reader, owner, version);
    FMode.store(static_cast<TCyclingCalcMode>(
        reader->ReadEnum(Rtl::TypeInfo<TCyclingCalcMode>(), "Mode", FMode.load())));
}

void TEMQuantAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TBaseQuantAnalysis::SaveToStream(writer, owner);
    writer->WriteEnum(Rtl::TypeInfo<TCyclingCalcMode>(), FMode.load(), "Mode");
}

void TEMQuantAnalysis::SetCalcInputs(ICalcInput* input) {
    TBaseQuantAnalysis::SetCalcInputs(input);
    // The mode takes part in comparing inputs, so results calculated for cmSensitivity do not
    // count as those for cmConfidence. An input that is no cycling input is left without a mode.
    if (Intf<ICyclingInput> cycling = input ? Rtl::Supports<ICyclingInput>(input) : nullptr)
        cycling->SetMode(FMode.load());
}

Rtl::TClass TEMQuantAnalysis::GetFilterControllerClass() { return &TEMQuantFilterController::StaticClass(); }

// ---- T2ndDerivativeSetup

void T2ndDerivativeSetup::Assign(Rtl::TPersistent* source) {
    // The base copies its own part first. A source that is neither a setup of this kind nor a
    // second-derivative analysis leaves FMode unchanged.
    TProgramSetupInfo::Assign(source);
    if (auto* setup = dynamic_cast<T2ndDerivativeSetup*>(source))
        FMode = setup->FMode;
    else if (auto* analysis = dynamic_cast<TEMQuantAnalysis*>(source))
        FMode = analysis->GetMode();
}

void T2ndDerivativeSetup::DoClear(bool notify, bool deep) {
    TProgramSetupInfo::DoClear(notify, deep);
    FMode = cmConfidence;
}

void T2ndDerivativeSetup::DoIsValid(std::string& reasons) {
    TProgramSetupInfo::DoIsValid(reasons);
    if (FMode != cmNotSet) return;
    // Reasons accumulate over the class levels, one per line. The line break is added only if the
    // base has already reported something.
    if (!reasons.empty()) reasons += "\r\n";
    reasons += "Calculation Mode has not been set";
}

// ---- TDetectorRequestor

bool TDetectorRequestor::ValidProgram(IBaseRunProgramList* programs, std::int32_t index) {
    if (!programs || index < 0 || index >= programs->GetCount()) return false;
    Intf<IEMRunProgram> program = programs->GetPrograms(index);
    // The limit is exclusive: a program of 10 cycles is refused, one of 11 accepted. It matches
    // the detector calculator's own demand for more than 10 cycles. The cycles are read only once
    // the program has passed the first test.
    return ValidQuantProgram(program.get()) && program->GetCycles() > 10;
}

// Requests one detector calculation per mode for a program and channel. Without a source, a
// request list or a calculator manager it requests nothing. Other parts that are not available are
// passed to the input as null.
void TDetectorRequestor::CreateInput(IExperimentDataSource* source, std::int32_t programIndex, std::int32_t channel,
                                     IRequestedCalculations* requested) {
    if (!source || !requested) return;
    Intf<ICalculatorMgrAware> aware = Rtl::Supports<ICalculatorMgrAware>(source);
    Intf<ICalculatorMgr> manager = aware ? aware->GetCalculatorMgr() : nullptr;
    if (!manager) return;
    Intf<ICalculator> calculator = manager->GetCalculator("DetectorCalc");
    Intf<IBaseRun> run = source->GetRun();
    Intf<ISampleSubsetList> subsets = Rtl::Supports<ISampleSubsetList>(source->GetSubsets());
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    Intf<IRunAcquisitions> acquisitions = run ? Rtl::Supports<IRunAcquisitions>(run) : nullptr;
    Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    Intf<IEMList> channels = format ? Rtl::Supports<IEMList>(format) : nullptr;
    // The channel is a zero-based index: with four channels 0 to 3 are valid, and any other value
    // gives a null numerator.
    Intf<IChannel> numerator = channels && channel >= 0 && channel < channels->GetCount()
                                   ? Rtl::Supports<IChannel>(channels->GetItems(channel))
                                   : nullptr;
    // The mode belongs to the input, so each pass builds a new one. cmNotSet is left out because
    // an input without a mode is not ready to calculate.
    for (TCyclingCalcMode mode : {cmSensitivity, cmConfidence}) {
        Intf<ICyclingInput> input = Rtl::As<ICyclingInput>(calculator->CreateInput());
        // The run's acquisitions through a provider of their own, as an analysis hands them to its calculators.
        Intf<IAcquisitionProvider> provider(static_cast<IAcquisitionProvider*>(Rtl::New<TAcquisitionProvider>()));
        provider->SetAcquisitionStore(acquisitions ? acquisitions->GetAcquisitionStore().get() : nullptr);
        // The default subset is enough, since the detector works on the full sample list and its
        // results serve analyses of other subsets too.
        input->Initialize(provider.get(), subsets ? subsets->GetDefaultSubset().get() : nullptr);
        input->SetDetectionFormat(format.get());
        input->SetProgramNo(programIndex);
        input->SetNumerator(numerator.get());
        input->SetMode(mode);
        if (programs) input->SetMaxPossibleSamples(programs->GetMaxPossibleSamples());
        requested->RequestCalculation(calculator.get(), input.get());
    }
}

// ---- TEMQuantFilterController

bool TEMQuantFilterController::Uncertain(IQuantAnalysisSample* sample) {
    // A standard with an uncertain call is not counted here and so keeps the base class's colour
    // and selection.
    return sample && sample->GetCall() == pdcUncertain && !sample->GetIsStandard();
}

void TEMQuantFilterController::CreateNonStandardFilters() {
    TQuantFilterController::CreateNonStandardFilters();
    // The index is kept because colour, selection and display all refer to this filter by it.
    // NonStandardFilterCount adds one for this filter, so the two must change together.
    FUncertainIndex = AddFilter("Uncertain", UncertainFilterColor);
}

bool TEMQuantFilterController::ShowUnknown(std::int32_t index, TPCRDetectorCall call) {
    // An uncertain call is shown under its own filter and under no other, so the base is not asked
    // about it.
    if (call == pdcUncertain) return index == FUncertainIndex;
    return TQuantFilterController::ShowUnknown(index, call);
}

std::int32_t TEMQuantFilterController::GetSampleColor(std::int32_t index) {
    // Needs the filters to have been created: FUncertainIndex is -1 until CreateNonStandardFilters
    // has run.
    if (Uncertain(QuantSample(index).get())) return GetColors().at(static_cast<std::size_t>(FUncertainIndex));
    return TQuantFilterController::GetSampleColor(index);
}

bool TEMQuantFilterController::IsSampleSelected(IEMSample* sample) {
    Intf<IQuantAnalysisSample> own = sample ? QuantSampleAtPosition(sample->GetPosition()) : nullptr;
    // A sample without a counterpart in this analysis counts as selected, so the filter does not
    // hide it.
    if (!own) return true;
    // For an uncertain sample the check mark of its own filter alone decides, whatever the base's
    // filters are set to.
    if (Uncertain(own.get())) return GetCheckedValues().at(static_cast<std::size_t>(FUncertainIndex));
    return TQuantFilterController::IsSampleSelected(sample);
}

// ---- Registration while the package is loaded

namespace {
const Rtl::TClassRegistrar RegisterAnalysisClass(TEMQuantAnalysis::StaticClass());
const Rtl::TClassRegistrar RegisterSetupClass(T2ndDerivativeSetup::StaticClass());
const Rtl::TClassRegistrar RegisterRequestorClass(TDetectorRequestor::StaticClass());
const Rtl::TClassRegistrar RegisterFilterClass(TEMQuantFilterController::StaticClass());
// The setup's id here is the one the service names when it registers the analysis type.
const TModelClassIdsRegistrar QuantAnalysisClassIds({
    {"2ndDerivSetup", "2ndDerivSetup", "Other", &T2ndDerivativeSetup::StaticClass()},
    {"DetectorRequestor", "DetectorRequestor", "Pre-Calc Requestor", &TDetectorRequestor::StaticClass()},
});
} // namespace

} // namespace AbsQuantModel
