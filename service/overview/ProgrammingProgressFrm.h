#pragma once
// Unit ProgrammingProgressFrm: the modal form a programming run shows while its worker thread programs the
// instrument. The worker reaches it only through posted messages: the bar's position, the step's text, closing.

#include "service/framework/views/CUIBaseFrm.h"
#include "service/packs/cuicontrols/CUIButtons.h"
#include "service/packs/cuicontrols/CUIEdit.h"
#include "service/packs/cuicontrols/CUIPanels.h"

#include "platform/core/MessageTarget.h"
#include "service/framework/definitions/QSLGlobalDefinitions.h"

#include <atomic>
#include <functional>
#include <string>

namespace DeviceOverview {

inline constexpr std::uint32_t WM_PROGRESS_POSITION = 0x401; // LParam: the position
inline constexpr std::uint32_t WM_PROGRESS_TEXT = 0x402;     // LParam: a std::string* the form takes and frees
inline constexpr std::uint32_t WM_PROGRESS_SHOWMODAL = 0x403;
inline constexpr std::uint32_t WM_PROGRESS_AFTERSHOW = 0x404;
inline constexpr std::uint32_t WM_PROGRESS_CLOSE = 0x0010; // the window's close request

class TFrmProgrammingProgress : public AppFrameBaseViews::TFrmCUIBase, public Core::TMessageTarget {
    TN_CLASS(TFrmProgrammingProgress, AppFrameBaseViews::TFrmCUIBase)
public:
    explicit TFrmProgrammingProgress(Rtl::TComponent* owner = nullptr);
    void HandleMessage(const Core::TMessage& message) override;

    CUIControls::TTntCUIPanel* pnlProgress;
    CUIControls::TTntCUIProgressBar* ProgressBar;
    CUIControls::TTntCUILabel* aniProgress; // turns while the worker runs
    CUIControls::TTntCUILabel* lblProgress;
    CUIControls::TTntCUIButton* btnCancel;

    // While set the form refuses to close.
    std::atomic<bool> Busy{false};
    bool FreeOnClose = false;
    bool AnimationActive() const { return FAnimation; }
    std::function<void()> OnAfterShow;
    // Told of every message once the form has handled it (whoever starts a run may follow it from here).
    std::function<void(const Core::TMessage&)> OnMessageHandled;
    // Whether a close request was refused because the worker still ran.
    int RefusedCloses() const { return FRefused; }

protected:
    void DoShow() override;
    bool CloseQuery() override;

private:
    bool FAnimation = false;
    int FRefused = 0;
};

} // namespace DeviceOverview
