#pragma once
// A window designer: the designed window lies embedded in a design surface; classes of a palette are placed on
// it (on the window or a control that holds controls) with a name of their own, and the controls are selected,
// moved and sized with the mouse (a drag moves, a drag at the bottom-right corner sizes) or by code.
// Components that are no controls (timers, dialogs) are kept by the window and selected by code. No Qt header
// is needed to use it.

#include "platform/ui/uikit/Controls.h"

#include <functional>
#include <string>
#include <vector>

namespace UiKit {

struct TPaletteEntry {
    std::string Page;
    std::string ClassName;
    std::function<Rtl::TComponent*(Rtl::TComponent* owner)> Create;
    bool Control = true;
};

class TFormDesigner {
public:
    explicit TFormDesigner(TWinControl* surface);
    ~TFormDesigner();
    TFormDesigner(const TFormDesigner&) = delete;
    TFormDesigner& operator=(const TFormDesigner&) = delete;

    std::vector<TPaletteEntry> Palette;
    const TPaletteEntry* FindClass(const std::string& className) const;

    // The window designed (not owned), embedded at 0,0 of the surface; null detaches it (do so before the
    // window goes).
    TForm* Designed() const { return FDesigned; }
    void SetDesigned(TForm* form);
    // The class the next press on the window places (empty: pressing selects).
    std::string Placing;
    // Places a palette class: a control at x,y of the container (the window when null or not holding controls),
    // named after its class without "T" and the first free number. Raises for a class outside the palette.
    Rtl::TComponent* Place(const std::string& className, int x, int y, TWinControl* container = nullptr);
    // The designer takes a component the window already holds (loaded with it) under its mouse handling.
    void Adopt(Rtl::TComponent* component);
    Rtl::TComponent* Selected() const { return FSelected; }
    void Select(Rtl::TComponent* component);
    void MoveSelected(int dx, int dy);
    void SizeSelected(int dw, int dh);
    // Removes the selected component (not the window).
    void DeleteSelected();
    // The window's components in creation order (the window not included).
    std::vector<Rtl::TComponent*> Components() const;

    // Mouse input as the surface gets it, at window coordinates: press, move with the button held, release.
    void MouseDown(int x, int y);
    void MouseMove(int x, int y);
    void MouseUp(int x, int y);
    // The control under a point of the window (the window itself when none).
    TControl* ControlAt(int x, int y) const;

    // Something was placed, moved, sized or deleted.
    std::function<void()> OnChange;
    std::function<void(Rtl::TComponent* selected)> OnSelect;

private:
    class TFilter;
    void Watch(TControl* control);
    TWinControl* FSurface;
    TForm* FDesigned = nullptr;
    Rtl::TComponent* FSelected = nullptr;
    TFilter* FFilter = nullptr;
    QWidget* FMarker = nullptr;
    enum { dragNone, dragMove, dragSize } FDrag = dragNone;
    int FDragX = 0, FDragY = 0;
    bool FDragged = false;
    void ShowMarker();
};

} // namespace UiKit
