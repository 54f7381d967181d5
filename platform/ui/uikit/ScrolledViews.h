#pragma once
// A list view (items with sub-items in columns, report and icon styles) and a tree view with expanding nodes, both
// over Qt's tree widget, with colour and font, item and row geometry, scrolling by code and hooks after keys, mouse
// releases and enabled changes, for controls that put scroll bars of their own beside them.

#include "platform/ui/uikit/Collections.h"
#include "platform/ui/uikit/StdCtrls.h"
#include "platform/ui/uikit/TreeView.h"

namespace UiKit {

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
TN_ENUM_TYPEINFO(TViewStyle, "TViewStyle", {"vsIcon", "vsSmallIcon", "vsList", "vsReport"})

class TListView;

// A column of a list view: its header's caption and width.
class TListColumn : public TCollectionItem {
    TN_CLASS(TListColumn, TCollectionItem)
public:
    // "Caption", "Width".
    static const Rtl::TPropertyTable& PublishedProperties();
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value);
    // The header's width, which the user may have dragged.
    int Width() const { return FWidth; }
    void SetWidth(int value);

private:
    friend class TListView;
    std::string FCaption;
    int FWidth = 50;
};

// The columns of a list view, in header order; every change shows in the header at once.
class TListColumns : public TCollection {
    TN_CLASS(TListColumns, TCollection)
public:
    explicit TListColumns(TListView* owner = nullptr) : TCollection(TListColumn::StaticClass()), FOwner(owner) {}
    TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
    TListColumn* Items(int index) const { return static_cast<TListColumn*>(TCollection::Items(index)); }
    TListView* Owner() const { return FOwner; }

protected:
    void Update(TCollectionItem* item) override;

private:
    TListView* FOwner;
};

class TListView : public TControl {
    TN_CLASS(TListView, TControl)
public:
    explicit TListView(Rtl::TComponent* owner = nullptr);
    ~TListView() override;
    // "BorderStyle", "Color", "Columns", "Enabled", "Font", "GridLines", "ReadOnly", "RowSelect",
    // "ShowColumnHeaders", "TabOrder", "TabStop", "ViewStyle", "Visible", "OnClick", "OnDblClick".
    static const Rtl::TPropertyTable& PublishedProperties();
    TListColumns* Columns() const { return FColumns; }
    // A new column at the end of Columns; its index.
    int AddColumn(const std::string& caption, int width);
    int ColumnCount();
    int ColumnWidth(int column);
    void SetColumnWidth(int column, int width);
    // A new item at the end; its index.
    int AddItem(const std::string& caption);
    void SetSubItem(int item, int column, const std::string& text);
    std::string ItemText(int item, int column = 0);
    int ItemCount();
    void Clear();
    // The focused item, -1 when none.
    int ItemFocused();
    void SetItemFocused(int item);
    // The item's bounds in the control's coordinates.
    TEdges ItemRect(int item);
    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle value);
    bool ShowColumnHeaders() const { return FShowColumnHeaders; }
    void SetShowColumnHeaders(bool value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool RowSelect() const { return FRowSelect; }
    void SetRowSelect(bool value) { FRowSelect = value; }
    bool GridLines() const { return FGridLines; }
    void SetGridLines(bool value) { FGridLines = value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TFont* Font() const { return FFont; }
    void SetFont(TFont* value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // Scrolls the items to these pixel offsets.
    void ScrollTo(int x, int y);
    int ScrollX();
    int ScrollY();
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;

protected:
    QWidget* CreateWidget() override;
    TEventSlot EventSlot(std::string_view name) override;
    friend class TListViewWidget;
    virtual void AfterKeyDown(std::uint16_t) {}
    virtual void AfterMouseUp() {}
    virtual void EnabledChanged() {}
    virtual void FontChanged();
    void Apply();

private:
    friend class TListColumns;
    // Shows one column's caption and width in the header, or all of them (null).
    void ShowColumns(TListColumn* column);
    TListColumns* FColumns;
    TViewStyle FViewStyle = vsIcon;
    bool FShowColumnHeaders = true;
    bool FReadOnly = false;
    bool FRowSelect = false;
    bool FGridLines = false;
    TColor FColor = clWindow;
    TFont* FFont;
    TBorderStyle FBorderStyle = bsSingle;
};

// A tree view with colour, font, expanding nodes and scrolling by code.
class TCustomTreeView : public TTreeView {
    TN_CLASS(TCustomTreeView, TTreeView)
public:
    explicit TCustomTreeView(Rtl::TComponent* owner = nullptr);
    ~TCustomTreeView() override;
    // "BorderStyle", "Color", "Enabled", "Font", "Indent", "ReadOnly", "TabOrder", "TabStop", "Visible".
    static const Rtl::TPropertyTable& PublishedProperties();
    bool Expanded(TTreeNode* node);
    void SetExpanded(TTreeNode* node, bool value);
    // Every ancestor expanded.
    bool IsVisible(TTreeNode* node);
    int Indent() const { return FIndent; }
    void SetIndent(int value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TFont* Font() const { return FFont; }
    void SetFont(TFont* value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    // Scrolls horizontally by pixels and vertically to the first shown row.
    void ScrollToX(int pixels);
    void ScrollToRow(int row);
    int ScrollX();
    int FirstRow();

protected:
    QWidget* CreateWidget() override;
    friend class TTreeViewWidget;
    virtual void AfterKeyDown(std::uint16_t) {}
    virtual void AfterMouseUp() {}
    virtual void EnabledChanged() {}
    virtual void FontChanged();
    void Apply();

private:
    int FIndent = 20;
    bool FReadOnly = false;
    TColor FColor = clWindow;
    TFont* FFont;
    TBorderStyle FBorderStyle = bsSingle;
};

} // namespace UiKit
