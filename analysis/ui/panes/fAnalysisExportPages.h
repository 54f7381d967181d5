#pragma once
// The pages of the analysis results export that are particular to it, and the search's analysis-type option:
// "File" (the name and place of the tab-separated results file), "Analysis Type" (the one type whose results are
// exported) and "AnlsUserQueryTool" (the option frame that restricts a search to analyses of one type).

#include "analysis/framework/impAnalysisBatchExporter.h"
#include "analysis/ui/impAnalysisUserQuery.h"
#include "analysis/ui/panes/AnalysisListRows.h"
#include "app/basepanes/fBaseExportPane.h"

#include <string>

namespace UiKit {
class TAction;
class TActionList;
class TButton;
class TEdit;
class TLabel;
class TPanel;
class TTreeList;
} // namespace UiKit
namespace ViewKit {
class TCUIGroupBox;
}
namespace BaseViews {
class TZDSaveDialog;
}
namespace ViewKit {
class TComboBox;
}
namespace BasePanes {
using ViewKit::TComboBox;
}

namespace AnalysisPanes {

class TExportFileName : public BasePanes::TBaseExportPane {
    TN_CLASS(TExportFileName, BasePanes::TBaseExportPane)
public:
    static constexpr const char* Key = "File";
    static constexpr const char* Caption = "Select Export File Name";

    explicit TExportFileName(Rtl::TComponent* owner = nullptr);
    void Initialize() override;
    void ExporterChanged() override;

    void actBrowseExecute(Rtl::TObject* sender);
    void edFileNameExit(Rtl::TObject* sender);
    // A key pressed in the edit: Enter with no shift key stores the name.
    void edFileNameKeyDown(Rtl::TObject* sender, int key, bool shift);
    void UpdateFileEdit();
    void UpdateFileName();

    UiKit::TLabel* lblFileName = nullptr;
    UiKit::TEdit* edFileName = nullptr;
    UiKit::TButton* BrowseButton = nullptr;
    UiKit::TActionList* aclFile = nullptr;
    UiKit::TAction* actBrowse = nullptr;
    BaseViews::TZDSaveDialog* SaveDialog = nullptr;

private:
    Rtl::Intf<AnalysisModel::IAnalysisBatchExporter> AnalysisExporter();
};

class TAnalysisExportType : public BasePanes::TBaseExportPane {
    TN_CLASS(TAnalysisExportType, BasePanes::TBaseExportPane)
public:
    static constexpr const char* Key = "Analysis Type";
    static constexpr const char* Caption = "Analysis export type";
    // Shown in place of an empty list.
    static constexpr const char* NoTypesText =
        "No analysis types are installed, so there are no analysis results to export.";

    explicit TAnalysisExportType(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;
    void Initialize() override;
    void ExporterChanged() override;
    bool CanMoveForward() override { return FCanMoveForward; }

    void tlCreateNewAnalysisClick(Rtl::TObject* sender);
    Rtl::Intf<BaseModel::IAnalysisTypeList> GetTypeList() const { return FTypeList; }

    ViewKit::TCUIGroupBox* gbNewAnalysis = nullptr;
    UiKit::TTreeList* tlCreateNewAnalysis = nullptr;
    UiKit::TPanel* pnlAnalysisTypes = nullptr;
    UiKit::TLabel* lblNoAddAnalysisReason = nullptr;

private:
    Rtl::Intf<BaseModel::IAnalysisTypeList> FTypeList;
    bool FCanMoveForward = false;
    TAnalysisListRows FRows;
};

class TAnalysisQueryOpt : public BasePanes::TQueryOptionsFrame {
    TN_CLASS(TAnalysisQueryOpt, BasePanes::TQueryOptionsFrame)
public:
    static constexpr const char* Key = AnalysisViews::AnlsUserQueryToolName;
    static constexpr const char* Caption = "Analysis Query Options";

    explicit TAnalysisQueryOpt(Rtl::TComponent* owner = nullptr);
    void Initialize() override;
    void QueryToolChanged() override;
    Rtl::Intf<BaseStore::IBaseQuery> GetQuery() override;
    Rtl::Intf<AnalysisViews::IAnalysisUserQueryTool> GetAnalysisQueryTool() const { return FAnalysisQueryTool; }

    ViewKit::TCUIGroupBox* gbAnalysis = nullptr;
    UiKit::TLabel* lblType = nullptr;
    BasePanes::TComboBox* cbxExpAnalysisType = nullptr;

private:
    Rtl::Intf<AnalysisViews::IAnalysisUserQueryTool> FAnalysisQueryTool;
};

} // namespace AnalysisPanes
