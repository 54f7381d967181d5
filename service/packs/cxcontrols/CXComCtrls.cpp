/*
 * Extends the kit's status bar, tool bar, header and image list, and picks the cursor for a
 * copying drag. The status bar owns a progress bar that is shown over one owner-drawn panel and is
 * moved there when that panel is painted. The header keeps section widths frozen by setting equal
 * minimum and maximum limits, which its resizing must open and close again. The tool bar lends a
 * button's help context to the help call and then takes it back.
 */
#include "service/packs/cxcontrols/CXComCtrls.h"

#include "service/packs/cxcontrols/CXActions.h"

#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QWidget>

using namespace UiKit;

namespace CXControls {

// ---- TCXProgressStatusBar

TCXProgressStatusBar::TCXProgressStatusBar(Rtl::TComponent* owner)
    : TStatusBar(owner), FProgressBar(Rtl::New<TProgressBar>()) {
    SetSizeGrip(false);
    // As a child of the status bar, the progress bar is placed in the status bar's own
    // coordinates, which DrawPanel relies on.
    FProgressBar->SetParent(this);
    FProgressBar->SetEnabled(false);
    FProgressBar->SetVisible(false);
    FProgressBar->SetMin(0);
    FProgressBar->SetMax(100);
}

// The progress bar was created without an owner, so it is freed here.
TCXProgressStatusBar::~TCXProgressStatusBar() { Rtl::FreeAndNil(FProgressBar); }

const Rtl::TPropertyTable& TCXProgressStatusBar::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using S = TCXProgressStatusBar;
        Rtl::TPropertyTableBuilder<S> b;
        b.Property("SizeGrip", [](S& s) { return s.SizeGrip(); }, [](S& s, bool v) { s.SetSizeGrip(v); })
            .Default(0)
            .Property("ProgBarPanelIndex", &S::ProgBarPanelIndex, &S::SetProgBarPanelIndex)
            .Property("ProgBarShow", &S::ProgBarShow, &S::SetProgBarShow)
            .Property("ProgBarMin", &S::GetProgBarMin, &S::SetProgBarMin)
            .Default(0)
            .Property("ProgBarMax", &S::GetProgBarMax, &S::SetProgBarMax)
            .Default(100)
            .Property("ProgBarPos", &S::GetProgBarPos, &S::SetProgBarPos)
            .Default(0)
            .Property("AutoSizePanel", &S::AutoSizePanel, &S::SetAutoSizePanel)
            .Default(aspLeftMost);
        return b.Build();
    }();
    return table;
}

void TCXProgressStatusBar::MakeBarPanel(int index) {
    Panel(index).Style = psOwnerDraw;
    Panel(index).Bevel = pbNone;
}

void TCXProgressStatusBar::MakeTextPanel(int index) {
    Panel(index).Style = psText;
    Panel(index).Bevel = pbLowered;
}

void TCXProgressStatusBar::SetProgBarShow(bool value) {
    // While loading, an unchanged value still goes through, so that the panel gets its style. The
    // same holds in SetProgBarPanelIndex.
    if (value == FProgBarShow && !IsLoading()) return;
    FProgBarShow = value;
    if (value) {
        if (PanelExists(FProgBarPanelIndex)) MakeBarPanel(FProgBarPanelIndex);
        FProgressBar->SetVisible(true);
    } else {
        FProgressBar->SetVisible(false);
        // Not while loading, so the style and bevel loaded for the panel stay.
        if (PanelExists(FProgBarPanelIndex) && !IsLoading()) MakeTextPanel(FProgBarPanelIndex);
    }
    Invalidate();
}

void TCXProgressStatusBar::SetProgBarPanelIndex(int value) {
    if (value == FProgBarPanelIndex && !IsLoading()) return;
    // In the designer the index is forced into range: with three panels 5 becomes 2 and -1 becomes
    // 0. At run time an index out of range is kept, and PanelExists guards its uses.
    if (IsDesigning()) {
        if (value >= PanelCount()) value = PanelCount() - 1;
        if (value < 0) value = 0;
    }
    if (PanelCount() == 0) {
        FProgBarPanelIndex = 0;
        return;
    }
    // The old panel must turn back to text before the index is overwritten, or it would stay
    // owner-drawn.
    if (PanelExists(FProgBarPanelIndex) && !IsLoading()) MakeTextPanel(FProgBarPanelIndex);
    FProgBarPanelIndex = value;
    if (FProgBarShow && PanelExists(value)) {
        MakeBarPanel(value);
        Invalidate();
    }
}

void TCXProgressStatusBar::Loaded() {
    TStatusBar::Loaded();
    // SetProgBarShow shows the bar even when its panel does not exist; once the panels are loaded,
    // such a bar is hidden again.
    if (FProgBarShow && FProgBarPanelIndex >= PanelCount()) FProgressBar->SetVisible(false);
}

void TCXProgressStatusBar::Resize() {
    // The first panel takes what the others leave: 400 wide with others of 120 and 80 gives it
    // 200, and never less than 0. With aspRightMost the widths are left alone here.
    if (FAutoSizePanel == aspLeftMost && PanelCount() > 1) {
        int others = 0;
        for (int i = 1; i < PanelCount(); ++i) others += Panel(i).Width;
        Panel(0).Width = std::max(0, Width() - others);
    }
    TStatusBar::Resize();
}

void TCXProgressStatusBar::DrawPanel(TStatusPanel& panel, const TEdges& rect) {
    // The panel is recognised by its address, and PanelExists comes first so that Panel is not
    // asked for a bad index. The bar covers the panel's rectangle and one pixel more on each side.
    if (FProgBarShow && PanelExists(FProgBarPanelIndex) && &panel == &Panel(FProgBarPanelIndex)) {
        const TRect wanted{rect.Left - 1, rect.Top - 1, rect.Width() + 2, rect.Height() + 2};
        // Placed only when it moves, so that painting asks for no further paint.
        if (FProgressBar->BoundsRect() != wanted)
            FProgressBar->SetBounds(wanted.Left, wanted.Top, wanted.Width, wanted.Height);
        return;
    }
    TStatusBar::DrawPanel(panel, rect);
}

// ---- TCXToolBar

TToolButton* TCXToolBar::PosToButton(int screenX, int screenY) {
    const QPoint p = Widget()->mapFromGlobal(QPoint(screenX, screenY));
    for (int i = 0; i < ControlCount(); ++i) {
        auto* button = dynamic_cast<TToolButton*>(Controls(i));
        if (!button) continue;
        const TRect r = button->BoundsRect();
        // Right and bottom edges are outside: a button at 10 with width 20 covers 10 to 29, so
        // adjoining buttons do not both match.
        if (p.x() < r.Left || p.x() >= r.Left + r.Width || p.y() < r.Top || p.y() >= r.Top + r.Height) continue;
        const TToolButtonStyle style = button->Style();
        if (button->Visible() && (style == tbsButton || style == tbsCheck || style == tbsDropDown)) return button;
        // The first tool button under the point decides; a hidden one or a separator ends the
        // search.
        return nullptr;
    }
    return nullptr;
}

int TCXToolBar::ButtonToHelpContext(TToolButton* button) {
    if (!button || !Images) return 0;
    auto* images = dynamic_cast<TCXImageList*>(Images);
    if (!images || button->ImageIndex < 0 || button->ImageIndex >= images->HelpContexts().Count()) return 0;
    return images->HelpContexts()[button->ImageIndex];
}

void TCXToolBar::HelpRequest(int screenX, int screenY) {
    // HelpContext is replaced just for the DoHelp call and restored on both the normal and the
    // failing path. Away from a button the tool bar's own context is used.
    const int saved = HelpContext;
    if (TToolButton* button = PosToButton(screenX, screenY)) {
        auto* action = dynamic_cast<TCXAction*>(button->Action);
        HelpContext = action && action->Action() ? action->Action()->HelpContext : button->HelpContext;
    }
    try {
        DoHelp();
    } catch (...) {
        HelpContext = saved;
        throw;
    }
    HelpContext = saved;
}

// ---- TCXImageList

TCXImageList::TCXImageList(Rtl::TComponent* owner) : TImageList(owner), FHelpContexts(Rtl::New<TIntegerList>()) {}

TCXImageList::~TCXImageList() { Rtl::FreeAndNil(FHelpContexts); }

// ---- TCXHeaderControl

const char* HeaderIconBitmap(THeaderIcon icon) {
    // An icon without a picture gives an empty string, not null, so callers can append the result
    // to a path.
    switch (icon) {
    case hiASC:
        return "BMP10_ARROWDOWN";
    case hiDESC:
        return "BMP10_ARROWUP";
    case hiCHOICE:
        return "BMP10_ARROWUPDOWN";
    case hiBUBBLE:
        return "BMP10_CIRCLE";
    default:
        return "";
    }
}

const Rtl::TPropertyTable& TCXHeaderControl::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using H = TCXHeaderControl;
        Rtl::TPropertyTableBuilder<H> b;
        b.Property("AutoResizeLastPanel", &H::AutoResizeLastPanel)
            .Default(0)
            .Property("ResizeSections", &H::ResizeSections, &H::setResizeSections)
            .Default(0);
        return b.Build();
    }();
    return table;
}

void TCXHeaderControl::setResizeSections(bool value) {
    for (int i = 0; i < SectionCount(); ++i) {
        // Freezing a section 120 wide sets both limits to 120. There is no test for an unchanged
        // value, because Loaded calls this again with the same flag to apply it to the loaded
        // sections.
        THeaderSection& s = Section(i);
        s.MinWidth = value ? 0 : s.Width;
        s.MaxWidth = value ? 10000 : s.Width;
    }
    FResizeSections = value;
}

void TCXHeaderControl::Loaded() {
    THeaderControl::Loaded();
    setResizeSections(FResizeSections);
}

void TCXHeaderControl::Resize() {
    THeaderControl::Resize();
    if (!AutoResizeLastPanel || SectionCount() == 0) return;
    int others = 0;
    for (int i = 0; i + 1 < SectionCount(); ++i) others += Section(i).Width;
    THeaderSection& last = Section(SectionCount() - 1);
    // A frozen last section has limits equal to its old width, so they are opened for the change
    // and closed again at the new width. A client width of 500 with 350 taken by the others asks
    // for 150.
    if (!FResizeSections) {
        last.MinWidth = 0;
        last.MaxWidth = 10000;
    }
    SetSectionWidth(SectionCount() - 1, ClientWidth() - others);
    if (!FResizeSections) last.MinWidth = last.MaxWidth = last.Width;
}

int TCXHeaderControl::SectionAt(int x) {
    // Both comparisons are strict: a section from 100 to 150 is hit at 101 to 149, and a press on
    // a border belongs to neither neighbour.
    for (int i = 0; i < SectionCount(); ++i)
        if (Section(i).Left < x && x < Section(i).Right()) return i;
    return -1;
}

void TCXHeaderControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && OnSectionMouseDown)
        if (const int i = SectionAt(x); i >= 0) OnSectionMouseDown(Section(i));
    THeaderControl::MouseDown(button, shift, x, y);
}

void TCXHeaderControl::DrawSection(THeaderSection& section, const TEdges& rect, bool pressed) {
    THeaderControl::DrawSection(section, rect, pressed);
    if (!OnDrawIcon) return;
    // The handler receives hiNone and changes it to ask for a picture, so leaving it alone draws
    // just the text.
    THeaderIcon icon = hiNone;
    OnDrawIcon(section, icon);
    TCanvas& c = Canvas();
    c.Brush().SetStyle(bsClear);
    c.TextOut(rect.Left + 6, rect.Top + 2, section.Text);
    FLastIcon = {};
    if (icon == hiNone) return;
    const QImage bitmap(QString(":/cxcontrols/") + HeaderIconBitmap(icon) + ".bmp");
    if (bitmap.isNull()) {
        FLastIcon.Name = HeaderIconBitmap(icon); // named, but the package has no such picture
        return;
    }
    // The picture ends 6 pixels before the right edge: with the edge at 200 and a width of 10 it
    // starts at 184.
    const int x = rect.Right - bitmap.width() - 6;
    const int y = (rect.Top + rect.Bottom - bitmap.height()) / 2 - 1;
    // Transparent: the bitmap's bottom-left colour is left out.
    const QRgb transparent = bitmap.pixel(0, bitmap.height() - 1);
    for (int py = 0; py < bitmap.height(); ++py)
        for (int px = 0; px < bitmap.width(); ++px) {
            const QRgb p = bitmap.pixel(px, py);
            // QRgb holds red above blue and TColor the reverse, so the channels are repacked; pure
            // red becomes 0x0000FF.
            if (p != transparent)
                c.SetPixel(x + px, y + py, static_cast<TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16)));
        }
    FLastIcon = {HeaderIconBitmap(icon), x, y};
}

// ---- TMultiDragObject

bool TMultiDragObject::CtrlDown() const {
    // Asks for the keys held at this moment, not those of the last event Qt handled.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

int TMultiDragObject::GetDragCursor(bool accepted, int, int) {
    // The choice is remembered for Copy(), so it reflects the last call. A target that does not
    // accept gives the no-drop cursor even with Ctrl held.
    FCopy = accepted && CtrlDown();
    return FCopy ? crDragCopy : accepted ? crDrag : crNoDrop;
}

} // namespace CXControls
