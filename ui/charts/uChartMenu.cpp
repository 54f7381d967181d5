// The designed chart's context menu: its items, what it shows before it opens, and what each item does.

#include "ui/charts/uChartForms.h"
#include "ui/charts/uZDDesignedChart.h"

#include "model/intAppPropertyMgr.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/chartkit/ChartExport.h"
#include "platform/ui/uikit/Dialogs.h"

#include <filesystem>

namespace BaseViews {

namespace {

// A form class made with the chart as owner (by the kit's registered constructor when it has one).
Rtl::TObject* CreateWithOwner(Rtl::TClass cls, Rtl::TComponent* owner) {
    // The class pointer is compared as well, so another class registered under the same name is
    // not created by mistake.
    if (UiKit::TComponentClass made = UiKit::FindComponentClass(cls->ClassName()); made && made->Class == cls)
        return made->Create(owner);
    Rtl::TObject* object = cls->Create();
    // The fallback creates the object without an owner and inserts it afterwards. An object that
    // is no component is returned unowned, and the caller has to free it.
    if (auto* component = dynamic_cast<Rtl::TComponent*>(object); component && owner)
        owner->InsertComponent(component);
    return object;
}

[[noreturn]] void RaiseNoFormClass() {
    throw BaseModel::EEMException("Internal error: the formclass was unassigned in a call to needForm", 8037,
                                  BaseRuntime::NelkoES_Warning);
}

} // namespace

// Builds the menu with the chart as owner; the handlers capture the chart. The values returned for
// the preferences and print items are kept because PopupMenuOpening uses them to find those items
// again.
void TBaseDesignedChart::CreatePopupMenu() {
    FPopupMenu = Rtl::New<UiKit::TPopupMenu>(this);
    FPreferencesItem =
        FPopupMenu->Add("Chart Preferences", [this](Rtl::TObject*) { ShowChartPreferences(); });
    FPopupMenu->Add("-");
    FPrintItem = FPopupMenu->Add("Print", [this](Rtl::TObject*) { RunChartForm("ChartFormPrintDlg"); });
    FPopupMenu->Add("Export Chart", [this](Rtl::TObject*) { RunChartForm("ChartFormExportDlg"); });
    FPopupMenu->Add("Copy to clipboard", [this](Rtl::TObject*) { CopyChartToClipboard(); });
    FPopupMenu->Add("-");
    // The account is checked while the menu is built, so a later change to it does not affect an
    // existing menu.
    if (uChartMenu::IsDeveloper()) {
        FPopupMenu->Add("-");
        FPopupMenu->Add("Debug dump", [this](Rtl::TObject*) { WriteDebugDump(); });
        FPopupMenu->Add("Edit chart", [this](Rtl::TObject*) { EditChart(); });
    }
    FPopupMenu->OnPopup = [this](Rtl::TObject*) { PopupMenuOpening(); };
}

void TBaseDesignedChart::PopupMenuOpening() {
    if (FPopupMenu->Count() <= 1) return;
    FPopupMenu->Items(FPreferencesItem).Enabled = AllowChartPreferences;
    // The printers are asked for again each time: one may have come or gone.
    FPopupMenu->Items(FPrintItem).Visible = !UiKit::Printers().empty();
}

// Does nothing without an active designer, but a designer without an editor class is an error. The
// editor is freed on both paths, since Execute can raise, for instance when a scale's minimum is
// not below its maximum.
void TBaseDesignedChart::ShowChartPreferences() {
    Rtl::Intf<IChartDesigner> designer = GetActiveDesigner();
    if (!designer) return;
    Rtl::TClass cls = designer->GetChartEditorClass();
    if (!cls) RaiseNoFormClass();
    Rtl::TObject* form = CreateWithOwner(cls, this);
    Rtl::Intf<IChartEditor> editor = form->GetInterface<IChartEditor>();
    if (!editor) {
        form->Free();
        throw EZDChart(
            Rtl::Format("Internal error: Form class %s did not implement the IChartEditor interface!",
                        std::string(cls->ClassName())),
            8038, BaseRuntime::NelkoES_Warning);
    }
    try {
        editor->SetChart(this);
        editor->Execute();
    } catch (...) {
        FreeChartEditor(editor);
        throw;
    }
    FreeChartEditor(editor);
}

// Creates the form registered under the name, gives it this chart, runs it and frees it, also when
// it raises. The type is checked before use, and an unsuitable object is freed before the error is
// thrown.
void TBaseDesignedChart::RunChartForm(const std::string& formName) {
    Rtl::TClass cls = ChartRegistry()->GetChartEditorClass(formName);
    if (!cls) RaiseNoFormClass();
    Rtl::TObject* object = CreateWithOwner(cls, this);
    auto* form = dynamic_cast<TChartForm*>(object);
    if (!form) {
        object->Free();
        throw Rtl::Exception(Rtl::Format("Class \"%s\" does not implement TChartForm and it needs to.",
                                         std::string(cls->ClassName())));
    }
    try {
        form->SetChart(this);
        form->Execute();
    } catch (...) {
        form->Free();
        // Printing is followed by a repaint request whether it succeeded or raised; exporting is
        // not.
        if (formName == "ChartFormPrintDlg") Invalidate();
        throw;
    }
    form->Free();
    if (formName == "ChartFormPrintDlg") Invalidate();
}

void TBaseDesignedChart::CopyChartToClipboard() {
    ChartKit::CopyToClipboard(*this);
}

void TBaseDesignedChart::WriteDebugDump() {
    const std::string file = uChartMenu::DebugDumpFileName();
    // An existing folder is accepted; if it cannot be created, this raises and no dump is
    // attempted.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    BaseModel::AppPropertyMgr()->DumpToFile(file);
}

void TBaseDesignedChart::EditChart() {
    // The dialog works on this chart directly and lives on the stack, so it is gone once Execute
    // returns or raises.
    ChartKit::TChartEditorDialog editor(*this);
    editor.Execute();
}

} // namespace BaseViews
