#pragma once
// Routines that show something to a person: memo dialogs, yes/no questions that still work while the application
// shuts down, the error dialog, cursors, a folder picker, unique component names and window placement.
//
// This library draws nothing itself. The routines decide what to show and hand it to the registered form host: GUI
// programs register the Qt Widgets host (library QblFormsQt) at start; everything else gets the headless host,
// which writes what it would have shown to a log and answers as nobody had answered. The arithmetic of the
// layouts lives here, so that it is the same for every host.

#include <functional>
#include <string>

namespace Rtl {
class TComponent;
}

namespace BaseRuntime::QblForms {

// A window or control of the toolkit that the registered host draws with. Only the host knows what it is; the
// headless host has none, so its forms and controls are null, and every routine takes a null control as nothing
// to do.
class TUiControl;

// The result of a dialog.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

// The shape of the screen cursor.
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crSQLWait = -17;

// The kind of a message dialog, which gives it its caption and icon.
enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };
// The buttons of a message dialog, combined with |.
using TMsgDlgButtons = unsigned;
inline constexpr TMsgDlgButtons mbYes = 1u << 0;
inline constexpr TMsgDlgButtons mbNo = 1u << 1;
inline constexpr TMsgDlgButtons mbOK = 1u << 2;
inline constexpr TMsgDlgButtons mbCancel = 1u << 3;

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    static TRect Bounds(int left, int top, int width, int height) {
        return TRect{left, top, left + width, top + height};
    }
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TMemoDialogProperties {
    bool Buttons;  // show the OK button
    bool Cancel;   // also a Cancel button
    bool ReadOnly;
    int Width;     // of the form's client area, in pixels
    int Height;
    bool Bordered; // the memo has its sunken border and takes the focus; else it is flat, in the form's colour,
                   // and the tab key passes it by
    bool WordWrap; // wrapped lines scroll vertically only; unwrapped ones both ways
};
inline constexpr TMemoDialogProperties DefMemoDlgProperties{true, false, true, 400, 300, true, true};

// ---- Layouts, the same for every host

inline constexpr int ButtonWidth = 75;
inline constexpr int ButtonHeight = 25;
inline constexpr const char* OkCaption = "&Ok";
inline constexpr const char* CancelCaption = "Cancel";

// Where the memo form's controls go, in its client coordinates.
struct TMemoFormLayout {
    TRect Memo;
    bool HasOk = false;
    bool HasCancel = false;
    TRect Ok;
    TRect Cancel;
};
// The memo sits 10 pixels in, above a 45-pixel strip with the buttons 30 pixels above the bottom: OK alone in the
// middle, or OK and Cancel at the right, 10 pixels apart. Without buttons the memo fills the form.
TMemoFormLayout CalcMemoFormLayout(int formWidth, int formHeight, bool buttons, bool cancel);

// The size of the window of ExitMessage.
inline constexpr int ExitMessageWidth = 400;
inline constexpr int ExitMessageHeight = 155;
// How long a question waits for an answer while the application shuts down.
inline constexpr unsigned ShutdownQuestionTimeout = 5000;

// Where a message dialog goes: X and Y both -1 centre it on the screen, both -2 on its owner form; anything else
// places its top left corner at (X, Y).
enum class TDialogPlacement { ScreenCenter, OwnerCenter, At };
TDialogPlacement PlacementOf(int x, int y);

inline constexpr const char* DontAskAgainCaption = "Don't ask this question again.";
// The "don't ask again" box of a question: at x 10, 50 pixels wider than its caption, on the line where the first
// button was (or just above the bottom edge when there is none); the buttons move down by its height + 2, the
// dialog grows by as much and widens to the box's width + 10 when narrower.
struct TDontAskAgainLayout {
    TRect CheckBox;
    int ButtonShift = 0;
    int DialogWidth = 0;
    int DialogHeight = 0;
};
// firstButtonTop is -1 when the dialog has no button. Sizes are of the dialog's client area.
TDontAskAgainLayout CalcDontAskAgainLayout(int dialogWidth, int dialogHeight, int firstButtonTop, int captionWidth,
                                           int checkBoxHeight);

// Moves the bounds into the work area, and shrinks them where they are larger than it.
TRect UncoverRect(const TRect& bounds, const TRect& workArea);

// The horizontal scroll extent of a list box whose widest item text is that wide: the width, as a 16-bit
// quantity, plus 100 pixels.
int ListBoxScrollExtent(int widestTextWidth);

// ---- The host

using TFormFactory = std::function<TUiControl*(TUiControl* owner)>;

// What a toolkit does for the routines below. Every call comes from the main thread.
class TFormHost {
public:
    virtual ~TFormHost() = default;

    // The application is shutting down: no modal dialog can run any more.
    virtual bool Terminated() = 0;

    // A memo form of the given properties, not shown; the caller frees it with FreeForm.
    virtual TUiControl* CreateMemoForm(const std::string& caption, const TMemoDialogProperties& props,
                                       TUiControl*& memo) = 0;
    virtual void FreeForm(TUiControl* form) = 0;
    virtual TModalResult ShowModal(TUiControl* form) = 0;
    virtual std::string MemoText(TUiControl* memo) = 0;
    virtual void SetMemoText(TUiControl* memo, const std::string& text) = 0;

    // A memo form holding the text, shown modally; the text receives the memo's text afterwards.
    virtual TModalResult ShowMemo(const std::string& caption, std::string& text, const TMemoDialogProperties& props) = 0;
    // A memo form shown without modal state while the host's events go on, until a button closes it or, when the
    // time-out is not 0, more than that many milliseconds have passed (the result is then mrNone).
    virtual TModalResult ExitMessage(const std::string& caption, const std::string& text,
                                     const TMemoDialogProperties& props, unsigned timeoutMs) = 0;
    // The platform's message dialog; dontAskAgain, when given, adds the "don't ask again" box and receives its state.
    virtual TModalResult MessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int x,
                                       int y, bool* dontAskAgain) = 0;
    // A folder browser rooted at `root` when not empty, starting at `start`; true with the chosen folder.
    virtual bool SelectFolder(const std::string& title, const std::string& root, const std::string& start,
                              std::string& chosen) = 0;
    virtual void ShowModalForm(TUiControl* owner, const TFormFactory& create) = 0;

    virtual void EnableAllForms(bool enable) = 0;
    virtual TUiControl* FindForm(const std::string& name) = 0;
    virtual TCursor ScreenCursor() = 0;
    virtual void SetScreenCursor(TCursor cursor) = 0;
    virtual void ToggleRedraw(TUiControl* control, bool redraw) = 0;
    virtual void UpdateListBoxScrollbar(TUiControl* listBox) = 0;
    // The desktop work area for the control; false when it cannot be read.
    virtual bool WorkArea(TUiControl* control, TRect& area) = 0;
    virtual TRect Bounds(TUiControl* control) = 0;
    virtual void SetBounds(TUiControl* control, const TRect& bounds) = 0;
};

// The host for programs and tests without a display: it writes what it would show to its log and answers as
// nobody had answered (a question "No", a time-out mrNone, a folder browser "none chosen").
class THeadlessFormHost : public TFormHost {
public:
    using TLogSink = std::function<void(const std::string& line)>;
    // Without a sink the lines go to the standard error stream.
    explicit THeadlessFormHost(TLogSink log = {});

    // Set by whoever shuts the program down.
    void SetTerminated(bool value) { FTerminated = value; }

    bool Terminated() override { return FTerminated; }
    TUiControl* CreateMemoForm(const std::string& caption, const TMemoDialogProperties& props,
                               TUiControl*& memo) override;
    void FreeForm(TUiControl* form) override {}
    TModalResult ShowModal(TUiControl* form) override { return mrNone; }
    std::string MemoText(TUiControl* memo) override { return {}; }
    void SetMemoText(TUiControl* memo, const std::string& text) override {}
    TModalResult ShowMemo(const std::string& caption, std::string& text, const TMemoDialogProperties& props) override;
    TModalResult ExitMessage(const std::string& caption, const std::string& text, const TMemoDialogProperties& props,
                             unsigned timeoutMs) override;
    TModalResult MessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int x, int y,
                               bool* dontAskAgain) override;
    bool SelectFolder(const std::string& title, const std::string& root, const std::string& start,
                      std::string& chosen) override;
    void ShowModalForm(TUiControl* owner, const TFormFactory& create) override;
    void EnableAllForms(bool enable) override {}
    TUiControl* FindForm(const std::string& name) override { return nullptr; }
    TCursor ScreenCursor() override { return FCursor; }
    void SetScreenCursor(TCursor cursor) override { FCursor = cursor; }
    void ToggleRedraw(TUiControl* control, bool redraw) override {}
    void UpdateListBoxScrollbar(TUiControl* listBox) override {}
    bool WorkArea(TUiControl* control, TRect& area) override { return false; }
    TRect Bounds(TUiControl* control) override { return {}; }
    void SetBounds(TUiControl* control, const TRect& bounds) override {}

    // The answer nobody gave: No where offered, else OK, else Cancel.
    static TModalResult DefaultAnswer(TMsgDlgButtons buttons);

private:
    void Log(const std::string& line);
    TLogSink FLog;
    bool FTerminated = false;
    TCursor FCursor = crDefault;
};

// The registered host, or the built-in headless one when none is.
TFormHost& FormHost();
// Registers a host (null goes back to the headless one) and returns the one registered before (null for the
// built-in headless one). The caller keeps the host alive while it is registered.
TFormHost* SetFormHost(TFormHost* host);

// Registers a host for its own lifetime and restores the previous one afterwards.
class TFormHostRegistration {
public:
    explicit TFormHostRegistration(TFormHost* host) : FPrevious(SetFormHost(host)) {}
    ~TFormHostRegistration() { SetFormHost(FPrevious); }
    TFormHostRegistration(const TFormHostRegistration&) = delete;
    TFormHostRegistration& operator=(const TFormHostRegistration&) = delete;

private:
    TFormHost* FPrevious;
};

// ---- The routines

// A new memo form (the caller frees it with FreeForm); memo receives its memo.
TUiControl* CreateMemoForm(const std::string& caption, const TMemoDialogProperties& props, TUiControl*& memo);
// The same with a read-only memo where it has no border, and without word wrap.
TUiControl* CreateMemoForm(const std::string& caption, bool buttons, bool cancel, TUiControl*& memo, bool bordered,
                           int width, int height);
// Frees a form made by CreateMemoForm (null is allowed).
void FreeForm(TUiControl* form);
TModalResult ShowModal(TUiControl* form);
std::string MemoText(TUiControl* memo);
void SetMemoText(TUiControl* memo, const std::string& text);

// The text in a flat read-only memo dialog, shown modally.
void ShowMemo(const std::string& caption, const std::string& text);
void ShowMemo(const std::string& caption, const std::string& text, const TMemoDialogProperties& props);
// An editable 400 x 300 memo with OK and Cancel, filled with the text; the text receives the memo's text whatever
// the outcome. True when closed with OK.
bool InputMemo(const std::string& caption, std::string& text);

// A 400 x 155 window with the text and OK (and Cancel), that works without modal state, also while the
// application shuts down. modalResult receives how it was closed: mrNone when the time-out (milliseconds; 0 for
// none) passed first.
void ExitMessage(const std::string& caption, const std::string& text, TModalResult& modalResult, unsigned timeoutMs,
                 bool wordWrap, bool cancel);
void ExitMessage(const std::string& caption, const std::string& text, unsigned timeoutMs, bool wordWrap);

// Questions; while the application shuts down they wait ShutdownQuestionTimeout for OK.
bool YesNo(const std::string& question, int x = -1, int y = -1);
bool YesNoDAA(const std::string& question, bool& dontAskAgain, int x = -1, int y = -1);
TModalResult YesNoCancel(const std::string& question);
inline bool JaNei(const std::string& question, int x = -1, int y = -1) { return YesNo(question, x, y); }
inline TModalResult JaNeiAvbryt(const std::string& question) { return YesNoCancel(question); }

void ErrorDlg(const std::string& message);

void EnableAllForms(bool enable);
// The first form whose name is exactly `name`, or null.
TUiControl* FindForm(const std::string& name);
// A name the component's owner has no component of: the base (BaseName, else the component's name, else its class
// name without the leading "T"), with the smallest number from 1 on appended when the owner already has one of
// that name. Empty when the component or its owner is null.
std::string MakeUniqueComponentName(Rtl::TComponent* component, const std::string& baseName);
// The folder browser; folder is the starting folder on entry, empty unless one was chosen on return.
bool SelectFolder(const std::string& title, const std::string& root, std::string& folder);

// The screen cursor (the control is not used).
void ShowCursor(TUiControl* control, TCursor cursor);
void ShowArrow();
void ShowHourGlass();
void ShowSQLWait();
TCursor ScreenCursor();

// Creates the form by the factory (owned by `owner`), shows it modally and frees it.
void ShowModalForm(TUiControl* owner, const TFormFactory& create);
// Stops or resumes the drawing of the control; resuming repaints it.
void ToggleRedraw(TUiControl* control, bool redraw);
// Lets the list box scroll sideways as far as its widest item text needs.
void UpdateListBoxScrollbar(TUiControl* listBox);
// Moves and if need be shrinks the control into the desktop work area; nothing when that cannot be read.
void UncoverWindow(TUiControl* control);

} // namespace BaseRuntime::QblForms
