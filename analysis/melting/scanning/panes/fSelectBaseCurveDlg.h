#pragma once
// The dialog that picks the base curve of the difference plot: the analysis' samples in a list and the plot that
// follows the focused sample. The analysis is inside a base-curve update while the dialog is open; OK ends it,
// anything else cancels it, and the plot's designer gets its own sample list back.

#include "analysis/melting/scanning/intScanningAnalysis.h"
#include "app/basepanes/fBaseModalDlg.h"
#include "ui/charts/uZDDesignedChart.h"

namespace BaseViews {
class TDxSampleAwareTblBroker;
class TEMListObjectSource;
class TSelectionList;
class TSampleObjListAwareDesigner;
} // namespace BaseViews
namespace UiKit {
class TTreeList;
}

namespace ScanPanes {

inline constexpr const char* SelectBaseCurveCaption = "Select Sample for Base Curve";

class TSelectBaseCurveDlg : public BasePanes::TBaseModalDlg {
    TN_CLASS(TSelectBaseCurveDlg, BasePanes::TBaseModalDlg)
public:
    explicit TSelectBaseCurveDlg(Rtl::TComponent* owner = nullptr);
    // True when the user confirmed.
    static bool Execute(ScanModel::IScanningAnalysis* analysis, BaseViews::TSampleObjListAwareDesigner* designer,
                        BaseViews::IAppProperty* appProperty);
    // A test answers the dialog while it is shown.
    static inline std::function<void(TSelectBaseCurveDlg*)> OnShown;
    void Setup(ScanModel::IScanningAnalysis* analysis, BaseViews::TSampleObjListAwareDesigner* designer,
               BaseViews::IAppProperty* appProperty);
    void SampleTreeListSelectionChange(int row);
    // Gives the designer its own sample list back.
    void Restore();

    UiKit::TTreeList* SampleTreeList = nullptr;
    BaseViews::TBaseDesignedChart* chtDifference = nullptr;
    BaseViews::TEMListObjectSource* SampleObjectSource = nullptr;
    BaseViews::TSelectionList* SelectionList = nullptr;
    BaseViews::TDxSampleAwareTblBroker* SampleTblBroker = nullptr;

private:
    Rtl::Intf<ScanModel::IScanningAnalysis> FAnalysis;
    BaseViews::TSampleObjListAwareDesigner* FDesigner = nullptr;
    BaseViews::TEMListObjectSource* FPreviousList = nullptr;
};

} // namespace ScanPanes
