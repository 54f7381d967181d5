#pragma once
// The styled list view and tree view: the kit's views with CUI colours and the outside fat scroll bars and bevel
// of the memo, measured by their items and nodes.

#include "service/packs/cuicontrols/CUIOutsideBars.h"

#include "platform/ui/uikit/ScrolledViews.h"

namespace CUIControls {

// What the styled list view and tree view share: the CUI object, the font alias, the outside bars and bevel and
// their three settings, each change of which makes the window again (Rebuild).
template <class Base>
class TCUIScrolledView : public Base {
public:
    explicit TCUIScrolledView(Rtl::TComponent* owner) : Base(owner) {}
    ~TCUIScrolledView() override {
        delete FBars;
        if (!FCUI) return;
        FCUI->OnUpdateCtrl = nullptr;
        FCUI->Font()->OnChange = nullptr;
        Rtl::FreeAndNil(FCUI);
    }
    TTntCUI* GetCUI() const { return FCUI; }
    void SetCUI(TTntCUI* value) { FCUI->Assign(value); }
    UiKit::TFont* Font() const { return FCUI ? FCUI->Font() : Base::Font(); }
    void SetFont(UiKit::TFont* value) {
        if (value && value != Font()) Font()->Assign(value);
    }
    bool CUIBevel() const { return FCUIBevel; }
    void SetCUIBevel(bool value) { Set(FCUIBevel, value); }
    UiKit::TScrollStyle CUIScrollBars() const { return FCUIScrollBars; }
    void SetCUIScrollBars(UiKit::TScrollStyle value) { Set(FCUIScrollBars, value); }
    int ScrollBarWidth() const { return FScrollBarWidth; }
    void SetScrollBarWidth(int value) { Set(FScrollBarWidth, value); }
    TFatScrollBar* HorzScrollBar() const { return FBars->Horz(); }
    TFatScrollBar* VertScrollBar() const { return FBars->Vert(); }
    TTntCUIBevel* Bevel() const { return FBars ? FBars->Bevel() : nullptr; }
    virtual void DoFontChange(Rtl::TObject*) {
        if (FCUI) Base::SetFont(FCUI->Font());
    }
    virtual void DoUpdate(Rtl::TObject*, bool, TColor, TColor) { ApplyEditingColors(*this, FCUI, FBars); }
    void SetParent(UiKit::TWinControl* parent) override {
        Base::SetParent(parent);
        if (!FCUI) return;
        FCUI->AdjustColor();
        Rebuild();
    }
    // Window creation: bevel, bars on the parent, their places, then the colours.
    virtual void Rebuild() {
        if (!FBars) return;
        FBars->CreateBevel(FCUIBevel);
        if (!this->IsDesigning()) FBars->Reparent();
        Place();
        FCUI->Reload();
        DoUpdate(this, true, FCUI->ColorForeground(), FCUI->ColorBackground());
    }

protected:
    // Run at the end of a descendant's constructor: the CUI object and the bars.
    void MakeParts(UiKit::TNotifyEvent horizontal, UiKit::TNotifyEvent vertical) {
        FCUI = Rtl::New<TTntCUI>(this);
        FCUI->OnUpdateCtrl = [this](Rtl::TObject* s, bool r, TColor fg, TColor bg) { DoUpdate(s, r, fg, bg); };
        FCUI->Font()->OnChange = [this](Rtl::TObject* s) { DoFontChange(s); };
        InitControlCUI(FCUI, csAreaTabSelected);
        FBars = new TCUIOutsideBars(this, std::move(horizontal), std::move(vertical));
    }
    // Shows, places and sizes the bars and the bevel.
    virtual void Place() = 0;
    bool Allows(UiKit::TScrollBarKind kind) const {
        using namespace UiKit;
        return kind == sbHorizontal ? FCUIScrollBars == ssHorizontal || FCUIScrollBars == ssBoth
                                    : FCUIScrollBars == ssVertical || FCUIScrollBars == ssBoth;
    }
    void Resized() override {
        Base::Resized();
        if (FBars && !FBars->Busy()) Place();
    }
    void PlacedByCode() override {
        Base::PlacedByCode();
        if (FBars && !FBars->Busy()) Place();
    }
    TTntCUI* FCUI = nullptr;
    TCUIOutsideBars* FBars = nullptr;

private:
    template <class T>
    void Set(T& field, T value) {
        if (field == value) return;
        field = value;
        Rebuild();
    }
    bool FCUIBevel = true;
    UiKit::TScrollStyle FCUIScrollBars = UiKit::ssNone;
    int FScrollBarWidth = 18;
};

class TTntCUICustomListView : public TCUIScrolledView<UiKit::TListView> {
    TN_CLASS(TTntCUICustomListView, UiKit::TListView)
public:
    explicit TTntCUICustomListView(Rtl::TComponent* owner = nullptr);
    static const Rtl::TPropertyTable& PublishedProperties();
    int ColumnsWidth();
    int RowsHeight();
    int GetHScrollPos() { return 0; }
    int GetVScrollPos();
    bool ScrollBarVisible(UiKit::TScrollBarKind kind);
    void ShowScrollBars();
    void UpdateScrollBars();
    void ScrollHorizontal(Rtl::TObject* sender);
    void ScrollVertical(Rtl::TObject* sender);
    void RecreateWnd() { Rebuild(); }

protected:
    void Place() override;
    void AfterKeyDown(std::uint16_t) override { UpdateScrollBars(); }
    void AfterMouseUp() override { UpdateScrollBars(); }
    void EnabledChanged() override { Rebuild(); }
};

class TTntCUIListView : public TTntCUICustomListView {
    TN_CLASS(TTntCUIListView, TTntCUICustomListView)
public:
    using TTntCUICustomListView::TTntCUICustomListView;
};

class TTntCUICustomTreeView : public TCUIScrolledView<UiKit::TCustomTreeView> {
    TN_CLASS(TTntCUICustomTreeView, UiKit::TCustomTreeView)
public:
    explicit TTntCUICustomTreeView(Rtl::TComponent* owner = nullptr);
    static const Rtl::TPropertyTable& PublishedProperties();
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
    // While a form is read the creation stops after the platform's part; Loaded makes the window again.
    void Rebuild() override;
    void CUICreateWnd() { Rebuild(); }
    void Loaded() override;

protected:
    void CreateWnd() override;
    void Resized() override;
    void Place() override;
    void AfterKeyDown(std::uint16_t) override { UpdateScrollBars(); }
    void AfterMouseUp() override { UpdateScrollBars(); }
    void EnabledChanged() override { Rebuild(); }

private:
    int RowHeight();
    int TextWidthOf(UiKit::TTreeNode* node);
    bool FSnapping = false;
};

class TTntCUITreeView : public TTntCUICustomTreeView {
    TN_CLASS(TTntCUITreeView, TTntCUICustomTreeView)
public:
    using TTntCUICustomTreeView::TTntCUICustomTreeView;
};

} // namespace CUIControls
