#pragma once
// The root of every analysis pane: it follows the analysis of its model object, shows the analysis' information
// text in a line that grows with it, calculates on request and shows the errors of a failed calculation, blinks
// "calc" while a background calculation runs, edits the notes, keeps its title on the analysis' name, works out
// the user's rights on the analysis, rules on templates, names its application properties and exports the
// analysis summary.

#include "analysis/framework/intZDAnalysis.h"
#include "analysis/ui/panes/intAnalysisUI.h"
#include "app/basepanes/fBasePane.h"

#include <string>

namespace UiKit {
class TAction;
class TActionList;
class TButton;
class TLabel;
class TTimer;
} // namespace UiKit

namespace ViewKit {
class TCUIMemo;
class TCUIStatusBar;
}

namespace AnalysisPanes {

using ViewKit::TCUIMemo;
using ViewKit::TCUIStatusBar;

enum TCalcAnimationPos : std::uint8_t { cap1, cap2 };

class TEMBaseAnalysisPane : public BasePanes::TTemplateAwarePane, public IBaseAnalysisPane {
    TN_CLASS(TEMBaseAnalysisPane, BasePanes::TTemplateAwarePane, IBaseAnalysisPane)
    TN_FORWARD_IINTERFACE(BasePanes::TTemplateAwarePane)
public:
    static constexpr const char* AncestorPathMissing =
        "A descendant hasn't overriden getAncestorAppPropertyPath correctly.";
    static constexpr const char* SummaryFilter = "Summary XML File(*.xml|*.xml";
    static constexpr const char* SummaryFormat = "Summary XML File";

    explicit TEMBaseAnalysisPane(Rtl::TComponent* owner = nullptr);
    ~TEMBaseAnalysisPane() override;
    void AfterConstruction() override;

    // IBaseAnalysisPane
    bool GetEditAnalysis() override { return FEditAnalysis; }

    bool GetEditCharts() const { return FEditCharts; }
    bool GetCanIncludeExclude() const { return FCanIncludeExclude; }
    bool GetAnalysisIsReadOnly() const { return !FEditAnalysis && !FEditCharts; }
    virtual bool CanCalculate();
    void Calculate();

    std::string GetInformation();
    void SetInformation(const std::string& text);
    void UpdateInformation();
    void RefreshTitle();
    void SetAnalysisTitle(const std::string& title);
    std::string AnalysisTitle() const { return FAnalysisTitle; }

    std::string getAppPropertyPath();
    bool GetCalcAnimationEnabled();
    void SetCalcAnimationEnabled(bool value);
    void SetCalcAnimationPos(TCalcAnimationPos value);
    TCalcAnimationPos CalcAnimationPos() const { return FCalcAnimationPos; }
    void ExportSummary();
    void adjustInformationSize();
    int InfoLineHeight() const { return FInfoLineHeight; }
    Rtl::Intf<AnalysisModel::IBaseAnalysis> Analysis() const { return FAnalysis; }

    // Event handlers of the form.
    void FrameResize(Rtl::TObject* sender);
    void aclAnalysisUpdate();
    void actCalculateExecute(Rtl::TObject* sender);
    void actNotesExecute(Rtl::TObject* sender);
    void HandleInformationChanged(Rtl::TObject* sender);
    void timCalcAnimationTimer(Rtl::TObject* sender);

    // The frame's own components.
    TCUIStatusBar* StatusBar = nullptr;
    UiKit::TPanel* pnlInformation = nullptr;
    UiKit::TPanel* pnlInfoLabelHost = nullptr;
    UiKit::TLabel* lblInformation = nullptr;
    UiKit::TPanel* pnlInfoEditHost = nullptr;
    UiKit::TLabel* lblCalcAnimation = nullptr;
    UiKit::TButton* btnNotes = nullptr;
    UiKit::TButton* btnCalculate = nullptr;
    UiKit::TTimer* timCalcAnimation = nullptr;
    UiKit::TActionList* aclAnalysis = nullptr;
    UiKit::TAction* actCalculate = nullptr;
    UiKit::TAction* actNotes = nullptr;
    TCUIMemo* editInformation = nullptr;

    // The hooks around calculation and templates; empty here.
    virtual void AfterCalculation() {}
    virtual void BeforeApplyTemplate() {}
    virtual void BeforeCalculation() {}
    virtual void DoCalcInvalidated() {}
    virtual void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* changed,
                                       const std::string& propertyName, BaseStore::TModificationType kind);
    virtual void UpdateTitle();
    virtual std::string getAncestorAppPropertyPath();

    // Overrides of the base panes.
    void AfterInsertIntoFrame(BaseViews::IViPaneManager* manager) override;
    void BeforeRemoveFromFrame(BaseViews::IViPaneManager* manager) override;
    void Initialize() override;
    void EvaluateAccessRights() override;
    std::string MakeAppPropertyPath() override;
    void DoTransferFromObject() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    bool AllowApplyTemplate() override;
    bool AllowSaveTemplate() override;
    void TemplateApplied() override;
    bool SwitchToTemplateMode(std::string& templateName) override;

protected:
    void Resized() override;

private:
    void BuildForm();
    void SyncButtons();

    std::string FAnalysisTitle;
    TCalcAnimationPos FCalcAnimationPos = cap1;
    bool FCanIncludeExclude = false;
    bool FEditAnalysis = false;
    bool FEditCharts = false;
    Rtl::Intf<AnalysisModel::IBaseAnalysis> FAnalysis;
    int FInfoLineHeight = 0;
    // The rights subject (the analysis' experiment) was taken by the pane itself.
    bool FOwnRightsSubject = false;
};

} // namespace AnalysisPanes
