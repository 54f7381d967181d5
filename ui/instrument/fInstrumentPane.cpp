#include "ui/instrument/fInstrumentPane.h"

#include "foundation/base/strings/QblStrings.h"
#include "foundation/framework/services/intService.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDSecurity.h"
#include "persistence/intZDSecurityMgr.h"
#include "platform/core/Format.h"
#include "ui/shell/impZDGUIBroker.h"
#include "ui/viewkit/ViewKitDialogs.h"

namespace DevicePanes {

using namespace DeviceModel::intZDInstrument;
using BaseRuntime::NelkoES_Warning;
using Rtl::Intf;

namespace {
constexpr const char* PersistenceAuthor = "PersistenceMgr";
constexpr const char* ObjectEventName = "ObjectEvent";
constexpr const char* InstrumentRight = "Instrument";
// One object behind two interfaces.
bool SameObject(Rtl::IInterface* a, Rtl::IInterface* b) {
    return dynamic_cast<void*>(a) == dynamic_cast<void*>(b);
}
} // namespace

std::string NameOf(Rtl::IInterface* object) {
    Intf<BaseStore::IEMNamedObject> named =
        Rtl::Supports<BaseStore::IEMNamedObject>(Intf<Rtl::IInterface>(object));
    return named ? named->GetName() : std::string();
} // namespace

TInstrumentPane::TInstrumentPane(Rtl::TComponent* owner) : BasePanes::TBaseExpModelPane(owner) {
    SetTitle("Instrument");
    lblTitle->SetCaption("Instrument");
    InstrumentSource = Rtl::New<TInstrumentSource>(this);
    InstrumentSource->SetName("InstrumentSource");
    InstrumentSource->CalculatedProperties = {InstrumentNameProperty};
    InstrumentSource->OnGetCalcValue = [this](ViewKit::TQblObjectSource*, int, const std::string& p,
                                              Rtl::Variant& v) { return InstrumentSourceGetCalcValue(p, v); };
    InstrumentSource->OnUpdateCalcValue = [this](ViewKit::TQblObjectSource*, Rtl::TObject*, int,
                                                 const Rtl::Variant& v, const std::string& p) {
        return InstrumentSourceUpdateCalcValue(v, p);
    };
    InstrumentSource->OnValidateUpdate = [this](ViewKit::TQblObjectSource*, int row, int index,
                                                const Rtl::Variant& v) {
        return InstrumentSourceValidateUpdate(row, index, v);
    };
    InstrumentSource->OnSourceChanged = [this](ViewKit::TQblObjectSource*, int kind, int, int) {
        InstrumentSourceSourceChanged(kind);
    };
    aclInstrument = Rtl::New<UiKit::TActionList>(this);
    aclInstrument->SetName("aclInstrument");
    actInstConnect = Rtl::New<UiKit::TAction>(this);
    actInstConnect->SetName("actInstConnect");
    actInstConnect->Caption = "actInstConnect";
    actInstConnect->SetActionList(aclInstrument);
    actInstConnect->OnExecute = [this](Rtl::TObject* sender) { actInstConnectExecute(sender); };
    // The list's update runs once per idle round, through its first action.
    actInstConnect->OnUpdate = [this](Rtl::TObject* sender) { aclMainUpdate(sender); };
    actMakeDefault = Rtl::New<UiKit::TAction>(this);
    actMakeDefault->SetName("actMakeDefault");
    actMakeDefault->Caption = "Make Default";
    actMakeDefault->SetActionList(aclInstrument);
    actMakeDefault->OnExecute = [this](Rtl::TObject* sender) { actMakeDefaultExecute(sender); };
}

void TInstrumentPane::BeforeDestruction() {
    if (FSubscribed && BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::Nelko()->GetPublisher())
            publisher->Unsubscribe(
                PersistenceAuthor, ObjectEventName,
                BaseRuntime::TArticleHandler::Bind<&TInstrumentPane::ArticleHandlerPersistenceEvents>(this));
    FSubscribed = false;
    InstrumentSource->SetActive(false);
    BasePanes::TBaseExpModelPane::BeforeDestruction();
}

Intf<IInstrumentManager> TInstrumentPane::Manager() {
    return InstrumentManager();
}

Intf<IEMInstrument> TInstrumentPane::GetInstrument() {
    return Rtl::Supports<IEMInstrument>(GetEMRoot());
}

bool TInstrumentPane::GetConnected() {
    Intf<IEMInstrument> instrument = GetInstrument();
    return instrument && instrument->GetConnected();
}

void TInstrumentPane::CheckConnected() {
    if (!GetConnected()) throw EInstrument("Instrument is not connected!", 8068, NelkoES_Warning);
}

void TInstrumentPane::VerifyInstrumentConnected() {
    Intf<IEMInstrument> instrument = GetInstrument();
    if (!instrument || instrument->HasHeartbeat()) return;
    actInstConnect->Checked = false;
    try {
        instrument->Disconnect(true);
    } catch (const Rtl::Exception& e) {
        throw ENoHeartbeat(
            e.Message(), 8071, NelkoES_Warning,
            "Unable to communicate with instrument. Please verify the instrument is properly connected.");
    }
    throw ENoHeartbeat(
        "INST005:Unable to communicate with instrument. Please verify the instrument is properly connected.",
        8072, NelkoES_Warning);
}

bool TInstrumentPane::IsAnyInstrumentBusy() {
    Intf<IInstrumentManager> manager = Manager();
    if (!manager || manager->GetActiveCount() <= 0) return false;
    ViewKit::CUIMessageDlg("The application is currently busy running an experiment.",
                           BaseRuntime::QblForms::TMsgDlgType::Warning, BaseRuntime::QblForms::mbOK);
    return true;
}

std::string TInstrumentPane::GetInstrumentName() {
    throw EInstrument(BaseRuntime::NelkoFmt, "Class %s did not override GetInstrumentName",
                      {std::string(ClassName())}, 8070, NelkoES_Warning);
}

void TInstrumentPane::SetInstrumentName(const std::string&) {
    throw EInstrument(BaseRuntime::NelkoFmt, "Class %s did not override SetInstrumentName",
                      {std::string(ClassName())}, 8073, NelkoES_Warning);
}

void TInstrumentPane::doNameChanged() {
    if (OnNameChanged) OnNameChanged(this);
}

bool TInstrumentPane::HasObjectRight(BaseStore::TAccessType access) {
    Intf<BaseViews::IEMApplication> app = GetExpApp();
    if (!app) return true;
    if (Intf<BaseStore::ISecurityMgr> security = app->GetSecurityMgr();
        security && !security->GetSecurityEnabled())
        return true;
    Intf<BaseRuntime::IQALoginContext> context = app->GetLoginContext();
    return context &&
           context->CheckObjectPermission("Object Rights", GetInstrument().get(),
                                          BaseStore::intZDSecurity::AccessTypeToQAASString(access));
}

// ---- Life cycle

void TInstrumentPane::Initialize() {
    SetAlign(BaseViews::palMaximizeParent);
    SetTitleBarVisible(true);
    BasePanes::TBaseExpModelPane::Initialize();
    Intf<IEMInstrument> instrument = GetInstrument();
    if (instrument && !instrument->GetId().empty())
        if (Intf<IInstrumentManager> manager = Manager())
            manager->GetComputer()->AcquireKnownInstrument(instrument->GetId());
    ReserveInstrument();
    if (!FSubscribed && BaseRuntime::NelkoInstalled())
        if (Intf<BaseRuntime::IPublisher> publisher = BaseRuntime::Nelko()->GetPublisher()) {
            publisher->Subscribe(
                PersistenceAuthor, ObjectEventName,
                BaseRuntime::TArticleHandler::Bind<&TInstrumentPane::ArticleHandlerPersistenceEvents>(this));
            FSubscribed = true;
        }
}

void TInstrumentPane::ReserveInstrument() {
    Intf<IEMInstrument> instrument = GetInstrument();
    // A reservation the pane holds already is kept: forgetting it (Initialize runs after the object was set)
    // would leave the instrument reserved for good.
    if (instrument && FInstrumentReserved && instrument->GetIsReserved()) return;
    // The rights are read afresh: on a re-pointing the kept ones are still the previous object's.
    Intf<BaseStore::IEMPersistent> subject = RightsPersistent();
    const bool mayWrite = GetLockState().Contains(BaseStore::lsActiveWrite) &&
                          (!subject || subject->CanAccess(BaseStore::atModify));
    if (instrument && !instrument->GetIsReserved() && mayWrite) {
        FReservationKey = instrument->Reserve(InstrumentEditorReservation);
        FInstrumentReserved = true;
    } else {
        FInstrumentReserved = false;
    }
}

void TInstrumentPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    BasePanes::TBaseExpModelPane::EMRootChanging(newObject);
    Intf<BaseStore::IEMRoot> previous = GetEMRoot();
    if (!previous || previous.get() == newObject) return;
    Intf<IEMInstrument> old = Rtl::Supports<IEMInstrument>(previous);
    if (!old) return;
    // A pane that goes leaves the connection as it is; one pointed at another object lets its instrument go.
    const TEMInstrumentState state = old->GetState();
    if (!Destroying() && (state == isConnected || state == isConnecting || state == isOnline))
        old->Disconnect(false);
    HookInstrument(previous.get(), false);
    ReleaseReservation(old.get());
}

void TInstrumentPane::HookInstrument(BaseStore::IEMRoot* object, bool on) {
    const auto handler = BaseStore::TModificationEvent::Bind<&TInstrumentPane::HandleInstrumentModified>(this);
    if (on)
        object->AddModifiedHandler(handler);
    else
        object->RemoveModifiedHandler(handler);
}

void TInstrumentPane::ReleaseReservation(IEMInstrument* instrument) {
    if (FInstrumentReserved && instrument) instrument->Release(FReservationKey);
    FInstrumentReserved = false;
}

void TInstrumentPane::EMRootChanged(BaseStore::IEMRoot* object) {
    BasePanes::TBaseExpModelPane::EMRootChanged(object);
    InstrumentSource->SetEMRoot(object);
    if (GetInstrument()) {
        HookInstrument(object, true);
        ReserveInstrument();
        SetTitle(NameOf(object));
    } else {
        SetTitle("");
    }
}

void TInstrumentPane::ArticleHandlerPersistenceEvents(BaseRuntime::IPubArticle* article) {
    if (!article || article->GetAuthor() != PersistenceAuthor || article->GetName() != ObjectEventName)
        return;
    Intf<BaseStore::IPersistenceEventArticle> event =
        Rtl::Supports<BaseStore::IPersistenceEventArticle>(Intf<Rtl::IInterface>(article));
    if (!event) return;
    Intf<BaseStore::IBasePersistenceCapable> object = event->GetExpObject();
    Intf<IEMInstrument> found = Rtl::Supports<IEMInstrument>(object);
    if (!found)
        if (Intf<BaseStore::IFolderEntry> entry = Rtl::Supports<BaseStore::IFolderEntry>(object);
            entry && entry->GetIsTargetLoaded())
            found = Rtl::Supports<IEMInstrument>(entry->GetTargetObject());
    Intf<IEMInstrument> own = GetInstrument();
    if (found && own && SameObject(found.get(), own.get())) SetInstrumentName(NameOf(found.get()));
}

// ---- Actions

void TInstrumentPane::aclMainUpdate(Rtl::TObject*) {
    Intf<IEMInstrument> instrument = GetInstrument();
    if (instrument) {
        const TEMInstrumentState state = instrument->GetState();
        actInstConnect->Checked = (state == isConnected || state == isDisconnecting || state == isActive) &&
                                  actInstConnect->Enabled;
    } else {
        actInstConnect->Checked = false;
    }
    actMakeDefault->Enabled = [&] {
        if (!HasGUIRight(BaseStore::atExecute, InstrumentRight)) return false;
        Intf<IInstrumentManager> manager = Manager();
        if (!instrument || !manager) return false;
        Intf<IEMComputer> computer = manager->GetComputer();
        if (!computer->GetKnownInstruments()->ById(instrument->GetId())) return false;
        Intf<IEMKnownInstrument> active = computer->GetActiveKnownInstrument();
        if (!active) return true;
        Intf<IEMInstrument> held = active->GetInstrument();
        if (!held) return true;
        return !(held->GetState() == isActive || SameObject(held.get(), instrument.get()));
    }();
    if (actInstConnect->Enabled != actMakeDefault->Enabled) actInstConnect->Enabled = actMakeDefault->Enabled;
}

void TInstrumentPane::actMakeDefaultExecute(Rtl::TObject*) {
    Intf<IInstrumentManager> manager = Manager();
    if (!manager) return;
    if (Intf<IEMInstrument> active = manager->GetActiveInstrument(); active && active->GetConnected()) {
        active->Disconnect(true);
        if (Intf<IInstrLogSession> session = active->GetLogSession(); session && session->GetActive())
            session->Stop(true);
    }
    manager->SetActiveInstrument(GetInstrument().get());
}

void TInstrumentPane::actInstConnectExecute(Rtl::TObject* sender) {
    SetEnabled(false);
    struct TEnableAgain {
        TInstrumentPane* Pane;
        ~TEnableAgain() { Pane->SetEnabled(true); }
    } enableAgain{this};
    UiKit::TBusyCursor busy;
    DoInstConnectExecute(sender);
}

void TInstrumentPane::DoInstConnectExecute(Rtl::TObject*) {
    Intf<IEMInstrument> instrument = GetInstrument();
    if (!instrument) return;
    switch (instrument->GetState()) {
    case isDisconnected: {
        Intf<IInstrumentManager> manager = Manager();
        Intf<BaseRuntime::IQblDispatcherThread> dispatcher;
        if (manager && manager->GetOnGetDispatcher()) dispatcher = manager->GetOnGetDispatcher()();
        instrument->Connect(manager ? manager->GetComputer().get() : nullptr, dispatcher.get(), true, false,
                            false);
        DoAfterConnect();
        break;
    }
    case isConnected:
    case isConnecting:
    case isOnline:
        instrument->Disconnect(false);
        DoAfterDisconnect();
        break;
    case isActive:
        throw EInstrument("Can't disconnect the instrument while it's active!", 8069, NelkoES_Warning);
    case isDisconnecting:
        break;
    }
}

// ---- Closing, saving, rights

void TInstrumentPane::CloseQuery(Rtl::TObject* sender, bool& canClose) {
    Intf<IEMInstrument> instrument = GetInstrument();
    if (instrument && instrument->GetState() == isActive) {
        ViewKit::CUIShowMessage("The instrument pane cannot be closed while the instrument is running!");
        canClose = false;
        return;
    }
    BasePanes::TBaseExpModelPane::CloseQuery(sender, canClose);
}

bool TInstrumentPane::OkToSave(std::string& message) {
    // The kit's pane answers only that a descendant must say; this one does.
    message.clear();
    Intf<IEMInstrument> instrument = GetInstrument();
    if (!instrument) return true;
    if (instrument->GetId().empty()) {
        message = "Can't save an instrument object which has never been connected.";
        return false;
    }
    Intf<BaseViews::IEMApplication> app = GetExpApp();
    Intf<BaseStore::IPersistenceMgr> mgr = app ? app->GetPersistenceMgr() : nullptr;
    Intf<IEMInstrument> other;
    if (mgr && instrument->InstrumentIdAlreadyExists(mgr.get(), other)) {
        message = Core::Format("Another instrument (%s) already exists in the database with the same id "
                               "(%s).\r\nDuplicate instruments are not allowed.",
                               {NameOf(other.get()), instrument->GetId()});
        return false;
    }
    return true;
}

void TInstrumentPane::RenameInstrument(const std::string& name) {
    Intf<IEMInstrument> instrument = GetInstrument();
    if (!instrument) return;
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    if (Intf<BaseStore::IEMPersistent> persistent = Rtl::Supports<BaseStore::IEMPersistent>(root);
        persistent && persistent->GetIsPersistent())
        if (Intf<BaseStore::IFSCapable> fs = Rtl::Supports<BaseStore::IFSCapable>(root))
            if (Intf<BaseStore::IFolderEntry> entry = fs->GetBaseFolderEntry())
                if (Intf<BaseStore::IFolder> parent = entry->GetParentFolder()) {
                    parent->RenameEntry(entry.get(), name);
                    return;
                }
    Rtl::As<BaseStore::IEMNamedObject>(root)->SetName(name);
}

void TInstrumentPane::DoTransferToObject() {
    BasePanes::TBaseExpModelPane::DoTransferToObject();
    if (GetInstrument()) RenameInstrument(GetInstrumentName());
}

std::string TInstrumentPane::MakeAppPropertyPath() {
    Intf<BaseStore::IEMPersistent> persistent = Rtl::Supports<BaseStore::IEMPersistent>(GetEMRoot());
    if (!persistent) return "/System/ActiveUser/";
    if (persistent->GetUID().empty()) persistent->SetUID(BaseRuntime::QblStrings::CreateGUIDStr());
    return "/System/ActiveUser/" + persistent->GetUID();
}

void TInstrumentPane::EvaluateAccessRights() {
    BasePanes::TBaseExpModelPane::EvaluateAccessRights();
    SetReadOnly(!(HasGUIRight(BaseStore::atExecute, InstrumentRight) && HasObjectRight(BaseStore::atModify)));
}

// ---- The name cell

bool TInstrumentPane::InstrumentSourceGetCalcValue(const std::string& property, Rtl::Variant& value) {
    if (property != InstrumentNameProperty) return false;
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    value = Rtl::Variant(NameOf(root.get()));
    return true;
}

bool TInstrumentPane::InstrumentSourceUpdateCalcValue(const Rtl::Variant& value,
                                                      const std::string& property) {
    if (property != InstrumentNameProperty) return false;
    RenameInstrument(value.AsString());
    doNameChanged();
    return true;
}

bool TInstrumentPane::InstrumentSourceValidateUpdate(int, int propertyIndex, const Rtl::Variant& value) {
    return !(propertyIndex == -1 && InstrumentSource->ValidatingProperty == InstrumentNameProperty &&
             value.AsString().empty());
}

void TInstrumentPane::InstrumentSourceSourceChanged(int kind) {
    // A value stored through the source (the name) may be the first sight of the instrument's known entry.
    if (kind != ViewKit::sckValue) return;
    Intf<IEMInstrument> instrument = GetInstrument();
    if (instrument && !instrument->GetId().empty())
        if (Intf<IInstrumentManager> manager = Manager())
            manager->GetComputer()->AcquireKnownInstrument(instrument->GetId());
}

const Rtl::TClassRegistrar RegisterInstrumentPane(TInstrumentPane::StaticClass());

} // namespace DevicePanes
