// The modal dialog base: OK follows CanClickOK, DoApplyChanges decides whether OK closes.

#include "app/basepanes/fBaseModalDlg.h"

#include "app/basepanes/bpControls.h"
#include "platform/ui/uikit/EditControls.h"

#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace BasePanes {

// Builds the bar with OK, Cancel and the reason line, and runs the dialog in a nested event loop.
// Both buttons end in SetModalResult, which stores the result, hides the window and quits the loop
// ShowModal waits in; closing the window itself takes the parallel path through DoClose. FLoop
// points to a loop on ShowModal's stack, so it is set only while that call waits.
class TBaseModalDlg::TLoop : public QEventLoop {};

TBaseModalDlg::TBaseModalDlg(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetClientSize(400, 300);
    pnlDlgBottom = Rtl::New<UiKit::TPanel>(this);
    pnlDlgBottom->SetName("pnlDlgBottom");
    pnlDlgBottom->SetParent(this);
    pnlDlgBottom->SetHeight(44);
    pnlDlgBottom->SetAlign(UiKit::alBottom);
    lblReason = Rtl::New<UiKit::TLabel>(this);
    lblReason->SetName("lblReason");
    lblReason->SetParent(pnlDlgBottom);
    static_cast<QLabel*>(lblReason->Widget())->setStyleSheet("color: #B00000");
    static_cast<QLabel*>(lblReason->Widget())->setWordWrap(true);
    lblReason->SetVisible(false);
    btnOK = Rtl::New<UiKit::TButton>(this);
    btnOK->SetName("btnOK");
    btnOK->SetParent(pnlDlgBottom);
    btnOK->SetCaption("OK");
    static_cast<QPushButton*>(btnOK->Widget())->setDefault(true);
    btnOK->OnClick = [this](Rtl::TObject*) { ClickOK(); };
    btnCancel = Rtl::New<UiKit::TButton>(this);
    btnCancel->SetName("btnCancel");
    btnCancel->SetParent(pnlDlgBottom);
    btnCancel->SetCaption("Cancel");
    btnCancel->OnClick = [this](Rtl::TObject*) { ClickCancel(); };
    aclDialog = Rtl::New<UiKit::TActionList>(this);
    aclDialog->SetName("aclDialog");
    actOK = Rtl::New<UiKit::TAction>(this);
    actOK->SetName("actOK");
    actOK->Caption = "OK";
    actOK->SetActionList(aclDialog);
    actOK->OnUpdate = [this](Rtl::TObject*) { UpdateOKState(); };
    pnlDlgBottom->OnResize = [this](Rtl::TObject*) { PlaceButtons(); };
    PlaceButtons();
}

TBaseModalDlg::~TBaseModalDlg() = default;

void TBaseModalDlg::PlaceButtons() {
    const int w = pnlDlgBottom->Width();
    btnCancel->SetBounds(w - 92, 8, 84, 28);
    btnOK->SetBounds(w - 182, 8, 84, 28);
    // At a width of 400, Cancel spans 308 to 392, OK 218 to 302 and the reason 8 to 212. In a
    // narrow bar the reason's width stops at 0 instead of going negative.
    lblReason->SetBounds(8, 2, std::max(0, w - 196), 40);
}

bool TBaseModalDlg::CanClickOK(std::string& reason) {
    reason.clear();
    return true;
}

bool TBaseModalDlg::DoApplyChanges() { return true; }

void TBaseModalDlg::UpdateOKState() {
    // Idle updates can still arrive during teardown, when the controls must not be touched.
    if (Destroying()) return;
    std::string reason;
    const bool can = CanClickOK(reason);
    actOK->Enabled = can;
    btnOK->SetEnabled(can);
    // The reason reads as lines.
    std::string shown;
    // Text that CanClickOK leaves in reason while answering true is dropped. The line break goes
    // in front of the second and later lines only.
    for (const std::string& line : SplitReasonLines(can ? std::string() : reason)) shown += (shown.empty() ? "" : "\n") + line;
    lblReason->SetCaption(shown);
    lblReason->SetVisible(!shown.empty());
}

bool TBaseModalDlg::OKEnabled() { return btnOK->Enabled(); }

std::string TBaseModalDlg::ReasonText() { return lblReason->Visible() ? lblReason->Caption() : std::string(); }

bool TBaseModalDlg::ClickOK() {
    // The button may show the state of the last idle update, so it is worked out anew before it is
    // trusted. FApplying turns away a second press that arrives while DoApplyChanges is still
    // running.
    UpdateOKState();
    if (!OKEnabled() || FApplying) return false;
    FApplying = true;
    bool apply = false;
    try {
        apply = DoApplyChanges();
    } catch (...) {
        FApplying = false;
        UpdateOKState();
        throw;
    }
    FApplying = false;
    if (!apply) {
        UpdateOKState();
        return false;
    }
    SetModalResult(mrOk);
    return true;
}

void TBaseModalDlg::SetModalResult(int value) {
    if (value == mrNone) return;
    // The result is stored before Hide, so whatever hiding sets off already finds it.
    FModalResult = value;
    Hide();
    if (FLoop) FLoop->quit();
}

void TBaseModalDlg::DoClose() {
    // Closed by the window's own button: cancelled.
    if (FModalResult == mrNone) FModalResult = mrCancel;
    UiKit::TForm::DoClose();
    if (FLoop) FLoop->quit();
}

int TBaseModalDlg::ShowModal() {
    FModalResult = mrNone;
    QWidget* w = Widget();
    w->setWindowModality(Qt::ApplicationModal);
    UpdateOKState();
    Show();
    TLoop loop;
    FLoop = &loop;
    // A result set during Show came before FLoop was assigned and could quit nothing; entering the
    // loop then would wait for a close that has already happened.
    if (FModalResult == mrNone && w->isVisible()) loop.exec();
    FLoop = nullptr;
    if (FModalResult == mrNone) FModalResult = mrCancel;
    Hide();
    return FModalResult;
}

} // namespace BasePanes
