#pragma once
// The overview of an experiment's analyses, shown by the analysis list pane while no analysis is picked: "Create
// New Analysis" lists the analysis types the experiment offers (a click adds one, or the reasons why none may be
// added are shown instead), "Open Existing Analysis" lists the experiment's analyses (a click opens one).

#include "analysis/ui/panes/AnalysisListRows.h"
#include "app/basepanes/fExpChildListPane.h"
#include "model/intDUDuvModelSvc.h"

#include <string>
#include <vector>

namespace UiKit {
class TLabel;
class TPanel;
class TTreeList;
} // namespace UiKit
namespace ViewKit {
class TCUIGroupBox;
}

namespace AnalysisPanes {

// What the overview adds to the list overview (asked beside IListOverview of the same object, so that the object
// keeps one IListOverview).
struct IAnalysisOverview : Rtl::IInterface {
    TN_INTERFACE(IAnalysisOverview, "{3E9A7C12-5B48-4D61-8F0A-2C7D9E1B4A53}");
    virtual void InitPane(BaseModel::IAnalysisTypeList* types) = 0;
};

class TfrmAnalysisOverview : public BasePanes::TExpChildListOverview, public IAnalysisOverview {
    TN_CLASS(TfrmAnalysisOverview, BasePanes::TExpChildListOverview, IAnalysisOverview)
    TN_FORWARD_IINTERFACE(BasePanes::TExpChildListOverview)
public:
    explicit TfrmAnalysisOverview(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    // IAnalysisOverview
    void InitPane(BaseModel::IAnalysisTypeList* types) override;
    Rtl::Intf<BaseModel::IAnalysisTypeList> GetTypeList() const { return FTypeList; }

    std::string GetNoAddReason() override;
    void SetNoAddReason(const std::string& value) override;
    void ListChanging(BaseStore::IEMList* oldList, BaseStore::IEMList* newList) override;
    void ListChanged() override;

    void doCreateClick(Rtl::TObject* sender);
    void handleExistingOpen(Rtl::TObject* sender);
    void pnlBodyResize(Rtl::TObject* sender);
    void handleAnalysisListChange(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                                  BaseStore::TModificationType type);
    void SyncAnalysisList();
    void updateGroupBoxSizes();

    // The texts the two lists show, in order.
    std::vector<std::string> TypeTexts() const { return FTypeRows.Texts; }
    std::vector<std::string> AnalysisTexts() const { return FAnalysisRows.Texts; }

    ViewKit::TCUIGroupBox* gbNewAnalysis = nullptr;
    UiKit::TTreeList* tlCreateNewAnalysis = nullptr;
    UiKit::TLabel* lblNoAddAnalysisReason = nullptr;
    UiKit::TPanel* pnlAnalysisTypes = nullptr;
    ViewKit::TCUIGroupBox* gbExistingAnalyses = nullptr;
    UiKit::TTreeList* tlExistingAnalyses = nullptr;

private:
    Rtl::Intf<BaseModel::IAnalysisTypeList> FTypeList;
    TAnalysisListRows FTypeRows;
    TAnalysisListRows FAnalysisRows;
    std::vector<Rtl::Intf<BaseStore::IEMRoot>> FItems;
    bool FSizing = false;
};

} // namespace AnalysisPanes
