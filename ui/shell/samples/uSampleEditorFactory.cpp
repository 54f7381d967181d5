/*
 * Keeps a registry from property types to the component classes that edit, filter and show them,
 * and builds those components on request. Registration fills the entries; the creation methods
 * look an entry up by type, instantiate its class, and hand the type to components that ask for
 * it. A column made this way then copies its settings into a kit column through Setup, so its type
 * and options must be set before that call. The rest supplies the column classes, their cell
 * editors, and a colour editor whose pop-up grid writes back to it through SetColor. One shared
 * factory serves all callers, and a static registrar enters the built-in classes when the library
 * loads.
 */
#include "ui/shell/samples/uSampleEditorFactory.h"

#include "model/intDUDuvModel.h"
#include "model/samples/impSampleProperties.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "ui/shell/ZDdxFloatEdit.h"

#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace BaseViews {

using BaseModel::IPropertyType;
using Rtl::Intf;

namespace {

// One registry entry: a property type with its three component classes. It is a plain record; the
// factory decides what a missing class means.
class TPropertyEditorClassItem : public Rtl::TInterfacedObject, public IPropertyEditorClassItem {
    TN_CLASS(TPropertyEditorClassItem, Rtl::TInterfacedObject, IPropertyEditorClassItem)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    UiKit::TComponentClass GetColumnClass() override { return FColumn; }
    UiKit::TComponentClass GetEditorClass() override { return FEditor; }
    UiKit::TComponentClass GetFilterClass() override { return FFilter; }
    Intf<IPropertyType> GetPropertyType() override { return FType; }
    void SetColumnClass(UiKit::TComponentClass value) override { FColumn = value; }
    void SetEditorClass(UiKit::TComponentClass value) override { FEditor = value; }
    void SetFilterClass(UiKit::TComponentClass value) override { FFilter = value; }
    void SetPropertyType(IPropertyType* value) override { FType = value; }

private:
    Intf<IPropertyType> FType;
    // Null means nothing was registered for that role. The factory then falls back to a base class
    // for editors and filters, but creates no column at all.
    UiKit::TComponentClass FEditor = nullptr, FFilter = nullptr, FColumn = nullptr;
};

// The live workflow list. GetWorkflows hands out this same object rather than a copy, so a caller
// that keeps it sees later registrations, and indexes it holds may shift.
class TWorkflowList : public Rtl::TInterfacedObject, public IWorkflowsList {
    TN_CLASS(TWorkflowList, Rtl::TInterfacedObject, IWorkflowsList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    int GetCount() override { return static_cast<int>(Items.size()); }
    // The bounds-checked at() throws std::out_of_range for a bad index. A negative index becomes a
    // huge unsigned value in the cast and is caught the same way.
    TWorkflowClass GetItems(int index) override { return Items.at(static_cast<std::size_t>(index)); }
    // Public so that the factory can edit it directly. RegisterWorkflow keeps it sorted by
    // ascending priority, so new entries should go through there.
    std::vector<TWorkflowClass> Items;
};

class TSampleEditorFactory : public Rtl::TInterfacedObject, public ISampleEditorFactory {
    TN_CLASS(TSampleEditorFactory, Rtl::TInterfacedObject, ISampleEditorFactory)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TSampleEditorFactory() : FWorkflows(Rtl::New<TWorkflowList>()) {}

    TPropertyEditor* CreatePropertyEditor(Rtl::TComponent* owner, IPropertyType* type, int channel) override {
        Intf<IPropertyEditorClassItem> item = Find(type);
        // A type without an entry, or with an entry lacking an editor class, still gets the plain
        // TPropertyEditor. HasPropertyEditorClass returns false for such a type, although creation
        // succeeds.
        UiKit::TComponentClass cls = item && item->GetEditorClass() ? item->GetEditorClass()
                                                                    : UiKit::ComponentClass<TPropertyEditor>();
        UiKit::TUiComponent* made = Create(cls, owner, type);
        // Registration accepts any component class, so the kind is checked only here, once an
        // instance exists. A component of the wrong kind is deleted before the throw so that it
        // does not stay behind with the owner.
        auto* editor = dynamic_cast<TPropertyEditor*>(made);
        if (!editor) {
            delete made;
            throw Rtl::EInvalidCast("Invalid class typecast");
        }
        // The channel comes last: Create has already given the editor its property type if it is
        // type-aware.
        editor->SetChannel(channel);
        return editor;
    }
    TPropertyFilter* CreatePropertyFilter(Rtl::TComponent* owner, IPropertyType* type) override {
        Intf<IPropertyEditorClassItem> item = Find(type);
        UiKit::TComponentClass cls = item && item->GetFilterClass() ? item->GetFilterClass()
                                                                    : UiKit::ComponentClass<TPropertyFilter>();
        UiKit::TUiComponent* made = Create(cls, owner, type);
        auto* filter = dynamic_cast<TPropertyFilter*>(made);
        if (!filter) {
            delete made;
            throw Rtl::EInvalidCast("Invalid class typecast");
        }
        return filter;
    }
    UiKit::TUiComponent* CreateTableColumn(Rtl::TComponent* owner, IPropertyType* type) override {
        Intf<IPropertyEditorClassItem> item = Find(type);
        // Columns have no base class to fall back on, so callers must be ready for null.
        // HasTableColumnClass makes the same test without creating anything.
        if (!item || !item->GetColumnClass()) return nullptr;
        return Create(item->GetColumnClass(), owner, type);
    }
    bool HasTableColumnClass(IPropertyType* type) override {
        Intf<IPropertyEditorClassItem> item = Find(type);
        return item && item->GetColumnClass();
    }
    bool HasPropertyFilterClass(IPropertyType* type) override {
        Intf<IPropertyEditorClassItem> item = Find(type);
        return item && item->GetFilterClass();
    }
    bool HasPropertyEditorClass(IPropertyType* type) override {
        Intf<IPropertyEditorClassItem> item = Find(type);
        return item && item->GetEditorClass();
    }
    // Adds an entry for the type or overwrites the one it already has, and returns its position.
    // The position is not a lasting handle: after the entry at 0 is unregistered, the one at 1
    // moves to 0.
    int RegisterPropertyType(IPropertyType* type, UiKit::TComponentClass editorClass,
                             UiKit::TComponentClass filterClass, UiKit::TComponentClass columnClass) override {
        // A null class is allowed and means that the role is left without a class, so only the
        // others are entered in the component registry.
        for (UiKit::TComponentClass c : {editorClass, filterClass, columnClass})
            if (c) UiKit::RegisterComponentClass(c);
        int index = IndexOf(type);
        if (index < 0) {
            Intf<IPropertyEditorClassItem> item(Rtl::New<TPropertyEditorClassItem>());
            item->SetPropertyType(type);
            FEntries.push_back(item);
            index = static_cast<int>(FEntries.size()) - 1;
        }
        // The reference is taken after the possible push_back, which could have moved the vector's
        // storage and left an earlier reference dangling.
        Intf<IPropertyEditorClassItem>& item = FEntries[static_cast<std::size_t>(index)];
        // All three classes are replaced, nulls included. Registering a type again with only an
        // editor class therefore drops its earlier filter and column classes.
        item->SetEditorClass(editorClass);
        item->SetFilterClass(filterClass);
        item->SetColumnClass(columnClass);
        return index;
    }
    void RegisterWorkflow(TWorkflowClass workflow) override {
        auto& items = FWorkflows->Items;
        // Duplicates are recognised by address. WorkflowClass<T>() returns the same static record
        // on each call, so registering a class twice through it has no effect.
        if (!workflow || std::find(items.begin(), items.end(), workflow) != items.end()) return;
        // A workflow without a Priority function gets the largest 32-bit integer, which sorts it
        // to the end.
        const std::int32_t priority = workflow->Priority ? workflow->Priority() : 2147483647;
        // Finds the first entry whose priority is not lower than the new one, so among equals the
        // latest registration comes first. With priorities 10 and 20 in the list, another 20 goes
        // in at index 1, ahead of the older 20.
        auto at = std::find_if(items.begin(), items.end(), [&](TWorkflowClass c) {
            return (c->Priority ? c->Priority() : 2147483647) >= priority;
        });
        items.insert(at, workflow);
    }
    void UnregisterPropertyType(IPropertyType* type) override {
        if (!type) return;
        const int index = IndexOf(type);
        if (index < 0) return;
        Intf<IPropertyEditorClassItem> item = FEntries[static_cast<std::size_t>(index)];
        for (UiKit::TComponentClass c : {item->GetEditorClass(), item->GetFilterClass(), item->GetColumnClass()})
            if (c) UiKit::UnregisterComponentClass(c);
        FEntries.erase(FEntries.begin() + index);
    }
    void UnregisterWorkflow(TWorkflowClass workflow) override {
        auto& items = FWorkflows->Items;
        // Removing a workflow that is not in the list changes nothing, and the order of the others
        // is kept.
        items.erase(std::remove(items.begin(), items.end(), workflow), items.end());
    }
    Intf<IWorkflowsList> GetWorkflows() override { return Intf<IWorkflowsList>(FWorkflows.get()); }

private:
    // Finds an entry by identity or, failing that, by name, so two different objects describing
    // the same named type share one entry. The name test needs both pointers, so a null type can
    // match only an entry whose type is null. Returns -1 when nothing matches.
    int IndexOf(IPropertyType* type) {
        for (std::size_t i = 0; i < FEntries.size(); ++i) {
            Intf<IPropertyType> t = FEntries[i]->GetPropertyType();
            if (t.get() == type) return static_cast<int>(i);
            if (t && type && t->GetName() == type->GetName()) return static_cast<int>(i);
        }
        return -1;
    }
    Intf<IPropertyEditorClassItem> Find(IPropertyType* type) {
        const int index = IndexOf(type);
        return index < 0 ? nullptr : FEntries[static_cast<std::size_t>(index)];
    }
    // Common path for editors, filters and columns: instantiate, name, then bind the type. Binding
    // runs the component's own SetPropertyType, which can throw, as TEnumColumn does for a type
    // that is no enumeration.
    UiKit::TUiComponent* Create(UiKit::TComponentClass cls, Rtl::TComponent* owner, IPropertyType* type) {
        UiKit::TUiComponent* c = cls->Create(owner);
        // The counter is shared by all classes, which keeps the names distinct within this
        // factory. A first TEnumColumn is named TEnumColumn1, and a TdxColorColumn made next is
        // TdxColorColumn2.
        c->SetName(std::string(cls->ClassName()) + std::to_string(FNameCounter++));
        if (Intf<IPropertyTypeAware> aware = Rtl::Supports<IPropertyTypeAware>(static_cast<Rtl::IInterface*>(c)))
            aware->SetPropertyType(type);
        return c;
    }
    // In order of registration; RegisterPropertyType returns positions in this vector.
    std::vector<Intf<IPropertyEditorClassItem>> FEntries;
    Intf<TWorkflowList> FWorkflows;
    int FNameCounter = 1;
};

struct TFactoryHolder {
    Intf<ISampleEditorFactory> Factory;
};
// A function-local static is built on first use, so the holder is ready even when another file's
// static initialiser is the first to ask for the factory.
TFactoryHolder& Holder() {
    static TFactoryHolder holder;
    return holder;
}

// The colour and the two float columns are found by name once the library is loaded.
struct TColumnRegistrar {
    // TEnumColumn and TIntegerPropertySpinColumn are not entered here; RegisterPropertyType enters
    // them when a registration names them.
    TColumnRegistrar() {
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TdxColorColumn>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TZDTreeListFloatColumn>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TZDTreeListFloatSpinColumn>());
        UiKit::RegisterComponentClass(UiKit::ComponentClass<TZDInPlaceFloatEdit>());
        ViewKit::ComponentRepFactory().Register(ViewKit::RepClass<TZDInPlaceFloatEditRep>());
    }
    ~TColumnRegistrar() {
        // These calls mirror the constructor's, so a class added there needs its counterpart here.
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TdxColorColumn>());
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TZDTreeListFloatColumn>());
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TZDTreeListFloatSpinColumn>());
        UiKit::UnregisterComponentClass(UiKit::ComponentClass<TZDInPlaceFloatEdit>());
        ViewKit::ComponentRepFactory().Unregister(ViewKit::RepClass<TZDInPlaceFloatEditRep>());
        Holder().Factory = nullptr;
    }
} ColumnRegistrar;

} // namespace

ISampleEditorFactory* SampleEditorFactory() {
    if (!Holder().Factory)
        Holder().Factory = Intf<ISampleEditorFactory>(static_cast<ISampleEditorFactory*>(Rtl::New<TSampleEditorFactory>()));
    // The holder keeps the reference that owns the factory; the caller gets a borrowed pointer and
    // must not release it.
    return Holder().Factory.get();
}

// ---- Columns

void TSampleEditorColumn::Setup(UiKit::TTreeListColumn& column) {
    // An empty caption or field name means "not set" and leaves what the kit column already has.
    if (!Caption.empty()) column.Caption = Caption;
    if (!FieldName.empty()) column.FieldName = FieldName;
    column.Width = Width;
    // Combined with OR, so this can make a column read-only but never makes a read-only one
    // editable.
    column.ReadOnly = column.ReadOnly || ReadOnly;
}

void TZDTreeListFloatColumn::Setup(UiKit::TTreeListColumn& column) {
    TSampleEditorColumn::Setup(column);
    column.Editor = UiKit::ekCustom;
    // The flag is copied into the lambda, so the editor factory does not depend on this component
    // staying alive. A later change to FloatInfo reaches the cell editors only after another
    // Setup.
    const bool allowNegative = FloatInfo.AllowNegativeValue;
    column.EditorFactory = [allowNegative](QWidget* parent) {
        return TZDInPlaceFloatEdit::CreateCellEditor(parent, allowNegative);
    };
}

std::string TZDTreeListFloatColumn::DisplayText(const Rtl::Variant& value) {
    return Rtl::VarToStr(ZDdxFloatEdit::FormatVariantFloatValue(value, FloatInfo.BlankIfZero, FloatInfo.FloatFormat,
                                                                FloatInfo.FloatCustomFormat));
}

void TZDTreeListFloatColumn::ValidateValue(const Rtl::Variant& value, bool& accept) {
    // A refusal made earlier stands: this method can turn accept to false but never back to true.
    // With negatives disallowed, -0.5 is refused and 0 passes.
    if (!accept) return;
    if (value.VarType() == Rtl::varDouble && value.AsDouble() < 0 && !FloatInfo.AllowNegativeValue)
        accept = false;
}

Rtl::Variant TZDTreeListFloatColumn::EditorValue(const std::string& editorText, std::string& cellText) {
    if (editorText.empty()) {
        cellText = "0";
        return Rtl::Variant(0);
    }
    cellText = editorText;
    double v = 0;
    // Text that does not read as a number in the user's locale is returned unchanged as a string,
    // so the input is not silently replaced by a number.
    if (ZDdxFloatEdit::LocaleTextToFloat(editorText, v)) return Rtl::Variant(v);
    return Rtl::Variant(editorText);
}

void TEnumColumn::SetPropertyType(IPropertyType* type) {
    // Binding the same object again is a no-op, so descriptions that have changed since are not
    // read again.
    if (type == FType.get()) return;
    FType = type;
    // Cleared before the checks, so neither a null type nor the exception below leaves the
    // previous type's items in the list.
    Items.clear();
    DropDownRows = 0;
    if (!type) return;
    Intf<BaseModel::IEnumPropertyType> e = Rtl::Supports<BaseModel::IEnumPropertyType>(type);
    if (!e) {
        // Used only in the message; it stays empty when the type gives no object class.
        std::string className;
        if (Intf<BaseStore::IEMRoot> root = Rtl::Supports<BaseStore::IEMRoot>(type))
            if (Intf<BaseRuntime::IObjectClass> oc = root->GetObjectClass()) className = oc->GetName();
        throw BaseModel::EEMException("Property type \"" + type->GetName() + "\" (implemented by " + className +
                                          ") does not support the IEnumPropertyType but should.",
                                      1000, BaseRuntime::NelkoES_Warning);
    }
    Rtl::TOwned<Rtl::TStringList> list(Rtl::NewOwned<Rtl::TStringList>());
    e->DescriptionsToStrings(list.get());
    // The order of the descriptions is kept, so a position in the drop-down is also the position
    // of the description.
    for (int i = 0; i < list->Count(); ++i) Items.push_back(list->Strings(i));
    DropDownRows = static_cast<int>(Items.size());
}

void TEnumColumn::Setup(UiKit::TTreeListColumn& column) {
    TSampleEditorColumn::Setup(column);
    column.PickItems = Items;
    column.Editor = UiKit::ekCustom;
    // The editor factory owns a copy of the list as it is now. SetPropertyType must therefore run
    // before Setup, as it does for columns made by the sample editor factory.
    std::vector<std::string> items = Items;
    column.EditorFactory = [items](QWidget* parent) { return TAutoClosePickEditor::Create(parent, items); };
}

namespace TAutoClosePickEditor {

QWidget* Create(QWidget* parent, const std::vector<std::string>& items) {
    auto* box = new QComboBox(parent);
    for (const auto& s : items) box->addItem(QString::fromStdString(s));
    // Makes room for the whole list without scrolling, and keeps the limit at 1 when there are no
    // items.
    box->setMaxVisibleItems(std::max(1, static_cast<int>(items.size())));
    // A pick ends the cell's editing at once: the grid's editor loses the focus and commits.
    QObject::connect(box, qOverload<int>(&QComboBox::activated), box, [box](int) {
        box->hidePopup();
        // The box sits on a plain Qt widget, so the kit control behind its parent is looked up
        // first. If that is not a tree list, the pick only closes the list and nothing is posted.
        if (UiKit::TControl* owner = UiKit::TControl::FromWidget(box->parentWidget())) {
            if (auto* tree = dynamic_cast<UiKit::TTreeList*>(owner)) tree->PostEditor();
        }
    });
    return box;
}

void Pick(QWidget* editor, int index) {
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box) return;
    // Changing the index in code does not emit activated, so the signal is emitted by hand to run
    // the handler connected in Create. The index is set first so that the handler posts the new
    // item.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace TAutoClosePickEditor

void TIntegerPropertySpinColumn::SetPropertyType(IPropertyType* type) {
    if (type == FType.get()) return;
    FType = type;
    // The limits change only when the type offers the integer interface. Otherwise the column
    // keeps the ones it had, which are 0 and 0 on a new column.
    if (Intf<BaseModel::IIntegerPropertyType> i = type ? Rtl::Supports<BaseModel::IIntegerPropertyType>(type) : nullptr) {
        MinValue = i->GetMinValue();
        MaxValue = i->GetMaxValue();
    }
}

void TIntegerPropertySpinColumn::Setup(UiKit::TTreeListColumn& column) {
    TSampleEditorColumn::Setup(column);
    column.Editor = UiKit::ekSpin;
    // The limits are copied by value, so the type has to be bound before Setup for its range to
    // reach the spin editor.
    column.SpinMin = MinValue;
    column.SpinMax = MaxValue;
}

TdxColorColumn::TdxColorColumn(Rtl::TComponent* owner) : TSampleEditorColumn(owner) {
    Caption = "Color";
    Width = 45;
}

void TdxColorColumn::Setup(UiKit::TTreeListColumn& column) {
    TSampleEditorColumn::Setup(column);
    // Unlike the base, this passes on an empty caption too, so clearing Caption gives a column
    // without a heading.
    column.Caption = Caption;
    column.Width = Width;
    column.CustomPaint = true;
}

// On false, color is left untouched, so callers must test the result before using it.
bool TdxColorColumn::ValueToColor(const Rtl::Variant& value, std::uint32_t& color) {
    if (value.IsString()) {
        const std::string text = Rtl::VarToStr(value);
        if (text.empty()) return false;
        std::int32_t c = 0;
        if (!BaseModel::impSampleProperties::StringToColor(text, c)) return false;
        color = static_cast<std::uint32_t>(c);
        return true;
    }
    if (value.IsEmpty() || value.IsNull()) return false;
    // The cast keeps the bit pattern: the integer 255 becomes 0x000000FF, which PaintCell draws as
    // pure red.
    color = static_cast<std::uint32_t>(value.AsInteger());
    return true;
}

// Leaves 2 pixels free above and below, then trims the sides equally. A cell of 45 x 20 gives
// height 16, inset (45 - 16) / 2 = 14 and width 45 - 28 = 17; an odd difference leaves the swatch
// one pixel wider than high.
UiKit::TRect TdxColorColumn::SwatchRect(const UiKit::TRect& cell) {
    UiKit::TRect r = cell;
    r.Top += 2;
    r.Height -= 4;
    const int inset = (r.Width - r.Height) / 2;
    r.Left += inset;
    r.Width -= 2 * inset;
    return r;
}

void TdxColorColumn::PaintCell(QPainter* painter, const UiKit::TRect& cell, const Rtl::Variant& value,
                               std::uint32_t background) {
    // The background has a different layout from the value: fromRgba reads 0xAARRGGBB with alpha
    // in the top byte. A background whose top byte is 0 is fully transparent and paints nothing.
    painter->fillRect(QRect(cell.Left, cell.Top, cell.Width, cell.Height), QColor::fromRgba(background));
    std::uint32_t color = 0;
    if (!ValueToColor(value, color)) return;
    const UiKit::TRect r = SwatchRect(cell);
    // The model's colours are 0x00BBGGRR.
    painter->fillRect(QRect(r.Left, r.Top, r.Width, r.Height),
                      QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                             static_cast<int>((color >> 16) & 0xFF)));
}

// ---- The float editor's representative

bool TZDInPlaceFloatEditRep::Represents(const Rtl::TClassInfo& cls, const Rtl::TClassInfo** represented) {
    // Tested before the base class so that float editors always get this answer. The out parameter
    // is optional and may be null.
    if (cls.InheritsFrom(TZDInPlaceFloatEdit::StaticClass())) {
        if (represented) *represented = &TZDInPlaceFloatEdit::StaticClass();
        return true;
    }
    return ViewKit::TQblTextEditRep::Represents(cls, represented);
}

Rtl::Variant TZDInPlaceFloatEditRep::GetData() {
    // Falls back to the text behaviour when the represented control is not a float editor, or when
    // there is none.
    if (auto* edit = dynamic_cast<TZDInPlaceFloatEdit*>(Control())) return Rtl::Variant(edit->Value());
    return ViewKit::TQblTextEditRep::GetData();
}

void TZDInPlaceFloatEditRep::SetDataPrim(const Rtl::Variant& value) {
    auto* edit = dynamic_cast<TZDInPlaceFloatEdit*>(Control());
    if (edit && value.IsNumeric())
        edit->SetValue(value.AsDouble());
    else
        ViewKit::TQblTextEditRep::SetDataPrim(value);
}

// ---- Colour editor and pop-up

TdxInplaceTreeListColorEdit::TdxInplaceTreeListColorEdit(Rtl::TComponent* owner) : UiKit::TControl(owner) {}

// The pop-up is not deleted here; DropDown creates it with this control as its owner.
TdxInplaceTreeListColorEdit::~TdxInplaceTreeListColorEdit() = default;

QWidget* TdxInplaceTreeListColorEdit::CreateWidget() { return new QWidget(); }

void TdxInplaceTreeListColorEdit::SetColor(std::uint32_t color) {
    // A read-only cell ignores the call without any error, so callers can compare Color()
    // afterwards to see whether it took effect.
    if (color == FColor || !CanModify) return;
    FColor = color;
    // The text is derived from the colour here and nowhere else, which keeps Color() and
    // ColorText() in step.
    FText = BaseModel::impSampleProperties::ColorToString(static_cast<std::int32_t>(color));
}

void TdxInplaceTreeListColorEdit::DropDown() {
    if (FDropped || !CanModify) return;
    // The pop-up is made on the first drop-down and reused afterwards. Its Editor link must be
    // set, since ClickGrid does nothing without it.
    if (!FPopup) {
        FPopup = Rtl::New<TdxColorPopup>(this);
        FPopup->Editor = this;
    } else {
        FPopup->Recreate();
    }
    QWidget* w = FPopup->Widget();
    // The pop-up's widget has no Qt parent, so it does not inherit the cell's font.
    w->setFont(Widget()->font());
    // A top-level window is placed in screen coordinates, so the editor's bottom-left corner is
    // mapped to the screen to open the pop-up right below the cell.
    w->move(Widget()->mapToGlobal(QPoint(0, Widget()->height())));
    w->show();
    FDropped = true;
}

void TdxInplaceTreeListColorEdit::CloseUp() {
    // The widget is only hidden, so the next DropDown can show the same one again.
    if (FPopup) FPopup->Widget()->hide();
    FDropped = false;
}

void TdxInplaceTreeListColorEdit::MouseClick() {
    if (!FPopup || !FPopup->Widget()->isVisible()) DropDown();
}

// Builds 6 x 6 x 6 = 216 colours once, on the first call, with channel steps of 51 from 0 to 255.
// Blue varies fastest, so the index is 36r + 6g + b: index 41 is r = 1, g = 0, b = 5, giving
// 0x00FF0033 with red in the low byte.
const std::vector<std::uint32_t>& TdxColorPopup::GridColors() {
    static const std::vector<std::uint32_t> colors = [] {
        std::vector<std::uint32_t> c;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    c.push_back(static_cast<std::uint32_t>((b * 51) << 16 | (g * 51) << 8 | (r * 51)));
        return c;
    }();
    return colors;
}

QWidget* TdxColorPopup::CreateWidget() {
    ++FCreated;
    // Without a parent and with the Popup flag this is a window of its own, so it can extend
    // beyond the grid and closes on a click outside.
    auto* w = new QWidget(nullptr, Qt::Popup);
    w->setFixedSize(300, 300);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    w->setPalette(pal);
    w->setFocusPolicy(Qt::TabFocus);
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    const auto& colors = GridColors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        auto* cell = new QPushButton(w);
        cell->setFlat(true);
        const std::uint32_t c = colors[i];
        cell->setStyleSheet(QString("background-color: rgb(%1,%2,%3); border: none;")
                                .arg(c & 0xFF)
                                .arg((c >> 8) & 0xFF)
                                .arg((c >> 16) & 0xFF));
        cell->setObjectName(QString("colorCell%1").arg(i));
        const int index = static_cast<int>(i);
        // The widget is the connection's context, so the connection ends with it. The lambda holds
        // a raw pointer to this pop-up object, which must outlive the widget.
        QObject::connect(cell, &QPushButton::clicked, w, [this, index] { ClickGrid(index); });
        // Twelve cells to a row make 18 rows for the 216 colours; index 41 lands in row 3, column
        // 5.
        grid->addWidget(cell, index / 12, index % 12);
    }
    return w;
}

void TdxColorPopup::Recreate() {}

void TdxColorPopup::ClickGrid(int index) {
    const auto& colors = GridColors();
    // An index outside 0 to 215, or a pop-up not yet linked to an editor, is ignored. SetColor
    // applies its own check on CanModify after that.
    if (index < 0 || index >= static_cast<int>(colors.size()) || !Editor) return;
    Editor->SetColor(colors[static_cast<std::size_t>(index)]);
}

} // namespace BaseViews
