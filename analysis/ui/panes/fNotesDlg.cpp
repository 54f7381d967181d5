/*
 * Builds a modal dialog around one word-wrapping edit and runs it on a caller's string. EditNotes
 * fills the edit, waits for the modal loop to end and copies the text back if the user confirmed.
 */
#include "analysis/ui/panes/fNotesDlg.h"

#include "analysis/ui/panes/AnalysisControls.h"
#include "platform/rtl/Owned.h"

#include <algorithm>

namespace AnalysisPanes {

namespace {
const Rtl::TClassRegistrar RegisterNotesDialog(TfrmNotesDlg::StaticClass());
constexpr int EditLeft = 8, EditTop = 8, EditWidth = 569, EditHeight = 246;
} // namespace

TfrmNotesDlg::TfrmNotesDlg(Rtl::TComponent* owner) : BasePanes::TBaseModalDlg(owner) {
    SetCaption("Analysis Notes");
    FHost = Rtl::New<UiKit::TPanel>(this);
    FHost->SetParent(this);
    FHost->SetAlign(UiKit::alClient);
    edtNotes = Rtl::New<TCUIMemo>(this);
    edtNotes->SetParent(FHost);
    edtNotes->SetBounds(EditLeft, EditTop, EditWidth, EditHeight);
    edtNotes->SetVerticalScrollBar(true);
    edtNotes->SetWordWrap(true);
    edtNotes->SetReadOnly(false);
    // Anchored on all four sides: the edit keeps its margins as the dialog grows or shrinks.
    FHost->OnResize = [this](Rtl::TObject*) {
        // A host narrower than both margins would give a negative size: a client width of 10 makes
        // 10 - 16 = -6, which becomes 0.
        edtNotes->SetBounds(EditLeft, EditTop, std::max(0, FHost->ClientWidth() - 2 * EditLeft),
                            std::max(0, FHost->ClientHeight() - 2 * EditTop));
    };
    // The width comes to 569 + 16 = 585 and the height to 246 + 16 plus the bottom panel, so the
    // edit starts at its designed size.
    SetClientSize(EditWidth + 2 * EditLeft, EditHeight + 2 * EditTop + pnlDlgBottom->Height());
}

namespace fNotesDlg {

bool EditNotes(std::string& notes) {
    Rtl::TOwned<TfrmNotesDlg> dialog(Rtl::New<TfrmNotesDlg>(nullptr));
    dialog->edtNotes->SetText(notes);
    const bool confirmed = dialog->ShowModal() == 1;
    if (confirmed) notes = dialog->edtNotes->Text();
    return confirmed;
}

} // namespace fNotesDlg

} // namespace AnalysisPanes
