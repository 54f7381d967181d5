#pragma once
// A multi-line edit over Qt's plain-text edit: lines as a live string list, colour and font, word wrap, the keys
// it takes, native scroll bars by style, the caret's line and column, scrolling by code, and hooks after key,
// mouse and text changes. Enabled and read-only changes "recreate the window" (CreateWnd runs again).

#include "platform/ui/uikit/StdCtrls.h"

#include <vector>

namespace UiKit {

class TCustomMemo : public TControl {
    TN_CLASS(TCustomMemo, TControl)
public:
    explicit TCustomMemo(Rtl::TComponent* owner = nullptr);
    ~TCustomMemo() override;
    // "Alignment", "BorderStyle", "Color", "Enabled", "Font", "HideSelection", "Lines", "MaxLength",
    // "ReadOnly", "ScrollBars", "TabOrder", "TabStop", "Visible", "WantReturns", "WantTabs", "WordWrap",
    // "OnChange", "OnClick", "OnDblClick", "OnEnter", "OnKeyDown".
    static const Rtl::TPropertyTable& PublishedProperties();
    // The lines, live: changes go straight to the text.
    Rtl::TStrings* Lines() const { return FLines; }
    std::string Text();
    void SetText(const std::string& text);
    void Clear();
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TFont* Font() const { return FFont; }
    void SetFont(TFont* value);
    bool ReadOnly();
    void SetReadOnly(bool value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool value) { FWantReturns = value; }
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // 0: no limit.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int value) { FMaxLength = std::max(0, value); }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value) { FHideSelection = value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    // The native scroll bars.
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    // The caret's line and column, from 0.
    int CaretLine();
    int CaretColumn();
    void SetCaret(int line, int column);
    // Scrolls the text to that horizontal offset in pixels and that first line.
    void ScrollToX(int pixels);
    void ScrollToLine(int line);
    int FirstVisibleLine();
    // The widest line in pixels with the memo's font and the longest line in characters; kept up to date line by
    // line as the text changes, so typing into a long text does not measure all of it again.
    int WidestLine();
    int LongestLine();
    bool Empty();
    int ScrollX();
    void Invalidate();
    TNotifyEvent OnChange;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TKeyEvent OnKeyDown;

protected:
    QWidget* CreateWidget() override;
    TEventSlot EventSlot(std::string_view name) override;
    friend class TMemoWidget;
    virtual void CreateWnd() {}
    void RecreateWnd() { CreateWnd(); }
    // After Qt handled a key, a mouse release, a change of the text.
    virtual void KeyDown(std::uint16_t& key, TShiftState shift);
    virtual void MouseUp() {}
    virtual void Change();
    virtual void FontChanged();
    void Apply();

private:
    void TextChanged(int position, int removed, int added);
    void MeasureAll();
    std::vector<int> FWidths, FLengths;
    bool FMeasured = false;
    Rtl::TStrings* FLines;
    TFont* FFont;
    TColor FColor = clWindow;
    bool FWordWrap = true;
    bool FWantReturns = true;
    bool FWantTabs = false;
    TAlignment FAlignment = taLeftJustify;
    int FMaxLength = 0;
    bool FHideSelection = true;
    TBorderStyle FBorderStyle = bsSingle;
    int FBorderWidth = 0;
    TScrollStyle FScrollBars = ssNone;
    bool FWidgetMade = false;
};

} // namespace UiKit
