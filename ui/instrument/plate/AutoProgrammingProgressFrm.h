#pragma once
// The small window the plate model shows while it programs new controller software into an instrument on
// connecting. The model's programming handler makes it through the model's progress-form class, which the
// family's GUI service sets to this class; the connection thread reaches it only through calls sent to the main
// thread and through the two messages it posts to the window: 0x402 starts the modal loop, 0x401 moves the bar.

#include "instrument/plate/impAutoProgrammingProgress.h"
#include "platform/core/MessageTarget.h"
#include "platform/ui/uikit/Controls.h"

#include <string>

namespace UiKit {
class TProgressBar;
class TTimer;
} // namespace UiKit

namespace ViewKit {
class TZtCUIPanel;
}

namespace VKTPanes {

// A sheet of paper flying from one folder to the other, drawn frame by frame while it is running; stopped, it
// shows its stop frame.
class TCopyAnimation : public UiKit::TControl {
    TN_CLASS(TCopyAnimation, UiKit::TControl)
public:
    explicit TCopyAnimation(Rtl::TComponent* owner = nullptr);
    static constexpr int FrameCount = 30;
    int StopFrame = 20;
    void Start();
    void Stop();
    bool Active() const { return FActive; }
    int Frame() const { return FFrame; }

protected:
    QWidget* CreateWidget() override;

private:
    void Step();
    UiKit::TTimer* FTimer = nullptr;
    bool FActive = false;
    int FFrame = 0;
};

class TFrmAutoProgrammingProgress : public UiKit::TForm,
                                    public VKTModel::IAutoProgrammingProgressForm,
                                    public Core::TMessageTarget {
    TN_CLASS(TFrmAutoProgrammingProgress, UiKit::TForm, VKTModel::IAutoProgrammingProgressForm)
    TN_FORWARD_IINTERFACE(UiKit::TForm)
public:
    explicit TFrmAutoProgrammingProgress(Rtl::TComponent* owner = nullptr);
    ~TFrmAutoProgrammingProgress() override;

    // IAutoProgrammingProgressForm; from another thread each call is sent to the main thread.
    Core::TMessageHandle GetHandle() override { return Handle(); }
    bool GetProgrammingInProgress() override;
    std::string GetProgressMessage() override;
    std::string GetText() override;
    void SetProgrammingInProgress(bool value) override;
    void SetProgressMessage(const std::string& value) override;
    void SetText(const std::string& value) override;
    void CloseProgressForm() override;

    // 0x401: the bar's position is the message's LParam; 0x402: the window is shown modally.
    void HandleMessage(const Core::TMessage& message) override;
    bool IsModal() const { return FLoop != nullptr; }
    // The windows of this class now alive (tests see them freed).
    static int LiveCount();

    ViewKit::TZtCUIPanel* pnlClientArea = nullptr;
    TCopyAnimation* aniProgress = nullptr;
    UiKit::TLabel* lblProgress = nullptr;
    UiKit::TProgressBar* ProgressBar = nullptr;

protected:
    QWidget* CreateWidget() override;

private:
    void FormShow(Rtl::TObject* sender);
    void FormCloseQuery(bool& canClose);
    void FormClose(Rtl::TObject* sender);
    void ShowModal();
    class TLoop;
    TLoop* FLoop = nullptr;
    bool FProgrammingInProgress = false;
    bool FFreeing = false;
};

} // namespace VKTPanes
