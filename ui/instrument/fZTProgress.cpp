// The progress window and the package's hold on the shell's progress class reference.

#include "ui/instrument/fZTProgress.h"

#include "ui/instrument/fFirmwareLoader.h"

#include <QWidget>

namespace DevicePanes {

TfrmZTProgress::TfrmZTProgress(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetName("frmZTProgress");
    SetClientSize(360, 76);
    lblText = Rtl::New<UiKit::TLabel>(this);
    lblText->SetName("lblText");
    lblText->SetParent(this);
    lblText->SetBounds(12, 10, 336, 20);
    ProgressBar = Rtl::New<TProgressBar>(this);
    ProgressBar->SetName("ProgressBar");
    ProgressBar->SetParent(this);
    ProgressBar->SetBounds(12, 40, 336, 20);
}

QWidget* TfrmZTProgress::CreateWidget() {
    QWidget* w = UiKit::TForm::CreateWidget();
    // The work ends the window, not the user.
    w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    return w;
}

void TfrmZTProgress::Start(const std::string& text, const std::string& caption, std::int32_t maximum) {
    SetCaption(caption);
    lblText->SetCaption(text);
    ProgressBar->SetMax(maximum);
    ProgressBar->SetPosition(0);
    CentreOnMainForm(this);
    Show();
    Refresh();
}

void TfrmZTProgress::StepIt() { StepBy(1); }

void TfrmZTProgress::StepBy(std::int32_t count) {
    ProgressBar->SetPosition(ProgressBar->Position() + count);
    Refresh();
}

void TfrmZTProgress::Close() {
    UiKit::TForm::Close();
    UiKit::TScreen::Instance().UpdateMainForm();
}

void TfrmZTProgress::Refresh() {
    if (QWidget* w = Widget(); w && w->isVisible()) w->repaint();
}

namespace {
const Rtl::TClassRegistrar RegisterProgress(TfrmZTProgress::StaticClass());

// The shell makes progress windows through this class while the package is loaded; the reference goes with it.
struct TProgressClassHolder {
    TProgressClassHolder() { BaseViews::intZDCoreUI::ZTProgressDlgClass = &TfrmZTProgress::StaticClass(); }
    ~TProgressClassHolder() {
        if (BaseViews::intZDCoreUI::ZTProgressDlgClass == &TfrmZTProgress::StaticClass())
            BaseViews::intZDCoreUI::ZTProgressDlgClass = nullptr;
    }
};
const TProgressClassHolder ProgressClassHolder;
} // namespace

} // namespace DevicePanes
