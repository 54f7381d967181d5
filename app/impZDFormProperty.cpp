/*
 * Copies bounds, window state and panel sizes between live windows and the active user's
 * preferences, and writes changed preferences to the store. FindFormsProperty is the way in for
 * the manager's methods: when it yields null, restoring returns false and saving does nothing.
 * Restoring adds an entry for an unknown name while saving updates existing entries alone, so a
 * window must have gone through a restore before its state can be kept. SaveForm and SaveComponent
 * change objects in memory; SaveFormPreferences is the separate step that persists them.
 */
#include "app/impZDFormProperty.h"

#include "foundation/framework/services/intService.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"

using namespace BaseModel;
using BaseStore::IPersistenceMgr;
using Rtl::Intf;

namespace BaseAppViews {

namespace {

// These namespace-scope objects register the classes as the module loads, through their
// constructors; no explicit call is needed.
const Rtl::TClassRegistrar RegisterFormProperty(TZDFormProperty::StaticClass());
const Rtl::TClassRegistrar RegisterFormsProperty(TZDFormsProperty::StaticClass());
const Rtl::TClassRegistrar RegisterStringsProperty(TZDStringsProperty::StaticClass());

// The manager's class while the package is loaded.
struct TManagerClass {
    Rtl::TClass Saved;
    // Saved takes the previous class before it is overwritten. The existing manager is released
    // before the switch, so that an instance of the old class does not stay in use after it.
    TManagerClass() : Saved(intFormProperties::FormPropertyMgrClass()) {
        intFormProperties::ReleaseFormPropertyMgr();
        intFormProperties::FormPropertyMgrClass() = &TZDFormPropertyMgr::StaticClass();
    }
    // Mirrors the constructor: the manager instance goes first, because its code belongs to this
    // module, then the previous class is put back.
    ~TManagerClass() {
        intFormProperties::ReleaseFormPropertyMgr();
        intFormProperties::FormPropertyMgrClass() = Saved;
    }
};
const TManagerClass ManagerClass;

[[noreturn]] void FramesNotSupported() { throw Rtl::EAssertionFailed("This needs to be implemented"); }

// Turns each expected failure into null: no Nelko, no service manager, or a lookup that throws an
// Rtl::Exception. Callers therefore need just a null test; exceptions of other types still pass
// through.
Intf<BaseStore::IEMExpProvider> Provider() {
    if (!BaseRuntime::NelkoInstalled()) return nullptr;
    Intf<BaseRuntime::IServiceManager> manager = BaseRuntime::Nelko()->GetServiceManager();
    if (!manager) return nullptr;
    try {
        return Rtl::Supports<BaseStore::IEMExpProvider>(manager->FindService(BaseStore::IEMExpProvider::IID));
    } catch (const Rtl::Exception&) {
        return nullptr;
    }
}

Intf<IZDFormPropertyAware> AwareOf(Rtl::IInterface* obj) {
    return obj ? Rtl::Supports<IZDFormPropertyAware>(Intf<Rtl::IInterface>(obj)) : nullptr;
}

} // namespace

// ---- Strings

TZDStringsProperty::~TZDStringsProperty() {
    // FItems is created in Constructed rather than in a constructor, so it is still null if the
    // object is destroyed before that step.
    if (FItems) FItems->Free();
}

void TZDStringsProperty::Constructed() {
    // The list and its change handler are in place before the base's Constructed runs. The other
    // methods use FItems without a null test and rely on this having happened.
    FItems = Rtl::New<Rtl::TStringList>();
    FItems->OnChange = [this](Rtl::TObject* sender) { ItemsChanged(sender); };
    TAppProperty::Constructed();
}

void TZDStringsProperty::ItemsChanged(Rtl::TObject*) { Modified(AsEMRoot(), "FormItems", mtUpdate); }

// Returns the live list, not a copy. Edits made through it fire OnChange and so mark the property
// modified; the property keeps ownership.
Rtl::TStrings* TZDStringsProperty::GetItems() { return FItems; }

void TZDStringsProperty::SetItems(Rtl::TStrings* value) {
    // The lines are copied, so the caller keeps its own list. Null empties the list instead of
    // replacing it, which keeps the pointer and its OnChange handler valid.
    if (value) FItems->Assign(value);
    else FItems->Clear();
}

void TZDStringsProperty::Assign(Rtl::TPersistent* source) {
    TAppProperty::Assign(source);
    // A source that is not a strings property leaves the current lines untouched.
    if (auto* src = dynamic_cast<TZDStringsProperty*>(source)) FItems->Assign(src->FItems);
}

void TZDStringsProperty::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TAppProperty::SaveToStream(writer, owner);
    writer->WriteStringlist(FItems, "FormItems");
}

void TZDStringsProperty::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                        std::uint16_t version) {
    TAppProperty::LoadFromStream(reader, owner, version);
    // Data without this name empties the list, so an object that is loaded again does not keep
    // lines from its earlier state.
    if (reader->HasName("FormItems"))
        reader->ReadStrings(FItems, "FormItems");
    else
        FItems->Clear();
}

// ---- Form property

void TZDFormProperty::SetInt(std::int32_t& field, std::int32_t value, const char* key) {
    // An equal value returns before Modified. With FLeft at 100, SetLeft(100) reports nothing,
    // while SetLeft(120) stores 120 and then reports "FormLeft". Re-saving an unmoved window thus
    // leaves its bounds unmarked.
    if (field == value) return;
    field = value;
    Modified(AsEMRoot(), key, mtUpdate);
}

void TZDFormProperty::SetWindowState(TZDWindowState value) {
    if (FWindowState == value) return;
    FWindowState = value;
    Modified(AsEMRoot(), "FormWinState", mtUpdate);
}

void TZDFormProperty::HelperSaveSplitterPanel(IZDSplitPanel* panel) {
    if (!panel) return;
    // The alignment picks the one size worth keeping. A left panel named Tree, 240 wide and 600
    // high, gives the line Tree=240; the same panel aligned to the top gives Tree=600. Other
    // alignments store nothing.
    switch (panel->PanelAlign()) {
    case paLeft:
    case paRight: GetItems()->SetValues(panel->PanelName(), std::to_string(panel->PanelWidth())); break;
    case paTop:
    case paBottom: GetItems()->SetValues(panel->PanelName(), std::to_string(panel->PanelHeight())); break;
    default: break;
    }
}

void TZDFormProperty::HelperLoadSplitterPanel(IZDSplitPanel* panel) {
    if (!panel) return;
    const std::string text = GetItems()->Values(panel->PanelName());
    // The stored line holds a bare number, so the panel must be aligned as it was when saved. If
    // the line is missing or not a number, StrToIntDef falls back to the panel's current size and
    // the panel stays as it is.
    switch (panel->PanelAlign()) {
    case paLeft:
    case paRight: panel->SetPanelWidth(Rtl::StrToIntDef(text, panel->PanelWidth())); break;
    case paTop:
    case paBottom: panel->SetPanelHeight(Rtl::StrToIntDef(text, panel->PanelHeight())); break;
    default: break;
    }
}

void TZDFormProperty::Assign(Rtl::TPersistent* source) {
    if (auto* src = dynamic_cast<TZDFormProperty*>(source)) {
        // Goes through the setters, not the fields, so that each bound that differs is reported as
        // modified.
        SetTop(src->FTop);
        SetLeft(src->FLeft);
        SetWidth(src->FWidth);
        SetHeight(src->FHeight);
    }
    TZDStringsProperty::Assign(source);
}

void TZDFormProperty::AssignFromForm(IZDForm* form) {
    if (form->IsFrame()) FramesNotSupported();
    // The component name is the key by which RestoreForm and SaveForm look the entry up.
    SetName(form->ComponentName());
    const TZDWindowState state = form->WindowState();
    // Outside the normal state the current bounds are not the ones to return to. A window of 800
    // by 600 that is maximised to 1920 by 1080 is stored as 800 by 600, with the state kept
    // separately.
    const TZDFormRect r = state == wsNormal ? form->Bounds() : form->NormalGeometry();
    SetTop(r.Top);
    SetLeft(r.Left);
    SetWidth(r.Width);
    SetHeight(r.Height);
    SetWindowState(state);
    // The form's own hook comes last, so it finds bounds and state already filled in and can add
    // its lines to them.
    if (Intf<IZDFormPropertyAware> aware = AwareOf(form->AsInterface()))
        aware->SaveFormProperty(static_cast<IZDFormProperty*>(this));
}

void TZDFormProperty::AssignToForm(IZDForm* form) {
    if (form->IsFrame()) FramesNotSupported();
    form->SetDesignedPosition();
    // A minimised window also takes this branch: it gets its bounds first and is minimised
    // afterwards. The size test keeps a property that was never filled, with width and height 0,
    // from collapsing the form.
    if (FWindowState != wsMaximized) {
        if (FWidth > 0 && FHeight > 0) form->SetBounds({FLeft, FTop, FWidth, FHeight});
    } else {
        // The stored rectangle becomes the normal geometry, the size the window returns to when it
        // leaves the maximised state set below.
        form->SetNormalGeometry({FLeft, FTop, FWidth, FHeight});
    }
    // The main window minimised is the application minimised.
    form->SetWindowState(FWindowState);
    if (Intf<IZDFormPropertyAware> aware = AwareOf(form->AsInterface()))
        aware->LoadFormProperty(static_cast<IZDFormProperty*>(this));
}

void TZDFormProperty::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    TZDStringsProperty::SaveToStream(writer, owner);
    writer->WriteInteger(FTop, "FormTop");
    writer->WriteInteger(FLeft, "FormLeft");
    writer->WriteInteger(FWidth, "FormWidth");
    writer->WriteInteger(FHeight, "FormHeight");
    writer->WriteEnum(Rtl::TypeInfo<TZDWindowState>(), FWindowState, "FormWinState");
}

void TZDFormProperty::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                     std::uint16_t version) {
    TZDStringsProperty::LoadFromStream(reader, owner, version);
    // Each read passes the current field as its default, so an absent entry keeps the value it
    // had. The fields are written directly, which bypasses the setters and their Modified calls.
    FTop = reader->ReadInteger("FormTop", FTop);
    FLeft = reader->ReadInteger("FormLeft", FLeft);
    FWidth = reader->ReadInteger("FormWidth", FWidth);
    FHeight = reader->ReadInteger("FormHeight", FHeight);
    FWindowState = static_cast<TZDWindowState>(
        reader->ReadEnum(Rtl::TypeInfo<TZDWindowState>(), "FormWinState", FWindowState));
}

// ---- Manager

Intf<IZDFormsProperty> TZDFormPropertyMgr::FindFormsProperty() {
    // The chain runs from provider to persistence manager, security manager and active user. A
    // null at one link is passed on to the next, so the single test on user covers them all.
    Intf<BaseStore::IEMExpProvider> provider = Provider();
    Intf<IPersistenceMgr> mgr = provider ? provider->GetPersistenceMgr() : nullptr;
    Intf<BaseStore::ISecurityMgr> security = Rtl::Supports<BaseStore::ISecurityMgr>(mgr);
    Intf<BaseStore::IEMUser> user = security ? security->GetActiveUser() : nullptr;
    if (!user) return nullptr;
    Intf<BaseStore::IZDUserProperty> prefs =
        Rtl::Supports<BaseStore::IZDUserProperty>(user->GetPreferenceByName("User preferences"));
    if (!prefs) return nullptr;
    // Two lookups are needed: the general preferences hold the name under which the forms
    // container is stored.
    Intf<IZDFormsProperty> forms = Rtl::Supports<IZDFormsProperty>(user->GetPreferenceByName(prefs->GetPreferencesForms()));
    if (!forms) return nullptr;
    // An outdated container is replaced by its reloaded copy. If the reload does not yield a forms
    // property, the outdated one is still returned rather than null.
    if (Intf<BaseStore::IEMPersistent> persistent = Rtl::Supports<BaseStore::IEMPersistent>(forms);
        persistent && persistent->GetIsOutdated()) {
        Intf<BaseStore::IBasePersistenceCapable> reloaded =
            Rtl::As<BaseStore::IBasePersistenceCapable>(forms)->GetPersistenceMgr()->ReloadObject(forms.get());
        if (Intf<IZDFormsProperty> fresh = Rtl::Supports<IZDFormsProperty>(reloaded)) forms = fresh;
    }
    return forms;
}

Intf<IZDFormProperty> TZDFormPropertyMgr::FindOrAdd(const std::string& name, bool& found) {
    // Tells the caller whether the entry existed. A new entry is returned with found false, since
    // it holds defaults and not a saved layout.
    found = false;
    Intf<IZDFormsProperty> forms = FindFormsProperty();
    if (!forms) return nullptr;
    if (Intf<IZDFormProperty> existing = Rtl::Supports<IZDFormProperty>(forms->FindProperty(name, IZDFormProperty::IID))) {
        found = true;
        return existing;
    }
    Intf<TZDFormProperty> made(Rtl::New<TZDFormProperty>());
    // Named before it is added, so the container does not receive an entry without its lookup key.
    made->SetName(name);
    forms->GetProperties()->Add(static_cast<IZDFormProperty*>(made.get()), true);
    return Intf<IZDFormProperty>(static_cast<IZDFormProperty*>(made.get()));
}

namespace {
// Gets from the interface to the implementing object, because AssignToForm and AssignFromForm are
// not reached through IZDFormProperty here. An entry of another class gives null.
TZDFormProperty* ImplOf(IZDFormProperty* p) {
    return p ? dynamic_cast<TZDFormProperty*>(Rtl::As<BaseStore::IEMRoot>(Intf<IZDFormProperty>(p))->GetObject())
             : nullptr;
}
std::string NameOfComponent(Rtl::IInterface* component) {
    Intf<BaseStore::IEMNamedObject> named = Rtl::Supports<BaseStore::IEMNamedObject>(Intf<Rtl::IInterface>(component));
    // The object's own name wins, even when it is empty. The component name is tried just for
    // objects without IEMNamedObject, and an empty string is returned if neither applies.
    if (named) return named->GetName();
    if (Intf<BaseRuntime::INelkoIntfRoot> root = Rtl::Supports<BaseRuntime::INelkoIntfRoot>(Intf<Rtl::IInterface>(component)))
        if (auto* c = dynamic_cast<Rtl::TComponent*>(root->AsObject())) return c->Name();
    return {};
}
} // namespace

bool TZDFormPropertyMgr::RestoreForm(IZDForm* form) {
    if (!form) return false;
    bool found = false;
    Intf<IZDFormProperty> p = FindOrAdd(form->ComponentName(), found);
    // On a window's first restore FindOrAdd creates the entry and this returns false, leaving the
    // window as it is. After a save, the next restore finds the entry and applies it.
    if (!p || !found) return false;
    if (TZDFormProperty* impl = ImplOf(p.get())) impl->AssignToForm(form);
    return true;
}

bool TZDFormPropertyMgr::RestoreComponent(Rtl::IInterface* component) {
    Intf<IZDFormPropertyAware> aware = AwareOf(component);
    // Tested before FindOrAdd, so a component that cannot load a form property does not get an
    // entry.
    if (!aware) return false;
    bool found = false;
    Intf<IZDFormProperty> p = FindOrAdd(NameOfComponent(component), found);
    if (!p || !found) return false;
    aware->LoadFormProperty(p.get());
    return true;
}

void TZDFormPropertyMgr::SaveForm(IZDForm* form) {
    if (!form) return;
    try {
        Intf<IZDFormsProperty> forms = FindFormsProperty();
        if (!forms) return;
        Intf<IZDFormProperty> p =
            Rtl::Supports<IZDFormProperty>(forms->FindProperty(form->ComponentName(), IZDFormProperty::IID));
        // FindProperty is used here instead of FindOrAdd: a window without an entry gives null and
        // is skipped.
        if (TZDFormProperty* impl = ImplOf(p.get())) impl->AssignFromForm(form);
    } catch (...) {
        // A window that cannot be read keeps its stored state.
    }
}

void TZDFormPropertyMgr::SaveComponent(Rtl::IInterface* component) {
    Intf<IZDFormPropertyAware> aware = AwareOf(component);
    if (!aware) return;
    // Saving a component is best effort: an exception ends here and does not reach the caller,
    // whereas RestoreComponent lets it through.
    try {
        Intf<IZDFormsProperty> forms = FindFormsProperty();
        if (!forms) return;
        if (Intf<IZDFormProperty> p =
                Rtl::Supports<IZDFormProperty>(forms->FindProperty(NameOfComponent(component), IZDFormProperty::IID)))
            aware->SaveFormProperty(p.get());
    } catch (...) {
    }
}

void TZDFormPropertyMgr::SaveFormPreferences() {
    Intf<BaseStore::IEMExpProvider> provider = Provider();
    Intf<IPersistenceMgr> mgr = provider ? provider->GetPersistenceMgr() : nullptr;
    if (!mgr || !mgr->GetConnected()) return;
    Intf<IZDFormsProperty> forms = FindFormsProperty();
    Intf<BaseStore::IEMPersistent> persistent = Rtl::Supports<BaseStore::IEMPersistent>(forms);
    // The null test must stay first, as the other two conditions need an existing object.
    // Unmodified or deleted preferences are left alone, which spares the lock and the write.
    if (!persistent || !Rtl::As<BaseStore::IEMRoot>(forms)->GetIsModified() || persistent->GetIsDeleted()) return;
    const BaseStore::TLockStateSet locks = persistent->GetLockState();
    // One of these four lock states is enough to give up quietly. The changes remain in memory,
    // and a later call can try again.
    for (BaseStore::TLockState s : {BaseStore::lsActiveRead, BaseStore::lsActiveExclusive, BaseStore::lsOtherWrite,
                                    BaseStore::lsOtherExclusive})
        if (locks.Contains(s)) return;
    Intf<BaseStore::IBasePersistenceCapable> pc = Rtl::As<BaseStore::IBasePersistenceCapable>(forms);
    // Taken outside the try block: if locking itself throws, there is no lock to give back. Once
    // it succeeds, both the error path and the normal path unlock, and a failed save is rethrown
    // to the caller.
    mgr->LockObject(pc.get(), BaseStore::lmWrite);
    try {
        mgr->SaveObject(forms.get(), "", false);
    } catch (...) {
        mgr->UnlockObject(pc.get());
        throw;
    }
    mgr->UnlockObject(pc.get());
}

} // namespace BaseAppViews
