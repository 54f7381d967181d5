/*
 * Gives the program's windows a self-painted caption strip, a back panel and a modal loop of their
 * own. An event filter on the Qt widget reports activation to the form, which repaints the strip
 * through the caption bar control; that control calls back into the form's PaintCaption. A modal
 * run ends when FModalResult becomes non-zero, whether a button handler sets it or the loop itself
 * does on closing. The dialog form builds on this with a Close button that it keeps in the lower
 * right corner.
 */
#include "service/framework/views/CUIBaseFrm.h"

#include "service/packs/cuicontrols/CUIColorScheme.h"

#include "foundation/base/objects/QblForms.h"

#include "platform/core/MainLoop.h"

#include <QCoreApplication>
#include <QThread>
#include <QEvent>
#include <QWidget>

namespace AppFrameBaseViews {

using namespace CUIControls;
using BaseRuntime::QblForms::mrCancel;

TFrmCUIBase* QSLCUIBaseForm = nullptr;

// The top strip of the client area, which the form paints its caption into.
class TCUICaptionBar : public UiKit::TCustomControl {
    TN_CLASS(TCUICaptionBar, UiKit::TCustomControl)
public:
    TCUICaptionBar(TFrmCUIBase* form) : UiKit::TCustomControl(form), FForm(form) {}

protected:
    void Paint() override { FForm->PaintCaption(Canvas()); }

private:
    TFrmCUIBase* FForm;
};

// Follows the window's activation, as the platform's non-client activation told the form.
class TFrmCUIBase::TActivationWatch : public QObject {
public:
    explicit TActivationWatch(TFrmCUIBase* form) : FForm(form) {}
    // Reads the state from the window instead of deducing it from the event type, so the three
    // event types can share one path.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowActivate ||
            event->type() == QEvent::WindowDeactivate)
            FForm->SetCaptionActive(static_cast<QWidget*>(watched)->isActiveWindow());
        // The filter just observes; returning true would keep the event from the widget.
        return false;
    }

private:
    TFrmCUIBase* FForm;
};

TFrmCUIBase::TFrmCUIBase(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    FCaptionBar = Rtl::New<TCUICaptionBar>(this);
    FCaptionBar->SetParent(this);
    // 19 + 2 * 3 makes a strip 25 pixels high; the panel, aligned to the client area, takes the
    // rest.
    FCaptionBar->SetHeight(CaptionHeight + 2 * CaptionMargin);
    FCaptionBar->SetAlign(UiKit::alTop);
    pnlBack = Rtl::New<TTntCUIPanel>(this);
    pnlBack->SetName("pnlBack");
    pnlBack->SetParent(this);
    pnlBack->SetAlign(UiKit::alClient);
    pnlBack->SetBevelOuter(bvNone);
    pnlBack->CUI()->SetColorScheme(csAreaPopup);
    FCaptionBar->SetColor(pnlBack->Color());
    QWidget* w = Widget();
    // No border icons: the window manager gets a title without minimise, maximise or help buttons.
    w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    FWatch = new TActivationWatch(this);
    w->installEventFilter(FWatch);
}

TFrmCUIBase::~TFrmCUIBase() {
    if (QSLCUIBaseForm == this) QSLCUIBaseForm = nullptr;
    // Deleting a QObject also removes it as an event filter, so no activation event reaches the
    // form while its base class is being destroyed.
    delete FWatch;
}

void TFrmCUIBase::HideForm() { Close(); }

void TFrmCUIBase::ShowForm() { Show(); }

void TFrmCUIBase::SetCaptionActive(bool value) {
    // One change of activation can arrive as several events; those that bring no new state cause
    // no repaint.
    if (FCaptionActive == value) return;
    FCaptionActive = value;
    FCaptionBar->Invalidate();
}

void TFrmCUIBase::SetCaption(const std::string& value) {
    UiKit::TForm::SetCaption(value);
    FCaptionBar->Invalidate();
}

// Qt hides a widget when its window flags change, so a form that is already visible has to be
// shown again afterwards.
void TFrmCUIBase::SetBordered(bool value) {
    FBordered = value;
    FCaptionBar->SetVisible(value);
    QWidget* w = Widget();
    // The flags are rebuilt from scratch below, so the stay-on-top bit is read first and put back
    // at the end.
    const bool top = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    Qt::WindowFlags flags = value ? (Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
                                  : (Qt::Window | Qt::FramelessWindowHint);
    if (top) flags |= Qt::WindowStaysOnTopHint;
    w->setWindowFlags(flags);
}

void TFrmCUIBase::SetStayOnTop(bool value) {
    QWidget* w = Widget();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, value);
}

// The last two values are width and height, not edges: a form 300 wide gives 3, 3, 294, 19.
// PaintCaption converts them to edges for FillRect.
UiKit::TRect TFrmCUIBase::CaptionBarRect() {
    return {CaptionMargin, CaptionMargin, Width() - 2 * CaptionMargin, CaptionHeight};
}

UiKit::TColor TFrmCUIBase::CaptionBarColor() const {
    return cColorScheme[FCaptionActive ? csAreaSelected : csAreaActivatable].BackgroundColor;
}

void TFrmCUIBase::PaintCaption(UiKit::TCanvas& canvas) {
    canvas.Brush().SetStyle(UiKit::bsSolid);
    canvas.Brush().SetColor(pnlBack->Color());
    // The whole strip gets the panel's colour first, which leaves a margin of 3 pixels around the
    // bar painted over it.
    canvas.FillRect(FCaptionBar->ClientEdges());
    if (!FBordered) return;
    const UiKit::TRect r = CaptionBarRect();
    canvas.Brush().SetColor(CaptionBarColor());
    canvas.FillRect({r.Left, r.Top, r.Left + r.Width, r.Top + r.Height});
    canvas.Font().Assign(pnlBack->Font());
    canvas.Font().SetColor(cColorScheme[csAreaSelected].ForegroundColor);
    canvas.Brush().SetStyle(UiKit::bsClear);
    canvas.TextOut(8, CaptionMargin, Caption());
}

int TFrmCUIBase::ShowModal() {
    // A result left from an earlier run would end the wait at once.
    FModalResult = 0;
    Widget()->setWindowModality(Qt::ApplicationModal);
    Show();
    const int result = WaitForModalResult();
    Hide();
    return result;
}

// Does not reset the result itself, so a caller that skips ShowModal must start with it at 0. For
// the same reason 0 cannot serve as an answer.
int TFrmCUIBase::WaitForModalResult() {
    while (FModalResult == 0) {
        if (QCoreApplication::closingDown() || Closed()) {
            FModalResult = mrCancel;
            break;
        }
        // The framework's own main-loop work (mediator messages, timers) runs beside Qt's events.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Sleeps a millisecond when processPending returns false, so that an idle wait does not
        // keep a processor core busy.
        if (!Core::processPending()) QThread::msleep(1);
    }
    return FModalResult;
}

TfrmCUIDialog::TfrmCUIDialog(Rtl::TComponent* owner) : TFrmCUIBase(owner) {
    btnClose = Rtl::New<TTntCUIButton>(this);
    btnClose->SetName("btnClose");
    btnClose->SetParent(pnlBack);
    btnClose->SetCaption("Close");
    btnClose->SetBounds(0, 0, 120, 40);
    btnClose->SetButtonIndicator(biClose);
    btnClose->OnClick = [this](Rtl::TObject*) { HideForm(); };
    Widget()->setWindowFlag(Qt::Dialog, true);
    SetStayOnTop(true);
}

// Keeps 10 pixels between the 120 x 40 button and the panel's right and bottom edges: on a panel
// of 400 x 300 it goes to 270, 250.
void TfrmCUIDialog::Resized() {
    TFrmCUIBase::Resized();
    btnClose->SetBounds(pnlBack->Width() - 130, pnlBack->Height() - 50, 120, 40);
}

} // namespace AppFrameBaseViews
