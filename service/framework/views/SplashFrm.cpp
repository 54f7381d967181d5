/*
 * Builds the borderless start-up window and feeds it progress text. The mediating view adds an
 * observer item to its own mediator and attaches it to the loader's subject; each value update
 * reaches HandleUpdate, which passes the text to the window frmSplash points to. While that
 * pointer is null the updates are dropped, so the view may live longer than the window.
 */
#include "service/framework/views/SplashFrm.h"

#include "service/framework/base/PackageLoader.h"

#include "platform/core/Format.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace AppFrameBaseViews {

using namespace CUIControls;

TfrmSplash* frmSplash = nullptr;

namespace {

// The picture of the splash window: the product's band in the global scheme.
class TSplashPicture : public UiKit::TGraphicControl {
    TN_CLASS(TSplashPicture, UiKit::TGraphicControl)
public:
    using UiKit::TGraphicControl::TGraphicControl;

protected:
    void Paint() override {
        UiKit::TCanvas& c = Canvas();
    c.Brush().SetStyle(UiKit::bsSolid);
        c.Brush().SetColor(cColorScheme[csAreaSelected].BackgroundColor);
        c.FillRect({0, 0, Width(), Height()});
        c.Font().SetColor(cColorScheme[csAreaSelected].ForegroundColor);
        c.Font().SetSize(20);
        c.Font().SetStyle(UiKit::TFontStyles{UiKit::fsBold});
        c.Brush().SetStyle(UiKit::bsClear);
        const char* text = "Service Software";
        // The font is set before the text is measured, because size and weight decide its extent.
        // In the 400 wide picture a text 200 wide starts at x = (400 - 200) / 2 = 100.
        c.TextOut((Width() - c.TextWidth(text)) / 2, (Height() - c.TextHeight(text)) / 2, text);
    }
};

} // namespace

// A press on the window or any of its controls moves the window.
class TfrmSplash::TMoveWatch : public QObject {
public:
    // The filter sits on the application, not on the form, because a press on a child control goes
    // to that child and not to the window.
    explicit TMoveWatch(TfrmSplash* form) : FForm(form) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        QWidget* window = FForm->Widget();
        if (!w || w->window() != window) return false;
        // The window system carries out the drag, which needs a native window handle; before that
        // exists, or while another window is active, the press moves nothing.
        if (window->isActiveWindow() && window->windowHandle()) window->windowHandle()->startSystemMove();
        QCoreApplication::processEvents();
        // False lets the press go on to the control under the mouse.
        return false;
    }

private:
    TfrmSplash* FForm;
};

TfrmSplash::TfrmSplash(Rtl::TComponent* owner) : TfrmCUIDialog(owner) {
    SetName("frmSplash");
    SetBordered(false);
    btnClose->SetVisible(false);
    pnlInfo = Rtl::New<TTntCUIPanel>(this);
    pnlInfo->SetName("pnlInfo");
    pnlInfo->SetParent(pnlBack);
    pnlInfo->SetBounds(8, 8, 420, 260);
    imgSplash = Rtl::New<TSplashPicture>(this);
    imgSplash->SetName("imgSplash");
    imgSplash->SetParent(pnlInfo);
    imgSplash->SetBounds(10, 10, 400, 120);
    VeltraLogo = Rtl::New<TTntCUIVeltraLogo>(this);
    VeltraLogo->SetName("VeltraLogo");
    VeltraLogo->SetParent(pnlInfo);
    VeltraLogo->SetBounds(10, 140, 160, 60);
    lblVersion = Rtl::New<TTntCUILabel>(this);
    lblVersion->SetName("lblVersion");
    lblVersion->SetParent(pnlInfo);
    lblVersion->SetBounds(10, 205, 400, 20);
    // Stays hidden until SetProductVersion gives it a text.
    lblVersion->SetVisible(false);
    lblAction = Rtl::New<TTntCUILabel>(this);
    lblAction->SetName("lblAction");
    lblAction->SetParent(pnlInfo);
    lblAction->SetBounds(10, 230, 400, 20);
    FMoveWatch = new TMoveWatch(this);
}

// The watch has no QObject parent, so it is deleted here; its destruction also takes it out of the
// application's event filters.
TfrmSplash::~TfrmSplash() { delete FMoveWatch; }

void TfrmSplash::DoShow() {
    lblVersion->GetCUI()->SetColorScheme(csAreaGlobal);
    lblAction->GetCUI()->SetColorScheme(csAreaGlobal);
    lblAction->SetCaption("Initializing Application");
    // The panel starts at 8, 8, so 420 + 17 = 437 by 260 + 17 = 277 leaves a margin of 8 at the
    // left and top and 9 at the right and bottom.
    SetClientSize(pnlInfo->Width() + 17, pnlInfo->Height() + 17);
    SetBounds(ScreenLeft, ScreenTop, Width(), Height());
    TfrmCUIDialog::DoShow();
}

void TfrmSplash::SetActionText(const std::string& text) {
    if (!lblAction) return;
    lblAction->SetCaption(text);
    Repaint();
}

void TfrmSplash::SetProductVersion(const std::string& text) {
    lblVersion->SetCaption(Core::Format("Product Version: %s", {text}));
    lblVersion->SetVisible(true);
    Repaint();
}

TSplashScreenMediatingView::TSplashScreenMediatingView() {
    FMediator = Rtl::New<MediatorKit::TModelGUIMediator>(nullptr);
    FItem = FMediator->Observers()->Add();
    FItem->OnBOValueUpdate = MediatorKit::TUpdateValueEvent::Bind<&TSplashScreenMediatingView::HandleUpdate>(this);
    AppFrameBase::LoaderSubject()->Attach(FItem);
}

TSplashScreenMediatingView::~TSplashScreenMediatingView() {
    // Detach first: the item belongs to the mediator's observers, and the subject must not keep it
    // once the mediator is freed.
    AppFrameBase::LoaderSubject()->Detach(FItem);
    FMediator->Free();
}

void TSplashScreenMediatingView::HandleUpdate(const std::string& name, Rtl::Variant& value) {
    if (!frmSplash) return;
    if (name == "ProductVersion")
        frmSplash->SetProductVersion(Rtl::VarToStr(value));
    else
        frmSplash->SetActionText(Rtl::VarToStr(value));
}

} // namespace AppFrameBaseViews
