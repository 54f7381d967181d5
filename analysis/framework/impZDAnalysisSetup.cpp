/*
 * Collects the choices needed to create an analysis and checks whether they are complete.
 * Initialize stores the experiment data, type and analysis list and then lets each derived class
 * fill in its defaults; IsValid runs the chain of DoIsValid overrides, each adding its complaints
 * to one text. Which programs suit an analysis is decided by tests registered per class and found
 * through the class ancestry. The selected program of an existing analysis is kept separately and
 * can be checked against a template. Static objects at the end register the classes when the
 * package is loaded.
 */
#include "analysis/framework/impZDAnalysis.h"

#include "foundation/base/strings/QblStrings.h"
#include "foundation/framework/system/intSchema.h"
#include "model/samples/impEMExperiment.h"
#include "model/uModelClassIds.h"
#include "platform/core/Format.h"
#include "platform/rtl/Lists.h"

#include <map>
#include <mutex>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace AnalysisModel {

namespace {
constexpr int SetupMaxReasonLength = 65535;

std::string SetupNameOf(Rtl::IInterface* x) {
    Intf<IEMNamedObject> named = x ? Rtl::Supports<IEMNamedObject>(x) : nullptr;
    return named ? named->GetName() : std::string();
}

// Follows the chain from data to run to protocol to programs and returns null as soon as one link
// is missing, so callers need only one test.
Intf<IBaseRunProgramList> ProgramsOf(IExperimentDataSource* data) {
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    return protocol ? protocol->GetPrograms() : nullptr;
}

std::map<Rtl::TClass, TValidProgramTest>& ValidProgramTests() {
    // Created on first use, so other static initializers can register tests whatever the order in
    // which they run. Each access must hold ValidProgramLock.
    static std::map<Rtl::TClass, TValidProgramTest> tests;
    return tests;
}
std::mutex& ValidProgramLock() {
    static std::mutex lock;
    return lock;
}
} // namespace

void RegisterValidProgram(Rtl::TClass analysisClass, TValidProgramTest test) {
    std::lock_guard<std::mutex> lock(ValidProgramLock());
    // A second registration for the same class replaces the first.
    ValidProgramTests()[analysisClass] = std::move(test);
}

void UnregisterValidProgram(Rtl::TClass analysisClass) {
    std::lock_guard<std::mutex> lock(ValidProgramLock());
    // After removal, the class falls back to the test of its nearest registered ancestor, if there
    // is one. Removing a class that was never registered does nothing.
    ValidProgramTests().erase(analysisClass);
}

// ---- TCoreAnlsSetupInfo

void TCoreAnlsSetupInfo::Constructed() {
    TEMRoot::Constructed();
    FAutoName = true;
}

void TCoreAnlsSetupInfo::Initialize(IExperimentDataSource* data, IAnalysisType* analysisType,
                                    ICoreAnalysisList* analyses) {
    FExpData = data;
    FAnalysisType = analysisType;
    FAnalysisList = analyses;
    // Must come last, because the overrides read the fields set above.
    DoInitialized();
}

void TCoreAnlsSetupInfo::Initialize(Rtl::IInterface* experiment, IAnalysisType* analysisType) {
    Intf<IExperimentDataSource> data = experiment ? Rtl::Supports<IExperimentDataSource>(experiment) : nullptr;
    Intf<IEMExperiment> e = experiment ? Rtl::Supports<IEMExperiment>(experiment) : nullptr;
    // Missing interfaces are passed on as null and show up later in IsValid. The temporary that
    // holds the analysis list lives until the call returns, so its pointer is valid throughout
    // Initialize.
    Initialize(data.get(), analysisType, e ? e->GetAnalyses().get() : nullptr);
}

void TCoreAnlsSetupInfo::SetAnalysisName(const std::string& value) {
    if (value == FAnalysisName) return;
    // A name set by hand ends automatic naming, so later subset changes do not overwrite it.
    // Setting the name that is already there returns earlier and leaves automatic naming on.
    FAutoName = false;
    FAnalysisName = value;
}

// Takes the proposal of the most derived DoConstructName and, if there is an analysis list, has
// that list turn it into a unique name.
void TCoreAnlsSetupInfo::ConstructName() {
    if (!FAutoName) return;
    std::string name = DoConstructName();
    if (FAnalysisList) {
        std::string unique;
        FAnalysisList->GenerateUniqueName(name, unique);
        name = unique;
    }
    FAnalysisName = name;
}

std::string TCoreAnlsSetupInfo::DoConstructName() { return FAnalysisType ? FAnalysisType->GetDescription() : std::string(); }

void TCoreAnlsSetupInfo::AddReason(std::string& reasons, const std::string& message) {
    reasons = QblStrings::Join(reasons, message, "\r\n", SetupMaxReasonLength);
}

void TCoreAnlsSetupInfo::DoIsValid(std::string& reasons) {
    if (!FExpData) AddReason(reasons, "ExpData is not available (Initialize was not called).");
}

// The setup is valid exactly when no reason was added, so an override reports a problem by adding
// text. Whatever the caller had in the string is lost.
bool TCoreAnlsSetupInfo::IsValid(std::string& reasons) {
    reasons.clear();
    DoIsValid(reasons);
    return reasons.empty();
}

bool TCoreAnlsSetupInfo::IsValid() {
    std::string reasons;
    return IsValid(reasons);
}

// ---- TSubsetSetupInfo

void TSubsetSetupInfo::DoInitialized() {
    TCoreAnlsSetupInfo::DoInitialized();
    // Without automatic creation the subset is left for the caller to choose, and DoIsValid
    // complains until that is done.
    if (!GetAutoCreate() || !FExpData) return;
    Intf<IEMList> subsets = FExpData->GetSubsets();
    Intf<ISampleSubsetList> list = subsets ? Rtl::Supports<ISampleSubsetList>(subsets) : nullptr;
    if (list) SetSubset(list->GetDefaultSubset().get());
}

void TSubsetSetupInfo::SetSubset(ISampleSubset* subset) {
    // Compares object identity through the base interface, since two different interface pointers
    // can belong to one subset. With a null on either side, only two nulls count as the same.
    const bool same = subset && FSubset ? Rtl::Supports<Rtl::IInterface>(subset).get() ==
                                              Rtl::Supports<Rtl::IInterface>(FSubset).get()
                                        : subset == FSubset.get();
    if (same) return;
    FSubset = subset;
    // The proposed name contains the subset's name, so it is rebuilt after the field has changed.
    ConstructName();
}

// Joins type and subset: a type described as "Quantification" with a subset "All" gives
// "Quantification for All". While no subset is set, the experiment's default subset supplies the
// name.
std::string TSubsetSetupInfo::DoConstructName() {
    const std::string type = TCoreAnlsSetupInfo::DoConstructName();
    std::string subsetName;
    if (FSubset) {
        subsetName = SetupNameOf(FSubset.get());
    } else if (FExpData) {
        Intf<IEMList> subsets = FExpData->GetSubsets();
        Intf<ISampleSubsetList> list = subsets ? Rtl::Supports<ISampleSubsetList>(subsets) : nullptr;
        if (list) subsetName = SetupNameOf(list->GetDefaultSubset().get());
    }
    return type + " for " + subsetName;
}

void TSubsetSetupInfo::DoIsValid(std::string& reasons) {
    TCoreAnlsSetupInfo::DoIsValid(reasons);
    if (!FSubset) AddReason(reasons, "Subset has not been set.");
}

void TSubsetSetupInfo::Assign(Rtl::TPersistent* source) {
    TEMRoot::Assign(source);
    auto* other = dynamic_cast<TSubsetSetupInfo*>(source);
    // Without experiment data of its own this setup has no subsets to match against, so its
    // current subset stays.
    if (!FExpData || !other) return;
    if (!other->FSubset) {
        SetSubset(nullptr);
        return;
    }
    // Subsets are never shared between experiments, only matched by name.
    Intf<IEMList> subsets = FExpData->GetSubsets();
    Intf<IEMRoot> found = subsets ? subsets->ByObjectName(SetupNameOf(other->FSubset.get())) : nullptr;
    // If no subset has that name, the subset is cleared, and DoIsValid then reports it as not set.
    SetSubset(found ? Rtl::Supports<ISampleSubset>(found).get() : nullptr);
}

// ---- TProgramSetupInfo

void TProgramSetupInfo::Constructed() {
    TSubsetSetupInfo::Constructed();
    // Means that no program has been chosen; DoIsValid rejects any negative number.
    FProgramNo = -1;
}

void TProgramSetupInfo::Assign(Rtl::TPersistent* source) {
    TSubsetSetupInfo::Assign(source);
    // The number is copied without a range check, because the other experiment may have more
    // programs; DoIsValid compares it with the programs of this one.
    if (auto* other = dynamic_cast<TProgramSetupInfo*>(source); other && FExpData) SetProgramNo(other->FProgramNo);
}

void TProgramSetupInfo::DoIsValid(std::string& reasons) {
    TSubsetSetupInfo::DoIsValid(reasons);
    // Program numbers count from zero: with three programs, 0 to 2 are valid and 3 is not. Without
    // experiment data only the sign is checked, as the base class already reports the missing
    // data.
    bool valid = FProgramNo >= 0;
    if (valid && FExpData) {
        Intf<IBaseRunProgramList> programs = ProgramsOf(FExpData.get());
        valid = programs && FProgramNo < programs->GetCount();
    }
    if (!valid) AddReason(reasons, "Program Number is not valid.");
}

bool TProgramSetupInfo::ValidProgram(IEMRunProgram* program) {
    Intf<IObjectClass> cls = FAnalysisType ? FAnalysisType->GetAnalysisClass() : nullptr;
    return ClassAcceptsProgram(cls ? cls->GetNativeClass() : nullptr, program);
}

// Walks from the class up through its parents, and the nearest registered test wins. A null class,
// or one with no test anywhere in its ancestry, accepts no program.
bool ClassAcceptsProgram(Rtl::TClass analysisClass, IEMRunProgram* program) {
    TValidProgramTest test;
    {
        std::lock_guard<std::mutex> lock(ValidProgramLock());
        for (Rtl::TClass c = analysisClass; c && !test; c = c->Parent) {
            auto it = ValidProgramTests().find(c);
            if (it != ValidProgramTests().end()) test = it->second;
        }
    }
    // Runs on a copy after the lock is released. The mutex is not recursive, so a test that
    // registered or looked up another test while it was held would block itself.
    return test ? test(program) : false;
}

// ---- TTwoChannelSetupInfo

void TTwoChannelSetupInfo::Constructed() {
    TProgramSetupInfo::Constructed();
    Intf<ISchema> schema = Schema();
    FChannelOne = Rtl::As<IChannelRatio>(schema->CreateObject("ChannelRatio", AsEMRoot(), ""));
    FChannelTwo = Rtl::As<IChannelRatio>(schema->CreateObject("ChannelRatio", AsEMRoot(), ""));
}

void TTwoChannelSetupInfo::DoInitialized() {
    TProgramSetupInfo::DoInitialized();
    Intf<IBaseRunProgramList> programs = ProgramsOf(FExpData.get());
    if (!programs) return;
    Intf<IDetectionFormat> format = programs->GetDetectionFormat();
    for (IChannelRatio* ratio : {FChannelOne.get(), FChannelTwo.get()}) {
        if (!ratio) continue;
        ratio->Initialize(format.get(), true, false);
        // Follows Initialize so that it overrides any numerator chosen there. Both channels start
        // without one, and DoIsValid reports each until the user has picked it.
        ratio->SetNumeratorIndex(-1);
    }
}

void TTwoChannelSetupInfo::DoIsValid(std::string& reasons) {
    TProgramSetupInfo::DoIsValid(reasons);
    if (FChannelOne && FChannelOne->GetNumeratorIndex() < 0)
        AddReason(reasons, ChannelOneDescription() + " does not have a numerator.");
    if (FChannelTwo && FChannelTwo->GetNumeratorIndex() < 0)
        AddReason(reasons, ChannelTwoDescription() + " does not have a numerator.");
}

// ---- TProgramInfo

void TProgramInfo::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    FSelectedProgram = -1;
}

void TProgramInfo::SetExpData(IExperimentDataSource* data) {
    FExpData = data;
    if (!data) return;
    Intf<IBaseRun> run = data->GetRun();
    Intf<IRunAcquisitions> acquisitions = run ? Rtl::Supports<IRunAcquisitions>(run) : nullptr;
    Intf<IBaseAcquisitionStore> store = acquisitions ? acquisitions->GetAcquisitionStore() : nullptr;
    // The program numbers with acquired data are computed once here and then reused, so the data
    // must be set again if the acquisitions change. A missing run or store leaves the list empty.
    FProgramNumbers = store ? store->CalcAcqPrograms() : std::vector<std::int32_t>();
}

// Returns the place of a number among the acquired programs, or -1. With acquired programs 0, 2
// and 5, number 5 gives 2 and number 1 gives -1.
std::int32_t TProgramInfo::ProgramNumberToProgramIndex(std::int32_t number) {
    for (std::size_t i = 0; i < FProgramNumbers.size(); ++i)
        if (FProgramNumbers[i] == number) return static_cast<std::int32_t>(i);
    return -1;
}

void TProgramInfo::SetSelectedProgram(std::int32_t value) {
    if (value == FSelectedProgram) return;
    FSelectedProgram = value;
    Modified(AsEMRoot(), "SelectedProgram", mtUpdate);
}

std::string TProgramInfo::GetProgramDesc() {
    Intf<IBaseRunProgramList> programs = ProgramsOf(FExpData);
    // The selection is stored without a range check, so it is tested here; an unusable one gives
    // an empty description.
    if (!programs || FSelectedProgram < 0 || FSelectedProgram >= programs->GetCount()) return {};
    return SetupNameOf(programs->GetPrograms(FSelectedProgram).get());
}

// Runs its checks in order and stops at the first failure, adding one reason. The order matters:
// the program is fetched by index only after its range has been checked. The caller must supply a
// reasons list.
bool TProgramInfo::TemplateProgramValid(IProgramAware* aTemplate, const TValidProgramTest& validProgram,
                                        Rtl::TStrings* reasons) {
    if (!FExpData) {
        reasons->Add("Experiment data is not available, " + std::string(ClassName()) +
                     ".TemplateProgramValid is not able to check the template");
        return false;
    }
    Intf<IBaseRunProgramList> programs = ProgramsOf(FExpData);
    const std::int32_t selected = aTemplate ? aTemplate->GetSelectedProgram() : -1;
    // A template without a program (-1) names no program of this experiment either.
    if (!programs || selected < 0 || programs->GetCount() <= selected) {
        reasons->Add("The program in the template is for a program that does not exist in this experiment.");
        return false;
    }
    Intf<IEMRunProgram> program = programs->GetPrograms(selected);
    // An empty test function rejects the template, just as a class without a registered test
    // accepts no program.
    if (!validProgram || !validProgram(program.get())) {
        reasons->Add("The template's Selected Program is not a valid program number for this type of analysis.");
        return false;
    }
    if (ProgramNumberToProgramIndex(selected) < 0) {
        reasons->Add("Template's Selected Program is not a valid program number");
        return false;
    }
    Intf<IBaseRun> run = FExpData->GetRun();
    // A run that completed programs up to 1 rejects a template that selects 2, even if some data
    // for program 2 was acquired.
    if (run && run->GetCompletedProgramNo() < selected) {
        reasons->Add("The template's Selected Program was not completed.");
        return false;
    }
    return true;
}

bool TProgramInfo::EquivalentTo(IIntfPersistent* other) {
    if (!TEMRoot::EquivalentTo(other)) return false;
    Intf<IProgramAware> o = Rtl::Supports<IProgramAware>(other);
    // The description is compared as well as the number, because the same number can stand for
    // differently named programs in two experiments.
    return o && o->GetProgramDesc() == GetProgramDesc() && o->GetSelectedProgram() == FSelectedProgram;
}

void TProgramInfo::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMRoot::SaveToStream(writer, owner);
    writer->WriteInteger(FSelectedProgram, "SelectedProgram");
}

void TProgramInfo::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMRoot::LoadFromStream(reader, owner, version);
    FSelectedProgram = reader->ReadInteger("SelectedProgram", FSelectedProgram);
}

// ---- TExtExpProperty

void TExtExpProperty::SetExtExpPath(const std::string& value) {
    if (value == FExtExpPath) return;
    FExtExpPath = value;
    // Listeners get the stream name "RefExpPath", which differs from the field name; the load and
    // save methods use the same text.
    Modified(AsEMRoot(), "RefExpPath", mtUpdate);
}

void TExtExpProperty::DoClear(bool notify, bool deep) {
    TEMRoot::DoClear(notify, deep);
    FExtExpPath.clear();
}

void TExtExpProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TExpDataProperty::SaveToStream(writer, owner);
    writer->WriteString(FExtExpPath, "RefExpPath");
}

void TExtExpProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TExpDataProperty::LoadFromStream(reader, owner, version);
    FExtExpPath = reader->ReadString("RefExpPath", FExtExpPath);
}

// ---- Registration while the package is loaded

namespace {
// These objects are never used by name: their constructors do the registering during static
// initialization. Within this file they run from top to bottom, so the classes are registered
// before the table of class ids below.
const Rtl::TClassRegistrar RegisterCoreSetup(TCoreAnlsSetupInfo::StaticClass());
const Rtl::TClassRegistrar RegisterSubsetSetup(TSubsetSetupInfo::StaticClass());
const Rtl::TClassRegistrar RegisterProgramSetup(TProgramSetupInfo::StaticClass());
const Rtl::TClassRegistrar RegisterTwoChannelSetup(TTwoChannelSetupInfo::StaticClass());
const Rtl::TClassRegistrar RegisterSampleList(TAnalysisSampleList::StaticClass());
const Rtl::TClassRegistrar RegisterProgramInfo(TProgramInfo::StaticClass());
const Rtl::TClassRegistrar RegisterExtExpProperty(TExtExpProperty::StaticClass());
const TModelClassIdsRegistrar AnalysisClassIds({
    {"SetupInfo", "Analysis Setup Info", "Other", &TCoreAnlsSetupInfo::StaticClass()},
    {"SubsetSetup", "SubsetSetup", "Other", &TSubsetSetupInfo::StaticClass()},
    {"ProgramSetup", "ProgramSetup", "Other", &TProgramSetupInfo::StaticClass()},
    {"TwoChannelSetup", "TwoChannelSetup", "Other", &TTwoChannelSetupInfo::StaticClass()},
    {"TAnalysisSampleList", "TAnalysisSampleList", "Other", &TAnalysisSampleList::StaticClass()},
    {"ProgramInfo", "ProgramInfo", "Other", &TProgramInfo::StaticClass()},
});
} // namespace

} // namespace AnalysisModel
