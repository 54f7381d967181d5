/*
 * Builds trees of named commands whose factories open forms, and offers them through two services.
 * TToolService creates one list at startup and lets subclasses fill it. TVantorToolService
 * assembles its list on each request from the form hooks that are assigned and the permission of
 * the logged-in user. Running one of its commands leads through a Handle method to
 * HandleDatabaseStatus, which looks up the database utilities and passes them to the hook. The
 * hooks are shared by the whole process, and a command appears only if its hook was assigned
 * before the list was requested.
 */
#include "model/support/impToolService.h"

#include "foundation/framework/security/intQAAS.h"
#include "model/intDUDuvModel.h"
#include "persistence/impVantor2Database.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDPersistence.h"
#include "platform/rtl/Lists.h"

namespace BaseModelSupport {

using namespace BaseRuntime;
using namespace BaseStore;
using Rtl::Intf;

// ---- TCommandList

namespace {
// Shared by Get and Delete. With three items the indexes 0 to 2 are valid, and index 3 ends in
// "List index out of bounds (3)".
[[noreturn]] void OutOfList(std::int32_t index) {
    throw Rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
}
} // namespace

Intf<Rtl::IInterface> TCommandList::Get(std::int32_t index) {
    if (index < 0 || index >= Count()) OutOfList(index);
    return FItems[static_cast<std::size_t>(index)];
}

std::int32_t TCommandList::Add(Rtl::IInterface* item) {
    // Null and duplicates are accepted; IndexOf then reports the first match.
    FItems.emplace_back(item);
    return Count() - 1;
}

void TCommandList::Delete(std::int32_t index) {
    if (index < 0 || index >= Count()) OutOfList(index);
    // Later items move down by one, so indexes held by a caller go stale: after deleting item 1 of
    // three, the former item 2 is item 1.
    FItems.erase(FItems.begin() + index);
}

std::int32_t TCommandList::IndexOf(Rtl::IInterface* item) {
    // Compares interface addresses, so an item should be looked up through the same interface
    // pointer with which it was added. The result is -1 when there is no match.
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item) return static_cast<std::int32_t>(i);
    return -1;
}

Intf<ICommand> TCommandList::GetCommand(std::int32_t index) { return Rtl::As<ICommand>(Get(index)); }

Intf<ICommand> TCommandList::NewCommand(const std::string& name, const TFormFactory& factory,
                                        const std::string& description) {
    // The local reference keeps the command alive while it is added. The caller gets the listed
    // command itself, so sub-commands added to it become part of this tree.
    Intf<ICommand> command(Rtl::New<TCommand>(name, factory, description));
    Add(command.get());
    return command;
}

// ---- TCommand

TCommand::TCommand(const std::string& name, const TFormFactory& factory, const std::string& description)
    : FFormFactory(factory), FName(name) {
    // An empty text leaves FDescription null, so GetDescription can return null and callers have
    // to test for it.
    if (!description.empty()) {
        auto list = std::make_unique<Rtl::TStringList>();
        list->SetText(description);
        FDescription = std::move(list);
    }
    // Created for leaf commands too, so GetSubCommands gives an empty list there and callers can
    // walk the tree without a null test.
    FSubCommands = Intf<ICommandList>(Rtl::New<TCommandList>());
}

TCommand::~TCommand() = default;

// The command keeps ownership; the pointer is valid only while the command lives.
Rtl::TStrings* TCommand::GetDescription() { return FDescription.get(); }

// ---- TToolService

void TToolService::AfterConstruction() {
    TService::AfterConstruction();
    FVersionDescription = "KORAL Tool service";
}

void TToolService::DoStartup() {
    TService::DoStartup();
    // The list must exist before SetupToolList, because subclasses add to it through NewCommand.
    // Before startup GetCommands returns null, and another startup begins with a fresh list.
    FCommands = Intf<ICommandList>(Rtl::New<TCommandList>());
    SetupToolList();
}

Intf<ICommand> TToolService::NewCommand(const std::string& name, const TFormFactory& factory,
                                        const std::string& description) {
    // Usable only after DoStartup has created FCommands.
    return FCommands->NewCommand(name, factory, description);
}

// ---- TVantorToolService

namespace impVantorToolService {
// The returned reference serves for both assigning and reading the hook. As a local static it is
// constructed on first use, so a package can assign it during its own static initialisation,
// whatever the load order.
TCreateDBStatusFormMethod& OnCreateDBLoginForm() {
    static TCreateDBStatusFormMethod hook;
    return hook;
}
TCreateDBStatusFormMethod& OnCreateDBQueryUpdateForm() {
    static TCreateDBStatusFormMethod hook;
    return hook;
}
TCreateDBStatusFormMethod& OnCreateDBCleanupForm() {
    static TCreateDBStatusFormMethod hook;
    return hook;
}
} // namespace impVantorToolService

namespace {

// The persistence service's manager, or nil when no such service is loaded.
Intf<IPersistenceMgr> ToolServicePersistenceMgr() {
    // Every step tests the result of the one before, so a missing framework, service manager or
    // service ends in null instead of an exception. GetCommands can thus be called while no
    // persistence is loaded.
    if (!NelkoInstalled()) return nullptr;
    Intf<IServiceManager> services = Nelko()->GetServiceManager();
    Intf<IService> service = services ? services->GetService(IEMExpProvider::IID) : nullptr;
    Intf<IEMExpProvider> provider = service ? Rtl::Supports<IEMExpProvider>(service) : nullptr;
    return provider ? provider->GetPersistenceMgr() : nullptr;
}

// Without a persistence provider and a logged-in manager nobody may administer the database.
bool MayAdminister() {
    Intf<IPersistenceMgr> mgr = ToolServicePersistenceMgr();
    Intf<IQALoginContext> context = mgr ? mgr->GetLoginContext() : nullptr;
    return context && context->CheckPermission("Administration", "DatabaseAdministration", "Execute");
}

} // namespace

void TVantorToolService::AfterConstruction() {
    TService::AfterConstruction();
    FVersionDescription = "Vantor Admin GUI Service";
}

Intf<ICommandList> TVantorToolService::GetCommands() {
    using namespace impVantorToolService;
    Intf<ICommandList> result(Rtl::New<TCommandList>());
    // Without hooks the result is an empty list, not null, and the permission is not looked up.
    if (!OnCreateDBLoginForm() && !OnCreateDBQueryUpdateForm() && !OnCreateDBCleanupForm()) return result;
    // The outer list gets this single entry, which has no form of its own; the real commands go
    // into its sub-list.
    Intf<ICommandList> group = result->NewCommand("Database Information", {}, "Database Information")->GetSubCommands();
    if (OnCreateDBLoginForm())
        group->NewCommand("View Logged In Users", TFormFactory::Bind<&TVantorToolService::HandleLoggedInUsers>(this),
                          "Display the users logged into the current database.");
    // Asked once per call, so both decisions below rest on the same answer.
    const bool mayAdminister = MayAdminister();
    if (OnCreateDBQueryUpdateForm()) {
        const TFormFactory factory = TFormFactory::Bind<&TVantorToolService::HandleQueryUpdate>(this);
        // Both entries share one factory and open the form of the same hook; the permission
        // changes only the name and description.
        if (mayAdminister)
            group->NewCommand("Update Query Engine", factory,
                              "View status of the query engine. Allows updating if out of date.");
        else
            group->NewCommand("Query Engine Status", factory, "View status of the query engine.");
    }
    // Left out entirely without the permission. If this is the only hook assigned, such a user
    // gets the group with no commands in it.
    if (mayAdminister && OnCreateDBCleanupForm())
        group->NewCommand("Clean-up Database", TFormFactory::Bind<&TVantorToolService::HandleCleanup>(this),
                          "Perform a batch export, optionally deleting the exported objects.");
    return result;
}

TUiControl* TVantorToolService::HandleLoggedInUsers(TUiControl* owner, TUiControl* parent) {
    // The hook is read when the command runs, not when the list was built, so a later assignment
    // takes effect for existing commands as well.
    return HandleDatabaseStatus(owner, parent, impVantorToolService::OnCreateDBLoginForm());
}

TUiControl* TVantorToolService::HandleQueryUpdate(TUiControl* owner, TUiControl* parent) {
    return HandleDatabaseStatus(owner, parent, impVantorToolService::OnCreateDBQueryUpdateForm());
}

TUiControl* TVantorToolService::HandleCleanup(TUiControl* owner, TUiControl* parent) {
    return HandleDatabaseStatus(owner, parent, impVantorToolService::OnCreateDBCleanupForm());
}

// Common path of the three commands. The parent control is not used; the form is created with the
// owner alone.
TUiControl* TVantorToolService::HandleDatabaseStatus(TUiControl* owner, TUiControl*,
                                                     const TCreateDBStatusFormMethod& hook) {
    Intf<IEMExpProvider> provider = Rtl::As<IEMExpProvider>(Nelko()->GetServiceManager()->FindService(IEMExpProvider::IID));
    Intf<IPersistenceMgr> mgr = provider->GetPersistenceMgr();
    Intf<IDatabase> database = mgr ? Rtl::As<IPersistenceMgrImpl>(mgr)->GetDatabase() : nullptr;
    Intf<IVantor2Utilities> util = database ? Rtl::Supports<IVantor2Utilities>(database) : nullptr;
    // One warning covers a missing manager, a missing database, a database without these utilities
    // and an unassigned hook.
    if (!util || !hook)
        throw BaseModel::EEMException("Unable to get database information", 1102, NelkoES_Warning);
    // The hook gets plain pointers, and the local references end on return. A form that keeps
    // using them has to take references of its own.
    return hook(owner, util.get(), mgr.get());
}

namespace {
// These objects register the classes when the module is loaded; the alias makes the second service
// available under another name too.
const Rtl::TClassRegistrar RegisterToolService(TToolService::StaticClass());
const Rtl::TClassRegistrar RegisterVantorToolService(TVantorToolService::StaticClass());
const Rtl::TClassAliasRegistrar RegisterVantorToolAlias(TVantorToolService::StaticClass(), "Vantor_Admin_GUI");
} // namespace

} // namespace BaseModelSupport
