#pragma once
// The few parts of the platform's form classes that libraries below the user interface rely on: a form with its
// close and destroy events, and the application object with its main form and its handling of exceptions that
// nobody caught. The user-interface layer derives its windows from TCustomForm and installs how exceptions are
// shown; without that they go to the standard error stream.

#include "platform/rtl/Classes.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Rtl {

// What closing a form does after its close event: nothing, hide it, free it, or minimise it.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = TMethod<void(TObject* sender, TCloseAction& action)>;
using TNotifyMethod = TMethod<void(TObject* sender)>;

class TCustomForm : public TComponent {
    TN_CLASS(TCustomForm, TComponent)
public:
    explicit TCustomForm(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TCustomForm() override;

    // Asks the close event what to do (caHide unless it says otherwise) and does it; caFree frees the form.
    virtual void Close();
    bool Visible() const { return FVisible; }
    virtual void Show() { FVisible = true; }
    virtual void Hide() { FVisible = false; }

    // Runs OnDestroy (once) before the form goes.
    void BeforeDestruction() override;

    TCloseEvent OnClose;
    TNotifyMethod OnDestroy;

private:
    bool FVisible = false;
    bool FDestroyed = false;
};

using TExceptionEvent = TMethod<void(TObject* sender, const std::exception_ptr& e)>;

// A message of the program's input as the application's message event sees it, before it is delivered: the
// toolkit's host makes one of each input event it takes from its queue (key down and character, Alt with a key,
// mouse buttons over a window and over its frame, the wheel, the program becoming active or inactive).
struct TMsg {
    void* Target = nullptr;    // the window it goes to
    std::uint32_t Message = 0; // one of the numbers below
    // Keys: the key code (WM_KEYDOWN...) or the character's UTF-16 unit (WM_CHAR...); mouse: the buttons and
    // keys held (MK_*), with the wheel's turn in the high word; WM_ACTIVATEAPP: 1 active, 0 inactive.
    std::uintptr_t WParam = 0;
    // Keys: the repeat count (1) with the key data above it; mouse: the point in the window (x low, y high).
    std::intptr_t LParam = 0;
    std::uint32_t Time = 0;
    // The cursor in screen coordinates.
    std::int32_t X = 0;
    std::int32_t Y = 0;
};
inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr std::uint32_t WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr std::uint32_t WM_NCRBUTTONDOWN = 0x00A4;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_DEADCHAR = 0x0103;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t WM_SYSCHAR = 0x0106;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
// Key codes of the keys the handlers look at (letters and digits are their upper-case ASCII codes).
inline constexpr std::uint32_t VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
                               VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E,
                               VK_F1 = 0x70;

using TMessageEvent = TMethod<void(TMsg& msg, bool& handled)>;
// A help request: the command (HELP_CONTEXT with a help context as data). The handler answers whether it dealt
// with the request and says by callHelp whether the help is still to be shown.
inline constexpr std::uint16_t HELP_CONTEXT = 0x0001;
using THelpEvent = TMethod<bool(std::uint16_t command, std::intptr_t data, bool& callHelp)>;

class TApplication : public TComponent {
    TN_CLASS(TApplication, TComponent)
public:
    TApplication();
    ~TApplication() override;

    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* form) { FMainForm = form; }

    // For an exception that nobody caught (the one being handled when e is empty): OnException when assigned,
    // else ShowException. EAbort is silent.
    void HandleException(TObject* sender, std::exception_ptr e = nullptr);
    // Shows the exception's message the way the program installed (ShowExceptionProc), else on standard error.
    void ShowException(const std::exception_ptr& e);

    TExceptionEvent OnException;
    std::function<void(const std::string& message)> ShowExceptionProc;

    // Sees every input message before it is delivered; setting handled stops its delivery. The host calls
    // ProcessMessage, which answers whether the message was handled.
    TMessageEvent OnMessage;
    bool ProcessMessage(TMsg& msg) {
        bool handled = false;
        if (OnMessage) OnMessage(msg, handled);
        return handled;
    }

    // The text ShowException shows for an exception: its message, or a description for foreign objects.
    static std::string ExceptionMessage(const std::exception_ptr& e);

    // ---- Help
    // Asks for the help of a context: OnHelp sees the request first; the help is shown (ShowHelpProc) while
    // callHelp stays true. True when it was shown.
    bool HelpContext(std::intptr_t context);
    THelpEvent OnHelp;
    // How the program shows the help of a context; none: no help is shown.
    std::function<void(std::intptr_t context)> ShowHelpProc;

    // The program's title: the caption of its message boxes.
    std::string Title;

    // ---- The program's run
    // Asks the program to end: the terminate procs run first (in the order they were added; any of them may
    // refuse by returning false, and then nothing else happens), then the quit request is queued in the main
    // loop behind what waits there already. When the loop takes it, Run returns. Main thread only.
    void Terminate();
    // Whether the loop took the quit request.
    bool Terminated() const { return FTerminated; }
    // Whether a quit request waits in the main loop.
    bool QuitPending() const;
    // Takes a waiting quit request out of the loop (true when there was one); PostQuit queues one again. Lets a
    // modal box run without the request ending it.
    bool RemoveQuit();
    void PostQuit();
    // Runs the main loop until the quit request arrives; returns the program's exit code. RunLoopProc and
    // QuitLoopProc let a GUI program run its toolkit's loop instead (the main loop then runs inside it).
    int Run();
    int ExitCode() const { return FExitCode; }
    void SetExitCode(int value) { FExitCode = value; }
    std::function<int()> RunLoopProc;
    std::function<void(int exitCode)> QuitLoopProc;

    // Called by Terminate before the program is asked to end; false refuses the end.
    using TTerminateProc = std::function<bool()>;
    int AddTerminateProc(TTerminateProc proc);
    void RemoveTerminateProc(int id);

private:
    friend class TCustomForm;
    struct TQuitTarget;
    void QuitReceived();
    TCustomForm* FMainForm = nullptr;
    TQuitTarget* FQuitTarget;
    bool FTerminated = false;
    int FExitCode = 0;
    int FNextProcId = 1;
    std::vector<std::pair<int, TTerminateProc>> FTerminateProcs;
};

// ---- Program exit
// Procedures run once when the program ends, the last added first: by Halt, by a program that calls
// RunExitProcs before it leaves main, and in any case when the process exits normally.
int AddExitProc(std::function<void()> proc);
void RemoveExitProc(int id);
// Runs (and forgets) every exit procedure; exceptions they raise are written to the debug output and dropped.
void RunExitProcs();
// Ends the program at once with the exit code, after the exit procedures.
[[noreturn]] void Halt(int exitCode);

// The program's one application object.
TApplication* Application();

} // namespace Rtl
