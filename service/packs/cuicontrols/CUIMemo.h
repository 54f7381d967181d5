#pragma once
// The styled memo, whose native scroll bars give way to fat scroll bars and a bevel placed beside it on its
// parent: shown when the text needs them, resizing the memo so that memo and bars keep their space together.

#include "service/packs/cuicontrols/CUIOutsideBars.h"

#include "platform/ui/uikit/Memo.h"

namespace CUIControls {

class TTntCUICustomMemo : public UiKit::TCustomMemo {
    TN_CLASS(TTntCUICustomMemo, UiKit::TCustomMemo)
public:
    explicit TTntCUICustomMemo(Rtl::TComponent* owner = nullptr);
    ~TTntCUICustomMemo() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    TTntCUI* GetCUI() const { return FCUI; }
    void SetCUI(TTntCUI* value) { FCUI->Assign(value); }
    UiKit::TFont* Font() const { return FCUI ? FCUI->Font() : UiKit::TCustomMemo::Font(); }
    void SetFont(UiKit::TFont* value);
    bool CUIBevel() const { return FCUIBevel; }
    void SetCUIBevel(bool value);
    UiKit::TScrollStyle CUIScrollBars() const { return FCUIScrollBars; }
    // Horizontal or both turn word wrap off.
    void SetCUIScrollBars(UiKit::TScrollStyle value);
    int ScrollBarWidth() const { return FScrollBarWidth; }
    void SetScrollBarWidth(int value);
    TFatScrollBar* HorzScrollBar() const { return FBars->Horz(); }
    TFatScrollBar* VertScrollBar() const { return FBars->Vert(); }
    TTntCUIBevel* Bevel() const { return FBars ? FBars->Bevel() : nullptr; }

    bool ScrollBarVisible(UiKit::TScrollBarKind kind);
    // The widest line in pixels (at least 1), the text's height plus 1, the longest line in characters; without
    // a parent form 1, 1 and 0.
    int TextLength();
    int TextHeight();
    int MaxRowLength();
    void CreateScrollBars();
    void CreateBevel();
    void ShowScrollBars();
    void ResizeScrollBars();
    void ResizeBevel();
    void CalcScrollerWidth(TFatScrollBar* bar);
    void UpdateScrollBars();
    void ScrollHorizontal(Rtl::TObject* sender);
    void ScrollVertical(Rtl::TObject* sender);
    virtual void DoFontChange(Rtl::TObject* sender);
    virtual void DoUpdate(Rtl::TObject* sender, bool repainting, TColor foreground, TColor background);
    void Clear();
    void SetParent(UiKit::TWinControl* parent) override;

protected:
    void CreateWnd() override;
    void Resized() override;
    void PlacedByCode() override;
    void KeyDown(std::uint16_t& key, UiKit::TShiftState shift) override;
    void MouseUp() override;
    void Change() override;

private:
    void Follow();
    TTntCUI* FCUI = nullptr;
    TCUIOutsideBars* FBars = nullptr;
    bool FCUIBevel = true;
    UiKit::TScrollStyle FCUIScrollBars = UiKit::ssNone;
    int FScrollBarWidth = 18;
};

class TTntCUIMemo : public TTntCUICustomMemo {
    TN_CLASS(TTntCUIMemo, TTntCUICustomMemo)
public:
    using TTntCUICustomMemo::TTntCUICustomMemo;
};

} // namespace CUIControls
