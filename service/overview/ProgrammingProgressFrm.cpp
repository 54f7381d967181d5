#include "service/overview/ProgrammingProgressFrm.h"

#include <memory>

namespace DeviceOverview {

using namespace CUIControls;

TFrmProgrammingProgress::TFrmProgrammingProgress(Rtl::TComponent* owner) : TFrmCUIBase(owner) {
    SetName("FrmProgrammingProgress");
    SetClientSize(420, 175);
    pnlProgress = Rtl::New<TTntCUIPanel>(this);
    pnlProgress->SetName("pnlProgress");
    pnlProgress->SetParent(pnlBack);
    pnlProgress->SetBounds(10, 25, 400, 80);
    aniProgress = Rtl::New<TTntCUILabel>(this);
    aniProgress->SetName("aniProgress");
    aniProgress->SetParent(pnlProgress);
    aniProgress->SetBounds(8, 8, 24, 20);
    aniProgress->SetCaption("");
    lblProgress = Rtl::New<TTntCUILabel>(this);
    lblProgress->SetName("lblProgress");
    lblProgress->SetParent(pnlProgress);
    lblProgress->SetBounds(40, 8, 350, 20);
    lblProgress->SetCaption("");
    ProgressBar = Rtl::New<TTntCUIProgressBar>(this);
    ProgressBar->SetName("ProgressBar");
    ProgressBar->SetParent(pnlProgress);
    ProgressBar->SetBounds(8, 40, 384, 22);
    ProgressBar->SetMax(1000);
    btnCancel = Rtl::New<TTntCUIButton>(this);
    btnCancel->SetName("btnCancel");
    btnCancel->SetParent(pnlBack);
    btnCancel->SetCaption("Cancel");
    btnCancel->SetBounds(320, 112, 90, 30);
}

void TFrmProgrammingProgress::HandleMessage(const Core::TMessage& message) {
    switch (message.Msg) {
    case WM_PROGRESS_POSITION: ProgressBar->SetPosition(static_cast<int>(message.LParam)); break;
    case WM_PROGRESS_TEXT: {
        const std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(message.LParam));
        if (text) lblProgress->SetCaption(*text);
        if (OnMessageHandled) OnMessageHandled(message);
        return; // the text is gone with the message
    }
    case WM_PROGRESS_SHOWMODAL: ShowModal(); break;
    case WM_PROGRESS_AFTERSHOW:
        FAnimation = true;
        aniProgress->SetCaption("...");
        if (OnAfterShow) OnAfterShow();
        break;
    case WM_PROGRESS_CLOSE: Close(); break;
    default: break;
    }
    if (OnMessageHandled) OnMessageHandled(message);
}

void TFrmProgrammingProgress::DoShow() {
    TFrmCUIBase::DoShow();
    // The after-show step runs once the window is up, not inside its showing.
    Core::PostMessage(Handle(), WM_PROGRESS_AFTERSHOW, 0, 0);
}

bool TFrmProgrammingProgress::CloseQuery() {
    if (Busy) {
        ++FRefused;
        return false;
    }
    FAnimation = false;
    SetModalResult(ServiceDefinitions::mrOk);
    return TFrmCUIBase::CloseQuery();
}

} // namespace DeviceOverview
