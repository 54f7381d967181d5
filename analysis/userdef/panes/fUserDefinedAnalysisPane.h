#pragma once
// The pane of a user-defined analysis: the samples on the left, and on the right an editable grid with the
// samples' colour, position and name and one column per user-defined column, under a tool row that adds and
// deletes columns, switches the automatic column width and fits the columns to their content.

#include "analysis/ui/panes/fSampleAnalysisPane.h"
#include "analysis/userdef/views/uUsrDefComps.h"

#include <string>

namespace UiKit {
class TCheckBox;
struct TCellStyle;
} // namespace UiKit

namespace ViewKit {
class TCUIActionButton;
class TCUICheckBox;
class TZtCUIDxTreeList;
class TdfsSplitter;
} // namespace ViewKit

namespace UserDefPanes {

inline constexpr const char* PaneKey = "User-defined analysis";
inline constexpr const char* PaneCaption = "User defined analysis";

class TUserDefinedAnalysisPane : public AnalysisPanes::TSampleAnalysisPane {
    TN_CLASS(TUserDefinedAnalysisPane, AnalysisPanes::TSampleAnalysisPane)
public:
    static constexpr const char* ChartHostCaption = "Some sort of chart goes here, maybe.";
    static constexpr int SampleNameLength = 25;

    explicit TUserDefinedAnalysisPane(Rtl::TComponent* owner = nullptr);
    ~TUserDefinedAnalysisPane() override;
    void BeforeDestruction() override;

    void Initialize() override;
    void EMRootChanged(BaseStore::IEMRoot* object) override;
    void EMRootChanging(BaseStore::IEMRoot* newObject) override;
    // The pane has no sample-selector filter.
    Rtl::TClass GetSelectorFilterClass() override { return nullptr; }

    Rtl::Intf<UserDefModel::IUserDefinedAnalysis> GetUserDefinedAnalysis() const { return FAnalysis; }
    // Made on the first call, owned by the pane and bound to the data grid.
    UserDefViews::TUsrDefTblBroker* GetDataTblBroker();
    UserDefViews::TUserDefinedObjSource* DataObjectSource() const { return FDataSource; }

    void dtlSampleDataCustomDrawCell(int row, int column, UiKit::TCellStyle& style);
    void cbxShowAllColumnsClick(Rtl::TObject* sender);
    void actAddColumnExecute(Rtl::TObject* sender);
    void actDelColumnExecute(Rtl::TObject* sender);
    void actBestFitExecute(Rtl::TObject* sender);

    ViewKit::TdfsSplitter* dfsSplitter1 = nullptr;
    UiKit::TPanel* pnlRight = nullptr;
    UiKit::TPanel* pnlChartHost = nullptr;
    ViewKit::TdfsSplitter* dfsSplitter2 = nullptr;
    UiKit::TPanel* pnlTableHost = nullptr;
    UiKit::TPanel* pnlTools = nullptr;
    ViewKit::TCUIActionButton* btnImportData = nullptr;
    ViewKit::TCUIActionButton* btnAddColumn = nullptr;
    ViewKit::TCUIActionButton* btnDelColumn = nullptr;
    ViewKit::TCUICheckBox* cbxShowAllColumns = nullptr;
    ViewKit::TCUIActionButton* btnBestFit = nullptr;
    ViewKit::TZtCUIDxTreeList* dtlSampleData = nullptr;
    UiKit::TActionList* aclUsrDef = nullptr;
    UiKit::TAction* actImportData = nullptr;
    UiKit::TAction* actAddColumn = nullptr;
    UiKit::TAction* actDelColumn = nullptr;
    UiKit::TAction* actBestFit = nullptr;

private:
    void BuildForm();
    void BindDataSource();
    Rtl::Intf<UserDefModel::IUserDefinedAnalysis> FAnalysis;
    UserDefViews::TUsrDefTblBroker* FDataBroker = nullptr;
    UserDefViews::TUserDefinedObjSource* FDataSource = nullptr;
};

} // namespace UserDefPanes
