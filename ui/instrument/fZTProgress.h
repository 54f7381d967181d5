#pragma once
// The progress window the instrument windows show while they hold the main thread for a while (the search for
// instruments over the ports, for one): a line of text over a bar. The shell makes it through its progress class
// reference, which this package sets while it is loaded.

#include "platform/ui/uikit/Controls.h"
#include "ui/shell/intZDCoreUI.h"

#include <cstdint>
#include <string>

namespace DevicePanes {

class TProgressBar;

class TfrmZTProgress : public UiKit::TForm, public BaseViews::IZTProgressDlg, public BaseViews::ISelfAwareUI {
    TN_CLASS(TfrmZTProgress, UiKit::TForm, BaseViews::IZTProgressDlg, BaseViews::ISelfAwareUI)
    TN_FORWARD_IINTERFACE(UiKit::TForm)
public:
    explicit TfrmZTProgress(Rtl::TComponent* owner = nullptr);

    // IZTProgressDlg
    void Start(const std::string& text, const std::string& caption, std::int32_t maximum) override;
    void StepIt() override;
    void StepBy(std::int32_t count) override;
    void Close() override;

    // ISelfAwareUI
    Rtl::TObject* GetSelf() override { return this; }

    UiKit::TLabel* lblText = nullptr;
    TProgressBar* ProgressBar = nullptr;

protected:
    QWidget* CreateWidget() override;

private:
    // Paints the window now: its caller keeps the main thread until the work is done.
    void Refresh();
};

} // namespace DevicePanes
