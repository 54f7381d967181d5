#pragma once
// Unit CXProgressDlg: a modal progress dialog that runs the caller's action on a worker thread while it shows a
// small animation, a status bar with a progress bar and a Cancel button. The worker reports through a thread-safe
// status object whose changes are posted to the dialog (messages WM_USER + 3 to + 5); the dialog posts itself
// WM_USER + 1 when shown and the worker WM_USER + 2 when the action ended. An exception of the action goes to the
// application's exception handling and the dialog closes.

#include "service/packs/cxcontrols/CXButtons.h"
#include "service/packs/cxcontrols/CXComCtrls.h"
#include "service/packs/cxcontrols/CXExtCtrls.h"

#include "platform/core/MessageTarget.h"
#include "platform/core/Thread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace CXControls {

inline constexpr std::uint32_t WM_USER = 0x400;
inline constexpr std::uint32_t WM_CLOSE = 0x10;

// The standard animations, drawn by the pack itself.
enum TCommonAVI : std::uint8_t {
    aviNone,
    aviFindFolder,
    aviFindFile,
    aviFindComputer,
    aviCopyFiles,
    aviCopyFile,
    aviRecycleFile,
    aviEmptyRecycle,
    aviDeleteFile
};

// A small animation of a standard kind: frames advance while it is active, up to StopFrame and round again.
class TCXAnimate : public UiKit::TGraphicControl {
    TN_CLASS(TCXAnimate, UiKit::TGraphicControl)
public:
    explicit TCXAnimate(Rtl::TComponent* owner = nullptr);
    ~TCXAnimate() override;
    TCommonAVI CommonAVI = aviNone;
    int StopFrame = 26;
    bool Active() const { return FActive; }
    void SetActive(bool value);
    int Frame() const { return FFrame; }
    void NextFrame();

protected:
    void Paint() override;

private:
    UiKit::TTimer* FTimer;
    bool FActive = false;
    int FFrame = 0;
};

class TFrmCXProgressDlg;

class TCXProgDlgThread : public Core::TThread {
    TN_CLASS(TCXProgDlgThread, Core::TThread)
public:
    explicit TCXProgDlgThread(TFrmCXProgressDlg* dialog);
    // Runs the method on the main thread and waits for it.
    void SynchWithVCL(const std::function<void()>& method);
    std::atomic<bool> Running{false};
    std::exception_ptr ActionException;

protected:
    void Execute() override;

private:
    TFrmCXProgressDlg* FDialog;
};

// Progress and panel texts, for any thread; each change is posted to the dialog.
class TCXProgDlgStatusBar {
public:
    explicit TCXProgDlgStatusBar(TFrmCXProgressDlg* dialog) : FDialog(dialog) {}
    void SetText(int index, const std::string& text);
    std::string GetText(int index);
    int TextCount();
    void InitProgBar(int min, int max, int pos);
    void SetProgBarPos(int pos);
    void IncProgBarPos();
    void GetProgBarState(int& min, int& max, int& pos);
    void Lock() { FLock.lock(); }
    void Unlock() { FLock.unlock(); }

private:
    void Post(std::uint32_t msg, std::intptr_t lParam);
    std::recursive_mutex FLock;
    int FMin = 0, FMax = 100, FPos = 0;
    std::vector<std::string> FTexts;
    TFrmCXProgressDlg* FDialog;
};

using TOnPerformActionEvent = std::function<void(TCXProgDlgThread* actionThread, TFrmCXProgressDlg* progressDlg)>;

class TFrmCXProgressDlg : public TCXModalForm {
    TN_CLASS(TFrmCXProgressDlg, TCXModalForm)
public:
    TFrmCXProgressDlg(Rtl::TComponent* owner, const std::string& caption, TCommonAVI animation);
    ~TFrmCXProgressDlg() override;
    // Shows the dialog modally: the action runs, the dialog closes when it ended.
    int Start();
    // Only the first call after showing: the flag and the notification.
    void SignalStopRequested();
    bool StopRequested() const { return FStopRequested.load(); }
    bool Error() const { return FError; }
    TOnPerformActionEvent OnPerformAction;
    UiKit::TNotifyEvent OnStopRequested;
    TCXProgDlgStatusBar& Status() { return *FStatus; }
    TCXProgDlgThread& Thread() { return *FThread; }
    Core::TMessageHandle Handle() const;

    TCXProgressStatusBar* psbProgressDlg;
    TCXPanel* pnlClientArea;
    TCXAnimate* aniProgress;
    TCXPanel* pnlButton;
    TCXButton* btnCancel;

protected:
    void DoShow() override;
    bool CloseQuery() override;

private:
    struct TTarget;
    friend struct TTarget;
    void HandleMessage(const Core::TMessage& message);
    std::unique_ptr<TTarget> FTarget;
    std::unique_ptr<TCXProgDlgStatusBar> FStatus;
    TCXProgDlgThread* FThread;
    std::atomic<bool> FStopRequested{false};
    bool FError = false;
};

} // namespace CXControls
