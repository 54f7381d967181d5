#pragma once
// Unit CXComCtrls: a status bar with a progress bar inside one of its panels, a tool bar whose help request over
// a button asks for that button's help, a header whose owner-drawn sections show a sort or choice icon, whose
// last section can fill the width and whose sections can be frozen, an image list with a help context per image,
// and a drag object that copies while Ctrl is held.

#include "service/packs/cxcontrols/CXIntList.h"

#include "platform/ui/uikit/ComCtrls.h"
#include "platform/ui/uikit/PageControl.h"

#include <functional>
#include <memory>
#include <string>

namespace CXControls {

enum TAutoSizePanel : std::uint8_t { aspLeftMost, aspRightMost };
TN_ENUM_TYPEINFO(TAutoSizePanel, "TAutoSizePanel", {"aspLeftMost", "aspRightMost"})

class TCXProgressStatusBar : public UiKit::TStatusBar {
    TN_CLASS(TCXProgressStatusBar, UiKit::TStatusBar)
public:
    explicit TCXProgressStatusBar(Rtl::TComponent* owner = nullptr);
    ~TCXProgressStatusBar() override;
    // "SizeGrip" (false), "ProgBarPanelIndex", "ProgBarShow" (always stored), "ProgBarMin" (0), "ProgBarMax"
    // (100), "ProgBarPos" (0), "AutoSizePanel" (aspLeftMost).
    static const Rtl::TPropertyTable& PublishedProperties();
    bool ProgBarShow() const { return FProgBarShow; }
    void SetProgBarShow(bool value);
    int ProgBarPanelIndex() const { return FProgBarPanelIndex; }
    void SetProgBarPanelIndex(int value);
    int GetProgBarMin() const { return FProgressBar->Min(); }
    void SetProgBarMin(int value) { FProgressBar->SetMin(value); }
    int GetProgBarMax() const { return FProgressBar->Max(); }
    void SetProgBarMax(int value) { FProgressBar->SetMax(value); }
    int GetProgBarPos() const { return FProgressBar->Position(); }
    void SetProgBarPos(int value) { FProgressBar->SetPosition(value); }
    TAutoSizePanel AutoSizePanel() const { return FAutoSizePanel; }
    void SetAutoSizePanel(TAutoSizePanel value) { FAutoSizePanel = value; }
    UiKit::TProgressBar& ProgressBar() { return *FProgressBar; }
    void Loaded() override;

protected:
    void Resize() override;
    void DrawPanel(UiKit::TStatusPanel& panel, const UiKit::TEdges& rect) override;

private:
    bool PanelExists(int index) const { return index >= 0 && index < PanelCount(); }
    void MakeBarPanel(int index);
    void MakeTextPanel(int index);
    UiKit::TProgressBar* FProgressBar;
    bool FProgBarShow = false;
    int FProgBarPanelIndex = 0;
    TAutoSizePanel FAutoSizePanel = aspLeftMost;
};

// The help of a button comes from a linked TCXAction's target action, else from the button.
class TCXToolBar : public UiKit::TToolBar {
    TN_CLASS(TCXToolBar, UiKit::TToolBar)
public:
    using UiKit::TToolBar::TToolBar;
    // The visible tool button (not a separator or divider) at the screen point, or null.
    UiKit::TToolButton* PosToButton(int screenX, int screenY);
    // The image list's help context of the button's image, or 0.
    int ButtonToHelpContext(UiKit::TToolButton* button);
    void HelpRequest(int screenX, int screenY) override;
};

// The image's help contexts, one per image.
class TCXImageList : public UiKit::TImageList {
    TN_CLASS(TCXImageList, UiKit::TImageList)
public:
    explicit TCXImageList(Rtl::TComponent* owner = nullptr);
    ~TCXImageList() override;
    TIntegerList& HelpContexts() { return *FHelpContexts; }

private:
    TIntegerList* FHelpContexts;
};

enum THeaderIcon : std::uint8_t { hiNone, hiASC, hiDESC, hiCHOICE, hiBUBBLE };
using TDrawIconEvent = std::function<void(UiKit::THeaderSection& section, THeaderIcon& icon)>;
using TSectionMouseDownEvent = std::function<void(UiKit::THeaderSection& section)>;

class TCXHeaderControl : public UiKit::THeaderControl {
    TN_CLASS(TCXHeaderControl, UiKit::THeaderControl)
public:
    using UiKit::THeaderControl::THeaderControl;
    // "AutoResizeLastPanel" (false), "ResizeSections" (false).
    static const Rtl::TPropertyTable& PublishedProperties();
    bool AutoResizeLastPanel = false;
    bool ResizeSections() const { return FResizeSections; }
    // Opens every section's limits to 0..10000, or fixes them at its width.
    void setResizeSections(bool value);
    void Loaded() override;
    TDrawIconEvent OnDrawIcon;
    TSectionMouseDownEvent OnSectionMouseDown;
    // The section a left press at x falls in (both borders excluded), or -1.
    int SectionAt(int x);
    // What the last owner-drawn section drew as its icon: the bitmap's name and place ("" for none).
    struct TDrawnIcon {
        std::string Name;
        int X = 0, Y = 0;
    };
    const TDrawnIcon& LastIcon() const { return FLastIcon; }

protected:
    void Resize() override;
    void DrawSection(UiKit::THeaderSection& section, const UiKit::TEdges& rect, bool pressed) override;
    void MouseDown(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y) override;

private:
    bool FResizeSections = false;
    TDrawnIcon FLastIcon;
};

// The names of the icons' bitmaps ("" for hiNone).
const char* HeaderIconBitmap(THeaderIcon icon);

// A drag that copies while Ctrl is held: cursor 1 (the pack's "DRAGCOPY"), else the drag or no-drop cursor.
class TMultiDragObject {
public:
    explicit TMultiDragObject(UiKit::TControl* control) : FControl(control) {}
    virtual ~TMultiDragObject() = default;
    int GetDragCursor(bool accepted, int x, int y);
    bool Copy() const { return FCopy; }
    UiKit::TControl* Control() const { return FControl; }

protected:
    virtual bool CtrlDown() const;

private:
    UiKit::TControl* FControl;
    bool FCopy = false;
};
inline constexpr int crDragCopy = 1;
inline constexpr int crDrag = -12;
inline constexpr int crNoDrop = -13;

} // namespace CXControls
