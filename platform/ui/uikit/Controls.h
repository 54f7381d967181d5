#pragma once
// The component and control layer of the user interface over Qt Widgets: components with free notification and
// creation by registered class, controls that own a widget and lay themselves out by alignment inside their
// parent, frames, forms, panels, group boxes, a splitter with a maximise button, the screen's focus tracking,
// timers, actions updated while the program is idle, and the busy cursor. No Qt header is needed to use it.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Forms.h"
#include "platform/rtl/TypInfo.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <string>
#include <vector>

class QWidget;
class QTimer;

namespace UiKit {

enum TOperation { opInsert, opRemove };
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

using TNotifyEvent = std::function<void(Rtl::TObject* sender)>;
// A key released (the key code may be changed by the handler; 13 is Enter).
using TKeyEvent = std::function<void(Rtl::TObject* sender, std::uint16_t& key)>;

// The handler slot behind a published event of a control (at most one of the two is set).
struct TEventSlot {
    TNotifyEvent* Notify = nullptr;
    TKeyEvent* Key = nullptr;
    explicit operator bool() const { return Notify || Key; }
    bool Assigned() const { return (Notify && *Notify) || (Key && *Key); }
    void Clear() {
        if (Notify) *Notify = nullptr;
        if (Key) *Key = nullptr;
    }
};

class TUiComponent;

// A class of components made with an owner: the class reference and its virtual constructor.
struct TComponentClassInfo {
    const Rtl::TClassInfo* Class = nullptr;
    TUiComponent* (*Create)(Rtl::TComponent* owner) = nullptr;
    std::string_view ClassName() const { return Class ? Class->ClassName() : std::string_view(); }
};
using TComponentClass = const TComponentClassInfo*;

template <class T>
TComponentClass ComponentClass() {
    static const TComponentClassInfo info{&T::StaticClass(),
                                          [](Rtl::TComponent* owner) -> TUiComponent* { return Rtl::New<T>(owner); }};
    return &info;
}

// Classes found by name when a form or a factory names them.
void RegisterComponentClass(TComponentClass cls);
void UnregisterComponentClass(TComponentClass cls);
TComponentClass FindComponentClass(std::string_view name); // null when absent (case-insensitive)

// A component that tells the components linked to it when it goes.
class TUiComponent : public Rtl::TComponent {
    TN_CLASS(TUiComponent, Rtl::TComponent)
public:
    explicit TUiComponent(Rtl::TComponent* owner = nullptr) : Rtl::TComponent(owner) {}
    ~TUiComponent() override;
    void BeforeDestruction() override;
    // Both components hear of the other's end.
    void FreeNotification(TUiComponent* other);
    void RemoveFreeNotification(TUiComponent* other);
    bool Destroying() const { return FDestroying; }

protected:
    virtual void Notification(TUiComponent* component, TOperation operation) {}

private:
    void BeforeDestructionNotice();
    std::vector<TUiComponent*> FFreeNotifies;
    bool FDestroying = false;
};

class TWinControl;

// A control: owns its widget (made on first use by CreateWidget), sits in a parent control, and is laid out by
// its alignment when the parent realigns.
class TControl : public TUiComponent {
    TN_CLASS(TControl, TUiComponent)
public:
    explicit TControl(Rtl::TComponent* owner = nullptr) : TUiComponent(owner) {}
    ~TControl() override;
    void BeforeDestruction() override;

    QWidget* Widget();
    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);
    TAlign Align() const { return FAlign; }
    // A control that takes an edge's alignment (or comes into a parent with one) goes after the controls already
    // at that edge: top ones stack downwards in the order they were aligned, bottom ones upwards, left ones to
    // the right, right ones to the left. Moved afterwards, an aligned control keeps the place its position
    // gives it among them.
    void SetAlign(TAlign value);
    TRect BoundsRect();
    void SetBounds(int left, int top, int width, int height);
    int Left() { return BoundsRect().Left; }
    int Top() { return BoundsRect().Top; }
    int Width() { return BoundsRect().Width; }
    int Height() { return BoundsRect().Height; }
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    bool Visible();
    virtual void SetVisible(bool value);
    // Shown on screen: visible up to its top-level window, which is shown.
    bool Showing();
    bool Enabled();
    void SetEnabled(bool value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value);
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int value) { FTabOrder = value; }
    bool Focused();
    bool CanFocus();
    void SetFocus();
    std::string Caption() const { return FCaption; }
    virtual void SetCaption(const std::string& value);
    void Repaint();
    // The control whose widget this is (its widget or an ancestor widget that belongs to a control).
    static TControl* FromWidget(QWidget* widget);
    // The control of exactly this widget, or null.
    static TControl* OfWidget(QWidget* widget);
    // An in-place editor checks its text before the grid takes it (raises to refuse it).
    virtual void ValidateEditor() {}
    // The form the control sits in, or null.
    class TForm* ParentForm();
    TNotifyEvent OnResize;
    // The focus came into the control; it left the control; a key was released in it.
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyUp;
    // The slot of a published event of that name (the class's property table must declare it as an event);
    // empty for names the class does not publish as events.
    TEventSlot EventByName(std::string_view name);

protected:
    virtual QWidget* CreateWidget();
    // Called by the widget when its size changed (after the children were realigned).
    virtual void Resized();
    // The code gave the control another position (by SetBounds and the like).
    virtual void PlacedByCode() {}
    void AttachWidget(QWidget* widget);
    // Works on a widget of another control without taking it over (no back pointer, no hooks), and lets go
    // of it again without destroying it.
    void WrapWidget(QWidget* widget) { FWidget = widget; }
    void DetachWidget() { FWidget = nullptr; }
    friend class TWinControl;
    friend struct TWidgetHooks;
    void WidgetDestroyed();
    void RequestParentAlign();
    // An editor made for a grid cell goes with its widget.
    bool FFreeWithWidget = false;
    // The slot of an event by name, for the events the class holds (checked against the published table by
    // EventByName).
    virtual TEventSlot EventSlot(std::string_view name);
    virtual void DoFocusEnter();
    virtual void DoExit();
    virtual void DoKeyUp(std::uint16_t& key);

private:
    QWidget* FWidget = nullptr;
    TWinControl* FParent = nullptr;
    TAlign FAlign = alNone;
    bool FTabStop = false;
    int FTabOrder = 0;
    std::string FCaption;
};

// A control that holds other controls and aligns them: top ones from the top, bottom ones from the bottom, then
// left and right ones in the space between, and a client one in what remains.
class TWinControl : public TControl {
    TN_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(Rtl::TComponent* owner = nullptr) : TControl(owner) {}
    ~TWinControl() override;
    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const { return FControls.at(static_cast<std::size_t>(index)); }
    void Realign();
    void DisableAlign() { ++FAlignDisabled; }
    void EnableAlign();
    bool AlignDisabled() const { return FAlignDisabled > 0; }
    TRect ClientRect();
    int ClientHeight() { return ClientRect().Height; }
    int ClientWidth() { return ClientRect().Width; }
    void SetClientHeight(int value);
    void SetClientWidth(int value);
    // The rectangle the aligned children share: the client rectangle as AdjustClientRect shapes it.
    TRect AlignRect();
    // Tab stops of this control's descendants in tab order, depth first.
    void GetTabOrderList(std::vector<TControl*>& list);
    // The first visible, enabled tab stop among the descendants, or null.
    TControl* FindFirstTabStop();
    bool ContainsControl(TControl* control);

protected:
    QWidget* CreateWidget() override;
    // Lets a control keep a frame of its client area free of aligned children, or give them more room.
    virtual void AdjustClientRect(TRect&) {}
    void Resized() override;
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    // Moves the control beyond the other controls of its edge alignment (see SetAlign).
    void PlaceAfterAligned(TControl* control);

private:
    std::vector<TControl*> FControls;
    int FAlignDisabled = 0;
    bool FAligning = false;
};

class TPanel : public TWinControl {
    TN_CLASS(TPanel, TWinControl)
public:
    using TWinControl::TWinControl;
};

class TGroupBox : public TWinControl {
    TN_CLASS(TGroupBox, TWinControl)
public:
    using TWinControl::TWinControl;
    void SetCaption(const std::string& value) override;

protected:
    QWidget* CreateWidget() override;
};

// A frame: a control made with its content, which a form or another control hosts.
class TFrame : public TWinControl {
    TN_CLASS(TFrame, TWinControl)
public:
    using TWinControl::TWinControl;
};

class TActionList;

// A top-level window built in code. The active control follows the focus inside the form.
class TForm : public TWinControl {
    TN_CLASS(TForm, TWinControl)
public:
    explicit TForm(Rtl::TComponent* owner = nullptr);
    ~TForm() override;
    // Shows the window. The first time, a window the code has not placed opens centred on the window of its
    // owner (the nearest owning control's window on show) or, without one, on the screen; every time, it is
    // moved (and if need be made smaller) to lie wholly inside the screen's available area.
    void Show();
    void Hide();
    void Close();
    bool Closed() const { return FClosed; }
    TControl* ActiveControl();
    void SetActiveControl(TControl* control);
    // Records the control that took the focus, without moving the focus.
    void SetActiveControlSilently(TControl* control);
    // The action lists whose shortcuts work in this form.
    std::vector<TActionList*>& ActionLists() { return FActionLists; }
    void SetClientSize(int width, int height);
    TNotifyEvent OnShow;
    std::function<void(bool& canClose)> OnCloseQuery;
    TNotifyEvent OnClose;

protected:
    QWidget* CreateWidget() override;
    virtual void DoShow();
    virtual void DoClose();
    virtual bool CloseQuery();
    void Notification(TUiComponent* component, TOperation operation) override;
    friend struct TWidgetHooks;
    void WidgetShown();
    bool WidgetCloseRequested();
    void PlacedByCode() override { FPlaced = true; }

private:
    void PlaceOnScreen();
    QWidget* OwnerWindow();
    TControl* FActiveControl = nullptr;
    bool FPlaced = false;
    std::vector<TActionList*> FActionLists;
    bool FClosed = false;
};

// A bar that resizes the control before it (by alignment) when dragged, and maximises that control (takes
// all the room of the parent) or gives it back its size when its button is clicked.
class TSplitter : public TControl {
    TN_CLASS(TSplitter, TControl)
public:
    explicit TSplitter(Rtl::TComponent* owner = nullptr);
    // The control the splitter resizes: the nearest control before it with the same alignment.
    TControl* FindControl();
    // Moves the bar by delta pixels (down or right for a positive delta), as a drag does.
    void DragBy(int delta);
    bool Maximized() const { return FMaximized; }
    void SetMaximized(bool value);
    bool Minimized() const { return FMinimized; }
    void SetMinimized(bool value) { FMinimized = value; }
    bool ButtonVisible() const { return FButtonVisible; }
    void SetButtonVisible(bool value);
    void ClickButton() { SetMaximized(!FMaximized); }
    // The size of the control it resizes (-1 without one); setting it moves the bar as a drag would, silently.
    int Position();
    void SetPosition(int value);
    // The two positions kept for maximising and restoring: the size the control was given when last maximised and
    // the size it gets back when restored (-1 before the first maximising).
    int MaximizedPosition() const { return FMaximizedSize; }
    int RestorePosition() const { return FRestoreSize; }
    void SetRestorePosition(int value) { FRestoreSize = value; }
    int MinSize = 30;
    TNotifyEvent OnMoved;

protected:
    QWidget* CreateWidget() override;

private:
    bool FMaximized = false;
    bool FMinimized = false;
    bool FButtonVisible = true;
    int FRestoreSize = -1;
    int FMaximizedSize = -1;
};

// A list of texts.
class TListBox : public TControl {
    TN_CLASS(TListBox, TControl)
public:
    using TControl::TControl;
    void SetItems(const std::vector<std::string>& items);
    std::vector<std::string> Items();
    // The chosen item, -1 when none.
    int ItemIndex();
    void SetItemIndex(int index);
    // A click of the mouse on a line (after the line became the chosen one).
    TNotifyEvent OnClick;

protected:
    QWidget* CreateWidget() override;
};

// A line of editable text; OnEditingDone when the user leaves it or presses Enter.
class TEdit : public TControl {
    TN_CLASS(TEdit, TControl)
public:
    explicit TEdit(Rtl::TComponent* owner = nullptr);
    // "Text", "OnExit", "OnKeyUp".
    static const Rtl::TPropertyTable& PublishedProperties();
    std::string Text();
    void SetText(const std::string& text);
    bool ReadOnly();
    void SetReadOnly(bool value);
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void SelectAll();
    std::string SelText();
    TNotifyEvent OnEditingDone;
    // Every change of the text, typed or set.
    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget() override;
};

// A line of text.
class TLabel : public TControl {
    TN_CLASS(TLabel, TControl)
public:
    using TControl::TControl;
    // "Caption".
    static const Rtl::TPropertyTable& PublishedProperties();
    // With a focus control, the caption's "&" marks the key that, with Alt, takes the focus there.
    void SetCaption(const std::string& value) override;
    // The field the label names: it takes the focus by the label's key.
    TControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TControl* control);

protected:
    QWidget* CreateWidget() override;
    void Notification(TUiComponent* component, TOperation operation) override;

private:
    TControl* FFocusControl = nullptr;
};

// The program's screen: the control with the focus and the one handler told when it changes. Only the holder
// that set the handler clears it.
class TScreen {
public:
    static TScreen& Instance();
    TControl* ActiveControl();
    TForm* ActiveForm();
    void SetOnActiveControlChange(void* holder, std::function<void()> handler);
    // Clears the handler only when the holder is the one that set it; true when it did.
    bool ClearOnActiveControlChange(void* holder);
    void* ActiveControlChangeHolder() const { return FHolder; }
    bool HasActiveControlChange() const { return bool(FHandler); }
    // Shows the hourglass while a busy section runs (nested sections count).
    void BeginBusy();
    void EndBusy();
    int BusyCount() const { return FBusy; }
    // The program's main window, which registers itself; UpdateMainForm paints what it has pending at once,
    // so that a long step after a dialog closes does not leave the dialog's image on it.
    void SetMainForm(TForm* form) { FMainForm = form; }
    // Clears the main window only when it is this form (a form going away).
    void ForgetMainForm(TForm* form) {
        if (FMainForm == form) FMainForm = nullptr;
    }
    TForm* MainForm() const { return FMainForm; }
    void UpdateMainForm();

private:
    TScreen();
    void FocusChanged();
    std::function<void()> FHandler;
    void* FHolder = nullptr;
    int FBusy = 0;
    bool FConnected = false;
    TForm* FMainForm = nullptr;
};

// The hourglass for the lifetime of the object.
class TBusyCursor {
public:
    TBusyCursor() { TScreen::Instance().BeginBusy(); }
    ~TBusyCursor() { TScreen::Instance().EndBusy(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

class TTimer : public TUiComponent {
    TN_CLASS(TTimer, TUiComponent)
public:
    explicit TTimer(Rtl::TComponent* owner = nullptr);
    ~TTimer() override;
    int Interval() const { return FInterval; }
    void SetInterval(int ms);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // Runs the tick now, as the timer would.
    void Tick();
    TNotifyEvent OnTimer;

private:
    void Update();
    QTimer* FTimer = nullptr;
    int FInterval = 1000;
    bool FEnabled = true;
};

class TAction;

// A list of actions: each one's update handler runs whenever the program becomes idle.
class TActionList : public TUiComponent {
    TN_CLASS(TActionList, TUiComponent)
public:
    explicit TActionList(Rtl::TComponent* owner = nullptr);
    ~TActionList() override;
    int ActionCount() const { return static_cast<int>(FActions.size()); }
    TAction* Actions(int index) const { return FActions.at(static_cast<std::size_t>(index)); }
    // Runs every action's update now.
    void UpdateActions();

private:
    friend class TAction;
    std::vector<TAction*> FActions;
};

class TAction : public TUiComponent {
    TN_CLASS(TAction, TUiComponent)
public:
    explicit TAction(Rtl::TComponent* owner = nullptr) : TUiComponent(owner) {}
    ~TAction() override;
    void SetActionList(TActionList* list);
    TActionList* ActionList() const { return FList; }
    std::string Caption;
    std::string ShortCut; // e.g. "Ctrl+R"
    bool Enabled = true;
    bool Checked = false;
    bool Visible = true;
    // Runs OnExecute when enabled; true when it ran. Actions of a kind of their own (linked, traced) override
    // both, so that the idle update and the controls bound to an action reach what they add.
    virtual bool Execute();
    // Runs OnUpdate and tells the clients; true when there was an update handler.
    virtual bool Update();
    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;
    // Actions that work on a target control (edit actions): whether this one works on that target, and doing
    // or updating it there.
    virtual bool HandlesTarget(Rtl::TObject* target) { return false; }
    virtual void ExecuteTarget(Rtl::TObject* target) {}
    virtual void UpdateTarget(Rtl::TObject* target) {}
    // Controls that show the action (buttons bound to it) are told after each update; a client removes itself
    // (or goes, which removes it: clients are free-notified).
    void AddClient(TUiComponent* client, std::function<void()> changed);
    void RemoveClient(TUiComponent* client);

protected:
    void Notification(TUiComponent* component, TOperation operation) override;

private:
    friend class TActionList;
    TActionList* FList = nullptr;
    std::vector<std::pair<TUiComponent*, std::function<void()>>> FClients;
};

// The standard edit actions on the edit control that is their target.
enum TEditActionKind : std::uint8_t { eaCut, eaCopy, eaPaste, eaSelectAll };
class TEditAction : public TAction {
    TN_CLASS(TEditAction, TAction)
public:
    explicit TEditAction(Rtl::TComponent* owner = nullptr, TEditActionKind kind = eaCopy) : TAction(owner), Kind(kind) {}
    TEditActionKind Kind;
    bool HandlesTarget(Rtl::TObject* target) override;
    void ExecuteTarget(Rtl::TObject* target) override;
    void UpdateTarget(Rtl::TObject* target) override;
};

// Runs an event handler that Qt calls (a click, a menu choice): nothing above Qt's event loop could take what the
// handler raises, so it goes to the application's exception handler, which shows it as a message, and the program
// goes on.
void HandleEvent(Rtl::TObject* sender, const std::function<void()>& handler);

// Runs the idle work of the program (action updates) once now; the event loop runs it each time it goes idle.
void ProcessIdle();
// How many idle passes ran (for tests and diagnostics).
int IdlePassCount();

} // namespace UiKit
