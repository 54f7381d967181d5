/*
 * Runs a caller's action on a worker thread behind a modal dialog, with messages as the link
 * between the two. DoShow posts the start message, HandleMessage resumes the worker, and Execute
 * posts back when the action has returned or thrown, which leads to WM_CLOSE. Progress values and
 * texts are stored in the status object under its lock, and a posted message then makes the dialog
 * update its controls on its own thread. Cancelling only sets a flag and notifies; the dialog
 * stays open until the action returns.
 */
#include "service/packs/cxcontrols/CXProgressDlg.h"

#include "service/packs/cxcontrols/CXSysUtils.h"

#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"

#include <QWidget>

#include <chrono>
#include <thread>

using namespace UiKit;

namespace CXControls {

// ---- TCXAnimate

TCXAnimate::TCXAnimate(Rtl::TComponent* owner) : TGraphicControl(owner), FTimer(Rtl::New<TTimer>(this)) {
    FTimer->SetEnabled(false);
    FTimer->SetInterval(100);
    FTimer->OnTimer = [this](Rtl::TObject*) { NextFrame(); };
}

TCXAnimate::~TCXAnimate() = default;

void TCXAnimate::SetActive(bool value) {
    FActive = value;
    FTimer->SetEnabled(value);
    // Stopping rewinds, so the next start begins with the sheet at the left box.
    if (!value) FFrame = 0;
    Invalidate();
}

void TCXAnimate::NextFrame() {
    // Frames run from 0 to StopFrame inclusive, so a StopFrame of 26 gives 27 frames a round.
    FFrame = FFrame >= StopFrame ? 0 : FFrame + 1;
    Invalidate();
}

// A sheet travels from the left box to the right one (or into the bin, or past a magnifier), one step a frame.
void TCXAnimate::Paint() {
    if (CommonAVI == aviNone) return;
    TCanvas& c = Canvas();
    const TEdges r = ClientEdges();
    const int boxW = 40, boxH = 32, top = (r.Height() - boxH) / 2;
    c.Pen().SetColor(clBtnShadow);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(0x4080C0); // a folder
    c.Rectangle({8, top, 8 + boxW, top + boxH});
    const bool bin = CommonAVI == aviRecycleFile || CommonAVI == aviEmptyRecycle || CommonAVI == aviDeleteFile;
    c.Brush().SetColor(bin ? TColor(0x808080) : TColor(0x4080C0));
    c.Rectangle({r.Right - 8 - boxW, top, r.Right - 8, top + boxH});
    // The way left for the sheet after margins, both boxes and 16 pixels for the sheet itself: a
    // width of 272 gives 272 - 16 - 80 - 16 = 160.
    const int span = r.Width() - 16 - 2 * boxW - 16;
    // At frame 13 of 26 the sheet is at 48 + 80 = 128. The test on StopFrame avoids a division by
    // zero.
    const int x = 8 + boxW + (StopFrame > 0 ? span * FFrame / StopFrame : 0);
    c.Brush().SetColor(clWindow);
    // The remainder by 4 makes the sheet bob by up to three pixels as it moves.
    c.Rectangle({x, top - 8 + (FFrame % 4), x + 14, top + 10 + (FFrame % 4)});
}

// ---- The worker

TCXProgDlgThread::TCXProgDlgThread(TFrmCXProgressDlg* dialog) : Core::TThread(true), FDialog(dialog) {}

// The caller must not hold the status object's lock here: the main thread may be waiting for that
// lock, and neither side would go on.
void TCXProgDlgThread::SynchWithVCL(const std::function<void()>& method) { Core::send(method); }

void TCXProgDlgThread::Execute() {
    Running = true;
    try {
        // Without an action the worker just sleeps for two seconds, so the dialog still appears
        // and closes by itself.
        if (FDialog->OnPerformAction)
            FDialog->OnPerformAction(this, FDialog);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    } catch (...) {
        // An exception must not leave the thread function, so it is kept for the dialog to report
        // on the main thread.
        ActionException = std::current_exception();
    }
    // Cleared before the message is posted, because its handler waits for this flag and CloseQuery
    // refuses to close while it is set.
    Running = false;
    Core::PostMessage(FDialog->Handle(), WM_USER + 2, 0, 0);
}

// ---- The status object

void TCXProgDlgStatusBar::Post(std::uint32_t msg, std::intptr_t lParam) {
    Core::PostMessage(FDialog->Handle(), msg, 0, lParam);
}

void TCXProgDlgStatusBar::SetText(int index, const std::string& text) {
    if (index < 0) return;
    {
        std::lock_guard lock(FLock);
        // Grows the list as needed: index 3 on an empty list makes four texts, the first three
        // empty. Negative indexes are ignored above.
        if (static_cast<int>(FTexts.size()) <= index) FTexts.resize(static_cast<std::size_t>(index) + 1);
        FTexts[static_cast<std::size_t>(index)] = text;
    }
    Post(WM_USER + 5, index);
}

std::string TCXProgDlgStatusBar::GetText(int index) {
    std::lock_guard lock(FLock);
    return index < 0 || index >= static_cast<int>(FTexts.size()) ? std::string()
                                                                 : FTexts[static_cast<std::size_t>(index)];
}

int TCXProgDlgStatusBar::TextCount() {
    std::lock_guard lock(FLock);
    return static_cast<int>(FTexts.size());
}

void TCXProgDlgStatusBar::InitProgBar(int min, int max, int pos) {
    {
        std::lock_guard lock(FLock);
        FMin = min;
        FMax = max;
        FPos = pos;
    }
    // The message carries no values; the dialog fetches all three under the lock when it handles
    // it, so they always belong together.
    Post(WM_USER + 4, 0);
}

void TCXProgDlgStatusBar::SetProgBarPos(int pos) {
    {
        std::lock_guard lock(FLock);
        FPos = pos;
    }
    Post(WM_USER + 3, pos);
}

void TCXProgDlgStatusBar::IncProgBarPos() {
    int pos;
    {
        std::lock_guard lock(FLock);
        // Incrementing under the lock keeps parallel calls from losing a step, and the copy is
        // posted after the lock is released. The position is not limited to FMax.
        pos = ++FPos;
    }
    Post(WM_USER + 3, pos);
}

void TCXProgDlgStatusBar::GetProgBarState(int& min, int& max, int& pos) {
    std::lock_guard lock(FLock);
    min = FMin;
    max = FMax;
    pos = FPos;
}

// ---- The dialog

struct TFrmCXProgressDlg::TTarget : Core::TMessageTarget {
    explicit TTarget(TFrmCXProgressDlg* dialog) : Dialog(dialog) {}
    // Gives the dialog a handle that the worker can post to; the messages end up in the dialog's
    // own HandleMessage.
    void HandleMessage(const Core::TMessage& message) override { Dialog->HandleMessage(message); }
    TFrmCXProgressDlg* Dialog;
};

TFrmCXProgressDlg::TFrmCXProgressDlg(Rtl::TComponent* owner, const std::string& caption, TCommonAVI animation)
    : TCXModalForm(owner), FTarget(std::make_unique<TTarget>(this)),
      FStatus(std::make_unique<TCXProgDlgStatusBar>(this)), FThread(Rtl::New<TCXProgDlgThread>(this)) {
    SetClientSize(407, 96);
    SetCaption(caption);
    Widget()->setWindowTitle(QString::fromStdString(caption));
    Widget()->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    psbProgressDlg = Rtl::New<TCXProgressStatusBar>(this);
    psbProgressDlg->SetName("psbProgressDlg");
    psbProgressDlg->SetParent(this);
    psbProgressDlg->SetLoading();
    // The two panels, 232 and 175 wide, add up to the client width of 407; the second is
    // owner-drawn and holds the progress bar.
    psbProgressDlg->AddPanel().Width = 232;
    TStatusPanel& second = psbProgressDlg->AddPanel();
    second.Width = 175;
    second.Style = psOwnerDraw;
    second.Bevel = pbNone;
    psbProgressDlg->SetProgBarPanelIndex(1);
    psbProgressDlg->SetProgBarShow(true);
    psbProgressDlg->Loaded();
    psbProgressDlg->SetAlign(alBottom);
    psbProgressDlg->SetHeight(19);

    pnlClientArea = Rtl::New<TCXPanel>(this);
    pnlClientArea->SetName("pnlClientArea");
    pnlClientArea->SetParent(this);
    pnlClientArea->SetAlign(alClient);
    pnlClientArea->SetBevelInner(bvLowered);
    pnlClientArea->SetBevelOuter(bvNone);

    aniProgress = Rtl::New<TCXAnimate>(this);
    aniProgress->SetName("aniProgress");
    aniProgress->SetParent(pnlClientArea);
    aniProgress->SetBounds(8, 8, 272, 60);
    aniProgress->StopFrame = 26;
    aniProgress->CommonAVI = animation;

    pnlButton = Rtl::New<TCXPanel>(this);
    pnlButton->SetName("pnlButton");
    pnlButton->SetParent(pnlClientArea);
    pnlButton->SetBevelOuter(bvNone);
    pnlButton->SetWidth(88);
    pnlButton->SetAlign(alRight);

    btnCancel = Rtl::New<TCXButton>(this);
    btnCancel->SetName("btnCancel");
    btnCancel->SetParent(pnlButton);
    btnCancel->SetBounds(6, 8, 73, 25);
    btnCancel->SetCaption("Cancel");
    btnCancel->SetCancel(true);
    // The button does not close anything: the action has to notice the request, for example
    // through StopRequested, and return.
    btnCancel->OnClick = [this](Rtl::TObject*) { SignalStopRequested(); };
}

TFrmCXProgressDlg::~TFrmCXProgressDlg() {
    // The thread goes first, since it posts through the target's handle and its action may use the
    // status object.
    Rtl::FreeAndNil(FThread);
    FStatus.reset();
    FTarget.reset();
}

Core::TMessageHandle TFrmCXProgressDlg::Handle() const { return FTarget->Handle(); }

int TFrmCXProgressDlg::Start() { return ShowModal(); }

void TFrmCXProgressDlg::DoShow() {
    TCXModalForm::DoShow();
    FStopRequested = false;
    FError = false;
    // Posted instead of started directly, so the flags are reset and the showing can finish before
    // the worker begins.
    Core::PostMessage(Handle(), WM_USER + 1, 0, 0);
}

void TFrmCXProgressDlg::SignalStopRequested() {
    // The atomic exchange lets one caller through even if two threads ask at once. OnStopRequested
    // runs on the thread of that caller.
    if (FStopRequested.exchange(true)) return;
    if (OnStopRequested) OnStopRequested(this);
}

bool TFrmCXProgressDlg::CloseQuery() {
    if (FThread->Running) {
        // An attempt to close during the action becomes a stop request; the close succeeds later,
        // when the worker has cleared Running.
        SignalStopRequested();
        return false;
    }
    return TCXModalForm::CloseQuery();
}

void TFrmCXProgressDlg::HandleMessage(const Core::TMessage& message) {
    switch (message.Msg) {
    case WM_USER + 1:
        aniProgress->SetActive(true);
        // Set here as well as in Execute, so that CloseQuery already refuses to close before the
        // resumed thread gets going.
        FThread->Running = true;
        FThread->Resume();
        break;
    case WM_USER + 2:
        aniProgress->SetActive(false);
        while (FThread->Running) CXSysUtils::CXSleep(50);
        if (FThread->ActionException) {
            FError = true;
            // Read only after Running is false, when the worker has finished writing it. The
            // exchange empties the field so the same exception is not reported twice.
            std::exception_ptr e = std::exchange(FThread->ActionException, nullptr);
            Rtl::Application()->HandleException(this, e);
        }
        // Posted after the exception has been handled; the close passes CloseQuery because Running
        // is false by now.
        Core::PostMessage(Handle(), WM_CLOSE, 0, 0);
        break;
    case WM_USER + 3:
        psbProgressDlg->SetProgBarPos(static_cast<int>(message.LParam));
        break;
    case WM_USER + 4: {
        int min, max, pos;
        FStatus->GetProgBarState(min, max, pos);
        psbProgressDlg->SetProgBarMin(min);
        psbProgressDlg->SetProgBarMax(max);
        psbProgressDlg->SetProgBarPos(pos);
        break;
    }
    case WM_USER + 5: {
        const int index = static_cast<int>(message.LParam);
        // Texts beyond the existing panels stay in the status object but are not displayed.
        if (index >= 0 && index < psbProgressDlg->PanelCount()) {
            psbProgressDlg->Panel(index).Text = FStatus->GetText(index);
            psbProgressDlg->Invalidate();
        }
        break;
    }
    case WM_CLOSE:
        Close();
        break;
    default:
        break;
    }
}

} // namespace CXControls
