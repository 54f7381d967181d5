#pragma once
// The sample editor factory: per property type, which property editor frame, property filter frame and grid
// column class the sample editor uses, and the list of sample-editor workflow classes in the order of their
// priority; and the grid column classes that such registrations name (floating-point, enumeration, integer spin
// and colour columns) with the colour column's drop-down editor.

#include "model/intPropertyTypes.h"
#include "model/uZDutils.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/uikit/TreeList.h"
#include "ui/shell/samples/fPropertyEditor.h"
#include "ui/viewkit/ViewKitControls.h"

#include <cstdint>
#include <string>
#include <vector>

class QPainter;
class QWidget;

namespace BaseViews {

// A workflow class: its component class with the class-level questions the factory asks.
struct TWorkflowClassInfo {
    UiKit::TComponentClass Class = nullptr;
    std::int32_t (*Priority)() = nullptr;
    // The workflow's own name; without one the class name.
    std::string (*WorkflowName)() = nullptr;
    std::string Name() const {
        const std::string own = WorkflowName ? WorkflowName() : std::string();
        return !own.empty() ? own : Class ? std::string(Class->ClassName()) : std::string();
    }
};
using TWorkflowClass = const TWorkflowClassInfo*;

template <class T>
TWorkflowClass WorkflowClass() {
    static const TWorkflowClassInfo info{UiKit::ComponentClass<T>(), &T::Priority, &T::WorkflowName};
    return &info;
}

struct IPropertyEditorClassItem : Rtl::IInterface {
    TN_INTERFACE(IPropertyEditorClassItem, "{5C0E7A31-2B64-4D8F-9A1E-6F3B2C8D4E80}");
    virtual UiKit::TComponentClass GetColumnClass() = 0;
    virtual UiKit::TComponentClass GetEditorClass() = 0;
    virtual UiKit::TComponentClass GetFilterClass() = 0;
    virtual Rtl::Intf<BaseModel::IPropertyType> GetPropertyType() = 0;
    virtual void SetColumnClass(UiKit::TComponentClass value) = 0;
    virtual void SetEditorClass(UiKit::TComponentClass value) = 0;
    virtual void SetFilterClass(UiKit::TComponentClass value) = 0;
    virtual void SetPropertyType(BaseModel::IPropertyType* value) = 0;
};

struct IWorkflowsList : Rtl::IInterface {
    TN_INTERFACE(IWorkflowsList, "{5C0E7A31-2B64-4D8F-9A1E-6F3B2C8D4E81}");
    virtual int GetCount() = 0;
    virtual TWorkflowClass GetItems(int index) = 0;
};

struct ISampleEditorFactory : Rtl::IInterface {
    TN_INTERFACE(ISampleEditorFactory, "{5C0E7A31-2B64-4D8F-9A1E-6F3B2C8D4E82}");
    // Rtl::EInvalidCast when the registered editor class is no property editor.
    virtual TPropertyEditor* CreatePropertyEditor(Rtl::TComponent* owner, BaseModel::IPropertyType* type,
                                                  int channel) = 0;
    virtual TPropertyFilter* CreatePropertyFilter(Rtl::TComponent* owner, BaseModel::IPropertyType* type) = 0;
    virtual UiKit::TUiComponent* CreateTableColumn(Rtl::TComponent* owner, BaseModel::IPropertyType* type) = 0;
    virtual bool HasTableColumnClass(BaseModel::IPropertyType* type) = 0;
    virtual bool HasPropertyFilterClass(BaseModel::IPropertyType* type) = 0;
    virtual bool HasPropertyEditorClass(BaseModel::IPropertyType* type) = 0;
    virtual int RegisterPropertyType(BaseModel::IPropertyType* type, UiKit::TComponentClass editorClass,
                                     UiKit::TComponentClass filterClass, UiKit::TComponentClass columnClass) = 0;
    virtual void RegisterWorkflow(TWorkflowClass workflow) = 0;
    virtual void UnregisterPropertyType(BaseModel::IPropertyType* type) = 0;
    virtual void UnregisterWorkflow(TWorkflowClass workflow) = 0;
    virtual Rtl::Intf<IWorkflowsList> GetWorkflows() = 0;
};

// The process-wide factory, made on the first call.
ISampleEditorFactory* SampleEditorFactory();

// ---- Grid columns of the sample table: components that set up a column of the kit's tree list.

class TSampleEditorColumn : public UiKit::TUiComponent {
    TN_CLASS(TSampleEditorColumn, UiKit::TUiComponent)
public:
    using UiKit::TUiComponent::TUiComponent;
    std::string Caption;
    std::string FieldName;
    int Width = 80;
    bool ReadOnly = false;
    // Sets the kit column's editor and look from this column.
    virtual void Setup(UiKit::TTreeListColumn& column);
    // The text shown for a cell value.
    virtual std::string DisplayText(const Rtl::Variant& value) { return Rtl::VarToStr(value); }
};

// Floating-point display, validation and the empty-cell rule, shared by both float columns.
struct TFloatInfo {
    bool AllowNegativeValue = true;
    bool BlankIfZero = false;
    std::string FloatCustomFormat;
    BaseModel::TZdFormatType FloatFormat = static_cast<BaseModel::TZdFormatType>(0);
};

class TZDTreeListFloatColumn : public TSampleEditorColumn {
    TN_CLASS(TZDTreeListFloatColumn, TSampleEditorColumn)
public:
    using TSampleEditorColumn::TSampleEditorColumn;
    TFloatInfo FloatInfo;
    void Setup(UiKit::TTreeListColumn& column) override;
    std::string DisplayText(const Rtl::Variant& value) override;
    // The base check, then a negative double is refused unless negatives are allowed.
    void ValidateValue(const Rtl::Variant& value, bool& accept);
    // The value the editor's text gives; an emptied text makes the cell text "0" and the value the integer 0.
    Rtl::Variant EditorValue(const std::string& editorText, std::string& cellText);
};

class TZDTreeListFloatSpinColumn : public TZDTreeListFloatColumn {
    TN_CLASS(TZDTreeListFloatSpinColumn, TZDTreeListFloatColumn)
public:
    using TZDTreeListFloatColumn::TZDTreeListFloatColumn;
};

class TEnumColumn : public TSampleEditorColumn, public IPropertyTypeAware {
    TN_CLASS(TEnumColumn, TSampleEditorColumn, IPropertyTypeAware)
    TN_FORWARD_IINTERFACE(TSampleEditorColumn)
public:
    explicit TEnumColumn(Rtl::TComponent* owner = nullptr) : TSampleEditorColumn(owner) {}
    Rtl::Intf<BaseModel::IPropertyType> GetPropertyType() override { return FType; }
    // Raises for a type that is not an enumeration (the type stays bound, with no items).
    void SetPropertyType(BaseModel::IPropertyType* type) override;
    std::vector<std::string> Items;
    // The pick column's number of drop-down rows: every description.
    int DropDownRows = 0;
    // The pick column sorts nothing and closes its list on a pick.
    bool ImmediateDropDown = true;
    void Setup(UiKit::TTreeListColumn& column) override;

private:
    Rtl::Intf<BaseModel::IPropertyType> FType;
};

// A pick editor that closes the grid's cell editor as soon as its list closes.
namespace TAutoClosePickEditor {
QWidget* Create(QWidget* parent, const std::vector<std::string>& items);
// Picks the item as a person does (closing the list).
void Pick(QWidget* editor, int index);
} // namespace TAutoClosePickEditor

class TIntegerPropertySpinColumn : public TSampleEditorColumn, public IPropertyTypeAware {
    TN_CLASS(TIntegerPropertySpinColumn, TSampleEditorColumn, IPropertyTypeAware)
    TN_FORWARD_IINTERFACE(TSampleEditorColumn)
public:
    explicit TIntegerPropertySpinColumn(Rtl::TComponent* owner = nullptr) : TSampleEditorColumn(owner) {}
    Rtl::Intf<BaseModel::IPropertyType> GetPropertyType() override { return FType; }
    void SetPropertyType(BaseModel::IPropertyType* type) override;
    int MinValue = 0, MaxValue = 0;
    // The spin base's one-byte setting cleared after construction (the value type: integer, not float).
    std::uint8_t ValueType = 0;
    void Setup(UiKit::TTreeListColumn& column) override;

private:
    Rtl::Intf<BaseModel::IPropertyType> FType;
};

class TdxColorColumn : public TSampleEditorColumn {
    TN_CLASS(TdxColorColumn, TSampleEditorColumn)
public:
    explicit TdxColorColumn(Rtl::TComponent* owner = nullptr);
    void Setup(UiKit::TTreeListColumn& column) override;
    // The colour a cell value stands for: a colour name or number as text, else an integer; false when the cell
    // shows only its background (an empty text, or a text that is neither a colour name nor a number).
    static bool ValueToColor(const Rtl::Variant& value, std::uint32_t& color);
    // The centred square swatch inside a cell rectangle.
    static UiKit::TRect SwatchRect(const UiKit::TRect& cell);
    // Draws a cell: the background over the whole cell, then the swatch of the value's colour when it has one.
    static void PaintCell(QPainter* painter, const UiKit::TRect& cell, const Rtl::Variant& value,
                          std::uint32_t background);
};

class TdxColorPopup;

// The representative of the floating-point cell editor: brokers read and write its value as a number.
class TZDInPlaceFloatEditRep : public ViewKit::TQblTextEditRep {
public:
    using ViewKit::TQblTextEditRep::TQblTextEditRep;
    static constexpr const char* RepName = "TZDInPlaceFloatEditRep";
    // The float editor and its descendants, reported as the float editor; else as for text edits.
    static bool Represents(const Rtl::TClassInfo& cls, const Rtl::TClassInfo** represented);
    // The editor's value as a double.
    Rtl::Variant GetData() override;

protected:
    // A number sets the editor's value; anything else is taken as text.
    void SetDataPrim(const Rtl::Variant& value) override;
};

// The drop-down editor of a colour cell.
class TdxInplaceTreeListColorEdit : public UiKit::TControl {
    TN_CLASS(TdxInplaceTreeListColorEdit, UiKit::TControl)
public:
    explicit TdxInplaceTreeListColorEdit(Rtl::TComponent* owner = nullptr);
    ~TdxInplaceTreeListColorEdit() override;
    std::uint32_t Color() const { return FColor; }
    void SetColor(std::uint32_t color);
    std::string ColorText() const { return FText; }
    // Whether the cell may be changed.
    bool CanModify = true;
    void DropDown();
    void CloseUp();
    bool DroppedDown() const { return FDropped; }
    TdxColorPopup* Popup() const { return FPopup; }
    void MouseClick();

protected:
    QWidget* CreateWidget() override;

private:
    std::uint32_t FColor = 0;
    std::string FText;
    bool FDropped = false;
    TdxColorPopup* FPopup = nullptr;
};

// The 300 x 300 pop-up holding the colour grid; a click in the grid sets the editor's colour.
class TdxColorPopup : public UiKit::TWinControl {
    TN_CLASS(TdxColorPopup, UiKit::TWinControl)
public:
    explicit TdxColorPopup(Rtl::TComponent* owner = nullptr) : UiKit::TWinControl(owner) {}
    TdxInplaceTreeListColorEdit* Editor = nullptr;
    // The colours of the grid, row by row.
    static const std::vector<std::uint32_t>& GridColors();
    // Clicks the grid cell of that colour index as a person does.
    void ClickGrid(int index);
    int CreatedWindows() const { return FCreated; }
    void Recreate();

protected:
    QWidget* CreateWidget() override;

private:
    int FCreated = 0;
};

} // namespace BaseViews
