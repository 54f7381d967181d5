#pragma once
// The fat scroll bars and the bevel that a scrolling data control shows beside itself on its parent, in place of
// native scroll bars: owned by the control, placed below and right of it, the control giving them its room.

#include "service/packs/cuicontrols/CUIEdit.h"
#include "service/packs/cuicontrols/FatScrollBar.h"

namespace CUIControls {

class TCUIOutsideBars {
public:
    TCUIOutsideBars(UiKit::TControl* control, UiKit::TNotifyEvent horizontal, UiKit::TNotifyEvent vertical);
    TFatScrollBar* Horz() const { return FHorz; }
    TFatScrollBar* Vert() const { return FVert; }
    TTntCUIBevel* Bevel() const { return FBevel; }
    // The bars' thickness and arrow length.
    int Width = 18;
    // Makes (lowered, boxed, on the control's parent) or frees the bevel.
    void CreateBevel(bool wanted);
    // The bars and the bevel go to the control's parent.
    void Reparent();
    // Each bar shown as asked; the control gives its height or width to a bar that comes and takes it back from
    // one that goes. False while a change of the control's size is under way from here.
    bool Show(bool horizontal, bool vertical);
    void HideBoth();
    bool Busy() const { return FBusy; }
    // Below and right of the control.
    void Resize();
    // Around the control and its shown bars; in the form designer around the control alone.
    void ResizeBevel(bool designing);
    void ApplyColors();
    // Range and position without the bar's change handler.
    static void Update(TFatScrollBar* bar, int max, int position);

private:
    UiKit::TControl* FControl;
    TFatScrollBar* FHorz;
    TFatScrollBar* FVert;
    TTntCUIBevel* FBevel = nullptr;
    bool FBusy = false;
};

// The colours of an editing data control (memo, list view, tree view): the bevel 3D while enabled, white, the
// parent's colour when read-only, the CUI foreground for the font, the CUI background when disabled, the CUI
// scroll-bar colours.
template <class Control>
void ApplyEditingColors(Control& control, TTntCUI* cui, TCUIOutsideBars* bars) {
    if (bars && bars->Bevel()) bars->Bevel()->SetCtl3D(control.Enabled());
    control.SetColor(0x00FFFFFF);
    if (control.ReadOnly()) control.SetColor(ParentBrushColor(&control));
    if (cui) {
        cui->Font()->SetColor(cui->ColorForeground());
        if (!control.Enabled()) control.SetColor(cui->ColorBackground());
    }
    if (bars) bars->ApplyColors();
}

} // namespace CUIControls
