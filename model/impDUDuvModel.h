#pragma once
// The model list: an ordered list of model objects that streams as a keyed list, reports its structural changes
// as changes of "Items" and, when it owns its items, is their parent.

#include "foundation/base/objects/QblDataList.h"
#include "model/intDUDuvModel.h"

namespace BaseModel {

class TEMList;

// The items of a model list: the base library's interface list (each item held by its identity and counted), which
// tells its list when it was sorted, so that the list's name cache does not answer positions from before.
class TEMListItems : public BaseRuntime::TQblInterfaceList {
    TN_CLASS(TEMListItems, BaseRuntime::TQblInterfaceList)
public:
    bool DoSort() override;
    // Whether the list holds as many items as given and those from the index on are, in order, the ones given
    // (as StoredAt gives them): one comparison of memory, for walks that ask it after every step.
    bool StoredFromAre(std::int32_t index, const std::vector<Rtl::IInterface*>& items);

private:
    friend class TEMList;
    // Cleared by the list when it goes: someone holding the list's ISortable may keep the items alive longer.
    TEMList* FList = nullptr;
};

class TEMList : public TEMRoot, public IEMList, public IEMComparable {
    TN_CLASS(TEMList, TEMRoot, IEMList, IEMComparable)
    TN_EMROOT_FORWARDS_ONLY(TEMRoot)
public:
    // ISortable is the items list's own: sorting the list sorts its items.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;
    std::int32_t _AddRef() override { return TEMRoot::_AddRef(); }
    std::int32_t _Release() override { return TEMRoot::_Release(); }
    void AssignTo(Rtl::TPersistent* dest) override { TEMRoot::AssignTo(dest); }
    void AssignIntf(BaseRuntime::IIntfPersistent* source) override { TEMRoot::AssignIntf(source); }
    void AssignIntfTo(Rtl::TPersistent* dest) override { TEMRoot::AssignIntfTo(dest); }
    Rtl::Intf<BaseRuntime::IIntfPersistent> Clone(bool copy) override { return TEMRoot::Clone(copy); }
    bool Equals(BaseRuntime::IIntfPersistent* other) override { return TEMRoot::Equals(other); }
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* obj) override { return obj == this; }
    bool SameInstance(BaseRuntime::IIntfPersistent* other) override { return TEMRoot::SameInstance(other); }
    using BaseRuntime::TIntfPersistent::SameInstance;

    // Count (read only), TemplateDisabler.
    static const Rtl::TPropertyTable& PublishedProperties();
    ~TEMList() override;
    void Constructed() override;

    void ApplyTemplate(IEMTemplate* t) override { TEMRoot::ApplyTemplate(t); }
    bool CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    void ClearModified() override;
    void Finalize() override;

    // IEMList
    std::int32_t Add(IEMRoot* item, bool notify = true) override;
    Rtl::Intf<IEMRoot> ByObjectName(const std::string& name) override;
    void Delete(std::int32_t index, bool notify = true) override;
    void Exchange(std::int32_t i, std::int32_t j) override;
    std::int32_t GetCapacity() override;
    std::int32_t GetCount() override;
    Rtl::TDuplicates GetDuplicates() override;
    Rtl::Intf<IEMRoot> GetItems(std::int32_t index) override;
    bool GetOwnsItems() override { return FOwnsItems; }
    bool GetSorted() override;
    std::string GetTemplateDisabler() override { return FTemplateDisabler; }
    std::int32_t IndexOf(IEMRoot* item) override;
    std::int32_t IndexOfName(const std::string& name) override;
    void InitNewObject(IEMRoot* item) override {}
    void Insert(std::int32_t index, IEMRoot* item) override;
    void Move(std::int32_t from, std::int32_t to) override;
    std::int32_t Remove(IEMRoot* item) override;
    void SetCapacity(std::int32_t value) override;
    void SetDuplicates(Rtl::TDuplicates value) override;
    void SetItems(std::int32_t index, IEMRoot* item) override;
    void SetOwnsItems(bool value) override { FOwnsItems = value; }
    void SetSorted(bool value) override;
    void SetTemplateDisabler(const std::string& value) override { FTemplateDisabler = value; }

    // IEMComparable
    std::int16_t GetComparableCounts(const std::string& name) override;
    void* GetComparisonMethod(const std::string& name, std::int16_t index) override;

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

    // Stores without notification: the old item detached, the new one attached.
    void SetItemsPrim(std::int32_t index, IEMRoot* item);

protected:
    void DoClear(bool notify, bool deep) override;
    void doEndUpdate(IEMList* changedObjects, Rtl::TStrings* changedNames) override;
    void MakeMember(IEMRoot* item);
    void MakeExMember(IEMRoot* item);
    bool AllItemTypesSame();
    void ClearNameIndex() { FNameIndex.clear(); }

    struct TNameEntry {
        std::string Name; // lower case
        std::int32_t Index;
    };
    // The item at the index by its identity (nil stays nil).
    Rtl::Intf<Rtl::IInterface> IdentityAt(std::int32_t index);

    std::vector<TNameEntry> FNameIndex;
    // Created in Constructed; held by its reference.
    Rtl::Intf<TEMListItems> FItems;
    bool FOwnsItems = true;
    std::string FTemplateDisabler;

private:
    friend class TEMListItems;
};

} // namespace BaseModel

// ---- Small model classes beside the list: typed lists, date parameters, rich text, persistent objects with
// application property bags, and the model's articles.

#include "persistence/intAppProperties.h"

namespace BaseModel {

struct IChannelList;

// The analyses of an experiment (items answer ICoreAnalysis and IEMNamedObject).
struct ICoreAnalysisList : Rtl::IInterface {
    TN_INTERFACE(ICoreAnalysisList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4ED0}");
    virtual Rtl::Intf<ICoreAnalysis> GetAnalyses(std::int32_t index) = 0;
    // The base, else "base (n)" with the first n = 1, 2, ... that no analysis of the list is named.
    virtual void GenerateUniqueName(const std::string& base, std::string& name) = 0;
    // Renames the analysis "name (n)" while another analysis of the list has its name.
    virtual void GuaranteeUniqueName(ICoreAnalysis* analysis) = 0;
    virtual bool IncludesType(BaseRuntime::IObjectClass* objectClass) = 0;
    // Every analysis that takes experiment data gets the experiment.
    virtual void SetExperiment(Rtl::IInterface* experiment) = 0;
};

struct IColorCompensationList : Rtl::IInterface {
    TN_INTERFACE(IColorCompensationList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4ED1}");
    virtual Rtl::Intf<IColorCompensation> GetColorCompensation(std::int32_t index) = 0;
    // The first of that source id whose format has the same active channels as the list; -1 when none.
    virtual std::int32_t IndexOfColorCompensation(const std::string& sourceId, IChannelList* channels) = 0;
    // The last of that id; -1 when none.
    virtual std::int32_t IndexOfId(const std::string& id) = 0;
};

struct IEMTemplateList : Rtl::IInterface {
    TN_INTERFACE(IEMTemplateList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4ED2}");
    virtual Rtl::Intf<IEMTemplate> GetTemplates(std::int32_t index) = 0;
};

class TEMAnalysisList : public TEMList, public ICoreAnalysisList {
    TN_CLASS(TEMAnalysisList, TEMList, ICoreAnalysisList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    Rtl::Intf<ICoreAnalysis> GetAnalyses(std::int32_t index) override;
    void GenerateUniqueName(const std::string& base, std::string& name) override;
    void GuaranteeUniqueName(ICoreAnalysis* analysis) override;
    bool IncludesType(BaseRuntime::IObjectClass* objectClass) override;
    void SetExperiment(Rtl::IInterface* experiment) override;
    // The list's own check, then each analysis until the first refuses.
    bool ValidateConsistency(Rtl::TStrings* messages) override;
    std::string GetSummaryRoot() override { return "analyses"; }

private:
    // The first item named exactly so, other than the given one; -1 when none.
    std::int32_t IndexOfExactName(const std::string& name, Rtl::IInterface* except = nullptr);
};

class TColorCompList : public TEMList, public IColorCompensationList {
    TN_CLASS(TColorCompList, TEMList, IColorCompensationList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    Rtl::Intf<IColorCompensation> GetColorCompensation(std::int32_t index) override;
    std::int32_t IndexOfColorCompensation(const std::string& sourceId, IChannelList* channels) override;
    std::int32_t IndexOfId(const std::string& id) override;
    std::string GetSummaryRoot() override { return "ColorCompensations"; }
};

class TEMTemplateList : public TEMList, public IEMTemplateList {
    TN_CLASS(TEMTemplateList, TEMList, IEMTemplateList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    Rtl::Intf<IEMTemplate> GetTemplates(std::int32_t index) override;
};

// TDateType (dtModified, dtCreation) is the shared declarations' own.
enum TDateRangeType : std::uint8_t { rtAll, rtMonths, rtDays, rtBetween };

// The date range of a query or report (class id "DateParameters"); setters store without a change report.
class TEMDateParameters : public TEMPersistent {
    TN_CLASS(TEMDateParameters, TEMPersistent)
public:
    TDateType GetDateType() const { return FDateType; }
    void SetDateType(TDateType v) { FDateType = v; }
    TDateRangeType GetRangeType() const { return FRangeType; }
    void SetRangeType(TDateRangeType v) { FRangeType = v; }
    std::int32_t GetRangeMonth() const { return FRangeMonth; }
    void SetRangeMonth(std::int32_t v) { FRangeMonth = v; }
    std::int32_t GetRangeDays() const { return FRangeDays; }
    void SetRangeDays(std::int32_t v) { FRangeDays = v; }
    double GetRangeFrom() const { return FRangeFrom; }
    void SetRangeFrom(double v) { FRangeFrom = v; }
    double GetRangeTo() const { return FRangeTo; }
    void SetRangeTo(double v) { FRangeTo = v; }
    // All: 0; months or days: now minus the range; between: the range's start.
    double GetFromDate();
    // Between: the range's end; otherwise now.
    double GetToDate();
    // The stored dates of the last assignment or load.
    double StoredFromDate() const { return FFromDate; }
    double StoredToDate() const { return FToDate; }
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    TDateType FDateType = dtModified;
    TDateRangeType FRangeType = rtAll;
    std::int32_t FRangeMonth = 0, FRangeDays = 0;
    double FRangeFrom = 0, FRangeTo = 0, FFromDate = 0, FToDate = 0;
};
Rtl::PTypeInfo DateTypeTypeInfo();
Rtl::PTypeInfo DateRangeTypeTypeInfo();

// A stored rich text; its stream carries the text UU-encoded.
class TRTFdocument : public TEMPersistent {
    TN_CLASS(TRTFdocument, TEMPersistent)
public:
    std::string GetText() const { return FText; }
    // Reports "Text" when the text changes.
    void SetText(const std::string& value);
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FText;
};

// A persistent model object with two application property bags ("AppProperty", "ConProperty"), made with it.
class TEMPersistentProperty : public TEMPersistent {
    TN_CLASS(TEMPersistentProperty, TEMPersistent)
public:
    void Constructed() override;
    Rtl::Intf<IAppProperty> GetAppProperty() { return FAppProperty; }
    void SetAppProperty(IAppProperty* value) { FAppProperty = value; }
    Rtl::Intf<IAppProperty> GetContainerProperty() { return FContainerProperty; }
    void SetContainerProperty(IAppProperty* value) { FContainerProperty = value; }
    virtual std::string GetDescription() { return GetName(); }
    virtual void Refresh() {}
    void Assign(Rtl::TPersistent* source) override;
    void ClearModified() override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;
    Rtl::Intf<IAppProperty> FAppProperty;
    Rtl::Intf<IAppProperty> FContainerProperty;
};

// ---- Articles of the model

inline constexpr const char* AUT_EXPMODEL = "AUT_EXPMODEL";
inline constexpr const char* ART_BATCH_ACTION = "ART_BATCH_ACTION";
enum TBatchActionType : std::uint8_t { baBegin, baEnd };

class TBatchActionArticle : public TEMExpModelArticle {
    TN_CLASS(TBatchActionArticle, TEMExpModelArticle)
public:
    TBatchActionArticle(const std::string& author, const std::string& articleName, TBatchActionType action,
                        IEMRoot* target, std::int32_t articleType)
        : TEMExpModelArticle(author, articleName, articleType), FActionType(action), FTarget(target) {}
    TBatchActionType GetActionType() const { return FActionType; }
    void SetActionType(TBatchActionType value) { FActionType = value; }
    Rtl::Intf<IEMRoot> GetTarget() { return FTarget; }
    void SetTarget(IEMRoot* value) { FTarget = value; }

private:
    TBatchActionType FActionType;
    Rtl::Intf<IEMRoot> FTarget;
};

namespace impDUDuvModel {
// Runs the changes between a batch-begin and a batch-end article about the target (the end also when the
// changes fail), published synchronously while a framework with a publisher runs.
void RunBatch(IEMRoot* target, const std::function<void()>& changes);
} // namespace impDUDuvModel

} // namespace BaseModel

// ---- Templates and queries

namespace BaseModel {

// A stored copy of a model object's content, applied onto another object of the same kind by reading the copy's
// object text into it (the target keeps its identity).
class TEMTemplate : public TEMPersistent, public IEMTemplate {
    TN_CLASS(TEMTemplate, TEMPersistent, IEMTemplate)
    TN_EMROOT_FORWARDS_ONLY(TEMPersistent)
public:
    static std::uint16_t StaticClassVersion() { return 3; }
    // Notes, OriginalSource, AsXML (read only), TplObject (read only).
    static const Rtl::TPropertyTable& PublishedProperties();
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override { return TEMPersistent::QueryInterface(iid, obj); }
    std::int32_t _AddRef() override { return TEMPersistent::_AddRef(); }
    std::int32_t _Release() override { return TEMPersistent::_Release(); }
    void AssignTo(Rtl::TPersistent* d) override { TEMPersistent::AssignTo(d); }
    void AssignIntf(BaseRuntime::IIntfPersistent* s) override { TEMPersistent::AssignIntf(s); }
    void AssignIntfTo(Rtl::TPersistent* d) override { TEMPersistent::AssignIntfTo(d); }
    Rtl::Intf<BaseRuntime::IIntfPersistent> Clone(bool c) override { return TEMPersistent::Clone(c); }
    bool Equals(BaseRuntime::IIntfPersistent* o) override { return TEMPersistent::Equals(o); }
    Rtl::TObject* GetAsObject() override { return this; }
    bool SameInstance(Rtl::TObject* o) override { return o == this; }
    bool SameInstance(BaseRuntime::IIntfPersistent* o) override { return TEMPersistent::SameInstance(o); }
    using BaseRuntime::TIntfPersistent::SameInstance;
    void Finalize() override { TEMPersistent::Finalize(); }
    void ApplyTemplate(IEMTemplate* t) override { TEMPersistent::ApplyTemplate(t); }
    bool CanApplyTemplate(IEMTemplate* t, Rtl::TStrings* r) override { return TEMPersistent::CanApplyTemplate(t, r); }
    std::string GetName() override { return TEMPersistent::GetName(); }
    void SetName(const std::string& v) override { TEMPersistent::SetName(v); }
    ~TEMTemplate() override;

    // IEMTemplate
    // ETemplate 1254 with the target's reasons when it refuses; nil when there is no target or no copy.
    Rtl::Intf<IEMRoot> ApplyTo(IEMRoot* target) override;
    // ETemplate 1255 for nil; the copy never carries the source's identity, owner or audit data.
    void ExtractFrom(IEMRoot* source, const std::string& sourceName) override;
    std::string GetAsXML() override;
    std::string GetNotes() override { return FNotes; }
    std::string GetOriginalSource() override { return FOriginalSource; }
    Rtl::Intf<IEMRoot> GetTplObject() override { return FTplObject; }
    void SetNotes(const std::string& value) override;
    void SetOriginalSource(const std::string& value) override;

    void ClearModified() override;
    std::string GetSummaryRoot() override { return "EMTemplate"; }
    void SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    void Detach();
    std::string FOriginalSource;
    Rtl::Intf<IEMRoot> FTplObject;
    std::string FNotes;
};

enum TSearchObjectType : std::uint8_t {
    soExperiment, soAnalysis, soColorComp, soStdCurve, soMacro, soTemplate, soExperimentKit, soAny, soQuery
};
Rtl::PTypeInfo SearchObjectTypeTypeInfo();

// The criteria of a saved search of the object store (the object answers IEMPersistent as well).
struct IEMQuery : Rtl::IInterface {
    TN_INTERFACE(IEMQuery, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4ED5}");
    virtual std::string GetSearchName() = 0;
    virtual void SetSearchName(const std::string& value) = 0;
    virtual std::string GetSearchOwner() = 0;
    virtual void SetSearchOwner(const std::string& value) = 0;
    virtual TSearchObjectType GetSearchObject() = 0;
    virtual void SetSearchObject(TSearchObjectType value) = 0;
    virtual double GetDateFrom() = 0;
    virtual void SetDateFrom(double value) = 0;
    virtual double GetDateTo() = 0;
    virtual void SetDateTo(double value) = 0;
    virtual std::int32_t GetDateOption() = 0;
    virtual void SetDateOption(std::int32_t value) = 0;
    virtual std::int32_t GetModDate() = 0;
    virtual void SetModDate(std::int32_t value) = 0;
    virtual bool GetSaved() = 0;
    // Stores without a change report.
    virtual void SetSaved(bool value) = 0;
    virtual std::int32_t GetDateSelection() = 0;
    virtual void SetDateSelection(std::int32_t value) = 0;
    virtual std::string GetSampleName() = 0;
    virtual void SetSampleName(const std::string& value) = 0;
    virtual std::string GetInstrumentName() = 0;
    virtual void SetInstrumentName(const std::string& value) = 0;
    virtual std::string GetCCCName() = 0;
    virtual void SetCCCName(const std::string& value) = 0;
    virtual std::string GetStdCurveName() = 0;
    virtual void SetStdCurveName(const std::string& value) = 0;
    virtual std::string GetKitMacroTmpName() = 0;
    virtual void SetKitMacroTmpName(const std::string& value) = 0;
    virtual std::int32_t GetDays() = 0;
    virtual void SetDays(std::int32_t value) = 0;
    virtual std::int32_t GetMonths() = 0;
    virtual void SetMonths(std::int32_t value) = 0;
    virtual bool GetAdvanced() = 0;
    virtual void SetAdvanced(bool value) = 0;
    virtual std::string GetAnalysisName() = 0;
    virtual void SetAnalysisName(const std::string& value) = 0;
};

class TEMQuery : public TEMPersistent, public IEMQuery {
    TN_CLASS(TEMQuery, TEMPersistent, IEMQuery)
    TN_FORWARD_IINTERFACE(TEMPersistent)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    static const Rtl::TPropertyTable& PublishedProperties();

#define TN_QUERY_FIELD(Type, Name)                                                                            \
    Type Get##Name() override { return F##Name; }                                                             \
    void Set##Name(Type value) override;
#define TN_QUERY_TEXT(Name)                                                                                   \
    std::string Get##Name() override { return F##Name; }                                                      \
    void Set##Name(const std::string& value) override;
    TN_QUERY_TEXT(SearchName)
    TN_QUERY_TEXT(SearchOwner)
    TN_QUERY_FIELD(TSearchObjectType, SearchObject)
    TN_QUERY_FIELD(double, DateFrom)
    TN_QUERY_FIELD(double, DateTo)
    TN_QUERY_FIELD(std::int32_t, DateOption)
    TN_QUERY_FIELD(std::int32_t, ModDate)
    TN_QUERY_FIELD(bool, Saved)
    TN_QUERY_FIELD(std::int32_t, DateSelection)
    TN_QUERY_TEXT(SampleName)
    TN_QUERY_TEXT(InstrumentName)
    TN_QUERY_TEXT(CCCName)
    TN_QUERY_TEXT(StdCurveName)
    TN_QUERY_TEXT(KitMacroTmpName)
    TN_QUERY_FIELD(std::int32_t, Days)
    TN_QUERY_FIELD(std::int32_t, Months)
    TN_QUERY_FIELD(bool, Advanced)
    TN_QUERY_TEXT(AnalysisName)
#undef TN_QUERY_FIELD
#undef TN_QUERY_TEXT

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FSearchName, FSearchOwner;
    TSearchObjectType FSearchObject = soExperiment;
    double FDateFrom = 0, FDateTo = 0;
    std::int32_t FDateOption = 0, FModDate = 0;
    bool FSaved = false;
    std::int32_t FDateSelection = 0;
    std::string FSampleName, FInstrumentName, FCCCName, FStdCurveName, FKitMacroTmpName;
    std::int32_t FDays = 0, FMonths = 0;
    bool FAdvanced = false;
    std::string FAnalysisName;
};

} // namespace BaseModel
