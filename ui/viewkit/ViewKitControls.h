#pragma once
// The controls of the user-interface package: the grid broker that shows an object source in a tree list and
// writes edits back, the style object with its numbered colour schemes, styled group box and splitter, the
// controller that colours a form, and the colour dialog.

#include "platform/ui/uikit/TreeList.h"
#include "ui/viewkit/QblObjectSource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ViewKit {

// Shows a source in a tree list: one grid column per broker column, edits go to the source's UpdateValue.
class TQblDxTableBroker : public TQblTableBroker, public UiKit::ITreeListData {
    TN_CLASS(TQblDxTableBroker, TQblTableBroker)
public:
    explicit TQblDxTableBroker(Rtl::TComponent* owner = nullptr) : TQblTableBroker(owner) {}
    ~TQblDxTableBroker() override;
    UiKit::TTreeList* TreeList() const { return FTreeList; }
    virtual void SetTreeList(UiKit::TTreeList* treeList);
    void MoveColumns(int from, int to);
    // The last error an edit raised (the cell keeps its value).
    std::string LastEditError;

    // ITreeListData
    int RowCount() override;
    std::string CellText(int row, int column) override;
    bool SetCellText(int row, int column, const std::string& text) override;

    // Hints over the cells: a cell's text (so that a cut-off text can be read whole), or with SupplyHints on the
    // hint a hint-giving source has for the cell's property; OnGetHint may change or clear it (empty: no hint);
    // none at all while ShowHints is off.
    bool ShowHints = true;
    std::function<void(TQblDxTableBroker* sender, int row, int column, std::string& hint)> OnGetHint;
    std::string CellHint(int row, int column);
    // A changed value shows its whole row again, so that calculated cells and cells that depend on the row's
    // other properties follow it; off, only the value's own cell is shown again.
    bool RowUpdateOnValueChange = true;
    // The grid's current row: the source's cursor of that name (none without a name) follows it, and the grid
    // follows the cursor; OnCurrentRowChanged tells every change of the grid's current row (-1: none), also one
    // that came from the cursor. A grid shown again keeps the cursor's row.
    std::string CursorName;
    std::function<void(TQblDxTableBroker* sender, int row)> OnCurrentRowChanged;

protected:
    void HandleSourceChanges(TQblObjectSource* sender, int kind, int row, int column,
                             const Rtl::Variant& data) override;
    void DisplayTable() override;
    void DisplayRow(int row) override;
    void DisplayCell(int row, int column) override;
    void DoRebuildColumnMap() override;
    virtual void TableControlChanged(UiKit::TTreeList* treeList) {}
    virtual void doHandleEditing(UiKit::TTreeList* sender, int row, int column, bool& allow);

private:
    void CurrentRowChanged(int row);
    void FocusCursorRow();
    UiKit::TTreeList* FTreeList = nullptr;
    // Hears of the tree list's end, so that the broker lets go of it rather than reaching a freed grid later.
    UiKit::TUiComponent* FTreeListWatch = nullptr;
    bool FFollowingCursor = false;
    bool FRefreshing = false;
};

// The package's tree list: cells that cannot be edited are drawn in ReadOnlyColor (0 draws them as the others);
// the cell-draw hook still has the last word.
class TZtCUIDxTreeList : public UiKit::TTreeList {
    TN_CLASS(TZtCUIDxTreeList, UiKit::TTreeList)
public:
    using UiKit::TTreeList::TTreeList;
    std::uint32_t ReadOnlyColor = 0xFFECECEC;

protected:
    void DoCustomDrawCell(int row, int column, UiKit::TCellStyle& style) override;
};

// ---- Grid columns: components that set up a column of a tree list with their editor.

class TQbcDxTreeListColumn : public UiKit::TUiComponent {
    TN_CLASS(TQbcDxTreeListColumn, UiKit::TUiComponent)
public:
    explicit TQbcDxTreeListColumn(Rtl::TComponent* owner = nullptr) : UiKit::TUiComponent(owner) {}
    std::string ColumnName;
    std::string Caption;
    std::string FieldName;
    int Width = 80;
    bool ReadOnly = false;
    virtual void Setup(UiKit::TTreeListColumn& column) const;
    // Adds the column, set up, to the grid; its index.
    int AddTo(UiKit::TTreeList* treeList) const;
};

// Whole numbers with up and down buttons, in a range, by a step.
class TQbcDxTreeListSpinColumn : public TQbcDxTreeListColumn {
    TN_CLASS(TQbcDxTreeListSpinColumn, TQbcDxTreeListColumn)
public:
    using TQbcDxTreeListColumn::TQbcDxTreeListColumn;
    int MinValue = 0;
    int MaxValue = 100;
    int Increment = 1;
    void Setup(UiKit::TTreeListColumn& column) const override;
};

// Text of several lines, edited in a box that takes line breaks.
class TQbcDxMemoColumn : public TQbcDxTreeListColumn {
    TN_CLASS(TQbcDxMemoColumn, TQbcDxTreeListColumn)
public:
    using TQbcDxTreeListColumn::TQbcDxTreeListColumn;
    int EditorHeight = 80;
    void Setup(UiKit::TTreeListColumn& column) const override;
};

// A time of day, edited field by field in the column's format (hours, minutes, seconds: "hh:mm:ss").
class TZDTreeListTimeColumn : public TQbcDxTreeListColumn {
    TN_CLASS(TZDTreeListTimeColumn, TQbcDxTreeListColumn)
public:
    using TQbcDxTreeListColumn::TQbcDxTreeListColumn;
    std::string TimeFormat = "hh:mm:ss";
    void Setup(UiKit::TTreeListColumn& column) const override;
};

// ---- Representatives: how a broker reads and writes the value of one kind of control (a cell's in-place
// editor among them), found by the control's class.

class TQblComponentRep {
public:
    explicit TQblComponentRep(UiKit::TControl* control) : FControl(control) {}
    virtual ~TQblComponentRep() = default;
    UiKit::TControl* Control() const { return FControl; }
    virtual Rtl::Variant GetData() = 0;
    void SetData(const Rtl::Variant& value) { SetDataPrim(value); }

protected:
    virtual void SetDataPrim(const Rtl::Variant& value) = 0;

private:
    UiKit::TControl* FControl;
};

// A representative class: its name, whether it represents a control class (telling which class it reports as
// represented), and its constructor.
struct TQblRepClassInfo {
    const char* Name = "";
    bool (*Represents)(const Rtl::TClassInfo& cls, const Rtl::TClassInfo** represented) = nullptr;
    std::unique_ptr<TQblComponentRep> (*Create)(UiKit::TControl* control) = nullptr;
};
using TQblRepClass = const TQblRepClassInfo*;

template <class T>
TQblRepClass RepClass() {
    static const TQblRepClassInfo info{T::RepName, &T::Represents,
                                       [](UiKit::TControl* c) -> std::unique_ptr<TQblComponentRep> {
                                           return std::make_unique<T>(c);
                                       }};
    return &info;
}

// Text edits (and controls whose widget is a line edit): the text.
class TQblTextEditRep : public TQblComponentRep {
public:
    using TQblComponentRep::TQblComponentRep;
    static constexpr const char* RepName = "TQblTextEditRep";
    // Edits of the kit and their descendants; they are reported as the kit's edit.
    static bool Represents(const Rtl::TClassInfo& cls, const Rtl::TClassInfo** represented);
    Rtl::Variant GetData() override;

protected:
    void SetDataPrim(const Rtl::Variant& value) override;
};

// The representatives by control class: the one registered last that represents a class is used.
class TQblComponentRepFactory {
public:
    void Register(TQblRepClass rep);
    void Unregister(TQblRepClass rep);
    bool Registered(TQblRepClass rep) const;
    // Null when no representative takes the class.
    TQblRepClass FindRepClass(const Rtl::TClassInfo& cls, const Rtl::TClassInfo** represented = nullptr) const;
    std::unique_ptr<TQblComponentRep> CreateRep(UiKit::TControl* control) const;

private:
    std::vector<TQblRepClass> FReps;
};

// Spin edits: the whole number.
class TQblSpinEditRep : public TQblComponentRep {
public:
    using TQblComponentRep::TQblComponentRep;
    static constexpr const char* RepName = "TQblSpinEditRep";
    static bool Represents(const Rtl::TClassInfo& cls, const Rtl::TClassInfo** represented);
    Rtl::Variant GetData() override;

protected:
    void SetDataPrim(const Rtl::Variant& value) override;
};

// Check boxes: the check as a Boolean.
class TQblCheckBoxRep : public TQblComponentRep {
public:
    using TQblComponentRep::TQblComponentRep;
    static constexpr const char* RepName = "TQblCheckBoxRep";
    static bool Represents(const Rtl::TClassInfo& cls, const Rtl::TClassInfo** represented);
    Rtl::Variant GetData() override;

protected:
    void SetDataPrim(const Rtl::Variant& value) override;
};

// The process-wide factory; the text-edit, spin-edit and check-box representatives are registered from the start.
TQblComponentRepFactory& ComponentRepFactory();

// The representative of a single control on a source: an edit showing one property of the row a named cursor
// points at (row 0 without a cursor name), writing what the user types back through the source.
class TQblEditBroker : public UiKit::TUiComponent, public IQblSourceNotifiee {
    TN_CLASS(TQblEditBroker, UiKit::TUiComponent)
public:
    explicit TQblEditBroker(Rtl::TComponent* owner = nullptr) : UiKit::TUiComponent(owner) {}
    ~TQblEditBroker() override;
    void SetObjectSource(TQblObjectSource* source);
    TQblObjectSource* ObjectSource() const { return FSource; }
    void SetEdit(UiKit::TEdit* edit);
    std::string CursorName;
    std::string PropertyName;
    // The row shown; -1 when none.
    int Row();
    void Display();
    // Writes the edit's text back; a refusal puts the value back and keeps the message.
    void Commit();
    std::string LastError;
    void SourceChanged(TQblObjectSource* sender, int kind, int row, int column, const Rtl::Variant& data) override;
    void SourceFreed(TQblObjectSource* sender) override;

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    TQblObjectSource* FSource = nullptr;
    UiKit::TEdit* FEdit = nullptr;
};

// The style object: numbered colour schemes by name.
class TCUI {
public:
    struct TColorScheme {
        std::string Name;
        std::uint32_t Background, Foreground;
    };
    static int SchemeCount();
    static const TColorScheme& Scheme(int index);
    // -1 when unknown.
    static int IndexOfScheme(const std::string& name);
};

class TCUIGroupBox : public UiKit::TGroupBox {
    TN_CLASS(TCUIGroupBox, UiKit::TGroupBox)
public:
    using UiKit::TGroupBox::TGroupBox;
};

// The splitter with the maximise button.
class TCUISplitter : public UiKit::TSplitter {
    TN_CLASS(TCUISplitter, UiKit::TSplitter)
public:
    using UiKit::TSplitter::TSplitter;
};

enum TFontScheme { fsDefault, fsProportional };

// Colours the controls of the form (or frame) that owns it by one colour scheme.
class TCUIFormColorController : public UiKit::TUiComponent {
    TN_CLASS(TCUIFormColorController, UiKit::TUiComponent)
public:
    explicit TCUIFormColorController(Rtl::TComponent* owner = nullptr) : UiKit::TUiComponent(owner) {}
    bool AutomaticColorScheme = true;
    TFontScheme FontScheme = fsDefault;
    bool ColorForeignControls = true;
    std::string ColorScheme() const { return FScheme; }
    void SetColorScheme(const std::string& name);
    // Colours the owning control and its descendants now.
    void Apply();

private:
    std::string FScheme = "csDefault";
};

// The colour dialog: custom colours set up before it runs.
class TZTColorDialog : public UiKit::TUiComponent {
    TN_CLASS(TZTColorDialog, UiKit::TUiComponent)
public:
    explicit TZTColorDialog(Rtl::TComponent* owner = nullptr) : UiKit::TUiComponent(owner) {}
    std::uint32_t Color = 0xFF000000;
    // Up to 16 custom colours (0xAARRGGBB).
    void SetupColors(const std::vector<std::uint32_t>& colors);
    std::vector<std::uint32_t> CustomColors() const { return FCustom; }
    // Runs the dialog; true when a colour was chosen.
    bool Execute();
    // Made by Execute while it runs, for a test or a caller to answer it.
    std::function<void(QWidget* dialog)> OnDialogShown;

private:
    std::vector<std::uint32_t> FCustom;
};

} // namespace ViewKit
