// Sections, subsections, their lists, the selection summary and the report settings property.

#include "ui/reports/impZDReport.h"

#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace BaseViews {

using namespace BaseModel;
using namespace BaseRuntime;
using Rtl::Intf;

namespace impZDReport {
// The class ids are those registered at the end of this file and with the report class. The owner
// may be null, as it is for the report's summary.
Intf<IEMRoot> CreateReportObject(const std::string& classId, IEMRoot* owner, const std::string& name) {
    return intDUDuvModelSvc::ExpModel()->CreateObject(classId, owner, name);
}
} // namespace impZDReport

namespace {

Intf<IEMRoot> ReportSectionsRootOf(Rtl::IInterface* object) { return Rtl::Supports<IEMRoot>(object); }

// The stored object of one object-valued key, read into the list the container already holds.
void ReadList(IQblStreamReader* reader, IEMSubSectionList* list, Rtl::TObject* owner, const std::string& key) {
    if (Intf<IQblStreamable> s = Rtl::Supports<IQblStreamable>(list)) reader->ReadObject(s.get(), owner, key);
}

} // namespace

// ---- TSubSectionContainer

void TSubSectionContainer::Constructed() {
    // TSubSectionList is not among the model class ids registered below, so it is created through
    // its class and not through CreateReportObject.
    FSubSections = Rtl::Supports<IEMSubSectionList>(
        intDUDuvModelSvc::ExpModel()->CreateObject(&TSubSectionList::StaticClass(), AsEMRoot(), std::string()));
    TEMNamedObject::Constructed();
}

void TSubSectionContainer::BeforeDestruction() {
    FSubSections = nullptr;
    TEMNamedObject::BeforeDestruction();
}

// Streams below this version keep the selection and the subsections under key names of the
// concrete class, which the next two methods supply. From this version on the common keys are
// used.
std::uint16_t TSubSectionContainer::GetMergedVersion() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must override GetMergedVersion");
}

std::string TSubSectionContainer::GetSelectedPropertyName() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must override GetSelectedPropertyName");
}

std::string TSubSectionContainer::GetSubSectionPropertyName() {
    throw Rtl::EAssertionFailed(std::string(ClassName()) + " must override GetSubSectionPropertName");
}

// The vector holds its own references, so a loop over it is not upset when a change handler alters
// the list.
std::vector<Intf<IEMSubSection>> TSubSectionContainer::SubSectionVector() {
    std::vector<Intf<IEMSubSection>> result;
    if (!FSubSections) return result;
    for (std::int32_t i = 0; i < FSubSections->GetCount(); ++i) result.push_back(FSubSections->GetSubSection(i));
    return result;
}

void TSubSectionContainer::SetSelectedPrim(bool value) {
    // An unchanged value ends here, without a notice and without touching the children, even if
    // some of them differ.
    if (value == FSelected) return;
    FSelected = value;
    Modified(AsEMRoot(), "Selected", mtUpdate);
    // A selection set directly goes to all children, the user-selectable ones included. Those that
    // differ pass it on to their own children in turn.
    ChangeSelected(value, true);
}

void TSubSectionContainer::ChangeSelected(bool value, bool all) {
    // The flag is set before the children change. Their notices then find the container already
    // selected, and DoModified does not start the same work again.
    FSelected = value;
    DoSelectionChanged();
    for (const Intf<IEMSubSection>& child : SubSectionVector()) {
        // With all false only the fixed children follow; the ones the user can choose keep their
        // state.
        if (!all && child->GetUserSelectable()) continue;
        child->SetSelected(value);
    }
}

void TSubSectionContainer::DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) {
    TEMNamedObject::DoModified(target, propertyName, type);
    // Only a child that becomes selected acts on its container, and only while that is unselected;
    // deselecting a child does not deselect the container.
    if (FSelected || propertyName != "Selected" || !target || target == AsEMRoot()) return;
    Intf<IEMSubSection> sub = Rtl::Supports<IEMSubSection>(target);
    // Example: an unselected container has the fixed child F and the user-selectable U1 and U2.
    // Selecting U1 selects the container and F, while U2 stays unselected.
    if (sub && sub->GetSelected()) ChangeSelected(true, false);
}

void TSubSectionContainer::DoClear(bool notify, bool deep) {
    TEMNamedObject::DoClear(notify, deep);
    FDescription.clear();
    // The list is emptied but not replaced, so references to it stay valid.
    if (Intf<IEMRoot> list = ReportSectionsRootOf(FSubSections.get())) list->Clear(notify, deep);
}

void TSubSectionContainer::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMNamedObject::LoadFromStream(reader, owner, version);
    // The version decides only the key names of the selection and the list. The description has
    // the same key in both layouts.
    const bool old = version < GetMergedVersion();
    FSelected = reader->ReadBoolean(old ? GetSelectedPropertyName() : "Selected", FSelected);
    ReadList(reader, FSubSections.get(), this, old ? GetSubSectionPropertyName() : "SubSectionList");
    FDescription = reader->ReadString("SectionDesc", FDescription);
}

void TSubSectionContainer::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMNamedObject::SaveToStream(writer, owner);
    // Saving uses the common keys only, so an old stream that is loaded and saved again moves to
    // the new layout.
    writer->WriteBoolean(FSelected, "Selected");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FSubSections).get(), this, "SubSectionList");
    writer->WriteString(FDescription, "SectionDesc");
}

// ---- TSection

void TSection::BeforeDestruction() {
    FSubSections = nullptr;
    TSubSectionContainer::BeforeDestruction();
}

void TSection::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSubSectionContainer::LoadFromStream(reader, owner, version);
    FSectionClassName = reader->ReadString("SectionClassName", FSectionClassName);
}

void TSection::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSubSectionContainer::SaveToStream(writer, owner);
    writer->WriteString(FSectionClassName, "SectionClassName");
}

namespace {
// Fixed subsections of a selected container are selected; selected user-selectable ones are walked on.
void FixSelection(IEMSubSectionList* list) {
    if (!list) return;
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
        Intf<IEMSubSection> sub = list->GetSubSection(i);
        if (!sub->GetUserSelectable()) {
            if (!sub->GetSelected()) sub->SetSelected(true);
        } else if (sub->GetSelected()) {
            // Unselected user-selectable subsections are not entered, so whatever is selected
            // below them stays as loaded.
            FixSelection(sub->GetSubSectionList().get());
        }
    }
}
} // namespace

void TSection::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSubSectionContainer::AfterLoad(reader, owner, version);
    // In version 1 the state of the section follows from its subsections: one selected subsection
    // is enough to select it.
    if (version == 1)
        for (const Intf<IEMSubSection>& sub : SubSectionVector())
            if (sub->GetSelected()) FSelected = true;
    // This must come after the version 1 step, which may just have selected the section.
    if (FSelected) FixSelection(FSubSections.get());
}

namespace {
void MergeSources(IEMSubSectionList* oldList, IEMSubSectionList* newList) {
    if (!oldList || !newList) return;
    for (std::int32_t i = 0; i < oldList->GetCount(); ++i) {
        Intf<IEMSubSection> o = oldList->GetSubSection(i);
        for (std::int32_t j = 0; j < newList->GetCount(); ++j) {
            Intf<IEMSubSection> n = newList->GetSubSection(j);
            if (n->GetReportName() != o->GetReportName() || n->GetName() != o->GetName()) continue;
            // A tag of 0 on the new side matches any old tag; other tags must be equal. So new 0
            // accepts old 4, but new 3 does not.
            if (n->GetTag() != 0 && n->GetTag() != o->GetTag()) continue;
            // Both subsections then refer to the same source object; nothing is copied.
            n->SetObjectSource(o->GetObjectSource().get());
            MergeSources(o->GetSubSectionList().get(), n->GetSubSectionList().get());
            // Each old subsection serves only the first new one that matches it.
            break;
        }
    }
}
} // namespace

// TSubSection does not write its object source to the stream, so a section copied through XML
// comes without sources. They are taken here from the section it replaces. Subsections without a
// match keep what they have.
void TSection::MergeAfterTemplate(IEMSection* oldSection) {
    if (!oldSection) return;
    MergeSources(oldSection->GetSubSectionList().get(), FSubSections.get());
}

// ---- TSubSection

void TSubSection::BeforeDestruction() {
    FObjectSource = nullptr;
    FParent = nullptr;
    TSubSectionContainer::BeforeDestruction();
}

void TSubSection::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TSubSectionContainer::LoadFromStream(reader, owner, version);
    FSubSectionClassName = reader->ReadString("SubSectionClass", FSubSectionClassName);
    FReportName = reader->ReadString("SubSectionReport", FReportName);
    // The container has already read a selection, for old streams under the class's own key. The
    // common key is read once more here, with that value as the fallback.
    FSelected = reader->ReadBoolean("Selected", FSelected);
    FUserSelectable = reader->ReadBoolean("SubSectionUserSelectable", FUserSelectable);
    FTag = reader->ReadInteger("SubSectionTag", FTag);
}

void TSubSection::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TSubSectionContainer::SaveToStream(writer, owner);
    writer->WriteString(FSubSectionClassName, "SubSectionClass");
    writer->WriteString(FReportName, "SubSectionReport");
    writer->WriteBoolean(FSelected, "Selected");
    writer->WriteBoolean(FUserSelectable, "SubSectionUserSelectable");
    writer->WriteInteger(FTag, "SubSectionTag");
}

// ---- Lists

Intf<IEMSection> TSectionList::GetSection(std::int32_t index) { return Rtl::Supports<IEMSection>(GetItems(index)); }

std::int32_t TSectionList::AddSection(IEMSection* section) {
    return Add(ReportSectionsRootOf(section).get());
}

std::vector<Intf<IEMSection>> TSectionList::Sections() {
    std::vector<Intf<IEMSection>> result;
    for (std::int32_t i = 0; i < GetCount(); ++i) result.push_back(GetSection(i));
    return result;
}

Intf<IEMSubSection> TSubSectionList::GetSubSection(std::int32_t index) {
    return Rtl::Supports<IEMSubSection>(GetItems(index));
}

std::int32_t TSubSectionList::AddSubSection(IEMSubSection* subSection) {
    // A null subsection is not added, and -1 tells the caller so.
    if (!subSection) return -1;
    std::int32_t index;
    // Fixed subsections stand before the user-selectable ones, and FFixedCount is the border
    // between them. With F1, F2, U1 and a count of 2, a new fixed F3 goes in at index 2, giving
    // F1, F2, F3, U1 and a count of 3. A new user-selectable one is appended instead.
    if (subSection->GetUserSelectable()) {
        index = Add(ReportSectionsRootOf(subSection).get());
    } else {
        index = FFixedCount;
        Insert(index, ReportSectionsRootOf(subSection).get());
        ++FFixedCount;
    }
    // The parent is set after insertion and refers to this list, not to the section or subsection
    // that holds it.
    if (Intf<IEMSubSectionExt> ext = Rtl::Supports<IEMSubSectionExt>(subSection)) ext->SetParent(this);
    return index;
}

void TSubSectionList::DeleteSubSection(std::int32_t index) {
    // The test belongs before the deletion, while the index still says on which side of the border
    // the entry lies. With a count of 2, deleting index 1 lowers it to 1, and deleting index 2
    // leaves it.
    if (index >= 0 && index < FFixedCount) --FFixedCount;
    Delete(index);
}

void TSubSectionList::DoClear(bool notify, bool deep) {
    TEMList::DoClear(notify, deep);
    // The count must follow the emptied list, or the next fixed subsection would be inserted
    // beyond its end.
    FFixedCount = 0;
}

void TSubSectionList::AfterLoad(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMList::AfterLoad(reader, owner, version);
    // Neither the border nor the parents are in the stream, so both are worked out again from the
    // loaded entries.
    FFixedCount = 0;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<IEMSubSection> sub = GetSubSection(i);
        if (!sub) continue;
        if (Intf<IEMSubSectionExt> ext = Rtl::Supports<IEMSubSectionExt>(sub)) ext->SetParent(this);
        // The border ends up behind the last fixed entry: fixed, fixed, user-selectable gives 2.
        // Entries that are not subsections are skipped and do not move it.
        if (!sub->GetUserSelectable()) FFixedCount = i + 1;
    }
}

// ---- Summary

void TSummarySubSectionContainer::BeforeDestruction() {
    FSubSummaries = nullptr;
    TEMNamedObject::BeforeDestruction();
}

Intf<ISummarySubSectionList> TSummarySubSectionContainer::SubSummaries() {
    // The list is created on first use. Going through this method and not the field keeps callers
    // from meeting a null list before anything was merged.
    if (!FSubSummaries)
        FSubSummaries = Rtl::Supports<ISummarySubSectionList>(
            impZDReport::CreateReportObject("SumSubSectionList", AsEMRoot(), std::string()));
    return FSubSummaries;
}

void TSummarySubSectionContainer::SetSelectedPrim(bool value) {
    if (value == FSelected) return;
    // The flag is set before the value goes down, so notices from the parts find it in place. The
    // summary's own notice comes last, when the parts already have the new value.
    FSelected = value;
    ApplySelection(value);
    Modified(AsEMRoot(), "Selected", mtUpdate);
}

void TSummarySubSectionContainer::ApplySelection(bool value) {
    Intf<ISummarySubSectionList> list = SubSummaries();
    // Descendants extend this method to reach the real sections or subsections behind the summary;
    // here only the summaries below are set.
    for (std::int32_t i = 0; list && i < list->GetCount(); ++i) list->GetSummary(i)->SetSelected(value);
}

void TSummarySubSectionContainer::DoModified(IEMRoot* target, const std::string& propertyName,
                                             TModificationType type) {
    TEMNamedObject::DoModified(target, propertyName, type);
    if (FSelected || propertyName != "Selected" || !target || target == AsEMRoot()) return;
    Intf<ISummarySubSection> sub = Rtl::Supports<ISummarySubSection>(target);
    // Only the flag changes. ApplySelection is left out on purpose of the rule that selecting one
    // part must not select its siblings.
    if (sub && sub->GetSelected()) FSelected = true;
}

void TSummarySection::BeforeDestruction() {
    FSections = nullptr;
    TSummarySubSectionContainer::BeforeDestruction();
}

Intf<IEMSectionList> TSummarySection::GetSections() {
    if (!FSections) {
        FSections = Rtl::Supports<IEMSectionList>(
            intDUDuvModelSvc::ExpModel()->CreateObject(&TSectionList::StaticClass(), nullptr, std::string()));
        // The sections belong to the report's list. This one only refers to them, so releasing the
        // summary must leave them alone.
        if (Intf<IEMSectionListExt> ext = Rtl::Supports<IEMSectionListExt>(FSections)) ext->SetOwnsSections(false);
    }
    return FSections;
}

void TSummarySection::BuildSummary(const std::string& sectionClassName, IEMSectionList* sections) {
    // Dropping the list makes GetSections create an empty one, so sections from an earlier build
    // do not stay in it.
    FSections = nullptr;
    Intf<IEMSectionList> own = GetSections();
    bool first = true;
    for (std::int32_t i = 0; sections && i < sections->GetCount(); ++i) {
        Intf<IEMSection> s = sections->GetSection(i);
        if (!s || s->GetSectionClassName() != sectionClassName) continue;
        own->AddSection(s.get());
        // The summary counts as selected only if every section of the class is. The first section
        // sets the value, since the flag may hold an older one. Selected, unselected, selected
        // gives true, false, false.
        FSelected = first ? s->GetSelected() : FSelected && s->GetSelected();
        first = false;
        if (Intf<IEMSubSectionList> subs = s->GetSubSectionList())
            for (std::int32_t j = 0; j < subs->GetUserSelectableCount(); ++j)
                SubSummaries()->MergeSubSection(subs->GetUserSelectable(j).get());
    }
}

// This is the way from the summary back to the report: a choice made on the summary is set on each
// section it stands for.
void TSummarySection::ApplySelection(bool value) {
    TSummarySubSectionContainer::ApplySelection(value);
    Intf<IEMSectionList> own = GetSections();
    for (std::int32_t i = 0; i < own->GetCount(); ++i) own->GetSection(i)->SetSelected(value);
}

void TSummarySubSection::BeforeDestruction() {
    FSubSections = nullptr;
    TSummarySubSectionContainer::BeforeDestruction();
}

Intf<IEMSubSectionList> TSummarySubSection::GetSubSections() {
    if (!FSubSections) {
        FSubSections = Rtl::Supports<IEMSubSectionList>(
            intDUDuvModelSvc::ExpModel()->CreateObject(&TSubSectionList::StaticClass(), nullptr, std::string()));
        // As in TSummarySection, the list only refers to subsections that belong to the report.
        if (Intf<IEMList> list = Rtl::Supports<IEMList>(FSubSections)) list->SetOwnsItems(false);
    }
    return FSubSections;
}

void TSummarySubSection::AddSubSection(IEMSubSection* subSection) {
    // Appended as it stands: the summary's list keeps no fixed part and is not the subsection's parent.
    if (Intf<IEMList> list = Rtl::Supports<IEMList>(GetSubSections()))
        list->Add(ReportSectionsRootOf(subSection).get(), false);
}

// The values are copied from one subsection, and its user-selectable children are merged into the
// summaries below, which builds the tree downwards. The subsection itself is not added here;
// MergeSubSection does that.
void TSummarySubSection::BuildSummary(IEMSubSection* subSection) {
    if (!subSection) return;
    FSubSectionClassName = subSection->GetSubSectionClassName();
    FSelected = subSection->GetSelected();
    // The description becomes the name because MergeSubSection looks for a partner by comparing a
    // summary's name with a subsection's description.
    SetName(subSection->GetDescription());
    if (Intf<IEMSubSectionList> subs = subSection->GetSubSectionList())
        for (std::int32_t j = 0; j < subs->GetUserSelectableCount(); ++j)
            SubSummaries()->MergeSubSection(subs->GetUserSelectable(j).get());
}

// The summaries below are set first, then the subsections this one stands for.
void TSummarySubSection::ApplySelection(bool value) {
    TSummarySubSectionContainer::ApplySelection(value);
    Intf<IEMSubSectionList> own = GetSubSections();
    for (std::int32_t i = 0; i < own->GetCount(); ++i) own->GetSubSection(i)->SetSelected(value);
}

Intf<ISummarySection> TSummarySectionList::GetSummary(std::int32_t index) {
    return Rtl::Supports<ISummarySection>(GetItems(index));
}

namespace {
// The summary name of a section without description: the schema's description of its class (the section's own
// name for experiments, the class name when the schema does not know it).
std::string SummaryNameOf(IEMSection* section) {
    const std::string className = section->GetSectionClassName();
    Intf<IObjectClass> cls;
    try {
        // A class the schema does not know is no error for the summary, so a failed lookup is
        // treated like an empty result.
        cls = Schema()->FindObjectClass(className);
    } catch (const Rtl::Exception&) {
        cls = nullptr;
    }
    if (!cls) return className;
    if (cls->GetCategory() == "Experiment") return section->GetName();
    return cls->GetDescription();
}
} // namespace

void TSummarySectionList::BuildFromSections(IEMSectionList* sections) {
    std::vector<std::string> used;
    for (std::int32_t i = 0; sections && i < sections->GetCount(); ++i) {
        Intf<IEMSection> s = sections->GetSection(i);
        if (!s) continue;
        const std::string description = s->GetDescription();
        // Sections with the same key share one summary: two sections of class X without
        // description give a single entry. The used keys are kept apart from the shown names,
        // because those may come from the schema.
        const std::string key = description.empty() ? s->GetSectionClassName() : description;
        if (std::find(used.begin(), used.end(), key) != used.end()) continue;
        used.push_back(key);
        const std::string name = description.empty() ? SummaryNameOf(s.get()) : description;
        Intf<ISummarySection> summary =
            Rtl::Supports<ISummarySection>(impZDReport::CreateReportObject("SummarySection", AsEMRoot(), name));
        // The whole list is passed on, as the summary picks out the sections of its class itself.
        summary->BuildSummary(s->GetSectionClassName(), sections);
        // The summary joins the list only when it is complete.
        Add(ReportSectionsRootOf(summary.get()).get());
    }
}

Intf<ISummarySubSection> TSummarySubSectionList::GetSummary(std::int32_t index) {
    return Rtl::Supports<ISummarySubSection>(GetItems(index));
}

void TSummarySubSectionList::MergeSubSection(IEMSubSection* subSection) {
    if (!subSection) return;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        Intf<ISummarySubSection> summary = GetSummary(i);
        Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(summary);
        // A partner must agree in subsection class and in name, so subsections of several sections
        // meet in one entry when the user sees them as the same choice.
        if (summary->GetSummaryClassName() != subSection->GetSubSectionClassName() ||
            !named || named->GetName() != subSection->GetDescription())
            continue;
        auto* raw = dynamic_cast<TSummarySubSection*>(summary.get());
        if (raw) raw->AddSubSection(subSection);
        // The entry is selected only while all merged subsections are. Selected plus unselected
        // gives unselected. The quiet setter is used because passing the value on, as
        // ApplySelection does, would overwrite what each subsection has of its own.
        summary->SetSelectedQuietly(summary->GetSelected() && subSection->GetSelected());
        Intf<ISummarySubSectionList> children = summary->GetSubSummaries();
        Intf<IEMSubSectionList> subs = subSection->GetSubSectionList();
        // Children are paired by position, which makes sense only when both sides have the same
        // number. Otherwise none of this subsection's children join the existing summaries.
        if (children && subs && children->GetCount() == subs->GetUserSelectableCount())
            for (std::int32_t j = 0; j < children->GetCount(); ++j) {
                Intf<ISummarySubSection> child = children->GetSummary(j);
                Intf<IEMSubSection> user = subs->GetUserSelectable(j);
                Intf<IEMNamedObject> childName = Rtl::Supports<IEMNamedObject>(child);
                // Position alone is not enough: class and name must agree too, or the child is
                // passed over.
                if (child->GetSummaryClassName() == user->GetSubSectionClassName() && childName &&
                    childName->GetName() == user->GetDescription())
                    if (auto* c = dynamic_cast<TSummarySubSection*>(child.get())) c->AddSubSection(user.get());
            }
        return;
    }
    Intf<ISummarySubSection> summary =
        Rtl::Supports<ISummarySubSection>(impZDReport::CreateReportObject("SumSubSection", AsEMRoot(), std::string()));
    Add(ReportSectionsRootOf(summary.get()).get());
    summary->BuildSummary(subSection);
    // BuildSummary took only values and children. Without this call the list behind the summary
    // would be empty, and a selection made there would not reach the subsection.
    if (auto* raw = dynamic_cast<TSummarySubSection*>(summary.get())) raw->AddSubSection(subSection);
}

// ---- Report settings property

void TReportSettingsProperty::Assign(Rtl::TPersistent* source) {
    if (auto* other = dynamic_cast<TReportSettingsProperty*>(source)) {
        // The base part is copied for any source, the settings only when the source is of this
        // class.
        TAppProperty::Assign(source);
        // The field is written directly, so this step sends no notice of its own for
        // "ReportSettings", unlike the setter.
        FReportSettings = other->FReportSettings;
        return;
    }
    TAppProperty::Assign(source);
}

void TReportSettingsProperty::SetReportSettings(const std::string& value) {
    // Setting the same text again sends no notice, so it does not make the owner modified.
    if (value == FReportSettings) return;
    FReportSettings = value;
    Modified(AsEMRoot(), "ReportSettings", mtUpdate);
}

void TReportSettingsProperty::DoClear(bool notify, bool deep) {
    TAppProperty::DoClear(notify, deep);
    FReportSettings.clear();
}

void TReportSettingsProperty::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TAppProperty::LoadFromStream(reader, owner, version);
    FReportSettings = reader->ReadString("ReportSettings", FReportSettings);
}

void TReportSettingsProperty::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAppProperty::SaveToStream(writer, owner);
    writer->WriteString(FReportSettings, "ReportSettings");
}

} // namespace BaseViews

// ---- Schema classes of the sections (the report's own class joins them from the report's unit)

namespace BaseViews {
namespace {
// These static registrars run at program start, so the classes can be found before a report is
// created or loaded.
const Rtl::TClassRegistrar RegisterSectionClass(TSection::StaticClass());
const Rtl::TClassRegistrar RegisterSubSectionClass(TSubSection::StaticClass());
const Rtl::TClassRegistrar RegisterSectionListClass(TSectionList::StaticClass());
const Rtl::TClassRegistrar RegisterSubSectionListClass(TSubSectionList::StaticClass());
const Rtl::TClassRegistrar RegisterReportSettingsPropertyClass(TReportSettingsProperty::StaticClass());
// The first text of each entry is the id that CreateReportObject is called with, here and in the
// report's model. A changed id must be changed in those calls as well.
const BaseModel::TModelClassIdsRegistrar SectionClassIds({
    {"Report Section", "Report Section", "Report", &TSection::StaticClass()},
    {"Report SubSection", "Report SubSection", "Report", &TSubSection::StaticClass()},
    {"SummarySectionList", "Summary Section List", "Report", &TSummarySectionList::StaticClass()},
    {"SummarySection", "Summary Section", "Report", &TSummarySection::StaticClass()},
    {"SumSubSectionList", "Summary SubSection List", "Report", &TSummarySubSectionList::StaticClass()},
    {"SumSubSection", "Summary SubSection", "Report", &TSummarySubSection::StaticClass()},
    {"TSectionList", "Report Section List", "Report", &TSectionList::StaticClass()},
});
} // namespace
} // namespace BaseViews
