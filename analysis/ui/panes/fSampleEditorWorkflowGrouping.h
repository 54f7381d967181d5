#pragma once
// The sample-editor workflow of grouping analyses: besides the common name and replicate commands it sets the
// grouping sample type of the selected samples (unknown, negative control, melting standard) and their genotype
// name. Each grouping family names its two property types.

#include "analysis/framework/impGrouping.h"
#include "app/basepanes/fSampleEditorWorkflowCommon.h"

#include <string>
#include <vector>

namespace UiKit {
class TGroupBox;
}

namespace BasePanes {
class TRadioButton;
}

namespace AnalysisPanes {

class TSampleEditorWorkflowGrouping : public BasePanes::TSampleEditorWorkflowCommon {
    TN_CLASS(TSampleEditorWorkflowGrouping, BasePanes::TSampleEditorWorkflowCommon)
public:
    explicit TSampleEditorWorkflowGrouping(Rtl::TComponent* owner = nullptr);

    // Overrides of the workflow.
    Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredFilterPropertyTypes() override;
    Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredSelectorPropertyTypes() override;
    Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredTablePropertyTypes() override;
    Rtl::Intf<BaseModel::IPropertyType> GetFilterPropertyType() override;
    void InitWorkflowPropertyTypes(std::vector<std::string>& names) override;
    void RightsChanged() override;
    void refreshDataValues() override;

    // New virtuals; a family names its two property types.
    virtual std::string GetGenotypeConstant();
    virtual std::string GetSampleTypeConstant();
    virtual void DoRefreshSampleType(const std::string& sampleType);
    virtual bool IsGenotypeEnabled(const std::string& sampleType);
    virtual void RefreshSampleTypes();

    void RefreshGenotype();
    void SetSampleType(AnalysisModel::TGroupingSampleType value);
    AnalysisModel::TGroupingSampleType SampleType() const { return FSampleType; }
    bool GenotypeChanged() const { return FGenotypeChanged; }
    void DoGenotypeChanged();

    // Event handlers of the form.
    void rbSTunknownClick(Rtl::TObject*) { SetSampleType(AnalysisModel::mstUnknown); }
    void rbSTnegativeClick(Rtl::TObject*) { SetSampleType(AnalysisModel::mstNegControl); }
    void rbSTstandardClick(Rtl::TObject*) { SetSampleType(AnalysisModel::mstMeltStd); }
    void editGenotypeChange(Rtl::TObject*) { FGenotypeChanged = true; }
    void editGenotypeExit(Rtl::TObject*) { DoGenotypeChanged(); }
    void editGenotypeKeyUp(Rtl::TObject* sender, std::uint16_t& key);

    UiKit::TGroupBox* gbSampleType = nullptr;
    BasePanes::TRadioButton* rbSTunknown = nullptr;
    BasePanes::TRadioButton* rbSTnegative = nullptr;
    BasePanes::TRadioButton* rbSTstandard = nullptr;
    UiKit::TPanel* pnlGenotypeHost = nullptr;
    UiKit::TLabel* lblGenotype = nullptr;
    UiKit::TEdit* editGenotype = nullptr;

private:
    Rtl::Intf<BaseModel::IPropertyType> TypeNamed(const std::string& name);
    void checkGenotypeEnabled();
    std::string MissingOverride(const char* operation);
    AnalysisModel::TGroupingSampleType FSampleType = AnalysisModel::mstUnknown;
    bool FGenotypeChanged = false;
    bool FRefreshing = false;
};

} // namespace AnalysisPanes
