#pragma once
// The settings dialog of a relative quantification analysis ("Rel Quant Settings"): manual pair editing, which
// ratios and Cp columns show, mean or median Cp, and a linear or logarithmic bar chart.

#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "app/basepanes/fBaseModalDlg.h"

#include <string>
#include <vector>

namespace UiKit {
class TCheckBox;
class TGroupBox;
} // namespace UiKit

namespace BasePanes {
class TRadioButton;
}

namespace RelQuantPanes {

// A group box of radio buttons with an item index.
struct TRadioGroup {
    UiKit::TGroupBox* Box = nullptr;
    std::vector<BasePanes::TRadioButton*> Items;
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::string ItemCaption(int index) const;
};

class TRelQuantDisplay : public BasePanes::TBaseModalDlg {
    TN_CLASS(TRelQuantDisplay, BasePanes::TBaseModalDlg)
public:
    static constexpr const char* Title = "Rel Quant Settings";

    explicit TRelQuantDisplay(Rtl::TComponent* owner = nullptr);
    // The dialog for the analysis, loaded from it and shown modally; true when it closed with OK.
    static bool Execute(RelQuantModel::IRelQuantAnalysis* analysis);

    void LoadFrom(RelQuantModel::IRelQuantAnalysis* analysis);
    bool DoApplyChanges() override;

    UiKit::TGroupBox* gbManualPairing = nullptr;
    UiKit::TGroupBox* gbRatios = nullptr;
    UiKit::TGroupBox* gbResultTable = nullptr;
    UiKit::TCheckBox* cbManualPairing = nullptr;
    UiKit::TCheckBox* cbConcRatio = nullptr;
    UiKit::TCheckBox* cbNormRatio = nullptr;
    UiKit::TCheckBox* cbRatioSTD = nullptr;
    UiKit::TCheckBox* cbMedianCp = nullptr;
    UiKit::TCheckBox* cbCpMedianSTD = nullptr;
    // The notes under the check boxes, two lines each.
    std::vector<std::string> ManualPairingNote, NormRatioNote, MedianCpNote;
    TRadioGroup rgStatMode;
    TRadioGroup rgBarChart;

private:
    Rtl::Intf<RelQuantModel::IRelQuantAnalysis> FAnalysis;
};

} // namespace RelQuantPanes
