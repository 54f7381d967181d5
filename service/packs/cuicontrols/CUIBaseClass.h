#pragma once
// The owner-drawn base of the styled controls that take their whole look from the scheme file "CUIScheme.ini":
// background, border and foreground definitions per state, two fonts, the colour schemes and per-class
// overrides; the reasons why a control is disabled or hidden; 3D borders and the caption's layout.

#include "service/packs/cuicontrols/CUIGraphicDef.h"
#include "service/packs/cuicontrols/CUIObj.h"
#include "service/packs/cuicontrols/CUISettings.h"

#include "platform/ui/uikit/Canvas.h"

namespace CUIControls {

// The scheme file, read from the program's folder.
inline constexpr const char* SchemeFileName = "CUIScheme.ini";

class TTntCUIBaseControl : public UiKit::TCustomControl {
    TN_CLASS(TTntCUIBaseControl, UiKit::TCustomControl)
public:
    explicit TTntCUIBaseControl(Rtl::TComponent* owner = nullptr);
    ~TTntCUIBaseControl() override;

    TTntCUI* CUI() const { return FCUI; }
    // Copies the settings into the control's own CUI object.
    void SetCUI(TTntCUI* value) { FCUI->Assign(value); }
    TDrawDef* BackDef() const { return FBackDef; }
    TDrawDef* BorderDef() const { return FBorderDef; }
    TDrawDef* ForeDef() const { return FForeDef; }
    UiKit::TFont* FixedFont() const { return FFixedFont; }
    UiKit::TFont* ProportionalFont() const { return FProportionalFont; }
    TCUISingleTonSettings* Settings() const { return FSettings; }

    bool OwnEnabled() const { return FOwnEnabled; }
    bool OwnVisible() const { return FOwnVisible; }
    TAvControlState AvailableStates() const { return FAvailableStates; }
    void SetAvailableStates(TAvControlState value) { FAvailableStates = value; }
    TDisableStates DisableStates() const { return FDisableStates; }
    TInvisibleStates InvisibleStates() const { return FInvisibleStates; }
    bool IsSelected() const { return FIsSelected; }
    virtual void SetIsSelected(bool value);
    UiKit::TAlignment Alignment() const { return FAlignment; }
    virtual void SetAlignment(UiKit::TAlignment value);
    UiKit::TTextLayout Layout() const { return FLayout; }
    void SetLayout(UiKit::TTextLayout value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    // "|" breaks a line (a last "|" stays).
    void SetCaption(const std::string& value) override;
    const UiKit::TEdges& ClientArea() const { return FClientArea; }
    const UiKit::TEdges& TextRect() const { return FTextRect; }
    unsigned TextFormat() const { return FTextFormat; }
    int LastTextHeight() const { return FLastTextHeight; }
    TColor ParentBackgroundColor() const { return FParentBackgroundColor; }
    TCUINotifyEvent OnParentSet;
    TCUINotifyEvent OnFontChange;

    // The scheme file: defaults registered, file read, everything applied.
    void InitializeControl();
    void PrepareDefaultValues();
    void InitializeSettings();
    void InitializeColorScheme();
    void InitializeDefault();
    void InitializeFonts();
    void InitializeClass();
    // Reads the scheme file anew.
    void Reload();

    // What the current state draws with.
    UiKit::TBrush* GetBackgroundBrush() const;
    UiKit::TPen* GetBackgroundPen() const;
    UiKit::TFont* GetControlFont() const;
    UiKit::TPen* GetForegroundPen() const;
    UiKit::TBrush* GetForegroundBrush() const;
    UiKit::TBrush* GetBorderBrush() const;
    UiKit::TPen* GetBorderPen() const;
    int GetBorderWidth() const;
    TBorderType GetControlBorderType() const;
    UiKit::TEdges GetRectWithoutBorder(const UiKit::TEdges& r) const;

    void DrawBorder(const UiKit::TEdges& r);
    void DrawIntBorder(const UiKit::TEdges& r, TBorderType kind, bool unused = false);
    void DrawBorderLine(int x1, int y1, int x2, int y2, TBorderType kind, int width, TBorderSide side);
    // Draws the caption text; answers its height.
    int WriteText(const std::string& text, UiKit::TEdges r, unsigned flags);
    // The Windows family code of the original platform; this system is none of them.
    static int GetWindowsVersion() { return -1; }

    void SetEnabled(bool value);
    void SetVisible(bool value) override;
    void SetParent(UiKit::TWinControl* parent) override;
    void SetName(const std::string& name) override;
    void Loaded() override;
    void ParentColorChanged(TColor carried) override;
    void EnableByPopup();
    void DisableByPopup();

    virtual bool SelfTestSucceeded(const std::string& a, const std::string& b);
    virtual std::string GetControlVersion() const;

protected:
    void Paint() override;
    void Resized() override;
    void DoEnter() override;
    void DoFocusLost() override;
    virtual void PaintControl();
    virtual void PaintBackground();
    virtual void PaintBorder();
    virtual void PaintFocus();
    virtual void PaintText();
    virtual void PaintIcon();
    virtual void DoUpdate(Rtl::TObject* sender, bool repainting, TColor foreground, TColor background);
    virtual void DoFontChange(Rtl::TObject* sender);
    virtual void DoFontSchemeChanged(Rtl::TObject* sender);
    virtual void DoSecurityEnabledChanged(Rtl::TObject* sender, bool enabled);
    virtual void DoSecurityVisibleChanged(Rtl::TObject* sender, bool visible);
    virtual void DoSecurityHideDataChanged(Rtl::TObject*, bool) {}
    // The Enabled of the action the control is linked to, when it is linked to one.
    virtual bool LinkedActionEnabled(bool&) const { return false; }
    // The control's tracing hook (focus changes, scheme-file messages); it writes nothing.
    virtual void Trace(const std::string&) {}
    void FontChange();
    // Pushes the CUI object's colours through DoUpdate.
    void UpdateColors();
    void ApplyEnabled();
    void ApplyVisible();

private:
    const TGraphicDef* StateDef(const TDrawDef* def, bool withFocus) const;
    TDrawDef* FBackDef;
    TDrawDef* FBorderDef;
    TDrawDef* FForeDef;
    UiKit::TFont* FFixedFont;
    UiKit::TFont* FProportionalFont;
    TTntCUI* FCUI;
    TCUISingleTonSettings* FSettings;
    bool FOwnEnabled = true;
    bool FOwnVisible = true;
    TAvControlState FAvailableStates{tav_enabled, tav_disabled, tav_selected, tav_focused};
    TDisableStates FDisableStates;
    TInvisibleStates FInvisibleStates;
    bool FIsSelected = false;
    UiKit::TAlignment FAlignment = UiKit::taRightJustify;
    UiKit::TTextLayout FLayout = UiKit::tlTop;
    bool FWordWrap = false;
    bool FTransparent = false;
    UiKit::TEdges FClientArea;
    UiKit::TEdges FTextRect;
    unsigned FTextFormat = 0;
    int FLastTextHeight = 0;
    TColor FParentBackgroundColor = UiKit::clNone;
};

} // namespace CUIControls
