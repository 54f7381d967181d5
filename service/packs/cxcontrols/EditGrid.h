#pragma once
// A virtual editing grid that stores no cell values: row 0 is a title row; every other cell gets its text and
// icons from callbacks when painted, is edited in place with a plain edit or a drop-down pick list that
// callbacks fill, and hands the edited value back through a callback when the edit closes. Whole columns and
// rows can be disabled, moves skip disabled cells, Enter moves on like Tab, and the last column can take the
// remaining width. No Qt header is needed to use it.

#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/ComCtrls.h"
#include "platform/ui/uikit/Grids.h"

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace CXControls {

// Image-list indices as decimal texts.
class TImageArray {
public:
    void Add(int index) { FItems.Add(Rtl::IntToStr(index)); }
    void Clear() { FItems.Clear(); }
    int GetCount() const { return FItems.Count(); }
    // -1 when the entry is not a number.
    int GetItem(int i) const;

private:
    Rtl::TStringList FItems;
};

enum TEditStyle { esSimple, esPickList };

class TEditGrid;

// The grid's editor: a line edit over the current cell and its pick list below it.
class TAdvInplaceEditor {
public:
    explicit TAdvInplaceEditor(TEditGrid* grid);
    virtual ~TAdvInplaceEditor();
    TAdvInplaceEditor(const TAdvInplaceEditor&) = delete;
    TAdvInplaceEditor& operator=(const TAdvInplaceEditor&) = delete;
    std::string Text() const;
    void SetText(const std::string& value);
    bool Modified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    int MaxLength() const;
    int CursorPos() const;
    bool Visible() const;
    TEditStyle EditStyle = esSimple;
    Rtl::TStringList& PickList() { return FPickList; }
    int DropDownRows = 8;
    bool ListVisible() const;
    // The pick list's current item, -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int value);
    int ListWidth() const;
    int Width() const;
    QLineEdit* Edit() const { return FEdit; }
    // The platform's update first, then the length, colours and an immediate drop-down.
    virtual void UpdateContents();
    virtual void DropDown();
    virtual void CloseUp(bool accept);
    // The list's width: the editor's, or the widest item's text 1.2 times.
    static int PickListWidth(int editorWidth, const std::vector<int>& textWidths);

private:
    friend class TEditGrid;
    void Show(const UiKit::TEdges& rect);
    void Hide();
    TEditGrid* FGrid;
    QLineEdit* FEdit;
    QListWidget* FList = nullptr;
    Rtl::TStringList FPickList;
    bool FModified = false;
};

using TGetTitleCaptionEvt =
    std::function<void(Rtl::TObject* sender, TImageArray& icons, int col, std::string& value)>;
using TGetCellValueEvent =
    std::function<void(Rtl::TObject* sender, int col, int row, TImageArray& icons, std::string& value)>;
using TGetCellCanvasEvent =
    std::function<void(Rtl::TObject* sender, int col, int row, UiKit::TCanvas& canvas)>;
using TGetPickListEvent =
    std::function<void(Rtl::TObject* sender, int col, int row, Rtl::TStrings& pickList, int& dropDownRows)>;
using TPickListItemSelected =
    std::function<void(Rtl::TObject* sender, int col, int row, Rtl::TStrings& pickList, int pickListIndex,
                       std::string& newValue)>;
using TSetCellValueEvent =
    std::function<void(Rtl::TObject* sender, int col, int row, const std::string& value,
                       Rtl::TStrings& pickList, int pickListIndex)>;
using TCanEditAcceptKeyEvent = std::function<void(Rtl::TObject* sender, int col, int row, char key,
                                                  const std::string& editText, int cursorPos, bool& accept)>;
using TCanEditModifyCellEvent =
    std::function<void(Rtl::TObject* sender, int col, int row, bool& canEditModify)>;
using TCanEditShowCellEvent = std::function<void(Rtl::TObject* sender, int col, int row, bool& canEditShow)>;
using TMaxEditLengthEvent = std::function<void(Rtl::TObject* sender, int col, int row, int& maxLength)>;
using TCellClickEvent = std::function<void(Rtl::TObject* sender, int col, int row)>;

class TEditGrid : public UiKit::TStringGrid {
    TN_CLASS(TEditGrid, UiKit::TStringGrid)
public:
    explicit TEditGrid(Rtl::TComponent* owner = nullptr);
    ~TEditGrid() override;

    bool AutoSizeLastCol() const { return FAutoSizeLastCol; }
    void SetAutoSizeLastCol(bool value);
    void SetColCount(int value);
    // Below 2 gives 2.
    void SetRowCount(int value);
    void SetDefaultRowHeight(int value);
    int GetDefaultRowHeight() const { return DefaultRowHeight(); }
    int TitleHeight() const { return FTitleHeight; }
    void SetTitleHeight(int value);
    Rtl::TStringList& DisabledCols() { return FDisabledCols; }
    Rtl::TStringList& DisabledRows() { return FDisabledRows; }
    void SetDisabledCols(const Rtl::TStrings& value) {
        FDisabledCols.Assign(const_cast<Rtl::TStrings*>(&value));
    }
    void SetDisabledRows(const Rtl::TStrings& value) {
        FDisabledRows.Assign(const_cast<Rtl::TStrings*>(&value));
    }
    UiKit::TImageList* ImageList = nullptr;
    int GetColCount() const { return ColCount(); }
    int GetRowCount() const { return RowCount(); }

    bool CellEnabled(int col, int row) const;
    bool GetPickList(int col, int row, Rtl::TStrings& pickList, int& dropDownRows);
    void EditListGetItems(int col, int row, Rtl::TStrings& items);
    TAdvInplaceEditor* GetInplaceEditor() const { return FEditor; }
    bool EditorMode() const { return FEditorMode; }
    // Opens the editor on the current cell when it may be shown.
    void ShowEditor();
    void HideEditor();
    void CloseEditor();
    void DoSetEditText(int col, int row, const std::string& value);
    void InvalidateCell(int, int) { Invalidate(); }
    void InvalidateCol(int) { Invalidate(); }
    void InvalidateRow(int) { Invalidate(); }
    virtual void AdjustColWidths();
    void Loaded() override;

    TGetTitleCaptionEvt OnGetTilteCaption;
    TGetCellValueEvent OnGetCellValue;
    TGetCellCanvasEvent OnGetCellCanvas;
    TGetPickListEvent OnGetPickList;
    TPickListItemSelected OnPickListItemSelected;
    TSetCellValueEvent OnSetCellValue;
    TCanEditAcceptKeyEvent OnCanEditAcceptKey;
    TCanEditModifyCellEvent OnCanEditModifyCell;
    TCanEditShowCellEvent OnCanEditShowCell;
    TMaxEditLengthEvent OnMaxEditLength;
    TCellClickEvent OnCellClick;
    TCellClickEvent OnTitleClick;

protected:
    friend class TAdvInplaceEditor;
    friend class TEditGridKeys;
    bool SelectCell(int col, int row) override;
    void DrawCell(int col, int row, const UiKit::TEdges& rect, UiKit::TGridDrawState state) override;
    void KeyDown(std::uint16_t key, UiKit::TShiftState shift) override;
    // A typed character (Enter 13, Esc 27).
    virtual void KeyPress(char key);
    void MouseDown(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y) override;
    void MouseUp(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y) override;
    void Resized() override;
    void DoFocusLost() override;
    virtual bool CanEditShow();
    virtual bool CanEditModify();
    virtual bool CanEditAcceptKey(char key);
    virtual TEditStyle GetEditStyle(int col, int row);
    virtual std::string GetEditText(int col, int row);

private:
    bool FAutoSizeLastCol = true;
    bool FFitting = false;
    Rtl::TStringList FDisabledCols, FDisabledRows;
    TImageArray FIcons;
    int FTitleHeight = 16;
    std::uint16_t FLastKey = 0;
    UiKit::TShiftState FLastShift;
    TAdvInplaceEditor* FEditor = nullptr;
    bool FEditorMode = false;
    int FMoveDepth = 0;
};

} // namespace CXControls
