#pragma once
// Unit CXMenus: popups that never open the toolkit's own popup menu. Each shows a child control on its owner's
// client area next to a point, watches the application's messages through the application message hook while the
// control is shown, replaces the application's help handler meanwhile, and closes the control on an outside
// click, a key, the application's deactivation or a call. The menu popup shows the top-level items as a row of
// square buttons; the information cards show a rack, a specimen tube, a reagent rack or cassette, or a rack of 24
// positions, and close at the next key, mouse press or after a time-out.

#include "service/packs/cxcontrols/CXStdCtrls.h"

#include "platform/rtl/Forms.h"
#include "platform/rtl/Lists.h"
#include "platform/ui/uikit/Canvas.h"
#include "platform/ui/uikit/Menus.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace UiKit {
class TBevel;
class TCustomLabel;
}

namespace CXControls {

struct TPoint {
    int X = 0, Y = 0;
};

// The help context asked for by F1 while a popup without a help context of its own is shown.
inline constexpr std::intptr_t PopupHelpContext = static_cast<std::intptr_t>(0x80000001u);

class TCXCustomPopUpMenu : public UiKit::TPopupMenu {
    TN_CLASS(TCXCustomPopUpMenu, UiKit::TPopupMenu)
public:
    // The owner is the windowed control (the form) that the shown control is placed on.
    explicit TCXCustomPopUpMenu(Rtl::TComponent* owner = nullptr);
    ~TCXCustomPopUpMenu() override;
    // Shows the control at the screen point. While one is shown a second call does nothing.
    virtual void Popup(int x, int y);
    // Adjusts the place (the parent's client coordinates) of the control.
    virtual void AlignMenu(TPoint& p);
    // The hook handler.
    virtual void EventProc(Rtl::TMsg& msg, bool& handled);
    // Makes the control to show, with the given owner.
    virtual UiKit::TWinControl* CreateControl(Rtl::TComponent* owner) = 0;
    // Hides and frees the control, and gives back the hook and the help handler; nothing while none is shown.
    virtual void CloseControl();
    // The application's help handler while shown: the popup's own context and PopupHelpContext are shown,
    // every other request is swallowed.
    bool HelpProc(std::uint16_t command, std::intptr_t data, bool& callHelp);
    // The control on show; null while none is.
    UiKit::TWinControl* Control() const { return FControl; }
    UiKit::TWinControl* ParentControl() const { return FParentControl; }
    bool Shown() const { return FControl != nullptr; }
    // The control's rectangle on the screen (left, top, width, height).
    UiKit::TRect ControlScreenRect() const;

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    void Unhook();
    Rtl::THelpEvent FSavedHelp;
    UiKit::TWinControl* FControl = nullptr;
    UiKit::TWinControl* FParentControl = nullptr;
};

class TCXMenuPanel;

// The popup whose control is a row of buttons, one per top-level item ("-" makes a separator).
class TCXPopUpMenu : public TCXCustomPopUpMenu {
    TN_CLASS(TCXPopUpMenu, TCXCustomPopUpMenu)
public:
    explicit TCXPopUpMenu(Rtl::TComponent* owner = nullptr);
    // "AlignTo", "MenuHeight".
    static const Rtl::TPropertyTable& PublishedProperties();
    int MenuHeight = 40;
    // When set, the panel stands against this control (on the popup's owner) instead of the point.
    UiKit::TWinControl* AlignTo() const { return FAlignTo; }
    void SetAlignTo(UiKit::TWinControl* value);
    void AlignMenu(TPoint& p) override;
    void EventProc(Rtl::TMsg& msg, bool& handled) override;
    UiKit::TWinControl* CreateControl(Rtl::TComponent* owner) override;
    TCXMenuPanel* Panel() const;
    // The item whose click handler runs (the handler's sender is the popup, as for the toolkit's menus); null
    // outside that call.
    const UiKit::TMenuItem* ClickedItem() const { return FClicked; }

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    UiKit::TWinControl* FAlignTo = nullptr;
    const UiKit::TMenuItem* FClicked = nullptr;
};

class TCXMenuItem;

// The panel of a popup: its buttons and separators left to right in menu order, inside a raised one-pixel edge.
class TCXMenuPanel : public UiKit::TCustomControl {
    TN_CLASS(TCXMenuPanel, UiKit::TCustomControl)
public:
    // With buttons, one per top-level item of the popup and the popup's menu height; without, empty and sized by
    // the caller.
    explicit TCXMenuPanel(TCXCustomPopUpMenu* owner, bool withItems = true);
    ~TCXMenuPanel() override;
    int EntryCount() const { return static_cast<int>(FEntries.size()); }
    UiKit::TControl* Entry(int index) const { return FEntries.at(static_cast<std::size_t>(index)); }
    int SelectedItemIndex() const;
    void ClearItemSelection();
    void SelectNextItem();
    void SelectPreviousItem();
    // The selected button's menu item and its click handler; nothing without a selection.
    void TakeSelectedClick(const UiKit::TMenuItem*& item, UiKit::TNotifyEvent& handler) const;
    bool MouseOutside = false;
    // The control's hint (its tool-tip).
    void SetHint(const std::string& hint);
    std::string Hint();

protected:
    void Paint() override;
    void AdjustClientRect(UiKit::TRect& r) override;

private:
    TCXMenuItem* ItemAt(int index) const;
    std::vector<UiKit::TControl*> FEntries;
};

class TCXMenuItem : public UiKit::TGraphicControl {
    TN_CLASS(TCXMenuItem, UiKit::TGraphicControl)
public:
    explicit TCXMenuItem(Rtl::TComponent* owner = nullptr);
    bool Selected() const { return FSelected; }
    void SetSelected(bool value);
    const UiKit::TMenuItem* MenuItem() const { return FMenuItem; }
    void SetMenuItem(const UiKit::TMenuItem* item);
    UiKit::TColor Color() const { return FColor; }
    std::string Hint() const { return FHint; }

protected:
    void Paint() override;
    void MouseMove(UiKit::TShiftState shift, int x, int y) override;

private:
    bool FSelected = false;
    const UiKit::TMenuItem* FMenuItem = nullptr;
    UiKit::TColor FColor = UiKit::clMenu;
    std::string FHint;
};

class TCXMenuSeparator : public UiKit::TCustomControl {
    TN_CLASS(TCXMenuSeparator, UiKit::TCustomControl)
public:
    explicit TCXMenuSeparator(Rtl::TComponent* owner = nullptr);

protected:
    void Paint() override;
};

// ---- Information cards

// A 16 x 16 picture of a card, drawn without its transparent colour (scaled to the square).
class TCXCardImage : public UiKit::TGraphicControl {
    TN_CLASS(TCXCardImage, UiKit::TGraphicControl)
public:
    explicit TCXCardImage(Rtl::TComponent* owner = nullptr);
    ~TCXCardImage() override;
    // The package's bitmap of that name; false (the picture empty) when there is none.
    bool LoadFromResource(const std::string& name);
    bool Empty() const;
    void Clear();

protected:
    void Paint() override;

private:
    UiKit::TBitmap* FPicture;
};

// A section of a card: a panel without bevel, with a border inside and a hint.
class TCXCardSection : public UiKit::TCustomControl {
    TN_CLASS(TCXCardSection, UiKit::TCustomControl)
public:
    explicit TCXCardSection(Rtl::TComponent* owner = nullptr) : TCustomControl(owner) {}
    int BorderWidth = 0;
    void SetHint(const std::string& hint);
    std::string Hint();

protected:
    void AdjustClientRect(UiKit::TRect& r) override;
};

class TCXRackInfo : public TCXCustomPopUpMenu {
    TN_CLASS(TCXRackInfo, TCXCustomPopUpMenu)
public:
    explicit TCXRackInfo(Rtl::TComponent* owner = nullptr);
    ~TCXRackInfo() override;
    // "TimeOut".
    static const Rtl::TPropertyTable& PublishedProperties();
    // Milliseconds, 0: none.
    std::uint32_t TimeOut = 8000;
    void Popup(int x, int y) override;
    void EventProc(Rtl::TMsg& msg, bool& handled) override;
    void CloseControl() override;
    void OnTimeOutTimer(Rtl::TObject* sender);
    bool TimerRunning() const { return FTimer != nullptr; }
    int TimerInterval() const { return FTimer ? FTimer->Interval() : 0; }

    // Building blocks of the cards (owner and parent: the given control).
    static UiKit::TCustomLabel* CreateLabel(UiKit::TWinControl* owner, int x, int y, const std::string& text,
                                            const std::string& hint = {});
    static UiKit::TCustomLabel* CreateBoldLabel(UiKit::TWinControl* owner, int x, int y, const std::string& text,
                                                const std::string& hint = {});
    static TCXCardImage* CreateImage16(UiKit::TWinControl* owner, int x, int y, const std::string& resName);
    static TCXCardImage* CreateImage16(Rtl::TComponent* owner);
    static void ShowImage16(TCXCardImage* image, UiKit::TWinControl* parent, int x, int y);
    // A line along the top of a bevel (owner and parent: the control).
    static UiKit::TBevel* CreateTopLine(UiKit::TWinControl* owner, int x, int y, int width);
    // A section: owner and parent the panel, aligned top (below the ones before) or bottom.
    static TCXCardSection* CreateSection(UiKit::TWinControl* panel, int height, UiKit::TAlign align);
    // A tab list filling a section, with one tab stop and a copy of the lines.
    static TCXTabListBox* CreateTabList(TCXCardSection* section, int tabStop, Rtl::TStrings* lines);

private:
    UiKit::TTimer* FTimer = nullptr;
};

struct TCXReagentRackEntry {
    int Position = 0;
    std::string ImageName;
    std::string Text;
};

class TCXReagentRackInfo : public TCXRackInfo {
    TN_CLASS(TCXReagentRackInfo, TCXRackInfo)
public:
    using TCXRackInfo::TCXRackInfo;
    ~TCXReagentRackInfo() override;
    void AddEntry(int position, const std::string& imageName, const std::string& text);
    void ClearEntries();
    int EntryCount() const { return static_cast<int>(Entries.size()); }
    UiKit::TWinControl* CreateControl(Rtl::TComponent* owner) override;
    std::vector<std::unique_ptr<TCXReagentRackEntry>> Entries;
    int RackNumber = 0;
};

class TCXReagentCassetteInfo : public TCXRackInfo {
    TN_CLASS(TCXReagentCassetteInfo, TCXRackInfo)
public:
    explicit TCXReagentCassetteInfo(Rtl::TComponent* owner = nullptr);
    ~TCXReagentCassetteInfo() override;
    UiKit::TWinControl* CreateControl(Rtl::TComponent* owner) override;
    void Popup(int x, int y) override;
    std::string Title, Subtitle, InfoLine1, InfoLine2, InfoLine3, RackPosition, InfoValue2, Opened, Expires, LotNumber;
    std::string LotCaption = "Lot Number:";
    std::string CassetteNumber;
    Rtl::TStringList* Entries;
    std::string CassetteID;
};

enum TDetailViewStyle { dvsNone, dvsAll, dvsHint };
TN_ENUM_TYPEINFO(TDetailViewStyle, "TDetailViewStyle", {"dvsNone", "dvsAll", "dvsHint"})

class TCXQMTubeInfo : public TCXRackInfo {
    TN_CLASS(TCXQMTubeInfo, TCXRackInfo)
public:
    explicit TCXQMTubeInfo(Rtl::TComponent* owner = nullptr);
    ~TCXQMTubeInfo() override;
    // "OrderDetailsStyle", "PatientDetailsStyle", "ShowHeader", "ShowResult" (and the base's).
    static const Rtl::TPropertyTable& PublishedProperties();
    UiKit::TWinControl* CreateControl(Rtl::TComponent* owner) override;
    void CloseControl() override;
    static void FormatHint(std::string& hint, const std::string& caption, const std::string& value);
    static void AddLabels(UiKit::TWinControl* parent, int& y, const std::string& caption, const std::string& value);
    // Each builds its section on the panel and answers its height (0: none).
    int CreateSpecimenPanel(UiKit::TWinControl* panel);
    int CreateSpecimenRackPlatePanel(UiKit::TWinControl* panel);
    int CreateOrderPanel(UiKit::TWinControl* panel);
    int CreatePatientPanel(UiKit::TWinControl* panel);
    int CreateResultPanel(UiKit::TWinControl* panel);
    int CreateAddInfoPanel(UiKit::TWinControl* panel);
    // The sections of the card on show (null for those not made).
    TCXCardSection *SpecimenSection = nullptr, *OrderSection = nullptr, *PatientSection = nullptr,
                   *ResultSection = nullptr, *AddInfoSection = nullptr;

    std::string SpecimenTitle, SpecimenID, ClipNumber, RackPosition, RackPlateID, OrderNumber, OrderValue1,
        OrderValue2, OrderValue3, OrderCaption1, OrderCaption2, OrderCaption3, PatientID, PatientName, PatientSex,
        PatientValue1, PatientValue2, PatientCaption1, PatientCaption2;
    Rtl::TStringList* AddInfo;
    Rtl::TDateTime OrderDate = 0;
    Rtl::TDateTime DateOfBirth = 0;
    std::string ResultText;
    TDetailViewStyle OrderDetailsStyle = dvsAll;
    TDetailViewStyle PatientDetailsStyle = dvsAll;
    bool ShowHeader = true;
    bool RackPlate = false;
    bool ShowResult = true;
    TCXCardImage* SpecimenImage;

private:
    int Section(UiKit::TWinControl* panel, int (TCXQMTubeInfo::*build)(TCXCardSection*));
    int SpecimenRows(TCXCardSection* s, bool rackPlate);
    int BuildSpecimen(TCXCardSection* s) { return SpecimenRows(s, false); }
    int BuildRackPlateSpecimen(TCXCardSection* s) { return SpecimenRows(s, true); }
    int BuildOrder(TCXCardSection* s);
    int BuildPatient(TCXCardSection* s);
    int BuildResult(TCXCardSection* s);
    int BuildAddInfo(TCXCardSection* s);
};

class TCXQM24RackInfo : public TCXRackInfo {
    TN_CLASS(TCXQM24RackInfo, TCXRackInfo)
public:
    static constexpr int Positions = 24;
    explicit TCXQM24RackInfo(Rtl::TComponent* owner = nullptr);
    ~TCXQM24RackInfo() override;
    UiKit::TWinControl* CreateControl(Rtl::TComponent* owner) override;
    void CloseControl() override;
    void Popup(int x, int y) override;
    void PopupInfoPanel(int x, int y, int height);
    // Positions 1 to 24; others raise EListError.
    std::string GetTestName(int index) const;
    void SetTestName(int index, const std::string& value);
    TCXCardImage* GetTestImage(int index) const;
    std::string GetOrderID(int index) const;
    void SetOrderID(int index, const std::string& value);
    int InfoPanelHeight = 0;
    std::string Title;
    // The rows' place on the card on show: the first row's top and the rows' spacing.
    int RowBase = 0, RowHeight = 0;

private:
    static std::size_t Slot(int index);
    std::array<std::string, Positions> FTestName;
    std::array<TCXCardImage*, Positions> FTestImage{};
    std::array<std::string, Positions> FOrderID;
};

} // namespace CXControls
