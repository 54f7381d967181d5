#include "platform/ui/uikit/PropertyGrid.h"

#include "platform/rtl/SysUtils.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include <map>
#include <mutex>

namespace UiKit {

namespace {

std::mutex gEditorsLock;
std::map<std::string, TPropertyGridEditor, std::less<>>& Editors() {
    static std::map<std::string, TPropertyGridEditor, std::less<>> editors;
    return editors;
}

bool FindEditor(const Rtl::TPropInfo& prop, TPropertyGridEditor& editor) {
    if (!prop.PropType) return false;
    std::lock_guard<std::mutex> g(gEditorsLock);
    const auto it = Editors().find(prop.PropType->Name);
    if (it == Editors().end()) return false;
    editor = it->second;
    return true;
}

Rtl::TTypeKind KindOf(const Rtl::TPropInfo& prop) { return prop.PropType ? prop.PropType->Kind : Rtl::tkUnknown; }

bool IsText(Rtl::TTypeKind kind) {
    return kind == Rtl::tkString || kind == Rtl::tkLString || kind == Rtl::tkWString;
}

// The persistent object a class property holds, or null.
Rtl::TPersistent* NestedObject(Rtl::TObject* instance, const Rtl::TPropInfo& prop) {
    if (KindOf(prop) != Rtl::tkClass || !prop.Getter) return nullptr;
    return dynamic_cast<Rtl::TPersistent*>(Rtl::GetObjectProp(instance, &prop));
}

} // namespace

void RegisterPropertyGridEditor(const std::string& typeName, TPropertyGridEditor editor) {
    std::lock_guard<std::mutex> g(gEditorsLock);
    Editors()[typeName] = std::move(editor);
}

void UnregisterPropertyGridEditor(const std::string& typeName) {
    std::lock_guard<std::mutex> g(gEditorsLock);
    Editors().erase(typeName);
}

struct TPropertyGrid::TRow {
    Rtl::TObject* Instance = nullptr;
    const Rtl::TPropInfo* Prop = nullptr;
    int Level = 0;
    std::string Path;
    TPropertyGridEditor Custom;
    bool HasCustom = false;
    QTreeWidgetItem* Item = nullptr;
    QLineEdit* Edit = nullptr;
    QComboBox* Pick = nullptr;

    bool Nested() const { return NestedObject(Instance, *Prop) != nullptr; }
    bool ReadOnly() const {
        if (HasCustom) return !Custom.SetText || Prop->IsReadOnly();
        const Rtl::TTypeKind k = KindOf(*Prop);
        return Prop->IsReadOnly() || !Prop->Getter || Nested() ||
               !(k == Rtl::tkInteger || k == Rtl::tkInt64 || k == Rtl::tkEnumeration || k == Rtl::tkFloat ||
                 k == Rtl::tkSet || IsText(k));
    }
    std::string Text() const {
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
            return nested ? "(" + std::string(nested->ClassName()) + ")" : std::string();
        }
        default: return IsText(KindOf(*Prop)) ? Rtl::GetStrProp(Instance, Prop) : std::string();
        }
    }
    std::vector<std::string> Values() const {
        if (HasCustom) return Custom.Values ? Custom.Values(Instance, *Prop) : std::vector<std::string>{};
        if (KindOf(*Prop) == Rtl::tkEnumeration) return Prop->PropType->Data.NameList;
        return {};
    }
    void Take(const std::string& text) const {
        if (ReadOnly()) throw Rtl::EPropertyError("Property " + Prop->Name + " is read-only");
        if (HasCustom) return Custom.SetText(Instance, *Prop, text);
        switch (KindOf(*Prop)) {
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
    return tree;
}

void TPropertyGrid::SetObject(Rtl::TObject* object) {
    FObject = object;
    Rebuild();
}

void TPropertyGrid::SetHiddenNames(std::vector<std::string> names) {
    FHiddenNames = std::move(names);
    Rebuild();
}

void TPropertyGrid::SetNameColumnWidth(int value) {
    FNameColumnWidth = value;
    static_cast<QTreeWidget*>(Widget())->setColumnWidth(0, value);
}

void TPropertyGrid::Rebuild() {
    auto* tree = static_cast<QTreeWidget*>(Widget());
    tree->clear();
    FRows.clear();
    if (FObject) AddRows(FObject, 0, "", nullptr);
    // Branch marks only where a nested object has rows of its own.
    bool nested = false;
    for (const auto& row : FRows) nested = nested || row->Level > 0;
    tree->setRootIsDecorated(nested);
    tree->expandAll();
}

void TPropertyGrid::AddRows(Rtl::TObject* instance, int level, const std::string& path, void* parentItem) {
    const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(instance->ClassType());
    if (!table) return;
    auto* tree = static_cast<QTreeWidget*>(Widget());
    for (const Rtl::TPropInfo* prop : table->Items()) {
        bool hidden = false;
        for (const auto& name : FHiddenNames) hidden = hidden || Rtl::SameText(name, prop->Name);
        // Events and other declared-only members have no value to show.
        if (hidden || !prop->Getter) continue;
        auto row = std::make_unique<TRow>();
        row->Instance = instance;
        row->Prop = prop;
        row->Level = level;
        row->Path = path.empty() ? prop->Name : path + "." + prop->Name;
        row->HasCustom = FindEditor(*prop, row->Custom);
        auto* parent = static_cast<QTreeWidgetItem*>(parentItem);
        row->Item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        row->Item->setText(0, QString::fromStdString(prop->Name));
        const int index = RowCount();
        TRow* r = row.get();
        FRows.push_back(std::move(row));
        if (!r->ReadOnly()) {
            const std::vector<std::string> values = r->Values();
            if (!values.empty()) {
                r->Pick = new QComboBox;
                for (const auto& v : values) r->Pick->addItem(QString::fromStdString(v));
                QObject::connect(r->Pick, &QComboBox::activated, r->Pick, [this, index](int) {
                    EditedByUser(index, Row(index).Pick->currentText().toStdString());
                });
                tree->setItemWidget(r->Item, 1, r->Pick);
            } else {
                r->Edit = new QLineEdit;
                r->Edit->setFrame(false);
                QObject::connect(r->Edit, &QLineEdit::editingFinished, r->Edit, [this, index] {
                    const TRow& edited = Row(index);
                    if (edited.Edit->isModified()) EditedByUser(index, edited.Edit->text().toStdString());
                });
                tree->setItemWidget(r->Item, 1, r->Edit);
            }
        }
        ShowValue(index);
        if (Rtl::TPersistent* nested = NestedObject(instance, *prop)) AddRows(nested, level + 1, r->Path, r->Item);
    }
}

const TPropertyGrid::TRow& TPropertyGrid::Row(int row) const { return *FRows.at(static_cast<std::size_t>(row)); }

void TPropertyGrid::ShowValue(int row) {
    const TRow& r = Row(row);
    const QString text = QString::fromStdString(r.Text());
    if (r.Pick)
        r.Pick->setCurrentIndex(r.Pick->findText(text));
    else if (r.Edit) {
        r.Edit->setText(text);
        r.Edit->setModified(false);
    } else
        r.Item->setText(1, text);
}

void TPropertyGrid::RefreshValues() {
    for (int i = 0; i < RowCount(); ++i) ShowValue(i);
}

std::string TPropertyGrid::RowName(int row) const { return Row(row).Prop->Name; }
int TPropertyGrid::RowLevel(int row) const { return Row(row).Level; }
bool TPropertyGrid::RowReadOnly(int row) const { return Row(row).ReadOnly(); }
std::string TPropertyGrid::RowText(int row) const { return Row(row).Text(); }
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
        ShowValue(row);
        throw;
    }
    RefreshValues();
    if (OnChange) OnChange(this);
}

void TPropertyGrid::EditedByUser(int row, const std::string& text) {
    try {
        SetRowText(row, text);
    } catch (const std::exception&) {
        // The row shows the value the property kept.
    }
}

} // namespace UiKit
