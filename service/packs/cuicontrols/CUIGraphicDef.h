#pragma once
// How one layer of a styled control is drawn in one state (brush, font, pen, border), and the four states of a
// layer.

#include "service/packs/cuicontrols/CUIGlobalConstants.h"

namespace CUIControls {

class TGraphicDef : public Rtl::TPersistent {
    TN_CLASS(TGraphicDef, Rtl::TPersistent)
public:
    TGraphicDef();
    ~TGraphicDef() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    UiKit::TBrush* Brush() const { return FBrush; }
    UiKit::TFont* Font() const { return FFont; }
    UiKit::TPen* Pen() const { return FPen; }
    TBorderType BorderType() const { return FBorderType; }
    void SetBorderType(TBorderType value) { FBorderType = value; }
    static std::string GetControlVersion();

private:
    UiKit::TBrush* FBrush;
    UiKit::TFont* FFont;
    UiKit::TPen* FPen;
    TBorderType FBorderType = btNone;
};

class TDrawDef : public Rtl::TPersistent {
    TN_CLASS(TDrawDef, Rtl::TPersistent)
public:
    TDrawDef();
    ~TDrawDef() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    TGraphicDef* Disabled() const { return FDisabled; }
    TGraphicDef* Enabled() const { return FEnabled; }
    TGraphicDef* Focused() const { return FFocused; }
    TGraphicDef* Selected() const { return FSelected; }

private:
    TGraphicDef* FDisabled;
    TGraphicDef* FEnabled;
    TGraphicDef* FFocused;
    TGraphicDef* FSelected;
};

// An image of the package's resources by name, the case ignored; empty when there is none.
UiKit::TBitmap* LoadPackageBitmap(const std::string& name);

} // namespace CUIControls
