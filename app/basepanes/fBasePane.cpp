// The pane chain: title and body, the model object, locks and rights, templates.

#include "app/basepanes/fBasePane.h"

#include "app/basepanes/bpControls.h"
#include "app/basepanes/fObjectDialogs.h"
#include "foundation/framework/services/intService.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDSecurity.h"
#include "persistence/intZDSecurityMgr.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/uikit/EditControls.h"
#include "platform/ui/uikit/Menus.h"
#include "ui/shell/intZDCoreUI.h"


namespace BasePanes {

using Rtl::Intf;

namespace {

// Implements the pane layers, each adding to the one below: title, closing and article
// subscriptions; a bound model object; locks and rights for that object; and templates applied to
// or saved from it. A new object passes through EMRootChanging and EMRootChanged, and once the
// pane is initialized its rights are evaluated before its data is transferred to the controls. The
// lock state and rights are cached in the pane, so decisions such as CanModifyObject reflect the
// latest EvaluateAccessRights. BeforeDestruction lets go of the object first and the subscriptions
// after it.
template <class I>
Intf<I> ServiceOf() {
    Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
    Intf<BaseRuntime::IServiceManager> manager = nelko ? nelko->GetServiceManager() : nullptr;
    // Without a Nelko or a service manager the answer is null, so callers have to test it.
    return manager ? Rtl::Supports<I>(manager->GetService(I::IID)) : nullptr;
}

// Takes one leading T off a class name for use in a property path: "TBasePane" gives "BasePane",
// while a name of a single letter stays whole.
std::string ClassBaseName(std::string_view className) {
    std::string base(className);
    if (base.size() > 1 && (base[0] == 'T' || base[0] == 't')) base.erase(0, 1);
    return base;
}

// The size counts only for panels docked to an edge, as a height at top or bottom and as a width
// at left or right. Client panels pass 0, which is ignored.
UiKit::TPanel* NewPanel(Rtl::TComponent* owner, UiKit::TWinControl* parent, UiKit::TAlign align, int size,
                        const std::string& name) {
    auto* panel = Rtl::New<UiKit::TPanel>(owner);
    panel->SetName(name);
    panel->SetParent(parent);
    if (align == UiKit::alTop || align == UiKit::alBottom) panel->SetHeight(size);
    if (align == UiKit::alLeft || align == UiKit::alRight) panel->SetWidth(size);
    panel->SetAlign(align);
    return panel;
}

} // namespace

// Includes each access type from atCreate up to, but not including, atUnknown. This full set is
// what a pane starts with and what it falls back to when there is no object to ask.
TAccessTypeSet AllAccessRights() {
    TAccessTypeSet all;
    for (int t = BaseStore::atCreate; t < BaseStore::atUnknown; ++t) all.Include(static_cast<BaseStore::TAccessType>(t));
    return all;
}

// ---- TBasePane

TBasePane::TBasePane(Rtl::TComponent* owner) : BaseViews::TViPane(owner), FObjectRights(AllAccessRights()) {
    SetBounds(0, 0, 620, 420);
    pnlTitle = NewPanel(this, this, UiKit::alTop, 24, "pnlTitle");
    lblTitle = Rtl::New<UiKit::TLabel>(this);
    lblTitle->SetName("lblTitle");
    lblTitle->SetParent(pnlTitle);
    lblTitle->SetBounds(6, 4, 400, 16);
    lblTitle->SetAlign(UiKit::alLeft);
    pnlBody = NewPanel(this, this, UiKit::alClient, 0, "pnlBody");
    aclBase = Rtl::New<UiKit::TActionList>(this);
    aclBase->SetName("aclBase");
    actClose = Rtl::New<UiKit::TAction>(this);
    actClose->SetName("actClose");
    actClose->Caption = "Close";
    actClose->SetActionList(aclBase);
    actClose->OnExecute = [this](Rtl::TObject*) {
        if (OkToClose()) CloseRequested();
    };
}

void TBasePane::CloseQuery(Rtl::TObject* sender, bool& canClose) {
    BaseViews::TViPane::CloseQuery(sender, canClose);
    // OkToClose is asked only if the inherited query has not already refused, so a refused close
    // does not bring up a further question. The Close action puts the same question before
    // CloseRequested.
    if (canClose) canClose = OkToClose();
}

bool TBasePane::SubscribeArticle(const std::string& author, const std::string& articleName) {
    // The publisher is looked up at the first subscription and kept, so that unsubscribing later
    // goes to the same one.
    if (!FPublisher) {
        if (Intf<BaseViews::IViApplication> vi = GetViApplication())
            FPublisher = vi->GetViPublisher();
        else if (Intf<BaseViews::IEMApplication> app = GetExpApp())
            FPublisher = app->GetViPublisher();
    }
    // Nothing has been recorded at this point, so a later call tries the lookup again.
    if (!FPublisher) return false;
    // A pair already subscribed answers true without registering the handler twice; each pair
    // therefore stands once in FArticles and needs one Unsubscribe.
    for (const auto& a : FArticles)
        if (a.first == author && a.second == articleName) return true;
    FPublisher->Subscribe(author, articleName, BaseRuntime::TArticleHandler::Bind<&TBasePane::HandleArticle>(this));
    FArticles.emplace_back(author, articleName);
    return true;
}

void TBasePane::UnsubscribeArticles() {
    if (FPublisher)
        for (const auto& a : FArticles)
            FPublisher->Unsubscribe(a.first, a.second, BaseRuntime::TArticleHandler::Bind<&TBasePane::HandleArticle>(this));
    // With both the list and the publisher cleared, a second call does nothing and a new
    // subscription starts with a fresh lookup.
    FArticles.clear();
    FPublisher = nullptr;
}

void TBasePane::BeforeDestruction() {
    // No article may reach a pane that is going.
    UnsubscribeArticles();
    BaseViews::TViPane::BeforeDestruction();
}

void TBasePane::AfterInsertIntoFrame(BaseViews::IViPaneManager*) { ++FInsertCount; }
void TBasePane::BeforeRemoveFromFrame(BaseViews::IViPaneManager*) {}

bool TBasePane::SwitchToTemplateMode(std::string& message) { return BaseViews::TViPane::SwitchToTemplateMode(message); }

void TBasePane::Initialize() {
    BaseViews::TViPane::Initialize();
    // Set only after the inherited part is done. SetEMRoot tests this flag, so an object assigned
    // earlier is stored without being transferred to controls that may not be ready.
    FInitialized = true;
}

void TBasePane::EvaluateAccessRights() {}

// A pane without an object to lock reports an active write lock, which keeps it editable.
// TBaseExpModelPane falls back to this answer when it finds no persistent subject.
TLockStateSet TBasePane::GetLockState() { return TLockStateSet{BaseStore::lsActiveWrite}; }

// The path is the enclosing pane's path plus the own class name: a TDetailPane inside a pane at
// "A/B" gets "A/B/DetailPane".
std::string TBasePane::MakeAppPropertyPath() { return ParentAppPropertyPath() + "/" + ClassBaseName(ClassName()); }

std::string TBasePane::GetAppPropertyPath() {
    // Worked out at the first request and then kept, so moving the pane to another parent
    // afterwards does not change it. The first request should come once the pane has its parent or
    // owner.
    if (FAppPropertyPath.empty()) FAppPropertyPath = MakeAppPropertyPath();
    return FAppPropertyPath;
}

// Visual parents are searched before owners, and the nearest pane found supplies its own path,
// which it builds the same way. Asking an inner pane thus fixes the paths of the panes around it
// too. The root constant is used when neither chain holds a pane.
std::string TBasePane::ParentAppPropertyPath() {
    for (UiKit::TWinControl* p = Parent(); p; p = p->Parent())
        if (auto* pane = dynamic_cast<TBasePane*>(p)) return pane->GetAppPropertyPath();
    for (Rtl::TComponent* o = Owner(); o; o = o->Owner())
        if (auto* pane = dynamic_cast<TBasePane*>(o)) return pane->GetAppPropertyPath();
    return PaneAppPropertyRoot;
}

// Visits the owned components depth first, each one before those it owns. Setting the flag ends
// the walk on all levels, since they share it. The visitor must not free the component it is given
// unless it also stops, because the walk goes into that component next.
void TBasePane::VisitComponents(const std::function<void(Rtl::TComponent*, bool&)>& visitor) {
    bool stop = false;
    std::function<void(Rtl::TComponent*)> walk = [&](Rtl::TComponent* owner) {
        for (int i = 0; i < owner->ComponentCount() && !stop; ++i) {
            Rtl::TComponent* c = owner->Components(i);
            visitor(c, stop);
            if (!stop) walk(c);
        }
    };
    walk(this);
}

void TBasePane::DoTitleChange() {
    lblTitle->SetCaption(GetTitle());
    BaseViews::TViPane::DoTitleChange();
}

// ---- TExpChildPane

TExpChildPane::TExpChildPane(Rtl::TComponent* owner) : TBasePane(owner) {}

void TExpChildPane::BeforeDestruction() {
    // Descendants undo what they hooked to the object in EMRootChanging.
    if (FEMRoot) SetEMRoot(nullptr);
    TBasePane::BeforeDestruction();
}

void TExpChildPane::SetEMRoot(BaseStore::IEMRoot* value) {
    // Assigning the same object again does nothing; to show its changed contents, call
    // TransferFromObject instead.
    if (value == FEMRoot.get()) return;
    // Holds the new object while EMRootChanging runs, since FEMRoot still refers to the old one
    // and a descendant letting go of things there could release the last reference.
    Intf<BaseStore::IEMRoot> keep(value);
    EMRootChanging(value);
    FEMRoot = value;
    EMRootChanged(value);
    // Before Initialize, and while the pane is being destroyed, only the reference and the two
    // notifications change; rights and controls are left alone.
    if (Initialized() && !Destroying()) {
        EvaluateAccessRights();
        TransferFromObject();
    }
}

Intf<BaseStore::IEMPersistent> TExpChildPane::RightsPersistent() {
    // An explicit rights subject settles the matter even if it turns out not to be persistent: the
    // answer is then null and the owners are not searched.
    if (FRightsSubject) return Rtl::Supports<BaseStore::IEMPersistent>(FRightsSubject);
    // Otherwise the nearest persistent object counts, starting with the pane's own. A part that is
    // not persistent itself is thereby judged by the object that contains it.
    for (Intf<BaseStore::IEMRoot> o = FEMRoot; o; o = o->GetOwner())
        if (auto p = Rtl::Supports<BaseStore::IEMPersistent>(o)) return p;
    return nullptr;
}

Intf<BaseModel::IExperimentDataSource> TExpChildPane::GetExpData() {
    // A source set through SetExpData goes before the one found among the object and its owners.
    if (FExpData) return FExpData;
    for (Intf<BaseStore::IEMRoot> o = FEMRoot; o; o = o->GetOwner())
        if (auto d = Rtl::Supports<BaseModel::IExperimentDataSource>(o)) return d;
    return nullptr;
}

void TExpChildPane::SetExpData(BaseModel::IExperimentDataSource* data) { FExpData = data; }

void TExpChildPane::TransferFromObject() {
    // Filling the controls can set off handlers that ask for another transfer; such a nested
    // request is dropped. The flag is also cleared when the transfer throws, or the pane would
    // never load again.
    if (FTransferring) return;
    FTransferring = true;
    try {
        DoTransferFromObject();
    } catch (...) {
        FTransferring = false;
        throw;
    }
    FTransferring = false;
}

// ---- TBaseExpModelPane

void TBaseExpModelPane::Initialize() {
    TExpChildPane::Initialize();
    // An object assigned before initialization reaches the controls here. Rights come first, so
    // that the transfer already finds the right read-only state.
    EvaluateAccessRights();
    TransferFromObject();
}

TLockStateSet TBaseExpModelPane::GetLockState() {
    Intf<BaseStore::IEMPersistent> subject = RightsPersistent();
    if (!subject) return TExpChildPane::GetLockState();
    TLockStateSet state = subject->GetLockState();
    // A subject that is not persistent is treated as held for writing, whatever its own lock state
    // says, so that it can be edited.
    if (!subject->GetIsPersistent()) state.Include(BaseStore::lsActiveWrite);
    return state;
}

void TBaseExpModelPane::EvaluateAccessRights() {
    TExpChildPane::EvaluateAccessRights();
    // Both caches have to be filled before the SetReadOnly call below, because CanModifyObject
    // reads them.
    FLockState = GetLockState();
    Intf<BaseStore::IEMPersistent> subject = RightsPersistent();
    if (!subject) {
        FObjectRights = AllAccessRights();
    } else {
        TAccessTypeSet rights;
        for (int t = BaseStore::atCreate; t < BaseStore::atUnknown; ++t)
            if (subject->CanAccess(static_cast<BaseStore::TAccessType>(t)))
                rights.Include(static_cast<BaseStore::TAccessType>(t));
        FObjectRights = rights;
    }
    const std::string right = EditRightName();
    // Editing takes the write lock, the modify right on the object and, if the pane names one, the
    // GUI right. With lock and modify right present but the named GUI right refused, the pane is
    // read-only; an empty name skips that last check.
    SetReadOnly(!CanModifyObject() || (!right.empty() && !HasGUIRight(BaseStore::atModify, right)));
}

// Answers from the cached state, so a lock gained or lost shows only after the next
// EvaluateAccessRights.
bool TBaseExpModelPane::CanModifyObject() {
    return FLockState.Contains(BaseStore::lsActiveWrite) && FObjectRights.Contains(BaseStore::atModify);
}

Intf<BaseViews::IEMApplication> TBasePane::GetExpApp() {
    // The application hosting the pane is preferred if it supports the interface; the registered
    // service is the fallback for panes without such a host.
    if (Intf<BaseViews::IViApplication> vi = GetViApplication())
        if (auto app = Rtl::Supports<BaseViews::IEMApplication>(vi)) return app;
    return ServiceOf<BaseViews::IEMApplication>();
}

// Without an application, or with security switched off, the right is granted. Otherwise a login
// context must exist, be logged in and confirm the permission; an application that has no security
// manager also goes through this check.
bool TBaseExpModelPane::HasGUIRight(BaseStore::TAccessType access, const std::string& rightName) {
    Intf<BaseViews::IEMApplication> app = GetExpApp();
    if (!app) return true;
    if (Intf<BaseStore::ISecurityMgr> security = app->GetSecurityMgr(); security && !security->GetSecurityEnabled())
        return true;
    Intf<BaseRuntime::IQALoginContext> context = app->GetLoginContext();
    if (!context || !context->GetLoggedIn()) return false;
    return context->CheckPermission("GuiRights", rightName, BaseStore::intZDSecurity::AccessTypeToQAASString(access));
}

// ---- TBaseTemplateAwarePane

TBaseTemplateAwarePane::TBaseTemplateAwarePane(Rtl::TComponent* owner) : TBaseExpModelPane(owner) {
    pnlBottom = NewPanel(this, this, UiKit::alBottom, 44, "pnlBottom");
    tbarRight = NewPanel(this, pnlBottom, UiKit::alRight, 264, "tbarRight");
    tbarTemplates = NewPanel(this, pnlBottom, UiKit::alClient, 0, "tbarTemplates");
    aclTemplates = Rtl::New<UiKit::TActionList>(this);
    aclTemplates->SetName("aclTemplates");
    actApplyTemplate = Rtl::New<UiKit::TAction>(this);
    actApplyTemplate->SetName("actApplyTemplate");
    actApplyTemplate->Caption = "Apply Template...";
    actApplyTemplate->SetActionList(aclTemplates);
    actApplyTemplate->OnExecute = [this](Rtl::TObject*) { ChooseAndApplyTemplate(); };
    actSaveTemplate = Rtl::New<UiKit::TAction>(this);
    actSaveTemplate->SetName("actSaveTemplate");
    actSaveTemplate->Caption = "Save As Template...";
    actSaveTemplate->SetActionList(aclTemplates);
    actSaveTemplate->OnExecute = [this](Rtl::TObject*) { SaveAsTemplate(); };
    // Both actions share one updater, since the Templates button depends on the two together.
    for (UiKit::TAction* a : {actApplyTemplate, actSaveTemplate})
        a->OnUpdate = [this](Rtl::TObject*) { UpdateTemplateActions(); };
    pmTemplates = Rtl::New<UiKit::TPopupMenu>(this);
    pmTemplates->SetName("pmTemplates");
    pmTemplates->Add(actApplyTemplate->Caption, [this](Rtl::TObject*) { actApplyTemplate->Execute(); });
    pmTemplates->Add(actSaveTemplate->Caption, [this](Rtl::TObject*) { actSaveTemplate->Execute(); });
    // The menu entries hold only a caption and a handler, so the state of the actions is copied
    // over just before the menu opens. Indexes 0 and 1 follow the order of the Add calls above; an
    // entry inserted before them would shift the states.
    pmTemplates->OnPopup = [this](Rtl::TObject*) {
        UpdateTemplateActions();
        pmTemplates->Items(0).Enabled = actApplyTemplate->Enabled;
        pmTemplates->Items(1).Enabled = actSaveTemplate->Enabled;
    };
    btnTemplates = Rtl::New<UiKit::TButton>(this);
    btnTemplates->SetName("btnTemplates");
    btnTemplates->SetParent(tbarTemplates);
    btnTemplates->SetBounds(4, 4, 120, 36);
    btnTemplates->SetCaption("Templates");
    btnTemplates->OnClick = [this](Rtl::TObject*) { pmTemplates->Popup(btnTemplates, 0, btnTemplates->Height()); };
}

void TBaseTemplateAwarePane::UpdateTemplateActions() {
    actApplyTemplate->Enabled = AllowApplyTemplate();
    actSaveTemplate->Enabled = AllowSaveTemplate();
    // The button stays usable while at least one of the two actions is.
    btnTemplates->SetEnabled(actApplyTemplate->Enabled || actSaveTemplate->Enabled);
}

void TBaseTemplateAwarePane::EvaluateAccessRights() {
    TBaseExpModelPane::EvaluateAccessRights();
    // Comes after the inherited evaluation, because AllowApplyTemplate relies on the rights cached
    // there.
    UpdateTemplateActions();
}

bool TBaseTemplateAwarePane::AllowApplyTemplate() { return GetEMRoot() && CanModifyObject(); }
// Saving reads the object without changing it, so an object is enough and a read-only pane can
// still save a template.
bool TBaseTemplateAwarePane::AllowSaveTemplate() { return bool(GetEMRoot()); }
void TBaseTemplateAwarePane::TemplateApplied() { TransferFromObject(); }

std::vector<std::string> TBaseTemplateAwarePane::TemplateClassNames() { return {"Template"}; }

void TBaseTemplateAwarePane::ApplyTemplate(BaseStore::IEMTemplate* aTemplate) {
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    // A missing template or object is passed over silently, whereas a refusal further down raises
    // a warning.
    if (!aTemplate || !root) return;
    if (!AllowApplyTemplate())
        throw BaseModel::EEMException("Templates cannot be applied to this object here.", 8058,
                                      BaseRuntime::NelkoES_Warning);
    Rtl::TOwned<Rtl::TStringList> reasons = Rtl::NewOwned<Rtl::TStringList>();
    // The object has the last word and may give several reasons, which are joined into one
    // message. A refusal without reasons gets the general text, so the warning is not empty.
    if (!root->CanApplyTemplate(aTemplate, reasons.get())) {
        std::string text;
        for (int i = 0; i < reasons->Count(); ++i) AddReasonLine(text, reasons->Get(i));
        throw BaseModel::EEMException(text.empty() ? "The template cannot be applied." : text, 8057,
                                      BaseRuntime::NelkoES_Warning);
    }
    UiKit::TBusyCursor busy;
    aTemplate->ApplyTo(root.get());
    // The controls still show the state before ApplyTo; this virtual step reloads them and lets
    // descendants add their own follow-up.
    TemplateApplied();
}

// False means there was no application or the user chose nothing. A chosen node that is not a
// template raises a warning, and errors from ApplyTemplate pass through to the caller.
bool TBaseTemplateAwarePane::ChooseAndApplyTemplate() {
    Intf<BaseViews::IEMApplication> app = GetExpApp();
    if (!app) return false;
    Intf<BaseViews::IEMTreeNode> node = app->SelectNode(TemplateClassNames(), "Apply Template", "");
    if (!node) return false;
    auto tpl = Rtl::Supports<BaseStore::IEMTemplate>(node->GetTargetObj());
    if (!tpl)
        throw BaseModel::EEMException(node->GetName() + " is not a template", 8057, BaseRuntime::NelkoES_Warning);
    ApplyTemplate(tpl.get());
    return true;
}

bool TBaseTemplateAwarePane::SaveAsTemplate() {
    Intf<BaseStore::IEMRoot> root = GetEMRoot();
    Intf<BaseViews::IEMApplication> app = GetExpApp();
    if (!root || !app || !AllowSaveTemplate()) return false;
    // The first of TemplateClassNames decides both the class created here and the one passed on
    // for saving, so an override must return at least one name.
    auto tpl = Rtl::As<BaseStore::IEMTemplate>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(TemplateClassNames().front(), nullptr, ""));
    tpl->ExtractFrom(root.get(), "");
    std::string name = tpl->GetOriginalSource();
    // The suggested name comes from the template's source: "Buffer" becomes "Buffer Template", and
    // an empty source gives plain "Template".
    name = name.empty() ? "Template" : name + " Template";
    return SaveObjectOverTree(app.get(), tpl.get(), TemplateClassNames().front(), "Save As Template", name);
}

// ---- TTemplateAwarePane

bool TTemplateAwarePane::SwitchToTemplateMode(std::string& message) {
    const bool switched = TBaseTemplateAwarePane::SwitchToTemplateMode(message);
    // The template bar goes only when the switch succeeded; after a refusal the pane keeps working
    // with it as before.
    if (switched) pnlBottom->SetVisible(false);
    return switched;
}

bool TTemplateAwarePane::AllowApplyTemplate() {
    if (!TBaseTemplateAwarePane::AllowApplyTemplate() || GetIsEditingTemplate()) return false;
    auto persistent = Rtl::Supports<BaseStore::IEMPersistent>(GetEMRoot());
    // Any text from GetTemplateDisabler blocks applying. An object that is not persistent has no
    // such text to give and is allowed.
    return !persistent || persistent->GetTemplateDisabler().empty();
}

bool TTemplateAwarePane::AllowSaveTemplate() {
    // While a template itself is being edited, neither applying nor saving is offered.
    return TBaseTemplateAwarePane::AllowSaveTemplate() && !GetIsEditingTemplate();
}

void TTemplateAwarePane::TemplateApplied() {
    TBaseTemplateAwarePane::TemplateApplied();
    // The template may have changed the object's name, so the title is taken from it again after
    // the reload; objects without a name keep the old title.
    if (auto named = Rtl::Supports<BaseStore::IEMNamedObject>(GetEMRoot())) SetTitle(named->GetName());
}

} // namespace BasePanes
