#pragma once
// The choice of the external experiment that corrects an endpoint genotyping analysis's background: a frame with
// the database's tree that shows only folders and the experiments whose stored summary proves that they measured
// every active channel of the analysis, embedded in the setup frame and in a modal dialog of its own. The check
// reads the summary with libxml2 (DOM and XPath); nothing of a summary ever enters a query.

#include "analysis/endpointgeno/intEndptGenoAnalysis.h"
#include "analysis/framework/intZDAnalysis.h"
#include "app/basepanes/fBaseModalDlg.h"
#include "app/basepanes/fBasePane.h"
#include "ui/shell/intViTree.h"
#include "ui/shell/intZDNavigator.h"

#include <string>
#include <vector>

struct _xmlDoc;
struct _xmlNode;
struct _xmlError;

namespace UiKit {
class TCheckBox;
class TLabel;
class TPanel;
class TTreeNode;
} // namespace UiKit

namespace BaseViews {
class TZDTreeView;
}

namespace EndpointGenoPanes {

// A summary that is no well-formed XML.
TN_DECLARE_NELKO_EXCEPTION(ESummaryParser, AnalysisModel::EBaseAnalysis, 7000);

// The stored summaries of folder entries.
namespace uSummaryCheck {
inline constexpr const char* ParseErrorFormat =
    "Error code %d\r\nURL: %s\r\nReason: %s\r\nsrcText: %s\r\nLine: %d\r\nLinePos: %d\r\nFilePos: %d";
inline constexpr const char* DetectionFormatsPath =
    "/Experiment/run/obj[@name = 'Protocol']/obj[@name='Programs']/obj[@name='DetectionFormats']/list[@name='emlist']"
    "/obj[@name='item']";
inline constexpr const char* DefFormatNdxPath =
    "/Experiment/run/obj[@name='Protocol']/obj[@name='Programs']/obj[@name='DetectionFormats']"
    "/prop[@name='DefFormatNdx']";
inline constexpr const char* DefFormatNamePath =
    "/Experiment/run/obj[@name='Protocol']/obj[@name='Programs']/obj[@name='DetectionFormats']"
    "/prop[@name='DefFormatName']";
inline constexpr const char* FormatChannelsPath = "list[@name='emlist']/obj[@name='item']";
inline constexpr const char* FormatNamePath = "prop[@name='name']";
inline constexpr const char* ChannelActivePath = "prop[@name='Active']";
inline constexpr const char* ChannelExcitationPath = "prop[@name='ExcitationWL']";
inline constexpr const char* ChannelEmissionPath = "prop[@name='EmissionWL']";

// The summary text of the node's object entry; empty without one.
std::string GetEntrySummaryXML(BaseViews::IViTreeNode* node);
// Raises ESummaryParser with the parse error (the last one libxml2 reported when none is given).
[[noreturn]] void RaiseSummaryParseError(const _xmlError* error);
// The document's first child node of element type; nil when there is none.
_xmlNode* FindFirstElementNode(_xmlDoc* document);
// The active channels of the summary's default detection format, each as "<excitation>-<emission>" in the
// summary's order. A summary whose default format cannot be found (an index outside the list, or neither an index
// nor a name) has none; an index that is no number raises EConvertError; a summary that is no XML ESummaryParser.
std::vector<std::string> StoredActiveChannels(const std::string& summaryXml);
} // namespace uSummaryCheck

class TEndptGenoExtExpSetup : public BasePanes::TExpChildPane {
    TN_CLASS(TEndptGenoExtExpSetup, BasePanes::TExpChildPane)
public:
    static constexpr const char* NoExperimentReason = "You must select an experiment or cancel.";

    explicit TEndptGenoExtExpSetup(Rtl::TComponent* owner = nullptr);
    ~TEndptGenoExtExpSetup() override;
    void BeforeDestruction() override;

    void Initialize() override;
    bool OkToClose() override;
    bool OkToCloseDetails(std::string& reason);
    void DoTransferToObject() override;
    // The selected node's object, loaded under the hourglass; nil without a selection or when it is no experiment.
    Rtl::Intf<BaseModel::IEMExperiment> GetSelectedExp();
    Rtl::Intf<EndpointGenoModel::IEndptGenoSetup> GetSetupInfo();
    bool HandlePassQuery(BaseViews::IViTreeNavigator* navigator, BaseViews::IViTreeNode* node);
    bool CorrectChannels(BaseViews::IViTreeNode* node);

    Rtl::Intf<BaseModel::IChannelList> GetChannels() const { return FChannels; }
    void SetChannels(BaseModel::IChannelList* value) { FChannels = value; }
    void InitializeChannels(BaseModel::IChannelList* value) { SetChannels(value); }
    // The application object the tree comes from (the service's when none is handed in).
    void SetApplication(BaseViews::IEMApplication* value) { FApplication = value; }
    Rtl::Intf<BaseViews::IViTreeNavigator> Navigator() const { return FNavigator; }
    // The node behind a tree item (nil for none), and the item of a node (nil when it is not shown).
    Rtl::Intf<BaseViews::IEMTreeNode> NodeOf(UiKit::TTreeNode* item);
    UiKit::TTreeNode* ItemOf(BaseViews::IViTreeNode* node);
    // Selects the node in the tree and in the navigator, as the user's click does.
    void SelectNode(BaseViews::IViTreeNode* node);

    UiKit::TLabel* lblExtTitle = nullptr;
    BaseViews::TZDTreeView* TreePane = nullptr;
    UiKit::TPanel* pnlExtBottom = nullptr;
    UiKit::TCheckBox* cbUseColorComp = nullptr;

private:
    // Adds the shown children of the node below the item (at the top without one).
    void FillTree(UiKit::TTreeNode* parent, BaseViews::IViTreeNode* node);
    // Reads the folder of the item and shows its children, the first time it is opened.
    void Unfold(UiKit::TTreeNode* item);
    void ReleaseNavigator();
    Rtl::Intf<BaseModel::IChannelList> FChannels;
    Rtl::Intf<BaseViews::IEMApplication> FApplication;
    Rtl::Intf<BaseViews::IViTreeNavigator> FNavigator;
    Rtl::Intf<BaseViews::IViTreeNode> FNavigatorRoot;
    std::vector<Rtl::Intf<BaseViews::IEMTreeNode>> FShown; // the nodes behind the tree's items
    std::vector<bool> FRead;                               // per shown node: its children are in the tree
};

class TEndptGenoExtExpDlg : public BasePanes::TBaseModalDlg {
    TN_CLASS(TEndptGenoExtExpDlg, BasePanes::TBaseModalDlg)
public:
    explicit TEndptGenoExtExpDlg(Rtl::TComponent* owner = nullptr);
    bool CanClickOK(std::string& reason) override;
    // Lets the user choose an experiment that measured the channels; true with the choice only after OK.
    static bool SelectExtExperiment(Rtl::Intf<BaseModel::IEMExperiment>& experiment, BaseModel::IChannelList* channels);

    TEndptGenoExtExpSetup* pnlExtExpPane = nullptr;
};

} // namespace EndpointGenoPanes
