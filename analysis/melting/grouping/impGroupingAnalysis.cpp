/*
 * Implements the common base for melting analyses that sort samples into named groups, with its
 * samples, standards, filters, socket texts and export sheet. The analysis owns the group list;
 * samples point to groups in it but are stored by group name, so the list has to be filled before
 * names are looked up. Standards carry a genotype text and are bound to a group of the same name
 * later. Setters and relevant sample property changes invalidate the calculation, and the filter
 * controllers read the results by group name or sample type. Derived classes must supply the group
 * filter controller class and the sample type property name.
 */
#include "analysis/melting/grouping/impGroupingAnalysis.h"

#include "model/uModelClassIds.h"
#include "platform/rtl/Exceptions.h"

#include <cmath>

using namespace BaseModel;
using namespace BaseRuntime;
using AnalysisModel::IGroupingGroup;
using Rtl::IInterface;
using Rtl::Intf;

namespace GroupingModel {

namespace {
const char* const UnitName = "impGroupingAnalysis";

// Gives 0 both for a null list and for one that does not support IEMList, so loops over the count
// need no check of their own.
std::int32_t CountOf(AnalysisModel::IAnalysisSampleList* list) {
    Intf<IEMList> items = list ? Rtl::Supports<IEMList>(list) : nullptr;
    return items ? items->GetCount() : 0;
}

// Answers null for a missing list, an index out of range or a sample of another kind.
// GetGroupingSample, by contrast, throws when the analysis has no samples.
Intf<IGroupingSample> GroupingSampleOf(AnalysisModel::IAnalysisSampleList* list, std::int32_t index) {
    if (!list || index < 0 || index >= CountOf(list)) return nullptr;
    Intf<AnalysisModel::IAnalysisSample> s = list->GetSample(index);
    return s ? Rtl::Supports<IGroupingSample>(s) : nullptr;
}

// Null and nameless objects both give an empty string, which the callers here treat as having no
// group.
std::string NameOf(IInterface* x) {
    Intf<IEMNamedObject> named = x ? Rtl::Supports<IEMNamedObject>(x) : nullptr;
    return named ? named->GetName() : std::string();
}

// The IEMRoot view is needed to add or remove modified handlers and to compare a notifying item
// with a group.
Intf<IEMRoot> RootOf(IInterface* x) { return x ? Rtl::Supports<IEMRoot>(x) : nullptr; }

Intf<IQblStreamable> StreamableOf(IInterface* x) { return x ? Rtl::Supports<IQblStreamable>(x) : nullptr; }

// The group of the list with exactly that name; nil for an empty name or none.
Intf<IGroupingGroup> GroupNamed(IEMList* groups, const std::string& name) {
    if (!groups || name.empty()) return nullptr;
    const std::int32_t k = groups->IndexOfName(name);
    return k >= 0 ? Rtl::Supports<IGroupingGroup>(groups->GetItems(k)) : nullptr;
}

// Nearest integer, halves to the even neighbour.
double RoundEven(double value) { return std::nearbyint(value); }
} // namespace

// The order is part of the contract: the sample type filter uses a sample's type value as the row
// index, so each caption must stand at the position of its type. Adding or moving a caption shifts
// the filter rows, check marks and colours with it.
const std::vector<std::string>& SampleTypeCaptions() {
    static const std::vector<std::string> captions{"Unknown", "PosControl", "NegControl", "MeltStd"};
    return captions;
}

// ---- TGroupingAnalysis

Rtl::HRESULT TGroupingAnalysis::QueryInterface(const Rtl::TGUID& iid, void** obj) {
    // The socket list is a separate object, so the request is passed on and the reference is
    // counted on that list, not on the analysis. Other interfaces go the normal way.
    if (iid == AnalysisModel::IAnlsSocketInfoList::IID) return GetSocketInfoList()->QueryInterface(iid, obj);
    return TEMBaseMeltAnalysis::QueryInterface(iid, obj);
}

// Controllers are reference counted and can be held elsewhere after the analysis has gone. Their
// pointer back to it is cleared here, otherwise they would go on asking a destroyed object for
// samples. A slot that was not requested is still null.
TGroupingAnalysis::~TGroupingAnalysis() {
    for (const Intf<AnalysisModel::IAnalysisFilterController>& controller : FFilterControllers)
        if (controller) controller->SetAnalysis(nullptr);
}

// A temperature of -1 means not yet worked out and makes the getters calculate the range on
// demand. smNotSet likewise lets DoSubsetChanged choose a mode. The fields are set directly, so
// nothing is announced or invalidated here.
void TGroupingAnalysis::RestoreDefaults() {
    FStandardMode = smNotSet;
    FMinMeltTemp = -1.0;
    FMaxMeltTemp = -1.0;
    FAlgoOptimizeMeltTemp = true;
}

// The group list is created with the analysis as its owner and exists from here on; AddGroup,
// loading and the group filter use it without checking for null.
void TGroupingAnalysis::Constructed() {
    TEMBaseMeltAnalysis::Constructed();
    FGroups = Rtl::As<IEMList>(intDUDuvModelSvc::ExpModel()->CreateObject("EMList", AsEMRoot(), std::string()));
    RestoreDefaults();
}

// The defaults come last, after the base has cleared its part. Resetting the mode to smNotSet
// means the next subset change picks a mode afresh.
void TGroupingAnalysis::DoClear(bool notify, bool deep) {
    TEMBaseMeltAnalysis::DoClear(notify, deep);
    RestoreDefaults();
}

// An unchanged value returns early, so that existing results are not thrown away for nothing. On a
// real change the calculation is invalidated before the announcement, so listeners already meet
// the analysis in its new state.
void TGroupingAnalysis::SetAlgoOptimizeMeltTemp(bool value) {
    if (value == FAlgoOptimizeMeltTemp) return;
    FAlgoOptimizeMeltTemp = value;
    InvalidateCalculation();
    Announce("AlgoOptimizeTemp");
}

// Follows the same order as SetAlgoOptimizeMeltTemp, and also reports changed information. Loading
// writes the field directly instead, since going through here would invalidate the results being
// loaded.
void TGroupingAnalysis::SetStandardMode(TgrStandardMode value) {
    if (value == FStandardMode) return;
    FStandardMode = value;
    InvalidateCalculation();
    InformationChanged();
    Announce("StandardMode");
}

// Unlike GroupingSampleOf this does not check the index itself, and a sample that is not a
// grouping sample ends in a cast error rather than null.
Intf<IGroupingSample> TGroupingAnalysis::GetGroupingSample(std::int32_t index) {
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    if (!list) throw Rtl::EIntfCastError("Interface not supported: the analysis has no samples");
    return Rtl::As<IGroupingSample>(list->GetSample(index));
}

// Takes the range from the first sample alone, as its first and last temperature, so it relies on
// ascending temperatures and on that sample standing for the rest. Each end is rounded and moved
// one degree inwards: 60.2 to 95.4 gives 61 and 94, and 60.5 gives 61 because the half rounds to
// the even 60. Without samples or temperatures the fields stay as they are and nothing is
// announced.
void TGroupingAnalysis::CalculateMinMaxMeltTemp() {
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    if (CountOf(list.get()) < 1) return;
    Intf<MeltModel::IMeltAnalysisSample> first = GetMeltSample(0);
    if (!first) return;
    const std::vector<double> T = first->GetTemperatures();
    if (T.empty()) return;
    FMinMeltTemp = RoundEven(T.front()) + 1;
    FMaxMeltTemp = RoundEven(T.back()) - 1;
    Announce("MinMaxMeltTemp");
}

// The negated comparison also catches NaN, which a plain test for less than zero would let
// through. While no temperatures are available the result remains -1, and the next call tries
// again.
double TGroupingAnalysis::GetMaxMeltTemp() {
    if (!(FMaxMeltTemp >= 0)) CalculateMinMaxMeltTemp();
    return FMaxMeltTemp;
}

double TGroupingAnalysis::GetMinMeltTemp() {
    if (!(FMinMeltTemp >= 0)) CalculateMinMaxMeltTemp();
    return FMinMeltTemp;
}

// Chooses a standard mode only while none is set, so a mode that was loaded or set by hand
// survives later subset changes. One sample of type mstMeltStd is enough for smUseInternal; if the
// loop finds none, the mode becomes smAutoGroup. Without a subset the choice is put off.
void TGroupingAnalysis::DoSubsetChanged() {
    TEMBaseMeltAnalysis::DoSubsetChanged();
    if (!GetSubset() || FStandardMode != smNotSet) return;
    Intf<AnalysisModel::IAnalysisSampleList> list = GetSampleList();
    for (std::int32_t i = 0; i < CountOf(list.get()); ++i) {
        Intf<IGroupingSample> s = GroupingSampleOf(list.get(), i);
        if (s && s->GetSampleType() == AnalysisModel::mstMeltStd) {
            // The setter changes FStandardMode, which is what the test after the loop looks at to
            // tell whether a melt standard was found.
            SetStandardMode(smUseInternal);
            break;
        }
    }
    if (FStandardMode == smNotSet) SetStandardMode(smAutoGroup);
}

// Only the sample type and the genotype affect the grouping here, and there is nothing to
// invalidate before a calculation has been made. The names must match those the properties report.
void TGroupingAnalysis::DoSamplePropertyChanged(ISampleProperty* property, const std::string& propertyName,
                                                TModificationType type) {
    TEMBaseMeltAnalysis::DoSamplePropertyChanged(property, propertyName, type);
    if (GetCalculated() && (propertyName == "GroupSampleType" || propertyName == "Genotype")) InvalidateCalculation();
}

// The group is created without an owner and then handed to the list. With notify false, several
// groups can be added without a notification for each.
void TGroupingAnalysis::AddGroup(const std::string& name, bool notify) {
    Intf<IEMRoot> group = intDUDuvModelSvc::ExpModel()->CreateObject("GenotypeGroup", nullptr, name);
    FGroups->Add(group.get(), notify);
}

// The order of the calls fixes the order in the list: numbered groups first, then the special
// ones. A count of 2 with all flags set gives 1, 2, Weak Positive, Unknown, Negative; a count of 0
// gives Weak Positive, Positive, Negative. Existing groups are not removed, so calling it twice
// adds the names twice.
void TGroupingAnalysis::CreateDefaultGroups(std::int32_t count, bool weakPositive, bool positiveOrUnknown,
                                            bool negative) {
    for (std::int32_t k = 1; k <= count; ++k) AddGroup(std::to_string(k), false);
    if (weakPositive) AddGroup("Weak Positive", false);
    if (positiveOrUnknown) AddGroup(count == 0 ? "Positive" : "Unknown", false);
    if (negative) AddGroup("Negative", false);
}

// Loaded standard samples know their genotype only as text. This binds each to the analysis's
// group of exactly that name, so the groups have to be in the list before the call. A sample whose
// name matches no group keeps its text and its present binding.
void TGroupingAnalysis::ResolveStandardSamples(std::uint16_t) {
    Intf<AnalysisModel::IStandard> standard = FStandard ? Rtl::Supports<AnalysisModel::IStandard>(FStandard) : nullptr;
    if (!standard) return;
    for (std::int32_t i = 0; i < standard->GetSampleCount(); ++i) {
        Intf<IGroupingStandardSample> sample = FStandard->GetStdSample(i);
        if (Intf<IGroupingGroup> group = GroupNamed(FGroups.get(), sample->GetGenotype())) sample->SetGroup(group.get());
    }
}

// Has to be overridden without calling this version. The null result covers the case where the
// assertion does not stop the call; GetItems then throws.
TGroupingFilterControllerClass TGroupingAnalysis::GetGroupingFilterControllerClass() {
    Rtl::Assert(false,
                "Class " + std::string(ClassName()) +
                    " needs to override GetGroupingFilterControllerClass and not call inherited.",
                UnitName);
    return nullptr;
}

// Creates the two controllers on first request and keeps them: index 0 filters by group, index 1
// by sample type. Later calls return the same object, so check marks and colours set on it last as
// long as the analysis.
Intf<AnalysisModel::IAnalysisFilterController> TGroupingAnalysis::GetItems(std::int32_t index) {
    if (index < 0 || index > 1)
        throw Rtl::ERangeError("Range check error: filter controller " + std::to_string(index) + " of a grouping analysis");
    Intf<AnalysisModel::IAnalysisFilterController>& slot = FFilterControllers[static_cast<std::size_t>(index)];
    if (slot) return slot;
    if (index == 0) {
        TGroupingFilterControllerClass cls = GetGroupingFilterControllerClass();
        Rtl::TObject* made = cls ? cls->Create() : nullptr;
        Intf<AnalysisModel::IGroupingFilterController> groups =
            made ? made->GetInterface<AnalysisModel::IGroupingFilterController>() : nullptr;
        // No interface took a reference to the object in this case, so it must be deleted by hand
        // before throwing. Deleting null, when no class was named, does nothing. The slot stays
        // empty and a later call starts again.
        if (!groups) {
            delete made;
            throw Rtl::EIntfCastError("Interface not supported: " + std::string(ClassName()) +
                                      " names no grouping filter controller class");
        }
        // The filter gets its groups before it is attached to the analysis, so the list is already
        // there when SetAnalysis runs.
        groups->SetGroups(FGroups.get());
        slot = groups;
    } else {
        slot = Intf<AnalysisModel::IAnalysisFilterController>(static_cast<AnalysisModel::IAnalysisFilterController*>(
            Rtl::New<TGroupingSampleTypeFilterController>()));
    }
    slot->SetAnalysis(static_cast<AnalysisModel::IDataAwareAnalysis*>(this));
    return slot;
}

// Built on first use from the sample list of that moment and then kept. QueryInterface comes
// through here too, so both ways lead to the same object.
Intf<AnalysisModel::IAnlsSocketInfoList> TGroupingAnalysis::GetSocketInfoList() {
    if (!FSocketInfoList)
        FSocketInfoList = Intf<AnalysisModel::IAnlsSocketInfoList>(
            static_cast<AnalysisModel::IAnlsSocketInfoList*>(Rtl::New<TGroupingInfoList>(GetSampleList().get())));
    return FSocketInfoList;
}

// The temperature range is not part of the stream, so it is worked out again once the samples have
// been loaded.
void TGroupingAnalysis::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMBaseMeltAnalysis::AfterLoad(reader, owner, version);
    CalculateMinMaxMeltTemp();
}

// The groups are read ahead of the base part, because a grouping sample looks up its group names
// in this list while it loads. With the list still empty, every sample would come back without a
// group. The present field values serve as defaults for entries that the stream lacks.
void TGroupingAnalysis::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // Older streams hold no groups: the derived analyses make their own.
    if (version > GetGroupVersion()) reader->ReadObject(StreamableOf(FGroups.get()).get(), this, "Groups");
    TEMBaseMeltAnalysis::LoadFromStream(reader, owner, version);
    FStandardMode = static_cast<TgrStandardMode>(
        reader->ReadEnum(Rtl::TypeInfo<TgrStandardMode>(), "StandardMode", FStandardMode));
    // Reached when the stream has no usable StandardMode entry: the mode is then taken from the
    // numeric StandardState entry, where 1, for instance, becomes smUseInternal. The default of 3
    // matches no case, so without either entry the mode stays smNotSet and DoSubsetChanged can
    // decide.
    if (FStandardMode == smNotSet) {
        switch (reader->ReadByte("StandardState", 3)) {
        case 0: FStandardMode = smAutoGroup; break;
        case 1: FStandardMode = smUseInternal; break;
        case 2: FStandardMode = smUseExternal; break;
        default: break;
        }
    }
    FAlgoOptimizeMeltTemp = reader->ReadBoolean("AlgoOptimizeTemp", FAlgoOptimizeMeltTemp);
    // The present standard is offered to the reader as the object to fill. A null result drops the
    // standard, while an object of another kind raises a cast error.
    Intf<IQblStreamable> standard = reader->ReadObject(this, "Standard", StreamableOf(FStandard.get()).get());
    FStandard = standard ? Rtl::As<IGroupingStandard>(standard) : nullptr;
}

void TGroupingAnalysis::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMBaseMeltAnalysis::SaveToStream(writer, owner);
    writer->WriteObject(StreamableOf(FGroups.get()).get(), this, "Groups");
    writer->WriteEnum(Rtl::TypeInfo<TgrStandardMode>(), FStandardMode, "StandardMode");
    writer->WriteBoolean(FAlgoOptimizeMeltTemp, "AlgoOptimizeTemp");
    writer->WriteObject(StreamableOf(FStandard.get()).get(), this, "Standard");
}

// ---- TGroupingSample

std::string TGroupingSample::GetSampleTypePropName() {
    Rtl::Assert(false, std::string(ClassName()) + " must override GetsampleTypePropName", UnitName);
    return std::string();
}

// Only a successful lookup is remembered. The property may not be attached yet when it is first
// asked for, so a miss is looked up again on the next call.
Intf<AnalysisModel::IGroupingSampleTypeProperty> TGroupingSample::GetSampleTypeProp() {
    if (!FSampleTypePropLooked) {
        Intf<IProperty> p = GetSampleChannelProperty(GetSampleTypePropName());
        FSampleTypeProp = p ? Rtl::Supports<AnalysisModel::IGroupingSampleTypeProperty>(p) : nullptr;
        FSampleTypePropLooked = FSampleTypeProp != nullptr;
    }
    return FSampleTypeProp;
}

// Works like GetSampleTypeProp, except that an empty property name is allowed and means the sample
// has no genotype property.
Intf<AnalysisModel::IGenotypeSampleProperty> TGroupingSample::GetGenoProp() {
    if (!FGenoPropLooked) {
        const std::string name = GetGenoPropName();
        Intf<IProperty> p = name.empty() ? nullptr : GetSampleChannelProperty(name);
        FGenoProp = p ? Rtl::Supports<AnalysisModel::IGenotypeSampleProperty>(p) : nullptr;
        FGenoPropLooked = FGenoProp != nullptr;
    }
    return FGenoProp;
}

// Both cached properties and their flags have to go together: a flag left set would keep answering
// with the old property, or with null, after new ones are attached.
void TGroupingSample::ClearSampleProperties() {
    TMeltAnalysisSample::ClearSampleProperties();
    FGenoProp = nullptr;
    FSampleTypeProp = nullptr;
    FGenoPropLooked = FSampleTypePropLooked = false;
}

// A sample without the property counts as mstUnknown, so type filters and the search for a melt
// standard need no special case.
AnalysisModel::TGroupingSampleType TGroupingSample::GetSampleType() {
    Intf<AnalysisModel::IGroupingSampleTypeProperty> p = GetSampleTypeProp();
    return p ? p->GetSampleType() : AnalysisModel::mstUnknown;
}

std::string TGroupingSample::GetSampleTypeDesc() {
    Intf<AnalysisModel::IGroupingSampleTypeProperty> p = GetSampleTypeProp();
    Intf<IProperty> property = p ? Rtl::Supports<IProperty>(p) : nullptr;
    return property ? property->GetAsString() : std::string();
}

std::string TGroupingSample::GetGenotype() {
    Intf<AnalysisModel::IGenotypeSampleProperty> p = GetGenoProp();
    return p ? p->GetText() : std::string();
}

// An excluded sample shows no group although it keeps its fields, so including it again brings the
// name back. A manual group wins over the calculated one: calculated 1 and manual 2 gives 2.
// Filters, colours and the summary all go by this name.
std::string TGroupingSample::GetGroupName() {
    if (!GetIsIncluded()) return std::string();
    if (FManualGroup) return NameOf(FManualGroup.get());
    if (FGroup) return NameOf(FGroup.get());
    return std::string();
}

const Rtl::TPropertyTable& TGroupingSample::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TGroupingSample>()
            .ReadOnly("GroupName", [](TGroupingSample& s) { return s.GetGroupName(); })
            .ReadOnly("DisplayGroupName", [](TGroupingSample& s) { return s.GetGroupName(); })
            .ReadOnly("Score", [](TGroupingSample& s) { return s.GetScore(); })
            .ReadOnly("Resolution", [](TGroupingSample& s) { return s.GetResolution(); })
            .Build();
    return table;
}

// A null group is passed to ClearManualGroup, which also takes the mark off. The mark is added
// only where the status is empty, so an existing status is not overlaid. Observers are told last,
// when group and status already agree.
void TGroupingSample::SetManualGroup(IGroupingGroup* group) {
    if (group == FManualGroup.get()) return;
    if (!group) {
        ClearManualGroup();
        return;
    }
    FManualGroup = group;
    if (GetStatus().empty()) AddStatusPrim("*", "Manually edited", false);
    Modified(AsEMRoot(), "ManualGroup", mtUpdate);
}

void TGroupingSample::ClearManualGroup() {
    if (!FManualGroup) return;
    FManualGroup = nullptr;
    ClearStatus();
    Modified(AsEMRoot(), "ManualGroup", mtUpdate);
}

// Drops the manual group along with the calculated results, so a choice made by hand does not
// outlast them. No modification is reported from here.
void TGroupingSample::ClearCalculations() {
    TMeltAnalysisSample::ClearCalculations();
    FGroup = nullptr;
    FManualGroup = nullptr;
    FResolution = 0;
    FScore = 0;
    FIsStandard = false;
}

void TGroupingSample::Assign(Rtl::TPersistent* source) {
    TMeltAnalysisSample::Assign(source);
    if (!source) return;
    if (Intf<IGroupingGroup> group = source->GetInterface<IGroupingGroup>()) FGroup = group;
}

// Names are resolved through the owning analysis, whose groups must already be loaded. With
// another owner, a missing entry or an unknown name, the group is simply null. The manual mark is
// put back if the loaded status is empty.
void TGroupingSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TMeltAnalysisSample::LoadFromStream(reader, owner, version);
    auto* analysis = dynamic_cast<TGroupingAnalysis*>(owner);
    Intf<IEMList> groups = analysis ? analysis->GetGroups() : nullptr;
    FGroup = GroupNamed(groups.get(), reader->ReadString("GroupName", std::string()));
    FManualGroup = GroupNamed(groups.get(), reader->ReadString("ManualGroup", std::string()));
    if (FManualGroup && GetStatus().empty()) AddStatusPrim("*", "Manually edited", false);
    FResolution = reader->ReadDouble("Res", FResolution);
    FScore = reader->ReadDouble("Score", FScore);
    FIsStandard = reader->ReadBoolean("IsStandard", FIsStandard);
}

// Writes the two group fields separately instead of GetGroupName, so an excluded sample keeps its
// group and a manual choice does not hide the calculated one. A null group writes no entry, which
// loads again as null.
void TGroupingSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TMeltAnalysisSample::SaveToStream(writer, owner);
    if (FGroup) writer->WriteString(NameOf(FGroup.get()), "GroupName");
    if (FManualGroup) writer->WriteString(NameOf(FManualGroup.get()), "ManualGroup");
    writer->WriteDouble(FResolution, "Res");
    writer->WriteDouble(FScore, "Score");
    writer->WriteBoolean(FIsStandard, "IsStandard");
}

// The summary holds the effective group name, and ManualGroup is a yes or no here, whereas
// SaveToStream stores the manual group's name under that entry. The export sheet picks up these
// entries by name, so renaming one empties its column.
void TGroupingSample::SaveSummary(TSummaryVerbosity verbosity, IQblStreamWriter* writer) {
    TMeltAnalysisSample::SaveSummary(verbosity, writer);
    writer->WriteString(GetGroupName(), "GroupName");
    writer->WriteDouble(FResolution, "Res");
    writer->WriteDouble(FScore, "Score");
    writer->WriteBoolean(FManualGroup != nullptr, "ManualGroup");
}

// ---- TGroupingStandard

Intf<IGroupingStandardSample> TGroupingStandard::GetStdSample(std::int32_t index) {
    if (index < 0 || index >= GetSampleCount())
        throw Rtl::ERangeError("Range check error: standard sample " + std::to_string(index) + " of " +
                               std::to_string(GetSampleCount()));
    return Rtl::As<IGroupingStandardSample>(GetSampleList()->GetItems(index));
}

// ---- TGroupingStandardSample

TGroupingStandardSample::~TGroupingStandardSample() { Unbind(); }

// Ends the link to the group. The handler is removed only if this sample installed it, and that
// has to happen while FGroup still points to the group. FGenotype is left alone, so the last known
// name remains available. The destructor relies on this, as a group can outlive the sample and
// would otherwise call a destroyed object.
void TGroupingStandardSample::Unbind() {
    if (FHandlerInstalled)
        if (Intf<IEMRoot> old = RootOf(FGroup.get())) old->RemoveModifiedHandler(GroupHandler());
    FHandlerInstalled = false;
    FGroup = nullptr;
}

// The live name of a bound group comes first; the stored text serves an unbound sample or a group
// without a name.
std::string TGroupingStandardSample::GetGenotype() {
    const std::string name = NameOf(FGroup.get());
    return name.empty() ? FGenotype : name;
}

// Copies the name into FGenotype as well, so that it survives a later Unbind, and installs a
// handler to keep the copy up to date when the group is renamed. Passing null only unbinds and
// keeps the old text.
void TGroupingStandardSample::SetGroup(IGroupingGroup* group) {
    if (group == FGroup.get()) return;
    Unbind();
    FGroup = group;
    if (!group) return;
    FGenotype = NameOf(group);
    if (Intf<IEMRoot> root = RootOf(group)) {
        root->AddModifiedHandler(GroupHandler());
        FHandlerInstalled = true;
    }
}

// Refreshes the stored name when the bound group is renamed. Notifications that name another item
// are ignored; one without an item is accepted, as it cannot be told apart.
void TGroupingStandardSample::handleGroupChange(Rtl::TObject*, IEMRoot* item, const std::string& propertyName,
                                                TModificationType) {
    if (!FGroup || propertyName != "name") return;
    Intf<IEMRoot> group = RootOf(FGroup.get());
    if (item && group && item != group.get()) return;
    FGenotype = NameOf(FGroup.get());
}

// Copies the curves from an analysis sample when a standard is made from it, or from another
// standard sample. Either way the old link is undone first, so no handler stays behind on the
// former group.
void TGroupingStandardSample::Assign(Rtl::TPersistent* source) {
    TStandardSample::Assign(source);
    if (auto* sample = dynamic_cast<TGroupingSample*>(source)) {
        FMeltingCurve = sample->GetMeltingCurve();
        FTemperatures = sample->GetTemperatures();
        FDiffCurve = sample->GetDiffMeltingCurves();
        FDiffTemps = sample->GetDiffMeltingTemps();
        Unbind();
        if (Intf<IGroupingGroup> group = sample->GetGroup()) {
            // Bound without a handler: the analysis's group list is the standard's while it is in use.
            FGroup = group;
            // With a group bound, GetGenotype reads the name from the group itself, so no copy is
            // needed to follow a rename.
            FGenotype.clear();
        }
    } else if (auto* other = dynamic_cast<TGroupingStandardSample*>(source)) {
        FMeltingCurve = other->FMeltingCurve;
        FTemperatures = other->FTemperatures;
        FDiffCurve = other->FDiffCurve;
        FDiffTemps = other->FDiffTemps;
        Unbind();
        FGroup = other->FGroup;
        // Takes the effective name rather than the other's field, which may be empty when that
        // sample was itself filled from an analysis sample.
        FGenotype = other->GetGenotype();
    }
}

// Only the genotype text comes from the stream. Any earlier group is let go at the end, because
// GetGenotype would prefer its name to the loaded one; ResolveStandardSamples binds the new one.
void TGroupingStandardSample::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TStandardSample::LoadFromStream(reader, owner, version);
    FMeltingCurve = reader->ReadDoubleArray("MeltCurve", 0);
    FTemperatures = reader->ReadDoubleArray("MeltTemp", 0);
    FDiffCurve = reader->ReadDoubleArray("DiffCurve", 0);
    FDiffTemps = reader->ReadDoubleArray("DiffTemp", 0);
    FGenotype = reader->ReadString("Genotype", FGenotype);
    Unbind();
}

// Writes the effective name, so a renamed group is stored under its current name even where
// FGenotype is empty.
void TGroupingStandardSample::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TStandardSample::SaveToStream(writer, owner);
    writer->WriteDoubleArray(FMeltingCurve, "MeltCurve");
    writer->WriteDoubleArray(FTemperatures, "MeltTemp");
    writer->WriteDoubleArray(FDiffCurve, "DiffCurve");
    writer->WriteDoubleArray(FDiffTemps, "DiffTemp");
    writer->WriteString(GetGenotype(), "Genotype");
}

// ---- Channel properties

void TGroupingChannelSampleTypeProperty::Constructed() {
    TGroupingSampleTypeProperty::Constructed();
    FChannelObject.Create(nullptr);
}

// The base part is read first and the channel after it, the same order as in SaveToStream.
void TGroupingChannelSampleTypeProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner,
                                                        std::uint16_t version) {
    TGroupingSampleTypeProperty::LoadFromStream(reader, owner, version);
    FChannelObject.Load(reader, this);
}

void TGroupingChannelSampleTypeProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TGroupingSampleTypeProperty::SaveToStream(writer, owner);
    FChannelObject.Save(writer, this);
}

// Handles its channel in the same way as the sample type property: created empty here, then loaded
// and saved after the base part.
void TGenotypeChannelSampleProperty::Constructed() {
    TGenotypeSampleProperty::Constructed();
    FChannelObject.Create(nullptr);
}

void TGenotypeChannelSampleProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner,
                                                    std::uint16_t version) {
    TGenotypeSampleProperty::LoadFromStream(reader, owner, version);
    FChannelObject.Load(reader, this);
}

void TGenotypeChannelSampleProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TGenotypeSampleProperty::SaveToStream(writer, owner);
    FChannelObject.Save(writer, this);
}

// ---- Importers

bool TGroupingSEGenotypeImporter::ShowReplicateError(const std::string& value, IProperty* property) {
    if (!TChannelPropertyImporter::ShowReplicateError(value, property)) return false;
    Intf<AnalysisModel::IGenotypeSampleProperty> genotype =
        property ? Rtl::Supports<AnalysisModel::IGenotypeSampleProperty>(property) : nullptr;
    return !genotype || genotype->GetText() != value;
}

// ---- Filter controllers

namespace {
// Shared by both controllers. A controller detached by the analysis's destructor has a null
// pointer and so gets no sample.
Intf<IGroupingSample> ControllerSample(Rtl::IInterface* analysis, std::int32_t index) {
    Intf<AnalysisModel::ISampleAnalysis> a = analysis ? Rtl::Supports<AnalysisModel::ISampleAnalysis>(analysis) : nullptr;
    return a ? GroupingSampleOf(a->GetSampleList().get(), index) : nullptr;
}
} // namespace

Intf<IGroupingSample> TGroupingAnlsFilterController::GroupingSample(std::int32_t index) {
    return ControllerSample(FAnalysis, index);
}

// Finds the row whose caption equals the sample's group name and takes the colour at the same
// index. It returns false, leaving color untouched, when there is no sample, no matching caption
// or no colour for that row.
bool TGroupingAnlsFilterController::GroupColor(std::int32_t index, std::int32_t& color) {
    Intf<IGroupingSample> s = GroupingSample(index);
    const std::int32_t row = s ? GetCaptions()->IndexOf(s->GetGroupName()) : -1;
    if (row < 0) return false;
    const std::vector<std::int32_t> colors = GetColors();
    if (row >= static_cast<std::int32_t>(colors.size())) return false;
    color = colors[static_cast<std::size_t>(row)];
    return true;
}

std::int32_t TGroupingAnlsFilterController::GroupingSampleColor(std::int32_t index, std::int32_t defaultColor) {
    std::int32_t color = defaultColor;
    return GroupColor(index, color) ? color : defaultColor;
}

// Group colours apply only while the analysis is calculated; before that, or for a sample without
// a group colour, the inherited colour is used.
std::int32_t TGroupingAnlsFilterController::GetSampleColor(std::int32_t index) {
    // The default colour is worked out only for a sample without a group colour: a plate's colours then ask the
    // calculation state and the sample once each.
    Intf<AnalysisModel::IDataAwareAnalysis> analysis = GetAnalysis();
    std::int32_t color = 0;
    if (analysis && analysis->GetCalculated() && GroupColor(index, color)) return color;
    return TGroupingFilterController::GetSampleColor(index);
}

// The inherited test must pass first. Then the row's caption has to equal the effective group
// name, so an excluded sample, whose name is empty, matches no named row.
bool TGroupingAnlsFilterController::FilterIncludesSamplePrim(std::int32_t row, std::int32_t position) {
    if (!TGroupingFilterController::FilterIncludesSamplePrim(row, position)) return false;
    Intf<AnalysisModel::IAnalysisSample> a = AnalysisSampleAtPosition(position);
    Intf<IGroupingSample> s = a ? Rtl::Supports<IGroupingSample>(a) : nullptr;
    Rtl::TStrings* captions = GetCaptions();
    return s && row >= 0 && row < captions->Count() && s->GetGroupName() == captions->Get(row);
}

void TGroupingSampleTypeFilterController::AfterConstruction() {
    TBaseFilterController::AfterConstruction();
    updateFilters();
}

// Starts with every type checked, one mark for each caption. The captions are replaced within one
// update, so observers do not see the half-filled list.
void TGroupingSampleTypeFilterController::updateFilters() {
    // The colours follow the captions: the base gives the four rows its default colours.
    SetCheckedValues(std::vector<bool>(SampleTypeCaptions().size(), true));
    Rtl::TStrings* captions = GetCaptions();
    captions->BeginUpdate();
    try {
        captions->Clear();
        for (const std::string& caption : SampleTypeCaptions()) captions->Add(caption);
    } catch (...) {
        captions->EndUpdate();
        throw;
    }
    captions->EndUpdate();
}

Intf<IGroupingSample> TGroupingSampleTypeFilterController::GroupSample(std::int32_t index) {
    return ControllerSample(FAnalysis, index);
}

// The type value is the index into the colours, as the rows stand in type order. The cast to an
// unsigned type turns a negative value into a huge one, so the single comparison covers both ends.
std::int32_t TGroupingSampleTypeFilterController::GetSampleColor(std::int32_t index) {
    Intf<IGroupingSample> s = GroupSample(index);
    if (!s) return TBaseFilterController::GetSampleColor(index);
    const std::vector<std::int32_t> colors = GetColors();
    const auto type = static_cast<std::size_t>(s->GetSampleType());
    return type < colors.size() ? colors[type] : TBaseFilterController::GetSampleColor(index);
}

// The row number is compared directly with the type value, which depends on the order in
// SampleTypeCaptions.
bool TGroupingSampleTypeFilterController::FilterIncludesSamplePrim(std::int32_t row, std::int32_t position) {
    if (!TBaseFilterController::FilterIncludesSamplePrim(row, position)) return false;
    Intf<AnalysisModel::IAnalysisSample> a = AnalysisSampleAtPosition(position);
    Intf<IGroupingSample> s = a ? Rtl::Supports<IGroupingSample>(a) : nullptr;
    return s && static_cast<std::int32_t>(s->GetSampleType()) == row;
}

// Can only narrow the inherited answer: a sample that is already unselected stays so. For a
// grouping sample the check mark of its type decides, and a type without a mark counts as
// unselected. If no grouping sample can be found, the inherited answer stands.
bool TGroupingSampleTypeFilterController::IsSampleSelected(IEMSample* sample) {
    const bool selected = TBaseFilterController::IsSampleSelected(sample);
    if (!sample || !selected) return selected;
    // Callers hand in experiment samples as well: those stand for the analysis sample at their position.
    Intf<IGroupingSample> s = Rtl::Supports<IGroupingSample>(sample);
    if (!s) {
        Intf<AnalysisModel::IAnalysisSample> a = AnalysisSampleAtPosition(sample->GetPosition());
        s = a ? Rtl::Supports<IGroupingSample>(a) : nullptr;
    }
    if (!s) return selected;
    const std::vector<bool> checked = GetCheckedValues();
    const auto type = static_cast<std::size_t>(s->GetSampleType());
    return type < checked.size() && checked[type];
}

// ---- Socket information

TGroupingInfo::TGroupingInfo(AnalysisModel::IAnalysisSample* sample, AnalysisModel::IAnalysisFilterController* controller)
    : TAnalysisInfo(sample, controller), FSample(sample ? Rtl::Supports<IGroupingSample>(sample) : nullptr) {}

// Items 0 to 2 are the sample name, the effective group and the sample type text. A sample that is
// not a grouping sample has no items, so any index throws for it.
Intf<ISocketInfoItem> TGroupingInfo::GetSocketItems(std::int32_t index) {
    static const char* const names[] = {"Sample name", "Group", "Sample type"};
    if (!FSample || index < 0 || index > 2)
        throw Rtl::ERangeError("Range check error: socket item " + std::to_string(index) + " of a grouping sample");
    const std::string value = index == 0   ? FSample->GetName()
                              : index == 1 ? FSample->GetGroupName()
                                           : FSample->GetSampleTypeDesc();
    return Intf<ISocketInfoItem>(static_cast<ISocketInfoItem*>(Rtl::New<AnalysisModel::TAnalysisInfoItem>(
        names[index], value, calcColor(index, FSample->GetPosition()))));
}

// ---- The text export's data rows

std::string GroupingAnalysisXSL(const std::string& rootName) {
    // A piece that is white space only must be an xsl:text: the transform drops white-space-only text of the
    // sheet's own elements, which would join the fields around a bare tab and the rows at their line feed.
    auto text = [](const std::string& content) {
        // Compares whole pieces only, so a new piece made of other white space, such as two tabs,
        // has to be added here. Mixed pieces can use a plain text element, since text output
        // writes an element's content without its tags.
        const bool blank = content == "&#9;" || content == "&#10;";
        return std::string("\t\t\t") + (blank ? "<xsl:text>" : "<text>") + content + (blank ? "</xsl:text>" : "</text>");
    };
    auto value = [](const char* name) { return std::string("\t\t\t<xsl:value-of select=\"prop[@name = '") + name + "']\"/>"; };
    // Builds one row for each sample: analysis name, IsIncluded, Position, sample name, GroupName,
    // Res, Score, ManualGroup, WarnCodes, WarnDesc and Call. Names and descriptions stand in
    // quotes, the other fields bare. A quote opened at the end of one piece is closed at the start
    // of the next, so pieces cannot be moved singly. A sample named A1 at position 5 gives 5, a
    // tab and "A1".
    std::string s = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                    "\t<xsl:output method=\"text\" />\t<xsl:template match=\"/\">\t\t<xsl:for-each select=\"/";
    // The root name goes into both the loop path and the path of the analysis name, and must equal
    // the root element of the summary document, or no rows are selected.
    s += rootName + "/analysis/AnalysisSamples/AnalysisSample\">";
    s += text("\"");
    s += "\t\t\t<xsl:value-of select=\"/" + rootName + "/analysis/prop[@name = 'name']\"/>";
    s += text("\"&#9;") + value("IsIncluded") + text("&#9;") + value("Position") + text("&#9;\"") + value("name");
    s += text("\"&#9;\"") + value("GroupName") + text("\"&#9;") + value("Res") + text("&#9;") + value("Score");
    s += text("&#9;") + value("ManualGroup") + text("&#9;\"") + value("WarnCodes") + text("\"&#9;\"") + value("WarnDesc");
    s += text("\"&#9;") + value("Call") + text("&#10;");
    s += "\t\t</xsl:for-each>\t</xsl:template></xsl:stylesheet>";
    return s;
}

// ---- Registration while the package is loaded

namespace {
// These objects register their classes while they are constructed at load time, so that classes
// can be created by the framework without being named elsewhere. A new streamable class or filter
// needs its own line here.
const Rtl::TClassRegistrar RegisterGroupingSample(TGroupingSample::StaticClass());
const Rtl::TClassRegistrar RegisterGroupingStandard(TGroupingStandard::StaticClass());
const Rtl::TClassRegistrar RegisterGroupingStandardSample(TGroupingStandardSample::StaticClass());
const Rtl::TClassRegistrar RegisterTypeProperty(TGroupingChannelSampleTypeProperty::StaticClass());
const Rtl::TClassRegistrar RegisterGenotypeProperty(TGenotypeChannelSampleProperty::StaticClass());
const Rtl::TClassRegistrar RegisterTypeImporter(TGroupingSESampleTypeImporter::StaticClass());
const Rtl::TClassRegistrar RegisterGenotypeImporter(TGroupingSEGenotypeImporter::StaticClass());
const Rtl::TClassRegistrar RegisterGroupFilter(TGroupingAnlsFilterController::StaticClass());
const Rtl::TClassRegistrar RegisterTypeFilter(TGroupingSampleTypeFilterController::StaticClass());
// Unregistered in reverse: "GenotypeSample", "GenotypeGroup", "GroupChannelTypeProp", "ChannelGenotype". The
// framework's group class is registered once more here (the registry counts), so that taking it away at
// unloading leaves the framework's own registration in place.
const BaseModel::TModelClassIdsRegistrar GroupingClassIds({
    {"ChannelGenotype", "Channel genotpying property", "Other", &TGenotypeChannelSampleProperty::StaticClass()},
    {"GroupChannelTypeProp", "Grouping channel sample type", "Other", &TGroupingChannelSampleTypeProperty::StaticClass()},
    {"GenotypeGroup", "Grouping Group", "Other", &AnalysisModel::TGroupingGroup::StaticClass()},
    {"GenotypeSample", "Grouping Sample", "Other", &TGroupingSample::StaticClass()},
});
} // namespace

} // namespace GroupingModel
