#pragma once
// The notes dialog: the user edits the free-text notes of an analysis; the caller keeps them only when the
// user confirms.

#include "app/basepanes/fBaseModalDlg.h"

#include <string>

namespace ViewKit {
class TCUIMemo;
}

namespace AnalysisPanes {

using ViewKit::TCUIMemo;

class TfrmNotesDlg : public BasePanes::TBaseModalDlg {
    TN_CLASS(TfrmNotesDlg, BasePanes::TBaseModalDlg)
public:
    explicit TfrmNotesDlg(Rtl::TComponent* owner = nullptr);
    TCUIMemo* edtNotes = nullptr;

private:
    UiKit::TPanel* FHost = nullptr;
};

namespace fNotesDlg {
// Shows the notes; true with the edited text in notes when the user confirms, false and notes unchanged
// otherwise.
bool EditNotes(std::string& notes);
} // namespace fNotesDlg

} // namespace AnalysisPanes
