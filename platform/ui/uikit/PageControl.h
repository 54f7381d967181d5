#pragma once
// A page control whose tabs its owner draws (one row of tabs of one width over the pages) and a progress bar.

#include "platform/ui/uikit/Canvas.h"

class QProgressBar;

namespace UiKit {

class TPageControl;

// One page; its caption is the tab's text.
class TTabSheet : public TWinControl {
    TN_CLASS(TTabSheet, TWinControl)
public:
    using TWinControl::TWinControl;
    TPageControl* PageControl() const { return FPageControl; }
    // Puts the page into the page control (null takes it out).
    void SetPageControl(TPageControl* value);
    void SetCaption(const std::string& value) override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
};

class TPageControl : public TCustomControl {
    TN_CLASS(TPageControl, TCustomControl)
public:
    explicit TPageControl(Rtl::TComponent* owner = nullptr);
    ~TPageControl() override;
    int PageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet* Pages(int index) const { return FPages.at(static_cast<std::size_t>(index)); }
    int ActivePageIndex() const { return FActive; }
    void SetActivePageIndex(int index);
    TTabSheet* ActivePage() const { return FActive >= 0 ? FPages[static_cast<std::size_t>(FActive)] : nullptr; }
    int TabWidth() const { return FTabWidth; }
    void SetTabWidth(int value);
    int TabHeight() const { return FTabHeight; }
    void SetTabHeight(int value);
    // The system's edge height: the tabs start this far in.
    static constexpr int EdgeHeight = 2;
    TEdges TabRect(int index) const;
    // Index of the tab at a point, -1 for none.
    int IndexOfTabAt(int x, int y) const;
    TNotifyEvent OnChange;
    // The user is about to leave the active tab (a click on another tab); false keeps it. Code that sets the
    // active page does not ask.
    std::function<void(Rtl::TObject* sender, bool& allowChange)> OnChanging;

protected:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void AdjustClientRect(TRect& r) override;
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    // Draws one tab; the kit's own look is a filled rectangle with the caption.
    virtual void DrawTab(int index, const TEdges& rect, bool active);
    // The active page changed.
    virtual void Change();

private:
    void ShowActive();
    std::vector<TTabSheet*> FPages;
    int FActive = -1;
    int FTabWidth = 0;
    int FTabHeight = 20;
};

class TProgressBar : public TControl {
    TN_CLASS(TProgressBar, TControl)
public:
    using TControl::TControl;
    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    void SetMin(int value);
    void SetMax(int value);
    // Kept inside Min..Max.
    void SetPosition(int value);

protected:
    QWidget* CreateWidget() override;

private:
    void Update();
    QProgressBar* FBar = nullptr;
    int FMin = 0, FMax = 100, FPosition = 0;
};

} // namespace UiKit
