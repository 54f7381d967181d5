/*
 * Lets a user add, rename, remove and edit stored instruments. TfrmManageInstruments loads the
 * instruments folder into a list object, shows it in a TManageInstrumentList and, when destroyed,
 * stores what is new or modified. The list pane checks rights before a command, then carries the
 * change on to the folder and to the computer's known instruments, whose names have to stay in
 * step. A new instrument is named in a second step, posted to the main loop and guarded by FAlive.
 * TInstrumentEditor saves a single instrument, and TManageDeviceOverview shows a fixed text.
 */
#include "ui/instrument/fManageInstruments.h"

#include "foundation/framework/services/intService.h"
#include "instrument/impZDInstrument.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurity.h"
#include "persistence/intZDSecurityMgr.h"
#include "platform/core/Format.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"
#include "ui/instrument/fInstrumentPane.h"
#include "ui/viewkit/CUIControls.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <exception>

namespace DevicePanes {

using namespace DeviceModel::intZDInstrument;
using BaseStore::IEMRoot;
using Rtl::Intf;

namespace {

// Asks the service manager for the application. Null when the runtime is not installed, has no
// service manager or offers no such service; the form's AfterConstruction turns that null into an
// exception.
Intf<BaseViews::IEMApplication> FindApplication() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    Intf<BaseRuntime::IService> service =
        manager ? manager->GetService(BaseViews::IEMApplication::IID) : nullptr;
    return service ? Rtl::Supports<BaseViews::IEMApplication>(service) : nullptr;
}

// The family's instrument class, as the experiment-model extension names it.
Intf<BaseRuntime::IObjectClass> FamilyInstrumentClass() {
    // Null at any stage of the lookup ends in a null class, which DoAddItem has to expect.
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    Intf<BaseRuntime::IService> service =
        manager ? manager->GetService(BaseStore::IExpModelExtension::IID) : nullptr;
    Intf<BaseStore::IExpModelExtension> extension = Rtl::Supports<BaseStore::IExpModelExtension>(service);
    return extension ? extension->GetInstrumentObjectClass() : nullptr;
}

// The security manager of a persistence manager (the manager answers it itself).
Intf<BaseStore::ISecurityMgr> SecurityOf(BaseStore::IPersistenceMgr* mgr) {
    // A null manager gives a null security manager, and CanAddItem and CanRenameItem read that as
    // a refusal.
    return mgr ? Rtl::Supports<BaseStore::ISecurityMgr>(Intf<BaseStore::IPersistenceMgr>(mgr)) : nullptr;
}

} // namespace

// ---- TManageInstrumentList

TManageInstrumentList::TManageInstrumentList(Rtl::TComponent* owner) : BasePanes::TExpChildListPane(owner) {
    lblItems->SetCaption("Instruments");
    lblItems->SetWidth(76);
    // Setting OnChange replaces the handler already there, so that one is kept and called first;
    // cbItemsChange then sees the selection after the inherited handling.
    UiKit::TNotifyEvent inherited = cbItems->OnChange;
    cbItems->OnChange = [this, inherited](Rtl::TObject* sender) {
        if (inherited) inherited(sender);
        cbItemsChange();
    };
}

void TManageInstrumentList::AfterConstruction() {
    // The base's control before the line list is the list's own label, which this pane's form shows as
    // "Instruments": nothing is hidden.
    BasePanes::TExpChildListPane::AfterConstruction();
}

// Clearing the flag comes first, so that a naming step still waiting in the main loop does
// nothing. The name handlers capture this pane and are taken off while the pane manager can still
// list the panes.
void TManageInstrumentList::BeforeDestruction() {
    *FAlive = false;
    HookNamePanes(false);
    BasePanes::TExpChildListPane::BeforeDestruction();
}

// The instrument is the one of the pane on show; null without an active pane or when its model is
// something else.
Intf<IEMInstrument> TManageInstrumentList::GetInstrument() {
    BaseViews::IExpChildPane* pane = GetActivePane();
    return pane ? Rtl::Supports<IEMInstrument>(pane->GetModelObject()) : nullptr;
}

// Sets or clears the name handler on the instrument panes that exist now; other kinds of pane are
// passed over, and without a pane manager the loop does not run. Hooking a pane twice does no
// harm, as the handler is assigned, not added, and a name change is still reported once.
void TManageInstrumentList::HookNamePanes(bool hook) {
    BaseViews::TExpPaneManager* panes = GetPaneManager();
    for (int i = 0; panes && i < panes->GetPaneCount(); ++i)
        if (auto* pane = dynamic_cast<TInstrumentPane*>(panes->GetPanes(i)->GetPaneObject())) {
            if (hook)
                pane->OnNameChanged = [this](Rtl::TObject* sender) { handleNameChangeEvent(sender); };
            else
                pane->OnNameChanged = nullptr;
        }
}

// Hooks after the base has taken the new root. EMRootChanging is the counterpart and unhooks
// before the base deals with the change, so panes of the old root no longer report here.
void TManageInstrumentList::EMRootChanged(BaseStore::IEMRoot* object) {
    BasePanes::TExpChildListPane::EMRootChanged(object);
    HookNamePanes(true);
}

void TManageInstrumentList::EMRootChanging(BaseStore::IEMRoot* newObject) {
    HookNamePanes(false);
    BasePanes::TExpChildListPane::EMRootChanging(newObject);
}

void TManageInstrumentList::InitializePane(BaseViews::IExpChildPane* pane) {
    BasePanes::TExpChildListPane::InitializePane(pane);
    // Panes are made when their instrument is first shown, after the list was set: each is hooked as it
    // comes.
    if (auto* instrumentPane = dynamic_cast<TInstrumentPane*>(pane->GetPaneObject()))
        instrumentPane->OnNameChanged = [this](Rtl::TObject* sender) { handleNameChangeEvent(sender); };
}

// Asks the right to create an "Instrument" from the application's persistence manager. Without an
// application or a security manager the answer is no, and the reason stays empty in either case.
bool TManageInstrumentList::CanAddItem(std::string& reason) {
    reason.clear();
    Intf<BaseViews::IEMApplication> app = GetExpApp();
    Intf<BaseStore::ISecurityMgr> security = app ? SecurityOf(app->GetPersistenceMgr().get()) : nullptr;
    return security && security->CanCreate("Instrument", false);
}

// Three hurdles in turn: the base's own rule with a pane on show, the delete right of the
// logged-in user, and the rule that the instrument in use stays.
bool TManageInstrumentList::CanRemoveItem() {
    if (!BasePanes::TExpChildListPane::CanRemoveItem() || !GetActivePane()) return false;
    Intf<IEMRoot> item = GetActivePane()->GetModelObject();
    Intf<BaseViews::IEMApplication> app = GetExpApp();
    if (app) {
        Intf<BaseStore::ISecurityMgr> security = app->GetSecurityMgr();
        // A missing security manager counts as security switched on, so the login context must
        // then grant the delete right. Just a manager that reports security as disabled skips the
        // question.
        if (!security || security->GetSecurityEnabled()) {
            Intf<BaseRuntime::IQALoginContext> context = app->GetLoginContext();
            if (!context || !context->CheckObjectPermission(
                                "Object Rights", item.get(),
                                BaseStore::intZDSecurity::AccessTypeToQAASString(BaseStore::atDelete)))
                return false;
        }
    }
    // An instrument equivalent to the manager's active one cannot be removed. Without a manager or
    // an active instrument there is nothing to compare, and the removal is allowed.
    if (Intf<IInstrumentManager> manager = InstrumentManager())
        if (Intf<IEMInstrument> active = manager->GetActiveInstrument())
            if (Intf<BaseRuntime::IIntfPersistent> a = Rtl::Supports<BaseRuntime::IIntfPersistent>(active))
                if (a->EquivalentTo(Rtl::Supports<BaseRuntime::IIntfPersistent>(item).get())) return false;
    return true;
}

// The right comes from the persistence manager the instrument itself belongs to, not from the
// application's. An instrument without one cannot be renamed by this command; naming a new
// instrument goes through AskForName, which does not ask here.
bool TManageInstrumentList::CanRenameItem() {
    if (!BasePanes::TExpChildListPane::CanRenameItem() || !GetActivePane()) return false;
    Intf<BaseStore::IBasePersistenceCapable> pc =
        Rtl::Supports<BaseStore::IBasePersistenceCapable>(GetActivePane()->GetModelObject());
    if (!pc) return false;
    Intf<BaseStore::IPersistenceMgr> mgr = pc->GetPersistenceMgr();
    Intf<BaseStore::ISecurityMgr> security = SecurityOf(mgr.get());
    return security && security->CanRename(pc.get());
}

void TManageInstrumentList::cbItemsChange() {
    // The list pane's own rights stay the list's (this session's alone): with the instrument as their
    // subject, its commands would need a write lock on the instrument shown, and an instrument held by nobody
    // could never be removed. Removing asks the instrument's delete right itself.
    Intf<IEMRoot> item = GetActiveItem();
    // The instrument's own pane takes the selected item as the subject of its rights, so its
    // editing follows that instrument while the list's commands do not.
    if (auto* pane = dynamic_cast<BasePanes::TExpChildPane*>(GetActivePane()))
        pane->SetObjectRightsSubject(item.get());
}

// The base chooses a line first; the active instrument's line then replaces that choice. It is
// looked up by name, and if no line has the name, the base's choice stands.
void TManageInstrumentList::InitItemIndex() {
    BasePanes::TExpChildListPane::InitItemIndex();
    Intf<IInstrumentManager> manager = InstrumentManager();
    Intf<IEMInstrument> active = manager ? manager->GetActiveInstrument() : nullptr;
    if (!active) return;
    const int line = cbItems->IndexOf(NameOf(active.get()));
    if (line >= 0) cbItems->SetItemIndex(line);
}

// The argument may be an object class; anything else falls back to the family's instrument class.
// The base is tried with the class first and may create the instrument itself.
void TManageInstrumentList::DoAddItem(Rtl::IInterface* object, Intf<IEMRoot>& result) {
    Intf<BaseRuntime::IObjectClass> cls =
        Rtl::Supports<BaseRuntime::IObjectClass>(Intf<Rtl::IInterface>(object));
    if (!cls) cls = FamilyInstrumentClass();
    BasePanes::TExpChildListPane::DoAddItem(cls.get(), result);
    // When the base made nothing, the instrument is created here and handed to the base a second
    // time, now as a finished object. Its name is "New " and the class's category, so a category
    // "Reader" gives "New Reader". Application setup and defaults come before the second call, so
    // that the list receives a complete instrument.
    if (!result && cls) {
        Intf<IEMRoot> made = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            cls->GetName(), nullptr, "New " + cls->GetCategory());
        if (Intf<BaseStore::IEMPersistent> persistent = Rtl::Supports<BaseStore::IEMPersistent>(made))
            if (Intf<BaseViews::IEMApplication> app = GetExpApp()) app->InitNewPersistentObject(made.get());
        if (made) made->ApplyDefault();
        BasePanes::TExpChildListPane::DoAddItem(made.get(), result);
    }
    // The name is asked for once the add has ended (the new pane is on show then).
    std::weak_ptr<bool> alive = FAlive;
    // The pane may be gone before the main loop gets to this call. The weak pointer does not keep
    // the flag alive, so a destroyed pane fails at lock(), and one in the middle of its
    // destruction fails on the flag's value.
    Core::post([this, alive] {
        if (auto flag = alive.lock(); flag && *flag) WMConfirmAdd();
    });
}

// AskForName answers false for a cancelled dialog and for a refused name alike, so in both cases
// the instrument just added is taken out again.
void TManageInstrumentList::WMConfirmAdd() {
    Intf<IEMInstrument> instrument = GetInstrument();
    if (!instrument) return;
    if (!AskForName(instrument.get())) RemoveItem(Rtl::As<IEMRoot>(instrument).get());
}

// Returns true once the name is accepted, even if the user left it unchanged. The dialog works on
// a local copy, so cancelling leaves the instrument as it was.
bool TManageInstrumentList::AskForName(IEMInstrument* instrument) {
    Intf<IEMRoot> root = Rtl::As<IEMRoot>(Intf<IEMInstrument>(instrument));
    Intf<BaseStore::IEMNamedObject> named = Rtl::As<BaseStore::IEMNamedObject>(root);
    Intf<BaseRuntime::IObjectClass> cls = root->GetObjectClass();
    std::string name = named->GetName();
    if (!ViewKit::InputQuery(cls ? cls->GetDescription() : std::string(), "Edit Name:", name)) return false;
    Intf<BaseStore::IEMPersistent> persistent = Rtl::Supports<BaseStore::IEMPersistent>(root);
    // A stored instrument is renamed through its folder entry, by the parent folder. One that is
    // not stored yet is checked with CanRename and then named directly.
    if (persistent && persistent->GetIsPersistent()) {
        Intf<BaseStore::IFolderEntry> entry = Rtl::As<BaseStore::IFSCapable>(root)->GetBaseFolderEntry();
        entry->GetParentFolder()->RenameEntry(entry.get(), name);
    } else {
        std::string reason;
        if (!CanRename(name, named.get(), reason)) {
            ViewKit::CUIShowMessage("Cannot rename " + named->GetName() + ".\r\n\r\n" + reason);
            return false;
        }
        named->SetName(name);
    }
    // Must follow the renaming: DoRenameItem reads the name from the object again to pass it to
    // the known instruments and the pane title, and SyncItems then renews the lines.
    DoRenameItem(root.get());
    SyncItems();
    return true;
}

// Removing reaches three places: the base's list, the instruments folder and the computer's known
// instruments.
void TManageInstrumentList::DoRemoveItem(BaseStore::IEMRoot* object) {
    BasePanes::TExpChildListPane::DoRemoveItem(object);
    Intf<IEMRoot> item(object);
    Intf<BaseStore::IEMPersistent> persistent = Rtl::Supports<BaseStore::IEMPersistent>(item);
    // An instrument with an active lock keeps its folder entry, and so does one that was never
    // stored, having none to delete; both still leave the list.
    const bool held = persistent && BaseStore::intZDPersistence::HasActiveLock(persistent->GetLockState());
    if (persistent && persistent->GetIsPersistent() && !held)
        if (Intf<BaseStore::IFSCapable> fs = Rtl::Supports<BaseStore::IFSCapable>(item))
            if (Intf<BaseStore::IFolderEntry> entry = fs->GetBaseFolderEntry())
                entry->GetParentFolder()->DeleteEntry(entry.get());
    if (Intf<IInstrumentManager> manager = InstrumentManager()) {
        // The known entry is found by name, which works because DoRenameItem gives it each new
        // name. If the two names differed, the entry would stay behind.
        Intf<BaseStore::IEMList> known =
            Rtl::Supports<BaseStore::IEMList>(manager->GetComputer()->GetKnownInstruments());
        if (Intf<IEMRoot> entry = known ? known->ByObjectName(NameOf(item.get())) : nullptr)
            known->Remove(entry.get());
    }
}

// Passes a new name on to the known instruments and the pane title. Objects that are not
// instruments get just the base's handling.
void TManageInstrumentList::DoRenameItem(BaseStore::IEMRoot* object) {
    BasePanes::TExpChildListPane::DoRenameItem(object);
    Intf<IEMInstrument> instrument = Rtl::Supports<IEMInstrument>(Intf<IEMRoot>(object));
    if (!instrument) return;
    const std::string name = NameOf(object);
    // Looked up by id, not by name: the instrument already has its new name here while the known
    // entry still has the old one, so a search by name would miss it.
    if (Intf<IInstrumentManager> manager = InstrumentManager())
        if (Intf<IEMKnownInstrument> known =
                manager->GetComputer()->GetKnownInstruments()->ById(instrument->GetId()))
            if (Intf<BaseStore::IEMNamedObject> entry = Rtl::Supports<BaseStore::IEMNamedObject>(known))
                entry->SetName(name);
    if (auto* pane = dynamic_cast<BaseViews::IViPane*>(GetActivePane())) pane->SetTitle(name);
}

// Called when the name was changed in an instrument pane. The object has the name already, so
// nothing is asked; senders of another class are ignored.
void TManageInstrumentList::handleNameChangeEvent(Rtl::TObject* sender) {
    auto* pane = dynamic_cast<TInstrumentPane*>(sender);
    if (!pane) return;
    // The line of the pane's instrument shows the name again; its known-instrument entry takes it as well.
    SyncItems();
    if (Intf<IEMRoot> root = pane->GetEMRoot()) DoRenameItem(root.get());
}

// ---- TfrmManageInstruments

TfrmManageInstruments::TfrmManageInstruments(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetName("frmManageInstruments");
    SetCaption("Manage Instruments");
    // Room for a plate instrument's pane: its connection, lamp and instrument settings side by side, and its
    // information columns under them.
    SetClientSize(1080, 660);
}

// The order matters: the list object and the application come first, then the list is filled, and
// the pane is made last so that it receives a complete list as its root.
void TfrmManageInstruments::AfterConstruction() {
    UiKit::TForm::AfterConstruction();
    FInstrumentList = Rtl::Supports<IEMInstrumentList>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
        &DeviceModel::impZDInstrument::TEMInstrumentList::StaticClass(), nullptr, std::string()));
    FApplication = FindApplication();
    // Nothing below works without the application. After this exception FApplication is null, and
    // BeforeDestruction then returns without trying to save.
    if (!FApplication)
        throw DeviceModel::EInstException("No experiment model application service available.", 9138,
                                          BaseRuntime::NelkoES_Warning);
    Intf<BaseStore::IEMList> items = Rtl::Supports<BaseStore::IEMList>(FInstrumentList);
    Intf<BaseStore::IPersistenceMgr> mgr = FApplication->GetPersistenceMgr();
    Intf<BaseStore::IFolder> folder = mgr ? mgr->GetFolderSystem()->GetInstrumentsFolder() : nullptr;
    // Without a persistence manager the folder is null and the list stays empty. Entries without a
    // target, or with one that is not an instrument, are left out.
    for (int i = 0; folder && i < folder->GetEntryCount(); ++i) {
        Intf<BaseStore::IFolderEntry> entry = folder->GetEntries(i);
        Intf<BaseStore::IFSCapable> target = entry ? entry->GetTargetObject() : nullptr;
        if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(target); root && Rtl::Supports<IEMInstrument>(root))
            items->Add(root.get(), false);
    }
    FListPane = Rtl::New<TManageInstrumentList>(this);
    FListPane->SetName("ManageInstrumentList");
    FListPane->SetParent(this);
    static_cast<UiKit::TControl*>(FListPane)->SetAlign(UiKit::alClient);
    // The application is set before the root, and both before Initialize, so the pane can reach
    // them when it sets itself up; it is made visible when that is done.
    FListPane->SetViApplication(Rtl::Supports<BaseViews::IViApplication>(FApplication).get());
    FListPane->SetEMRoot(Rtl::As<IEMRoot>(FInstrumentList).get());
    FListPane->Initialize();
    FListPane->SetVisible(true);
}

// Stores the instruments still in the list. Both references are needed for that, so a form whose
// construction did not get that far is passed over.
void TfrmManageInstruments::BeforeDestruction() {
    UiKit::TForm::BeforeDestruction();
    if (!FInstrumentList || !FApplication) return;
    Intf<BaseStore::IPersistenceMgr> mgr = FApplication->GetPersistenceMgr();
    Intf<BaseStore::IEMList> items = Rtl::Supports<BaseStore::IEMList>(FInstrumentList);
    // The form may go from its owner's teardown: a save that fails is reported, and the others are stored.
    for (int i = 0; mgr && i < items->GetCount(); ++i) {
        Intf<IEMRoot> item = items->GetItems(i);
        try {
            Intf<BaseStore::IEMPersistent> persistent = Rtl::Supports<BaseStore::IEMPersistent>(item);
            // A new instrument gets a folder entry and is not saved a second time; a modified one
            // is saved; the rest are not touched. With one of each kind that makes one AddEntry
            // and one SaveObject call.
            if (persistent && persistent->GetIsPersistentNew())
                mgr->GetFolderSystem()->GetInstrumentsFolder()->AddEntry(item.get(), "");
            else if (item->GetIsModified())
                mgr->SaveObject(Rtl::Supports<BaseStore::IBasePersistenceCapable>(item).get(), "", false);
        } catch (...) {
            if (Rtl::TApplication* program = Rtl::Application())
                program->HandleException(this, std::current_exception());
        }
    }
    // Releases the list and the application after the last save; a further call would find them
    // null and return early.
    FInstrumentList = nullptr;
    FApplication = nullptr;
}

// ---- TManageDeviceOverview

TManageDeviceOverview::TManageDeviceOverview(Rtl::TComponent* owner)
    : BasePanes::TExpChildListOverview(owner) {
    SetTitle("Overview");
    Description = Rtl::New<UiKit::TLabel>(this);
    Description->SetName("Description");
    Description->SetParent(pnlBody);
    Description->SetBounds(12, 12, 560, 60);
    Description->SetCaption(
        "This is the instrument overview page.\r\rSpecifications need to be drawn up as to what should "
        "be here. Probably at least a list of instruments.");
}

// ---- TInstrumentEditor

Intf<IEMInstrument> TInstrumentEditor::GetInstrument() {
    // Null when the editor has no root or its root is not an instrument.
    return Rtl::Supports<IEMInstrument>(GetEMRoot());
}

void TInstrumentEditor::NameChanged(const std::string& name) {
    SetTitle(name);
}

// The values on screen go into the object first, or the save would store the old ones. True means
// stored; a missing root or persistence manager gives false without a message.
bool TInstrumentEditor::Save(const std::string& path) {
    TransferToObject();
    Intf<IEMRoot> root = GetEMRoot();
    Intf<IEMInstrument> instrument = GetInstrument();
    Intf<BaseViews::IEMApplication> app = GetExpApp();
    Intf<BaseStore::IPersistenceMgr> mgr = app ? app->GetPersistenceMgr() : nullptr;
    if (!root || !mgr) return false;
    try {
        Intf<BaseStore::IEMPersistent> persistent = Rtl::Supports<BaseStore::IEMPersistent>(root);
        // An instrument not stored yet needs a folder entry, and success is judged by whether
        // AddEntry returns one. For a stored instrument the path plays no part: it is saved where
        // it is.
        if (persistent && !persistent->GetIsPersistent()) {
            Intf<BaseStore::IFolder> folder = mgr->GetFolderSystem()->GetInstrumentsFolder();
            // The path is searched from the root folder with "/" between its parts, as in
            // "Lab/Plates". If it is empty or leads to no subfolder, the instruments folder is
            // used.
            if (!path.empty())
                if (auto entry = Rtl::Supports<BaseStore::ISubFolderEntry>(
                        mgr->GetFolderSystem()->GetRoot()->FindEntryByPath(path, "/")))
                    folder = entry->GetFolder();
            return bool(folder->AddEntry(root.get(), ""));
        }
        mgr->SaveObject(Rtl::Supports<BaseStore::IBasePersistenceCapable>(root).get(), "", false);
        return true;
    } catch (const EDuplicateInstrument& e) {
        // Just the duplicate id is handled here, with a message naming the instrument that already
        // has it; other exceptions pass on to the caller.
        ViewKit::CUIMessageDlg(
            Core::Format("Another instrument (%s) already exists in the database with the same id "
                         "(%s).\r\nDuplicate instruments are not allowed.",
                         {NameOf(e.ExistingInstrument.get()), instrument ? instrument->GetId() : ""}),
            BaseRuntime::QblForms::TMsgDlgType::Error, BaseRuntime::QblForms::mbOK);
        return false;
    }
}

// These four objects exist for their constructors, which hand the classes to the class registry
// during static initialization; nothing else here refers to them.
const Rtl::TClassRegistrar RegisterManageInstruments(TfrmManageInstruments::StaticClass());
const Rtl::TClassRegistrar RegisterManageInstrumentList(TManageInstrumentList::StaticClass());
const Rtl::TClassRegistrar RegisterManageDeviceOverview(TManageDeviceOverview::StaticClass());
const Rtl::TClassRegistrar RegisterInstrumentEditor(TInstrumentEditor::StaticClass());

} // namespace DevicePanes
