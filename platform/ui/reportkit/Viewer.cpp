/*
 * Draws one page of a linked report into a Qt scroll area and turns keys, zoom settings and page
 * requests into scroll positions and repaints. SetReport ties viewer and report together in both
 * directions; the report answers through ReportPagesReset and ReportFreed, which clear the page
 * number or the pointer. Page moves all end in GotoPage, which generates the report, clamps the
 * number and refreshes the scroll bars. FPageNo counts from 1, and 0 means that no page is shown.
 * Painting and scroll ranges must use the same Scale and PageMargin, or the bars would not reach
 * the page's edges.
 */
#include "platform/ui/reportkit/Viewer.h"

#include "platform/ui/reportkit/Devices.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace ReportKit {

namespace {
constexpr int PageMargin = 10; // pixels of grey around the page
constexpr int ScrollStep = 20;
} // namespace

class TViewerWidget : public QAbstractScrollArea {
public:
    explicit TViewerWidget(TRbViewer* viewer) : FViewer(viewer) {
        setFocusPolicy(Qt::StrongFocus);
        // Qt does not clear the background for an opaque paint event, so paintEvent has to fill
        // the whole viewport before anything else.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        // A steady view width, so that the page-width zoom does not change when the page gets longer.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), QColor(128, 128, 128));
        TRbReport* report = FViewer->FReport;
        // Painting never generates pages. Page 0 must stop here, because the index below would
        // wrap to a huge unsigned number.
        if (!report || FViewer->FPageNo < 1 || FViewer->FPageNo > report->AbsolutePageCount()) return;
        const TPage& page = report->Pages()[static_cast<std::size_t>(FViewer->FPageNo - 1)];
        const double scale = FViewer->Scale();
        // With the bar at 30 the page starts at 10 - 30 = -20, so its first 20 pixels lie outside
        // the view.
        p.translate(PageMargin - horizontalScrollBar()->value(), PageMargin - verticalScrollBar()->value());
        RenderPage(page, p, scale);
    }
    // The base class is not called, so Qt's own key scrolling stays off and KeyDown alone decides.
    void keyPressEvent(QKeyEvent* e) override { FViewer->KeyDown(e->key()); }
    void mouseReleaseEvent(QMouseEvent*) override { FViewer->MouseUp(); }
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    TRbViewer* FViewer;
};

TRbViewer::TRbViewer(Rtl::TComponent* owner) : UiKit::TWinControl(owner) { SetTabStop(true); }

TRbViewer::~TRbViewer() {
    // The report must not keep a link to a destroyed viewer. ReportFreed has already cleared
    // FReport if the report went first.
    if (FReport) FReport->SetViewerLink(nullptr);
}

QWidget* TRbViewer::CreateWidget() { return new TViewerWidget(this); }

void TRbViewer::Resized() {
    UiKit::TWinControl::Resized();
    UpdateScrollBars();
}

void TRbViewer::SetReport(TRbReport* report) {
    if (FReport == report) return;
    if (FReport) FReport->SetViewerLink(nullptr);
    FReport = report;
    FPageNo = 0;
    if (FReport) FReport->SetViewerLink(this);
    UpdateScrollBars();
}

void TRbViewer::ReportPagesReset() {
    FPageNo = 0;
    if (Widget()) Widget()->update();
}

void TRbViewer::ReportFreed() {
    FReport = nullptr;
    FPageNo = 0;
    if (!Destroying() && Widget()) Widget()->update();
}

void TRbViewer::SetZoomSetting(TZoomSetting value) {
    FZoomSetting = value;
    UpdateScrollBars();
}

void TRbViewer::SetZoomPercentage(int value) {
    FZoomPercentage = std::clamp(value, 1, 1000);
    FZoomSetting = zsPercentage;
    UpdateScrollBars();
}

double TRbViewer::Scale() {
    const double actual = ScreenDpi / 25.4;
    double pageW = FReport ? FReport->PageWidth : 210, pageH = FReport ? FReport->PageHeight : 297;
    auto* w = static_cast<QAbstractScrollArea*>(Widget());
    // A view narrower than its margins would give zero or a negative width; 1 keeps the scale
    // positive.
    const double viewW = std::max(1, w->viewport()->width() - 2 * PageMargin);
    const double viewH = std::max(1, w->viewport()->height() - 2 * PageMargin);
    switch (FZoomSetting) {
    case zsWholePage:
        // The tighter direction wins: 420 by 297 pixels for a 210 by 297 page gives min(2, 1) = 1.
        return std::min(viewW / pageW, viewH / pageH);
    case zsPageWidth:
        return viewW / pageW;
    case zs100Percent:
        return actual;
    case zsPercentage:
        return actual * FZoomPercentage / 100.0;
    }
    return actual;
}

void TRbViewer::UpdateScrollBars() {
    auto* w = static_cast<QAbstractScrollArea*>(Widget());
    if (!w) return;
    const double scale = Scale();
    const int pageW = FReport ? int(std::lround(FReport->PageWidth * scale)) + 2 * PageMargin : 0;
    const int pageH = FReport ? int(std::lround(FReport->PageHeight * scale)) + 2 * PageMargin : 0;
    // A 210 mm page at scale 2 is 420 + 20 = 440 pixels; a 400 pixel view leaves a range of 0 to
    // 40. Qt pulls a position beyond the new range back into it.
    w->horizontalScrollBar()->setRange(0, std::max(0, pageW - w->viewport()->width()));
    w->horizontalScrollBar()->setPageStep(w->viewport()->width());
    w->verticalScrollBar()->setRange(0, std::max(0, pageH - w->viewport()->height()));
    w->verticalScrollBar()->setPageStep(w->viewport()->height());
    w->viewport()->update();
}

int TRbViewer::PageCount() {
    if (!FReport) return 0;
    FReport->Generate();
    return FReport->AbsolutePageCount();
}

int TRbViewer::AbsolutePageNo() { return FPageNo; }

bool TRbViewer::HasPageDisplay() { return FReport && FPageNo >= 1; }

// Numbers outside the report are clamped, so NextPage on the last page stays there and PriorPage
// from 0 lands on page 1. OnPageChange fires even when the number stays the same.
void TRbViewer::GotoPage(int pageNo) {
    const int count = PageCount();
    if (count == 0) {
        FPageNo = 0;
    } else {
        FPageNo = std::clamp(pageNo, 1, count);
    }
    UpdateScrollBars();
    if (OnPageChange) OnPageChange(this);
}

void TRbViewer::FirstPage() { GotoPage(1); }
void TRbViewer::NextPage() { GotoPage(FPageNo + 1); }
void TRbViewer::PriorPage() { GotoPage(FPageNo - 1); }
void TRbViewer::LastPage() { GotoPage(PageCount()); }

int TRbViewer::HorzPosition() { return static_cast<QAbstractScrollArea*>(Widget())->horizontalScrollBar()->value(); }
int TRbViewer::VertPosition() { return static_cast<QAbstractScrollArea*>(Widget())->verticalScrollBar()->value(); }
void TRbViewer::SetHorzPosition(int value) {
    static_cast<QAbstractScrollArea*>(Widget())->horizontalScrollBar()->setValue(value);
}
void TRbViewer::SetVertPosition(int value) {
    static_cast<QAbstractScrollArea*>(Widget())->verticalScrollBar()->setValue(value);
}
int TRbViewer::HorzRange() {
    auto* w = static_cast<QAbstractScrollArea*>(Widget());
    // The bar's maximum is only the hidden part, so the visible part is added: 40 + 400 = 440. A
    // page that fits gives the view's width.
    return w->horizontalScrollBar()->maximum() + w->viewport()->width();
}
int TRbViewer::VertRange() {
    auto* w = static_cast<QAbstractScrollArea*>(Widget());
    return w->verticalScrollBar()->maximum() + w->viewport()->height();
}
int TRbViewer::PageDisplayHeight() { return static_cast<QAbstractScrollArea*>(Widget())->viewport()->height(); }
int TRbViewer::PageDisplayWidth() { return static_cast<QAbstractScrollArea*>(Widget())->viewport()->width(); }
void TRbViewer::ScrollUp() { SetVertPosition(VertPosition() - ScrollStep); }
void TRbViewer::ScrollDown() { SetVertPosition(VertPosition() + ScrollStep); }
void TRbViewer::ScrollLeft() { SetHorzPosition(HorzPosition() - ScrollStep); }
void TRbViewer::ScrollRight() { SetHorzPosition(HorzPosition() + ScrollStep); }

void TRbViewer::KeyDown(int key) {
    // A set handler replaces the built-in scrolling entirely.
    if (OnKeyDown) {
        OnKeyDown(this, key);
        return;
    }
    switch (key) {
    case vkUp:
    case vkPageUp:
        ScrollUp();
        break;
    case vkDown:
    case vkPageDown:
        ScrollDown();
        break;
    case vkLeft:
        ScrollLeft();
        break;
    case vkRight:
        ScrollRight();
        break;
    default:
        break;
    }
}

void TRbViewer::MouseUp() {
    if (OnMouseUp) OnMouseUp(this);
}

} // namespace ReportKit
