/*
 * Builds a chain of analysis classes in which each layer adds one concern: acquisition data, a
 * selected program, a list of analysis samples that follows the subset, and a channel ratio.
 * Constructed creates a class's own member objects before it calls the base, while loading and
 * saving call the base first so that both walk the stream in the same order. Changes of program,
 * channel, subset or template lead to InvalidateCalculation. For a calculation, ReadyToCalculate
 * gives the reason for a refusal, SetCalcInputs fills the input interfaces the calculator offers,
 * and DoUseOutput copies the results back into the samples by position.
 */
#include "analysis/framework/impZDAnalysis.h"

#include "foundation/base/streams/QblXMLFiler.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "model/samples/impAcqProvider.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/Exceptions.h"

#include <charconv>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace AnalysisModel {

namespace {
// Marks a stream that carries a template. Saving and loading test the same option, so a template
// stream neither writes nor expects the analysis samples.
constexpr std::uint32_t SampleAnalysisTemplateOption = 16;

Intf<IEMRoot> SampleAnalysisRootOf(Rtl::IInterface* x) { return x ? Rtl::Supports<IEMRoot>(x) : nullptr; }

// Goes from an interface to the object behind it, which allows comparing identities and casting to
// a concrete class.
Rtl::TObject* ObjectOfIntf(Rtl::IInterface* x) {
    Intf<IVodRoot> root = x ? Rtl::Supports<IVodRoot>(x) : nullptr;
    return root ? root->GetObject() : nullptr;
}

// Prefers the description of the object class, then the run-time class name; a null root gives an
// empty string.
std::string ClassDescriptionOf(IEMRoot* root) {
    Intf<IObjectClass> cls = root ? root->GetObjectClass() : nullptr;
    if (cls) return cls->GetDescription();
    Rtl::TObject* object = root ? root->GetObject() : nullptr;
    return object ? std::string(object->ClassName()) : std::string();
}

// Reports without throwing the error itself, so the caller carries on. Without installed services
// or an error handler the text goes to the debug output.
void ReportSampleAnalysisSilently(std::uint32_t errorNo, TNelkoExceptionSeverity severity,
                                  const std::string& text) {
    if (NelkoInstalled())
        if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) {
            handler->SilentError(errorNo, severity, text, 0);
            return;
        }
    Core::OutputDebugString("Error " + std::to_string(errorNo) + ": " + text);
}

// BeginUpdate/EndUpdate on a list, the EndUpdate also when an exception passes.
struct TListUpdate {
    // A null list leaves Root null, and both ends of the guard then do nothing.
    explicit TListUpdate(IAnalysisSampleList* list) : Root(SampleAnalysisRootOf(list)) {
        if (Root) Root->BeginUpdate();
    }
    ~TListUpdate() {
        if (Root) Root->EndUpdate();
    }
    Intf<IEMRoot> Root;
};

// The result is a bare pointer to the list object behind the interface, valid only as long as the
// caller keeps that list. It is null for a null list, which is why many loops test it in their
// condition.
IEMList* ListOf(const Intf<IAnalysisSampleList>& list) {
    return list ? dynamic_cast<IEMList*>(SampleAnalysisRootOf(list.get())->GetObject()) : nullptr;
}

std::int32_t SampleAnalysisCountOf(ISampleList* list) {
    Intf<IEMList> l = list ? Rtl::Supports<IEMList>(list) : nullptr;
    return l ? l->GetCount() : 0;
}

// A program selection below 0 means none; it must not reach a calculator input as a program number.
void CheckSelectedProgram(std::int32_t selected) {
    if (selected < 0)
        throw Rtl::ERangeError("No program is selected: the calculator input needs a program number (" +
                               std::to_string(selected) + ")");
}
} // namespace

// ---- TAcqAwareAnalysis

void TAcqAwareAnalysis::Constructed() {
    // Created ahead of the base call, so the provider is there for whatever the base does in its
    // own Constructed.
    FAcquisitionProvider = Intf<IAcquisitionProvider>(static_cast<IAcquisitionProvider*>(Rtl::New<TAcquisitionProvider>()));
    TSubsetAnalysis::Constructed();
}

// The provider exists from Constructed on, but it is handed out only while experiment data is
// bound.
Intf<IAcquisitionProvider> TAcqAwareAnalysis::GetAcquisitionProvider() {
    return ExpData() ? FAcquisitionProvider : nullptr;
}

// Counts the active channels of the run's detection format; without data, programs or a format the
// answer is 0.
std::int32_t TAcqAwareAnalysis::GetChannelCount() {
    Intf<IBaseRunProgramList> programs = ExpData() ? RunPrograms() : nullptr;
    Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(format) : nullptr;
    return channels ? channels->GetActiveCount() : 0;
}

// With data, the provider gets the run's acquisition store, or null if the run has none, and the
// sample limit is taken from the programs. Without data the store is detached, while
// FMaxPossibleSamples keeps its last value.
void TAcqAwareAnalysis::ExpDataChanged() {
    TSubsetAnalysis::ExpDataChanged();
    if (!FAcquisitionProvider) return;
    if (ExpData()) {
        Intf<IBaseRun> run = Run();
        Intf<IRunAcquisitions> acquisitions = run ? Rtl::Supports<IRunAcquisitions>(run) : nullptr;
        FAcquisitionProvider->SetAcquisitionStore(acquisitions ? acquisitions->GetAcquisitionStore().get() : nullptr);
        if (Intf<IBaseRunProgramList> programs = RunPrograms()) FMaxPossibleSamples = programs->GetMaxPossibleSamples();
    } else {
        FAcquisitionProvider->SetAcquisitionStore(nullptr);
    }
}

void TAcqAwareAnalysis::DoSetCC(IColorCompensation* cc) {
    TSubsetAnalysis::DoSetCC(cc);
    if (ExpData() && FAcquisitionProvider) FAcquisitionProvider->SetCC(cc);
}

// Unlike DoSetCC, this passes the compensation to the provider even when no experiment data is
// bound.
void TAcqAwareAnalysis::DoSetCCPrim(IColorCompensation* cc) {
    TSubsetAnalysis::DoSetCCPrim(cc);
    if (FAcquisitionProvider) FAcquisitionProvider->SetCC(cc);
}

// The first three interfaces are alternatives, tried from store to provider to plain subset, so an
// input is initialised once and by the first one it supports.
void TAcqAwareAnalysis::SetCalcInputs(ICalcInput* input) {
    if (Intf<IAcqStoreCalcInput> byStore = Rtl::Supports<IAcqStoreCalcInput>(input)) {
        Intf<IBaseRun> run = Run();
        Intf<IRunAcquisitions> acquisitions = run ? Rtl::Supports<IRunAcquisitions>(run) : nullptr;
        byStore->Initialize(acquisitions ? acquisitions->GetAcquisitionStore().get() : nullptr, GetSubset().get());
    } else if (Intf<IAcqProvCalcInput> byProvider = Rtl::Supports<IAcqProvCalcInput>(input)) {
        byProvider->Initialize(FAcquisitionProvider.get(), GetSubset().get());
    } else if (Intf<ISubsetCalcInput> bySubset = Rtl::Supports<ISubsetCalcInput>(input)) {
        bySubset->Initialize(GetSubset().get());
    }
    TSubsetAnalysis::SetCalcInputs(input);
    // Asked again outside the chain above, because an input initialised through its store or
    // provider interface may support ISubsetCalcInput as well and then needs the limit too.
    if (Intf<ISubsetCalcInput> bySubset = Rtl::Supports<ISubsetCalcInput>(input))
        bySubset->SetMaxPossibleSamples(FMaxPossibleSamples);
}

void TAcqAwareAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSubsetAnalysis::SaveToStream(writer, owner);
    writer->WriteInteger(FMaxPossibleSamples, "MaxPosSamples");
}

void TAcqAwareAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSubsetAnalysis::LoadFromStream(reader, owner, version);
    // The present value serves as default when the stream has no such entry. A result below 1
    // counts as not set: a stored 0 is replaced by the programs' limit if data is bound, whereas a
    // stored 96 stays.
    FMaxPossibleSamples = reader->ReadInteger("MaxPosSamples", FMaxPossibleSamples);
    if (FMaxPossibleSamples < 1 && ExpData())
        if (Intf<IBaseRunProgramList> programs = RunPrograms()) FMaxPossibleSamples = programs->GetMaxPossibleSamples();
}

// Searches the path from the root folder first and then from the active user's home folder, so an
// entry under the root wins over one of the same path at home. No manager gives error 7157 and no
// entry 7156; an entry whose target is not an experiment gives null instead of an error.
Intf<IEMExperiment> TAcqAwareAnalysis::LoadExperiment(const std::string& name) {
    Intf<IPersistenceMgr> manager = GetPersistenceMgr();
    if (!manager) throw EBaseAnalysis("No persistence manager found.", 7157, NelkoES_Warning);
    Intf<IFolderSystem> folders = manager->GetFolderSystem();
    Intf<IFolder> root = folders ? folders->GetRoot() : nullptr;
    Intf<IFolderEntry> entry = root ? root->FindEntryByPath(name, "/") : nullptr;
    if (!entry) {
        Intf<ISecurityMgr> security = Rtl::Supports<ISecurityMgr>(manager);
        Intf<IEMUser> user = security ? security->GetActiveUser() : nullptr;
        Intf<IFolder> home = user ? user->GetHomeFolder() : nullptr;
        entry = home ? home->FindEntryByPath(name, "/") : nullptr;
    }
    if (!entry) throw EBaseAnalysis(NelkoFmt, "Didn't find an experiment named \"%s\".", {name}, 7156, NelkoES_Warning);
    Intf<IFSCapable> target = entry->GetTargetObject();
    return target ? Rtl::Supports<IEMExperiment>(target) : nullptr;
}

// ---- Program selection shared by the whole-run and the per-sample program analyses

namespace {
Intf<IProgramAware> CreateProgramInfo(IEMRoot* owner) {
    return Rtl::As<IProgramAware>(Schema()->CreateObject("ProgramInfo", owner, ""));
}

// Step 1 of Initialize: the program setup or 7014; true when a program setup was found.
bool TakeProgramSetup(Rtl::IInterface* setupInfo, IProgramAware* info, std::string_view className) {
    // No setup information is not an error; false tells Initialize to skip the program check.
    if (!setupInfo) return false;
    Intf<IProgramSetupInfo> setup = Rtl::Supports<IProgramSetupInfo>(setupInfo);
    if (!setup)
        throw EBaseAnalysis(NelkoFmt, "Item passed to %s.Initialize does not support  the ISubsetProgSetupInfo interface",
                            {std::string(className)}, 7014, NelkoES_Warning);
    // The number is stored unchecked here. CheckSelectedProgram judges it later, after the base
    // class has been initialised.
    info->SetSelectedProgram(setup->GetProgramNo());
    return true;
}

// The trailing comma separates the program from the text the callers append. A negative selection
// gives an empty string, so no separator is left standing alone.
std::string ProgramInformation(IProgramAware* info) {
    if (!info || info->GetSelectedProgram() < 0) return {};
    return "Program: " + info->GetProgramDesc() + ", ";
}

// The flag comes before the object, because LoadProgramInfo decides by it which of two forms to
// read.
void SaveProgramInfo(IProgramAware* info, IQblStreamWriter* writer, Rtl::TObject* owner) {
    writer->WriteBoolean(info != nullptr, "HasProgInfo");
    writer->WriteObject(info ? Rtl::Supports<IQblStreamable>(info).get() : nullptr, owner, "ProgramInfo");
}

void LoadProgramInfo(IProgramAware* info, IQblStreamReader* reader, Rtl::TObject* owner) {
    if (!info) return;
    if (reader->ReadBoolean("HasProgInfo", false)) {
        reader->ReadObject(Rtl::Supports<IQblStreamable>(info).get(), owner, "ProgramInfo");
    } else {
        // Without the flag, or with it false, the stream holds at most a plain program number. The
        // current selection is the default, so a stream with neither entry leaves the selection's
        // value as it was.
        const std::int32_t selected = reader->ReadInteger("SelectedProgram", info->GetSelectedProgram());
        Rtl::As<IProgramAwareImpl>(Intf<IProgramAware>(info))->SetFromData(selected);
    }
}

// The program a program setup selects must be one the analysis' class accepts (7013).
template <class TValid>
void CheckSelectedProgram(IBaseRunProgramList* programs, IProgramAware* info, IEMRoot* self, TValid valid) {
    // Without a program list there is nothing to check against. A selection outside the list
    // becomes a null program that is still put to `valid`, so the predicate has to cope with null.
    if (!programs) return;
    const std::int32_t selected = info->GetSelectedProgram();
    Intf<IEMRunProgram> program =
        selected >= 0 && selected < programs->GetCount() ? programs->GetPrograms(selected) : nullptr;
    if (!valid(program.get()))
        throw EBaseAnalysis(NelkoFmt, "%s is not a valid program for a %s Analysis",
                            {program ? program->GetDescription() : std::string(), ClassDescriptionOf(self)}, 7013,
                            NelkoES_Warning);
}

// Two program analyses of one kind are alike in their programs when both hold equivalent program information,
// or neither holds any.
template <class TOther>
bool SameProgramInfo(IIntfPersistent* other, IProgramAware* mine) {
    Intf<TOther> o = Rtl::Supports<TOther>(other);
    Intf<IProgramAware> theirs = o ? o->GetProgramInfo() : nullptr;
    // Settles the cases with nothing to compare: an `other` of a different kind gives false, no
    // information on either side gives true, and information on one side only gives false.
    if (!o || !mine || !theirs) return o && !mine && !theirs;
    return SampleAnalysisRootOf(mine)->EquivalentTo(Rtl::As<IIntfPersistent>(theirs).get());
}

std::string NotCompatible(IEMRoot* tplObject, IEMRoot* self) {
    return "Template of type " + ClassDescriptionOf(tplObject) + " is not compatiable with a " +
           ClassDescriptionOf(self) + " analysis";
}
} // namespace

// ---- TProgramAnalysis

void TProgramAnalysis::Constructed() {
    // The program information must exist before the base's Constructed runs, since overrides of
    // this class use it.
    FProgramInfo = CreateProgramInfo(AsEMRoot());
    TAcqAwareAnalysis::Constructed();
}

bool TProgramAnalysis::ValidProgram(IEMRunProgram* program) { return ClassAcceptsProgram(&ClassType(), program); }

// The program is selected before the base is initialised, so the base already works with the new
// selection. The validity check comes last because it needs the run's programs, which are reached
// through the experiment data.
void TProgramAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    const bool programSetup = TakeProgramSetup(setupInfo, FProgramInfo.get(), ClassName());
    TAcqAwareAnalysis::Initialize(setupInfo);
    if (!programSetup) return;
    DoProgramChanged();
    Intf<IBaseRunProgramList> programs = ExpData() ? RunPrograms() : nullptr;
    CheckSelectedProgram(programs.get(), FProgramInfo.get(), AsEMRoot(),
                         [this](IEMRunProgram* program) { return ValidProgram(program); });
}

void TProgramAnalysis::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TAcqAwareAnalysis::DoModified(target, propertyName, type);
    // Reacts to the name alone, whoever the target is. Initialize calls DoProgramChanged directly
    // as well and does not rely on this notification.
    if (propertyName == "SelectedProgram") DoProgramChanged();
}

void TProgramAnalysis::DoProgramChanged() {
    InvalidateCalculation();
    InformationChanged();
}

// The program information follows the analysis: it gets the new data, and also the null that
// unbinds it.
void TProgramAnalysis::ExpDataChanged() {
    TAcqAwareAnalysis::ExpDataChanged();
    if (Intf<IExpDataAware> aware = FProgramInfo ? Rtl::Supports<IExpDataAware>(FProgramInfo) : nullptr)
        aware->SetExpData(ExpData());
}

void TProgramAnalysis::DoClear(bool notify, bool deep) {
    TAcqAwareAnalysis::DoClear(notify, deep);
    // Only a deep clear empties the program information; a shallow one keeps the selected program.
    if (deep && FProgramInfo) SampleAnalysisRootOf(FProgramInfo.get())->Clear(notify, deep);
}

std::string TProgramAnalysis::GetInformation() {
    return ProgramInformation(FProgramInfo.get()) + TAcqAwareAnalysis::GetInformation();
}

bool TProgramAnalysis::EquivalentTo(IIntfPersistent* other) {
    return TAcqAwareAnalysis::EquivalentTo(other) && SameProgramInfo<IProgramAnalysis>(other, FProgramInfo.get());
}

// The checks go from general to specific and stop at the first failure, which adds its text to
// `reasons`; that list must not be null. The template's own program is then judged by this class's
// ValidProgram.
bool TProgramAnalysis::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    if (!GetPrepared()) Prepare();
    if (!TAcqAwareAnalysis::CanApplyTemplate(aTemplate, reasons)) return false;
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<IProgramAnalysis> other = object ? Rtl::Supports<IProgramAnalysis>(object) : nullptr;
    if (!other) {
        reasons->Add(NotCompatible(object.get(), AsEMRoot()));
        return false;
    }
    return FProgramInfo->TemplateProgramValid(
        other->GetProgramInfo().get(), [this](IEMRunProgram* p) { return ValidProgram(p); }, reasons);
}

// The first failing condition supplies the message, so the base's reason takes precedence over a
// missing program.
bool TProgramAnalysis::ReadyToCalculate(std::string& message) {
    if (!TAcqAwareAnalysis::ReadyToCalculate(message)) return false;
    if (FProgramInfo->GetSelectedProgram() < 0) {
        message = "No Program Selected";
        return false;
    }
    return true;
}

void TProgramAnalysis::SetCalcInputs(ICalcInput* input) {
    TAcqAwareAnalysis::SetCalcInputs(input);
    if (Intf<IProgramCalcInput> program = Rtl::Supports<IProgramCalcInput>(input)) {
        // ReadyToCalculate already refuses a negative selection with a message; here the same
        // state throws, before the number is handed to the input.
        CheckSelectedProgram(FProgramInfo->GetSelectedProgram());
        program->SetProgramNo(FProgramInfo->GetSelectedProgram());
    }
}

void TProgramAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAcqAwareAnalysis::SaveToStream(writer, owner);
    // The owner given to the program information is this analysis, not the `owner` passed in;
    // LoadFromStream does the same.
    SaveProgramInfo(FProgramInfo.get(), writer, this);
}

void TProgramAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAcqAwareAnalysis::LoadFromStream(reader, owner, version);
    LoadProgramInfo(FProgramInfo.get(), reader, this);
}

// ---- TSampleAnalysis

void TSampleAnalysis::Constructed() {
    FSampleList = Rtl::As<IAnalysisSampleList>(intDUDuvModelSvc::ExpModel()->CreateObject("TAnalysisSampleList", AsEMRoot(), ""));
    // In a sorted list a new sample need not land at the end, so samples are found by
    // IndexOfPosition and not by the order in which they were added.
    Rtl::As<IEMList>(FSampleList)->SetSorted(true);
    TAcqAwareAnalysis::Constructed();
}

void TSampleAnalysis::BeforeDestruction() {
    TAcqAwareAnalysis::BeforeDestruction();
    // The report list merely refers to samples that belong to FSampleList, and it is let go here
    // before the members are destroyed.
    FReportSampleList = nullptr;
}

// Names the class NewAnalysisSample creates, so a concrete analysis has to override it before its
// first sample is made.
std::string TSampleAnalysis::GetSampleClass() {
    throw EBaseAnalysis(NelkoFmt, "%s must override GetSampleClass", {std::string(ClassName())}, 7005,
                        NelkoES_Warning);
}

// Runs from the end and stops at the first sample with an error. A missing list starts the index
// at -1, so the loop is skipped and the answer is false.
bool TSampleAnalysis::GetHasError() {
    IEMList* list = ListOf(FSampleList);
    for (std::int32_t i = list ? list->GetCount() - 1 : -1; i >= 0; --i)
        if (FSampleList->GetSample(i)->GetHasError()) return true;
    return false;
}

std::string TSampleAnalysis::GetInformation() {
    std::string text = TAcqAwareAnalysis::GetInformation();
    if (CanChangeCC()) text += "Color Compensation: " + GetCCDesc();
    return text;
}

// Beyond the base comparison, the other object must be a sample analysis whose sample list is
// equivalent to this one.
bool TSampleAnalysis::EquivalentTo(IIntfPersistent* other) {
    if (!TAcqAwareAnalysis::EquivalentTo(other)) return false;
    Intf<ISampleAnalysis> o = Rtl::Supports<ISampleAnalysis>(other);
    if (!o) return false;
    Intf<IAnalysisSampleList> theirs = o->GetSampleList();
    return theirs &&
           SampleAnalysisRootOf(FSampleList.get())->EquivalentTo(Rtl::As<IIntfPersistent>(theirs).get());
}

void TSampleAnalysis::DoClear(bool notify, bool deep) {
    TAcqAwareAnalysis::DoClear(notify, deep);
    if (deep && FSampleList) SampleAnalysisRootOf(FSampleList.get())->Clear(notify, deep);
}

// After the base part, the error of each sample is cleared, and only then do the lists update
// their status, so that the status no longer reflects those errors. The report list shares the
// samples and therefore needs the update too.
void TSampleAnalysis::DoCalculate() {
    TAcqAwareAnalysis::DoCalculate();
    IEMList* list = ListOf(FSampleList);
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) FSampleList->GetSample(i)->ClearError();
    FSampleList->UpdateStatus();
    if (FReportSampleList) FReportSampleList->UpdateStatus();
}

// Carries the invalidation on to the samples, with the whole loop inside one update of the list.
void TSampleAnalysis::DoInvalidateCalculation() {
    TAcqAwareAnalysis::DoInvalidateCalculation();
    TListUpdate update(FSampleList.get());
    IEMList* list = ListOf(FSampleList);
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) FSampleList->GetSample(i)->Invalidate(false);
}

// Output that is not a list is ignored here. The loop index counts output items, not samples;
// UseOutputData finds the matching sample by position.
void TSampleAnalysis::DoUseOutput(ICalcOutput* output) {
    Intf<IListCalcOutput> items = output ? Rtl::Supports<IListCalcOutput>(output) : nullptr;
    if (!items) return;
    const std::int32_t count = items->GetCount();
    for (std::int32_t i = 0; i < count; ++i) UseOutputData(i, items->GetItems(i).get());
    FSampleList->UpdateStatus();
}

// With samples at positions 2 and 5, an output item 0 for position 5 arrives with index 0 and is
// used for sample k = 1. Null data and positions the analysis does not include are skipped
// silently, but an included position without a sample is an assertion failure.
void TSampleAnalysis::UseOutputData(std::int32_t index, IBaseOutputData* data) {
    if (!data || !IncludeSample(data->GetPosition())) return;
    const std::int32_t k = FSampleList->IndexOfPosition(data->GetPosition());
    if (k < 0)
        throw Rtl::EAssertionFailed("aData passed to " + std::string(ClassName()) +
                                    ".UseOutputData is for a position not included in the analysis");
    Intf<IAnalysisSample> sample = FSampleList->GetSample(k);
    BeforeUseOutputData(k, sample.get(), index, data);
    auto* target = dynamic_cast<Rtl::TPersistent*>(ObjectOfIntf(sample.get()));
    auto* source = dynamic_cast<Rtl::TPersistent*>(ObjectOfIntf(data));
    // Results are copied from object to object through Assign. If either side is not a
    // TPersistent, nothing is copied, yet the hooks before and after still run.
    if (target && source) target->Assign(source);
    AfterUseOutputData(k, sample.get(), index, data);
}

Intf<ISampleInfo> TSampleAnalysis::SampleInfoAt(std::int32_t position) {
    Intf<IAnlsAndSampleInfo> info = ExpData() ? ExpData()->GetAnlsAndSampleInfo() : nullptr;
    return info ? info->GetSampleInfo(position) : nullptr;
}

// The sample is created with the list's root as owner but is not yet in the list; the caller
// initialises and adds it.
Intf<IAnalysisSample> TSampleAnalysis::NewAnalysisSample() {
    return Rtl::As<IAnalysisSample>(intDUDuvModelSvc::ExpModel()->CreateObject(
        GetSampleClass(), SampleAnalysisRootOf(FSampleList.get()).get(), ""));
}

// Rebuilds the list from the subset, so the old samples and their results are dropped. Without a
// subset it returns at once, and the existing list stays. `notify` applies to the adding; the
// clearing passes true regardless.
void TSampleAnalysis::UpdateSampleList(bool notify) {
    Intf<ISampleSubset> subset = GetSubset();
    if (!subset) return;
    {
        // The inner block ends the list update before DoSampleListChanged is called, so that hook
        // works on a finished list outside this update.
        TListUpdate update(FSampleList.get());
        IEMList* list = ListOf(FSampleList);
        list->Clear(true, true);
        Intf<ISampleList> samples = subset->GetSampleList();
        const std::int32_t count = SampleAnalysisCountOf(samples.get());
        for (std::int32_t i = 0; i < count; ++i) {
            Intf<IEMSample> sample = samples->GetSampleItems(i);
            const std::int32_t position = sample->GetPosition();
            // Positions the analysis leaves out get no sample, which is why lookups by position
            // elsewhere have to allow for a negative index.
            if (!IncludeSample(position)) continue;
            Intf<IAnalysisSample> a = NewAnalysisSample();
            // Initialised before it is added, so that the sorted list does not receive a sample
            // without its position.
            a->Initialize(sample.get(), SampleInfoAt(position).get());
            list->Add(SampleAnalysisRootOf(a.get()).get(), notify);
            AfterSampleCreation(a.get());
        }
    }
    DoSampleListChanged();
}

void TSampleAnalysis::DoSubsetChanged() {
    // The samples are rebuilt first, so the base handles the subset change with a list that
    // already matches the new subset.
    UpdateSampleList(true);
    TAcqAwareAnalysis::DoSubsetChanged();
}

// Keeps the list in step with single insertions and deletions, without the full rebuild of
// UpdateSampleList. Other modification types are left to the base.
void TSampleAnalysis::HandleSubsetModified(Rtl::TObject* sender, IEMRoot* root, const std::string& propertyName,
                                           TModificationType type) {
    TAcqAwareAnalysis::HandleSubsetModified(sender, root, propertyName, type);
    Intf<ISampleSubset> subset = GetSubset();
    // Objects are compared, not interface pointers, as one object can be reached through several
    // interfaces. Changes sent by something other than the current subset are ignored.
    if (!subset || sender != ObjectOfIntf(subset.get())) return;
    Intf<IEMSample> sample = root ? Rtl::Supports<IEMSample>(root) : nullptr;
    if (!sample) return;
    if (type == mtInsert) {
        Intf<IAnalysisSample> a = NewAnalysisSample();
        a->Initialize(sample.get(), SampleInfoAt(sample->GetPosition()).get());
        AfterSampleCreation(a.get());
        ListOf(FSampleList)->Add(SampleAnalysisRootOf(a.get()).get(), true);
        InvalidateCalculation();
    } else if (type == mtDelete) {
        // A position without an analysis sample (one the analysis does not include) has nothing to delete.
        const std::int32_t k = FSampleList->IndexOfPosition(sample->GetPosition());
        if (k >= 0) ListOf(FSampleList)->Delete(k, true);
        InvalidateCalculation();
    }
}

void TSampleAnalysis::HandleSampleInfoModified(Rtl::TObject* sender, IEMRoot* root, const std::string& propertyName,
                                               TModificationType type) {
    TAcqAwareAnalysis::HandleSampleInfoModified(sender, root, propertyName, type);
    Intf<IAnlsAndSampleInfo> info = ExpData() ? ExpData()->GetAnlsAndSampleInfo() : nullptr;
    // A template applied to the sample information as a whole may replace what the samples refer
    // to. Each sample is therefore given the information for its position again, and the rule for
    // single properties is skipped.
    if (type == mtTemplateApplied && info &&
        SampleAnalysisRootOf(info.get()).get() == SampleAnalysisRootOf(root).get()) {
        IEMList* list = ListOf(FSampleList);
        for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
            Intf<IAnalysisSample> sample = FSampleList->GetSample(i);
            if (Intf<IAnalysisSampleImpl> impl = Rtl::Supports<IAnalysisSampleImpl>(sample))
                impl->SetSampleInfo(info->GetSampleInfo(sample->GetPosition()).get());
        }
        InvalidateCalculation();
        DoSampleTemplateApplied();
        return;
    }
    ApplySamplePropertyRule(root, propertyName, type);
}

// A property is acted on when its position lies in the subset and IsSamplePropertyUsed accepts it.
// Otherwise only a refresh goes further: if the item is a list, the rule is applied to its
// elements, and so on down through nested lists.
void TSampleAnalysis::ApplySamplePropertyRule(IEMRoot* item, const std::string& propertyName, TModificationType type) {
    if (!item) return;
    Intf<ISampleSubset> subset = GetSubset();
    Intf<ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
    if (Intf<ISampleProperty> property = Rtl::Supports<ISampleProperty>(item)) {
        if (samples && samples->IndexOfPosition(property->GetPosition()) >= 0 && IsSamplePropertyUsed(property.get())) {
            DoSamplePropertyChanged(property.get(), propertyName, type);
            return;
        }
    }
    if (type != mtRefresh) return;
    if (Intf<IEMList> list = Rtl::Supports<IEMList>(item))
        for (std::int32_t i = 0; i < list->GetCount(); ++i)
            ApplySamplePropertyRule(list->GetItems(i).get(), propertyName, type);
}

// At this level any property of a sample in the subset counts as used; TChannelAnalysis narrows
// this to the numerator's channel.
bool TSampleAnalysis::IsSamplePropertyUsed(ISampleProperty* property) {
    Intf<ISampleSubset> subset = GetSubset();
    Intf<ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
    return property && samples && samples->IndexOfPosition(property->GetPosition()) >= 0;
}

void TSampleAnalysis::DoSamplePropertyChanged(ISampleProperty* property, const std::string&, TModificationType) {
    const std::int32_t k = FSampleList->IndexOfPosition(property->GetPosition());
    // The position can lie in the subset and still have no analysis sample, namely when the
    // analysis does not include it.
    if (k < 0) return;
    if (Intf<IAnalysisSampleImpl> impl = Rtl::Supports<IAnalysisSampleImpl>(FSampleList->GetSample(k)))
        impl->ClearSampleProperties();
}

// A changed inclusion flag matters only if the class says so through IncludeInvalidatesCalc and
// the target really is an analysis sample. An applied template invalidates the calculation
// whatever the target.
void TSampleAnalysis::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TAcqAwareAnalysis::DoModified(target, propertyName, type);
    if (type == mtUpdate && propertyName == "IsIncluded") {
        if (IncludeInvalidatesCalc() && target && Rtl::Supports<IAnalysisSample>(target)) {
            InvalidateCalculation();
            DoSampleIncludedChanged(target);
        }
    } else if (type == mtTemplateApplied) {
        InvalidateCalculation();
    }
}

// Selects from the analysis samples those whose position is in the report subset. The list is
// created on first use and emptied on later calls; without a report subset it stays empty.
void TSampleAnalysis::DoReportSubsetChanged() {
    if (FReportSampleList) {
        SampleAnalysisRootOf(FReportSampleList.get())->Clear(false, true);
    } else {
        FReportSampleList =
            Rtl::As<IAnalysisSampleList>(intDUDuvModelSvc::ExpModel()->CreateObject("TAnalysisSampleList", nullptr, ""));
        // The same sample objects sit in FSampleList, so the report list must not own them, or
        // clearing it would take samples away from the analysis.
        Rtl::As<IEMList>(FReportSampleList)->SetOwnsItems(false);
        // Unsorted, so the samples keep the order in which the loop below takes them from
        // FSampleList.
        Rtl::As<IEMList>(FReportSampleList)->SetSorted(false);
    }
    Intf<ISampleSubset> report = GetReportSubset();
    Intf<ISampleList> reported = report ? report->GetSampleList() : nullptr;
    IEMList* list = ListOf(FSampleList);
    IEMList* target = ListOf(FReportSampleList);
    for (std::int32_t i = 0; list && reported && i < list->GetCount(); ++i) {
        Intf<IAnalysisSample> sample = FSampleList->GetSample(i);
        if (reported->IndexOfPosition(sample->GetPosition()) >= 0)
            target->Add(SampleAnalysisRootOf(sample.get()).get(), false);
    }
    FSampleList->UpdateStatus();
    FReportSampleList->UpdateStatus();
}

void TSampleAnalysis::DoTemplateEvent(TTemplateEventType type) {
    if (FOnTemplateEvent) FOnTemplateEvent(this, type);
}

// Accepts a template only from a sample analysis, and reports the first obstacle through
// `reasons`, which must not be null.
bool TSampleAnalysis::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    if (!GetPrepared()) Prepare();
    if (!TAcqAwareAnalysis::CanApplyTemplate(aTemplate, reasons)) return false;
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<ISampleAnalysisImpl> impl = object ? Rtl::Supports<ISampleAnalysisImpl>(object) : nullptr;
    if (!impl || !Rtl::Supports<ISampleAnalysis>(object)) {
        reasons->Add("The template is not a sample analysis template.");
        return false;
    }
    // The limits must be equal; it is not enough that the template fits. A template made for 96
    // samples is refused by an analysis for 384.
    if (impl->GetMaxPossibleSamples() != MaxPossibleSamples()) {
        reasons->Add("The template's MaxSampleCount does not match the analysis.");
        return false;
    }
    return true;
}

void TSampleAnalysis::BeforeApplyTemplate(IEMTemplate* aTemplate) {
    TAcqAwareAnalysis::BeforeApplyTemplate(aTemplate);
    // Listeners hear of the template after the base has prepared for it but before the samples do.
    // The matching teAfter is the last step of AfterApplyTemplate.
    DoTemplateEvent(teBefore);
    IEMList* list = ListOf(FSampleList);
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) list->GetItems(i)->BeforeApplyTemplate(aTemplate);
}

void TSampleAnalysis::AfterApplyTemplate(IEMTemplate* aTemplate) {
    // Only an analysis that still has the placeholder name is renamed, so a name given by the user
    // survives the template.
    if (GetName() == "[New Object]") ApplyDefaultName();
    InformationChanged();
    TAcqAwareAnalysis::AfterApplyTemplate(aTemplate);
    Intf<ISampleSubset> subset = GetSubset();
    Intf<ISampleList> samples = subset ? subset->GetSampleList() : nullptr;
    const std::int32_t count = SampleAnalysisCountOf(samples.get());
    // Template streams carry no analysis samples, so the existing ones are bound again to the
    // subset's samples and their current information. Positions without an analysis sample are
    // passed over.
    for (std::int32_t i = 0; i < count; ++i) {
        Intf<IEMSample> sample = samples->GetSampleItems(i);
        const std::int32_t position = sample->GetPosition();
        if (!IncludeSample(position)) continue;
        const std::int32_t k = FSampleList->IndexOfPosition(position);
        if (k >= 0) FSampleList->GetSample(k)->Initialize(sample.get(), SampleInfoAt(position).get());
    }
    IEMList* list = ListOf(FSampleList);
    // Applying a template includes every sample again; earlier exclusions do not outlast it.
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) FSampleList->GetSample(i)->SetIsIncluded(true);
    DoTemplateEvent(teAfter);
}

void TSampleAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAcqAwareAnalysis::SaveToStream(writer, owner);
    // The condition must match the one in LoadFromStream, or the reader would look for samples
    // that were not written.
    if (!writer->OptionsAreSet(SampleAnalysisTemplateOption))
        writer->WriteObject(Rtl::Supports<IQblStreamable>(FSampleList).get(), this, "AnaSamples");
}

void TSampleAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAcqAwareAnalysis::LoadFromStream(reader, owner, version);
    if (!reader->OptionsAreSet(SampleAnalysisTemplateOption))
        reader->ReadObject(Rtl::Supports<IQblStreamable>(FSampleList).get(), this, "AnaSamples");
}

// Loaded samples are not yet tied to the subset, and this binds them again once loading is done.
// Templates, and analyses without data or subset, have nothing to bind to.
void TSampleAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAcqAwareAnalysis::AfterLoad(reader, owner, version);
    Intf<ISampleSubset> subset = GetSubset();
    if (!subset || !ExpData() || reader->OptionsAreSet(SampleAnalysisTemplateOption)) return;
    Intf<ISampleList> samples = subset->GetSampleList();
    const std::int32_t subsetCount = SampleAnalysisCountOf(samples.get());
    IEMList* list = ListOf(FSampleList);
    const std::int32_t count = list->GetCount();
    // The first sample decides for the whole list: a position of 0 or more means that positions
    // were stored, and each sample is then matched by its own.
    if (count > 0 && FSampleList->GetSample(0)->GetPosition() >= 0) {
        for (std::int32_t i = 0; i < count; ++i) {
            Intf<IAnalysisSample> a = FSampleList->GetSample(i);
            const std::int32_t p = a->GetPosition();
            if (!IncludeSample(p)) continue;
            // The subset sample at the same index is tried first, since both lists often run in
            // parallel. Only if its position differs is the subset searched.
            Intf<IEMSample> s = i < subsetCount ? samples->GetSampleItems(i) : nullptr;
            if (!s || s->GetPosition() != p) {
                const std::int32_t j = samples->IndexOfPosition(p);
                // The subset no longer has that position: the sample stays as loaded.
                s = j >= 0 ? samples->GetSampleItems(j) : nullptr;
            }
            if (s) a->Initialize(s.get(), SampleInfoAt(p).get());
        }
        return;
    }
    // Positions not stored: the included subset samples bind the loaded samples in order, as far as both go.
    std::int32_t k = 0;
    // `k` moves on only for included positions. With subset positions 0, 1 and 2, of which 1 is
    // not included, the loaded samples 0 and 1 are bound to positions 0 and 2.
    for (std::int32_t i = 0; i < subsetCount && k < count; ++i) {
        Intf<IEMSample> s = samples->GetSampleItems(i);
        if (!IncludeSample(s->GetPosition())) continue;
        FSampleList->GetSample(k++)->Initialize(s.get(), SampleInfoAt(s->GetPosition()).get());
    }
}

void TSampleAnalysis::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TAcqAwareAnalysis::SaveSummary(verbosity, writer);
    // At svLow and below, the summary leaves out the samples.
    if (verbosity > svLow) SaveChildSummary(SampleAnalysisRootOf(FSampleList.get()).get(), verbosity, writer);
}

// ---- TSampleProgramAnalysis

void TSampleProgramAnalysis::Constructed() {
    // From here on this class repeats for sample analyses what TProgramAnalysis does for whole
    // runs, through the same helper functions. A change to the program handling in one usually
    // belongs in the other too.
    FProgramInfo = CreateProgramInfo(AsEMRoot());
    TSampleAnalysis::Constructed();
}

bool TSampleProgramAnalysis::ValidProgram(IEMRunProgram* program) { return ClassAcceptsProgram(&ClassType(), program); }

// The same order as in TProgramAnalysis: select the program, initialise the base, then check the
// selection against the run's programs.
void TSampleProgramAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    const bool programSetup = TakeProgramSetup(setupInfo, FProgramInfo.get(), ClassName());
    TSampleAnalysis::Initialize(setupInfo);
    if (!programSetup) return;
    DoProgramChanged();
    Intf<IBaseRunProgramList> programs = ExpData() ? RunPrograms() : nullptr;
    CheckSelectedProgram(programs.get(), FProgramInfo.get(), AsEMRoot(),
                         [this](IEMRunProgram* program) { return ValidProgram(program); });
}

void TSampleProgramAnalysis::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TSampleAnalysis::DoModified(target, propertyName, type);
    if (propertyName == "SelectedProgram") DoProgramChanged();
}

void TSampleProgramAnalysis::DoProgramChanged() {
    InvalidateCalculation();
    InformationChanged();
}

void TSampleProgramAnalysis::ExpDataChanged() {
    TSampleAnalysis::ExpDataChanged();
    // Null data is passed on as well, so the program information is unbound together with the
    // analysis.
    if (Intf<IExpDataAware> aware = FProgramInfo ? Rtl::Supports<IExpDataAware>(FProgramInfo) : nullptr)
        aware->SetExpData(ExpData());
}

void TSampleProgramAnalysis::DoClear(bool notify, bool deep) {
    TSampleAnalysis::DoClear(notify, deep);
    if (deep && FProgramInfo) SampleAnalysisRootOf(FProgramInfo.get())->Clear(notify, deep);
}

std::string TSampleProgramAnalysis::GetInformation() {
    return ProgramInformation(FProgramInfo.get()) + TSampleAnalysis::GetInformation();
}

bool TSampleProgramAnalysis::EquivalentTo(IIntfPersistent* other) {
    return TSampleAnalysis::EquivalentTo(other) && SameProgramInfo<ISampleProgramAnalysis>(other, FProgramInfo.get());
}

// Needs no Prepare of its own, because TSampleAnalysis::CanApplyTemplate does that first. The
// template must also come from a sample program analysis, with a program this class accepts.
bool TSampleProgramAnalysis::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    if (!TSampleAnalysis::CanApplyTemplate(aTemplate, reasons)) return false;
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<ISampleProgramAnalysis> other = object ? Rtl::Supports<ISampleProgramAnalysis>(object) : nullptr;
    if (!other) {
        reasons->Add(NotCompatible(object.get(), AsEMRoot()));
        return false;
    }
    return FProgramInfo->TemplateProgramValid(
        other->GetProgramInfo().get(), [this](IEMRunProgram* p) { return ValidProgram(p); }, reasons);
}

void TSampleProgramAnalysis::SetCalcInputs(ICalcInput* input) {
    TSampleAnalysis::SetCalcInputs(input);
    if (Intf<IProgramCalcInput> program = Rtl::Supports<IProgramCalcInput>(input)) {
        // Throws on a negative selection, so the next line hands over only numbers from 0 upwards.
        CheckSelectedProgram(FProgramInfo->GetSelectedProgram());
        program->SetProgramNo(FProgramInfo->GetSelectedProgram());
    }
}

void TSampleProgramAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleAnalysis::SaveToStream(writer, owner);
    SaveProgramInfo(FProgramInfo.get(), writer, this);
}

void TSampleProgramAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleAnalysis::LoadFromStream(reader, owner, version);
    LoadProgramInfo(FProgramInfo.get(), reader, this);
}

// ---- TChannelAnalysis

void TChannelAnalysis::Constructed() {
    // The ratio has to exist before the base runs: AfterSampleCreation and the hooks for a changed
    // sample list read it without a null test.
    FChannelRatio = Rtl::As<IChannelRatio>(intDUDuvModelSvc::ExpModel()->CreateObject("ChannelRatio", AsEMRoot(), ""));
    TSampleProgramAnalysis::Constructed();
}

Intf<IDetectionFormat> TChannelAnalysis::RunFormat() {
    Intf<IBaseRunProgramList> programs = ExpData() ? RunPrograms() : nullptr;
    return programs ? programs->GetDetectionFormat() : nullptr;
}

void TChannelAnalysis::SetNumeratorPrim(IChannel* channel) { FChannelRatio->SetNumerator(channel); }
void TChannelAnalysis::SetDenominatorPrim(IChannel* channel) { FChannelRatio->SetDenominator(channel); }

void TChannelAnalysis::DoClear(bool notify, bool deep) {
    TSampleProgramAnalysis::DoClear(notify, deep);
    if (deep && FChannelRatio) SampleAnalysisRootOf(FChannelRatio.get())->Clear(notify, deep);
}

void TChannelAnalysis::ExpDataChanged() {
    TSampleProgramAnalysis::ExpDataChanged();
    if (!FChannelRatio) return;
    Intf<IDetectionFormat> format = ExpData() ? RunFormat() : nullptr;
    // Bound again to the format it already has (the experiment binds its analyses once more after loading
    // them): the chosen channels stay; only a new format brings its default channels.
    const bool sameFormat = format && FChannelRatio->GetDetectionFormat().get() == format.get();
    // The second argument asks for default channels. It is false without data and false for the
    // format already bound, and true in the remaining cases with data.
    FChannelRatio->Initialize(format.get(), ExpData() != nullptr && !sameFormat, false);
}

void TChannelAnalysis::Initialize(Rtl::IInterface* setupInfo) {
    TSampleProgramAnalysis::Initialize(setupInfo);
    if (!setupInfo) return;
    FChannelRatio->Initialize(RunFormat().get(), true, true);
    // A setup that leaves no numerator chosen falls back to the first channel; a numerator already
    // set is kept.
    if (FChannelRatio->GetNumeratorIndex() < 0) FChannelRatio->SetNumeratorIndex(0);
}

// Translates property changes of the channel ratio into changes of the analysis. "UseReciprocal"
// counts as a numerator change and "DenomIsBackOne" as a denominator change. The names raised
// afterwards, "Numerator" and "Denominator", are not among those tested, so they do not set off
// this translation again.
void TChannelAnalysis::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TSampleProgramAnalysis::DoModified(target, propertyName, type);
    if (type != mtUpdate) return;
    const bool numerator = propertyName == "NumeratorIndex" || propertyName == "UseReciprocal";
    const bool denominator = propertyName == "DenominatorIndex" || propertyName == "DenomIsBackOne";
    if (!numerator && !denominator) return;
    if (!target || !Rtl::Supports<IChannelRatio>(target)) return;
    if (numerator) {
        DoNumeratorChanged();
        Modified(AsEMRoot(), "Numerator", mtUpdate);
    } else {
        DoDenominatorChanged();
        Modified(AsEMRoot(), "Denominator", mtUpdate);
    }
}

// Gives all samples the numerator's index as their current channel, inside one update of the list.
void TChannelAnalysis::MoveSamplesToNumerator() {
    Intf<IAnalysisSampleList> samples = GetSampleList();
    TListUpdate update(samples.get());
    const std::int32_t numerator = FChannelRatio->GetNumeratorIndex();
    IEMList* list = ListOf(samples);
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i)
        Rtl::As<IChannelAnalysisSample>(samples->GetSample(i))->SetCurrentChannel(numerator);
}

void TChannelAnalysis::DoNumeratorChanged() {
    InvalidateCalculation();
    MoveSamplesToNumerator();
}

// The samples follow the numerator only, so a new denominator leaves their channel alone.
void TChannelAnalysis::DoDenominatorChanged() { InvalidateCalculation(); }

// UpdateSampleList ends here after a rebuild, and the channel is then set for the list as a whole.
void TChannelAnalysis::DoSampleListChanged() {
    TSampleProgramAnalysis::DoSampleListChanged();
    MoveSamplesToNumerator();
}

// Needed besides DoSampleListChanged: a single sample inserted through HandleSubsetModified passes
// through this hook but not through that one.
void TChannelAnalysis::AfterSampleCreation(IAnalysisSample* sample) {
    TSampleProgramAnalysis::AfterSampleCreation(sample);
    Rtl::As<IChannelAnalysisSample>(Intf<IAnalysisSample>(sample))->SetCurrentChannel(FChannelRatio->GetNumeratorIndex());
}

void TChannelAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProgramAnalysis::AfterLoad(reader, owner, version);
    Intf<IAnalysisSampleList> samples = GetSampleList();
    IEMList* list = ListOf(samples);
    const std::int32_t numerator = FChannelRatio->GetNumeratorIndex();
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) {
        Intf<IEMRoot> item = list->GetItems(i);
        if (Intf<IChannelAnalysisSample> sample = Rtl::Supports<IChannelAnalysisSample>(item)) {
            // Set silently, because the ordinary way would invalidate the sample and clear its
            // error, losing the state just loaded.
            sample->SetCurrentChannelPrim(numerator, true);
        } else {
            Intf<IObjectClass> cls = item->GetObjectClass();
            const std::string name = cls ? cls->GetName() : std::string(item->GetObject()->ClassName());
            // A sample of an unsuitable class is reported and passed over, so the remaining
            // samples still get their channel.
            ReportSampleAnalysisSilently(7232, NelkoES_Warning,
                                         name + " does not support the IChannelAnalysisSample interface.");
        }
    }
}

bool TChannelAnalysis::IsSamplePropertyUsed(ISampleProperty* property) {
    if (!TSampleProgramAnalysis::IsSamplePropertyUsed(property)) return false;
    Intf<IChannelProperty> channel = Rtl::Supports<IChannelProperty>(property);
    // A property that belongs to no channel is used whatever the numerator. With numerator index
    // 2, a channel property for channel 1 is not used, and one for channel 2 is.
    return !channel || channel->GetChannel() == FChannelRatio->GetNumeratorIndex();
}

// A numerator is required, whereas a missing denominator does not prevent the calculation.
bool TChannelAnalysis::ReadyToCalculate(std::string& message) {
    if (!TSampleProgramAnalysis::ReadyToCalculate(message)) return false;
    if (!FChannelRatio || !FChannelRatio->GetNumerator()) {
        message = "No Filter Combination";
        return false;
    }
    return true;
}

bool TChannelAnalysis::CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) {
    if (!GetPrepared()) Prepare();
    if (!TSampleProgramAnalysis::CanApplyTemplate(aTemplate, reasons)) return false;
    Intf<IEMRoot> object = aTemplate ? aTemplate->GetTplObject() : nullptr;
    Intf<IChannelAnalysis> other = object ? Rtl::Supports<IChannelAnalysis>(object) : nullptr;
    if (!other) {
        reasons->Add("The template does not support IChannelAnalysis.");
        return false;
    }
    // Having the interface is not enough: the template's channels must also be active in this run.
    return IsTemplateChannelRatioValid(other->GetChannelRatio().get(), reasons);
}

bool TChannelAnalysis::EquivalentTo(IIntfPersistent* other) {
    if (!TSampleProgramAnalysis::EquivalentTo(other)) return false;
    Intf<IChannelAnalysis> o = Rtl::Supports<IChannelAnalysis>(other);
    Intf<IChannelRatio> theirs = o ? o->GetChannelRatio() : nullptr;
    return theirs &&
           SampleAnalysisRootOf(FChannelRatio.get())->EquivalentTo(Rtl::As<IIntfPersistent>(theirs).get());
}

void TChannelAnalysis::SetCalcInputs(ICalcInput* input) {
    TSampleProgramAnalysis::SetCalcInputs(input);
    // The two interfaces are tested independently, so an input that supports both receives the
    // channels through both.
    if (Intf<IChannelCalcInput> channel = Rtl::Supports<IChannelCalcInput>(input)) {
        channel->SetDenominator(FChannelRatio->GetDenominator().get());
        channel->SetNumerator(FChannelRatio->GetNumerator().get());
    }
    if (Intf<IProgramChannelCalcInput> channel = Rtl::Supports<IProgramChannelCalcInput>(input)) {
        channel->SetDenominator(FChannelRatio->GetDenominator().get());
        channel->SetNumerator(FChannelRatio->GetNumerator().get());
    }
}

void TChannelAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSampleProgramAnalysis::SaveToStream(writer, owner);
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FChannelRatio).get(), this, "ChannelRatio");
}

// Turns a stored text into a channel index, by name first and then by number, so a channel named
// "3" wins over index 3. With four active channels and no matching names, "2" gives 2, while "4"
// is out of range and gives -1. "2x" gives -1 as well, since the number has to fill the whole
// text. Without a run, protocol or format the result is also -1.
std::int32_t TChannelAnalysis::ResolveNumeratorText(const std::string& text) {
    Intf<IBaseRun> run = ExpData() ? Run() : nullptr;
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    Intf<IDetectionFormat> format = protocol ? RunFormat() : nullptr;
    Intf<IEMList> list = format ? Rtl::Supports<IEMList>(format) : nullptr;
    Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(format) : nullptr;
    if (!list || !channels) return -1;
    const std::int32_t byName = list->IndexOfName(text);
    if (byName >= 0) return byName;
    std::int32_t number = -1;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, error] = std::from_chars(first, last, number);
    if (text.empty() || error != std::errc() || end != last) return -1;
    return number >= 0 && number < channels->GetActiveCount() ? number : -1;
}

void TChannelAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSampleProgramAnalysis::LoadFromStream(reader, owner, version);
    // The ratio is tied to the run's format before its stored state is read, without asking for
    // default channels. A template stream skips this.
    if (ExpData() && !reader->OptionsAreSet(SampleAnalysisTemplateOption))
        FChannelRatio->Initialize(RunFormat().get(), false, false);
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FChannelRatio).get(), this, "ChannelRatio");
    Intf<IChannel> channel;
    // The "Numerator" entry is first read as an object. If its class is not known, the same entry
    // is read as text and resolved to a channel by name or number.
    try {
        Intf<IQblStreamable> stored = reader->ReadObject(this, "Numerator", nullptr);
        channel = stored ? Rtl::Supports<IChannel>(stored) : nullptr;
    } catch (const EObjectClassNotFound&) {
        const std::string text = reader->ReadString("Numerator", std::string());
        const std::int32_t index = ResolveNumeratorText(text);
        Intf<IDetectionFormat> format = index >= 0 ? RunFormat() : nullptr;
        if (format) channel = Rtl::As<IChannelList>(format)->GetChannelItems(index);
    }
    // Without a usable "Numerator" entry, the numerator stays as the stored channel ratio left it.
    if (!channel) return;
    Intf<IDetectionFormat> format = RunFormat();
    Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(format) : nullptr;
    // The channel is matched by its emission and excitation wavelengths, so the numerator follows
    // the filter even if its index in this run's format differs.
    if (channels)
        FChannelRatio->SetNumeratorIndex(channels->ActiveIndexOfFilter(channel->GetEmissionWL(), channel->GetExcitationWL()));
}

// ---- TChannelAnalysisSample

Intf<IProperty> TChannelAnalysisSample::GetSampleChannelProperty(const std::string& name) {
    Intf<ISampleInfo> info = GetSampleInfo();
    // A channel of -1 means that none has been chosen, and there is then no property to look up.
    if (!info || FCurrentChannel <= -1) return nullptr;
    return info->PropertyByType(name, FCurrentChannel);
}

// An unchanged index has no effect at all. Silent mode only stores the index; otherwise what
// depends on the old channel is dropped first, and DoChannelChanged runs last, when the sample is
// already reset.
void TChannelAnalysisSample::SetCurrentChannelPrim(std::int32_t index, bool silent) {
    if (index == FCurrentChannel) return;
    FCurrentChannel = index;
    if (silent) return;
    ClearSampleProperties();
    Invalidate(true);
    ClearError();
    DoChannelChanged();
}

void TChannelAnalysisSample::DoClear(bool notify, bool deep) {
    TAnalysisSample::DoClear(notify, deep);
    // Back to no channel, for a shallow clear as well as a deep one.
    FCurrentChannel = -1;
}

void TChannelAnalysisSample::Assign(Rtl::TPersistent* source) {
    // Copied straight into the field, not through SetCurrentChannelPrim, so that taking over
    // results does not invalidate the sample. A source of another class leaves the channel as it
    // is.
    if (auto* other = dynamic_cast<TChannelAnalysisSample*>(source)) FCurrentChannel = other->FCurrentChannel;
    TAnalysisSample::Assign(source);
}

// ---- TSubsetAnalysis: the channel ratio of a template

bool TSubsetAnalysis::IsTemplateChannelRatioValid(IChannelRatio* ratio, Rtl::TStrings* reasons) {
    Intf<IBaseRunProgramList> programs = RunPrograms();
    Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    Intf<IChannelList> channels = format ? Rtl::Supports<IChannelList>(format) : nullptr;
    auto active = [&](const Intf<IChannel>& channel) {
        // Channels are compared by wavelengths, since the same filter may have a different index
        // in the template. Without a run format, no channel counts as active.
        return channels && channel && channels->ActiveIndexOfFilter(channel->GetEmissionWL(), channel->GetExcitationWL()) >= 0;
    };
    Intf<IChannel> denominator = ratio ? ratio->GetDenominator() : nullptr;
    // The numerator must be active in this run; the denominator may be absent, but if present it
    // must be active too.
    if (!ratio || !active(ratio->GetNumerator()) || (denominator && !active(denominator))) {
        reasons->Add("The template's channel ratio is not valid for the analysis.");
        return false;
    }
    return true;
}

// ---- Registration while the package is loaded

namespace {
const Rtl::TClassRegistrar RegisterChannelSample(TChannelAnalysisSample::StaticClass());
// A static object ties the registration to the lifetime of the package: its constructor registers
// a rule for both program classes that accepts whatever program it is given, null included.
struct TProgramAnalysesAcceptEveryProgram {
    TProgramAnalysesAcceptEveryProgram() {
        RegisterValidProgram(&TProgramAnalysis::StaticClass(), [](IEMRunProgram*) { return true; });
        RegisterValidProgram(&TSampleProgramAnalysis::StaticClass(), [](IEMRunProgram*) { return true; });
    }
    // The rules are removed on unloading, because their code belongs to this package and must not
    // be called afterwards.
    ~TProgramAnalysesAcceptEveryProgram() {
        UnregisterValidProgram(&TProgramAnalysis::StaticClass());
        UnregisterValidProgram(&TSampleProgramAnalysis::StaticClass());
    }
} ProgramAnalysesAcceptEveryProgram;
} // namespace

} // namespace AnalysisModel
