#pragma once
// Unit DiagnosticRnDChannelMessagesFra: the R&D page that sends raw messages on the controller's four channels
// and shows the reply; named messages are kept per channel in a tree and stored per user.

#include "platform/rtl/Interface.h"
#include "service/framework/views/CUIBaseFra.h"
#include "service/workbench/pages/ChannelMessages.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UiKit {
class TEdit;
class TLabel;
class TTreeView;
class TTreeNode;
class TGroupBox;
} // namespace UiKit
namespace CUIControls {
class TTntCUIComboBox;
class TTntCUIMemo;
} // namespace CUIControls
namespace CXControls {
class TCXButton;
}
namespace VktDeviceAccess {
struct IVktDeviceAccess;
}

namespace CommandWorkbench {

class TFraDiagnosticRnDChannelMessages : public AppFrameBaseViews::TFraCUIBase {
    TN_CLASS(TFraDiagnosticRnDChannelMessages, AppFrameBaseViews::TFraCUIBase)
public:
    explicit TFraDiagnosticRnDChannelMessages(Rtl::TComponent* owner = nullptr);
    ~TFraDiagnosticRnDChannelMessages() override;

    using AppFrameBaseViews::TFraCUIBase::DoActivate;
    void DoActivate() override;
    void DoDeactivate() override;
    bool CanDeactivate() override { return true; }

    // The buttons' handlers; a transmission error goes to the application's exception handler.
    void AddMessageClick();
    void OverwriteMessageClick();
    void DeleteMessageClick();
    void SendAndWaitClick();
    void SendOnlyClick();
    void ChannelChange();

    // Asks for the new message's name (caption, prompt, proposed value); false when cancelled. Tests answer it.
    std::function<bool(const std::string& caption, const std::string& prompt, std::string& value)> AskName;

    // The channel the drop-down shows; setting it runs no change handler (ChannelChange is the user's change).
    TChannelId Channel() const;
    void SetChannel(TChannelId channel);
    UiKit::TTreeNode* ChannelNode(TChannelId channel) const;
    UiKit::TTreeNode* Selected() const { return FSelected; }
    void Select(UiKit::TTreeNode* node);
    TMessageData* Data(UiKit::TTreeNode* node) const;

    CXControls::TCXButton* btnAddMessage = nullptr;
    CXControls::TCXButton* btnOverwriteMessage = nullptr;
    CXControls::TCXButton* btnDeleteMessage = nullptr;
    UiKit::TTreeView* trvMessages = nullptr;
    CUIControls::TTntCUIComboBox* cboChannel = nullptr;
    UiKit::TEdit* edtMessageNr = nullptr;
    UiKit::TEdit* edtTimeout = nullptr;
    CXControls::TCXButton* btnSendAndWait = nullptr;
    CXControls::TCXButton* btnSendOnly = nullptr;
    CUIControls::TTntCUIMemo* memParameters = nullptr;
    CUIControls::TTntCUIMemo* memResponse = nullptr;

private:
    void BuildTree();
    void WriteTreeBack();
    void SelectionChanged(UiKit::TTreeNode* node);
    void UpdateActions();
    // The fields as a message of the drop-down's channel (the parameter lines joined by CR LF).
    TMessageData Fields() const;
    template <class F> void Guarded(F&& f);
    std::unique_ptr<TChannelMessages> FMessages;
    std::vector<std::unique_ptr<TMessageData>> FData;
    Rtl::Intf<VktDeviceAccess::IVktDeviceAccess> FAccess;
    UiKit::TTreeNode* FSelected = nullptr;
    bool FShowing = false;
};

} // namespace CommandWorkbench
