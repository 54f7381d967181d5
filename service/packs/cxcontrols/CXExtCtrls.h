#pragma once
// Unit CXExtCtrls: a panel with bevels on chosen sides, a coloured border of its own width per side, a caption
// placed vertically, and enabled and visible states that follow an action; a splitter 8 pixels wide; a tab
// sheet whose tab follows its action's visibility; and the frame-drawing routines with their colour tables.

#include "service/packs/cxcontrols/CXActions.h"

#include "platform/ui/uikit/Canvas.h"
#include "platform/ui/uikit/PageControl.h"

#include <array>
#include <cstdint>

namespace CXControls {

enum TSide : std::uint8_t { sdLeft, sdTop, sdRight, sdBottom };
TN_ENUM_TYPEINFO(TSide, "TSide", {"sdLeft", "sdTop", "sdRight", "sdBottom"})
using TSides = Rtl::TSet<TSide>;
TN_SET_TYPEINFO(TSides, "TSides")
enum TAlignmentVertical : std::uint8_t { avTop, avCenter, avBottom };
TN_ENUM_TYPEINFO(TAlignmentVertical, "TAlignmentVertical", {"avTop", "avCenter", "avBottom"})
enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
TN_ENUM_TYPEINFO(TBevelCut, "TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"})
enum TFrameStyle : std::uint8_t { fsNone, fsFlat, fsGroove, fsBump, fsRecessed, fsRaised };

extern const std::array<UiKit::TColor, 4> ULBevelColor;
extern const std::array<UiKit::TColor, 4> LRBevelColor;
extern const std::array<UiKit::TColor, 6> ULFrameColor;
extern const std::array<UiKit::TColor, 6> LRFrameColor;
// By horizontal alignment (left, right, centre): the text-drawing flags.
extern const std::array<std::uint16_t, 3> TextAlignments;

// A two-pixel sunken frame just inside r.
void DrawCtl3DBorder(UiKit::TCanvas& canvas, const UiKit::TEdges& r);
// A one-pixel frame just inside r.
void DrawBorder(UiKit::TCanvas& canvas, const UiKit::TEdges& r, TFrameStyle style);

class TCXPanel : public UiKit::TCustomControl {
    TN_CLASS(TCXPanel, UiKit::TCustomControl)
public:
    explicit TCXPanel(Rtl::TComponent* owner = nullptr);
    ~TCXPanel() override;
    // "BevelSides", "BorderColor", "AlignmentVertical", "BorderWidth_Equal", "BorderWidthLeft", "BorderWidthTop",
    // "BorderWidthRight", "BorderWidthBottom", "Action", "Alignment", "BevelInner", "BevelOuter", "BevelWidth".
    static const Rtl::TPropertyTable& PublishedProperties();

    TSides BevelSides() const { return FBevelSides; }
    void SetBevelSides(TSides value);
    UiKit::TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(UiKit::TColor value);
    TAlignmentVertical AlignmentVertical() const { return FAlignmentVertical; }
    void SetAlignmentVertical(TAlignmentVertical value);
    bool BorderWidthEqual() const { return FBorderWidthEqual; }
    void SetBorderWidthEqual(bool value);
    // Index 0 left, 1 top, 2 right, 3 bottom.
    int GetBorderWidth(int index) const { return FBorderWidths.at(static_cast<std::size_t>(index)); }
    void SetBorderWidth(int index, int value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int value);
    UiKit::TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(UiKit::TAlignment value);
    void SetCaption(const std::string& value) override;
    UiKit::TFont& Font() { return *FFont; }
    std::int32_t HelpContext = 0;

    // The panel follows the changes the action reports from now on (a null action keeps the one there is). The
    // panel takes its handlers back from an action it replaces or outlives, and forgets an action that goes.
    TCXAction* Action() const { return FAction; }
    void SetAction(TCXAction* value);
    void ChangePanelEnabled(Rtl::TObject* sender);
    void ChangePanelVisible(Rtl::TObject* sender);
    // Where the last paint put the caption.
    UiKit::TEdges CaptionRect() const { return FCaptionRect; }

protected:
    void Paint() override;
    void AdjustClientRect(UiKit::TRect& r) override;
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    void Unhook();
    void Changed();
    TSides FBevelSides = TSides{sdLeft, sdTop, sdRight, sdBottom};
    UiKit::TColor FBorderColor = UiKit::clBtnFace;
    TAlignmentVertical FAlignmentVertical = avCenter;
    bool FBorderWidthEqual = true;
    std::array<int, 4> FBorderWidths{0, 0, 0, 0};
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    UiKit::TAlignment FAlignment = UiKit::taCenter;
    UiKit::TFont* FFont;
    TCXAction* FAction = nullptr;
    UiKit::TEdges FCaptionRect{};
};

class TCXSplitter : public UiKit::TSplitter {
    TN_CLASS(TCXSplitter, UiKit::TSplitter)
public:
    explicit TCXSplitter(Rtl::TComponent* owner = nullptr);
    // "Width" (8), "Enabled" (true).
    static const Rtl::TPropertyTable& PublishedProperties();
};

// A tab sheet driven by its action: a TCXAction's visibility shows or hides its tab (a hidden tab's sheet leaves
// the page control and comes back at its end), its enabled state the sheet's.
class TCXTabsheet : public UiKit::TTabSheet {
    TN_CLASS(TCXTabsheet, UiKit::TTabSheet)
public:
    using UiKit::TTabSheet::TTabSheet;
    ~TCXTabsheet() override;
    UiKit::TAction* GetInhAction() const { return FAction; }
    void SetInhAction(UiKit::TAction* value);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool value);
    void ChangeTabsheetEnabled(Rtl::TObject* sender);
    void ChangeTabsheetVisible(Rtl::TObject* sender);
    std::int32_t HelpContext = 0;

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    void Unhook();
    UiKit::TAction* FAction = nullptr;
    bool FTabVisible = true;
    UiKit::TPageControl* FHiddenFrom = nullptr;
};

} // namespace CXControls
