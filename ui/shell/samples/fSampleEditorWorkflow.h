/*
 * Forms the link between an information object, a sample selector and a row source, which are set
 * from outside and may be null. The base listens to them and turns their notices into calls of
 * virtual hooks; a subclass overrides the hooks for property types, rights and redisplay. Edits
 * pass through VisitSelectedSamples, during which Busy is true, and SyncUItoWorkflow carries the
 * wanted property types into the show flags. The links have to be cut before destruction, as the
 * selector and the source are held as plain pointers.
 */
#pragma once
// The sample editor workflow: the frame base of each analysis type's sample-editing panel. A subclass says which
// property types the selector editor, the sample table and the filter panel show; the base edits the selected
// samples in one batch, finds their common values, refreshes when the edited information or the selector's
// working subset changes, and offers the replicate actions.

#include "model/intPropertyTypes.h"
#include "model/samples/impReplicateVisitors.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/samples/uShellMessages.h"
#include "ui/viewkit/QblObjectSource.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Rtl {
class TStrings;
class TStringList;
} // namespace Rtl

namespace BaseViews {

class TAnlsInfoObjectSource;
class TfrmSampleSelector;

// Collects the distinct texts of the visited properties.
class TUniqueSelectedValueVisitor {
public:
    // The target is borrowed and must outlive the visitor; checkDuplicates may be false for a list
    // that drops repeats itself.
    TUniqueSelectedValueVisitor(Rtl::TStrings* target, bool checkDuplicates)
        : Target(target), CheckDuplicates(checkDuplicates) {}
    void Visit(BaseModel::IProperty* property);
    Rtl::TStrings* Target;
    bool CheckDuplicates;
};

class TSampleEditorWorkflow : public UiKit::TFrame, public ViewKit::IQblSourceNotifiee {
    TN_CLASS(TSampleEditorWorkflow, UiKit::TFrame)
public:
    explicit TSampleEditorWorkflow(Rtl::TComponent* owner = nullptr);
    ~TSampleEditorWorkflow() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;
    // Static, so a subclass hides it rather than overriding it: the answer depends on the class
    // named in the call. The default is the largest 32-bit signed number.
    static std::int32_t Priority() { return 2147483647; }
    // The name the workflow is known by (empty: its class name).
    static std::string WorkflowName() { return {}; }

    void SetAnalysisAndSampleInfo(BaseModel::IAnlsAndSampleInfo* info);
    Rtl::Intf<BaseModel::IAnlsAndSampleInfo> AnalysisAndSampleInfo() const { return FInfo; }
    void SetSelector(TfrmSampleSelector* selector);
    TfrmSampleSelector* Selector() const { return FSelector; }
    void SetAnalysisInfoObjectSource(TAnlsInfoObjectSource* source);
    TAnlsInfoObjectSource* AnalysisInfoObjectSource() const { return FSource; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    bool EditAll() const { return FEditAll; }
    void SetEditAll(bool value);
    bool Busy() const { return FBusy; }
    // Sorted after construction; keep that order, since lookups use a binary search.
    const std::vector<std::string>& WorkflowPropertyTypeNames() const { return FNames; }

    void SyncUItoWorkflow(bool clearFirst);
    void VisitSelectedSamples(const std::string& propertyName,
                              const std::function<void(BaseModel::IProperty*)>& visit);
    // Replaces the content of strings; a TStringList is also switched to sorted and to ignoring
    // duplicates.
    void FindUniqueSelectedValues(Rtl::TStrings* strings, const std::string& propertyName);
    std::string FindSingleUniqueSelectedValue(const std::string& propertyName);
    // Runs a replicate visitor of that kind over the selected rows' "Replicate of" properties.
    void VisitReplicates(std::unique_ptr<BaseModel::TReplicateVisitor> visitor);
    void FilterPropertyTypeChanged() {
        if (OnFilterPropertyTypeChanged) OnFilterPropertyTypeChanged(this);
    }
    UiKit::TNotifyEvent OnFilterPropertyTypeChanged;
    virtual void Loaded();

    // The replicate actions.
    UiKit::TActionList* actlReplicates = nullptr;
    UiKit::TAction* actMakeReplicates = nullptr;
    UiKit::TAction* actAutoReplicate = nullptr;
    UiKit::TAction* actClearReplicates = nullptr;
    int DesiredHeight() const { return FDesiredHeight; }
    // Valid until BeforeDestruction, which frees the target.
    TShellMessageTarget& MessageTarget() { return *FTarget; }

    // Called after the info is exchanged; AnalysisAndSampleInfo already returns the new one, which
    // can be null.
    virtual void AnalysisAndSampleInfoChanged() {}
    virtual int GetDesiredHeight() { return FDesiredHeight; }
    virtual int GetDesiredWidth() { return 200; }
    // The three list getters answer a list fresh from NewTypeList with nothing added, so a
    // subclass overrides just those it needs.
    virtual Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredFilterPropertyTypes();
    virtual Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredSelectorPropertyTypes();
    virtual Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredTablePropertyTypes();
    virtual Rtl::Intf<BaseModel::IPropertyType> GetFilterPropertyType();
    // An override that does not call this version loses the refresh on channel and property
    // changes.
    virtual void handleInfoChanges(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                                   BaseStore::TModificationType type);
    // Return true to treat the error as dealt with, so VisitSelectedSamples returns normally;
    // false lets it travel on.
    virtual bool handleWorkflowException(const std::exception& error) { return false; }
    virtual void handleWorkingSubsetChanged(Rtl::TObject* sender, BaseStore::IEMRoot* object,
                                            const std::string& propertyName, BaseStore::TModificationType type);
    // Fills in the names whose property changes cause a refresh; with none, changes of the
    // selected channels alone do.
    virtual void InitWorkflowPropertyTypes(std::vector<std::string>& names) { names.clear(); }
    // Called after a change of ReadOnly or EditAll and from Loaded, but not when a setter gets the
    // value it already has.
    virtual void RightsChanged() {}
    // Reached through a posted message, so by then the selection may have changed again; read the
    // current state.
    virtual void refreshDataValues() {}

    void SourceChanged(ViewKit::TQblObjectSource*, int, int, int, const Rtl::Variant&) override {}
    void SourceFreed(ViewKit::TQblObjectSource* sender) override;

private:
    void OnInfoChanges(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                       BaseStore::TModificationType type) {
        handleInfoChanges(sender, object, propertyName, type);
    }
    void OnWorkingSubsetChanged(Rtl::TObject* sender, BaseStore::IEMRoot* object, const std::string& propertyName,
                                BaseStore::TModificationType type) {
        handleWorkingSubsetChanged(sender, object, propertyName, type);
    }
    void UpdateReplicateActions();
    Rtl::Intf<BaseModel::IPropertyTypeList> NewTypeList();
    Rtl::Intf<BaseModel::IAnlsAndSampleInfo> FInfo;
    TAnlsInfoObjectSource* FSource = nullptr;
    TfrmSampleSelector* FSelector = nullptr;
    bool FReadOnly = false, FEditAll = false, FBusy = false;
    int FDesiredHeight = 0;
    std::vector<std::string> FNames;
    std::unique_ptr<TShellMessageTarget> FTarget;
};

} // namespace BaseViews
