#pragma once
// Unit CXMessages: the pack's message box, a form built in code: a type bitmap, the word-wrapped message, an
// optional control of the caller, a reference line (reference identifier and date) and a centred row of the pack's
// buttons. Modal, it answers the pressed button's modal result; modeless (with OnMessage), it reports the button
// (or 2 when closed otherwise) once through the callback. One handler keeps the open boxes, beeps by type through
// the GUI host and repeats the error beep while an error box is open. Texts by number come from the pack's
// string resources (ResourceString), the catalogue EExtException reads too.
//
// The items a caller puts into the box's window menu head the form's own context menu (the window menu belongs
// to the window manager here), then a separator and "Close".

#include "service/packs/cxcontrols/CXButtons.h"

#include "platform/rtl/RtlTypes.h"
#include "platform/ui/uikit/Menus.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace CXControls {

enum TCorvexMessageType : std::uint8_t { amtNotDef, amtHint, amtInformation, amtConfirmation, amtWarning, amtError };

using TCXMessageEvent = std::function<void(Rtl::TObject* sender, int msgID, int modalResult)>;
using TCXShowMessageHelp =
    std::function<void(Rtl::TObject* sender, const std::string& helpTopic, const std::string& displayText, int topPos)>;
using TCXUpdateMessageHelp = TCXShowMessageHelp;
using TCXCloseMessageHelp = std::function<void(Rtl::TObject* sender)>;

extern TCXShowMessageHelp OnCXShowMessageHelp;
extern TCXUpdateMessageHelp OnCXUpdateMessageHelp;
extern TCXCloseMessageHelp OnCXCloseMessageHelp;

// The help context that means: show the message help of this form.
inline constexpr std::int32_t cMessageHelpSentinel = static_cast<std::int32_t>(0x80000001u);

extern const char* const RSCXMsgConfirmation;
extern const char* const RSCXMsgInformation;
extern const char* const RSCXMsgWarning;
extern const char* const RSCXMsgError;

class TCXStaticText;
class TCXTypeImage;

class TCXMessageForm : public TCXModalForm {
    TN_CLASS(TCXMessageForm, TCXModalForm)
public:
    TCXMessageForm(Rtl::TComponent* owner, const std::string& caption, TCorvexMessageType msgType, int msgID,
                   int helpContext, const std::string& iconName, TCXMessageEvent onMessage, UiKit::TPopupMenu* menu);
    ~TCXMessageForm() override;

    TCorvexMessageType MessageType() const { return FMsgType; }
    int MsgID = 0;
    std::string DisplayText;
    std::string HelpTopic;
    TCXMessageEvent OnMessage;

    void ButtonClick(Rtl::TObject* sender);
    void HelpButtonClick(Rtl::TObject* sender);
    void ShowMessageHelp();
    // The title-bar help (command, data): the platform's help is never asked.
    bool FormHelp(std::uint16_t command, std::intptr_t data, bool& callHelp);
    void FormActivate();

    // The context menu: the caller's items, a separator, "Close"; choosing an item runs its click handler
    // with the form as sender.
    UiKit::TPopupMenu* WindowMenu() const { return FWindowMenu; }
    // The parts laid out (null when absent), for code that looks at the box.
    TCXStaticText* MessageLabel() const { return FMessageLabel; }
    TCXStaticText* ReferenceLabel() const { return FReferenceLabel; }
    TCXTypeImage* TypeImage() const { return FImage; }
    std::vector<TCXButton*> Buttons() const { return FButtons; }
    TCXButton* DefaultButton() const;
    TCXButton* CancelButton() const;
    std::string IconName() const { return FIconName; }

    // A box shown modeless frees itself once it has closed.
    bool FreeOnClose = false;

protected:
    void DoClose() override;

private:
    friend TCXMessageForm* CreateCXMessageDialog(const std::string&, const std::string&, const std::string&,
                                                 Rtl::TDateTime, int, const std::string&, TCXMsgDlgButtons,
                                                 TCXBtnKind, int, const std::string&, TCXMessageEvent,
                                                 UiKit::TPopupMenu*, UiKit::TControl*);
    TCorvexMessageType FMsgType;
    bool FButtonClicked = false;
    bool FClosedOnce = false;
    UiKit::TPopupMenu* FMenu;
    UiKit::TPopupMenu* FWindowMenu = nullptr;
    TCXStaticText* FMessageLabel = nullptr;
    TCXStaticText* FReferenceLabel = nullptr;
    TCXTypeImage* FImage = nullptr;
    std::vector<TCXButton*> FButtons;
    std::string FIconName;
    UiKit::TFont* FFont;
};

// A word-wrapped text drawn in its rectangle.
class TCXStaticText : public UiKit::TGraphicControl {
    TN_CLASS(TCXStaticText, UiKit::TGraphicControl)
public:
    using UiKit::TGraphicControl::TGraphicControl;
    UiKit::TFont* TextFont = nullptr;

protected:
    void Paint() override;
};

// The 32 x 32 type bitmap, its bottom-left colour transparent.
class TCXTypeImage : public UiKit::TGraphicControl {
    TN_CLASS(TCXTypeImage, UiKit::TGraphicControl)
public:
    explicit TCXTypeImage(Rtl::TComponent* owner = nullptr);
    ~TCXTypeImage() override;
    // False when the pack has no bitmap of that name.
    bool LoadFromResource(const std::string& name);
    UiKit::TBitmap& Picture() { return *FPicture; }

protected:
    void Paint() override;

private:
    UiKit::TBitmap* FPicture;
};

// "ERROR", "CONFIRMATION", "WARNING", "INFORMATION" (exactly); anything else amtNotDef.
TCorvexMessageType MessageTypeFromName(const std::string& typeName);
// The reference line of a box.
std::string ReferenceLine(const std::string& helpTopic, Rtl::TDateTime dateTime);
// The row's left edge for n buttons of 75 pixels 8 apart in a client of that width.
int ButtonRowLeft(int clientWidth, int buttons);

TCXMessageForm* CreateCXMessageDialog(const std::string& caption, const std::string& text,
                                      const std::string& helpTopic, Rtl::TDateTime dateTime, int msgID,
                                      const std::string& typeName, TCXMsgDlgButtons buttons,
                                      TCXBtnKind defaultButton, int helpContext, const std::string& iconName,
                                      TCXMessageEvent onMessage, UiKit::TPopupMenu* menu, UiKit::TControl* control);
int CXMessageDlgPosHelp(const std::string& caption, const std::string& text, const std::string& helpTopic,
                        Rtl::TDateTime dateTime, int msgID, const std::string& typeName, TCXMsgDlgButtons buttons,
                        TCXBtnKind defaultButton, int helpContext, const std::string& iconName,
                        TCXMessageEvent onMessage, UiKit::TPopupMenu* menu, UiKit::TControl* control, int x, int y);
int CXMessageDlg(const std::string& caption, const std::string& text, const std::string& helpTopic,
                 Rtl::TDateTime dateTime, int msgID, const std::string& typeName, TCXMsgDlgButtons buttons,
                 TCXBtnKind defaultButton, int helpContext, const std::string& iconName, TCXMessageEvent onMessage,
                 UiKit::TPopupMenu* menu, UiKit::TControl* control);
int CXMessageBox(TCorvexMessageType msgType, int msgID, const std::vector<std::string>& params,
                 TCXMsgDlgButtons buttons, TCXBtnKind defaultButton, UiKit::TControl* control);

void SetCXMessageHandlerSettings(std::uint32_t alarmInterval, bool beepOnError, bool beepOnWarning,
                                 bool beepOnInformation, int errorSound, int warningSound, int informationSound,
                                 int otherSound);
void AlarmIntervalOff();
void SetHelpViewer(UiKit::TForm* form);
UiKit::TForm* HelpViewer();

// The process's message handler.
class TCXMessageHandler {
public:
    TCXMessageHandler();
    ~TCXMessageHandler();
    void RegisterForm(TCXMessageForm* form);
    void UnregisterForm(TCXMessageForm* form);
    void Beep(TCorvexMessageType type);
    void SetBeepEnabled(TCorvexMessageType type, bool value);
    void SetBeepSound(TCorvexMessageType type, std::uint32_t sound) { FBeepSound[type] = sound; }
    std::uint32_t BeepSound(TCorvexMessageType type) const { return FBeepSound[type]; }
    bool BeepEnabled(TCorvexMessageType type) const { return FBeepEnabled[type]; }
    const std::vector<TCXMessageForm*>& OpenForms() const { return FForms; }
    int ErrorForms() const { return FErrorForms; }
    UiKit::TTimer& AlarmTimer() { return *FTimer; }

private:
    void AlarmTick();
    std::vector<TCXMessageForm*> FForms;
    UiKit::TTimer* FTimer;
    int FErrorForms = 0;
    std::array<std::uint32_t, 6> FBeepSound;
    std::array<bool, 6> FBeepEnabled;
};
TCXMessageHandler& CXMessageHandler();

} // namespace CXControls
