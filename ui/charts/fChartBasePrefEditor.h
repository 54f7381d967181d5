#pragma once
// The common base of the pages on which a chart property is edited in the user's preferences: it holds the
// property and the preview data and tells the page, through its hooks, when one of them changes.

#include "model/intRun.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impZDSample.h"
#include "persistence/intAppProperties.h"
#include "platform/ui/uikit/Controls.h"

#include <string>

namespace BaseViews {

class TChartBasePrefEditor : public UiKit::TFrame {
    TN_CLASS(TChartBasePrefEditor, UiKit::TFrame)
public:
    explicit TChartBasePrefEditor(Rtl::TComponent* owner = nullptr);

    Rtl::Intf<BaseModel::IAcquisitionStore> AcquisitionStore() const { return FAcquisitionStore; }
    void SetAcquisitionStore(BaseModel::IAcquisitionStore* value);
    bool Active() const { return FActive; }
    void SetActive(bool value);
    bool AllowEditing() const { return FAllowEditing; }
    void SetAllowEditing(bool value);
    Rtl::Intf<BaseStore::IAppProperty> EditProperty() const { return FEditProperty; }
    void SetEditProperty(BaseStore::IAppProperty* value);
    Rtl::Intf<BaseModel::IBaseRunProgramList> ProgramList() const { return FProgramList; }
    void SetProgramList(BaseModel::IBaseRunProgramList* value);
    Rtl::Intf<BaseModel::ISampleSubsetList> SubsetList() const { return FSubsetList; }
    void SetSubsetList(BaseModel::ISampleSubsetList* value);

    // Hooks, in this order; all empty here except GetTitle.
    virtual void AcquistionStoreChanged() {}
    virtual void ActiveChanged() {}
    virtual void AllowEditingChanged() {}
    virtual void EditPropertyChanged() {}
    // The page's title; a page that does not name itself shows a text saying so.
    virtual std::string GetTitle();
    virtual void ProgramListChanged() {}
    virtual void SubsetListChanged() {}
    virtual void TransferFromObject() {}

private:
    Rtl::Intf<BaseModel::IAcquisitionStore> FAcquisitionStore;
    bool FActive = false;
    bool FAllowEditing = false;
    Rtl::Intf<BaseStore::IAppProperty> FEditProperty;
    Rtl::Intf<BaseModel::IBaseRunProgramList> FProgramList;
    Rtl::Intf<BaseModel::ISampleSubsetList> FSubsetList;
};

} // namespace BaseViews
