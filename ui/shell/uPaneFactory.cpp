// Panes, the pane factory and the pane managers.

#include "ui/shell/uPaneFactory.h"

#include "ui/viewkit/ViewKitControls.h"

#include "platform/rtl/SysUtils.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace BaseViews {

using UiKit::TControl;
using UiKit::TWinControl;

namespace {

// Registration and lookup both cut to 255 bytes, so a longer key still finds its record: a key of
// 300 characters is stored as its first 255, and a search with the full 300 is cut to the same
// text. Two keys that differ only after byte 255 therefore share one record.
std::string Cut255(const std::string& s) { return s.size() > 255 ? s.substr(0, 255) : s; }

// The manager holds panes as IViPane; this gets back to the TViPane behind one, and gives null for
// a pane that implements the interface in some other way.
TViPane* PaneObject(IViPane* pane) { return dynamic_cast<TViPane*>(pane); }

} // namespace

// ---- TPaneClassList

int TPaneClassList::IndexOfKey(const std::string& key) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (Rtl::CompareText(FItems[i].Key, Cut255(key)) == 0) return static_cast<int>(i);
    return -1;
}

// The pointer goes straight into the vector, so it holds only until the next AddPaneClass, whose
// insert can move the records. Use it at once and don't store it.
TPaneClassRec* TPaneClassList::Find(const std::string& key) {
    int i = IndexOfKey(key);
    return i < 0 ? nullptr : &FItems[static_cast<std::size_t>(i)];
}

// Returns the position of the record. That position is not a lasting handle, because a later
// insert in front of it shifts it by one.
int TPaneClassList::AddPaneClass(UiKit::TComponentClass cls, const std::string& key, const std::string& caption) {
    TPaneClassRec rec{cls, Cut255(key), Cut255(caption)};
    int i = IndexOfKey(rec.Key);
    if (i >= 0) {
        FItems[static_cast<std::size_t>(i)] = rec;
        return i;
    }
    // Inserting before the first greater key keeps the list sorted without regard to case. With
    // "Assay" and "Plate" present, "gel" goes in front of "Plate" and 1 is returned; when no key
    // is greater, the record goes to the end.
    auto at = std::find_if(FItems.begin(), FItems.end(),
                           [&](const TPaneClassRec& r) { return Rtl::CompareText(r.Key, rec.Key) > 0; });
    return static_cast<int>(FItems.insert(at, rec) - FItems.begin());
}

UiKit::TComponentClass TPaneClassList::GetPaneClasses(int index) const { return Items(index).PaneClass; }

// ---- TPaneFactory

TPaneFactory& PaneFactory() {
    static TPaneFactory factory;
    return factory;
}

void TPaneFactory::RegisterPaneClass(UiKit::TComponentClass cls, const std::string& key, const std::string& caption) {
    UiKit::RegisterComponentClass(cls);
    FList.AddPaneClass(cls, key, caption);
}

void TPaneFactory::UnregisterPaneClass(UiKit::TComponentClass cls, const std::string& key) {
    // The class is dropped only if the record still holds this one. If another class has been
    // registered under the same key in the meantime, that newer registration stays usable.
    if (TPaneClassRec* rec = FList.Find(key); rec && rec->PaneClass == cls) rec->PaneClass = nullptr;
    UiKit::UnregisterComponentClass(cls);
}

// The new component belongs to the given owner. The result is null when the registered class
// doesn't implement IViPane, so callers have to check it even though an unknown key throws.
IViPane* TPaneFactory::CreatePane(Rtl::TComponent* owner, const std::string& key, const std::string& name) {
    TPaneClassRec* rec = FList.Find(key);
    if (!rec || !rec->PaneClass)
        throw EPaneManager(BaseRuntime::NelkoFmt, "Unable to create pane for object type %s!", {key}, 1029,
                           BaseRuntime::NelkoES_Warning);
    UiKit::TUiComponent* component = rec->PaneClass->Create(owner);
    if (!name.empty()) {
        component->SetName(name);
    } else {
        // An empty name is replaced by the class name without its leading T, plus the counter: the
        // first unnamed TGelPane becomes GelPane1, and an unnamed TPlatePane after it PlatePane2.
        // The counter is shared by all classes and doesn't move for panes that were given a name.
        std::string base(component->ClassName());
        if (base.size() > 1 && (base[0] == 'T' || base[0] == 't')) base.erase(0, 1);
        component->SetName(base + std::to_string(FCounter));
        ++FCounter;
    }
    return dynamic_cast<IViPane*>(component);
}

// A key can be listed and still give false here, namely after its class was unregistered. This is
// the same test that CreatePane makes before it throws.
bool TPaneFactory::HasPaneForObjectType(const std::string& key) {
    TPaneClassRec* rec = FList.Find(key);
    return rec && rec->PaneClass;
}

TPaneClassRegistrar::TPaneClassRegistrar(UiKit::TComponentClass cls, std::string key, std::string caption)
    : FClass(cls), FKey(std::move(key)) {
    PaneFactory().RegisterPaneClass(cls, FKey, caption);
}

TPaneClassRegistrar::~TPaneClassRegistrar() { PaneFactory().UnregisterPaneClass(FClass, FKey); }

// ---- TViPane

TViPane::TViPane(Rtl::TComponent* owner) : UiKit::TFrame(owner) {
    FColorController = Rtl::New<ViewKit::TCUIFormColorController>(this);
    FColorController->AutomaticColorScheme = false;
    FColorController->FontScheme = ViewKit::fsProportional;
    FColorController->ColorForeignControls = false;
    FColorController->SetColorScheme("csAreaTabSelected");
}

TViPane::~TViPane() = default;

// The pane leaves its manager here and not in the destructor, because SetPaneManager calls virtual
// hooks such as BeforeRemoveFromFrame, and a descendant's overrides are no longer reached once its
// own destructor has run.
void TViPane::BeforeDestruction() {
    if (FPaneManager) SetPaneManager(nullptr);
    UiKit::TFrame::BeforeDestruction();
}

// The pane keeps plain pointers to controls that others may free. Clearing them here keeps
// ChangeParent, Activate and the splitter code from using a control that is gone.
void TViPane::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    UiKit::TFrame::Notification(component, operation);
    if (operation != UiKit::opRemove) return;
    if (component == FLastActiveControl) FLastActiveControl = nullptr;
    if (component == FSplitter) FSplitter = nullptr;
    if (component == FDefaultFocused) FDefaultFocused = nullptr;
}

// The one way in and out of a manager. It leaves the old manager completely before it enters the
// new one, so a move runs both halves, while null runs the leaving half and then hides the pane.
// The hook BeforeRemoveFromFrame receives the new manager, not the one being left.
void TViPane::SetPaneManager(IViPaneManager* value) {
    if (value == FPaneManager) return;
    if (FPaneManager) {
        BeforeRemoveFromFrame(value);
        IViPaneManager* old = FPaneManager;
        // The field is cleared before RemovePane, so a nested SetPaneManager(nullptr) during the
        // removal returns at once instead of removing the pane a second time.
        FPaneManager = nullptr;
        old->RemovePane(this);
        if (FOnRemovedFromFrame) FOnRemovedFromFrame(this);
    }
    FPaneManager = value;
    if (value) {
        // The pane has to be visible before InsertPane, as ChangeParent tests Showing() before it
        // gives the focus back. Calling the TControl version goes past the override in this class,
        // which would also switch the splitter.
        TControl::SetVisible(true);
        value->InsertPane(this);
        if (TControl* first = FindFirstTabStop()) first->SetFocus();
        Repaint();
        // The services come from the application, so SetViApplication has to be called before the
        // pane enters a manager; without an application the pane gets none. On a direct move
        // between managers the same services pointer makes SetGUIServices return early, and
        // nothing is uninstalled or installed again.
        SetGUIServices(FApplication ? FApplication->GetGUIServices().get() : nullptr);
        AfterInsertIntoFrame(value);
    } else {
        SetGUIServices(nullptr);
        TControl::SetVisible(false);
    }
}

// DoUninstallFromGUI runs while FGUIServices still holds the old services, and DoInstallIntoGUI
// once it holds the new ones, so both hooks can use the field. FInstalled changes after each hook
// has returned.
void TViPane::SetGUIServices(IGUIServices* value) {
    if (value == FGUIServices.get()) return;
    if (FGUIServices) {
        DoUninstallFromGUI();
        FInstalled = false;
    }
    FGUIServices = value;
    if (FGUIServices) {
        DoInstallIntoGUI();
        FInstalled = true;
    }
}

// Goes down the whole control tree, also into the panes it finds, so panes nested in panes are
// collected too, each outer one before its inner ones. The starting control itself is not added.
void TViPane::CollectChildPanes(TWinControl* control, std::vector<TViPane*>& panes) {
    for (int i = 0; i < control->ControlCount(); ++i) {
        TControl* c = control->Controls(i);
        if (auto* p = dynamic_cast<TViPane*>(c)) panes.push_back(p);
        if (auto* w = dynamic_cast<TWinControl*>(c)) CollectChildPanes(w, panes);
    }
}

// Adds the action lists this pane owns to the form it currently sits on. The search before the
// insert makes a repeated call harmless, and the free notification lets the form hear when a list
// is destroyed.
void TViPane::LinkActionLists() {
    UiKit::TForm* form = ParentForm();
    if (!form) return;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* list = dynamic_cast<UiKit::TActionList*>(Components(i))) {
            auto& lists = form->ActionLists();
            if (std::find(lists.begin(), lists.end(), list) == lists.end()) {
                lists.push_back(list);
                form->FreeNotification(list);
            }
        }
}

// Looks up the form through the present parents, so it must run before the pane is moved away;
// afterwards ParentForm() would no longer lead to the form that holds the lists.
void TViPane::UnlinkActionLists() {
    UiKit::TForm* form = ParentForm();
    if (!form) return;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* list = dynamic_cast<UiKit::TActionList*>(Components(i))) {
            auto& lists = form->ActionLists();
            lists.erase(std::remove(lists.begin(), lists.end(), list), lists.end());
        }
}

void TViPane::LinkChildActionLists() {
    std::vector<TViPane*> panes;
    CollectChildPanes(this, panes);
    for (TViPane* p : panes) p->LinkActionLists();
}

void TViPane::UnlinkChildActionLists() {
    std::vector<TViPane*> panes;
    CollectChildPanes(this, panes);
    for (TViPane* p : panes) p->UnlinkActionLists();
}

// Moves the pane to another parent, or out of the window for null, and carries the focus across.
// On leaving, the focused control inside the pane is remembered in FLastActiveControl; on the next
// entry it gets the focus back. Everything tied to the old form is undone before SetParent and
// redone after it.
void TViPane::ChangeParent(TWinControl* control) {
    if (control == Parent()) return;
    if (Parent()) {
        UiKit::TForm* form = ParentForm();
        TControl* active = form ? form->ActiveControl() : nullptr;
        if (FLastActiveControl) RemoveFreeNotification(FLastActiveControl);
        FLastActiveControl = nullptr;
        // Only a control inside this pane is remembered. The form's active control is cleared so
        // that the form doesn't go on pointing at a control that is leaving it.
        if (active && active != this && ContainsControl(active)) {
            FLastActiveControl = active;
            FreeNotification(active);
            form->SetActiveControlSilently(nullptr);
        }
        UnlinkChildActionLists();
    }
    // What waits for the pane's window is handled before the window moves.
    if (QWidget* w = Widget()) QCoreApplication::sendPostedEvents(w);
    // Pane managers owned by this pane take their event filter off before the move and ask for the
    // frame control's widget anew afterwards, so the filter sits on whatever widget exists then.
    UnhookAllWndProcs();
    SetParent(control);
    HookAllWndProcs();
    if (control) {
        // With nothing remembered, as on the first entry or when the focus was elsewhere as the
        // pane left, the default control takes its place.
        if (!FLastActiveControl)
            if (auto* w = dynamic_cast<TWinControl*>(FDefaultFocused)) {
                FLastActiveControl = w;
                FreeNotification(w);
            }
        if (FLastActiveControl && FLastActiveControl->CanFocus() && Showing()) FLastActiveControl->SetFocus();
        LinkChildActionLists();
    }
}

void TViPane::HookAllWndProcs() {
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* m = dynamic_cast<IViPaneManager*>(Components(i))) m->HookAllWndProcs();
}

void TViPane::UnhookAllWndProcs() {
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* m = dynamic_cast<IViPaneManager*>(Components(i))) m->UnhookAllWndProcs();
}

// If the default is a nested pane manager, the call is passed on to that manager's default pane,
// which may pass it on again. A default control that can't take the focus ends the call without a
// fallback; the first tab stop is used when there is no default control, or a nested manager has
// no default pane.
void TViPane::Activate() {
    if (auto* m = dynamic_cast<TViPaneManager*>(FDefaultFocused); m && m->GetDefaultFocusedPane()) {
        m->GetDefaultFocusedPane()->Activate();
        return;
    }
    if (auto* w = dynamic_cast<TWinControl*>(FDefaultFocused)) {
        if (w->CanFocus()) w->SetFocus();
        return;
    }
    if (TControl* first = FindFirstTabStop()) first->SetFocus();
}

// A client-aligned pane takes its size from the space left over, so it is switched to top
// alignment before its height can be reduced. The base AddHorizontalSplitter makes nothing, hence
// the second test of FSplitter: without a splitter the pane itself shrinks to 1. Outside a manager
// the whole form is hidden.
void TViPane::Minimize() {
    if (FPaneManager) {
        if (Align() == UiKit::alClient) {
            TControl::SetAlign(UiKit::alTop);
            AddHorizontalSplitter();
        }
        if (FSplitter)
            MinimizeSplitter();
        else
            SetHeight(1);
    } else if (UiKit::TForm* form = ParentForm()) {
        form->Hide();
    }
}

void TViPane::Maximize() {
    if (FPaneManager) FPaneManager->Maximize(this);
}

// A height of 0 is skipped, so a collapsed pane keeps its last real height as its share for
// ResizePanes. Going from 180 to 0 leaves 180 stored.
void TViPane::SaveCurrentHeight() {
    if (Height() > 0) FPrevHeight = Height();
}

void TViPane::SetTitle(const std::string& value) {
    if (value == FTitle) return;
    FTitle = value;
    DoTitleChange();
}

void TViPane::DoTitleChange() {
    if (FOnTitleChange) FOnTitleChange(this);
}

void TViPane::CloseRequested() {
    if (FOnCloseRequested) FOnCloseRequested(this);
}

void TViPane::Removing() {
    if (FRemoteController) FRemoteController->PaneRemoving(this);
}

// The first hook runs while FRemoteController still holds the old controller, the second when it
// holds the new one. Setting the same controller again calls neither.
void TViPane::SetRemoteController(IPaneRemoteController* value) {
    if (value == FRemoteController.get()) return;
    RemoteControllerChanging(value);
    FRemoteController = value;
    RemoteControllerChanged(value);
}

void TViPane::SetVisible(bool value) {
    TControl::SetVisible(value);
    if (FSplitter) FSplitter->SetVisible(value);
}

// Moves the free notification from the old splitter to the new one but doesn't free the old;
// RemoveSplitter does that.
void TViPane::SetSplitter(TControl* splitter) {
    if (FSplitter) RemoveFreeNotification(FSplitter);
    FSplitter = splitter;
    if (splitter) FreeNotification(splitter);
}

// The field is emptied before Free, so nothing that runs while the splitter is being destroyed can
// reach it through this pane.
void TViPane::RemoveSplitter() {
    if (TControl* s = std::exchange(FSplitter, nullptr)) {
        RemoveFreeNotification(s);
        s->Free();
    }
}

void TViPane::SetSleeping(bool value) {
    if (value == FSleeping) return;
    FSleeping = value;
    SleepingChanged();
}

bool TViPane::SwitchToTemplateMode(std::string& message) {
    FEditingTemplate = true;
    message.clear();
    return true;
}

// The base refuses to save and names the actual class in the message, so a pane class that can
// save has to override this.
bool TViPane::OkToSave(std::string& message) {
    message = "Internal error: the TBasePane.OkToSave method must be overridden by " + std::string(ClassName()) + ".";
    return false;
}

// ---- TViPaneManager

struct TViPaneManager::THook : QObject {
    explicit THook(TViPaneManager* m) : Manager(m) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt calls an event filter before the widget handles the event, so the heights are
        // recorded ahead of the widget's own resize handling and can serve as the shares in
        // ResizePanes. Returning false lets the event go on to the widget.
        if (event->type() == QEvent::Resize) Manager->StorePaneHeights();
        return false;
    }
    TViPaneManager* Manager;
    QWidget* Hooked = nullptr;
};

TViPaneManager::TViPaneManager(Rtl::TComponent* owner) : UiKit::TUiComponent(owner), FHook(new THook(this)) {
    UiKit::TScreen::Instance().SetOnActiveControlChange(this, [this] { FocusChanged(); });
}

// The focus handler goes first, so that no focus change calls into a half-destroyed manager, and
// the event filter is taken off before its object is deleted. The panes are not freed: they just
// lose their back pointer, without the Removing call or the hooks of a normal removal.
TViPaneManager::~TViPaneManager() {
    UiKit::TScreen::Instance().ClearOnActiveControlChange(this);
    UnhookFrameControl();
    RemoveSplitter();
    for (IViPane* p : FPanes)
        if (TViPane* pane = PaneObject(p)) pane->FPaneManager = nullptr;
    FPanes.clear();
    delete FHook;
}

// The frame control, the splitter and the focused frame belong to others and can die first. The
// splitter shares its owner with the frame control, so without this RemoveSplitter could free it a
// second time.
void TViPaneManager::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    UiKit::TUiComponent::Notification(component, operation);
    if (operation != UiKit::opRemove) return;
    if (component == FFrameControl) {
        FHook->Hooked = nullptr;
        FFrameControl = nullptr;
    }
    if (component == FVertSplitter) FVertSplitter = nullptr;
    if (component == FFocusedFrame) FFocusedFrame = nullptr;
}

void TViPaneManager::HookFrameControl() {
    // Hooks at most one widget at a time. If the frame control has no widget yet, Hooked stays
    // null and a later HookAllWndProcs can try again.
    if (!FFrameControl || FFrameControl->Destroying() || Destroying() || FHook->Hooked) return;
    FHook->Hooked = FFrameControl->Widget();
    if (FHook->Hooked) FHook->Hooked->installEventFilter(FHook);
}

void TViPaneManager::UnhookFrameControl() {
    if (FHook->Hooked) FHook->Hooked->removeEventFilter(FHook);
    FHook->Hooked = nullptr;
}

void TViPaneManager::SetFrameControl(TWinControl* control) {
    if (control == FFrameControl) return;
    if (FFrameControl) {
        FFrameControl->OnResize = nullptr;
        UnhookFrameControl();
        RemoveFreeNotification(FFrameControl);
    }
    FFrameControl = control;
    if (control) {
        FreeNotification(control);
        control->OnResize = [this](Rtl::TObject*) { ResizePanes(); };
        HookFrameControl();
        // The width is kept because the frame control is collapsed to 0 when its last pane leaves,
        // and InsertPane needs a width to open it again.
        FFrameWidth = control->Width();
    }
}

void TViPaneManager::AddPane(IViPane* pane) {
    // The pane does the work: SetPaneManager stores this manager and calls back InsertPane.
    // Calling InsertPane directly would leave the pane without its back pointer, so it could not
    // detach itself later.
    if (pane) pane->SetPaneManager(this);
}

IViPane* TViPaneManager::AddPane(Rtl::TComponent* owner, const std::string& key, IViApplication* application) {
    IViPane* pane = PaneFactory().CreatePane(owner, key, std::string());
    if (!pane) return nullptr;
    // The order matters: the application must be set for the pane to find its GUI services, and
    // Initialize must record a height, because ResizePanes throws for a pane whose previous height
    // is 0.
    pane->SetViApplication(application);
    pane->Initialize();
    AddPane(pane);
    return pane;
}

// Puts the pane at the bottom of the stack. The former last pane is aligned to the top and gets a
// splitter, and the new one fills the rest. Nothing happens without a frame control, so
// SetFrameControl has to come first.
void TViPaneManager::InsertPane(IViPane* pane) {
    if (!FFrameControl || !pane) return;
    if (FPanes.empty()) {
        // Undoes the collapse to 0 made by RemovePane. A frame control that was 240 wide when its
        // last pane left opens at 240 again.
        FFrameControl->SetWidth(FFrameWidth);
        if (FFrameControl->Align() != UiKit::alClient) AddVerticalSplitter();
    } else {
        IViPane* last = FPanes.back();
        last->GetPaneControl()->SetAlign(UiKit::alTop);
        last->AddHorizontalSplitter();
    }
    TControl* control = pane->GetPaneControl();
    const TViPaneAlignment a = pane->GetAlign();
    // Walks up past controls aligned left, right or client, whose height follows from their
    // parent, to the first one whose height can be set, and fits that to the pane. It has to
    // happen before ChangeParent and client alignment replace the pane's own size. The width below
    // works the same way with top and bottom.
    if (a == palResizeParent || a == palResizeParentHeight)
        for (TControl* c = FFrameControl; c; c = c->Parent())
            if (c->Align() != UiKit::alLeft && c->Align() != UiKit::alRight && c->Align() != UiKit::alClient) {
                if (auto* w = dynamic_cast<TWinControl*>(c)) w->SetClientHeight(control->Height());
                break;
            }
    if (a == palResizeParent || a == palResizeParentWidth)
        for (TControl* c = FFrameControl; c; c = c->Parent())
            if (c->Align() != UiKit::alTop && c->Align() != UiKit::alBottom && c->Align() != UiKit::alClient) {
                if (auto* w = dynamic_cast<TWinControl*>(c)) w->SetClientWidth(control->Width());
                break;
            }
    pane->ChangeParent(FFrameControl);
    control->SetAlign(UiKit::alClient);
    FPanes.push_back(pane);
    // The default moves to the new pane only if there was none or it was the former last pane:
    // with A and B managed, adding C moves a default of B to C but leaves a default of A. The test
    // for size 1 must stay before size() - 2, which would wrap around for a single pane.
    if (!FDefaultFocusedPane || FPanes.size() == 1 || FDefaultFocusedPane == FPanes[FPanes.size() - 2])
        FDefaultFocusedPane = pane;
    ResizePanes();
}

void TViPaneManager::AddVerticalSplitter() {
    // There is at most one vertical splitter, and it needs the frame control's parent, since it
    // stands beside the frame control and not in it.
    if (!FFrameControl || FVertSplitter || !FFrameControl->Parent()) return;
    auto* owner = FFrameControl->Owner();
    FVertSplitter = Rtl::New<ViewKit::TCUISplitter>(owner);
    FreeNotification(FVertSplitter);
    FVertSplitter->SetParent(FFrameControl->Parent());
    FVertSplitter->SetBounds(FFrameControl->Left() + FFrameControl->Width() + 1, FFrameControl->Top(), 5,
                             FFrameControl->Height());
    FVertSplitter->SetAlign(UiKit::alLeft);
    FVertSplitter->SetMinimized(false);
    FVertSplitter->SetButtonVisible(FShowVerticalButton);
}

void TViPaneManager::RemoveSplitter() {
    if (auto* s = std::exchange(FVertSplitter, nullptr)) {
        RemoveFreeNotification(s);
        s->Free();
    }
}

TControl* TViPaneManager::GetVertSplitter() { return FVertSplitter; }

void TViPaneManager::SetShowVerticalButton(bool value) {
    FShowVerticalButton = value;
    if (FVertSplitter) FVertSplitter->SetButtonVisible(value);
}

void TViPaneManager::StorePaneHeights() {
    for (IViPane* p : FPanes) p->SaveCurrentHeight();
}

// Shares the client height, less the visible splitters, in proportion to each pane's previous
// height. With 605 high, one splitter of 5 and previous heights of 100 and 200, the panes get 200
// and 400.
void TViPaneManager::ResizePanes() {
    if (!FFrameControl || FFrameControl->Destroying() || FPanes.empty()) return;
    int s = 0;
    for (IViPane* p : FPanes)
        if (TControl* sp = p->GetSplitter(); sp && sp->Visible()) s += sp->Height();
    const int h = FFrameControl->ClientHeight();
    long long t = 0;
    for (IViPane* p : FPanes) {
        // All panes are checked before alignment is switched off or the rounding mode changed, so
        // this exception leaves neither altered.
        if (p->GetPrevHeight() <= 0)
            throw Rtl::EAssertionFailed(Rtl::Format(
                "Pane %s's PrevHeight property equals 0. This is probably because it has an Initialize method that "
                "doesn't call inherited!",
                std::string(p->GetPaneControl()->ClassName())));
        t += p->GetPrevHeight();
    }
    const int old = std::fegetround();
    // nearbyint follows the current rounding mode, so it is fixed here and put back afterwards.
    // Halves go to the even number: 401 shared equally gives 200.5, thus 200 for both, so the
    // heights need not add up exactly to the space available.
    std::fesetround(FE_TONEAREST);
    FFrameControl->DisableAlign();
    for (IViPane* p : FPanes)
        p->GetPaneControl()->SetHeight(
            static_cast<int>(std::nearbyint(static_cast<double>(h - s) * p->GetPrevHeight() / static_cast<double>(t))));
    std::fesetround(old);
    FFrameControl->EnableAlign();
}

// With null, every pane is minimized and none is enlarged.
void TViPaneManager::Maximize(IViPane* pane) {
    for (IViPane* p : FPanes)
        if (p != pane) p->Minimize();
    if (pane) pane->GetPaneControl()->SetAlign(UiKit::alClient);
}

// Called back from SetPaneManager. In a stack, each pane above the last has its splitter below it,
// so removing A from A, B, C takes A's splitter, while removing C takes B's and lets B fill the
// rest. During a bulk removal the Removing call and the new layout are left out, as the caller has
// announced all panes already and the others are leaving too.
void TViPaneManager::RemovePane(IViPane* pane) {
    auto it = std::find(FPanes.begin(), FPanes.end(), pane);
    if (!pane) return;
    TControl* control = pane->GetPaneControl();
    if (control == FFocusedFrame) FFocusedFrame = nullptr;
    if (FFrameControl) {
        if (!FBulkRemoval) pane->Removing();
        control->SetAlign(UiKit::alNone);
        pane->ChangeParent(nullptr);
    }
    if (it == FPanes.end()) return;
    const std::size_t index = static_cast<std::size_t>(it - FPanes.begin());
    if (index + 1 < FPanes.size()) {
        pane->RemoveSplitter();
    } else if (FPanes.size() > 1) {
        IViPane* before = FPanes[index - 1];
        before->RemoveSplitter();
        if (!FBulkRemoval) before->GetPaneControl()->SetAlign(UiKit::alClient);
    }
    FPanes.erase(FPanes.begin() + static_cast<std::ptrdiff_t>(index));
    if (FPanes.empty()) {
        if (FFrameControl) {
            // The width is read before the collapse, so the size the user gave the frame is what
            // the next first pane gets.
            FFrameWidth = FFrameControl->Width();
            FFrameControl->SetWidth(0);
        }
        RemoveSplitter();
    } else if (!FBulkRemoval) {
        ResizePanes();
    }
    if (FDefaultFocusedPane == pane) FDefaultFocusedPane = FPanes.empty() ? nullptr : FPanes.back();
}

void TViPaneManager::RemoveAllPanes() {
    FBulkRemoval = true;
    try {
        // Works on a copy, because each SetPaneManager(nullptr) erases its pane from FPanes. Two
        // passes let every pane announce its removal while all of them are still in place. They
        // leave from the last to the first.
        std::vector<IViPane*> panes = FPanes;
        for (auto it = panes.rbegin(); it != panes.rend(); ++it) (*it)->Removing();
        for (auto it = panes.rbegin(); it != panes.rend(); ++it) (*it)->SetPaneManager(nullptr);
    } catch (...) {
        // If the flag stayed set after an exception, later single removals would skip both the
        // Removing call and the new layout.
        FBulkRemoval = false;
        throw;
    }
    FBulkRemoval = false;
}

void TViPaneManager::DestroyAllPanes() {
    FBulkRemoval = true;
    try {
        std::vector<IViPane*> panes = FPanes;
        for (auto it = panes.rbegin(); it != panes.rend(); ++it) (*it)->Removing();
        // Each pane is detached before it is freed, so its BeforeDestruction finds no manager and
        // doesn't start another removal.
        for (auto it = panes.rbegin(); it != panes.rend(); ++it) {
            (*it)->SetPaneManager(nullptr);
            (*it)->GetPaneControl()->Free();
        }
    } catch (...) {
        FBulkRemoval = false;
        throw;
    }
    FBulkRemoval = false;
}

// Asks the panes from top to bottom and stops at the first one after which canClose is false, so
// later panes are not asked.
void TViPaneManager::CloseQuery(Rtl::TObject* sender, bool& canClose) {
    for (IViPane* p : FPanes) {
        p->CloseQuery(sender, canClose);
        if (!canClose) return;
    }
}

// Climbs from the focused control to the nearest pane that shows a title bar; panes without one
// are passed over, and an outer pane can count instead. Moving the focus within the same pane
// raises no event.
void TViPaneManager::FocusChanged() {
    TControl* found = nullptr;
    for (TControl* c = UiKit::TScreen::Instance().ActiveControl(); c; c = c->Parent())
        if (auto* pane = dynamic_cast<IViPane*>(c); pane && pane->GetTitleBarVisible()) {
            found = c;
            break;
        }
    if (found == FFocusedFrame) return;
    TControl* old = FFocusedFrame;
    if (old) RemoveFreeNotification(old);
    // The field is changed before the events are raised, so a handler sees the new focused frame,
    // and the old pane hears of its loss before the new one hears of its gain.
    FFocusedFrame = found;
    if (found) FreeNotification(found);
    if (auto* p = dynamic_cast<TViPane*>(old); p && p->OnExitFrame) p->OnExitFrame(p);
    if (auto* p = dynamic_cast<TViPane*>(found); p && p->OnEnterFrame) p->OnEnterFrame(p);
}

// Null is allowed and clears the default. Any other pane must already be in the list, so set it
// after AddPane.
void TViPaneManager::SetDefaultFocusedPane(IViPane* pane) {
    if (pane && std::find(FPanes.begin(), FPanes.end(), pane) == FPanes.end())
        throw EPaneManager("Can't set DefaultFocusedPane to a pane that is not managed by this pane manager!", 8045,
                           BaseRuntime::NelkoES_Warning);
    FDefaultFocusedPane = pane;
}

// ---- TExpPaneManager

TExpPaneManager::TExpPaneManager(Rtl::TComponent* owner) : UiKit::TUiComponent(owner) {
    FManager = Rtl::New<TViPaneManager>(this);
}

TExpPaneManager::~TExpPaneManager() = default;

void TExpPaneManager::Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) {
    UiKit::TUiComponent::Notification(component, operation);
    if (operation != UiKit::opRemove) return;
    // Compares the pane object and not the interface pointer, because the two can have different
    // addresses for the same pane.
    FPanes.erase(std::remove_if(FPanes.begin(), FPanes.end(),
                                [&](IExpChildPane* p) { return p->GetPaneObject() == component; }),
                 FPanes.end());
}

int TExpPaneManager::CreatePaneForObject(BaseStore::IEMRoot* object, const std::string& key, const std::string& name) {
    std::string k = key;
    // Without a key, the class name of the model object serves as the key, so pane classes meant
    // for this path are registered under model class names.
    if (k.empty() && object) k = std::string(object->GetObject()->ClassName());
    IViPane* pane = PaneFactory().CreatePane(this, k, name);
    auto* child = dynamic_cast<IExpChildPane*>(pane);
    if (!child) {
        // A class that is a pane but not an IExpChildPane is of no use here. It is freed first,
        // and the caller then gets the same error as for an unknown key.
        if (pane) pane->GetPaneControl()->Free();
        throw EPaneManager(BaseRuntime::NelkoFmt, "Unable to create pane for object type %s!", {k}, 1029,
                           BaseRuntime::NelkoES_Warning);
    }
    return InitPane(object, child);
}

// Prepares the pane without showing it: it gets its object, is put to sleep and is initialized
// last, when object and list entry are in place. ActivatePane wakes it. The returned index is that
// of the new last entry and shifts when an earlier pane is deleted.
int TExpPaneManager::InitPane(BaseStore::IEMRoot* object, IExpChildPane* pane) {
    pane->SetModelObject(object);
    auto* vi = dynamic_cast<IViPane*>(pane);
    if (vi) vi->SetSleeping(true);
    auto* component = dynamic_cast<Rtl::TComponent*>(pane->GetPaneObject());
    if (!component || component->Owner() != this)
        throw EPaneManager("Pane managers can only contain forms for which they are the owner. Use "
                           "CreatePaneForObject to create managed panes.",
                           8046, BaseRuntime::NelkoES_Warning);
    FPanes.push_back(pane);
    if (auto* ui = dynamic_cast<UiKit::TUiComponent*>(component)) FreeNotification(ui);
    if (vi) vi->Initialize();
    return GetPaneCount() - 1;
}

IExpChildPane* TExpPaneManager::GetActivePane() {
    // ActivatePane empties the inner manager before it adds a pane, so the shown one is at
    // position 0.
    return FManager->PaneCount() > 0 ? dynamic_cast<IExpChildPane*>(FManager->Panes(0)) : nullptr;
}

int TExpPaneManager::GetActivePaneIndex() {
    IExpChildPane* active = GetActivePane();
    auto it = std::find(FPanes.begin(), FPanes.end(), active);
    return active && it != FPanes.end() ? static_cast<int>(it - FPanes.begin()) : -1;
}

// Any index out of range, such as -1, takes the shown pane away and shows nothing. The old pane is
// put to sleep before it leaves the frame, and the new one wakes only after it has been inserted.
// RemoveAllPanes detaches without freeing, so a pane can be shown again later.
void TExpPaneManager::ActivatePane(int index, bool flag) {
    if (index == GetActivePaneIndex()) return;
    if (IExpChildPane* active = GetActivePane())
        if (auto* vi = dynamic_cast<IViPane*>(active)) vi->SetSleeping(true);
    FManager->RemoveAllPanes();
    if (index < 0 || index >= GetPaneCount()) return;
    IExpChildPane* pane = FPanes[static_cast<std::size_t>(index)];
    if (flag) pane->PaneActivating();
    if (auto* vi = dynamic_cast<IViPane*>(pane)) {
        FManager->AddPane(vi);
        vi->SetSleeping(false);
    }
}

void TExpPaneManager::ActivatePane(BaseStore::IEMRoot* object, bool flag) {
    // An object without a pane gives -1, which clears the view.
    ActivatePane(PaneIndexOfObject(object), flag);
}

void TExpPaneManager::ActivatePane(IExpChildPane* pane, bool flag) {
    auto it = std::find(FPanes.begin(), FPanes.end(), pane);
    ActivatePane(it == FPanes.end() ? -1 : static_cast<int>(it - FPanes.begin()), flag);
}

// Takes the pane off the list and ends the free notification; the pane object itself is not freed
// here.
void TExpPaneManager::DeletePane(int index) {
    if (index < 0 || index >= GetPaneCount()) return;
    IExpChildPane* pane = FPanes[static_cast<std::size_t>(index)];
    FPanes.erase(FPanes.begin() + index);
    if (auto* ui = dynamic_cast<UiKit::TUiComponent*>(pane->GetPaneObject())) RemoveFreeNotification(ui);
}

int TExpPaneManager::PaneIndexOfObject(BaseStore::IEMRoot* object) {
    for (std::size_t i = 0; i < FPanes.size(); ++i) {
        Rtl::Intf<BaseStore::IEMRoot> o = FPanes[i]->GetModelObject();
        // Compares the objects behind the interfaces, as two interface pointers to one object may
        // differ. A null object matches no pane.
        if (o && object && o->GetObject() == object->GetObject()) return static_cast<int>(i);
    }
    return -1;
}

// This and the next three calls reach all listed panes, the hidden ones included, so that a pane
// is up to date when it is shown.
void TExpPaneManager::EvaluateAccessRights() {
    for (IExpChildPane* p : FPanes) p->EvaluateAccessRights();
}
void TExpPaneManager::RefreshAllPanes() {
    for (IExpChildPane* p : FPanes) p->RefreshPane();
}
void TExpPaneManager::TransferFromObject() {
    for (IExpChildPane* p : FPanes) p->TransferFromObject();
}
void TExpPaneManager::TransferToObject() {
    for (IExpChildPane* p : FPanes) p->TransferToObject();
}
// While the controller changes no pane may reach the old one: each pane lets go of it first, and only gets the
// new one once the change is over.
void TExpPaneManager::RemoteControllerChanging(IPaneRemoteController*) {
    for (IExpChildPane* p : FPanes)
        if (auto* vi = dynamic_cast<IViPane*>(p)) vi->SetRemoteController(nullptr);
}
void TExpPaneManager::RemoteControllerChanged(IPaneRemoteController*, IPaneRemoteController* newController) {
    for (IExpChildPane* p : FPanes)
        if (auto* vi = dynamic_cast<IViPane*>(p)) vi->SetRemoteController(newController);
}
// Stops at the first pane that refuses, and is true when there are no panes.
bool TExpPaneManager::CloseQuery() {
    for (IExpChildPane* p : FPanes)
        if (!p->PaneCloseQuery()) return false;
    return true;
}

} // namespace BaseViews
