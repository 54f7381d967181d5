/*
 * Supplies the sample properties and the group filter shared by the grouping analyses, and
 * registers their classes. A change of a sample's type reaches the genotype property through
 * PropertyChanged, which locks or unlocks the genotype. The filter controller listens to its group
 * list and rebuilds captions and check marks when groups come, go or are renamed. Registration
 * happens both through static registrars and through RegisterCommonClasses, which
 * UnregisterCommonClasses takes back.
 */
#include "analysis/framework/impGrouping.h"

#include "foundation/framework/system/intSchema.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/TypInfo.h"

#include <array>

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace AnalysisModel {

namespace {
// Read in both directions, from text to value and from value to text. It stands above the
// registrars at the end of the file because objects in one source file are initialised in order of
// definition.
const std::array<Rtl::TIdentMapEntry, 4> SampleTypeTexts{{
    {mstUnknown, "Unknown"},
    {mstPosControl, "Positive Control"},
    {mstNegControl, "Negative Control"},
    {mstMeltStd, "Melting Standard"},
}};

Intf<IEMRoot> RootOf(Rtl::IInterface* x) { return x ? Rtl::Supports<IEMRoot>(x) : nullptr; }
} // namespace

// ---- Property types and properties

void TGroupingSampleTypeNoPosPropertyType::InitProperties(Rtl::TStringList* descriptions, std::vector<std::int32_t>& colors) {
    // The inherited call fills both lists, so it has to come before the search for the entry to
    // remove.
    TGroupingSampleTypePropertyType::InitProperties(descriptions, colors);
    for (std::int32_t i = 0; i < descriptions->Count(); ++i) {
        // The object slot holds the enum value itself, cast to a pointer, and is never
        // dereferenced here.
        if (reinterpret_cast<std::intptr_t>(descriptions->Objects(i)) != mstPosControl) continue;
        descriptions->Delete(i);
        // Descriptions and colors are matched by index, so the same index leaves both: after
        // removing entry 1, the former entry 2 is at 1 in each. The check covers a color list that
        // is shorter.
        if (i < static_cast<std::int32_t>(colors.size())) colors.erase(colors.begin() + i);
        return;
    }
}

void TGroupingSampleTypeProperty::ApplyDefault() {
    TEnumSampleProperty::ApplyDefault();
    SetSampleType(mstUnknown);
}

void TGenotypeSampleProperty::SetReadOnly(bool value) {
    // Setting the present value again sends no notification.
    if (value == FGenotypeReadOnly) return;
    FGenotypeReadOnly = value;
    Modified(AsEMRoot(), "ReadOnly", mtUpdate);
}

void TGenotypeSampleProperty::ApplyDefault() {
    TTextProperty::ApplyDefault();
    // Fits the default sample type, mstUnknown, for which PropertyChanged locks the genotype as
    // well.
    SetReadOnly(true);
}

void TGenotypeSampleProperty::Assign(Rtl::TPersistent* source) {
    TTextProperty::Assign(source);
    // Copies the flag directly, without the notification SetReadOnly would send. A source of
    // another class leaves the flag as it is.
    if (auto* other = dynamic_cast<TGenotypeSampleProperty*>(source)) FGenotypeReadOnly = other->FGenotypeReadOnly;
}

void TGenotypeSampleProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TTextProperty::LoadFromStream(reader, owner, version);
    FGenotypeReadOnly = reader->ReadBoolean("ReadOnly", FGenotypeReadOnly);
}

void TGenotypeSampleProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TTextProperty::SaveToStream(writer, owner);
    writer->WriteBoolean(FGenotypeReadOnly, "ReadOnly");
}

// Reacts only if the changed property is a grouping sample type at the same position and of the
// same analysis class; other changes end in one of the early returns after the inherited handling.
void TGenotypeSampleProperty::PropertyChanged(ISampleInfo* info, IProperty* changed, bool isReplicate) {
    TTextProperty::PropertyChanged(info, changed, isReplicate);
    Intf<ISampleProperty> other = changed ? Rtl::Supports<ISampleProperty>(changed) : nullptr;
    if (!other || other->GetPosition() != GetPosition()) return;
    Intf<IGroupingSampleTypeProperty> sampleType = Rtl::Supports<IGroupingSampleTypeProperty>(changed);
    if (!sampleType) return;
    Intf<ISamplePropertyType> theirs = other->GetSamplePropertyType();
    Intf<ISamplePropertyType> mine = GetSamplePropertyType();
    // A genotype follows only the sample type of its own analysis.
    if (!theirs || !mine || theirs->GetAnalysisClass() != mine->GetAnalysisClass()) return;
    // A genotype can be edited only for positive controls and melting standards. Changing a sample
    // from mstUnknown to mstPosControl unlocks it, and changing back locks it again. A value
    // outside these four leaves the flag alone.
    switch (sampleType->GetSampleType()) {
    case mstUnknown:
    case mstNegControl:
        SetReadOnly(true);
        break;
    case mstPosControl:
    case mstMeltStd:
        SetReadOnly(false);
        break;
    }
}

// ---- TGroupingFilterController

TGroupingFilterController::~TGroupingFilterController() {
    // The list may outlive the controller, so the handler is removed lest the list call a
    // destroyed object.
    if (Intf<IEMRoot> root = RootOf(FGroups.get())) root->RemoveModifiedHandler(GroupHandler());
}

void TGroupingFilterController::SetGroups(IEMList* groups) {
    if (groups == FGroups.get()) return;
    // Must come before the assignment, since it takes the handler off the list FGroups still
    // refers to. GroupsChanged then adds it to the new one.
    GroupsChanging();
    FGroups = groups;
    GroupsChanged();
    updateUniqueGenotypes();
}

void TGroupingFilterController::GroupsChanging() {
    if (Intf<IEMRoot> root = RootOf(FGroups.get())) root->RemoveModifiedHandler(GroupHandler());
}

void TGroupingFilterController::GroupsChanged() {
    if (Intf<IEMRoot> root = RootOf(FGroups.get())) root->AddModifiedHandler(GroupHandler());
    updateUniqueGenotypes();
}

void TGroupingFilterController::AnalysisChanged() {
    TBaseFilterController::AnalysisChanged();
    updateUniqueGenotypes();
}

// Rebuilds captions and check marks from the groups, one of each per index. All groups end up
// checked, so an earlier choice is lost with every call; without a list both become empty.
void TGroupingFilterController::updateUniqueGenotypes() {
    const std::int32_t n = FGroups ? FGroups->GetCount() : 0;
    SetCheckedValues(std::vector<bool>(static_cast<std::size_t>(n), true));
    Rtl::TStrings* captions = GetCaptions();
    captions->BeginUpdate();
    try {
        captions->Clear();
        for (std::int32_t i = 0; i < n; ++i) {
            Intf<IEMRoot> item = FGroups->GetItems(i);
            Intf<IEMNamedObject> group = item ? Rtl::Supports<IEMNamedObject>(item) : nullptr;
            // An item without a name still gets an empty caption, as skipping it would shift the
            // later captions against their check marks.
            captions->Add(group ? group->GetName() : std::string());
        }
    } catch (...) {
        // Ends the update on failure too, so the captions do not stay locked.
        captions->EndUpdate();
        throw;
    }
    captions->EndUpdate();
}

void TGroupingFilterController::handleGroupChanges(Rtl::TObject* sender, IEMRoot* item, const std::string& propertyName,
                                                   TModificationType type) {
    Intf<IEMRoot> list = RootOf(FGroups.get());
    if (!list) return;
    // The list announces its own changes with itself as the sender and the inserted or deleted group as the item.
    const bool fromList = item == list.get() || sender == list->GetObject();
    // Only changes that can alter which groups exist count here. Other list events fall through to
    // the rename test, which excludes the list itself.
    if (fromList && (type == mtInsert || type == mtDeleted || type == mtClear || type == mtTemplateApplied ||
                     type == mtRefresh)) {
        updateUniqueGenotypes();
        return;
    }
    // A renamed group needs a new caption. Other properties of a group are ignored, which also
    // spares the check marks a reset.
    if (item && item != list.get() && Rtl::Supports<IGroupingGroup>(item) && propertyName == "name")
        updateUniqueGenotypes();
}

// ---- Registration

void RegisterCommonClasses() {
    // The converters capture nothing and read the static table, so they stay valid after this
    // function returns.
    Rtl::RegisterIntegerConsts(
        Rtl::TypeInfo<TGroupingSampleType>(),
        [](std::string_view ident, std::int64_t& value) {
            return Rtl::IdentToInt(ident, value, SampleTypeTexts.data(), SampleTypeTexts.size());
        },
        [](std::int64_t value, std::string& ident) {
            return Rtl::IntToIdent(value, ident, SampleTypeTexts.data(), SampleTypeTexts.size());
        });
    Intf<ISchemaRegistry> registry = SchemaRegistry();
    // The names and classes here repeat those in GroupingClassIds below, and
    // UnregisterCommonClasses lists the names once more; a new class belongs in all three places.
    registry->RegisterObjectClass("GenotypeGroup", "Grouping Group", &TGroupingGroup::StaticClass(), "Other", false, "");
    registry->RegisterObjectClass("GroupSampleTypePropertyType", "Grouping Sample type Property Type",
                                  &TGroupingSampleTypePropertyType::StaticClass(), "Other", false, "");
    registry->RegisterObjectClass("GroupSampleTypePropertyTypeNoPos", "Grouping Sample Type Property Type without Pos Control",
                                  &TGroupingSampleTypeNoPosPropertyType::StaticClass(), "Other", false, "");
    registry->RegisterObjectClass("GroupingSample", "Grouping Sample Type Property",
                                  &TGroupingSampleTypeProperty::StaticClass(), "Other", false, "");
    registry->RegisterObjectClass("Genotype", "GenotypingProperty", &TGenotypeSampleProperty::StaticClass(), "Other",
                                  false, "");
}

void UnregisterCommonClasses() {
    // The class names are taken back only if a registry still exists; the text conversion is
    // unregistered in either case.
    if (Intf<ISchemaRegistry> registry = SchemaRegistry())
        for (const char* name : {"GenotypeGroup", "GroupingSample", "Genotype", "GroupSampleTypePropertyType",
                                 "GroupSampleTypePropertyTypeNoPos"})
            registry->UnregisterObjectClass(name);
    Rtl::UnregisterIntegerConsts(Rtl::TypeInfo<TGroupingSampleType>());
}

namespace {
// These objects do their work in their constructors during static initialisation, without a call
// from elsewhere.
const Rtl::TClassRegistrar RegisterGroupingGroup(TGroupingGroup::StaticClass());
const Rtl::TClassRegistrar RegisterGroupingType(TGroupingSampleTypePropertyType::StaticClass());
const Rtl::TClassRegistrar RegisterGroupingTypeNoPos(TGroupingSampleTypeNoPosPropertyType::StaticClass());
const Rtl::TClassRegistrar RegisterGroupingSample(TGroupingSampleTypeProperty::StaticClass());
const Rtl::TClassRegistrar RegisterGenotype(TGenotypeSampleProperty::StaticClass());
const Rtl::TClassRegistrar RegisterGroupingFilter(TGroupingFilterController::StaticClass());
// What the package files when it is loaded; the grouping services register the same again (counted).
const Rtl::TIntegerConstsRegistrar SampleTypeTextsRegistrar(
    Rtl::TypeInfo<TGroupingSampleType>(),
    [](std::string_view ident, std::int64_t& value) {
        return Rtl::IdentToInt(ident, value, SampleTypeTexts.data(), SampleTypeTexts.size());
    },
    [](std::int64_t value, std::string& ident) {
        return Rtl::IntToIdent(value, ident, SampleTypeTexts.data(), SampleTypeTexts.size());
    });
// Files the same five classes as RegisterCommonClasses, but with the category ahead of the class
// reference in each entry.
const BaseModel::TModelClassIdsRegistrar GroupingClassIds({
    {"GenotypeGroup", "Grouping Group", "Other", &TGroupingGroup::StaticClass()},
    {"GroupSampleTypePropertyType", "Grouping Sample type Property Type", "Other",
     &TGroupingSampleTypePropertyType::StaticClass()},
    {"GroupSampleTypePropertyTypeNoPos", "Grouping Sample Type Property Type without Pos Control", "Other",
     &TGroupingSampleTypeNoPosPropertyType::StaticClass()},
    {"GroupingSample", "Grouping Sample Type Property", "Other", &TGroupingSampleTypeProperty::StaticClass()},
    {"Genotype", "GenotypingProperty", "Other", &TGenotypeSampleProperty::StaticClass()},
});
} // namespace

} // namespace AnalysisModel
