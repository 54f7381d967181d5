/*
 * Holds a list of pages, shows one at a time and paints a row of tabs above them; the progress bar
 * is independent of this. Pages join and leave through TTabSheet::SetPageControl, which keeps the
 * page's pointer and the control's list in step. A click on a tab goes from MouseDown through
 * OnChanging to SetActivePageIndex, and ShowActive makes the pages' visibility follow FActive.
 */
#include "platform/ui/uikit/PageControl.h"

#include <QProgressBar>
#include <QWidget>

#include <algorithm>

namespace UiKit {

void TTabSheet::SetPageControl(TPageControl* value) {
    if (FPageControl == value) return;
    if (FPageControl) FPageControl->RemovePage(this);
    FPageControl = value;
    if (value) value->InsertPage(this);
}

void TTabSheet::SetCaption(const std::string& value) {
    TWinControl::SetCaption(value);
    if (FPageControl) FPageControl->Invalidate();
}

TPageControl::TPageControl(Rtl::TComponent* owner) : TCustomControl(owner) {}

TPageControl::~TPageControl() {
    // A page that outlives the control must not keep the pointer: its next SetPageControl would
    // call RemovePage on an object that is gone.
    for (TTabSheet* p : FPages) p->FPageControl = nullptr;
}

void TPageControl::InsertPage(TTabSheet* page) {
    FPages.push_back(page);
    page->SetParent(this);
    page->SetAlign(alClient);
    if (FActive < 0) FActive = 0;
    ShowActive();
}

void TPageControl::RemovePage(TTabSheet* page) {
    auto it = std::find(FPages.begin(), FPages.end(), page);
    if (it == FPages.end()) return;
    FPages.erase(it);
    // With three pages and index 2 active, removing that page makes index 1 active; removing the
    // only page gives -1. OnChange is not called.
    if (FActive >= PageCount()) FActive = PageCount() - 1;
    ShowActive();
}

void TPageControl::ShowActive() {
    for (int i = 0; i < PageCount(); ++i) FPages[static_cast<std::size_t>(i)]->SetVisible(i == FActive);
    Invalidate();
}

void TPageControl::SetActivePageIndex(int index) {
    if (index < 0 || index >= PageCount() || index == FActive) return;
    FActive = index;
    ShowActive();
    Change();
}

void TPageControl::Change() {
    if (OnChange) OnChange(this);
}

void TPageControl::SetTabWidth(int value) {
    if (FTabWidth == value) return;
    FTabWidth = value;
    Invalidate();
}

void TPageControl::SetTabHeight(int value) {
    if (FTabHeight == value) return;
    FTabHeight = value;
    // AdjustClientRect takes the tab height off the pages' area, so they are laid out again; the
    // tab width does not affect that area.
    Realign();
    Invalidate();
}

TEdges TPageControl::TabRect(int index) const {
    // A width of 0 or less means 80: tab 2 then runs from 162 to 242.
    const int width = FTabWidth > 0 ? FTabWidth : 80;
    const int left = EdgeHeight + index * width;
    return {left, EdgeHeight, left + width, EdgeHeight + FTabHeight};
}

int TPageControl::IndexOfTabAt(int x, int y) const {
    for (int i = 0; i < PageCount(); ++i) {
        const TEdges r = TabRect(i);
        // Right and bottom edges are outside, so neighbours never share a point: with tabs 80
        // wide, x = 82 hits tab 1, not tab 0.
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return i;
    }
    return -1;
}

void TPageControl::AdjustClientRect(TRect& r) {
    const int top = EdgeHeight + FTabHeight;
    r.Top += top;
    r.Height = std::max(0, r.Height - top);
}

void TPageControl::Paint() {
    for (int i = 0; i < PageCount(); ++i) DrawTab(i, TabRect(i), i == FActive);
}

void TPageControl::DrawTab(int index, const TEdges& rect, bool) {
    Canvas().FillRect(rect);
    TEdges r = rect;
    Canvas().DrawText(Pages(index)->Caption(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TPageControl::MouseDown(TMouseButton button, TShiftState, int x, int y) {
    if (button != mbLeft) return;
    const int i = IndexOfTabAt(x, y);
    if (i < 0 || i == FActive) return;
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (allow) SetActivePageIndex(i);
}

QWidget* TProgressBar::CreateWidget() {
    FBar = new QProgressBar();
    FBar->setTextVisible(false);
    // FBar must be set before this call; values given before the widget existed reach it here.
    Update();
    return FBar;
}

void TProgressBar::Update() {
    if (!FBar) return;
    // The range goes first because Qt ignores a value outside the bar's current range.
    FBar->setRange(FMin, FMax);
    FBar->setValue(FPosition);
}

void TProgressBar::SetMin(int value) {
    FMin = value;
    // Max is raised before the clamp, which needs its bounds in order: SetMin(150) with Max at 100
    // leaves Min, Max and position at 150.
    FMax = std::max(FMax, FMin);
    FPosition = std::clamp(FPosition, FMin, FMax);
    Update();
}

void TProgressBar::SetMax(int value) {
    FMax = value;
    FMin = std::min(FMin, FMax);
    FPosition = std::clamp(FPosition, FMin, FMax);
    Update();
}

void TProgressBar::SetPosition(int value) {
    FPosition = std::clamp(value, FMin, FMax);
    Update();
}

} // namespace UiKit
