// The create-from-macro dialog with the plate ID field on its bottom bar.

#include "ui/instrument/plate/fVKTCreateExpFromMacro.h"

#include "platform/ui/uikit/Controls.h"

namespace VKTPanes {

TVKTCreateExpFromMacro::TVKTCreateExpFromMacro(Rtl::TComponent* owner) : BasePanes::TCreateExpFromMacro(owner) {
    pnlPlateID = Rtl::New<UiKit::TPanel>(this);
    pnlPlateID->SetName("pnlPlateID");
    // Sits on the inherited button bar, takes its height and docks left. The label and the edit
    // belong to this panel, so they move with it.
    pnlPlateID->SetParent(pnlDlgBottom);
    pnlPlateID->SetBounds(0, 0, 245, pnlDlgBottom->Height());
    pnlPlateID->SetAlign(UiKit::alLeft);
    lblPlateID = Rtl::New<UiKit::TLabel>(this);
    lblPlateID->SetName("lblPlateID");
    lblPlateID->SetParent(pnlPlateID);
    lblPlateID->SetCaption("Plate ID");
    lblPlateID->SetBounds(8, 12, 60, 20);
    edPlateID = Rtl::New<UiKit::TEdit>(this);
    edPlateID->SetName("edPlateID");
    edPlateID->SetParent(pnlPlateID);
    edPlateID->SetBounds(70, 9, 165, 24);
}

std::string TVKTCreateExpFromMacro::GetPlateID() { return edPlateID->Text(); }

int TVKTCreateExpFromMacro::Execute(BaseStore::IQueryResults* macros, std::string& macroName, std::string& plateID) {
    // Emptied first, so after a cancel or an exception the caller finds no stale texts.
    macroName.clear();
    plateID.clear();
    auto* dialog = Rtl::New<TVKTCreateExpFromMacro>();
    int result = BasePanes::mrCancel;
    try {
        std::vector<std::string> names;
        // A null query result offers an empty list. Null entries are skipped, so positions in the
        // dialog may differ from those in the query; the choice is therefore returned by name.
        if (macros)
            for (std::int32_t i = 0; i < macros->GetCount(); ++i)
                if (Rtl::Intf<BaseStore::IPersistentProxy> proxy = macros->GetItems(i)) names.push_back(proxy->GetName());
        dialog->SetAvailableMacros(names);
        result = dialog->ShowModal();
        // The texts are copied out before Free, since the edit control goes with the dialog.
        if (result == BasePanes::mrOk) {
            macroName = dialog->SelectedMacro();
            plateID = dialog->GetPlateID();
        }
    } catch (...) {
        // The dialog has no owner, so it is freed on this path as well before the exception goes
        // on.
        dialog->Free();
        throw;
    }
    dialog->Free();
    return result;
}

namespace {
const Rtl::TClassRegistrar RegisterCreateExpFromMacro(TVKTCreateExpFromMacro::StaticClass());
}

} // namespace VKTPanes
