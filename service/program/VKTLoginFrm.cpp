#include "service/program/VKTLoginFrm.h"

#include "service/framework/definitions/QSLGlobalDefinitions.h"
#include "service/program/VKTServiceSettings.h"

namespace VKTService {

using namespace CUIControls;

TfrmVKTLogon::TfrmVKTLogon(Rtl::TComponent* owner) : TfrmCUIDialog(owner) {
    SetName("frmVKTLogon");
    SetCaption("Authentification");
    SetClientSize(320, 200);
    const auto label = [this](const char* name, const char* caption, int top) {
        auto* l = Rtl::New<TTntCUILabel>(this);
        l->SetName(name);
        l->SetParent(pnlBack);
        l->SetCaption(caption);
        l->SetBounds(12, top, 80, 20);
        return l;
    };
    const auto edit = [this](const char* name, int top) {
        auto* e = Rtl::New<TTntCUIEdit>(this);
        e->SetName(name);
        e->SetParent(pnlBack);
        e->SetBounds(100, top, 200, 22);
        e->OnChange = [this](Rtl::TObject*) { edtChange(); };
        return e;
    };
    lblName = label("lblName", "Name", 40);
    edtName = edit("edtName", 38);
    lblPassword = label("lblPassword", "Password", 72);
    edtPassword = edit("edtPassword", 70);
    edtPassword->SetPasswordChar("*");
    btnLogon = Rtl::New<TTntCUIButton>(this);
    btnLogon->SetName("btnLogon");
    btnLogon->SetParent(pnlBack);
    btnLogon->SetCaption("Log on");
    btnLogon->SetBounds(12, btnClose->Top(), 120, 40);
    btnLogon->SetEnabled(false);
    // Enter presses Log on, once the typed credentials are valid.
    btnLogon->SetDefault(true);
    btnLogon->SetModalResult(ServiceDefinitions::mrOk);
    btnClose->SetModalResult(ServiceDefinitions::mrCancel);
    btnLogon->OnClick = [this](Rtl::TObject*) { btnLogonClick(); };
    // The name is typed first.
    SetActiveControl(edtName);
}

void TfrmVKTLogon::Resized() {
    TfrmCUIDialog::Resized();
    // Log on stays on the close button's row.
    if (btnLogon) btnLogon->SetTop(btnClose->Top());
}

bool TfrmVKTLogon::isValidUser() { return IsValidServiceUser(edtName->Text(), edtPassword->Text()); }

void TfrmVKTLogon::edtChange() { btnLogon->SetEnabled(isValidUser()); }

void TfrmVKTLogon::btnLogonClick() {
    SetLoggedInUser(edtName->Text());
    HideForm();
    SetModalResult(ServiceDefinitions::mrOk);
}

void TfrmVKTLogon::DoClose() {
    const bool valid = isValidUser();
    // A valid close by the window's close box admits the user as Log on does, so it records the user too: the
    // previous user's name would otherwise decide what this one may see.
    if (valid && GetLoggedInUser() != edtName->Text()) SetLoggedInUser(edtName->Text());
    SetModalResult(valid ? ServiceDefinitions::mrOk : ServiceDefinitions::mrCancel);
    TfrmCUIDialog::DoClose();
}

} // namespace VKTService
