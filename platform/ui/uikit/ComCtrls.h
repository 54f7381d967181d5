#pragma once
// Common controls of the kit, painted on their canvas: an image list of one image size, a status bar of panels,
// a tool bar of tool buttons that answers help requests, and a header of sections that can be dragged wider
// within their limits. No Qt header is needed to use them.

#include "platform/ui/uikit/Canvas.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace UiKit {

class TAction;

// Images of one size; pixels of an image's mask colour are not drawn.
class TImageList : public TUiComponent {
    TN_CLASS(TImageList, TUiComponent)
public:
    explicit TImageList(Rtl::TComponent* owner = nullptr);
    ~TImageList() override;
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSize(int width, int height);
    int Count() const { return static_cast<int>(FImages.size()); }
    // A copy of the image, the bottom-left colour as its mask; answers its index.
    int Add(const TBitmap& image);
    void Draw(TCanvas& canvas, int x, int y, int index) const;

private:
    int FWidth = 16, FHeight = 16;
    std::vector<TBitmap*> FImages;
};

enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };
struct TStatusPanel {
    std::string Text;
    int Width = 50;
    TStatusPanelStyle Style = psText;
    TStatusPanelBevel Bevel = pbLowered;
};

// Panels from the left, each its width (the last one to the right edge); an owner-drawn panel is drawn by
// DrawPanel (OnDrawPanel).
class TStatusBar : public TCustomControl {
    TN_CLASS(TStatusBar, TCustomControl)
public:
    explicit TStatusBar(Rtl::TComponent* owner = nullptr);
    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    TStatusPanel& Panel(int index) { return FPanels.at(static_cast<std::size_t>(index)); }
    TStatusPanel& AddPanel();
    void ClearPanels() { FPanels.clear(); }
    bool SizeGrip() const { return FSizeGrip; }
    void SetSizeGrip(bool value);
    // The panel's rectangle in the bar.
    TEdges PanelRect(int index);
    std::function<void(TStatusBar* sender, TStatusPanel& panel, const TEdges& rect)> OnDrawPanel;

protected:
    virtual void DrawPanel(TStatusPanel& panel, const TEdges& rect);
    // After a size change (the resize event follows).
    virtual void Resize();
    void Resized() override;
    void Paint() override;

private:
    std::vector<TStatusPanel> FPanels;
    bool FSizeGrip = true;
};

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButton : public TGraphicControl {
    TN_CLASS(TToolButton, TGraphicControl)
public:
    explicit TToolButton(Rtl::TComponent* owner = nullptr);
    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle value);
    int ImageIndex = -1;
    int HelpContext = 0;
    TAction* Action = nullptr;

protected:
    void Paint() override;

private:
    TToolButtonStyle FStyle = tbsButton;
};

// Tool buttons from the left (23 x 22, separators 8 wide). A help request over the bar asks for the help of its
// HelpContext (DoHelp, OnHelp).
class TToolBar : public TCustomControl {
    TN_CLASS(TToolBar, TCustomControl)
public:
    explicit TToolBar(Rtl::TComponent* owner = nullptr);
    TToolButton* AddButton(TToolButtonStyle style = tbsButton);
    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    TToolButton* Buttons(int index) const { return FButtons.at(static_cast<std::size_t>(index)); }
    TImageList* Images = nullptr;
    int HelpContext = 0;
    // The help request at that screen point (what the context-help key or mode sends).
    virtual void HelpRequest(int screenX, int screenY);
    std::function<void(int helpContext)> OnHelp;

protected:
    // The default handling of a help request: the help of HelpContext.
    void DoHelp();
    void Notification(TUiComponent* component, TOperation operation) override;

private:
    std::vector<TToolButton*> FButtons;
    int FNextLeft = 0;
};

enum THeaderSectionStyle { hsText, hsOwnerDraw };
struct THeaderSection {
    std::string Text;
    int Width = 50;
    int MinWidth = 0;
    int MaxWidth = 10000;
    THeaderSectionStyle Style = hsText;
    int Left = 0; // set by the header
    int Right() const { return Left + Width; }
};

// Sections from the left; a drag on a section's right border sizes it within its limits.
class THeaderControl : public TCustomControl {
    TN_CLASS(THeaderControl, TCustomControl)
public:
    explicit THeaderControl(Rtl::TComponent* owner = nullptr);
    int SectionCount() const { return static_cast<int>(FSections.size()); }
    THeaderSection& Section(int index);
    THeaderSection& AddSection(const std::string& text, int width);
    // Gives the section a width within its limits (as a drag of its border does).
    void SetSectionWidth(int index, int width);
    // Drags the right border of the section by dx pixels.
    void DragBorder(int index, int dx);
    std::function<void(THeaderControl* sender, THeaderSection& section, const TEdges& rect, bool pressed)>
        OnDrawSection;

protected:
    virtual void DrawSection(THeaderSection& section, const TEdges& rect, bool pressed);
    virtual void Resize();
    void Resized() override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void Place();
    std::vector<THeaderSection> FSections;
    int FDragging = -1;
    int FDragX = 0;
};

} // namespace UiKit
