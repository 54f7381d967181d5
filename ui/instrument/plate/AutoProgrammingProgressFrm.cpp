// The auto-programming progress window: the model drives it from the connection thread through sent calls and
// two posted messages; the user cannot close it while programming goes on.

#include "ui/instrument/plate/AutoProgrammingProgressFrm.h"

#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/PageControl.h"
#include "ui/instrument/fFirmwareLoader.h"
#include "ui/viewkit/CUIControls.h"

#include <QEventLoop>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <atomic>

namespace VKTPanes {

namespace {

// Raised in the constructor and lowered in the destructor. Being atomic, it can be read by
// LiveCount without going through OnMain.
std::atomic<int> gLive{0};

// Runs the call on the main thread: at once there, else sent and waited for.
template <class F> auto OnMain(F call) {
    // Lets the same accessor serve both sides: a caller already on the main thread runs the call
    // directly instead of sending it.
    if (Core::isMainThread()) return call();
    using R = decltype(call());
    // A void call has no result to hold, so it needs its own branch; any other result type must be
    // default constructible.
    if constexpr (std::is_void_v<R>) {
        Core::send(call);
    } else {
        R result{};
        // Capturing the local result by reference works only because send waits until the lambda
        // has run. With a posted call the lambda would write to a stack frame that is already
        // gone.
        Core::send([&] { result = call(); });
        return result;
    }
}

// Keeps no frame of its own: each paint asks the owning TCopyAnimation for the current one, so
// changing FFrame and calling update is enough to move the sheet.
class TAnimationWidget : public QWidget {
public:
    explicit TAnimationWidget(TCopyAnimation* owner) : FOwner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int w = width(), h = height();
        const QColor folder(0xE8, 0xC0, 0x50), edge(0x90, 0x70, 0x20);
        // Two folders, the sheet on its arc between them.
        const int fw = w / 4, fh = h / 2, top = h - fh - 2;
        p.setPen(edge);
        p.setBrush(folder);
        p.drawRect(2, top, fw, fh);
        p.drawRect(w - fw - 3, top, fw, fh);
        // Dividing by FrameCount - 1 makes the last frame land exactly on the end: frame 0 gives
        // 0, frame 29 gives 1, and the default stop frame 20 gives about 0.69.
        const double t = double(FOwner->Frame()) / double(TCopyAnimation::FrameCount - 1);
        const int x0 = 2 + fw / 2, x1 = w - fw / 2 - 3;
        const int x = int(x0 + (x1 - x0) * t);
        // The factor 4t(1 - t) is 0 at both ends and 1 halfway, which makes the arc. At height 50,
        // top is 23 and the rise is 20, so y goes from 23 up to 3 and back to 23.
        const int y = int(top - (h / 2.5) * 4 * t * (1 - t));
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.setBrush(Qt::white);
        p.drawRect(x - 6, y - 4, 12, 14);
    }

private:
    TCopyAnimation* FOwner;
};

} // namespace

// ---- the animation

TCopyAnimation::TCopyAnimation(Rtl::TComponent* owner) : UiKit::TControl(owner) {
    FTimer = Rtl::New<UiKit::TTimer>(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(60);
    FTimer->OnTimer = [this](Rtl::TObject*) { Step(); };
    // Before the first Start the picture is already the resting one.
    FFrame = StopFrame;
}

QWidget* TCopyAnimation::CreateWidget() { return new TAnimationWidget(this); }

void TCopyAnimation::Start() {
    FActive = true;
    FFrame = 0;
    FTimer->SetEnabled(true);
}

// With the timer off no further Step will ask for a repaint, so the stop frame has to be requested
// here.
void TCopyAnimation::Stop() {
    FActive = false;
    FTimer->SetEnabled(false);
    FFrame = StopFrame;
    if (QWidget* w = Widget()) w->update();
}

void TCopyAnimation::Step() {
    // Wraps from frame 29 to 0, so the flight repeats until Stop.
    FFrame = (FFrame + 1) % FrameCount;
    if (QWidget* w = Widget()) w->update();
}

// ---- the window

class TFrmAutoProgrammingProgress::TLoop : public QEventLoop {};

TFrmAutoProgrammingProgress::TFrmAutoProgrammingProgress(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    ++gLive;
    SetName("FrmAutoProgrammingProgress");
    SetClientSize(311, 132);
    pnlClientArea = Rtl::New<ViewKit::TZtCUIPanel>(this);
    pnlClientArea->SetName("pnlClientArea");
    pnlClientArea->SetParent(this);
    pnlClientArea->SetAlign(UiKit::alClient);
    QFont font("Arial");
    font.setPixelSize(16);
    font.setBold(true);
    pnlClientArea->Widget()->setFont(font);
    aniProgress = Rtl::New<TCopyAnimation>(this);
    aniProgress->SetName("aniProgress");
    aniProgress->SetParent(pnlClientArea);
    aniProgress->SetBounds(8, 6, 295, 50);
    lblProgress = Rtl::New<UiKit::TLabel>(this);
    lblProgress->SetName("lblProgress");
    lblProgress->SetParent(pnlClientArea);
    lblProgress->SetBounds(8, 60, 295, 38);
    // The cast is unchecked and relies on the kit's label being backed by a QLabel.
    static_cast<QLabel*>(lblProgress->Widget())->setWordWrap(true);
    ProgressBar = Rtl::New<UiKit::TProgressBar>(this);
    ProgressBar->SetName("ProgressBar");
    ProgressBar->SetParent(pnlClientArea);
    ProgressBar->SetBounds(8, 104, 295, 20);
    ProgressBar->SetMin(0);
    // Positions in the progress message are on this scale, so an LParam of 500 fills half the bar.
    ProgressBar->SetMax(1000);
    OnShow = [this](Rtl::TObject* sender) { FormShow(sender); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    OnClose = [this](Rtl::TObject* sender) { FormClose(sender); };
}

TFrmAutoProgrammingProgress::~TFrmAutoProgrammingProgress() { --gLive; }

int TFrmAutoProgrammingProgress::LiveCount() { return gLive.load(); }

QWidget* TFrmAutoProgrammingProgress::CreateWidget() {
    QWidget* w = UiKit::TForm::CreateWidget();
    // A fixed border with the system menu alone, above the other windows.
    w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    return w;
}

bool TFrmAutoProgrammingProgress::GetProgrammingInProgress() {
    // FProgrammingInProgress is a plain bool; reading and writing it through OnMain keeps other
    // threads from touching it directly.
    return OnMain([this] { return FProgrammingInProgress; });
}

void TFrmAutoProgrammingProgress::SetProgrammingInProgress(bool value) {
    OnMain([this, value] { FProgrammingInProgress = value; });
}

std::string TFrmAutoProgrammingProgress::GetProgressMessage() {
    return OnMain([this] { return lblProgress->Caption(); });
}

void TFrmAutoProgrammingProgress::SetProgressMessage(const std::string& value) {
    // The reference to value stays valid because OnMain returns only after the caption is set.
    OnMain([this, &value] { lblProgress->SetCaption(value); });
}

std::string TFrmAutoProgrammingProgress::GetText() {
    return OnMain([this] { return Caption(); });
}

void TFrmAutoProgrammingProgress::SetText(const std::string& value) {
    OnMain([this, &value] { SetCaption(value); });
}

void TFrmAutoProgrammingProgress::CloseProgressForm() {
    OnMain([this] { Close(); });
}

void TFrmAutoProgrammingProgress::HandleMessage(const Core::TMessage& message) {
    // Once FormClose has scheduled the release, messages still waiting in the queue are ignored,
    // so a late show message can't reopen the window.
    if (FFreeing) return;
    if (message.Msg == VKTModel::kProgressPositionMessage)
        ProgressBar->SetPosition(static_cast<int>(message.LParam));
    else if (message.Msg == VKTModel::kProgressShowMessage)
        ShowModal();
}

void TFrmAutoProgrammingProgress::ShowModal() {
    // A second show message must not nest another loop inside the running one, and one that
    // arrives after the window was closed must not show it again.
    if (FLoop || Closed()) return;
    QWidget* w = Widget();
    // Qt applies a change of modality only when a window is next shown, so this must come before
    // Show.
    w->setWindowModality(Qt::ApplicationModal);
    w->setFixedSize(w->size());
    DevicePanes::CentreOnMainForm(this);
    Show();
    TLoop loop;
    FLoop = &loop;
    // If the window was closed during Show, the quit in FormClose came before exec and would have
    // no effect on it; entering the loop then would leave it waiting for a close that has already
    // happened.
    if (w->isVisible()) loop.exec();
    FLoop = nullptr;
}

void TFrmAutoProgrammingProgress::FormShow(Rtl::TObject*) { aniProgress->Start(); }

// Refuses while programming runs, so SetProgrammingInProgress(false) has to come before a close
// that asks this query.
void TFrmAutoProgrammingProgress::FormCloseQuery(bool& canClose) { canClose = !FProgrammingInProgress; }

void TFrmAutoProgrammingProgress::FormClose(Rtl::TObject*) {
    aniProgress->Stop();
    // Makes exec in ShowModal return; FLoop is null when the window was not shown through
    // ShowModal.
    if (FLoop) FLoop->quit();
    // Freed once the modal loop and the close that got here have returned.
    if (FFreeing) return;
    // Set before posting, so a repeated close does not queue a second Free.
    FFreeing = true;
    Core::post([this] { Free(); });
}

namespace {
const Rtl::TClassRegistrar RegisterProgressForm(TFrmAutoProgrammingProgress::StaticClass());
}

} // namespace VKTPanes
