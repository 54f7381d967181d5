#include "platform/ui/uikit/ComCtrls.h"

#include "platform/ui/uikit/Controls.h"

#include <QEvent>
#include <QHelpEvent>
#include <QWidget>

#include <algorithm>

namespace UiKit {

// ---- TImageList

TImageList::TImageList(Rtl::TComponent* owner) : TUiComponent(owner) {}

TImageList::~TImageList() {
    for (TBitmap* b : FImages) b->Free();
}

void TImageList::SetSize(int width, int height) {
    FWidth = width;
    FHeight = height;
}

int TImageList::Add(const TBitmap& image) {
    TBitmap* copy = Rtl::New<TBitmap>();
    copy->Assign(const_cast<TBitmap*>(&image));
    FImages.push_back(copy);
    return Count() - 1;
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index) const {
    if (index < 0 || index >= Count()) return;
    const TBitmap& b = *FImages[static_cast<std::size_t>(index)];
    if (b.Empty()) return;
    const TColor mask = b.Pixel(0, b.Height() - 1);
    for (int py = 0; py < b.Height(); ++py)
        for (int px = 0; px < b.Width(); ++px)
            if (b.Pixel(px, py) != mask) canvas.SetPixel(x + px, y + py, b.Pixel(px, py));
}

// ---- TStatusBar

namespace {
void Bevel(TCanvas& c, const TEdges& r, TColor upperLeft, TColor lowerRight) {
    c.Pen().SetColor(upperLeft);
    c.Polyline({{r.Left, r.Bottom - 1}, {r.Left, r.Top}, {r.Right - 1, r.Top}});
    c.Pen().SetColor(lowerRight);
    c.Polyline({{r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left - 1, r.Bottom - 1}});
}
} // namespace

TStatusBar::TStatusBar(Rtl::TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 200, 19);
    SetAlign(alBottom);
}

TStatusPanel& TStatusBar::AddPanel() {
    FPanels.emplace_back();
    Invalidate();
    return FPanels.back();
}

void TStatusBar::SetSizeGrip(bool value) {
    FSizeGrip = value;
    Invalidate();
}

TEdges TStatusBar::PanelRect(int index) {
    const TEdges client = ClientEdges();
    int left = 0;
    for (int i = 0; i < index; ++i) left += FPanels[static_cast<std::size_t>(i)].Width;
    const int right = index == PanelCount() - 1 ? std::max(client.Right, left)
                                                : left + FPanels[static_cast<std::size_t>(index)].Width;
    return {left, client.Top + 2, right, client.Bottom};
}

void TStatusBar::DrawPanel(TStatusPanel& panel, const TEdges& rect) {
    if (OnDrawPanel) OnDrawPanel(this, panel, rect);
}

void TStatusBar::Resize() {
    if (OnResize) OnResize(this);
}

void TStatusBar::Resized() { Resize(); }

void TStatusBar::Paint() {
    TCanvas& c = Canvas();
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(psSolid);
    for (int i = 0; i < PanelCount(); ++i) {
        TStatusPanel& p = FPanels[static_cast<std::size_t>(i)];
        const TEdges r = PanelRect(i);
        if (p.Bevel == pbLowered) Bevel(c, r, clBtnShadow, clBtnHighlight);
        if (p.Bevel == pbRaised) Bevel(c, r, clBtnHighlight, clBtnShadow);
        const TEdges inner{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
        if (p.Style == psOwnerDraw) {
            DrawPanel(p, inner);
            continue;
        }
        TEdges text{inner.Left + 2, inner.Top, inner.Right - 2, inner.Bottom};
        c.Brush().SetStyle(bsClear);
        c.DrawText(p.Text, text, DT_VCENTER | DT_SINGLELINE);
    }
}

// ---- TToolButton and TToolBar

TToolButton::TToolButton(Rtl::TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

void TToolButton::SetStyle(TToolButtonStyle value) {
    FStyle = value;
    Invalidate();
}

void TToolButton::Paint() {
    TCanvas& c = Canvas();
    const TEdges r = ClientEdges();
    if (FStyle == tbsSeparator) return;
    if (FStyle == tbsDivider) {
        c.Pen().SetColor(clBtnShadow);
        c.MoveTo(r.Width() / 2, 1);
        c.LineTo(r.Width() / 2, r.Bottom - 1);
        return;
    }
    if (auto* bar = dynamic_cast<TToolBar*>(Parent()); bar && bar->Images)
        bar->Images->Draw(c, (r.Width() - bar->Images->Width()) / 2, (r.Height() - bar->Images->Height()) / 2,
                          ImageIndex);
}

namespace {
// The context-help request over the bar (Shift+F1 or the help mode) reaches HelpRequest.
class THelpFilter : public QObject {
public:
    THelpFilter(QObject* parent, TToolBar* bar) : QObject(parent), FBar(bar) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::WhatsThis) return false;
        const QPoint p = static_cast<QHelpEvent*>(event)->globalPos();
        FBar->HelpRequest(p.x(), p.y());
        return true;
    }

private:
    TToolBar* FBar;
};
} // namespace

TToolBar::TToolBar(Rtl::TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 200, 26);
    SetAlign(alTop);
    Widget()->installEventFilter(new THelpFilter(Widget(), this));
}

TToolButton* TToolBar::AddButton(TToolButtonStyle style) {
    auto* b = Rtl::New<TToolButton>(this);
    b->SetStyle(style);
    b->SetParent(this);
    const int width = style == tbsSeparator || style == tbsDivider ? 8 : 23;
    b->SetBounds(FNextLeft, 2, width, 22);
    FNextLeft += width;
    FButtons.push_back(b);
    FreeNotification(b);
    return b;
}

void TToolBar::Notification(TUiComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation == opRemove)
        FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), component), FButtons.end());
}

void TToolBar::HelpRequest(int, int) { DoHelp(); }

void TToolBar::DoHelp() {
    if (OnHelp) OnHelp(HelpContext);
}

// ---- THeaderControl

THeaderControl::THeaderControl(Rtl::TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 200, 17);
    SetAlign(alTop);
}

THeaderSection& THeaderControl::Section(int index) { return FSections.at(static_cast<std::size_t>(index)); }

THeaderSection& THeaderControl::AddSection(const std::string& text, int width) {
    THeaderSection s;
    s.Text = text;
    s.Width = width;
    FSections.push_back(s);
    Place();
    return FSections.back();
}

void THeaderControl::Place() {
    int left = 0;
    for (THeaderSection& s : FSections) {
        s.Left = left;
        left += s.Width;
    }
    Invalidate();
}

void THeaderControl::SetSectionWidth(int index, int width) {
    THeaderSection& s = Section(index);
    s.Width = std::clamp(width, s.MinWidth, std::max(s.MinWidth, s.MaxWidth));
    Place();
}

void THeaderControl::DragBorder(int index, int dx) { SetSectionWidth(index, Section(index).Width + dx); }

void THeaderControl::DrawSection(THeaderSection& section, const TEdges& rect, bool pressed) {
    if (OnDrawSection) OnDrawSection(this, section, rect, pressed);
}

void THeaderControl::Resize() {
    if (OnResize) OnResize(this);
}

void THeaderControl::Resized() { Resize(); }

void THeaderControl::Paint() {
    TCanvas& c = Canvas();
    const TEdges client = ClientEdges();
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(psSolid);
    for (THeaderSection& s : FSections) {
        const TEdges r{s.Left, client.Top, s.Right(), client.Bottom};
        Bevel(c, r, clBtnHighlight, clBtnShadow);
        if (s.Style == hsOwnerDraw) {
            DrawSection(s, r, false);
            continue;
        }
        TEdges text{r.Left + 4, r.Top, r.Right - 4, r.Bottom};
        c.Brush().SetStyle(bsClear);
        c.DrawText(s.Text, text, DT_VCENTER | DT_SINGLELINE);
    }
}

void THeaderControl::MouseDown(TMouseButton button, TShiftState, int x, int) {
    if (button != mbLeft) return;
    for (int i = 0; i < SectionCount(); ++i)
        if (std::abs(x - FSections[static_cast<std::size_t>(i)].Right()) <= 2) {
            FDragging = i;
            FDragX = x;
            return;
        }
}

void THeaderControl::MouseMove(TShiftState, int x, int) {
    if (FDragging < 0) return;
    DragBorder(FDragging, x - FDragX);
    FDragX = x;
}

void THeaderControl::MouseUp(TMouseButton, TShiftState, int, int) { FDragging = -1; }

} // namespace UiKit
