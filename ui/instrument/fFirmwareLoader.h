#pragma once
// The firmware loader window: the small non-modal progress window shown while firmware goes into an instrument.
// The application object makes it through the shell's class reference (set while this package is loaded), feeds
// it the progress of the download and frees it at the end. Every value lives in its control; a setter refreshes
// the window only when the value really changes.

#include "platform/ui/uikit/Controls.h"
#include "ui/shell/intZDCoreUI.h"

#include <cstdint>
#include <string>

namespace UiKit {
class TButton;
}

namespace DevicePanes {

// A bar showing a position between 0 and a maximum.
class TProgressBar : public UiKit::TControl {
    TN_CLASS(TProgressBar, UiKit::TControl)
public:
    explicit TProgressBar(Rtl::TComponent* owner = nullptr) : UiKit::TControl(owner) {}
    std::int32_t Position();
    // Kept within 0 and the maximum.
    void SetPosition(std::int32_t value);
    std::int32_t Max();
    // Not below 0; a position above the new maximum comes down to it.
    void SetMax(std::int32_t value);

protected:
    QWidget* CreateWidget() override;
};

class TfrmFirmwareLoader : public UiKit::TForm, public BaseViews::IFirmwareLoaderDlg, public BaseViews::ISelfAwareUI {
    TN_CLASS(TfrmFirmwareLoader, UiKit::TForm, BaseViews::IFirmwareLoaderDlg, BaseViews::ISelfAwareUI)
    TN_FORWARD_IINTERFACE(UiKit::TForm)
public:
    explicit TfrmFirmwareLoader(Rtl::TComponent* owner = nullptr);
    // Makes the window with that owner, shows it and returns it.
    static TfrmFirmwareLoader* CreateAndDisplay(Rtl::TComponent* owner);

    // IFirmwareLoaderDlg, in its slot order.
    void Display() override;
    std::string GetCaption() override;
    std::string GetFWName() override;
    void SetFWName(const std::string& value) override;
    std::string GetMsg() override;
    void SetMsg(const std::string& value) override;
    std::string GetSource() override;
    void SetSource(const std::string& value) override;
    std::int32_t GetStep() override;
    void SetStep(std::int32_t value) override;
    std::int32_t GetStepCount() override;
    void SetStepCount(std::int32_t value) override;
    std::string GetVersion() override;
    void SetCaption(const std::string& value) override;
    void SetVersion(const std::string& value) override;

    // ISelfAwareUI
    Rtl::TObject* GetSelf() override { return this; }

    UiKit::TLabel* lblPercent = nullptr;
    UiKit::TLabel* lblMessage = nullptr;
    TProgressBar* ProgressBar = nullptr;
    UiKit::TLabel* lblName = nullptr;
    UiKit::TEdit* edtName = nullptr;
    UiKit::TLabel* lblVersion = nullptr;
    UiKit::TEdit* edtVersion = nullptr;
    UiKit::TLabel* lblSource = nullptr;
    UiKit::TEdit* edtSource = nullptr;

protected:
    QWidget* CreateWidget() override;
    // Shows the percentage, paints the main window and this one at once and runs the calls worker threads are
    // waiting for, so that the window keeps up while the download holds the main thread.
    virtual void RefreshGUI();

private:
    // The first showing opens the window centred on the program's main window when there is one on show.
    bool FShownOnce = false;
};

// The window shown while a run is simulated: one button, "Stop Simulation", that hides it. Closing it only hides
// it, so the object stays with its owner.
class TRunSimulationDlg : public UiKit::TForm {
    TN_CLASS(TRunSimulationDlg, UiKit::TForm)
public:
    explicit TRunSimulationDlg(Rtl::TComponent* owner = nullptr);
    UiKit::TLabel* lblInfo = nullptr;
    UiKit::TButton* OKBtn = nullptr;

protected:
    QWidget* CreateWidget() override;
};

// Centres a window on the program's main window when that is on show (leaves it alone otherwise).
void CentreOnMainForm(UiKit::TForm* form);

} // namespace DevicePanes
