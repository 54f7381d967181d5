#pragma once
// The pack's database grid: the rows of a data set in columns of its fields, a title row with sort glyphs and
// a routine that switches a query's ORDER BY line by title clicks, a multi-row selection of bookmarks
// (Shift+click ranges, Shift+Home and Shift+End, Space, select all), a walk over the selected rows in which a
// handler decides row by row, dragging of the selected rows, drawing over titles and fitting a column into
// the remaining width. No Qt header is needed to use it.

#include "platform/ui/uikit/Grids.h"
#include "service/packs/cxcontrols/CXDataSets.h"

#include <functional>
#include <string>
#include <vector>

namespace CXControls {

enum TDBGridOption {
    dgEditing,
    dgAlwaysShowEditor,
    dgTitles,
    dgIndicator,
    dgColumnResize,
    dgColLines,
    dgRowLines,
    dgTabs,
    dgRowSelect,
    dgAlwaysShowSelection,
    dgConfirmDelete,
    dgCancelOnExit,
    dgMultiSelect
};
using TDBGridOptions = Rtl::TSet<TDBGridOption>;

enum TDragMode { dmManual, dmAutomatic };
enum TSortGlyph { sgNone, sgASC, sgDESC, sgCHOICE, sgBUBBLE };
// The package's picture of a glyph ("BMP10_ARROWDOWN" ...), empty for sgNone.
std::string SortGlyphResourceName(TSortGlyph glyph);

enum TIterateState {
    Undefined,
    Process,
    ProcessAll,
    UnselectAndProcessAll,
    UnselectAndProcess,
    Skip,
    UnselectAndSkip,
    Cancel,
    UnselectAndCancel
};

TN_DECLARE_EXCEPTION(ECommandError, Rtl::Exception);
// The column's field is not one of the data set's.
TN_DECLARE_EXCEPTION(ESortFieldError, Rtl::Exception);

struct TColumn {
    std::string FieldName;
    std::string Title;
    int Width = 64;
    // The number the collection gave the column when it was made.
    int ID = 0;
};

class TCXDBGrid;

// The selected rows of a grid by their bookmarks, in record order.
class TBookmarkList {
public:
    explicit TBookmarkList(TCXDBGrid* grid) : FGrid(grid) {}
    int Count() const { return static_cast<int>(FItems.size()); }
    TBookmark Items(int index) const { return FItems.at(static_cast<std::size_t>(index)); }
    bool Find(TBookmark bookmark, int& index) const;
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool value);
    void Clear();

private:
    TCXDBGrid* FGrid;
    std::vector<TBookmark> FItems;
};

using TOnDrawTitle = std::function<void(TCXDBGrid* sender, UiKit::TCanvas& canvas, UiKit::TEdges rect,
                                        int colNr, TColumn& column)>;
using TIterateQuery = std::function<void(Rtl::TObject* sender, TCXDataSet* dataSet, TIterateState& state)>;
using TIterateAction = std::function<void(Rtl::TObject* sender, TCXDataSet* dataSet)>;
using TGridMouseEvent = std::function<void(Rtl::TObject* sender, UiKit::TMouseButton button,
                                           UiKit::TShiftState shift, int x, int y)>;

class TCXDBGrid : public UiKit::TStringGrid {
    TN_CLASS(TCXDBGrid, UiKit::TStringGrid)
public:
    explicit TCXDBGrid(Rtl::TComponent* owner = nullptr);
    ~TCXDBGrid() override;

    // ---- What the grid of the platform keeps
    TCXDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TCXDataSource* value);
    TCXDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet : nullptr; }
    // The data set is open.
    bool DataLinkActive() const;
    TDBGridOptions Options() const { return FOptions; }
    void SetOptions(TDBGridOptions value);
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    TColumn& Column(int index) { return FColumns.at(static_cast<std::size_t>(index)); }
    TColumn& AddColumn(const std::string& fieldName, int width = 64);
    void DeleteColumn(int index);
    TBookmarkList& SelectedRows() { return FSelectedRows; }
    // The record shown in a grid row, 0 for none.
    int RecordOfRow(int row) const;
    bool Dragging() const { return FDragging; }
    // A drag of the selected rows begins (and ends with the next button release).
    void BeginDrag();
    UiKit::TNotifyEvent OnStartDrag;
    std::function<void(Rtl::TObject* sender, int column)> OnTitleClick;

    // ---- Own properties and operations
    TDragMode DragMode = dmManual;
    TOnDrawTitle OnDrawTitle;
    TGridMouseEvent OnMouseDown;
    TSortGlyph GetSortGlyph(int index) const;
    void SetSortGlyph(int index, TSortGlyph glyph);
    void SelectAll();
    void IterateSelections(const TIterateQuery& query, const TIterateAction& action);
    bool CheckForDrag(int x, int y);
    void MouseClick(int x, int y);
    void CalcColWidth(int colNr, int minWidth);
    void CalcLastColWidth(int minWidth);
    void InstallAfterDeleteEventHandler();
    void UninstallAfterDeleteEventHandler();
    void DataSetAfterDelete(TCXDataSet* dataSet);
    void SetGridEnabled(bool value);
    // A help request (sets help mode until the next key or button release).
    void HelpRequest();
    bool HelpMode() const { return FHelpMode; }

protected:
    friend class TCXGridLink;
    void DrawCell(int col, int row, const UiKit::TEdges& rect, UiKit::TGridDrawState state) override;
    void MouseDown(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y) override;
    void MouseUp(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y) override;
    void MouseMove(UiKit::TShiftState shift, int x, int y) override;
    void KeyDown(std::uint16_t key, UiKit::TShiftState shift) override;
    void KeyUp(std::uint16_t key, UiKit::TShiftState shift) override;
    virtual void TitleClick(int column);
    // The data set's position changed by that many records.
    virtual void Scroll(int distance);

private:
    // The platform grid's handling of a press: the current record follows the clicked row.
    void BaseMouseDown(UiKit::TMouseButton button, UiKit::TShiftState shift, int x, int y);
    void LayoutRows();
    void FollowDataSet();
    int TitleRows() const { return FOptions.Contains(dgTitles) ? 1 : 0; }
    int IndicatorCols() const { return FOptions.Contains(dgIndicator) ? 1 : 0; }
    TCXDataSource* FDataSource = nullptr;
    TCXDataLink* FLink;
    TDBGridOptions FOptions;
    std::vector<TColumn> FColumns;
    int FNextColumnID = 0;
    TBookmarkList FSelectedRows;
    std::vector<TSortGlyph> FGlyphs;
    bool FHelpMode = false;
    bool FTitleGate = false;
    bool FDeleted = false;
    std::function<void(TCXDataSet*)> FSavedAfterDelete;
    int FPressX = 0, FPressY = 0;
    bool FLeftDown = false;
    int FPressedTitle = -1;
    bool FDragging = false;
    bool FFollowing = false;
};

// The title-click sort switcher for grids on a query: the ORDER BY line names the column's field as the data
// set spells it.
void SetSortModeAndIcon(TCXDBGrid* grid, TColumn& column);

} // namespace CXControls
