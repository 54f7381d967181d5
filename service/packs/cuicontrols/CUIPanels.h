/*
 * Declares the styled containers and the logo control. The panel, group box and page control hold
 * a link to a CUI object as a member and hand their CUI and font properties through to it. The
 * link reports colour changes back, either straight to the control or through a handler, as in the
 * page control. Setters that change the look are implemented with the painting, since they must
 * ask for a repaint or a new layout.
 */
#pragma once
// The styled containers: panel, group box with a thin frame, page control with owner-drawn tabs of one width,
// the progress bar, and the logo of the splash screens.

#include "service/packs/cuicontrols/CUIBaseClass.h"

#include "platform/ui/uikit/PageControl.h"

namespace CUIControls {

// The names in the type info below must keep the order of the enumerators.
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
TN_ENUM_TYPEINFO(TBevelCut, "TBevelCut", {"bvNone", "bvLowered", "bvRaised", "bvSpace"})

// The CUI object of a container: created with its scheme, wired to the container's colours and font.
class TCUIContainerLink {
public:
    // Hooks itself to the control by address, so the link must not outlive it or be moved.
    explicit TCUIContainerLink(UiKit::TCustomControl* control);
    ~TCUIContainerLink();
    TTntCUI* CUI() const { return FCUI; }
    UiKit::TFont* Font() const { return FCUI->Font(); }
    // Copies into the CUI font and repaints.
    void SetFont(UiKit::TFont* font);
    // Painting: colour changes then update the drawing only, so a paint never asks for another.
    bool Painting = false;
    // When set, it receives colour changes in place of the default, which colours the CUI font and
    // the control. The page control uses it to recolour its drawing definitions as well.
    std::function<void(TColor foreground, TColor background)> OnUpdate;

private:
    // Only referred to, not owned.
    UiKit::TCustomControl* FControl;
    // Made in the constructor and freed in the destructor. It stays the same object in between,
    // because the containers assign into it.
    TTntCUI* FCUI;
};

// Draws its caption over the top line of the frame, and moves its contents up when there is no
// border.
class TTntCUIGroupBox : public UiKit::TCustomControl {
    TN_CLASS(TTntCUIGroupBox, UiKit::TCustomControl)
public:
    explicit TTntCUIGroupBox(Rtl::TComponent* owner = nullptr);
    static const Rtl::TPropertyTable& PublishedProperties();
    TTntCUI* CUI() const { return FLink.CUI(); }
    // Assigns from the given object without keeping its pointer, so the handlers the link
    // installed stay in place.
    void SetCUI(TTntCUI* value) { FLink.CUI()->Assign(value); }
    UiKit::TFont* Font() const { return FLink.Font(); }
    void SetFont(UiKit::TFont* value) { FLink.SetFont(value); }
    bool Border() const { return FBorder; }
    void SetBorder(bool value);
    void SetCaption(const std::string& value) override;
    // The height of "0" in the CUI font.
    int CaptionHeight();

protected:
    void Paint() override;
    void AdjustClientRect(UiKit::TRect& r) override;

private:
    // Initialised after the base class and before the constructor body, which already reads the
    // CUI background colour.
    TCUIContainerLink FLink{this};
    bool FBorder = true;
};

// A caption on a flat area inside up to three nested frames: outer bevel, border and inner bevel.
// The same three widths push the contents inwards.
class TTntCUIPanel : public UiKit::TCustomControl {
    TN_CLASS(TTntCUIPanel, UiKit::TCustomControl)
public:
    explicit TTntCUIPanel(Rtl::TComponent* owner = nullptr);
    static const Rtl::TPropertyTable& PublishedProperties();
    TTntCUI* CUI() const { return FLink.CUI(); }
    void SetCUI(TTntCUI* value) { FLink.CUI()->Assign(value); }
    UiKit::TFont* Font() const { return FLink.Font(); }
    void SetFont(UiKit::TFont* value) { FLink.SetFont(value); }
    UiKit::TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(UiKit::TAlignment value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    bool ParentBackground() const { return FParentBackground; }
    void SetParentBackground(bool value);
    void SetCaption(const std::string& value) override;

protected:
    void Paint() override;
    void AdjustClientRect(UiKit::TRect& r) override;

private:
    // Changes r: on return it is the area inside the frame just drawn.
    void Frame3D(UiKit::TEdges& r, TColor topLeft, TColor bottomRight, int width);
    TCUIContainerLink FLink{this};
    UiKit::TAlignment FAlignment = UiKit::taCenter;
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int FBevelWidth = 1;
    // In pixels, between the two bevels and in the panel's own colour; 0 leaves it out.
    int FBorderWidth = 0;
    bool FParentBackground = false;
};

// Tabs of equal width, coloured by scheme: one for the active tab, another for the rest. Resizing
// spreads the tabs anew once loading is over and as long as AlignTabs is on.
class TTntCUIPageControl : public UiKit::TPageControl {
    TN_CLASS(TTntCUIPageControl, UiKit::TPageControl)
public:
    explicit TTntCUIPageControl(Rtl::TComponent* owner = nullptr);
    ~TTntCUIPageControl() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    TTntCUI* CUI() const { return FLink.CUI(); }
    void SetCUI(TTntCUI* value) { FLink.CUI()->Assign(value); }
    UiKit::TFont* Font() const { return FLink.Font(); }
    void SetFont(UiKit::TFont* value) { FLink.SetFont(value); }
    bool AlignTabs() const { return FAlignTabs; }
    void SetAlignTabs(bool value);
    UiKit::TAlignment TabAlignment() const { return FTabAlignment; }
    void SetTabAlignment(UiKit::TAlignment value);
    // The definitions belong to the page control and die with it; callers only borrow them.
    TDrawDef* BackDef() const { return FBackDef; }
    TDrawDef* BorderDef() const { return FBorderDef; }
    TDrawDef* TextDef() const { return FTextDef; }
    bool LoadingTabs() const { return FLoading; }
    // Gives every tab the same width over the control's width.
    void DistributeTabs();
    void InitTabs();
    void Loaded() override;
    // Picks the brush for the enabled or disabled state of the page control, not of a single tab.
    UiKit::TBrush* GetBrush(TDrawDef* def);
    UiKit::TPen* GetPen(TDrawDef* def);
    // Where the last painting put each tab's caption.
    const std::vector<UiKit::TEdges>& CaptionRects() const { return FCaptionRects; }

protected:
    void Resized() override;
    void Change() override;
    void Paint() override;
    void DrawTab(int index, const UiKit::TEdges& rect, bool active) override;

private:
    void Update(TColor foreground, TColor background);
    TCUIContainerLink FLink{this};
    TDrawDef* FBackDef;
    TDrawDef* FBorderDef;
    TDrawDef* FTextDef;
    bool FAlignTabs = true;
    UiKit::TAlignment FTabAlignment = UiKit::taLeftJustify;
    // True from construction until Loaded or InitTabs runs; until then, resizing and SetAlignTabs
    // leave the tab widths alone.
    bool FLoading = true;
    std::vector<UiKit::TEdges> FCaptionRects;
};

// The platform's progress bar under the family's name.
class TTntCUIProgressBar : public UiKit::TProgressBar {
    TN_CLASS(TTntCUIProgressBar, UiKit::TProgressBar)
public:
    using UiKit::TProgressBar::TProgressBar;
};

// The values index the bitmap array, so they must run from 0 without gaps and match its length of
// three.
enum TLogoSize { lsSmall, lsMedium, lsBig };
TN_ENUM_TYPEINFO(TLogoSize, "TLogoSize", {"lsSmall", "lsMedium", "lsBig"})

class TTntCUIVeltraLogo : public TTntCUIBaseControl {
    TN_CLASS(TTntCUIVeltraLogo, TTntCUIBaseControl)
public:
    explicit TTntCUIVeltraLogo(Rtl::TComponent* owner = nullptr);
    ~TTntCUIVeltraLogo() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    TLogoSize LogoSize() const { return FLogoSize; }
    void SetLogoSize(TLogoSize value);
    // The bitmap stays the logo's own and is freed with it.
    const UiKit::TBitmap* Logo(TLogoSize size) const { return FLogos[size]; }
    std::string GetControlVersion() const override;

protected:
    void Paint() override;

private:
    void SizeToLogo();
    TLogoSize FLogoSize = lsBig;
    // All three are loaded at construction, so changing the size needs no further loading.
    std::array<UiKit::TBitmap*, 3> FLogos{};
};

} // namespace CUIControls
