#pragma once
// The styled data controls' shared part (the CUI binding, the font alias, the unit's constants, routines and
// registration), the bevel around the scrolling controls, the label and the single-line edit with its own
// three-ring frame.

#include "service/packs/cuicontrols/CUIObj.h"

#include "platform/ui/uikit/StdCtrls.h"

namespace CUIControls {

// No key.
inline constexpr int VK_NONE = 0;
// The shortest thumb, in pixels, the scrolling controls give their fat scroll bars.
inline constexpr int MINSCROLLERWIDTH = 6;
// The palette page of the data controls in a form designer.
inline constexpr const char* DataControlsPalettePage = "TNT-CUI";

class TFatScrollBar;
// Gives a data control's fat scroll bar the CUI scroll-bar colours.
void ApplyCUIScrollBarColors(TFatScrollBar* bar);

// The text converted one character at a time to the system code page (UTF-8 here, so the text itself).
std::string WideStringToString(const std::string& text);
// Makes the data controls known by class name, for forms that name them.
void Register();
void Unregister();

class TTntCUIBevel : public UiKit::TBevel {
    TN_CLASS(TTntCUIBevel, UiKit::TBevel)
public:
    using UiKit::TBevel::TBevel;
    bool Ctl3D() const { return FCtl3D; }
    // Stores and always repaints.
    void SetCtl3D(bool value);

protected:
    void Paint() override;

private:
    bool FCtl3D = false;
};

class TTntCUICustomLabel : public UiKit::TCustomLabel {
    TN_CLASS(TTntCUICustomLabel, UiKit::TCustomLabel)
public:
    explicit TTntCUICustomLabel(Rtl::TComponent* owner = nullptr);
    ~TTntCUICustomLabel() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    TTntCUI* GetCUI() const { return FCUI; }
    void SetCUI(TTntCUI* value) { FCUI->Assign(value); }
    // The CUI font; writing copies into it (the CUI font itself changes nothing).
    UiKit::TFont* Font() const { return FCUI ? FCUI->Font() : UiKit::TCustomLabel::Font(); }
    void SetFont(UiKit::TFont* value);
    virtual void DoFontChange(Rtl::TObject* sender);
    virtual void DoUpdate(Rtl::TObject* sender, bool repainting, TColor foreground, TColor background);
    void SetParent(UiKit::TWinControl* parent) override;

private:
    TTntCUI* FCUI = nullptr;
};

class TTntCUILabel : public TTntCUICustomLabel {
    TN_CLASS(TTntCUILabel, TTntCUICustomLabel)
public:
    using TTntCUICustomLabel::TTntCUICustomLabel;
};

class TTntCUICustomEdit : public UiKit::TCustomEdit {
    TN_CLASS(TTntCUICustomEdit, UiKit::TCustomEdit)
public:
    explicit TTntCUICustomEdit(Rtl::TComponent* owner = nullptr);
    ~TTntCUICustomEdit() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    TTntCUI* GetCUI() const { return FCUI; }
    void SetCUI(TTntCUI* value) { FCUI->Assign(value); }
    UiKit::TFont* Font() const { return FCUI ? FCUI->Font() : UiKit::TCustomEdit::Font(); }
    // Copies into the CUI font and repaints; with AutoSize the height becomes the font's height and 11.
    void SetFont(UiKit::TFont* value);
    virtual void DoFontChange(Rtl::TObject* sender);
    // White when editable, the parent's colour when read-only, the CUI background when disabled.
    virtual void DoUpdate(Rtl::TObject* sender, bool repainting, TColor foreground, TColor background);
    void SetParent(UiKit::TWinControl* parent) override;

protected:
    void CreateWnd() override;
    void PaintFrame(UiKit::TCanvas& c) override;
    void DoEnter() override;
    void KeyDown(std::uint16_t& key, UiKit::TShiftState shift) override;

private:
    TTntCUI* FCUI = nullptr;
};

class TTntCUIEdit : public TTntCUICustomEdit {
    TN_CLASS(TTntCUIEdit, TTntCUICustomEdit)
public:
    using TTntCUICustomEdit::TTntCUICustomEdit;
};

} // namespace CUIControls
