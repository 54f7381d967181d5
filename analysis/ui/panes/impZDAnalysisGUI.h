#pragma once
// The analysis GUI service ("KORAL_Analysis_GUI"): tells the report service which report fields every analysis
// offers and holds the application object while the services run; and the sizing routine that fits a group box
// around a one-column tree list.

#include "foundation/framework/services/uService.h"
#include "ui/shell/intZDApplication.h"

namespace UiKit {
class TTreeList;
}
namespace ViewKit {
class TCUIGroupBox;
}

namespace AnalysisPanes {

class TAnalysisGUIService : public BaseRuntime::TService {
    TN_CLASS(TAnalysisGUIService, BaseRuntime::TService)
public:
    static constexpr const char* VersionDescription = "KORAL Common Analysis GUI Service";
    static constexpr const char* ReportClass = "Analysis";

    void AfterConstruction() override;
    // Empty until all services are loaded and again after unloading.
    Rtl::Intf<BaseViews::IEMApplication> Application() const { return FApplication; }

protected:
    void DoAllServicesLoaded() override;
    void DoUnloading() override;

private:
    Rtl::Intf<BaseViews::IEMApplication> FApplication;
};

namespace impZDAnalysisGUI {

// The report fields of the class "Analysis", in the order they are registered.
const std::vector<std::string>& AnalysisReportFields();

// Fits the group box to the tree list's one column (best fit first) and to its rows, at most maxHeight high
// less the tree list's top margin; then fills the group box with the tree list inside its margins.
void SizeSingleColumnTreeList(ViewKit::TCUIGroupBox* groupBox, UiKit::TTreeList* treeList, int column, int maxHeight);

// The pixel height of one row of a tree list (its default row height).
int DefaultRowHeight(UiKit::TTreeList* treeList);

} // namespace impZDAnalysisGUI

} // namespace AnalysisPanes
