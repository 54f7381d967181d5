#pragma once
// The create-analysis dialog: the user picks the analysis type, the sample subset, a completed run program and
// a name for a new analysis of an experiment; when the type's setup needs more, a second page shows the setup
// pane that the type's family registered under its setup-info class. OK asks the experiment to add the
// analysis.

#include "analysis/framework/intZDAnalysis.h"
#include "analysis/ui/panes/intAnlsSetupPane.h"
#include "app/basepanes/fBaseModalDlg.h"
#include "model/samples/impEMExperiment.h"
#include "ui/shell/uPaneFactory.h"

#include <string>

namespace BaseViews {
class TfrmSampleSelector;
}

namespace ViewKit {
class TCUIComboBox;
class TCUIPageControl;
}

namespace AnalysisPanes {

using ViewKit::TCUIComboBox;

class TfrmCreateAnalysisDlg : public BasePanes::TBaseModalDlg {
    TN_CLASS(TfrmCreateAnalysisDlg, BasePanes::TBaseModalDlg)
public:
    static constexpr const char* ApplicationMissing = "Experiment Application Service was not available!";
    static constexpr int SetupIncomplete = 8056;

    explicit TfrmCreateAnalysisDlg(Rtl::TComponent* owner = nullptr);
    ~TfrmCreateAnalysisDlg() override;
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Shows the dialog; the analysis that OK created, or nothing when the user cancelled. Any argument may be
    // empty.
    static Rtl::Intf<AnalysisModel::IBaseAnalysis> Execute(BaseModel::IAnalysisType* analysisType,
                                                           BaseModel::IEMExperiment* experiment,
                                                           BaseModel::ICoreAnlsSetupInfo* setupInfo);
    // Told with the dialog once it is filled, before it runs modally (tests and automation answer it from
    // inside its modal loop).
    static inline std::function<void(TfrmCreateAnalysisDlg* dialog)> OnExecuting;

    void SetAnalysisType(BaseModel::IAnalysisType* value);
    void SetExperiment(BaseModel::IEMExperiment* value);
    void SetSetupInfo(BaseModel::ICoreAnlsSetupInfo* value);

    bool CanClickOK(std::string& reason) override;
    bool DoApplyChanges() override;

    BaseViews::TfrmSampleSelector* GetSelector();
    void SyncAnalysisTypeList();
    void SyncProgramList();
    void UpdateSetup();
    void RefreshName();
    void CreateNewSetupPane(const std::string& objectType);
    static void initComboBox(TCUIComboBox* comboBox);
    static int selectedListIndex(TCUIComboBox* comboBox);

    void cbAnalysisTypeChange(Rtl::TObject* sender);
    void cbSubsetChange(Rtl::TObject* sender);
    void cbProgramChange(Rtl::TObject* sender);
    void editNameKeyUp(Rtl::TObject* sender, std::uint16_t& key);
    void FormShow(Rtl::TObject* sender);

    // State, for the family panes and the tests.
    Rtl::Intf<AnalysisModel::IBaseAnalysis> CreatedAnalysis() const { return FAnalysis; }
    Rtl::Intf<BaseModel::ICoreAnlsSetupInfo> SetupInfo() const { return FSetupInfo; }
    Rtl::Intf<BaseModel::IAnalysisType> AnalysisType() const { return FAnalysisType; }
    Rtl::Intf<BaseModel::IAnalysisTypeList> TypeList() const { return FTypeList; }
    IAnlsSetupPane* SetupPane() const { return FSetupPane.get(); }
    BaseViews::IViPaneManager* PaneManager() const { return FPaneManager.get(); }

    // The form's controls.
    // The two pages without tabs: the dialog switches them.
    ViewKit::TCUIPageControl* nbkMain = nullptr;
    UiKit::TPanel* pCreate = nullptr;
    UiKit::TPanel* pSetup = nullptr;
    UiKit::TPanel* pnlAnalysisInfo = nullptr;
    UiKit::TLabel* lblAnalysisType = nullptr;
    UiKit::TLabel* lblSubset = nullptr;
    UiKit::TLabel* lblProgram = nullptr;
    UiKit::TLabel* lblName = nullptr;
    TCUIComboBox* cbAnalysisType = nullptr;
    TCUIComboBox* cbSubset = nullptr;
    TCUIComboBox* cbProgram = nullptr;
    UiKit::TEdit* editName = nullptr;
    UiKit::TPanel* pnlSelectorHost = nullptr;
    UiKit::TPanel* pnlSetupHost = nullptr;

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    void BuildForm();
    bool ApplyCreatePage();
    void CreateAnalysis();
    Rtl::Intf<BaseViews::IEMApplication> Application();

    Rtl::Intf<AnalysisModel::IBaseAnalysis> FAnalysis;
    Rtl::Intf<BaseModel::IEMExperiment> FExperiment;
    BaseViews::TfrmSampleSelector* FSelector = nullptr;
    Rtl::Intf<BaseViews::IViPaneManager> FPaneManager;
    BaseViews::TViPaneManager* FPaneManagerObject = nullptr;
    Rtl::Intf<IAnlsSetupPane> FSetupPane;
    UiKit::TUiComponent* FSetupPaneComponent = nullptr;
    Rtl::Intf<BaseModel::ICoreAnlsSetupInfo> FSetupInfo;
    Rtl::Intf<AnalysisModel::ISubsetSetupInfo> FSubsetSetup;
    Rtl::Intf<AnalysisModel::IProgramSetupInfo> FProgramSetup;
    Rtl::Intf<BaseModel::IAnalysisType> FAnalysisType;
    Rtl::Intf<BaseModel::IAnalysisTypeList> FTypeList;
};

} // namespace AnalysisPanes
