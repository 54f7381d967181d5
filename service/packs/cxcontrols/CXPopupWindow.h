#pragma once
// Unit CXPopupWindow: shows a windowed control (the client control) in a top-level window of its own next to a
// point, a control or a rectangle, closes it again on outside clicks, keys or a time-out according to its styles,
// and gives the control back to where it was. While shown it watches the application's messages through the
// application message hook; the first focusing click turns it into a tool window that only its close box ends.

#include "platform/ui/uikit/Menus.h"

#include "platform/rtl/Forms.h"

#include <cstdint>
#include <string>

namespace CXControls {

enum TCXPopupWndAlignment {
    palNone,
    palTopLeft,
    palTopRight,
    palBottomLeft,
    palBottomRight,
    palTopDownAuto,
    palBottomUpAuto,
    palAuto
};
TN_ENUM_TYPEINFO(TCXPopupWndAlignment, "TCXPopupWndAlignment",
                 {"palNone", "palTopLeft", "palTopRight", "palBottomLeft", "palBottomRight", "palTopDownAuto",
                  "palBottomUpAuto", "palAuto"})
enum TCXPopupWndStyle { pwsToolWndWhenFocused, pwsToolWnd, pwsPopupWnd };
TN_ENUM_TYPEINFO(TCXPopupWndStyle, "TCXPopupWndStyle", {"pwsToolWndWhenFocused", "pwsToolWnd", "pwsPopupWnd"})
enum TCXPopupWndFocusStyle { pfsWhenClicked, pfsNever, pfsAlways };
TN_ENUM_TYPEINFO(TCXPopupWndFocusStyle, "TCXPopupWndFocusStyle", {"pfsWhenClicked", "pfsNever", "pfsAlways"})
enum TCXPopupWndCloseStyle { pcsDlgLikeWhenFocused, pcsDlgLike, pcsPopupLike };
TN_ENUM_TYPEINFO(TCXPopupWndCloseStyle, "TCXPopupWndCloseStyle", {"pcsDlgLikeWhenFocused", "pcsDlgLike", "pcsPopupLike"})

class TCXPopupWindow : public UiKit::TPopupMenu {
    TN_CLASS(TCXPopupWindow, UiKit::TPopupMenu)
public:
    explicit TCXPopupWindow(Rtl::TComponent* owner = nullptr);
    ~TCXPopupWindow() override;
    // "Alignment", "Caption", "ClientControl", "CloseStyle", "FocusStyle", "TimeOut", "WindowStyle", "OnClose",
    // "OnPopup".
    static const Rtl::TPropertyTable& PublishedProperties();

    // Screen coordinates. Nothing happens while the window is shown; without a client control an assertion
    // error "No ClientControl assigned to <name>" is raised after OnPopup and nothing is shown.
    void Popup(int x, int y);
    void Popup(UiKit::TControl* control);
    void Popup(const UiKit::TRect& screenRect);

    UiKit::TWinControl* ClientControl() const { return FClientControl; }
    void SetClientControl(UiKit::TWinControl* value);
    std::uint32_t TimeOut() const { return FTimeOut; }
    void SetTimeout(std::uint32_t value);
    TCXPopupWndAlignment WindowAlignment() const { return FAlignment; }
    void SetWindowAlignment(TCXPopupWndAlignment value) { FAlignment = value; }
    TCXPopupWndStyle WindowStyle() const { return FWindowStyle; }
    void SetWndStyle(TCXPopupWndStyle value);
    TCXPopupWndFocusStyle FocusStyle() const { return FFocusStyle; }
    // pfsNever also makes the close style pcsPopupLike.
    void SetFocusStyle(TCXPopupWndFocusStyle value);
    TCXPopupWndCloseStyle CloseStyle() const { return FCloseStyle; }
    // pcsPopupLike also makes the focus style pfsNever.
    void SetCloseStyle(TCXPopupWndCloseStyle value);
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& value);
    bool Focused() const { return FFocused; }
    void SetFocused(bool value);
    bool Activated() const { return FActivated; }

    // While shown: the window (null while hidden), whether it is drawn as a tool window, and the timer's state.
    UiKit::TForm* Window() const { return FWindow; }
    bool ToolWindowDrawn() const { return FToolDrawn; }
    bool TimerRunning() const;
    // Closes the window when one is shown.
    void CloseWindow();

    UiKit::TNotifyEvent OnClose;

    // The message hook: sees every message of the application while shown.
    void EventProc(Rtl::TMsg& msg, bool& handled);

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;
    void BeforePopup();
    void AfterPopup();
    void DrawPopupWnd();
    void DrawToolWnd();
    void OnFormClose(Rtl::TObject* sender);
    void OnTimeOutTimer(Rtl::TObject* sender);

private:
    // Placed against a screen rectangle, a control's or a given one.
    void PopupAt(const UiKit::TRect& rect, bool control);
    void Show(int left, int top, bool placed);
    void MoveClientIn();
    void Draw();
    UiKit::TRect WindowRect();
    UiKit::TForm* FWindow = nullptr;
    UiKit::TWinControl* FClientControl = nullptr;
    std::uint32_t FTimeOut = 0;
    UiKit::TTimer* FTimer = nullptr;
    TCXPopupWndAlignment FAlignment = palAuto;
    TCXPopupWndStyle FWindowStyle = pwsToolWndWhenFocused;
    bool FFocused = false;
    bool FActivated = false;
    bool FToolDrawn = false;
    bool FHooked = false;
    bool FSaved = false;
    std::string FCaption;
    TCXPopupWndCloseStyle FCloseStyle = pcsDlgLikeWhenFocused;
    TCXPopupWndFocusStyle FFocusStyle = pfsWhenClicked;
    bool FSavedVisible = false;
    UiKit::TWinControl* FSavedParent = nullptr;
    UiKit::TRect FSavedBounds;
    UiKit::TAlign FSavedAlign = UiKit::alNone;
};

} // namespace CXControls
