#pragma once
// The sample-editor workflow of quantification ("Abs Quant"): besides the common name and replicate commands it
// sets the quantification sample type of the selected samples, the concentration of standards, and makes an
// automatic dilution series of standards over the selected wells.

#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "app/basepanes/fSampleEditorWorkflowCommon.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace UiKit {
class TGroupBox;
}

namespace BasePanes {
class TRadioButton;
}

namespace QuantPanes {

inline constexpr const char* QuantSampleTypePropertyType = "Quantification Sample Type";
inline constexpr const char* ConcentrationPropertyType = "Concentration";

// What the automatic standards write: the selected wells' positions, then per well (in plate order) the well it
// is a replicate of and its concentration. Each sample looks its entries up by its own position, so the order in
// which the selection was visited does not matter.
class TAutoStdVisitor {
public:
    // Takes the position text and number of one visited sample.
    void VisitPosition(BaseModel::IProperty* property);
    // The position texts in the order visited.
    std::vector<std::string> WellTexts() const;
    // The series for the wells; EAssertionFailed for replicates <= 0.
    void MakeSeries(std::int32_t replicates, double initial, double dilution);
    void VisitReplicateOf(BaseModel::IProperty* property);
    void VisitConcentration(BaseModel::IProperty* property);

    // Position text and number, in plate order once the series is made.
    std::vector<std::pair<std::string, std::int32_t>> Positions;
    std::vector<std::int32_t> ReplicateOf;
    std::vector<double> Concentrations;

private:
    // The index of the sample's position in the sorted positions, -1 when it has none there.
    int IndexOf(BaseModel::IProperty* property) const;
};

class TSampleEditorWorkflowQuant : public BasePanes::TSampleEditorWorkflowCommon {
    TN_CLASS(TSampleEditorWorkflowQuant, BasePanes::TSampleEditorWorkflowCommon)
public:
    explicit TSampleEditorWorkflowQuant(Rtl::TComponent* owner = nullptr);
    static std::string WorkflowName() { return "Abs Quant"; }
    static std::int32_t Priority() { return 100; }

    // Overrides of the workflow.
    Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredFilterPropertyTypes() override;
    Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredSelectorPropertyTypes() override;
    Rtl::Intf<BaseModel::IPropertyTypeList> GetDesiredTablePropertyTypes() override;
    Rtl::Intf<BaseModel::IPropertyType> GetFilterPropertyType() override;
    void InitWorkflowPropertyTypes(std::vector<std::string>& names) override;
    void RightsChanged() override;
    void refreshDataValues() override;
    int GetDesiredWidth() override;

    // Writes the type into every selected sample and refreshes the concentration.
    void SetSampleType(QuantModel::TQuantSampleType value);
    QuantModel::TQuantSampleType SampleType() const { return FSampleType; }
    bool ConcentrationTyped() const { return FConcTyped; }
    // A typed number makes the selection standards of that concentration; other texts change nothing, and a
    // negative number is refused with a message.
    void DoConcentrationEntered();
    virtual void ShowMessage(const std::string& text);
    void btnAutoStdClick(Rtl::TObject* sender);
    // Whether the user may edit: the rights to edit all samples and no read-only editor.
    bool MayEdit() { return EditAll() && !ReadOnly(); }

    UiKit::TGroupBox* gbSampleType = nullptr;
    BasePanes::TRadioButton* rbSTunknown = nullptr;
    BasePanes::TRadioButton* rbSTcalibrator = nullptr;
    BasePanes::TRadioButton* rbSTnegative = nullptr;
    BasePanes::TRadioButton* rbSTstandard = nullptr;
    UiKit::TPanel* pnlConcHost = nullptr;
    UiKit::TLabel* lblConcentration = nullptr;
    UiKit::TEdit* editConcentration = nullptr;
    UiKit::TButton* btnAutoStd = nullptr;

private:
    Rtl::Intf<BaseModel::IPropertyType> TypeNamed(const std::string& name);
    std::vector<BasePanes::TRadioButton*> Buttons() const {
        return {rbSTunknown, rbSTcalibrator, rbSTnegative, rbSTstandard};
    }
    void WriteSampleType(QuantModel::TQuantSampleType value);
    void RefreshSampleType();
    void RefreshConcentration();
    QuantModel::TQuantSampleType FSampleType = QuantModel::qsUnknown;
    bool FConcTyped = false;
};

} // namespace QuantPanes
