#pragma once
// The sample editor's page for colour compensation calibrations: besides the common name and replicate commands
// it sets the dominant channel ("Water" or an active channel) of the selected samples.

#include "app/basepanes/fSampleEditorWorkflowCommon.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UiKit {
class TLabel;
}
namespace ViewKit {
class TComboBox;
}

namespace ColorCompPanes {

class TSampleEditorWorkflowColorComp : public BasePanes::TSampleEditorWorkflowCommon {
    TN_CLASS(TSampleEditorWorkflowColorComp, BasePanes::TSampleEditorWorkflowCommon)
public:
    explicit TSampleEditorWorkflowColorComp(Rtl::TComponent* owner = nullptr);
    static std::string Name() { return "Color Comp"; }
    static std::string WorkflowName() { return Name(); }
    static std::int32_t Priority() { return 600; }

    // Overrides of the workflow.
    void AnalysisAndSampleInfoChanged() override;
    Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredFilterPropertyTypes() override;
    Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredSelectorPropertyTypes() override;
    Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredTablePropertyTypes() override;
    Rtl::Intf<BaseModel::IPropertyType> GetFilterPropertyType() override;
    void InitWorkflowPropertyTypes(std::vector<std::string>& names) override;
    void RightsChanged() override;
    void refreshDataValues() override;

    void refreshDominantChannelSelector();
    void refreshDataDomChan();
    void cbDomChannelChange(Rtl::TObject* sender);
    const std::string& LastChosen() const { return FChosen; }

    UiKit::TLabel* lblDomChannel = nullptr;
    ViewKit::TComboBox* cbDomChannel = nullptr;

private:
    Rtl::Intf<BaseModel::IPropertyType> DominantType();
    std::string FChosen;
    bool FFilling = false;
};

} // namespace ColorCompPanes
