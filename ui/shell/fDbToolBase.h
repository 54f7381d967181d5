#pragma once
// The base of the database administration tool windows: lists the users connected to the object server, keeps
// the list up to date every two seconds while the database is connected, and closes itself before a logout.

#include "persistence/impVantor2Database.h"
#include "persistence/intZDPersistence.h"
#include "platform/ui/uikit/Controls.h"

#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/intQblPublisher.h"

#include <string>
#include <vector>

namespace BaseViews {

// The persistence manager's login context, until the manager itself declares it.
struct IPersistenceMgrLoginContext : Rtl::IInterface {
    TN_INTERFACE(IPersistenceMgrLoginContext, "{1D0B5E60-3A7C-4B52-9E11-6C2F8A0D4B20}");
    virtual Rtl::Intf<BaseRuntime::IQALoginContext> GetLoginContext() = 0;
};

class TfrmDbToolBase : public UiKit::TForm {
    TN_CLASS(TfrmDbToolBase, UiKit::TForm)
public:
    TfrmDbToolBase(Rtl::TComponent* owner, BaseStore::IVantor2Utilities* utilities, BaseStore::IPersistenceMgr* mgr);
    ~TfrmDbToolBase() override;
    void BeforeDestruction() override;

    using TFormClass = TfrmDbToolBase* (*)(Rtl::TComponent* owner, BaseStore::IVantor2Utilities* utilities,
                                          BaseStore::IPersistenceMgr* mgr);
    template <class T>
    static TFormClass FormClass() {
        return [](Rtl::TComponent* o, BaseStore::IVantor2Utilities* u, BaseStore::IPersistenceMgr* m) -> TfrmDbToolBase* {
            return Rtl::New<T>(o, u, m);
        };
    }
    static TfrmDbToolBase* CreateStatusForm(TFormClass cls, Rtl::TComponent* owner,
                                           BaseStore::IVantor2Utilities* utilities, BaseStore::IPersistenceMgr* mgr);

    virtual void UpdateUserInfo();
    void BeginDbToolUpdate();
    void EndDbToolUpdate();
    // What the timer does at each tick.
    void TimerTick();

    bool AdministrationAllowed() const { return FAdministrationAllowed; }
    const std::vector<std::string>& UserNames() const { return FUserNames; }
    UiKit::TTimer* UpdateTimer() const { return FTimer; }
    UiKit::TListBox* UserList() const { return FUserList; }
    int UpdateCount() const { return FUpdateCount; }

protected:
    void DoShow() override;
    BaseStore::IPersistenceMgr* PersistenceMgr() const { return FMgr.get(); }

private:
    void HandleLogout(BaseRuntime::IPubArticle* article);
    Rtl::Intf<BaseStore::IVantor2Utilities> FUtilities;
    Rtl::Intf<BaseStore::IPersistenceMgr> FMgr;
    bool FAdministrationAllowed = false;
    std::vector<std::string> FUserNames;
    int FUpdateCount = 0;
    bool FSubscribed = false;
    UiKit::TTimer* FTimer = nullptr;
    UiKit::TLabel* FCaption = nullptr;
    UiKit::TListBox* FUserList = nullptr;
};

} // namespace BaseViews
