#pragma once
// The pane of the "Tm Calling" analysis: the base melt pane with up to six peaks' result columns in the sample
// list, switches for shoulders and the shown peak values, the automatic or manual Tm method, and in the manual
// method six edit frames whose cursors lie on the melting-peak chart. Every finished edit refits the selected
// included samples at once, on the main thread.

#include "analysis/melting/melt/panes/fZDMeltAnalysisPane.h"
#include "analysis/melting/tmcall/intZDMeltPeakAnalysis.h"
#include "analysis/melting/tmcall/panes/fZDMeltPeakEditFrame.h"

#include <array>
#include <cstdint>
#include <string>

namespace AnalysisViews {
class TMeltPeakDesigner;
}
namespace MeltViews {
class TMeltFluorHistDesigner;
class TZDMeltCurveDesigner;
class TZDMeltPeakDesigner;
} // namespace MeltViews
namespace TmCallViews {
class TDxMeltSampleTblBroker;
class TMeltPeakObjectSource;
} // namespace TmCallViews

namespace TmCallPanes {

inline constexpr const char* MeltPeakPaneTitle = "Melting Temperature & Peak Area  Analysis";
inline constexpr const char* MeltPeakPaneCaption = "Melting Temperature & Peak Area Analysis Pane";
inline constexpr const char* MeltPeakPaneKey = "Tm Peak Analysis";
inline constexpr const char* TnMeltPeakPaneKey = "TN Tm Peak Analysis";
inline constexpr const char* ManualTmErrorText = "Error calculating area(s), width(s) and height(s)";
inline constexpr const char* SelectionLogicError = "Logic error in selection list.";
inline constexpr const char* ShowCallsName = "ShowCalls";
// The silent errors of a frame asking for its range.
inline constexpr const char* NoSamplesSelectedText =
    "No samples selected in TEMMeltPeakPane.HandleNeedNewTM - Check manual Tm values.";
inline constexpr const char* OutOfSyncText = "Working Samples and Selection List are out of sync - Check manual Tm values";
inline constexpr const char* SelectedSampleMissingText = "Unable to find the selected sample - Check manual Tm values.";
// The Tag of the result band's status column (peak columns carry 10 + their peak).
inline constexpr int StatusColumnTag = 17;

class TEMMeltPeakPane : public MeltPanes::TEMBaseMeltPane, public BaseViews::IZDSelectionAware {
    TN_CLASS(TEMMeltPeakPane, MeltPanes::TEMBaseMeltPane, BaseViews::IZDSelectionAware)
    TN_FORWARD_IINTERFACE(MeltPanes::TEMBaseMeltPane)
public:
    static constexpr int PeakFrames = 6;

    explicit TEMMeltPeakPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void BeforeDestruction() override;
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void Initialize() override;
    void EvaluateAccessRights() override;
    void DoTransferFromObject() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    bool AllowApplyTemplate() override;
    bool AllowSaveTemplate() override;
    void TemplateApplied() override;
    bool CanEnableColorComp() override;
    void DoColourCompensationChanged() override;
    Rtl::TClass GetSampleObjectSourceClass() override;
    Rtl::TClass GetSampleTableBrokerClass() override;
    void CreateDisplay() override;
    void ResetDisplay() override;
    void UpdateColumns(std::int32_t kind, const std::string& prefix, bool visible) override;

    // IZDSelectionAware: only a finished selection change counts.
    void SelectedChanging(Rtl::TObject*) override {}
    void SelectedChanged(BaseViews::ISelectionList*, BaseViews::TZDSelDimension, std::int32_t, bool) override {}
    void SelectedDoneChanging(Rtl::TObject* sender) override;

    // Published handlers.
    void tbnChartClick(Rtl::TObject*) { CreateDisplay(); }
    void frmManualTmClick(Rtl::TObject* sender);
    void MaxPeaksClick(Rtl::TObject* sender) override;
    void mnuDisplayClick(Rtl::TObject* sender);
    void actManualTmMethodExecute(Rtl::TObject* sender);
    void actShowShouldersExecute(Rtl::TObject* sender);
    void aclAnalysisUpdate();

    Rtl::Intf<TmCallModel::IEMMeltPeakAnalysis> GetMeltPeakAnalysis();
    void setAnalysisMethod(TmCallModel::TMeltAnalysisMethod method);
    void HandleNeedNewTM(Rtl::TObject* frame, double& minimum, double& maximum);
    void handleValueChange(Rtl::TObject* frame, double value, TValueChangeState state);
    void CheckManualSelection();
    void SyncDisplayCheckBoxes();
    // Shows the refit's failure; a test may answer it otherwise.
    virtual void ShowManualTmError(const std::string& text);

    TMeltPeakEditFrame* EditFrame(int index) const { return FEditFrames.at(static_cast<std::size_t>(index)); }
    ChartKit::TCursorTool* Cursor(int index) const { return FCursors.at(static_cast<std::size_t>(index)); }
    MeltViews::TMeltFluorHistDesigner* FluorHistDesigner() const { return FFluorHistDesigner; }
    AnalysisViews::TMeltPeakDesigner* PeakDesigner() const { return FPeakDesigner; }
    Rtl::Intf<TmCallModel::IEMMeltPeakService> MeltPeakService() const { return FMeltPeakService; }
    TmCallViews::TDxMeltSampleTblBroker* Broker() const;
    TmCallViews::TMeltPeakObjectSource* Samples() const;
    bool Inserting() const { return FInserting; }

    UiKit::TGroupBox* gbDisplay = nullptr;
    ViewKit::TCUICheckBox* cbShowShoulders = nullptr;
    ViewKit::TCUICheckBox* cbTm = nullptr;
    ViewKit::TCUICheckBox* cbPeakArea = nullptr;
    ViewKit::TCUICheckBox* cbPeakHeight = nullptr;
    ViewKit::TCUICheckBox* cbPeakWidth = nullptr;
    UiKit::TGroupBox* gbManualTm = nullptr;
    UiKit::TPanel* pnlSettings = nullptr;
    ViewKit::TCUICheckBox* chkTmMethodManual = nullptr;
    UiKit::TAction* actManualTmMethod = nullptr;
    MeltViews::TZDMeltCurveDesigner* MeltCurveDesigner = nullptr;
    MeltViews::TZDMeltPeakDesigner* MeltPeakDesigner = nullptr;

private:
    void BuildPeakForm();
    void DisplayAllDesigns();
    void RefreshSelector();
    // How many X items of the selection list are selected.
    int SelectedXCount();
    bool FInserting = false;
    MeltViews::TMeltFluorHistDesigner* FFluorHistDesigner = nullptr;
    std::array<TMeltPeakEditFrame*, PeakFrames> FEditFrames{};
    std::array<ChartKit::TCursorTool*, PeakFrames> FCursors{};
    AnalysisViews::TMeltPeakDesigner* FPeakDesigner = nullptr;
    Rtl::Intf<TmCallModel::IEMMeltPeakService> FMeltPeakService;
};

} // namespace TmCallPanes
