/*
 * Models a report as a tree of selectable sections, together with a second tree that summarises
 * the selection. Sections and subsections share a base holding the description, the selected flag
 * and a child list, so the same handling repeats at each depth. The summary nodes refer to the
 * model's sections and subsections, and ApplySelection carries a choice made on a summary node
 * back to them. TEMReport ties both trees to the reported object and to the tool that previews and
 * prints. Initialize supplies those partners, so it comes before the preview, page and print
 * calls.
 */
#pragma once
// The report model's sections: sections and subsections (stored, with the user's selection), their lists
// (fixed subsections ahead of the user-selectable ones), the selection summary over all sections, the report
// settings property and the registration record of a subsection.

#include "model/impAppProperty.h"
#include "model/impDUDuvModel.h"
#include "ui/reports/intZDReport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace BaseViews {

using BaseModel::IEMRoot;
using BaseModel::TModificationType;

// What sections and subsections share: description, selection and the child subsections.
class TSubSectionContainer : public BaseModel::TEMNamedObject {
    TN_CLASS(TSubSectionContainer, BaseModel::TEMNamedObject)
public:
    void Constructed() override;
    void BeforeDestruction() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // Streams below this version keep the selection and the children under the two keys returned
    // by the next methods. TSection returns 3, so a version 2 section is read with
    // "SectionSelected" and "SectionSubSectionList", while a version 3 section is not. If a later
    // format raises StaticClassVersion, this number has to stay as it is, or streams already
    // written with the shared keys would be read with the old ones.
    virtual std::uint16_t GetMergedVersion();
    // The keys of streams older than the merged version.
    virtual std::string GetSelectedPropertyName();
    virtual std::string GetSubSectionPropertyName();
    // Hook for reacting to a changed selection; it does nothing by default, and neither TSection
    // nor TSubSection overrides it.
    virtual void DoSelectionChanged() {}
    virtual std::string GetDescription() { return FDescription; }

    void SetDescriptionPrim(const std::string& value) { FDescription = value; }
    bool GetSelectedPrim() const { return FSelected; }
    // The SetSelected methods of both sections and subsections forward here, so a change in how a
    // selection is stored or announced affects both.
    void SetSelectedPrim(bool value);
    // Stores the selection and passes it to the children (only the fixed ones unless all).
    void ChangeSelected(bool value, bool all);
    Rtl::Intf<IEMSubSectionList> SubSectionList() const { return FSubSections; }
    // Returns a snapshot by value, so a caller can add or delete subsections while walking it.
    // SubSectionList hands out the live list instead, where such changes shift the indexes.
    std::vector<Rtl::Intf<IEMSubSection>> SubSectionVector();

protected:
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    void DoClear(bool notify, bool deep) override;

    std::string FDescription;
    // A new section or subsection starts selected, whereas the summary nodes further down start
    // unselected.
    bool FSelected = true;
    Rtl::Intf<IEMSubSectionList> FSubSections;
};

class TSection : public TSubSectionContainer, public IEMSection, public IEMSectionExt {
    TN_CLASS(TSection, TSubSectionContainer, IEMSection, IEMSectionExt)
    TN_FORWARD_IINTERFACE(TSubSectionContainer)
public:
    static std::uint16_t StaticClassVersion() { return 3; }
    void BeforeDestruction() override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    std::uint16_t GetMergedVersion() override { return 3; }
    std::string GetSelectedPropertyName() override { return "SectionSelected"; }
    std::string GetSubSectionPropertyName() override { return "SectionSubSectionList"; }

    // IEMSection
    std::string GetName() override { return TEMNamedObject::GetName(); }
    bool GetSelected() override { return FSelected; }
    std::vector<Rtl::Intf<IEMSubSection>> GetSubSections() override { return SubSectionVector(); }
    std::string GetDescription() override { return FDescription; }
    std::string GetSectionClassName() override { return FSectionClassName; }
    void SetDescription(const std::string& value) override { FDescription = value; }
    void SetSelected(bool value) override { SetSelectedPrim(value); }
    void MergeAfterTemplate(IEMSection* oldSection) override;
    Rtl::Intf<IEMSubSectionList> GetSubSectionList() override { return FSubSections; }
    // IEMSectionExt
    void SetSectionClassName(const std::string& value) override { FSectionClassName = value; }

private:
    // TSummarySection::BuildSummary takes one such class name and a section list, so sections that
    // share the name are summed up together. Changing it on a live section calls for a rebuilt
    // summary.
    std::string FSectionClassName;
};

class TSubSection : public TSubSectionContainer, public IEMSubSection, public IEMSubSectionExt {
    TN_CLASS(TSubSection, TSubSectionContainer, IEMSubSection, IEMSubSectionExt)
    TN_FORWARD_IINTERFACE(TSubSectionContainer)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    void BeforeDestruction() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    std::uint16_t GetMergedVersion() override { return 2; }
    std::string GetSelectedPropertyName() override { return "SubSectionSelected"; }
    std::string GetSubSectionPropertyName() override { return "SubSectionSubSectionList"; }

    // IEMSubSection
    Rtl::Intf<ViewKit::IQblObjectSource> GetObjectSource() override { return FObjectSource; }
    std::string GetName() override { return TEMNamedObject::GetName(); }
    std::string GetReportName() override { return FReportName; }
    bool GetSelected() override { return FSelected; }
    std::string GetSubSectionClassName() override { return FSubSectionClassName; }
    std::vector<Rtl::Intf<IEMSubSection>> GetSubSections() override { return SubSectionVector(); }
    // An empty description falls back to the object name. The name is not copied into
    // FDescription, so a later rename still shows through. TSection has no such fallback and may
    // return an empty string.
    std::string GetDescription() override { return FDescription.empty() ? GetName() : FDescription; }
    IEMSubSectionList* GetParent() override { return FParent; }
    bool GetUserSelectable() override { return FUserSelectable; }
    std::int32_t GetTag() override { return FTag; }
    void SetDescription(const std::string& value) override { FDescription = value; }
    void SetObjectSource(ViewKit::IQblObjectSource* value) override { FObjectSource = value; }
    void SetSelected(bool value) override { SetSelectedPrim(value); }
    void SetTag(std::int32_t value) override { FTag = value; }
    Rtl::Intf<IEMSubSectionList> GetSubSectionList() override { return FSubSections; }
    // IEMSubSectionExt
    void SetParent(IEMSubSectionList* value) override { FParent = value; }
    void SetReportName(const std::string& value) override { FReportName = value; }
    void SetSubSectionClassName(const std::string& value) override { FSubSectionClassName = value; }
    // Stores the flag without telling the parent list, whose order and fixed count stay as they
    // were. Set it before the subsection is added, so that the list can place it on the right side
    // of the boundary.
    void SetUserSelectable(bool value) override { FUserSelectable = value; }

private:
    std::string FSubSectionClassName;
    std::string FReportName;
    std::int32_t FTag = 0;
    bool FUserSelectable = false;
    Rtl::Intf<ViewKit::IQblObjectSource> FObjectSource;
    // Plain back pointer without ownership. The list already holds the subsection, so a counted
    // reference here would form a cycle that keeps both alive. It has to be reset when the list
    // goes away before the subsection.
    IEMSubSectionList* FParent = nullptr;
};

class TSectionList : public BaseModel::TEMList, public IEMSectionListExt {
    TN_CLASS(TSectionList, BaseModel::TEMList, IEMSectionList, IEMSectionListExt)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    Rtl::Intf<IEMSection> GetSection(std::int32_t index) override;
    std::int32_t GetCount() override { return TEMList::GetCount(); }
    void Move(std::int32_t from, std::int32_t to) override { TEMList::Move(from, to); }
    std::int32_t AddSection(IEMSection* section) override;
    void DeleteSection(std::int32_t index) override { TEMList::Delete(index); }
    // With ownership switched off, a list can gather sections that belong to another list without
    // destroying them when it is cleared.
    void SetOwnsSections(bool value) override { SetOwnsItems(value); }
    std::vector<Rtl::Intf<IEMSection>> Sections();
};

class TSubSectionList : public BaseModel::TEMList, public IEMSubSectionList, public IEMSubSectionListExt {
    TN_CLASS(TSubSectionList, BaseModel::TEMList, IEMSubSectionList, IEMSubSectionListExt)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    // The class does not override the stream methods, so FFixedCount is not stored by it and has
    // to be worked out again from the loaded subsections.
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    std::int32_t GetCount() override { return TEMList::GetCount(); }
    Rtl::Intf<IEMSubSection> GetSubSection(std::int32_t index) override;
    // Translates an index among the selectable subsections into a list index. With 2 fixed
    // subsections out of 5, index 0 reads list entry 2, and the valid range is 0 to 2. The sum is
    // not checked here: index -1 would give entry 1, which is a fixed one.
    Rtl::Intf<IEMSubSection> GetUserSelectable(std::int32_t index) override { return GetSubSection(FFixedCount + index); }
    std::int32_t GetUserSelectableCount() override { return GetCount() - FFixedCount; }
    std::int32_t AddSubSection(IEMSubSection* subSection) override;
    // Takes indexes into the whole list and leaves FFixedCount alone, so both positions must lie
    // on the same side of the boundary to keep the fixed subsections in front.
    void Move(std::int32_t from, std::int32_t to) override { TEMList::Move(from, to); }
    // Both positions count from the first selectable subsection. With 2 fixed ones, a move from 0
    // to 2 becomes a list move from 2 to 4, so non-negative arguments cannot disturb the fixed
    // part.
    void MoveUserSelectable(std::int32_t from, std::int32_t to) override {
        TEMList::Move(from + FFixedCount, to + FFixedCount);
    }
    std::int32_t GetFixedCount() override { return FFixedCount; }
    // Not a plain forward like DeleteSection: removing a fixed entry must also lower FFixedCount,
    // or the first selectable subsection would from then on count as fixed.
    void DeleteSubSection(std::int32_t index) override;

protected:
    // The fixed count has to return to zero along with the items. A leftover count of 2 on an
    // empty list would make GetUserSelectableCount return -2.
    void DoClear(bool notify, bool deep) override;

private:
    // Entries 0 to FFixedCount - 1 are the fixed subsections and the rest are selectable. Code
    // that adds, deletes, loads or clears items must keep this true, because the selectable
    // accessors rely on it without checking.
    std::int32_t FFixedCount = 0;
};

// ---- Selection summary

class TSummarySubSectionContainer : public BaseModel::TEMNamedObject {
    TN_CLASS(TSummarySubSectionContainer, BaseModel::TEMNamedObject)
public:
    void BeforeDestruction() override;
    // Both summary classes override this, because the lists of model sections and subsections a
    // choice must reach are held there and are unknown to this base.
    virtual void ApplySelection(bool value);
    Rtl::Intf<ISummarySubSectionList> SubSummaries();
    bool SelectedPrim() const { return FSelected; }
    void SetSelectedPrim(bool value);

protected:
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    bool FSelected = false;
    Rtl::Intf<ISummarySubSectionList> FSubSummaries;
};

class TSummarySection : public TSummarySubSectionContainer, public ISummarySection {
    TN_CLASS(TSummarySection, TSummarySubSectionContainer, ISummarySection)
    TN_FORWARD_IINTERFACE(TSummarySubSectionContainer)
public:
    void BeforeDestruction() override;
    Rtl::Intf<IEMSectionList> GetSections() override;
    bool GetSelected() override { return FSelected; }
    Rtl::Intf<ISummarySubSectionList> GetSubSummaries() override { return SubSummaries(); }
    void SetSelected(bool value) override { SetSelectedPrim(value); }
    void BuildSummary(const std::string& sectionClassName, IEMSectionList* sections) override;
    void ApplySelection(bool value) override;

private:
    // Refers to sections that the report's own list holds, so the summary has to be rebuilt after
    // sections are added or removed.
    Rtl::Intf<IEMSectionList> FSections;
};

class TSummarySubSection : public TSummarySubSectionContainer, public ISummarySubSection {
    TN_CLASS(TSummarySubSection, TSummarySubSectionContainer, ISummarySubSection)
    TN_FORWARD_IINTERFACE(TSummarySubSectionContainer)
public:
    void BeforeDestruction() override;
    Rtl::Intf<IEMSubSectionList> GetSubSections() override;
    bool GetSelected() override { return FSelected; }
    std::string GetSummaryClassName() override { return FSubSectionClassName; }
    Rtl::Intf<ISummarySubSectionList> GetSubSummaries() override { return SubSummaries(); }
    void SetSelected(bool value) override { SetSelectedPrim(value); }
    void BuildSummary(IEMSubSection* subSection) override;
    // Writes this node's flag and nothing else: the sub-summaries and the subsections behind the
    // node keep their selection. It suits bringing the flag in line with the model, where
    // SetSelected, which goes through SetSelectedPrim, is for a real change of choice.
    void SetSelectedQuietly(bool value) override { FSelected = value; }
    void ApplySelection(bool value) override;
    // Adds a subsection that the summary stands for (the list does not own it).
    void AddSubSection(IEMSubSection* subSection);

private:
    std::string FSubSectionClassName;
    Rtl::Intf<IEMSubSectionList> FSubSections;
};

class TSummarySectionList : public BaseModel::TEMList, public ISummarySectionList {
    TN_CLASS(TSummarySectionList, BaseModel::TEMList, ISummarySectionList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    std::int32_t GetCount() override { return TEMList::GetCount(); }
    Rtl::Intf<ISummarySection> GetSummary(std::int32_t index) override;
    void BuildFromSections(IEMSectionList* sections) override;
};

class TSummarySubSectionList : public BaseModel::TEMList, public ISummarySubSectionList {
    TN_CLASS(TSummarySubSectionList, BaseModel::TEMList, ISummarySubSectionList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    std::int32_t GetCount() override { return TEMList::GetCount(); }
    Rtl::Intf<ISummarySubSection> GetSummary(std::int32_t index) override;
    // Works one subsection at a time, so that a single summary node can come to stand for several
    // subsections taken from different sections.
    void MergeSubSection(IEMSubSection* subSection) override;
};

class TReportSettingsProperty : public BaseModel::TAppProperty, public IReportSettingsProperty {
    TN_CLASS(TReportSettingsProperty, BaseModel::TAppProperty, IReportSettingsProperty)
    TN_FORWARD_IINTERFACE(BaseModel::TAppProperty)
public:
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    std::string GetReportSettings() override { return FReportSettings; }
    void SetReportSettings(const std::string& value) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    // The one field this class adds. Assign, both stream methods and DoClear are overridden for
    // its sake, so a further field would need handling in the same four places.
    std::string FReportSettings;
};

// The registration record of one subsection: its class, template file, default selection, whether the user may
// select it, and its children (name with record, in registration order).
struct TSubSectionData {
    TSubSectionData(std::string subSectionClassName, std::string fileName, bool selected, bool userSelectable)
        : SubSectionClassName(std::move(subSectionClassName)), FileName(std::move(fileName)), Selected(selected),
          UserSelectable(userSelectable) {}
    std::string SubSectionClassName;
    std::string FileName;
    bool Selected;
    bool UserSelectable;
    // Owning the children through unique_ptr lets the record contain its own type and keeps child
    // pointers valid while the vector grows. It also makes a record movable but not copyable. A
    // vector keeps the registration order but does not reject duplicate names, so a check for them
    // belongs in the code that registers.
    std::vector<std::pair<std::string, std::unique_ptr<TSubSectionData>>> Children;
};

// ---- The report

class TEMReport : public BaseModel::TEMPersistent, public IEMReport, public IEMReportExt, public IEMReportImpl {
    TN_CLASS(TEMReport, BaseModel::TEMPersistent, IEMReport, IEMReportExt, IEMReportImpl)
    TN_FORWARD_IINTERFACE(BaseModel::TEMPersistent)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    void Constructed() override;
    void BeforeDestruction() override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void ApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    std::string GetName() override;

    // Merges the stored template report's sections into this report's.
    virtual void ApplyReportTemplate();
    // The schema class name of the reported model class.
    virtual std::string GetObjectClassConstant();

    // IEMReport
    std::vector<Rtl::Intf<IEMSection>> GetSections() override;
    Rtl::Intf<IEMSubSection> GetHeader() override { return FHeader; }
    bool GetShowLogo() override { return FShowLogo; }
    bool GetCanSave() override { return FCanSave; }
    std::int32_t GetCurrentPage() override;
    bool GetIsBusy() override { return FBusy; }
    std::int32_t GetPageCount() override;
    bool GetOutOfDate() override { return FOutOfDate; }
    Rtl::Intf<ISummarySectionList> GetSummary() override { return FSummary; }
    void SetCanSave(bool value) override { FCanSave = value; }
    void SetOutOfDate(bool value) override;
    void DisablePreview() override;
    void EnablePreview() override;
    void FirstPage() override;
    void FreePreview() override;
    void GenerateReport() override;
    void LastPage() override;
    void NextPage() override;
    void PreviousPage() override;
    void GoToPage(std::int32_t pageNo) override;
    void Print() override;
    // Whatever onPageChange captures must live for as long as the preview can still call it.
    void SetupPreview(UiKit::TWinControl* parent, std::function<void(Rtl::TObject*)> onPageChange) override;
    void UpdateReport() override;
    void UpdateSections() override;
    void Zoom(TZoomType zoomType) override;
    // A plain number such as 150 selects this overload and is taken as a percentage, while a
    // TZoomType value selects the one above.
    void Zoom(std::int32_t percent) override;
    // Gives access to the live list, so changes made through it alter the report itself.
    // GetSections returns a separate vector, where adding or removing entries has no effect on the
    // report.
    Rtl::Intf<IEMSectionListExt> GetSectionList() override { return FSections; }
    // IEMReportExt
    bool GetIsInitialized() override { return FInitialized; }
    // Binds the report to its object interface, reported object and tool. The reported object is
    // held as a raw pointer, so the caller has to keep it alive until the report lets go of it.
    void Initialize(IEMReportObjectIntf* objectIntf, IEMRoot* reportedObject, IEMReportToolIntf* tool,
                    const std::string& name, IEMReport* templateReport) override;
    // Stores the flag and does nothing more, so pages that are already generated do not change
    // until the report is generated again.
    void SetShowLogoOnReport(bool value) override { FShowLogo = value; }
    // IEMReportImpl
    Rtl::Intf<IEMReportToolIntf> GetToolIntf() override { return FTool; }
    // A true result must be paired with one ReleaseReservation call. After false the caller holds
    // nothing and must not release, because releasing clears the flag without checking who set it
    // and would end another caller's reservation.
    bool ReserveReport() override;
    void ReleaseReservation() override { FBusy = false; }

    Rtl::Intf<IEMReportObjectIntf> GetObjectIntf() const { return FObjectIntf; }
    IEMRoot* GetReportedObject() const { return FReportedObject; }
    bool GetLoadedFromOldVersion() const { return FLoadedFromOldVersion; }
    // The handler on the reported object.
    void ReportedObjectModified(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                                TModificationType type);

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    void DoNotifyParent(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    // The sections from the object interface when there are none, the tool told, the summary rebuilt.
    void InternalInitialize();
    // Needed whenever the set of sections changes, since the summary nodes keep references to the
    // sections they were built from and would otherwise go on showing removed ones.
    void RebuildSummary();
    // Runs the request with the tool reserved; false when it did not run.
    bool ToolRequest(const std::function<void(IEMReportToolIntf*)>& request);
    Rtl::Intf<IEMReport> FTemplateReport;

private:
    // ReportedObjectModified is attached to an object that can outlive the report. It has to be
    // detached before the report is destroyed or bound to another object, or a later modification
    // would call into a report that no longer exists.
    void DetachReportedObject();
    // A single flag, not a counter: nested reservations are not possible, and one release ends the
    // busy state. As a plain bool it gives no protection between threads.
    bool FBusy = false;
    Rtl::Intf<IEMReportObjectIntf> FObjectIntf;
    Rtl::Intf<IEMSectionListExt> FSections;
    Rtl::Intf<IEMReportToolIntf> FTool;
    IEMRoot* FReportedObject = nullptr;
    // Kept in its own field beside FSections, so code that walks the section list to clear, load
    // or save has to deal with the header as well.
    Rtl::Intf<IEMSubSection> FHeader;
    Rtl::Intf<ISummarySectionList> FSummary;
    bool FShowLogo = true;
    bool FInitializing = false;
    bool FInitialized = false;
    bool FLoadedFromOldVersion = false;
    bool FOutOfDate = false;
    bool FCanSave = true;
};

namespace impZDReport {
// Creates a report model object of the class id through the experiment-model service.
Rtl::Intf<IEMRoot> CreateReportObject(const std::string& classId, IEMRoot* owner, const std::string& name);
} // namespace impZDReport

} // namespace BaseViews
