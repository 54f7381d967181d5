/*
 * Lays an object's properties out as rows of a two-column tree and writes edited text back through
 * the run-time property information. A rebuild drops the whole tree and the row list, then walks
 * the property table, going down into nested persistent objects, and makes a TRow, a tree item
 * and, where the row can be edited, an embedded editor. Editor signals carry a row's index, so the
 * order of FRows has to stay as built until the next rebuild. An edit runs from the signal through
 * EditedByUser and SetRowText to TRow::Take, after which the rows are read again and OnChange
 * fires.
 */
#include "platform/ui/uikit/PropertyGrid.h"

#include "platform/rtl/Forms.h"
#include "platform/rtl/SysUtils.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include <map>
#include <mutex>

namespace UiKit {

namespace {

// Guards the map behind Editors(), which takes no lock itself: whoever calls it must hold this
// one.
std::mutex gEditorsLock;
std::map<std::string, TPropertyGridEditor, std::less<>>& Editors() {
    // Built on first use, so an editor can be registered from another unit's static initializer,
    // whatever the order in which units are initialized.
    static std::map<std::string, TPropertyGridEditor, std::less<>> editors;
    return editors;
}

// Copies the editor out while the lock is held. Its callbacks then run without the lock, so they
// may register or unregister editors without a deadlock. When nothing is found, the caller's
// editor is left as it was.
bool FindEditor(const Rtl::TPropInfo& prop, TPropertyGridEditor& editor) {
    if (!prop.PropType) return false;
    std::lock_guard<std::mutex> g(gEditorsLock);
    const auto it = Editors().find(prop.PropType->Name);
    if (it == Editors().end()) return false;
    editor = it->second;
    return true;
}

// A property without type information counts as tkUnknown, which the switches below treat as a
// blank, uneditable value.
Rtl::TTypeKind KindOf(const Rtl::TPropInfo& prop) { return prop.PropType ? prop.PropType->Kind : Rtl::tkUnknown; }

bool IsText(Rtl::TTypeKind kind) {
    return kind == Rtl::tkString || kind == Rtl::tkLString || kind == Rtl::tkWString;
}

// The persistent object a class property holds, or null.
Rtl::TPersistent* NestedObject(Rtl::TObject* instance, const Rtl::TPropInfo& prop) {
    if (KindOf(prop) != Rtl::tkClass || !prop.Getter) return nullptr;
    // The cast also gives null for an empty property and for an object that is not persistent, so
    // neither gets rows below it.
    return dynamic_cast<Rtl::TPersistent*>(Rtl::GetObjectProp(instance, &prop));
}

} // namespace

// Rows already built hold their own copy of the old editor; a grid picks up the new one at its
// next rebuild.
void RegisterPropertyGridEditor(const std::string& typeName, TPropertyGridEditor editor) {
    std::lock_guard<std::mutex> g(gEditorsLock);
    Editors()[typeName] = std::move(editor);
}

void UnregisterPropertyGridEditor(const std::string& typeName) {
    std::lock_guard<std::mutex> g(gEditorsLock);
    Editors().erase(typeName);
}

// One shown property. Instance is the object that directly holds it, so for a nested row it is the
// nested object; it and Prop are borrowed and must live until the next rebuild. At most one of
// Edit, Pick and DialogText is set, and when all are null the value is the item's own cell text.
struct TPropertyGrid::TRow {
    TPropertyGrid* Grid = nullptr;
    Rtl::TObject* Instance = nullptr;
    const Rtl::TPropInfo* Prop = nullptr;
    int Level = 0;
    std::string Path;
    TPropertyGridEditor Custom;
    bool HasCustom = false;
    QTreeWidgetItem* Item = nullptr;
    QLineEdit* Edit = nullptr;
    QComboBox* Pick = nullptr;
    QLabel* DialogText = nullptr;

    bool Nested() const { return NestedObject(Instance, *Prop) != nullptr; }
    // A copy of the grid's flag from the time the row was built; SetReadOnly rebuilds, which keeps
    // the two in step.
    bool GridReadOnly = false;
    bool Event() const { return KindOf(*Prop) == Rtl::tkMethod; }
    // The tests go from the strongest rule down: the grid's flag, then events, then a registered
    // editor, then the kind. A registered editor with SetText can therefore make a kind editable
    // that the list at the end leaves out.
    bool ReadOnly() const {
        if (GridReadOnly) return true;
        if (Event()) return !Grid->OnSetEventText;
        if (HasCustom) return !Custom.SetText || Prop->IsReadOnly();
        const Rtl::TTypeKind k = KindOf(*Prop);
        return Prop->IsReadOnly() || !Prop->Getter || Nested() ||
               !(k == Rtl::tkInteger || k == Rtl::tkInt64 || k == Rtl::tkEnumeration || k == Rtl::tkFloat ||
                 k == Rtl::tkSet || IsText(k));
    }
    std::string Text() const {
        if (Event()) return Grid->OnGetEventText ? Grid->OnGetEventText(Instance, Prop->Name) : std::string();
        // An editor without GetText falls through to the plain text of the property's kind.
        if (HasCustom && Custom.GetText) return Custom.GetText(Instance, *Prop);
        if (!Prop->Getter) return {};
        switch (KindOf(*Prop)) {
        case Rtl::tkInteger: return Rtl::IntToStr(Rtl::GetOrdProp(Instance, Prop));
        case Rtl::tkInt64: return Rtl::IntToStr(Rtl::GetInt64Prop(Instance, Prop));
        case Rtl::tkEnumeration: return Rtl::GetEnumProp(Instance, Prop);
        case Rtl::tkFloat: return Rtl::FloatToStr(Rtl::GetFloatProp(Instance, Prop));
        case Rtl::tkSet: return Rtl::GetSetProp(Instance, Prop, true);
        case Rtl::tkClass: {
            Rtl::TPersistent* nested = NestedObject(Instance, *Prop);
            // An object of class TFont reads "(TFont)"; an empty property reads as blank.
            return nested ? "(" + std::string(nested->ClassName()) + ")" : std::string();
        }
        default: return IsText(KindOf(*Prop)) ? Rtl::GetStrProp(Instance, Prop) : std::string();
        }
    }
    std::vector<std::string> Values() const {
        // A registered editor replaces the built-in list entirely: an enumeration whose editor has
        // no Values is typed, not picked.
        if (HasCustom) return Custom.Values ? Custom.Values(Instance, *Prop) : std::vector<std::string>{};
        if (KindOf(*Prop) == Rtl::tkEnumeration) return Prop->PropType->Data.NameList;
        return {};
    }
    void Take(const std::string& text) const {
        // This test is also what makes the calls below valid: past it, OnSetEventText or
        // Custom.SetText is known to be set, and the default branch of the switch is reached by
        // text kinds alone.
        if (ReadOnly()) throw Rtl::EPropertyError("Property " + Prop->Name + " is read-only");
        if (Event()) return Grid->OnSetEventText(Instance, Prop->Name, text);
        if (HasCustom) return Custom.SetText(Instance, *Prop, text);
        switch (KindOf(*Prop)) {
        // The text is converted before the setter is called, so a conversion that raises leaves
        // the property untouched.
        case Rtl::tkInteger: Rtl::SetOrdProp(Instance, Prop, Rtl::StrToInt(text)); break;
        case Rtl::tkInt64: Rtl::SetInt64Prop(Instance, Prop, Rtl::StrToInt64(text)); break;
        case Rtl::tkEnumeration: Rtl::SetEnumProp(Instance, Prop, text); break;
        case Rtl::tkFloat: Rtl::SetFloatProp(Instance, Prop, Rtl::StrToFloat(text)); break;
        case Rtl::tkSet: Rtl::SetSetProp(Instance, Prop, text); break;
        default: Rtl::SetStrProp(Instance, Prop, text); break;
        }
    }
};

TPropertyGrid::TPropertyGrid(Rtl::TComponent* owner) : TControl(owner) { SetBounds(0, 0, 320, 240); }

TPropertyGrid::~TPropertyGrid() = default;

QWidget* TPropertyGrid::CreateWidget() {
    auto* tree = new QTreeWidget;
    tree->setColumnCount(2);
    tree->setHeaderLabels({"Property", "Value"});
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->header()->setStretchLastSection(true);
    tree->setColumnWidth(0, FNameColumnWidth);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this](QTreeWidgetItem*, QTreeWidgetItem*) {
        if (OnActiveRowChanged) OnActiveRowChanged(this);
    });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this](QTreeWidgetItem* item, int column) {
        // Only the name column activates a row; a double click in the value column is left to the
        // editor there.
        if (column != 0) return;
        for (int i = 0; i < RowCount(); ++i)
            if (Row(i).Item == item) ActivateRow(i);
    });
    return tree;
}

void TPropertyGrid::SetObject(Rtl::TObject* object) {
    FObject = object;
    Rebuild();
}

void TPropertyGrid::SetReadOnly(bool value) {
    FReadOnly = value;
    // A refresh would not do, because editors are created while rows are built and a read-only row
    // has none.
    Rebuild();
}

int TPropertyGrid::ActiveRow() const {
    // The cast is needed because Widget() is not const. With no current item the loop does not run
    // and the result is -1.
    const QTreeWidgetItem* current = static_cast<QTreeWidget*>(const_cast<TPropertyGrid*>(this)->Widget())->currentItem();
    for (int i = 0; current && i < RowCount(); ++i)
        if (Row(i).Item == current) return i;
    return -1;
}

void TPropertyGrid::SetActiveRow(int row) {
    static_cast<QTreeWidget*>(Widget())->setCurrentItem(row >= 0 && row < RowCount() ? Row(row).Item : nullptr);
}

void TPropertyGrid::SetHiddenNames(std::vector<std::string> names) {
    FHiddenNames = std::move(names);
    Rebuild();
}

void TPropertyGrid::SetShownNames(std::vector<std::string> names) {
    FShownNames = std::move(names);
    Rebuild();
}

void TPropertyGrid::SetExtraProperties(std::vector<const Rtl::TPropInfo*> props) {
    FExtra = std::move(props);
    Rebuild();
}

void TPropertyGrid::SetShowEvents(bool value) {
    FShowEvents = value;
    Rebuild();
}

void TPropertyGrid::ActivateRow(int row) {
    const TRow& r = Row(row);
    if (r.Event() && OnEventActivate) {
        OnEventActivate(r.Instance, r.Prop->Name);
        // The callback may have changed the event's handler, so the values are read again;
        // OnChange is not raised on this path.
        RefreshValues();
    } else if (r.HasCustom && r.Custom.Edit && !FReadOnly && !r.Prop->IsReadOnly() && r.Custom.Edit(r.Instance, *r.Prop)) {
        RefreshValues();
        if (OnChange) OnChange(this);
    }
}

void TPropertyGrid::SetNameColumnWidth(int value) {
    FNameColumnWidth = value;
    static_cast<QTreeWidget*>(Widget())->setColumnWidth(0, value);
}

void TPropertyGrid::Rebuild() {
    auto* tree = static_cast<QTreeWidget*>(Widget());
    // This deletes the items that the rows point to, so the rows must go straight after it.
    // Expansion and the current row are lost as well.
    tree->clear();
    FRows.clear();
    if (FObject) AddRows(FObject, 0, "", nullptr);
    // Branch marks only where a nested object has rows of its own.
    bool nested = false;
    for (const auto& row : FRows) nested = nested || row->Level > 0;
    tree->setRootIsDecorated(nested);
    tree->expandAll();
}

// Adds rows depth first: the rows of a nested object come directly after the row that holds it,
// one level deeper. A null parentItem puts the items at the top of the tree.
void TPropertyGrid::AddRows(Rtl::TObject* instance, int level, const std::string& path, void* parentItem) {
    const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(instance->ClassType());
    std::vector<const Rtl::TPropInfo*> props;
    if (table)
        for (const Rtl::TPropInfo* prop : table->Items()) props.push_back(prop);
    // Extras belong to the root object alone, and one whose name the class already publishes is
    // dropped in favour of the class's own.
    if (level == 0)
        for (const Rtl::TPropInfo* extra : FExtra)
            if (!table || !table->Find(extra->Name)) props.push_back(extra);
    auto* tree = static_cast<QTreeWidget*>(Widget());
    for (const Rtl::TPropInfo* prop : props) {
        bool hidden = false;
        for (const auto& name : FHiddenNames) hidden = hidden || Rtl::SameText(name, prop->Name);
        // The shown list does not reach nested levels: with "Pos" listed, Pos.X and Pos.Y still
        // appear. A name in both lists stays hidden.
        if (level == 0 && !FShownNames.empty()) {
            bool shown = false;
            for (const auto& name : FShownNames) shown = shown || Rtl::SameText(name, prop->Name);
            hidden = hidden || !shown;
        }
        const bool event = KindOf(*prop) == Rtl::tkMethod;
        // Other declared-only members have no value to show; nested objects' events are not offered.
        if (hidden || event != FShowEvents || (event && level > 0) || (!event && !prop->Getter)) continue;
        auto row = std::make_unique<TRow>();
        row->Grid = this;
        row->Instance = instance;
        row->Prop = prop;
        row->Level = level;
        row->Path = path.empty() ? prop->Name : path + "." + prop->Name;
        row->HasCustom = FindEditor(*prop, row->Custom);
        row->GridReadOnly = FReadOnly;
        auto* parent = static_cast<QTreeWidgetItem*>(parentItem);
        row->Item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        row->Item->setText(0, QString::fromStdString(prop->Name));
        // Taken before the row is appended, so it equals the row's final position: with 3 rows
        // present the new one is row 3.
        const int index = RowCount();
        // Stays valid while the recursion below makes FRows grow, since the vector moves the
        // unique_ptrs and not the rows themselves.
        TRow* r = row.get();
        FRows.push_back(std::move(row));
        // A dialog takes precedence over a pick list or a typed value. In a read-only grid the row
        // falls back to plain cell text.
        if (r->HasCustom && r->Custom.Edit && !FReadOnly) {
            auto* box = new QWidget;
            auto* layout = new QHBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            r->DialogText = new QLabel;
            auto* button = new QToolButton;
            button->setText("...");
            layout->addWidget(r->DialogText, 1);
            layout->addWidget(button);
            QObject::connect(button, &QToolButton::clicked, button, [this, index] { EditRow(index); });
            tree->setItemWidget(r->Item, 1, box);
        } else if (!r->ReadOnly()) {
            const std::vector<std::string> values = r->Values();
            if (!values.empty()) {
                r->Pick = new QComboBox;
                for (const auto& v : values) r->Pick->addItem(QString::fromStdString(v));
                // The activated signal comes from a user's choice and not from setCurrentIndex, so
                // ShowValue can update the list without writing to the property.
                QObject::connect(r->Pick, &QComboBox::activated, r->Pick, [this, index](int) {
                    EditedByUser(index, Row(index).Pick->currentText().toStdString());
                });
                tree->setItemWidget(r->Item, 1, r->Pick);
            } else {
                r->Edit = new QLineEdit;
                r->Edit->setFrame(false);
                QObject::connect(r->Edit, &QLineEdit::editingFinished, r->Edit, [this, index] {
                    const TRow& edited = Row(index);
                    // editingFinished also fires when the field merely loses focus; without this
                    // test, tabbing through the rows would write every value back and raise
                    // OnChange.
                    if (edited.Edit->isModified()) EditedByUser(index, edited.Edit->text().toStdString());
                });
                tree->setItemWidget(r->Item, 1, r->Edit);
            }
        }
        ShowValue(index);
        // Tested apart from the dialog above, so that a read-only grid does not unfold such a type
        // either.
        if (r->HasCustom && r->Custom.Edit) continue;
        if (Rtl::TPersistent* nested = NestedObject(instance, *prop)) AddRows(nested, level + 1, r->Path, r->Item);
    }
}

// at() throws for an index out of range. A negative one becomes a huge unsigned number, so the -1
// of a failed FindRow is refused too.
const TPropertyGrid::TRow& TPropertyGrid::Row(int row) const { return *FRows.at(static_cast<std::size_t>(row)); }

void TPropertyGrid::ShowValue(int row) {
    const TRow& r = Row(row);
    const QString text = QString::fromStdString(r.Text());
    // A value missing from the list gives index -1, which leaves the pick list blank.
    if (r.Pick)
        r.Pick->setCurrentIndex(r.Pick->findText(text));
    else if (r.DialogText)
        r.DialogText->setText(text);
    else if (r.Edit) {
        r.Edit->setText(text);
        r.Edit->setModified(false);
    } else
        r.Item->setText(1, text);
}

void TPropertyGrid::RefreshValues() {
    // Reads all rows, because setting one property can change others. Rows are neither added nor
    // removed here; that takes a rebuild.
    for (int i = 0; i < RowCount(); ++i) ShowValue(i);
}

std::string TPropertyGrid::RowName(int row) const { return Row(row).Prop->Name; }
int TPropertyGrid::RowLevel(int row) const { return Row(row).Level; }
bool TPropertyGrid::RowReadOnly(int row) const { return Row(row).ReadOnly(); }
std::string TPropertyGrid::RowText(int row) const { return Row(row).Text(); }
std::string TPropertyGrid::RowShownText(int row) const {
    const TRow& r = Row(row);
    const QString text = r.Pick ? r.Pick->currentText()
                         : r.DialogText ? r.DialogText->text()
                         : r.Edit ? r.Edit->text()
                                  : r.Item->text(1);
    return text.toStdString();
}
std::vector<std::string> TPropertyGrid::RowValues(int row) const {
    return Row(row).ReadOnly() ? std::vector<std::string>{} : Row(row).Values();
}

int TPropertyGrid::FindRow(std::string_view path) const {
    for (int i = 0; i < RowCount(); ++i)
        if (Rtl::SameText(Row(i).Path, path)) return i;
    return -1;
}

void TPropertyGrid::SetRowText(int row, const std::string& text) {
    try {
        Row(row).Take(text);
    } catch (...) {
        // Puts the property's own value back over the refused text before the error goes on to the
        // caller.
        ShowValue(row);
        throw;
    }
    RefreshValues();
    if (OnChange) OnChange(this);
}

bool TPropertyGrid::RowHasDialog(int row) const { return Row(row).DialogText != nullptr; }

bool TPropertyGrid::EditRow(int row) {
    const TRow& r = Row(row);
    // DialogText exists only where AddRows found an Edit callback in an editable grid, so testing
    // it also keeps an empty callback from being called.
    if (!r.DialogText || !r.Custom.Edit(r.Instance, *r.Prop)) return false;
    RefreshValues();
    if (OnChange) OnChange(this);
    return true;
}

void TPropertyGrid::EditedByUser(int row, const std::string& text) {
    try {
        SetRowText(row, text);
    } catch (...) {
        // The row shows the value the property kept, and the application's handler says why (nothing may leave
        // the editor's signal).
        Rtl::Application()->HandleException(this, std::current_exception());
    }
}

} // namespace UiKit
