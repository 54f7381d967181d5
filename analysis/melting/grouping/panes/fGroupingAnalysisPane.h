#pragma once
// The pane base of the grouping analyses (melt genotyping, gene scanning): the melt pane with the group, score,
// resolution and status columns, a "Groups" tab on which the user renames the groups, a "Settings" tab with the
// automatic temperature range, the standards selector ("Auto Group" or "In Run") and the "New Call" bar that gives
// the selected samples a group by hand.

#include "analysis/melting/grouping/intGroupingAnalysis.h"
#include "analysis/melting/grouping/panes/fGroupFrame.h"
#include "analysis/melting/melt/panes/fZDMeltAnalysisPane.h"

#include <array>
#include <cstdint>
#include <string>

namespace AnalysisViews {
class TAnalysisCurveDesigner;
}

namespace GroupingPanes {

inline constexpr const char* GroupingPaneTitle = "Base Grouping Analysis";
inline constexpr const char* AutoCallText = "Auto Call";
inline constexpr const char* ProtectionQuestion =
    "Selection contains at least 1 standard or control.|New call will only be applied to unknowns.|Continue?";
inline constexpr const char* StandardsTitle = "Standards";

class TBaseGroupingPane : public MeltPanes::TEMBaseMeltPane {
    TN_CLASS(TBaseGroupingPane, MeltPanes::TEMBaseMeltPane)
public:
    static constexpr int GroupFrameCount = 12;
    explicit TBaseGroupingPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void Initialize() override;
    void EvaluateAccessRights() override;
    void DoTransferFromObject() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void TemplateApplied() override;
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed, const std::string& propertyName,
                               BaseStore::TModificationType kind) override;
    Rtl::TClass GetSampleObjectSourceClass() override;
    Rtl::TClass GetSampleTableBrokerClass() override;

    Rtl::Intf<GroupingModel::IGroupingAnalysis> GetGroupingAnalysis();
    void UpdateGroups(BaseStore::IEMList* groups, bool canEdit);
    void SetupNewCallCombo(BaseStore::IEMList* groups);
    void ResetGroups();
    // Frame 1 to 12.
    TGroupFrame* GetGroupFrame(int index) const { return FGroupFrames.at(static_cast<std::size_t>(index - 1)); }
    int GetGroupFrameCount() const { return GroupFrameCount; }
    int GetNumFixedGroups() const { return 2; }
    void ApplyGroupEdit();
    // Gives the designer the pane's analysis, or takes it away.
    void SetUpDesigner(AnalysisViews::TAnalysisCurveDesigner* designer);
    void ClearDesigner(AnalysisViews::TAnalysisCurveDesigner* designer);
    // The item's action reads Title on its first line and the button's caption (with the suffix) on its second.
    void DoMultiButtonAfterClose(AnalysisPanes::TZtCUIMultiButton* button, const std::string& title,
                                 const std::string& suffix);
    // Asks the protection question; a test may answer it otherwise.
    virtual bool AskProtection(const std::string& question);

    // Handlers of the form.
    void actApplyNewCallExecute(Rtl::TObject* sender);
    void actStdAutoGroupExecute(Rtl::TObject* sender);
    void actStdInRunExecute(Rtl::TObject* sender);
    void doMultiButtonBeforeOpen(Rtl::TObject* sender);
    void btnMultiStdsAfterSelectionClose(Rtl::TObject* sender);
    void cbOptTempClick(Rtl::TObject* sender);
    void tsEditResize(Rtl::TObject* sender);

    ViewKit::TCUIPageControl* pcSamples = nullptr;
    UiKit::TPanel* tsResults = nullptr;
    UiKit::TPanel* tsEdit = nullptr;
    UiKit::TPanel* tsSettings = nullptr;
    UiKit::TPanel* sbSettings = nullptr;
    UiKit::TGroupBox* gbTemp = nullptr;
    ViewKit::TCUICheckBox* cbOptTemp = nullptr;
    UiKit::TPanel* pnlNewCall = nullptr;
    UiKit::TLabel* lblNewCall = nullptr;
    ViewKit::TCUIComboBox* cbNewCall = nullptr;
    UiKit::TButton* btnApplyChange = nullptr;
    ViewKit::TCUICheckBox* cbShowStandards = nullptr;
    AnalysisPanes::TZtCUIMultiButton* btnMultiStds = nullptr;
    UiKit::TAction* actApplyNewCall = nullptr;
    UiKit::TAction* actStdAutoGroup = nullptr;
    UiKit::TAction* actStdInRun = nullptr;
    UiKit::TAction* actShowStandards = nullptr;

private:
    void BuildGroupingForm();
    bool CanEditGroups();
    std::array<TGroupFrame*, GroupFrameCount> FGroupFrames{};
    Rtl::Intf<GroupingModel::IGroupingAnalysis> FGroupingAnalysis;
};

} // namespace GroupingPanes
