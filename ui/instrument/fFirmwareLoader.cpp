// The firmware loader and run-simulation windows, and the package's hold on the shell's loader class reference.

#include "ui/instrument/fFirmwareLoader.h"

#include "platform/core/MainLoop.h"
#include "platform/ui/uikit/EditControls.h"
#include "ui/viewkit/ViewKitPanels.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace DevicePanes {

// ---- TProgressBar

QWidget* TProgressBar::CreateWidget() {
    auto* bar = new QProgressBar();
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

std::int32_t TProgressBar::Position() {
    auto* bar = static_cast<QProgressBar*>(Widget());
    // An empty bar reports -1 after a range change; it stands at the start.
    return std::max(bar->value(), bar->minimum());
}

void TProgressBar::SetPosition(std::int32_t value) {
    auto* bar = static_cast<QProgressBar*>(Widget());
    bar->setValue(std::clamp(value, 0, bar->maximum()));
}

std::int32_t TProgressBar::Max() { return static_cast<QProgressBar*>(Widget())->maximum(); }

void TProgressBar::SetMax(std::int32_t value) {
    auto* bar = static_cast<QProgressBar*>(Widget());
    const std::int32_t position = Position();
    bar->setMaximum(std::max(value, 0));
    bar->setValue(std::clamp(position, 0, bar->maximum()));
}

// ---- Placement

void CentreOnMainForm(UiKit::TForm* form) {
    UiKit::TForm* main = UiKit::TScreen::Instance().MainForm();
    if (!main || main == form) return;
    QWidget* mainWidget = main->Widget();
    if (!mainWidget || !mainWidget->isVisible()) return;
    const QPoint centre = mainWidget->frameGeometry().center();
    // Placed by code: the first showing then only keeps the window on the screen.
    form->SetBounds(centre.x() - form->Width() / 2, centre.y() - form->Height() / 2, form->Width(), form->Height());
}

namespace {

// A read-only edit with its label to the left, one row of the window.
UiKit::TEdit* LabelledEdit(UiKit::TForm* form, const char* name, const char* caption, int top, UiKit::TLabel*& label) {
    label = Rtl::New<UiKit::TLabel>(form);
    label->SetName(std::string("lbl") + (name + 3));
    label->SetParent(form);
    label->SetBounds(12, top + 3, 64, 20);
    auto* edit = Rtl::New<UiKit::TEdit>(form);
    edit->SetName(name);
    edit->SetParent(form);
    edit->SetBounds(80, top, 288, 24);
    edit->SetReadOnly(true);
    label->SetFocusControl(edit);
    label->SetCaption(caption);
    return edit;
}

} // namespace

// ---- TfrmFirmwareLoader

TfrmFirmwareLoader::TfrmFirmwareLoader(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetName("frmFirmwareLoader");
    UiKit::TControl::SetCaption("Firmware Loader");
    SetClientSize(380, 176);
    lblMessage = Rtl::New<UiKit::TLabel>(this);
    lblMessage->SetName("lblMessage");
    lblMessage->SetParent(this);
    lblMessage->SetBounds(12, 10, 300, 20);
    lblPercent = Rtl::New<UiKit::TLabel>(this);
    lblPercent->SetName("lblPercent");
    lblPercent->SetParent(this);
    lblPercent->SetBounds(316, 10, 52, 20);
    static_cast<QLabel*>(lblPercent->Widget())->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPercent->SetCaption("100%");
    ProgressBar = Rtl::New<TProgressBar>(this);
    ProgressBar->SetName("ProgressBar");
    ProgressBar->SetParent(this);
    ProgressBar->SetBounds(12, 36, 356, 20);
    edtName = LabelledEdit(this, "edtName", "Name:", 70, lblName);
    edtVersion = LabelledEdit(this, "edtVersion", "Version:", 104, lblVersion);
    edtSource = LabelledEdit(this, "edtSource", "Source:", 138, lblSource);
}

TfrmFirmwareLoader* TfrmFirmwareLoader::CreateAndDisplay(Rtl::TComponent* owner) {
    auto* form = Rtl::New<TfrmFirmwareLoader>(owner);
    form->Display();
    return form;
}

QWidget* TfrmFirmwareLoader::CreateWidget() {
    QWidget* w = UiKit::TForm::CreateWidget();
    // A title without the system menu's buttons: the download ends the window, not the user.
    w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    return w;
}

void TfrmFirmwareLoader::Display() {
    if (!FShownOnce) {
        FShownOnce = true;
        CentreOnMainForm(this);
    }
    // The download holds the main thread from here on.
    ViewKit::ShowDrawn(this);
    RefreshGUI();
}

std::string TfrmFirmwareLoader::GetCaption() { return Caption(); }

void TfrmFirmwareLoader::SetCaption(const std::string& value) { UiKit::TControl::SetCaption(value); }

std::string TfrmFirmwareLoader::GetFWName() { return edtName->Text(); }

void TfrmFirmwareLoader::SetFWName(const std::string& value) {
    if (value == edtName->Text()) return;
    edtName->SetText(value);
    RefreshGUI();
}

std::string TfrmFirmwareLoader::GetVersion() { return edtVersion->Text(); }

void TfrmFirmwareLoader::SetVersion(const std::string& value) {
    if (value == edtVersion->Text()) return;
    edtVersion->SetText(value);
    RefreshGUI();
}

std::string TfrmFirmwareLoader::GetSource() { return edtSource->Text(); }

void TfrmFirmwareLoader::SetSource(const std::string& value) {
    if (value == edtSource->Text()) return;
    edtSource->SetText(value);
    RefreshGUI();
}

std::string TfrmFirmwareLoader::GetMsg() { return lblMessage->Caption(); }

void TfrmFirmwareLoader::SetMsg(const std::string& value) {
    if (value == lblMessage->Caption()) return;
    lblMessage->SetCaption(value);
    RefreshGUI();
}

std::int32_t TfrmFirmwareLoader::GetStep() { return ProgressBar->Position(); }

void TfrmFirmwareLoader::SetStep(std::int32_t value) {
    if (value == ProgressBar->Position()) return;
    ProgressBar->SetPosition(value);
    RefreshGUI();
}

std::int32_t TfrmFirmwareLoader::GetStepCount() { return ProgressBar->Max(); }

void TfrmFirmwareLoader::SetStepCount(std::int32_t value) {
    if (value == ProgressBar->Max()) return;
    ProgressBar->SetMax(value);
    RefreshGUI();
}

void TfrmFirmwareLoader::RefreshGUI() {
    const std::int64_t count = GetStepCount();
    // A download that has not said its size yet (no steps) shows nothing done rather than dividing by zero.
    const std::int64_t percent = count < 1 ? 0 : std::int64_t(GetStep()) * 100 / count;
    lblPercent->SetCaption(std::to_string(percent) + "%");
    UiKit::TScreen::Instance().UpdateMainForm();
    if (QWidget* w = Widget(); w && w->isVisible()) w->repaint();
    // The download holds the main thread: the workers waiting for it get their calls run here.
    Core::processSent();
}

// ---- TRunSimulationDlg

TRunSimulationDlg::TRunSimulationDlg(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetName("RunSimulationDlg");
    SetCaption("Run Simulation in progress...");
    SetClientSize(300, 96);
    lblInfo = Rtl::New<UiKit::TLabel>(this);
    lblInfo->SetName("lblInfo");
    lblInfo->SetParent(this);
    lblInfo->SetBounds(12, 14, 276, 20);
    lblInfo->SetCaption("Run Simulation in progress...");
    OKBtn = Rtl::New<UiKit::TButton>(this);
    OKBtn->SetName("OKBtn");
    OKBtn->SetParent(this);
    OKBtn->SetBounds(90, 52, 120, 28);
    OKBtn->SetCaption("Stop Simulation");
    static_cast<QPushButton*>(OKBtn->Widget())->setDefault(true);
    OKBtn->OnClick = [this](Rtl::TObject*) {
        Hide();
        Close();
    };
    // Without an owner's window to open over, it opens over the main window.
    CentreOnMainForm(this);
}

QWidget* TRunSimulationDlg::CreateWidget() {
    QWidget* w = UiKit::TForm::CreateWidget();
    w->setWindowFlags(w->windowFlags() | Qt::WindowStaysOnTopHint);
    return w;
}

// ---- The package's registrations

namespace {
const Rtl::TClassRegistrar RegisterLoader(TfrmFirmwareLoader::StaticClass());
const Rtl::TClassRegistrar RegisterRunSimulation(TRunSimulationDlg::StaticClass());

// The shell makes the loader through this class while the package is loaded; the reference goes with the package.
struct TFirmwareLoaderClassHolder {
    TFirmwareLoaderClassHolder() { BaseViews::intZDCoreUI::FirmwareLoaderClass = &TfrmFirmwareLoader::StaticClass(); }
    ~TFirmwareLoaderClassHolder() {
        if (BaseViews::intZDCoreUI::FirmwareLoaderClass == &TfrmFirmwareLoader::StaticClass())
            BaseViews::intZDCoreUI::FirmwareLoaderClass = nullptr;
    }
};
const TFirmwareLoaderClassHolder FirmwareLoaderClassHolder;
} // namespace

} // namespace DevicePanes
