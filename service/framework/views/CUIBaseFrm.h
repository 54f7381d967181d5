#pragma once
// The base form of the service software's windows: a back panel in the pop-up scheme and a caption bar painted
// as the top strip of the client area (the window manager owns the real title bar), in the selected scheme while
// the window is active. The dialog form adds a Close button and stays on top.

#include "service/packs/cuicontrols/CUIButtons.h"
#include "service/packs/cuicontrols/CUIPanels.h"

#include "platform/ui/uikit/Controls.h"

namespace AppFrameBaseViews {

class TFrmCUIBase;
class TCUICaptionBar;

// A form is about to be hidden; Release tells whether it is freed afterwards.
using TCUIHideFormEvent = Rtl::TMethod<void(TFrmCUIBase* sender, bool& release)>;

class TFrmCUIBase : public UiKit::TForm {
    TN_CLASS(TFrmCUIBase, UiKit::TForm)
public:
    explicit TFrmCUIBase(Rtl::TComponent* owner = nullptr);
    ~TFrmCUIBase() override;

    // The height of the painted caption bar and its distance from the client area's edges.
    static constexpr int CaptionHeight = 19;
    static constexpr int CaptionMargin = 3;

    virtual void HideForm();
    virtual void ShowForm();

    CUIControls::TTntCUIPanel* pnlBack;

    // The caption bar follows the window's activation.
    bool CaptionActive() const { return FCaptionActive; }
    void SetCaptionActive(bool value);
    void SetCaption(const std::string& value) override;
    // A form without border paints no caption bar.
    bool Bordered() const { return FBordered; }
    void SetBordered(bool value);
    // Stays above the other windows of the program.
    void SetStayOnTop(bool value);
    // The bar's place and colours as last painted (the first colour of the scheme entry).
    UiKit::TRect CaptionBarRect();
    UiKit::TColor CaptionBarColor() const;

    // The result of a modal run (0 while none).
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    // Shows the form modally and lets the main loop run until a result is set; mrCancel when the application
    // ends meanwhile or the window is closed without a result.
    int ShowModal();
    // Lets the main loop run until a result is set (the form shown already).
    int WaitForModalResult();

protected:
    friend class TCUICaptionBar;
    void PaintCaption(UiKit::TCanvas& canvas);

private:
    class TActivationWatch;
    TCUICaptionBar* FCaptionBar;
    TActivationWatch* FWatch = nullptr;
    bool FCaptionActive = false;
    bool FBordered = true;
    int FModalResult = 0;
};

class TfrmCUIDialog : public TFrmCUIBase {
    TN_CLASS(TfrmCUIDialog, TFrmCUIBase)
public:
    explicit TfrmCUIDialog(Rtl::TComponent* owner = nullptr);
    CUIControls::TTntCUIButton* btnClose;

protected:
    void Resized() override;
};

// The application's base form instance, when one is made.
extern TFrmCUIBase* QSLCUIBaseForm;

} // namespace AppFrameBaseViews
