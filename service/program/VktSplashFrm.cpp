/*
 * Shows a borderless window with a version line and an action line, and feeds both from the
 * package loader's notifications. The mediating view attaches its observer item on construction
 * and detaches it on destruction; in between, ChangeBOValue routes each value by its name to one
 * of the two setters. View and window share nothing but the global frmSplash, which is tested for
 * null on every notification and cleared by the window's destructor, so either may end first.
 * Whoever creates the window has to assign that pointer, as the constructor does not.
 */
#include "service/program/VktSplashFrm.h"

#include "service/framework/base/PackageLoader.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace VKTService {

using namespace CUIControls;

TfrmSplash* frmSplash = nullptr;

namespace {
class TMoveFilter : public QObject {
public:
    TMoveFilter(TfrmSplash* form, QObject* parent) : QObject(parent), FForm(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            if (auto* control = UiKit::TControl::FromWidget(static_cast<QWidget*>(watched))) FForm->FormMove(control);
        // False passes the press on, so the control still handles its own click after the move has
        // been started.
        return false;
    }

private:
    TfrmSplash* FForm;
};
} // namespace

TfrmSplash::TfrmSplash(Rtl::TComponent* owner) : TfrmCUIDialog(owner) {
    SetName("frmSplash");
    SetBordered(false);
    Widget()->setWindowFlag(Qt::FramelessWindowHint, true);
    btnClose->SetVisible(false);
    pnlInfo = Rtl::New<TTntCUIPanel>(this);
    pnlInfo->SetName("pnlInfo");
    pnlInfo->SetParent(pnlBack);
    pnlInfo->SetBounds(8, 8, InfoWidth, InfoHeight);
    lblVersion = Rtl::New<TTntCUILabel>(this);
    lblVersion->SetName("lblVersion");
    lblVersion->SetParent(pnlInfo);
    lblVersion->SetBounds(16, InfoHeight - 64, InfoWidth - 32, 20);
    // Hidden until SetProductVersion has a text for it.
    lblVersion->SetVisible(false);
    lblAction = Rtl::New<TTntCUILabel>(this);
    lblAction->SetName("lblAction");
    lblAction->SetParent(pnlInfo);
    lblAction->SetBounds(16, InfoHeight - 36, InfoWidth - 32, 20);
    // The form, both panels and both labels move the window when pressed.
    auto* filter = new TMoveFilter(this, Widget());
    for (UiKit::TControl* c : std::initializer_list<UiKit::TControl*>{this, pnlBack, pnlInfo, lblVersion, lblAction})
        c->Widget()->installEventFilter(filter);
}

TfrmSplash::~TfrmSplash() {
    // Another instance may already be the published one; its pointer must survive the end of this
    // one.
    if (frmSplash == this) frmSplash = nullptr;
}

void TfrmSplash::DoShow() {
    lblVersion->GetCUI()->SetColorScheme(csAreaGlobal);
    lblAction->GetCUI()->SetColorScheme(csAreaGlobal);
    lblAction->SetCaption("Initializing Application");
    // The panel sits 8 pixels in, so 17 extra leave 9 on the far sides: 488 x 326 gives a client
    // area of 505 x 343.
    SetClientSize(pnlInfo->Width() + 17, pnlInfo->Height() + 17);
    SetLeft(10);
    SetTop(10);
    TfrmCUIDialog::DoShow();
}

void TfrmSplash::SetActionText(const std::string& value) {
    if (!lblAction) return;
    FActionText = value;
    lblAction->SetCaption(value);
    lblAction->Repaint();
}

void TfrmSplash::SetProductVersion(const std::string& value) {
    FProductVersion = value;
    lblVersion->SetCaption("Product Version: " + value);
    lblVersion->SetVisible(true);
    lblVersion->Repaint();
}

void TfrmSplash::FormMove(UiKit::TControl* control) {
    QWidget* widget = control->Widget();
    // The pressed control may hold the mouse; the grab has to go before the window manager can
    // take over the drag.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    QWidget* window = widget ? widget->window() : nullptr;
    // windowHandle() is null until the native window exists, and an inactive window is not moved.
    if (window && window->isActiveWindow() && window->windowHandle()) window->windowHandle()->startSystemMove();
    QCoreApplication::processEvents();
}

TSplashScreenMediatingView::TSplashScreenMediatingView() : FItem(FMediator.Observers()->Add()) {
    FItem->OnBOValueUpdate = MediatorKit::TUpdateValueEvent::Bind<&TSplashScreenMediatingView::ChangeBOValue>(this);
    AppFrameBase::LoaderSubject()->Attach(FItem);
}

TSplashScreenMediatingView::~TSplashScreenMediatingView() { AppFrameBase::LoaderSubject()->Detach(FItem); }

void TSplashScreenMediatingView::ChangeBOValue(const std::string& name, Rtl::Variant& value) {
    if (!frmSplash) return;
    if (name == "ProductVersion")
        frmSplash->SetProductVersion(value.AsString());
    else
        frmSplash->SetActionText(value.AsString());
}

} // namespace VKTService
