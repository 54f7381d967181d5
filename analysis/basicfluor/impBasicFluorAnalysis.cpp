/*
 * Runs the basic fluorescence calculation for the selected program and copies the figures into the
 * analysis's samples. DoCalculate gets the calculator from the experiment's manager, lets
 * SetCalcInputs complete the input, calculates under the read side of the data guard and then
 * passes the output entries to the samples' Assign under the write side. DoProgramChanged
 * separately derives two flags from the program's cycle count, and the stream methods store those
 * flags. The service registers the analysis and sample classes with the schema, while the static
 * objects at the end do their registration when the module is loaded.
 */
#include "analysis/basicfluor/impBasicFluorAnalysis.h"

#include "foundation/framework/system/intSchema.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intRun.h"
#include "model/samples/impEMExperiment.h"
#include "platform/rtl/Exceptions.h"

using Rtl::Intf;
using namespace BaseRuntime;
using namespace BaseModel;

namespace BasicFluorModel {

// ---- TBasicFluorAnalysis

Intf<IBasicFluorSample> TBasicFluorAnalysis::GetBasicFluorSample(std::int32_t index) {
    return Rtl::As<IBasicFluorSample>(GetSampleList()->GetSample(index));
}

// With a program at hand exactly one of the two flags ends up true; without one both are false.
void TBasicFluorAnalysis::DoProgramChanged() {
    TSampleProgramAnalysis::DoProgramChanged();
    const std::int32_t selected = GetProgramInfo()->GetSelectedProgram();
    // A negative selection or absent experiment data leaves the list null, and the next statement
    // then yields a null program instead of indexing with a bad number.
    Intf<IBaseRunProgramList> programs = selected >= 0 && ExpData() ? RunPrograms() : nullptr;
    Intf<IEMRunProgram> program =
        programs && selected < programs->GetCount() ? programs->GetPrograms(selected) : nullptr;
    if (!program) {
        FCyclingValid = false;
        FTemperatureValid = false;
        return;
    }
    // The cycle count alone decides: a program of 40 cycles gives cycling true and temperature
    // false, one of a single cycle the reverse.
    FCyclingValid = program->GetCycles() > 1;
    FTemperatureValid = !FCyclingValid;
}

// Called by DoCalculate on a freshly created input, after which the input is ready to be
// calculated. The base class fills in its part first, and only a channel still missing after that
// is chosen here.
void TBasicFluorAnalysis::SetCalcInputs(ICalcInput* input) {
    TSampleProgramAnalysis::SetCalcInputs(input);
    // The analysis has no channel of its own: the run's default channel is calculated (else its first active one).
    Intf<IChannelCalcInput> channel = Rtl::Supports<IChannelCalcInput>(input);
    Intf<IDetectionFormat> format = channel ? channel->GetDetectionFormat() : nullptr;
    // A numerator that is already set is kept, so a channel chosen earlier wins over the default.
    if (!format || channel->GetNumerator()) return;
    Intf<IChannel> chosen = format->GetDefaultChannel();
    Intf<IChannelList> channels = Rtl::Supports<IChannelList>(format);
    // The default channel gives way when it is null or inactive, provided some channel is active.
    // With no active channel the default is passed on as it is, even if that is null.
    if ((!chosen || !chosen->GetActive()) && channels && channels->GetActiveCount() > 0) chosen = channels->GetActiveItems(0);
    channel->SetNumerator(chosen.get());
}

void TBasicFluorAnalysis::DoCalculate() {
    TSampleProgramAnalysis::DoCalculate();
    Intf<AnalysisModel::IAnalysisSampleList> samples = GetSampleList();
    Intf<IEMList> list = Rtl::Supports<IEMList>(samples);
    const std::int32_t count = list ? list->GetCount() : 0;
    // Nothing is calculated without a selected program or samples, or when the first sample has a
    // negative position. The count test has to stand before GetSample(0), which needs a first
    // sample.
    if (GetProgramInfo()->GetSelectedProgram() < 0 || count == 0 || samples->GetSample(0)->GetPosition() < 0) return;
    Intf<ICalculatorMgrAware> aware = ExpData() ? Rtl::Supports<ICalculatorMgrAware>(ExpData()) : nullptr;
    Intf<ICalculatorMgr> manager = aware ? aware->GetCalculatorMgr() : nullptr;
    if (!manager)
        throw ECalcException("No calculator manager for " + std::string(ClassName()) + " to get BasicFluorCalculator from",
                             1135, NelkoES_Warning);
    // The name has to equal the alias under which the calculator class is registered in
    // impBasicFluorCalculator.cpp.
    Intf<ICalculator> calculator = manager->GetCalculator("BasicFluorCalculator");
    Intf<IChannelCalcInput> input = Rtl::As<IChannelCalcInput>(calculator->CreateInput());
    SetCalcInputs(input.get());

    Intf<IBasicFluorOutput> output;
    TRTL_MREWSync* guard = GetDataGuard();
    // The calculation holds the guard for reading. The catch block releases it before passing the
    // exception on, since a lock left behind would block later writers.
    guard->StartReading();
    try {
        output = Rtl::As<IBasicFluorOutput>(calculator->Calculate(input.get()));
    } catch (...) {
        guard->StopReading();
        throw;
    }
    guard->StopReading();

    // Writing starts only after reading has been released. The samples change under the write
    // lock, so readers using the same guard do not meet a half-copied set of figures.
    guard->StartWriting();
    try {
        // Only an output of one entry per sample is taken; any other leaves the samples as they are.
        if (output->GetCount() == count)
            for (std::int32_t i = 0; i < count; ++i) {
                // Entries are paired by index, and Assign then checks that both sides have the
                // same position. If it throws at index 2, samples 0 and 1 keep their new figures,
                // the lock is released and the exception goes on to the caller.
                auto* target = dynamic_cast<Rtl::TPersistent*>(Rtl::As<IEMRoot>(samples->GetSample(i))->GetObject());
                auto* source = dynamic_cast<Rtl::TPersistent*>(Rtl::As<IVodRoot>(output->GetBasicFluorData(i))->GetObject());
                if (target && source) target->Assign(source);
            }
    } catch (...) {
        guard->StopWriting();
        throw;
    }
    guard->StopWriting();
}

// The names written here are the ones LoadFromStream asks for, so a renamed entry must be changed
// in both methods.
void TBasicFluorAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleProgramAnalysis::SaveToStream(writer, owner);
    writer->WriteBoolean(FCyclingValid, "CyclingValid");
    writer->WriteBoolean(FTemperatureValid, "TemperatureValid");
}

void TBasicFluorAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProgramAnalysis::LoadFromStream(reader, owner, version);
    FCyclingValid = reader->ReadBoolean("CyclingValid", FCyclingValid);
    FTemperatureValid = reader->ReadBoolean("TemperatureValid", FTemperatureValid);
}

// ---- TBasicFluorSample

const Rtl::TPropertyTable& TBasicFluorSample::PublishedProperties() {
    // The table is built on the first call and lives as long as the module, so the returned
    // reference stays valid between calls.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TBasicFluorSample>()
            .ReadOnly("Noise", [](TBasicFluorSample& s) { return s.GetNoise(); })
            .ReadOnly("FluorRange", [](TBasicFluorSample& s) { return s.GetFluorRange(); })
            .ReadOnly("MaxFluor", [](TBasicFluorSample& s) { return s.GetMaxFluor(); })
            .ReadOnly("MinFluor", [](TBasicFluorSample& s) { return s.GetMinFluor(); })
            .ReadOnly("InitialFluor", [](TBasicFluorSample& s) { return s.GetInitialFluor(); })
            .ReadOnly("TerminalFluor", [](TBasicFluorSample& s) { return s.GetTerminalFluor(); })
            .Build();
    return table;
}

void TBasicFluorSample::Assign(Rtl::TPersistent* source) {
    // Data of another position is refused before anything of it is taken.
    Intf<IBasicFluorData> data = source ? source->GetInterface<IBasicFluorData>() : nullptr;
    if (data && data->GetPosition() != GetPosition())
        throw Rtl::EAssertionFailed(std::string(ClassName()) +
                                    ".Assign was passed an IBasicFluorData with a different position");
    // The base part is copied once the position check has passed. A source that is null or does
    // not offer IBasicFluorData gets this base treatment alone, and the figures below keep their
    // values.
    TAnalysisSample::Assign(source);
    if (!data) return;
    FDerivativeCurve = data->GetDerivativeCurve();
    FDerivativeTemps = data->GetDerivativeTemps();
    FFluorRange = data->GetFluorRange();
    FInitialFluor = data->GetInitialFluor();
    FMaxFluor = data->GetMaxFluor();
    FMinFluor = data->GetMinFluor();
    FNoise = data->GetNoise();
    FTerminalFluor = data->GetTerminalFluor();
}

// Puts the sample back to the figures of a newly constructed one: empty curves and six zeros.
void TBasicFluorSample::ClearCalculations() {
    TAnalysisSample::ClearCalculations();
    FDerivativeCurve.clear();
    FDerivativeTemps.clear();
    FFluorRange = FInitialFluor = FMaxFluor = FMinFluor = FNoise = FTerminalFluor = 0;
}

// ---- TEMBasicFluorService

void TEMBasicFluorService::AfterConstruction() {
    TBaseAnalysisService::AfterConstruction();
    // Set after the base call so that the base class cannot overwrite the text.
    FVersionDescription = "KORAL Basic Fluorescence Analysis Module";
}

// The analysis class is registered first because its object is needed both for the short name and
// for tying the analysis type to the experiment. The sample's class name must equal what
// TBasicFluorAnalysis::GetSampleClass returns.
void TEMBasicFluorService::RegisterAnalysis() {
    TBaseAnalysisService::RegisterAnalysis();
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    Intf<IObjectClass> analysisClass = registry->RegisterObjectClass(
        AnalysisName, "Basic Fluorescence", &TBasicFluorAnalysis::StaticClass(), "Analysis", false, std::string());
    analysisClass->SetShortName("BasicFluor");
    intDUDuvModelSvc::ExpModelSchema()->RegisterAnalysisType(analysisClass.get(), "Melting Curve Analysis", "Experiment",
                                                            {"ProgramSetup"});
    registry->RegisterObjectClass("BasicFluorSample", "Basic Fluorescence Sample", &TBasicFluorSample::StaticClass(),
                                  "Other", false, std::string());
}

// Undoes RegisterAnalysis with the same names; a name changed in one of the two methods must be
// changed in the other.
void TEMBasicFluorService::UnregisterAnalysis() {
    TBaseAnalysisService::UnregisterAnalysis();
    // The analysis type goes with its class, so nothing is left naming a class of an unloaded library.
    intDUDuvModelSvc::ExpModelSchema()->UnregisterAnalysisType(AnalysisName, "Melting Curve Analysis");
    SchemaRegistry()->UnregisterObjectClass(AnalysisName);
    SchemaRegistry()->UnregisterObjectClass("BasicFluorSample");
}

namespace {
const Rtl::TClassRegistrar RegisterAnalysisClass(TBasicFluorAnalysis::StaticClass());
// The setup offers the programs the analysis takes.
struct TProgramsTaken {
    TProgramsTaken() {
        // This is the same test as TBasicFluorAnalysis::ValidProgram, usable without an analysis
        // object. The two must be kept in step, or the setup would offer programs the analysis
        // refuses.
        AnalysisModel::RegisterValidProgram(&TBasicFluorAnalysis::StaticClass(), [](IEMRunProgram* p) { return p && p->GetHasAcquisitions(); });
    }
    // Runs when the module's static objects are destroyed, so the registry does not keep a
    // callback whose code is about to go.
    ~TProgramsTaken() { AnalysisModel::UnregisterValidProgram(&TBasicFluorAnalysis::StaticClass()); }
} ProgramsTaken;
const Rtl::TClassRegistrar RegisterSampleClass(TBasicFluorSample::StaticClass());
const Rtl::TClassRegistrar RegisterServiceClass(TEMBasicFluorService::StaticClass());
const Rtl::TClassAliasRegistrar ServiceAlias(TEMBasicFluorService::StaticClass(), "KORAL_BasicFluorService");
} // namespace

} // namespace BasicFluorModel
