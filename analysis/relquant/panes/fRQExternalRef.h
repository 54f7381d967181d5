#pragma once
// The choice of a stored experiment, one of its subsets marked for analysis and one of its quantification programs
// as the external reference of a relative quantification. Subsets and programs come from the experiment's stored
// summary, read with libxml2 (DOM and XPath, no network); nothing of a summary enters a query.

#include "analysis/framework/intZDAnalysis.h"
#include "app/basepanes/fBaseModalDlg.h"
#include "ui/shell/intViTree.h"
#include "ui/shell/intZDApplication.h"

#include <string>
#include <vector>

namespace UiKit {
class TLabel;
}

namespace ViewKit {
class TComboBox;
}

namespace BasePanes {
class TExpTreePane;
}

namespace BaseModel {
struct IEMExperiment;
struct ISampleSubset;
} // namespace BaseModel

namespace RelQuantPanes {

// A summary that is no well-formed XML.
TN_DECLARE_NELKO_EXCEPTION(ESummaryParser, AnalysisModel::EBaseAnalysis, 7001);

namespace fRQExternalRef {
inline constexpr const char* Caption = "Select External Reference";
inline constexpr const char* NoSummaryText = "Experiment has no summary; cannot use this experiment.";
inline constexpr std::uint32_t NoSummaryError = 7226;
inline constexpr std::uint32_t ParseError = 7001;
inline constexpr const char* ParseErrorFormat =
    "Error code %d\r\nURL: %s\r\nReason: %s\r\nsrcText: %s\r\nLine: %d\r\nLinePos: %d\r\nFilePos: %d";
inline constexpr const char* SubsetsPath = "/Experiment/Subsets/Subset/prop[@name = 'name']";
inline constexpr const char* ForAnalysisPath = "prop[@name='ForAnalysis' and text()='1']";
inline constexpr const char* ProgramsPath =
    "/Experiment/run/obj[@name = 'Protocol']/obj[@name = 'Programs']/list[@name = 'emlist']/obj[@name = 'item']"
    "/prop[@name = 'name']";
inline constexpr const char* QuantificationPath = "prop[@name='AnalysisMode' and text()='Quantification']";

// One contributing node of a selection: its text and its index in the node list.
struct TSummaryItem {
    std::string Text;
    std::int32_t Index = 0;
};
// The subsets marked for analysis and the quantification programs of a summary; ESummaryParser when it is no XML.
void ReadSummary(const std::string& summaryXml, std::vector<TSummaryItem>& subsets, std::vector<TSummaryItem>& programs);
} // namespace fRQExternalRef

class TRQExternalRef : public BasePanes::TBaseModalDlg {
    TN_CLASS(TRQExternalRef, BasePanes::TBaseModalDlg)
public:
    explicit TRQExternalRef(Rtl::TComponent* owner = nullptr);
    ~TRQExternalRef() override;
    void BeforeDestruction() override;

    // Shows the application's tree from its start object (the user's home), opened one level.
    void SetApplication(BaseViews::IEMApplication* value);
    Rtl::Intf<BaseViews::IViTreeNavigator> Navigator() const { return FNavigator; }
    bool HandlePassQuery(BaseViews::IViTreeNavigator* navigator, BaseViews::IViTreeNode* node);
    void HandleSelectionChanged(BaseViews::IViTreeNavigator* navigator, BaseViews::IViTreeNode* prev,
                                BaseViews::IViTreeNode* next);
    bool CanClickOK(std::string& reason) override;
    bool DoApplyChanges() override;

    Rtl::Intf<BaseModel::IEMExperiment> GetExperiment() const { return FExperiment; }
    Rtl::Intf<BaseModel::ISampleSubset> GetSubset() const { return FSubset; }
    std::int32_t GetProgramNo() const { return FProgramNo; }

    UiKit::TLabel* lblSelectExperiment = nullptr;
    BasePanes::TExpTreePane* TreePane = nullptr;
    UiKit::TLabel* lblSelected = nullptr;
    UiKit::TLabel* lblExpName = nullptr;
    UiKit::TLabel* lblSubset = nullptr;
    ViewKit::TComboBox* CUICBSubset = nullptr;
    UiKit::TLabel* lblPrograms = nullptr;
    ViewKit::TComboBox* CUICBPrograms = nullptr;

private:
    void ReleaseNavigator();
    Rtl::Intf<BaseViews::IEMApplication> FApplication;
    Rtl::Intf<BaseViews::IViTreeNavigator> FNavigator;
    Rtl::Intf<BaseViews::IViTreeNode> FNavigatorRoot;
    Rtl::Intf<BaseModel::IEMExperiment> FExperiment;
    Rtl::Intf<BaseModel::ISampleSubset> FSubset;
    std::int32_t FProgramNo = -1;
};

// Lets the user choose the reference; true with the three choices only when the dialog closed with OK.
bool SelectExternalRef(BaseViews::IEMApplication* application, Rtl::Intf<BaseModel::IEMExperiment>& experiment,
                       Rtl::Intf<BaseModel::ISampleSubset>& subset, std::int32_t& programNo);

} // namespace RelQuantPanes
