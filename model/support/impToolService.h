#pragma once
// The command, the command list and the base tool service; and the database administration tool service with the
// three hooks by which a user-interface package plugs in its forms.

#include "model/support/intToolService.h"

#include "foundation/framework/services/uService.h"
#include "foundation/framework/services/uServiceForward.h"
#include "platform/rtl/Classes.h"

#include <memory>
#include <string>
#include <vector>

namespace BaseStore {
struct IPersistenceMgr;
struct IVantor2Utilities;
} // namespace BaseStore

namespace BaseModelSupport {

class TCommandList : public Rtl::TInterfacedObject, public ICommandList {
    TN_CLASS(TCommandList, Rtl::TInterfacedObject, ICommandList)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    Rtl::Intf<Rtl::IInterface> Get(std::int32_t index) override;
    std::int32_t Count() override { return static_cast<std::int32_t>(FItems.size()); }
    std::int32_t Add(Rtl::IInterface* item) override;
    void Delete(std::int32_t index) override;
    void Clear() override { FItems.clear(); }
    std::int32_t IndexOf(Rtl::IInterface* item) override;
    Rtl::Intf<ICommand> GetCommand(std::int32_t index) override;
    std::int32_t GetCount() override { return Count(); }
    Rtl::Intf<ICommand> NewCommand(const std::string& name, const TFormFactory& factory,
                                   const std::string& description) override;

private:
    std::vector<Rtl::Intf<Rtl::IInterface>> FItems;
};

class TCommand : public Rtl::TInterfacedObject, public ICommand {
    TN_CLASS(TCommand, Rtl::TInterfacedObject, ICommand)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TCommand(const std::string& name, const TFormFactory& factory, const std::string& description);
    ~TCommand() override;
    Rtl::TStrings* GetDescription() override;
    TFormFactory GetFormFactory() override { return FFormFactory; }
    std::string GetName() override { return FName; }
    Rtl::Intf<ICommandList> GetSubCommands() override { return FSubCommands; }

private:
    std::unique_ptr<Rtl::TStrings> FDescription;
    TFormFactory FFormFactory;
    std::string FName;
    Rtl::Intf<ICommandList> FSubCommands;
};

class TToolService : public BaseRuntime::TService, public IToolService {
    TN_CLASS(TToolService, BaseRuntime::TService, IToolService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    void AfterConstruction() override;
    Rtl::Intf<ICommandList> GetCommands() override { return FCommands; }
    Rtl::Intf<ICommand> NewCommand(const std::string& name, const TFormFactory& factory, const std::string& description);

protected:
    void DoStartup() override;
    // Subclasses add their commands here.
    virtual void SetupToolList() {}

private:
    Rtl::Intf<ICommandList> FCommands;
};

// (owner, the database's utilities, the persistence manager): the form.
using TCreateDBStatusFormMethod =
    Rtl::TMethod<TUiControl*(TUiControl* owner, BaseStore::IVantor2Utilities* util, BaseStore::IPersistenceMgr* persistence)>;

class TVantorToolService : public BaseRuntime::TService, public IToolService {
    TN_CLASS(TVantorToolService, BaseRuntime::TService, IToolService)
    TN_FORWARD_ISERVICE(BaseRuntime::TService)
public:
    void AfterConstruction() override;
    // A new list on every call: who may see which command is decided now.
    Rtl::Intf<ICommandList> GetCommands() override;
    TUiControl* HandleLoggedInUsers(TUiControl* owner, TUiControl* parent);
    TUiControl* HandleQueryUpdate(TUiControl* owner, TUiControl* parent);
    TUiControl* HandleCleanup(TUiControl* owner, TUiControl* parent);
    TUiControl* HandleDatabaseStatus(TUiControl* owner, TUiControl* parent, const TCreateDBStatusFormMethod& hook);
};

namespace impVantorToolService {
// Set by the user-interface package that provides the forms; unassigned at load.
TCreateDBStatusFormMethod& OnCreateDBLoginForm();
TCreateDBStatusFormMethod& OnCreateDBQueryUpdateForm();
TCreateDBStatusFormMethod& OnCreateDBCleanupForm();
} // namespace impVantorToolService

} // namespace BaseModelSupport
