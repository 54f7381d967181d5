#pragma once
// The styled list view and tree view: the kit's views with CUI colours and the outside fat scroll bars and bevel
// of the memo, measured by their items and nodes.

#include "service/packs/cuicontrols/CUIOutsideBars.h"

#include "platform/ui/uikit/ScrolledViews.h"

namespace CUIControls {

class TTntCUICustomListView : public UiKit::TListView {
    TN_CLASS(TTntCUICustomListView, UiKit::TListView)
public:
    explicit TTntCUICustomListView(Rtl::TComponent* owner = nullptr);
    ~TTntCUICustomListView() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    TTntCUI* GetCUI() const { return FCUI; }
    void SetCUI(TTntCUI* value) { FCUI->Assign(value); }
    UiKit::TFont* Font() const { return FCUI ? FCUI->Font() : UiKit::TListView::Font(); }
    void SetFont(UiKit::TFont* value);
    bool CUIBevel() const { return FCUIBevel; }
    void SetCUIBevel(bool value);
    UiKit::TScrollStyle CUIScrollBars() const { return FCUIScrollBars; }
    void SetCUIScrollBars(UiKit::TScrollStyle value);
    int ScrollBarWidth() const { return FScrollBarWidth; }
    void SetScrollBarWidth(int value);
    TFatScrollBar* HorzScrollBar() const { return FBars->Horz(); }
    TFatScrollBar* VertScrollBar() const { return FBars->Vert(); }
    TTntCUIBevel* Bevel() const { return FBars ? FBars->Bevel() : nullptr; }

    int ColumnsWidth();
    int RowsHeight();
    int GetHScrollPos() { return 0; }
    int GetVScrollPos();
    bool ScrollBarVisible(UiKit::TScrollBarKind kind);
    void ShowScrollBars();
    void UpdateScrollBars();
    void ScrollHorizontal(Rtl::TObject* sender);
    void ScrollVertical(Rtl::TObject* sender);
    // Window creation: bevel, bars on the parent, their places, the colours.
    void RecreateWnd();
    virtual void DoFontChange(Rtl::TObject* sender);
    virtual void DoUpdate(Rtl::TObject* sender, bool repainting, TColor foreground, TColor background);
    void SetParent(UiKit::TWinControl* parent) override;

protected:
    void Resized() override;
    void PlacedByCode() override;
    void AfterKeyDown(std::uint16_t) override { UpdateScrollBars(); }
    void AfterMouseUp() override { UpdateScrollBars(); }
    void EnabledChanged() override { RecreateWnd(); }

private:
    void Place();
    TTntCUI* FCUI = nullptr;
    TCUIOutsideBars* FBars = nullptr;
    bool FCUIBevel = true;
    UiKit::TScrollStyle FCUIScrollBars = UiKit::ssNone;
    int FScrollBarWidth = 18;
};

class TTntCUIListView : public TTntCUICustomListView {
    TN_CLASS(TTntCUIListView, TTntCUICustomListView)
public:
    using TTntCUICustomListView::TTntCUICustomListView;
};

class TTntCUICustomTreeView : public UiKit::TCustomTreeView {
    TN_CLASS(TTntCUICustomTreeView, UiKit::TCustomTreeView)
public:
    explicit TTntCUICustomTreeView(Rtl::TComponent* owner = nullptr);
    ~TTntCUICustomTreeView() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    TTntCUI* GetCUI() const { return FCUI; }
    void SetCUI(TTntCUI* value) { FCUI->Assign(value); }
    UiKit::TFont* Font() const { return FCUI ? FCUI->Font() : UiKit::TCustomTreeView::Font(); }
    void SetFont(UiKit::TFont* value);
    bool CUIBevel() const { return FCUIBevel; }
    void SetCUIBevel(bool value);
    UiKit::TScrollStyle CUIScrollBars() const { return FCUIScrollBars; }
    void SetCUIScrollBars(UiKit::TScrollStyle value);
    int ScrollBarWidth() const { return FScrollBarWidth; }
    void SetScrollBarWidth(int value);
    TFatScrollBar* HorzScrollBar() const { return FBars->Horz(); }
    TFatScrollBar* VertScrollBar() const { return FBars->Vert(); }
    TTntCUIBevel* Bevel() const { return FBars ? FBars->Bevel() : nullptr; }

    // The shown nodes, in display order, depth first.
    std::vector<UiKit::TTreeNode*> VisibleNodes();
    int Rows() { return static_cast<int>(VisibleNodes().size()); }
    int TextLength();
    int TextHeight();
    int GetHScrollPos();
    int GetVScrollPos();
    // The selected node's 1-based row among the shown nodes, 0 when it is the first or none is selected.
    int VertOffset();
    bool ScrollBarVisible(UiKit::TScrollBarKind kind);
    void ShowScrollBars();
    void CalcScrollerWidth(TFatScrollBar* bar);
    void UpdateScrollBars();
    void ScrollHorizontal(Rtl::TObject* sender);
    void ScrollVertical(Rtl::TObject* sender);
    void CUICreateWnd();
    virtual void DoFontChange(Rtl::TObject* sender);
    virtual void DoUpdate(Rtl::TObject* sender, bool repainting, TColor foreground, TColor background);
    void SetParent(UiKit::TWinControl* parent) override;
    void Loaded() override;

protected:
    void CreateWnd() override;
    void Resized() override;
    void PlacedByCode() override;
    void AfterKeyDown(std::uint16_t) override { UpdateScrollBars(); }
    void AfterMouseUp() override { UpdateScrollBars(); }
    void EnabledChanged() override { CUICreateWnd(); }

private:
    void Place();
    int RowHeight();
    int TextWidthOf(UiKit::TTreeNode* node);
    TTntCUI* FCUI = nullptr;
    TCUIOutsideBars* FBars = nullptr;
    bool FCUIBevel = true;
    UiKit::TScrollStyle FCUIScrollBars = UiKit::ssNone;
    int FScrollBarWidth = 18;
    bool FSnapping = false;
};

class TTntCUITreeView : public TTntCUICustomTreeView {
    TN_CLASS(TTntCUITreeView, TTntCUICustomTreeView)
public:
    using TTntCUICustomTreeView::TTntCUICustomTreeView;
};

} // namespace CUIControls
