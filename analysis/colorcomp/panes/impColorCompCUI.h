#pragma once
// The service of the colour compensation panes ("KORAL_ColorComp_CUI"): once every service is loaded it gives the
// sample editor the dominant-channel editor and table column and the colour compensation workflow; unloading takes
// them back. The pane registers with the pane factory from its own unit.

#include "foundation/framework/services/uService.h"
#include "model/intDUDuvModel.h"
#include "ui/shell/samples/uSampleEditorFactory.h"

#include <string>
#include <vector>

namespace ColorCompPanes {

inline constexpr const char* DominantChannelProperty = "Dominant Channel";

// "Water", then the active channel names of the detection format of the experiment's run programs (only "Water"
// without experiment or format).
std::vector<std::string> DominantChannelChoices(BaseModel::IDetectionFormat* format);
Rtl::Intf<BaseModel::IDetectionFormat> RunProgramsFormat(BaseModel::IExperimentDataSource* data);

// The sample table's column of the dominant channel: a pick list of "Water" and the active channels of the
// experiment it is bound to, rebuilt when the run programs' detection formats change.
class TColorCompDomChanColumn : public BaseViews::TEnumColumn, public BaseModel::IExpDataAware {
    TN_CLASS(TColorCompDomChanColumn, BaseViews::TEnumColumn, BaseModel::IExpDataAware)
    TN_FORWARD_IINTERFACE(BaseViews::TEnumColumn)
public:
    explicit TColorCompDomChanColumn(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;
    // The property's type is kept; its values are the experiment's channels, not an enumeration's.
    void SetPropertyType(BaseModel::IPropertyType* type) override { FKeptType = type; }
    Rtl::Intf<BaseModel::IPropertyType> GetPropertyType() override { return FKeptType; }

    Rtl::Intf<BaseModel::IExperimentDataSource> GetExpData() const { return FData; }
    void SetExpData(BaseModel::IExperimentDataSource* data) override;
    void RebuildList();
    void HandleModified(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                        BaseStore::TModificationType type);

private:
    void Watch(bool on);
    Rtl::Intf<BaseModel::IExperimentDataSource> FData;
    Rtl::Intf<BaseModel::IPropertyType> FKeptType;
};

class TColorCompCUIService : public BaseRuntime::TService {
    TN_CLASS(TColorCompCUIService, BaseRuntime::TService)
public:
    static constexpr const char* VersionDescription = "KORAL Color Compensation CUI Service";
    void AfterConstruction() override;

protected:
    void DoAllServicesLoaded() override;
    void DoUnloading() override;

private:
    bool FRegistered = false;
};

} // namespace ColorCompPanes
