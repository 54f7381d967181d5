#pragma once
// Unit DiagnosticRnDCommandsFra: the R&D page that offers every instrument command in a tree of controllers and
// modules, edits its parameters with their descriptions, sends it and shows the parsed reply; it also copies the
// command as a script statement.

#include "platform/core/MessageTarget.h"
#include "platform/rtl/Interface.h"
#include "service/framework/views/CUIBaseFra.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace UiKit {
class TTreeView;
class TTreeNode;
class TPropertyGrid;
class TGroupBox;
} // namespace UiKit
namespace CUIControls {
class TTntCUIMemo;
}
namespace CXControls {
class TCXButton;
}
namespace BasicDeviceAccess {
struct IBasicIA;
struct IBasicIAObserver;
} // namespace BasicDeviceAccess
namespace Rtl {
class TPersistent;
}

namespace CommandWorkbench {

class TCommand;

// The messages posted to the page: a reply arrived (its text waits in the page's queue), a connection event
// (the event number in the first parameter).
inline constexpr std::uint32_t WM_RESPONSE_MESSAGE = 0xBD0;
inline constexpr std::uint32_t WM_CONNECTION_EVENT = 0xBD1;
// The reply inspector's colour after a failed reply (RGB FF 66 66).
inline constexpr std::int32_t FailedReplyColor = 0x6666FF;

class TFraDiagnosticRnDCommands : public AppFrameBaseViews::TFraCUIBase, public Core::TMessageTarget {
    TN_CLASS(TFraDiagnosticRnDCommands, AppFrameBaseViews::TFraCUIBase)
public:
    explicit TFraDiagnosticRnDCommands(Rtl::TComponent* owner = nullptr);
    ~TFraDiagnosticRnDCommands() override;

    using AppFrameBaseViews::TFraCUIBase::DoActivate;
    void DoActivate() override;
    void DoDeactivate() override;
    void HandleMessage(const Core::TMessage& message) override;

    void Select(UiKit::TTreeNode* node);
    UiKit::TTreeNode* Selected() const { return FSelected; }
    // The node of a path of texts ("Controller", "CtrlDcMotors", "GetLBPort"), or null.
    UiKit::TTreeNode* FindNode(const std::vector<std::string>& path) const;
    TCommand* CurrentCommand() const { return FCurrent; }
    void PerformClick();
    void CopyToClipboardClick();
    // The statement Copy to Clipboard puts there.
    std::string ClipboardStatement() const;
    void ActivePropertyChanged();
    // The reply inspector's background colour.
    std::int32_t ResponseColor() const { return FResponseColor; }
    Rtl::TPersistent* Response() const { return FResponse; }

    UiKit::TTreeView* CmdsTreeView = nullptr;
    UiKit::TPropertyGrid* CommandParameterInspector = nullptr;
    UiKit::TPropertyGrid* ResponseParameterInspector = nullptr;
    CXControls::TCXButton* btnPerform = nullptr;
    CXControls::TCXButton* btnCopyToClipboard = nullptr;
    CUIControls::TTntCUIMemo* memCommandDescription = nullptr;
    CUIControls::TTntCUIMemo* memParameterDescription = nullptr;

private:
    void SelectionChanged(UiKit::TTreeNode* node);
    void ClearResponse();
    void SetResponseColor(std::int32_t color);
    void OnExeRunResponse(const std::string& reply);
    Rtl::Intf<BasicDeviceAccess::IBasicIA> FAccess;
    Rtl::Intf<BasicDeviceAccess::IBasicIAObserver> FObserver;
    bool FObserverAttached = false;
    std::map<UiKit::TTreeNode*, TCommand*> FCommands;
    UiKit::TTreeNode* FSelected = nullptr;
    TCommand* FCurrent = nullptr;
    Rtl::TPersistent* FResponse = nullptr;
    std::int32_t FResponseColor = 0;
    bool FRefusing = false;
    std::mutex FRepliesLock;
    std::deque<std::string> FReplies;
};

} // namespace CommandWorkbench
