/*
 * Turns a run of single-dye and water samples into a color compensation. Each sample carries a
 * dominant channel, stored as 0 for water or as the channel's index in the run's format plus one,
 * and the calculator's input, the filter and the captions all start from that number. A
 * calculation checks these channels, lets a calculator smooth the data, gives the output to the
 * samples and, unless errors or unaccepted warnings stop it, calibrates FColorComp from it.
 * DoPrepare must have created that object before. It is streamed with the analysis and is the
 * source for a separate external compensation.
 */
#include "analysis/colorcomp/impColorCompAnalysis.h"

#include "foundation/framework/services/intQblPublisher.h"
#include "model/intChannel.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intRun.h"
#include "foundation/base/objects/QblDataList.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/intCCCalculators.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"

#include <algorithm>

using Rtl::Intf;
using namespace BaseRuntime;
using namespace BaseModel;

namespace ColorCompModel {

namespace {

// The line break goes in only when there is text already, so {"a", "b"} gives "a", a break and
// "b", with none at either end.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

// Keeps the order of first appearance, so many samples with the same trouble yield one line of the
// message.
void AddOnce(std::vector<std::string>& lines, const std::string& line) {
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
}

// A missing format counts as one without channels, which lets the callers skip their own null
// test.
std::int32_t ChannelCount(IDetectionFormat* format) {
    Intf<IEMList> list = format ? Rtl::Supports<IEMList>(Intf<IDetectionFormat>(format)) : nullptr;
    return list ? list->GetCount() : 0;
}

// The index counts from 0. Callers pass the dominant channel minus one, and a number outside the
// format, or -1 for water, gives null instead of reaching into the list.
Intf<IChannel> ChannelAt(IDetectionFormat* format, std::int32_t index) {
    if (index < 0 || index >= ChannelCount(format)) return nullptr;
    return Rtl::As<IChannelList>(Intf<IDetectionFormat>(format))->GetChannelItems(index);
}

std::string NameOf(IChannel* channel) {
    Intf<IEMNamedObject> named = channel ? Rtl::Supports<IEMNamedObject>(Intf<IChannel>(channel)) : nullptr;
    return named ? named->GetName() : std::string();
}

Intf<ISampleSubset> DefaultSubsetOf(IExperimentDataSource* data) {
    Intf<ISampleSubsetList> subsets = data ? Rtl::Supports<ISampleSubsetList>(data->GetSubsets()) : nullptr;
    return subsets ? subsets->GetDefaultSubset() : nullptr;
}

// Each step may be missing; the result is then null and not an exception.
Intf<IBaseAcquisitionStore> StoreOf(IExperimentDataSource* data) {
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IRunAcquisitions> acquisitions = run ? Rtl::Supports<IRunAcquisitions>(run) : nullptr;
    return acquisitions ? acquisitions->GetAcquisitionStore() : nullptr;
}

// The mode alone is not enough: a program without acquisitions gives nothing to calibrate from.
// The analysis's own check and the registration at the end share this function, so the setup
// offers what the analysis accepts.
bool CalibrationProgram(IEMRunProgram* program) {
    if (!program) return false;
    const std::string mode = program->GetAnalysisMode();
    return (mode == "Melting Curves" || mode == "Color Compensation") && program->GetHasAcquisitions();
}

[[noreturn]] void Fail(const std::string& message, std::int32_t number, TNelkoExceptionSeverity severity) {
    throw EColorCompensation(message, number, severity);
}

} // namespace

// The format is reached through the run's protocol and its program list. Any missing link on the
// way gives null, which the channel helpers above treat as a format without channels.
Intf<IDetectionFormat> RunFormatOf(IExperimentDataSource* data) {
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<IBaseRunProgramList> programs = protocol ? protocol->GetPrograms() : nullptr;
    return programs ? programs->GetDetectionFormat() : nullptr;
}

// ---- TCCDominantChannelProperty

Intf<IDetectionFormat> TCCDominantChannelProperty::Format() { return RunFormatOf(GetExpData()); }

void TCCDominantChannelProperty::SetDominantChannel(std::uint16_t value) {
    // An unchanged value returns before the notice, so setting the same channel again does not
    // throw away a finished calculation. The property name sent below is the one that the analysis
    // and the filter controller compare with.
    if (value == FDominantChannel) return;
    FDominantChannel = value;
    Modified(AsEMRoot(), "DominantChannel", mtUpdate);
}

void TCCDominantChannelProperty::Assign(Rtl::TPersistent* source) {
    TSampleProperty::Assign(source);
    // The field is copied directly, without the modification notice that the setter sends. A
    // source of another class leaves the channel as it is.
    if (auto* other = dynamic_cast<TCCDominantChannelProperty*>(source)) FDominantChannel = other->FDominantChannel;
}

void TCCDominantChannelProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProperty::LoadFromStream(reader, owner, version);
    // The current value is the default, so a stream without this key changes nothing.
    FDominantChannel = reader->ReadWord("DominantChannel", FDominantChannel);
}

void TCCDominantChannelProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleProperty::SaveToStream(writer, owner);
    writer->WriteWord(FDominantChannel, "DominantChannel");
}

void TCCDominantChannelProperty::ApplyDefault() {
    TSampleProperty::ApplyDefault();
    // Goes through the setter, so falling back to water is announced like any other change.
    SetDominantChannel(0);
}

std::string TCCDominantChannelProperty::GetAsString() {
    Intf<IDetectionFormat> format = Format();
    // A number beyond the format's channels is shown as water but stays stored. With five
    // channels, 3 gives the name at index 2, while 6 reads "Water".
    if (FDominantChannel == 0 || FDominantChannel > ChannelCount(format.get())) return "Water";
    return NameOf(ChannelAt(format.get(), FDominantChannel - 1).get());
}

void TCCDominantChannelProperty::SetAsString(const std::string& text) {
    if (text == "Water") {
        SetDominantChannel(0);
        return;
    }
    Intf<IDetectionFormat> format = Format();
    Intf<IEMList> list = format ? Rtl::Supports<IEMList>(format) : nullptr;
    // An unknown name is water: IndexOfName gives -1.
    SetDominantChannel(static_cast<std::uint16_t>((list ? list->IndexOfName(text) : -1) + 1));
}

// Stricter than SetAsString, which turns an unknown name into water without a word. Only here does
// such a name get a message, so text should be checked before it is set.
bool TCCDominantChannelProperty::IsValidString(const std::string& text, std::string& message) {
    if (text == "Water") return true;
    Intf<IDetectionFormat> format = Format();
    Intf<IEMList> list = format ? Rtl::Supports<IEMList>(format) : nullptr;
    if (list && list->IndexOfName(text) >= 0) return true;
    message = text + " is not a valid dominant channel.";
    return false;
}

// ---- TCCSample

const Rtl::TPropertyTable& TCCSample::PublishedProperties() {
    // Built once, at the first call, and shared by all samples; hence the table reads from the
    // sample passed to it.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TCCSample>()
            .ReadOnly("SampleTypeDesc", [](TCCSample& s) { return s.GetSampleTypeDesc(); })
            .Build();
    return table;
}

Intf<ICCDominantChannelProperty> TCCSample::DominantProperty() {
    // Only a property that was found is kept, so a sample asked before it has its properties tries
    // again at the next call.
    if (!FDominantProperty)
        if (Intf<IProperty> property = GetSampleProperty(DominantChannelPropertyName))
            FDominantProperty = Rtl::Supports<ICCDominantChannelProperty>(property);
    return FDominantProperty;
}

void TCCSample::ClearSampleProperties() {
    // The kept reference is dropped before the base class clears the properties; otherwise the
    // sample would go on answering from a property that it no longer has.
    FDominantProperty = nullptr;
    TChannelAnalysisSample::ClearSampleProperties();
}

std::uint16_t TCCSample::GetSampleType() {
    Intf<ICCDominantChannelProperty> property = DominantProperty();
    // A sample without the property counts as water.
    return property ? property->GetDominantChannel() : 0;
}

// Gives the channel's description, where the property's own text gives its name. For a number that
// the format does not have, the result is empty and not "Water".
std::string TCCSample::GetSampleTypeDesc() {
    const std::uint16_t type = GetSampleType();
    if (type == 0) return "Water";
    Intf<ISampleProperty> property = DominantProperty() ? Rtl::Supports<ISampleProperty>(DominantProperty()) : nullptr;
    Intf<IChannel> channel = ChannelAt(RunFormatOf(property ? property->GetExpData() : nullptr).get(), type - 1);
    return channel ? channel->GetDescription() : std::string();
}

void TCCSample::Assign(Rtl::TPersistent* source) {
    TChannelAnalysisSample::Assign(source);
    // The source is either a calculator's sample data or another analysis sample. The interface is
    // tried first; a source that is neither leaves the warning alone.
    if (Intf<ICCSampleData> data = source ? source->GetInterface<ICCSampleData>() : nullptr) {
        FWarning = data->GetWarning();
    } else if (auto* sample = dynamic_cast<TCCSample*>(source)) {
        FWarning = sample->FWarning;
    }
}

void TCCSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChannelAnalysisSample::LoadFromStream(reader, owner, version);
    FWarning = reader->ReadString("Warning", FWarning);
}

void TCCSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChannelAnalysisSample::SaveToStream(writer, owner);
    writer->WriteString(FWarning, "Warning");
}

// ---- TColorCompAnalysis

void TColorCompAnalysis::BeforeDestruction() {
    // The controller points back to this analysis and may be held by others beyond its end, so the
    // link is cut before the reference is released.
    if (FFilterController) FFilterController->SetAnalysis(nullptr);
    FFilterController = nullptr;
    FSocketInfoList = nullptr;
    TChannelAnalysis::BeforeDestruction();
}

Intf<ICCAnalysisSample> TColorCompAnalysis::GetCCSample(std::int32_t index) {
    return Rtl::As<ICCAnalysisSample>(GetSampleList()->GetSample(index));
}

// Empty without a calibration, and also when the calibration has no compensated data for the
// program selected now.
TFloatCube TColorCompAnalysis::GetCompensatedFluor() {
    if (!FColorComp) return {};
    const std::int32_t program = GetProgramInfo()->GetSelectedProgram();
    return FColorComp->HasCompensatedData(program) ? FColorComp->GetCompensated(program) : TFloatCube();
}

Intf<AnalysisModel::IAnalysisFilterController> TColorCompAnalysis::GetItems(std::int32_t) {
    // The index is ignored: there is one controller per analysis, created at the first request.
    // The link set here is undone in BeforeDestruction.
    if (!FFilterController) {
        FFilterController = Intf<AnalysisModel::IAnalysisFilterController>(
            static_cast<AnalysisModel::IAnalysisFilterController*>(Rtl::New<TColorCompFilterController>()));
        FFilterController->SetAnalysis(static_cast<AnalysisModel::IDataAwareAnalysis*>(this));
    }
    return FFilterController;
}

Intf<AnalysisModel::IAnlsSocketInfoList> TColorCompAnalysis::GetSocketInfoList() {
    // The list is tied to the sample list at the first request and then reused.
    if (!FSocketInfoList)
        FSocketInfoList = Intf<AnalysisModel::IAnlsSocketInfoList>(
            static_cast<AnalysisModel::IAnlsSocketInfoList*>(Rtl::New<TColorCompInfoList>(GetSampleList().get())));
    return FSocketInfoList;
}

std::int32_t TColorCompAnalysis::LastCCProgram() {
    if (!ExpData()) return -1;
    Intf<IBaseRunProgramList> programs = RunPrograms();
    // Runs from the last program down to index 0; with three programs it visits 2, 1 and 0. Unlike
    // the calibration check, it takes a matching mode even without acquisitions.
    for (std::int32_t i = programs ? programs->GetCount() : 0; i-- > 0;) {
        Intf<IEMRunProgram> program = programs->GetPrograms(i);
        const std::string mode = program ? program->GetAnalysisMode() : std::string();
        if (mode == "Melting Curves" || mode == "Color Compensation") return i;
    }
    return -1;
}

bool TColorCompAnalysis::ValidProgram(IEMRunProgram* program) { return CalibrationProgram(program); }

bool TColorCompAnalysis::ValidateConsistency(Rtl::TStrings* messages) {
    // The run's errors are looked at only when the base class found everything consistent, so its
    // messages come alone when it did not.
    return TChannelAnalysis::ValidateConsistency(messages) && !HasRunErrors(messages);
}

void TColorCompAnalysis::DoSamplePropertyChanged(ISampleProperty* property, const std::string& propertyName,
                                                 TModificationType type) {
    TChannelAnalysis::DoSamplePropertyChanged(property, propertyName, type);
    // A changed replicate link counts as much as a changed channel, since either alters what the
    // calculator was given. Other properties leave the result standing.
    if (GetCalculated() && (propertyName == "DominantChannel" || propertyName == "ReplicateOf")) InvalidateCalculation();
}

void TColorCompAnalysis::DoInvalidateCalculation() {
    TChannelAnalysis::DoInvalidateCalculation();
    FHasError = false;
    FHasWarnings = false;
    // The object itself is kept, with its experiment and format, and only its calculation is
    // emptied; the next DoPrepare finds it and makes no new one.
    if (FColorComp) FColorComp->ClearCalculation();
}

bool TColorCompAnalysis::DoPrepare() {
    const bool prepared = TChannelAnalysis::DoPrepare();
    // Created only after the base class has agreed, and only once. CalibrateFrom uses the object
    // without a null test, so this step has to come before any calculation.
    if (prepared && !FColorComp) {
        FColorComp = Rtl::As<ICCAnalysisColorCompensation>(
            intDUDuvModelSvc::ExpModel()->CreateObject(&TColorCompensation::StaticClass(), AsEMRoot(), ""));
        Intf<IEMPersistent> experiment = ExpData() ? Rtl::Supports<IEMPersistent>(ExpData()) : nullptr;
        // Experiment and format are recorded because CreateExternalCC later compares both with the
        // current ones.
        if (experiment) FColorComp->SetExperimentID(experiment->GetUID());
        FColorComp->SetDetectionFormat(Format().get());
    }
    return prepared;
}

void TColorCompAnalysis::SetCalcInputs(ICalcInput* input) {
    // Two further interfaces of the input may follow the base values. An input without the
    // smoothing interface needs no sample lists and ends the method early.
    TChannelAnalysis::SetCalcInputs(input);
    Intf<IDetectionFormat> format = Format();
    if (Intf<ICCInput> cc = Rtl::Supports<ICCInput>(input))
        cc->SetChannelList(format ? Rtl::Supports<IChannelList>(format).get() : nullptr);
    Intf<ICCSmoothInput> smooth = Rtl::Supports<ICCSmoothInput>(input);
    if (!smooth) return;
    // Water, then the number (from 1) of every active channel: a dominant channel's index here is what the
    // calculator takes.
    std::vector<std::int32_t> usable{0};
    for (std::int32_t k = 0; k < ChannelCount(format.get()); ++k)
        if (ChannelAt(format.get(), k)->GetActive()) usable.push_back(k + 1);
    Intf<AnalysisModel::IAnalysisSampleList> samples = GetSampleList();
    Intf<IEMList> list = Rtl::Supports<IEMList>(samples);
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        Intf<AnalysisModel::IAnalysisSample> sample = samples->GetSample(i);
        // Samples left out add to neither list, so they cannot cause the exception below.
        if (!sample->GetIsIncluded()) continue;
        Intf<ICCAnalysisSample> cc = Rtl::Supports<ICCAnalysisSample>(sample);
        const std::int32_t dominant = cc ? cc->GetSampleType() : 0;
        // Both an inactive channel and a number that the format lacks are missing from the list,
        // and either stops the calculation with the sample's name and position.
        const auto at = std::find(usable.begin(), usable.end(), dominant);
        if (at == usable.end())
            throw AnalysisModel::ECalculation(
                NelkoFmt, "Sample \"%s\" in position %s has a dominant channel that is not active and has no data.",
                {sample->GetName(), sample->GetPosAsStr()}, 7023, NelkoES_Warning);
        // The two lists are filled together: entry n of one and entry n of the other describe the
        // same sample, so nothing may come between these pushes.
        smooth->GetDominantChannel().push_back(static_cast<std::int32_t>(at - usable.begin()));
        smooth->GetIncludedSamplePos().push_back(sample->GetPosition());
    }
}

void TColorCompAnalysis::CalibrateFrom(ICalcOutput* output) {
    const TCCSmoothedDataRec data = Rtl::As<ICCSmoothedDataOutput>(Intf<ICalcOutput>(output))->GetSmoothedData();
    // Compensating needs at least two entries with usable data. With one true among four, withData
    // is 1 and the exception below is thrown before FColorComp is touched.
    std::int32_t withData = 0;
    for (std::int32_t c = 0; c < data.CanCompensate.Length(); ++c)
        if (data.CanCompensate[c]) ++withData;
    if (withData < 2) {
        FHasError = true;
        throw ECCNoCalibrationData(
            "Insufficient data for color compensation in the filter channels included in the analysis.", 7216,
            NelkoES_Info);
    }
    // The order matters: first the smoothed data and the program, then the store with the
    // uncompensated readings, and only then the calculation that works on both.
    FColorComp->Initialize(data, DefaultSubsetOf(ExpData()).get(),
                           static_cast<std::uint32_t>(GetProgramInfo()->GetSelectedProgram()), ExpData());
    FColorComp->SetUncompensated(StoreOf(ExpData()).get());
    FColorComp->Calculate(false);
}

// The work goes in stages, each of which can end it: the check of the dominant channels, the
// calculator, the errors and warnings that the samples took from its output, and at last the
// calibration.
void TColorCompAnalysis::DoCalculate() {
    TChannelAnalysis::DoCalculate();
    std::vector<std::string> errors, warnings;
    FHasError = false;
    FHasWarnings = false;

    // Every sample's dominant channel must be active, whether the sample takes part or not.
    Intf<IDetectionFormat> format = Format();
    Intf<AnalysisModel::IAnalysisSampleList> samples = GetSampleList();
    const std::int32_t count = Rtl::Supports<IEMList>(samples)->GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<ICCAnalysisSample> sample = Rtl::Supports<ICCAnalysisSample>(samples->GetSample(i));
        const std::uint16_t d = sample ? sample->GetSampleType() : 0;
        // Water has no channel that could be inactive.
        if (d == 0) continue;
        // A channel the format does not have is no inactive channel to name: the calculator's input refuses it.
        Intf<IChannel> channel = ChannelAt(format.get(), d - 1);
        if (!channel || channel->GetActive()) continue;
        // One line per channel, however many samples name it. The loop goes on after a hit, so the
        // message lists all the inactive channels at once.
        AddOnce(errors, "Sample(s) have dominant channel of " + NameOf(channel.get()) +
                            " - this filter combination is not active");
        FHasError = true;
    }
    // Thrown before any calculator is asked for.
    if (FHasError) throw AnalysisModel::ECalculation(Joined(errors), 7021, NelkoES_Warning);

    try {
        Intf<ICalculatorMgrAware> aware = ExpData() ? Rtl::Supports<ICalculatorMgrAware>(ExpData()) : nullptr;
        // The calculator comes from the experiment's manager, so without a manager there is
        // nothing to calculate with and the exception says so.
        Intf<ICalculatorMgr> manager = aware ? aware->GetCalculatorMgr() : nullptr;
        if (!manager)
            throw ECalcException("No calculator manager for " + std::string(ClassName()) + " to get PreCompCalculator from",
                                 1135, NelkoES_Warning);
        Intf<ICalculator> calculator = manager->GetCalculator("PreCompCalculator");
        Intf<ICCSmoothInput> input = Rtl::As<ICCSmoothInput>(calculator->CreateInput());
        SetCalcInputs(input.get());
        Intf<ICalcOutput> output = calculator->Calculate(input.get());
        Rtl::As<ICCSmoothedDataOutput>(output); // an output of another kind fails here, before any sample takes it
        // This hands the output to the samples. The loop below reads their warnings and errors, so
        // it must not run earlier.
        UseOutput(output.get());

        for (std::int32_t i = 0; i < count; ++i) {
            Intf<ICCAnalysisSample> sample = Rtl::Supports<ICCAnalysisSample>(samples->GetSample(i));
            if (!sample) continue;
            if (sample->GetHasWarning()) {
                FHasWarnings = true;
                AddOnce(warnings, sample->GetWarning() + ".");
            }
            if (sample->GetHasError()) {
                // Errors are gathered from all samples before anything is thrown, and equal texts
                // appear once.
                FHasError = true;
                AddOnce(errors, sample->GetErrorMsg());
            }
        }
        if (FHasError) throw AnalysisModel::ECalculation(Joined(errors), 7022, NelkoES_Warning);

        // Without warnings the calibration follows directly. With warnings it has to be accepted
        // first by whoever receives the published article.
        if (!FHasWarnings) {
            CalibrateFrom(output.get());
        } else if (!warnings.empty()) {
            Intf<ICCWarningArticle> article(
                static_cast<ICCWarningArticle*>(Rtl::New<TCCWarningArticle>("ColorComp", "Warning", warnings, 0)));
            // If there is no service or no publisher, nobody can mark the article as handled, so
            // the calculation ends as aborted below.
            if (Intf<INelko> nelko = NelkoInstalled() ? Nelko() : nullptr)
                if (Intf<IPublisher> publisher = nelko->GetPublisher()) publisher->Publish(article.get());
            // Two answers are needed: that someone handled the article, and that the data may be
            // used.
            if (!article->GetHandled() || !article->GetUseData()) {
                // Nobody accepted the warnings: the calculation ends aborted, without a message.
                SetCalculationState(csAborted);
                return;
            }
            // Accepted warnings mean the data are to be used: the calibration is made from them as without
            // warnings (else the analysis would end calculated with nothing compensated).
            CalibrateFrom(output.get());
        }
    } catch (EColorCompensation& e) {
        // The state is set before the exception goes on to the caller. Exceptions of other kinds
        // pass by this block.
        SetCalculationState(csError);
        Rtl::TOwned<Rtl::TStringList> messages{Rtl::NewOwned<Rtl::TStringList>()};
        for (const std::string& line : errors) messages->Add(line);
        if (!ValidateConsistency(messages.get())) e.SetMessage(Joined(errors));
        // A bare throw passes on the caught object itself, with its own type and with a message
        // changed above.
        throw;
    }
}

Intf<Rtl::IInterface> TColorCompAnalysis::CreateExternalCC() {
    IExperimentDataSource* data = ExpData();
    Intf<IEMPersistent> experiment = data ? Rtl::Supports<IEMPersistent>(data) : nullptr;
    // An experiment named "Run" gives "Run (CC)"; without one the name is just the suffix.
    const std::string name = (experiment ? experiment->GetName() : std::string()) + " (CC)";
    Intf<IEMRoot> made = intDUDuvModelSvc::ExpModel()->CreateObject("ExtColorCompensation", nullptr, name);
    Intf<IExternalCC> external = made ? Rtl::Supports<IExternalCC>(made) : nullptr;
    // The object is needed through two interfaces, one to fill it and one to return it. If
    // creation or either query fails, the exception below reports it.
    Intf<IExternalCCMutable> mutableExternal = external ? Rtl::Supports<IExternalCCMutable>(external) : nullptr;
    if (!mutableExternal)
        throw EColorCompensation(NelkoFmt, "Internal Error in %s.CreateExternalCC.", {std::string(ClassName())}, 7215,
                                 NelkoES_Info);

    Intf<IIntegerList> positions(static_cast<IIntegerList*>(Rtl::New<TIntegerList>()));
    // The same positions are kept twice: as a list object for the external compensation, and as a
    // vector in which a position is looked up to find its row below.
    std::vector<std::int32_t> included;
    Intf<AnalysisModel::IAnalysisSampleList> samples = GetSampleList();
    Intf<IEMList> list = Rtl::Supports<IEMList>(samples);
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        Intf<AnalysisModel::IAnalysisSample> sample = samples->GetSample(i);
        if (!sample->GetIsIncluded()) continue;
        included.push_back(sample->GetPosition());
        positions->AddInteger(sample->GetPosition());
    }
    if (included.size() < 2) Fail("Must have at least 2 samples selected.", 7253, NelkoES_Warning);

    mutableExternal->InitFromExperiment(data, GetSubset().get(), positions.get());
    // The identifiers are compared only when both sides have one: a calibration made for another
    // experiment must not be exported under this one's name.
    if (FColorComp && !FColorComp->GetExperimentID().empty() && experiment &&
        FColorComp->GetExperimentID() != experiment->GetUID())
        Fail("Internal error creating external CC object!", 7213, NelkoES_Info);
    // The format must be the very same object, not an equal one, since the calibration's data are
    // arranged by the channels of the format it was made for.
    if (!FColorComp || Format().get() != FColorComp->GetDetectionFormat().get())
        Fail("Internal error creating external CC object!", 7214, NelkoES_Info);
    // The smoothed data of this calibration are passed on to the new object, if there are any.
    if (Intf<ICCSmoothedData> own = FColorComp->GetSmoothedData())
        external->GetSmoothedData()->SetData(own->GetData());

    TFloatCube fluor, temp;
    TSampleNoArray numbers;
    Intf<IAcquisitionProvider> provider = GetAcquisitionProvider();
    // The provider works with this calibration only for the one reading below. It is taken off
    // again both after success and in the handler, so that later readers do not find it still set.
    provider->SetCC(FColorComp.get());
    try {
        Intf<ISampleList> subsetSamples = GetSubset() ? GetSubset()->GetSampleList() : nullptr;
        provider->GetFluorTemp(GetProgramInfo()->GetSelectedProgram(), subsetSamples.get(), fluor, temp, numbers);
    } catch (...) {
        provider->SetCC(nullptr);
        throw;
    }
    provider->SetCC(nullptr);

    TFloatCube flo(included.size()), tmp(included.size());
    // The measures are taken from the first sample returned, and 0 stands for no data at all. Each
    // included sample then gets a full table of zeros, also one that the provider returned nothing
    // for.
    const std::size_t rows = fluor.empty() ? 0 : fluor[0].size();
    const std::size_t cols = rows == 0 ? 0 : fluor[0][0].size();
    for (std::size_t k = 0; k < included.size(); ++k) {
        flo[k].assign(rows, std::vector<double>(cols, 0.0));
        tmp[k].assign(rows, std::vector<double>(cols, 0.0));
    }
    for (std::size_t s = 0; s < fluor.size() && s < numbers.size(); ++s) {
        // The provider's order need not be that of the included samples. With included 2, 5 and
        // numbers 5, 2, the provider's sample 0 goes to row 1. Samples that are not included are
        // passed over.
        const auto at = std::find(included.begin(), included.end(), static_cast<std::int32_t>(numbers[s]));
        if (at == included.end()) continue;
        const auto k = static_cast<std::size_t>(at - included.begin());
        // The limits allow for tables of unequal size: a shorter one leaves its remaining zeros, a
        // longer one is cut.
        for (std::size_t r = 0; r < rows && r < fluor[s].size(); ++r)
            for (std::size_t c = 0; c < cols && c < fluor[s][r].size(); ++c) {
                flo[k][r][c] = fluor[s][r][c];
                // Temperatures are tested on their own, since their table may be smaller than that
                // of the fluorescence.
                if (s < temp.size() && r < temp[s].size() && c < temp[s][r].size()) tmp[k][r][c] = temp[s][r][c];
            }
    }
    mutableExternal->UpdateDisplayData(flo, tmp);
    return Intf<Rtl::IInterface>(external);
}

void TColorCompAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TChannelAnalysis::SaveToStream(writer, owner);
    // A template carries settings and no results, so the calibration is left out of it.
    if (FColorComp && !writer->OptionsAreSet(TemplateOption))
        writer->WriteObject(Rtl::As<IQblStreamable>(FColorComp).get(), owner, "CC");
}

void TColorCompAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChannelAnalysis::LoadFromStream(reader, owner, version);
    // For a template, or a stream that was saved without a calibration, the current object stays
    // as it is.
    if (reader->OptionsAreSet(TemplateOption) || !reader->HasName("CC")) return;
    // An existing object is filled in place, so references to it stay good. Otherwise the stream
    // creates one, and an object of another kind is dropped.
    if (FColorComp) {
        reader->ReadObject(Rtl::As<IQblStreamable>(FColorComp).get(), owner, "CC");
    } else {
        Intf<IQblStreamable> read = reader->ReadObject(owner, "CC", nullptr);
        FColorComp = read ? Rtl::Supports<ICCAnalysisColorCompensation>(read) : nullptr;
    }
}

void TColorCompAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TChannelAnalysis::AfterLoad(reader, owner, version);
    // The two flags are not streamed; they are worked out again from the samples, which must have
    // been loaded by now.
    FHasError = false;
    FHasWarnings = false;
    Intf<AnalysisModel::IAnalysisSampleList> samples = GetSampleList();
    Intf<IEMList> list = Rtl::Supports<IEMList>(samples);
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        Intf<AnalysisModel::IAnalysisSample> sample = samples->GetSample(i);
        if (sample->GetHasError()) FHasError = true;
        if (Intf<ICCAnalysisSample> cc = Rtl::Supports<ICCAnalysisSample>(sample); cc && cc->GetHasWarning())
            FHasWarnings = true;
    }
    // The calibration needs the run and the subset to finish its own loading, so this waits until
    // the experiment's data are there.
    if (FColorComp && ExpData()) FColorComp->LoadCompleted(Run().get(), GetSubset().get());
    // An analysis marked as calculated but without its calibration would have nothing to show, so
    // it goes back to not calculated.
    if (GetCalculated() && !FColorComp) InvalidateCalculation();
}

// ---- TColorCompFilterController

void TColorCompFilterController::AnalysisChanged() {
    // The entries belong to the analysis, so a new one, or none, calls for building them again.
    TBaseFilterController::AnalysisChanged();
    Rebuild();
}

void TColorCompFilterController::Rebuild() {
    Intf<AnalysisModel::IAcqAwareAnalysis> analysis =
        FAnalysis ? Rtl::Supports<AnalysisModel::IAcqAwareAnalysis>(Intf<AnalysisModel::IDataAwareAnalysis>(FAnalysis))
                  : nullptr;
    FFormat = analysis ? RunFormatOf(analysis->GetExpData().get()) : nullptr;
    // One entry for water and one per channel of the analysis: three channels give four values,
    // all of them checked, whatever was chosen before. Without an analysis there are neither
    // values nor captions.
    const std::int32_t count = analysis ? analysis->GetChannelCount() + 1 : 0;
    SetCheckedValues(std::vector<bool>(static_cast<std::size_t>(count), true));
    Rtl::TStrings* captions = GetCaptions();
    captions->Clear();
    if (!analysis) return;
    captions->Add("Water");
    Intf<IChannelList> channels = FFormat ? Rtl::Supports<IChannelList>(FFormat) : nullptr;
    // Only active channels get a caption, in the format's order. ItemOf counts in the same way,
    // which keeps item numbers and captions together.
    for (std::int32_t i = 0; channels && i < channels->GetActiveCount(); ++i)
        captions->Add(NameOf(channels->GetActiveItems(i).get()));
}

std::int32_t TColorCompFilterController::ItemOf(std::uint16_t dominant) {
    const std::int32_t count = ChannelCount(FFormat.get());
    Intf<IChannelList> channels = FFormat ? Rtl::Supports<IChannelList>(FFormat) : nullptr;
    // When all channels are active, or no channel list is there, the dominant channel's number is
    // the item already.
    if (!channels || channels->GetActiveCount() == count) return dominant;
    // Otherwise the active channels up to the dominant one are counted. With active, inactive,
    // active, the dominant channel 3 gives item 2, and water stays 0.
    std::int32_t item = 0;
    for (std::int32_t k = 0; k < dominant && k < count; ++k)
        if (ChannelAt(FFormat.get(), k)->GetActive()) ++item;
    return item;
}

bool TColorCompFilterController::FilterIncludesSamplePrim(std::int32_t index, std::int32_t position) {
    Intf<ICCAnalysisSample> sample =
        AnalysisSampleAtPosition(position) ? Rtl::Supports<ICCAnalysisSample>(AnalysisSampleAtPosition(position)) : nullptr;
    // A position without a color compensation sample is not included under any item.
    return sample && ItemOf(sample->GetSampleType()) == index;
}

std::int32_t TColorCompFilterController::GetSampleColor(std::int32_t index) {
    Intf<AnalysisModel::ISampleAnalysis> analysis =
        FAnalysis ? Rtl::Supports<AnalysisModel::ISampleAnalysis>(Intf<AnalysisModel::IDataAwareAnalysis>(FAnalysis))
                  : nullptr;
    Intf<AnalysisModel::IAnalysisSampleList> list = analysis ? analysis->GetSampleList() : nullptr;
    Intf<IEMList> items = list ? Rtl::Supports<IEMList>(list) : nullptr;
    // The index here is a place in the sample list, whereas the filter test above takes a
    // position.
    if (!items || index < 0 || index >= items->GetCount()) return AnalysisModel::clNoColor;
    Intf<ICCAnalysisSample> sample = Rtl::Supports<ICCAnalysisSample>(list->GetSample(index));
    const std::vector<std::int32_t> colors = GetColors();
    const std::int32_t item = sample ? ItemOf(sample->GetSampleType()) : -1;
    // An item without an entry in the color list gets no color instead of reading past its end.
    return item >= 0 && item < static_cast<std::int32_t>(colors.size()) ? colors[static_cast<std::size_t>(item)]
                                                                        : AnalysisModel::clNoColor;
}

bool TColorCompFilterController::RefreshWhenModified(Rtl::TObject* sender, IEMRoot* item,
                                                     const std::string& propertyName, TModificationType type) {
    // Adds the dominant channel to the changes that the base class refreshes for, since it moves a
    // sample from one item to another.
    return TBaseFilterController::RefreshWhenModified(sender, item, propertyName, type) ||
           propertyName == "DominantChannel";
}

void TColorCompFilterController::HandleAnalysisModifications(Rtl::TObject*, IEMRoot*, const std::string& propertyName,
                                                             TModificationType) {
    // Rebuilding also sets all the items back to checked.
    if (propertyName == "DominantChannel") Rebuild();
}

// ---- TColorCompInfo

TColorCompInfo::TColorCompInfo(AnalysisModel::IAnalysisSample* sample, AnalysisModel::IAnalysisFilterController* controller)
    : TAnalysisInfo(sample, controller),
      FSample(sample ? Rtl::Supports<ICCAnalysisSample>(Intf<AnalysisModel::IAnalysisSample>(sample)) : nullptr) {}

Intf<ISocketInfoItem> TColorCompInfo::GetSocketItems(std::int32_t index) {
    // There are two items, the name at 0 and the dominant channel at 1. Any other index, or a
    // sample of another kind, gives null.
    if (!FSample || index < 0 || index > 1) return nullptr;
    const bool name = index == 0;
    return Intf<ISocketInfoItem>(static_cast<ISocketInfoItem*>(Rtl::New<AnalysisModel::TAnalysisInfoItem>(
        name ? "Sample name" : "Dominant channel", name ? FSample->GetName() : FSample->GetSampleTypeDesc(),
        calcColor(index, FSample->GetPosition()))));
}

namespace {
const Rtl::TClassRegistrar RegisterAnalysisClass(TColorCompAnalysis::StaticClass());
// The setup offers the programs the analysis takes.
struct TProgramsTaken {
    // The constructor runs when the module is loaded and the destructor when it goes. The
    // registration holds a function of this module, so it must not outlast it.
    TProgramsTaken() {
        AnalysisModel::RegisterValidProgram(&TColorCompAnalysis::StaticClass(), CalibrationProgram);
    }
    ~TProgramsTaken() { AnalysisModel::UnregisterValidProgram(&TColorCompAnalysis::StaticClass()); }
} ProgramsTaken;
const Rtl::TClassRegistrar RegisterPropertyClass(TCCDominantChannelProperty::StaticClass());
const Rtl::TClassRegistrar RegisterSampleClass(TCCSample::StaticClass());
// Ties the schema's class names to the classes here, so that the property and the sample can be
// created by name.
const TModelClassIdsRegistrar ColorCompClassIds({
    {"DominantChannelProp", "DominantChannelProp", "Other", &TCCDominantChannelProperty::StaticClass()},
    {"CCSample", "Color Compensation Sample", "Other", &TCCSample::StaticClass()},
});
} // namespace

} // namespace ColorCompModel
