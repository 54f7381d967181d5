/*
 * Registers pane classes under text keys, builds panes from them and arranges them in a window. A
 * pane enters or leaves a manager through its own SetPaneManager, which calls back InsertPane or
 * RemovePane, and these reparent it with ChangeParent. Pane and manager refer to each other by
 * plain pointers, so detaching has to clear both sides. The layout shares height by what each pane
 * recorded earlier, so Initialize must run before a pane is added. TExpPaneManager keeps its own
 * list and lends the active pane to an inner TViPaneManager.
 */
#pragma once
// Panes: the frames the user works in inside the main window, created by key from one global factory, stacked
// in a frame control by a pane manager that shares the height among them; and the experiment pane manager that
// keeps one pane per model object and shows one at a time.

#include "model/intDUDuvModel.h"
#include "platform/ui/uikit/Controls.h"
#include "ui/shell/intZDCoreUI.h"

#include <functional>
#include <string>
#include <vector>

namespace ViewKit {
class TCUIFormColorController;
class TCUISplitter;
} // namespace ViewKit

namespace BaseViews {

// What the pane asks of its surroundings, not the alignment of its control: the manager sets that
// itself, to client for the newest pane and to top for those above it.
enum TViPaneAlignment {
    palNone,
    palTop,
    palBottom,
    palLeft,
    palRight,
    palClient,
    palCustom,
    // Fits both the height and the width of an enclosing control to the pane when it is inserted;
    // the two forms below do one of them each.
    palResizeParent,
    palMaximizeParent,
    palResizeParentWidth,
    palResizeParentHeight
};
// TViPane stores this value but doesn't act on it; the default is pcaNone.
enum TPaneCloseAction { pcaNone, pcaFree };

// Thrown for a key without a usable class, for a default pane the manager doesn't hold, and for a
// pane whose owner is not the experiment pane manager.
TN_DECLARE_NELKO_EXCEPTION(EPaneManager, BaseModel::EEMException, 1000);

struct IViPane;
struct IViPaneManager;
using TViPaneNotifyEvent = std::function<void(IViPane* sender)>;

struct IPaneRemoteController : Rtl::IInterface {
    TN_INTERFACE(IPaneRemoteController, "{1D0B5E60-3A7C-4B52-9E11-6C2F8A0D4B10}");
    virtual std::int32_t GetPolicies() = 0;
    // Comes from TViPane::Removing while the pane is still in its frame, so its controls are still
    // in place.
    virtual void PaneRemoving(IViPane* pane) = 0;
};

// The managers work through this interface and reach the control by GetPaneControl, so what they
// place, size and free is that control.
struct IViPane : Rtl::IInterface {
    TN_INTERFACE(IViPane, "{1D0B5E60-3A7C-4B52-9E11-6C2F8A0D4B11}");
    virtual void AddHorizontalSplitter() = 0;
    virtual void Activate() = 0;
    virtual void ChangeParent(UiKit::TWinControl* control) = 0;
    virtual void CloseQuery(Rtl::TObject* sender, bool& canClose) = 0;
    virtual TViPaneAlignment GetAlign() = 0;
    virtual TPaneCloseAction GetCloseAction() = 0;
    virtual Rtl::TComponent* GetDefaultFocusedComponent() = 0;
    virtual Rtl::Intf<IGUIServices> GetGUIServices() = 0;
    virtual bool GetIsEditingTemplate() = 0;
    virtual bool GetIsReallyVisible() = 0;
    virtual TViPaneNotifyEvent GetOnRemovedFromFrame() = 0;
    virtual UiKit::TControl* GetPaneControl() = 0;
    virtual IViPaneManager* GetPaneManager() = 0;
    // This is the pane's share when the height is divided, not its present height. It must be
    // above 0 for a managed pane, or the layout throws.
    virtual int GetPrevHeight() = 0;
    virtual Rtl::Intf<IPaneRemoteController> GetRemoteController() = 0;
    virtual bool GetResizable() = 0;
    virtual bool GetSleeping() = 0;
    // The splitter below this pane, or null. A visible one has its height taken off before the
    // panes share the rest.
    virtual UiKit::TControl* GetSplitter() = 0;
    virtual std::string GetTitle() = 0;
    virtual bool GetTitleBarVisible() = 0;
    virtual Rtl::Intf<IViApplication> GetViApplication() = 0;
    virtual bool GetVisible() = 0;
    virtual void HookAllWndProcs() = 0;
    // Call once the application is set and before the pane goes to a manager.
    virtual void Initialize() = 0;
    virtual bool IsEditing(Rtl::IInterface* object) = 0;
    virtual bool IsModified() = 0;
    virtual bool IsModifying() = 0;
    virtual void Minimize() = 0;
    virtual void Maximize() = 0;
    virtual bool OkToClose() = 0;
    virtual bool OkToSave(std::string& message) = 0;
    virtual void RemoveSplitter() = 0;
    virtual void Removing() = 0;
    virtual void SaveCurrentHeight() = 0;
    virtual void SetAlign(TViPaneAlignment value) = 0;
    virtual void SetCloseAction(TPaneCloseAction value) = 0;
    virtual void SetDefaultFocusedComponent(Rtl::TComponent* value) = 0;
    virtual void SetGUIServices(IGUIServices* value) = 0;
    virtual void SetIsEditingTemplate(bool value) = 0;
    virtual void SetOnRemovedFromFrame(TViPaneNotifyEvent value) = 0;
    // Null detaches the pane. Use this or the manager's AddPane; InsertPane and RemovePane are the
    // callbacks it makes.
    virtual void SetPaneManager(IViPaneManager* value) = 0;
    virtual void SetRemoteController(IPaneRemoteController* value) = 0;
    virtual void SetResizable(bool value) = 0;
    virtual void SetSleeping(bool value) = 0;
    virtual void SetTitle(const std::string& value) = 0;
    virtual void SetTitleBarVisible(bool value) = 0;
    virtual void SetViApplication(IViApplication* value) = 0;
    virtual void SetVisible(bool value) = 0;
    virtual bool SwitchToTemplateMode(std::string& message) = 0;
    virtual void UnhookAllWndProcs() = 0;
    virtual TViPaneNotifyEvent GetOnCloseRequested() = 0;
    virtual UiKit::TNotifyEvent GetOnTitleChange() = 0;
    virtual void SetOnCloseRequested(TViPaneNotifyEvent value) = 0;
    virtual void SetOnTitleChange(UiKit::TNotifyEvent value) = 0;
};

struct IViPaneManager : Rtl::IInterface {
    TN_INTERFACE(IViPaneManager, "{1D0B5E60-3A7C-4B52-9E11-6C2F8A0D4B12}");
    virtual void AddPane(IViPane* pane) = 0;
    virtual IViPane* GetDefaultFocusedPane() = 0;
    virtual UiKit::TWinControl* GetFrameControl() = 0;
    virtual bool GetShowVerticalButton() = 0;
    virtual void HookAllWndProcs() = 0;
    // Expects a pane that already holds this manager, as SetPaneManager arranges.
    virtual void InsertPane(IViPane* pane) = 0;
    virtual void Maximize(IViPane* pane) = 0;
    virtual void PaneIsDestroying(IViPane* pane) = 0;
    // Expects the pane to have dropped its pointer to the manager already. It changes the
    // manager's list and the layout, not the pane's back pointer.
    virtual void RemovePane(IViPane* pane) = 0;
    virtual void SetDefaultFocusedPane(IViPane* pane) = 0;
    virtual void SetFrameControl(UiKit::TWinControl* control) = 0;
    virtual void SetShowVerticalButton(bool value) = 0;
    virtual void UnhookAllWndProcs() = 0;
    virtual UiKit::TControl* GetVertSplitter() = 0;
};

// ---- The factory

struct TPaneClassRec {
    UiKit::TComponentClass PaneClass = nullptr; // null once its library is gone
    // At most 255 bytes, compared without regard to case.
    std::string Key;
    std::string Caption;
};

// The position of a record is good for listing the classes, but inserts shift it; the key is the
// stable way to refer to one.
class TPaneClassList {
public:
    // Replaces the record of the same key (case-insensitive) in place, else inserts in sorted position.
    int AddPaneClass(UiKit::TComponentClass cls, const std::string& key, const std::string& caption);
    // Throws std::out_of_range for a bad index, and gives null for a class that has been
    // unregistered.
    UiKit::TComponentClass GetPaneClasses(int index) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    const TPaneClassRec& Items(int index) const { return FItems.at(static_cast<std::size_t>(index)); }
    int IndexOfKey(const std::string& key) const;
    TPaneClassRec* Find(const std::string& key);

private:
    // Kept sorted by key and free of duplicate keys by AddPaneClass, the only method that inserts.
    std::vector<TPaneClassRec> FItems;
};

// Records are replaced or emptied but not removed, so Count() of the list also includes keys for
// which no pane can be made at present.
class TPaneFactory {
public:
    void RegisterPaneClass(UiKit::TComponentClass cls, const std::string& key, const std::string& caption);
    // The key stays listed, but the class is dropped: a pane of a library that went cannot be made.
    void UnregisterPaneClass(UiKit::TComponentClass cls, const std::string& key);
    // EPaneManager 1029 for a key without a class.
    IViPane* CreatePane(Rtl::TComponent* owner, const std::string& key, const std::string& name);
    bool HasPaneForObjectType(const std::string& key);
    TPaneClassList& PaneClasses() { return FList; }
    // The number the next unnamed pane will get.
    int NameCounter() const { return FCounter; }

private:
    TPaneClassList FList;
    int FCounter = 1;
};

TPaneFactory& PaneFactory();

// Registers a pane class while its library is loaded.
class TPaneClassRegistrar {
public:
    // Meant to live as a static object in the library that holds the class, so that its destructor
    // takes the class back when the library goes.
    TPaneClassRegistrar(UiKit::TComponentClass cls, std::string key, std::string caption);
    ~TPaneClassRegistrar();
    // A copy would unregister the class as soon as either of the two objects died.
    TPaneClassRegistrar(const TPaneClassRegistrar&) = delete;
    TPaneClassRegistrar& operator=(const TPaneClassRegistrar&) = delete;

private:
    UiKit::TComponentClass FClass;
    // Kept with the class because unregistering needs both: the key finds the record, and the
    // class shows whether it is still ours.
    std::string FKey;
};

// ---- The pane

class TViPane : public UiKit::TFrame, public IViPane {
    TN_CLASS(TViPane, UiKit::TFrame, IViPane)
    TN_FORWARD_IINTERFACE(UiKit::TFrame)
public:
    explicit TViPane(Rtl::TComponent* owner = nullptr);
    ~TViPane() override;
    void BeforeDestruction() override;

    // IViPane
    void AddHorizontalSplitter() override {}
    void Activate() override;
    void ChangeParent(UiKit::TWinControl* control) override;
    // Leaves canClose as it came in, so a plain pane doesn't object to closing.
    void CloseQuery(Rtl::TObject* sender, bool& canClose) override {}
    TViPaneAlignment GetAlign() override { return FAlignment; }
    TPaneCloseAction GetCloseAction() override { return FCloseAction; }
    Rtl::TComponent* GetDefaultFocusedComponent() override { return FDefaultFocused; }
    Rtl::Intf<IGUIServices> GetGUIServices() override { return FGUIServices; }
    bool GetIsEditingTemplate() override { return FEditingTemplate; }
    bool GetIsReallyVisible() override { return Showing(); }
    TViPaneNotifyEvent GetOnRemovedFromFrame() override { return FOnRemovedFromFrame; }
    UiKit::TControl* GetPaneControl() override { return this; }
    IViPaneManager* GetPaneManager() override { return FPaneManager; }
    int GetPrevHeight() override { return FPrevHeight; }
    Rtl::Intf<IPaneRemoteController> GetRemoteController() override { return FRemoteController; }
    bool GetResizable() override { return FResizable; }
    bool GetSleeping() override { return FSleeping; }
    UiKit::TControl* GetSplitter() override { return FSplitter; }
    std::string GetTitle() override { return FTitle; }
    // A plain pane is therefore passed over when the manager looks for the focused frame. A
    // descendant that overrides this with true gets OnEnterFrame and OnExitFrame.
    bool GetTitleBarVisible() override { return false; }
    Rtl::Intf<IViApplication> GetViApplication() override { return FApplication; }
    bool GetVisible() override { return Visible(); }
    void HookAllWndProcs() override;
    // Records the first height. An override has to call this version, or the height stays 0 and
    // ResizePanes throws.
    void Initialize() override { SaveCurrentHeight(); }
    bool IsEditing(Rtl::IInterface* object) override { return false; }
    bool IsModified() override { return false; }
    bool IsModifying() override { return false; }
    void Minimize() override;
    void Maximize() override;
    bool OkToClose() override { return true; }
    bool OkToSave(std::string& message) override;
    void RemoveSplitter() override;
    void Removing() override;
    void SaveCurrentHeight() override;
    // Only stores the wish, which is read at the next insert. It also hides TControl::SetAlign
    // within this class, so code here names TControl when it means the control's own alignment.
    void SetAlign(TViPaneAlignment value) override { FAlignment = value; }
    void SetCloseAction(TPaneCloseAction value) override { FCloseAction = value; }
    // May be a control or a nested TViPaneManager; Activate treats the two differently.
    void SetDefaultFocusedComponent(Rtl::TComponent* value) override { FDefaultFocused = value; }
    void SetGUIServices(IGUIServices* value) override;
    void SetIsEditingTemplate(bool value) override { FEditingTemplate = value; }
    void SetOnRemovedFromFrame(TViPaneNotifyEvent value) override { FOnRemovedFromFrame = std::move(value); }
    void SetPaneManager(IViPaneManager* value) override;
    void SetRemoteController(IPaneRemoteController* value) override;
    void SetResizable(bool value) override { FResizable = value; }
    void SetSleeping(bool value) override;
    void SetTitle(const std::string& value) override;
    void SetTitleBarVisible(bool value) override {}
    void SetViApplication(IViApplication* value) override { FApplication = value; }
    void SetVisible(bool value) override;
    bool SwitchToTemplateMode(std::string& message) override;
    void UnhookAllWndProcs() override;
    TViPaneNotifyEvent GetOnCloseRequested() override { return FOnCloseRequested; }
    UiKit::TNotifyEvent GetOnTitleChange() override { return FOnTitleChange; }
    void SetOnCloseRequested(TViPaneNotifyEvent value) override { FOnCloseRequested = std::move(value); }
    void SetOnTitleChange(UiKit::TNotifyEvent value) override { FOnTitleChange = std::move(value); }

    void CloseRequested();
    // True between the end of DoInstallIntoGUI and the end of DoUninstallFromGUI.
    bool Installed() const { return FInstalled; }
    // Set when the pane is reparented, not at each focus change, so it is not a live view of the
    // focus.
    UiKit::TControl* LastActiveControl() const { return FLastActiveControl; }
    ViewKit::TCUIFormColorController* ColorController() const { return FColorController; }
    // Focus entering and leaving the pane (as the focused pane frame).
    UiKit::TNotifyEvent OnEnterFrame, OnExitFrame;
    // Shows the splitter that a descendant's AddHorizontalSplitter made.
    void SetSplitter(UiKit::TControl* splitter);

    void LinkActionLists();
    void UnlinkActionLists();
    // Covers the panes nested in this one; its own lists need LinkActionLists.
    void LinkChildActionLists();
    void UnlinkChildActionLists();

protected:
    // Runs last on entry, when the pane is laid out and its GUI services are set.
    virtual void AfterInsertIntoFrame(IViPaneManager* manager) {}
    // The argument is the manager the pane goes to next, or null if it just leaves; the old one is
    // still in GetPaneManager().
    virtual void BeforeRemoveFromFrame(IViPaneManager* manager) {}
    virtual void DoInstallIntoGUI() {}
    virtual void DoTitleChange();
    virtual void DoUninstallFromGUI() {}
    // Called in place of shrinking the pane, so a descendant that makes a splitter has to override
    // this for Minimize to have an effect.
    virtual void MinimizeSplitter() {}
    virtual void RemoteControllerChanged(IPaneRemoteController* controller) {}
    virtual void RemoteControllerChanging(IPaneRemoteController* controller) {}
    // Runs after the flag has changed, and only on a real change.
    virtual void SleepingChanged() {}
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    // The manager's destructor clears FPaneManager directly, as going through SetPaneManager would
    // call back into the manager being destroyed.
    friend class TViPaneManager;
    void CollectChildPanes(UiKit::TWinControl* control, std::vector<TViPane*>& panes);
    Rtl::Intf<IGUIServices> FGUIServices;
    bool FInstalled = false;
    // Not owned; cleared by SetPaneManager or by the manager's destructor.
    IViPaneManager* FPaneManager = nullptr;
    Rtl::Intf<IPaneRemoteController> FRemoteController;
    Rtl::Intf<IViApplication> FApplication;
    std::string FTitle;
    TViPaneAlignment FAlignment = palClient;
    TPaneCloseAction FCloseAction = pcaNone;
    bool FResizable = true;
    bool FSleeping = false;
    bool FEditingTemplate = false;
    // Starts at 0, which means no height recorded yet, and takes only positive values after that.
    int FPrevHeight = 0;
    Rtl::TComponent* FDefaultFocused = nullptr;
    // Holds a free notification while set, so that it is cleared when the control dies outside the
    // window.
    UiKit::TControl* FLastActiveControl = nullptr;
    UiKit::TControl* FSplitter = nullptr;
    ViewKit::TCUIFormColorController* FColorController = nullptr;
    TViPaneNotifyEvent FOnCloseRequested, FOnRemovedFromFrame;
    UiKit::TNotifyEvent FOnTitleChange;
};

// ---- The pane manager

class TViPaneManager : public UiKit::TUiComponent, public IViPaneManager {
    TN_CLASS(TViPaneManager, UiKit::TUiComponent, IViPaneManager)
    TN_FORWARD_IINTERFACE(UiKit::TUiComponent)
public:
    explicit TViPaneManager(Rtl::TComponent* owner = nullptr);
    ~TViPaneManager() override;

    // IViPaneManager
    void AddPane(IViPane* pane) override;
    IViPane* GetDefaultFocusedPane() override { return FDefaultFocusedPane; }
    UiKit::TWinControl* GetFrameControl() override { return FFrameControl; }
    bool GetShowVerticalButton() override { return FShowVerticalButton; }
    void HookAllWndProcs() override { HookFrameControl(); }
    void InsertPane(IViPane* pane) override;
    void Maximize(IViPane* pane) override;
    // Does the same as RemovePane and leaves the pane's own pointer to the manager alone.
    void PaneIsDestroying(IViPane* pane) override { RemovePane(pane); }
    void RemovePane(IViPane* pane) override;
    void SetDefaultFocusedPane(IViPane* pane) override;
    void SetFrameControl(UiKit::TWinControl* control) override;
    void SetShowVerticalButton(bool value) override;
    void UnhookAllWndProcs() override { UnhookFrameControl(); }
    UiKit::TControl* GetVertSplitter() override;

    IViPane* AddPane(Rtl::TComponent* owner, const std::string& key, IViApplication* application);
    void CloseQuery(Rtl::TObject* sender, bool& canClose);
    // Detaches the panes but leaves them alive, unlike DestroyAllPanes, which also frees their
    // controls.
    void RemoveAllPanes();
    void DestroyAllPanes();
    void ResizePanes();
    void StorePaneHeights();
    void AddVerticalSplitter();
    void RemoveSplitter();
    int PaneCount() const { return static_cast<int>(FPanes.size()); }
    // Throws std::out_of_range for a bad index.
    IViPane* Panes(int index) const { return FPanes.at(static_cast<std::size_t>(index)); }
    UiKit::TControl* FocusedPaneFrame() const { return FFocusedFrame; }
    // The screen's focus change (the holder of the screen's handler calls it).
    void FocusChanged();

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    void HookFrameControl();
    void UnhookFrameControl();
    struct THook;
    // Owned and deleted in the destructor. It remembers the widget it is installed on, so it can
    // be taken off the right one.
    THook* FHook = nullptr;
    UiKit::TWinControl* FFrameControl = nullptr;
    // Not owned, in order from top to bottom; the last one fills the space that is left.
    std::vector<IViPane*> FPanes;
    IViPane* FDefaultFocusedPane = nullptr;
    ViewKit::TCUISplitter* FVertSplitter = nullptr;
    bool FShowVerticalButton = false;
    // The width to restore when the first pane comes in; updated when the frame control is set and
    // when the last pane leaves.
    int FFrameWidth = 0;
    UiKit::TControl* FFocusedFrame = nullptr;
    // Set while all panes are being taken out, to suppress the single Removing calls and the
    // layout steps in between.
    bool FBulkRemoval = false;
};

// ---- The experiment pane manager

class TExpPaneManager : public UiKit::TUiComponent {
    TN_CLASS(TExpPaneManager, UiKit::TUiComponent)
public:
    explicit TExpPaneManager(Rtl::TComponent* owner = nullptr);
    ~TExpPaneManager() override;
    int CreatePaneForObject(BaseStore::IEMRoot* object, const std::string& key, const std::string& name);
    // The pane must have been created with this manager as its owner, otherwise EPaneManager is
    // thrown.
    int InitPane(BaseStore::IEMRoot* object, IExpChildPane* pane);
    // With flag set, the pane gets PaneActivating before it is put into the frame. Asking for the
    // pane already shown does nothing, not even that call.
    void ActivatePane(int index, bool flag);
    void ActivatePane(BaseStore::IEMRoot* object, bool flag);
    void ActivatePane(IExpChildPane* pane, bool flag);
    IExpChildPane* GetActivePane();
    int GetActivePaneIndex();
    void DeletePane(int index);
    int GetPaneCount() const { return static_cast<int>(FPanes.size()); }
    IExpChildPane* GetPanes(int index) const { return FPanes.at(static_cast<std::size_t>(index)); }
    int PaneIndexOfObject(BaseStore::IEMRoot* object);
    void EvaluateAccessRights();
    void RefreshAllPanes();
    void TransferFromObject();
    void TransferToObject();
    // Call this before the change and RemoteControllerChanged after it; in between the panes hold
    // no controller.
    void RemoteControllerChanging(IPaneRemoteController* controller);
    void RemoteControllerChanged(IPaneRemoteController* oldController, IPaneRemoteController* newController);
    bool CloseQuery();
    UiKit::TWinControl* GetFrameControl() { return FManager->GetFrameControl(); }
    void SetFrameControl(UiKit::TWinControl* control) { FManager->SetFrameControl(control); }
    TViPaneManager* Manager() const { return FManager; }

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;

private:
    // Owned by this component and created in the constructor, so it is there for all calls that
    // pass through to it.
    TViPaneManager* FManager;
    // All panes, shown or not, in the order they were added. Indexes in this class refer to this
    // list, not to that of the inner manager.
    std::vector<IExpChildPane*> FPanes;
};

} // namespace BaseViews
