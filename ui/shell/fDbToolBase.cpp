// The database tool window's base.

#include "ui/shell/fDbToolBase.h"

#include "foundation/framework/services/intService.h"
#include "platform/rtl/Lists.h"

namespace BaseViews {

namespace {
Rtl::Intf<BaseRuntime::IPublisher> Publisher() {
    Rtl::Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
    return nelko ? nelko->GetPublisher() : nullptr;
}
} // namespace

TfrmDbToolBase::TfrmDbToolBase(Rtl::TComponent* owner, BaseStore::IVantor2Utilities* utilities,
                               BaseStore::IPersistenceMgr* mgr)
    : UiKit::TForm(owner), FUtilities(utilities), FMgr(mgr) {
    SetCaption("Database Tool");
    SetClientSize(383, 302);
    FCaption = Rtl::New<UiKit::TLabel>(this);
    FCaption->SetParent(this);
    FCaption->SetHeight(20);
    FCaption->SetAlign(UiKit::alTop);
    FCaption->SetCaption("Connected users:");
    FUserList = Rtl::New<UiKit::TListBox>(this);
    FUserList->SetParent(this);
    FUserList->SetAlign(UiKit::alClient);
    FTimer = Rtl::New<UiKit::TTimer>(this);
    FTimer->SetInterval(2000);
    FTimer->OnTimer = [this](Rtl::TObject*) { TimerTick(); };
    if (auto source = Rtl::Supports<IPersistenceMgrLoginContext>(FMgr))
        if (auto context = source->GetLoginContext())
            FAdministrationAllowed = context->CheckPermission("Administration", "DatabaseAdministration", "Execute");
    if (auto publisher = Publisher()) {
        publisher->Subscribe(BaseRuntime::QAASAuthor, BaseRuntime::ART_QAAS_BEFORE_LOGOUT,
                             BaseRuntime::TArticleHandler::Bind<&TfrmDbToolBase::HandleLogout>(this));
        FSubscribed = true;
    }
}

TfrmDbToolBase::~TfrmDbToolBase() = default;

void TfrmDbToolBase::BeforeDestruction() {
    if (FSubscribed) {
        FSubscribed = false;
        if (auto publisher = Publisher())
            publisher->Unsubscribe(BaseRuntime::QAASAuthor, BaseRuntime::ART_QAAS_BEFORE_LOGOUT,
                                   BaseRuntime::TArticleHandler::Bind<&TfrmDbToolBase::HandleLogout>(this));
    }
    UiKit::TForm::BeforeDestruction();
}

TfrmDbToolBase* TfrmDbToolBase::CreateStatusForm(TFormClass cls, Rtl::TComponent* owner,
                                                 BaseStore::IVantor2Utilities* utilities, BaseStore::IPersistenceMgr* mgr) {
    return cls(owner, utilities, mgr);
}

void TfrmDbToolBase::HandleLogout(BaseRuntime::IPubArticle*) { Close(); }

void TfrmDbToolBase::DoShow() {
    UiKit::TForm::DoShow();
    UpdateUserInfo();
}

void TfrmDbToolBase::UpdateUserInfo() {
    if (!FUtilities || !FMgr || !FMgr->GetConnected()) return;
    UiKit::TBusyCursor busy;
    Rtl::TStringList names;
    FUtilities->GetDbUserNames(&names);
    FUserNames.clear();
    for (int i = 0; i < names.Count(); ++i) FUserNames.push_back(names.Get(i));
    FUserList->SetItems(FUserNames);
}

void TfrmDbToolBase::BeginDbToolUpdate() {
    if (FUpdateCount == 0) FTimer->SetEnabled(false);
    ++FUpdateCount;
}

void TfrmDbToolBase::EndDbToolUpdate() {
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0) FTimer->SetEnabled(FMgr && FMgr->GetConnected());
}

void TfrmDbToolBase::TimerTick() {
    BeginDbToolUpdate();
    try {
        if (FMgr && FMgr->GetConnected()) UpdateUserInfo();
    } catch (...) {
        EndDbToolUpdate();
        throw;
    }
    EndDbToolUpdate();
}

} // namespace BaseViews
