#pragma once
// The message dialog of the service software: questions, warnings and errors with a type icon, the date (and
// the reference number of a numbered message) under the text, the buttons asked for in a row at the bottom and
// the message help below the dialog. Registered messages carry a default text and type per number.

#include "service/framework/views/CUIBaseFrm.h"

#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/packs/cuicontrols/CUIEdit.h"

#include "platform/rtl/RtlTypes.h"

#include <array>
#include <memory>
#include <vector>

namespace AppFrameBaseViews {

using ServiceDefinitions::TMsgDlgBtn;
using ServiceDefinitions::TMsgDlgButtons;
using ServiceDefinitions::TMsgDlgType;

struct TMsgParams {
    unsigned MsgId = 0;
    std::string Text;
    TMsgDlgType DlgType = ServiceDefinitions::mtInformation;
};

// One button of the dialog's table, in the order the buttons are laid out.
struct TMsgButtonDef {
    TMsgDlgBtn Button;
    const char* Caption;
    int ModalResult; // 0: the Help button
};
extern const std::array<TMsgButtonDef, 11> MsgButtonDefs;

// The 32 x 32 icon of the message's type.
class TMsgIcon : public UiKit::TGraphicControl {
    TN_CLASS(TMsgIcon, UiKit::TGraphicControl)
public:
    using UiKit::TGraphicControl::TGraphicControl;
    TMsgDlgType Kind = ServiceDefinitions::mtInformation;

protected:
    void Paint() override;
};

class TDlgCUIMessage : public TFrmCUIBase {
    TN_CLASS(TDlgCUIMessage, TFrmCUIBase)
public:
    // Button geometry: size, first left, step and distance of the top from the panel's bottom.
    static constexpr int ButtonWidth = 90, ButtonHeight = 30, ButtonLeft = 15, ButtonStep = 98, ButtonBottom = 50;
    // The client size the dialog starts with.
    static constexpr int DesignWidth = 300, DesignHeight = 130;

    explicit TDlgCUIMessage(Rtl::TComponent* owner = nullptr);
    ~TDlgCUIMessage() override;

    // A zero date-time shows the current time.
    static int ShowMessage(const std::string& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                           Rtl::TDateTime dateTime = 0);
    static int ShowMessage(unsigned msgId, const std::vector<std::string>& args, TMsgDlgButtons buttons,
                           Rtl::TDateTime dateTime = 0);
    // Replaces the parameters of numbers registered before.
    static void RegisterMessages(std::vector<std::unique_ptr<TMsgParams>> params);
    static std::unique_ptr<TMsgParams> MsgParams(unsigned msgId, const std::string& text, TMsgDlgType dlgType);
    // The registered parameters of a number, or null.
    static const TMsgParams* FindMsgParams(unsigned msgId);
    static void UnregisterMessage(unsigned msgId);
    static std::string TranslateStr(const std::string& text);
    static std::string TranslateMsg(unsigned msgId);
    static int IntShowMessage(const std::string& msg, unsigned msgId, Rtl::TDateTime dateTime, TMsgDlgType dlgType,
                              TMsgDlgButtons buttons);
    // Called with every dialog once it is laid out, before it is shown (tests press its buttons from here).
    static std::function<void(TDlgCUIMessage&)> OnDialogReady;

    TMsgIcon* ImgIcon;
    CUIControls::TTntCUILabel* lblMessage;

    void SetMessageText(const std::string& text);
    void SetMsgType(TMsgDlgType type);
    TMsgDlgType MsgType() const { return FMsgType; }
    void SetButtons(TMsgDlgButtons buttons);
    TMsgDlgButtons Buttons() const { return FButtons; }
    void AlignMsgControls();
    // The message as passed in, for the help.
    std::string Msg;
    unsigned HelpContext = 0;
    int TotalButtonWidth() const { return FTotalButtonWidth; }
    CUIControls::TTntCUIButton* Button(TMsgDlgBtn button) const;
    CUIControls::TTntCUIButton* DefaultButton() const { return FDefault; }
    CUIControls::TTntCUIButton* CancelButton() const { return FCancel; }
    // Enter presses the default button, Escape the cancel button, F1 shows the help.
    bool HandleKey(int qtKey);
    // The message help of the number below the dialog (nothing without help system).
    void ShowHelp();
    void HideForm() override;

private:
    class TKeyWatch;
    TMsgDlgType FMsgType = ServiceDefinitions::mtInformation;
    TMsgDlgButtons FButtons;
    std::vector<std::pair<TMsgDlgBtn, CUIControls::TTntCUIButton*>> FButtonList;
    CUIControls::TTntCUIButton* FDefault = nullptr;
    CUIControls::TTntCUIButton* FCancel = nullptr;
    int FTotalButtonWidth = 0;
};

} // namespace AppFrameBaseViews
