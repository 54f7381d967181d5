#pragma once
// The sample-editor workflow of relative quantification ("Rel Quant"): the quantification workflow with the
// combined sample and target type in place of the quantification sample type, and a "Gene target" group that
// gives the selected samples a target name, an efficiency and a target type.

#include "analysis/quantification/quant/panes/fSampleEditorWorkflowQuant.h"
#include "analysis/relquant/model/intRelQuantAnalysis.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RelQuantPanes {

inline constexpr const char* TargetNamePropertyName = "Target Name";
inline constexpr const char* TargetTypePropertyName = "Target Type";
inline constexpr const char* EfficiencyPropertyName = "Efficiency";

// The experiment-model schema's sample property type of that name, per sample or per channel; nil when none.
Rtl::Intf<BaseModel::IPropertyType> SchemaSampleType(const std::string& name);

class TSampleEditorWorkflowRelQuant : public QuantPanes::TSampleEditorWorkflowQuant {
    TN_CLASS(TSampleEditorWorkflowRelQuant, QuantPanes::TSampleEditorWorkflowQuant)
public:
    explicit TSampleEditorWorkflowRelQuant(Rtl::TComponent* owner = nullptr);
    static std::string WorkflowName() { return "Rel Quant"; }
    static std::int32_t Priority() { return 200; }

    Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredFilterPropertyTypes() override;
    Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredSelectorPropertyTypes() override;
    Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredTablePropertyTypes() override;
    Rtl::Intf<BaseModel::IPropertyType> GetFilterPropertyType() override;
    void InitWorkflowPropertyTypes(std::vector<std::string>& names) override;
    void RightsChanged() override;
    void refreshDataValues() override;

    // Gives the typed target name to the selection (only when one was typed since the last refresh).
    void DoTargetNameEntered();
    // Gives a typed number to the selection as its efficiency; any other text changes nothing. Either way the
    // edit shows the selection's common value again.
    void DoEfficiencyEntered();
    // Gives the type to the selection's "Target Type" at once.
    void SetTargetType(RelQuantModel::TRelQuantDataType value);
    bool TargetNameTyped() const { return FTargetNameChanged; }
    bool EfficiencyTyped() const { return FEfficiencyChanged; }
    double LastEfficiency() const { return FEfficiency; }
    RelQuantModel::TRelQuantDataType TargetType() const { return FTargetType; }

    UiKit::TPanel* pnlRelQuantHost = nullptr;
    UiKit::TGroupBox* gbGeneTarget = nullptr;
    UiKit::TLabel* lblTargetName = nullptr;
    UiKit::TEdit* editTargetName = nullptr;
    UiKit::TLabel* lblEfficiency = nullptr;
    UiKit::TEdit* editEfficiency = nullptr;
    BasePanes::TRadioButton* tbTarget = nullptr;
    BasePanes::TRadioButton* rbReference = nullptr;
    BasePanes::TRadioButton* rbUnassigned = nullptr;

private:
    // Lets type a come before type b in the table and selector, and puts both into the list.
    void OrderBefore(BaseModel::IPropertyTypeList* list, const std::string& a, const std::string& b);
    void Adjust(BaseModel::IPropertyTypeList* list);
    std::vector<BasePanes::TRadioButton*> TypeButtons() const { return {tbTarget, rbReference, rbUnassigned}; }
    void RefreshTargetName();
    void RefreshTargetType();
    void RefreshEfficiency();
    bool FTargetNameChanged = false;
    bool FEfficiencyChanged = false;
    double FEfficiency = 0;
    RelQuantModel::TRelQuantDataType FTargetType = RelQuantModel::dtNone;
};

} // namespace RelQuantPanes
