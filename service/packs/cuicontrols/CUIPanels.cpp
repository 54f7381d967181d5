/*
 * Draws the styled containers and ties their colours and fonts to a CUI object. The link creates
 * that object and listens to it: a colour change goes to the container's handler if one is set,
 * otherwise to the CUI font and the control's colour. Setters that alter the inner room also
 * realign the contents, and AdjustClientRect must reserve the space that Paint uses for its
 * frames. The page control paints under the link's Painting flag, because drawing a tab switches
 * the colour scheme. The logo stands apart and sizes itself to the chosen bitmap.
 */
#include "service/packs/cuicontrols/CUIPanels.h"


namespace CUIControls {

using namespace UiKit;

TCUIContainerLink::TCUIContainerLink(TCustomControl* control)
    : FControl(control), FCUI(Rtl::New<TTntCUI>(control)) {
    // The handlers are installed before the scheme and font are set below, so changes reported
    // during that setup already reach the control.
    FCUI->OnUpdateCtrl = [this](Rtl::TObject*, bool, TColor fg, TColor bg) {
        // A container with its own handler takes over completely; the default colouring below is
        // then skipped.
        if (OnUpdate) {
            OnUpdate(fg, bg);
            return;
        }
        FCUI->Font()->SetColor(fg);
        if (!Painting) FControl->SetColor(bg);
    };
    FCUI->Font()->OnChange = [this](Rtl::TObject*) {
        if (!Painting) FControl->Invalidate();
    };
    FCUI->SetColorScheme(csAreaTabSelected);
    FCUI->SetAutoColorScheme(true);
    FCUI->SetFontScheme(fsProportional);
    TFont font;
    font.SetName("Arial");
    font.SetSize(12);
    font.SetStyle({fsBold});
    // Read after the scheme has been set, so the starting font takes that scheme's foreground.
    font.SetColor(FCUI->ColorForeground());
    FCUI->Font()->Assign(&font);
}

// The link is a member of its container, so this runs before the destructor of the container's
// base class, while the control still exists.
TCUIContainerLink::~TCUIContainerLink() { Rtl::FreeAndNil(FCUI); }

void TCUIContainerLink::SetFont(TFont* font) {
    if (!font) return;
    FCUI->Font()->Assign(font);
    FControl->Invalidate();
}

namespace {

// Adds the two properties the containers share and returns the same builder, so that the caller
// can chain its own after them.
template <class C>
Rtl::TPropertyTableBuilder<C>& ContainerProperties(Rtl::TPropertyTableBuilder<C>& b) {
    return b.Property("CUI", &C::CUI, &C::SetCUI).Property("Font", &C::Font, &C::SetFont);
}

// Any value other than left or right gives centred text.
unsigned AlignmentFlag(TAlignment a) {
    return a == taLeftJustify ? DT_LEFT : a == taRightJustify ? DT_RIGHT : DT_CENTER;
}

} // namespace

// ---- Group box

TTntCUIGroupBox::TTntCUIGroupBox(Rtl::TComponent* owner) : TCustomControl(owner) { SetColor(CUI()->ColorBackground()); }

const Rtl::TPropertyTable& TTntCUIGroupBox::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        Rtl::TPropertyTableBuilder<TTntCUIGroupBox> b;
        ContainerProperties(b)
            .Property("Border", &TTntCUIGroupBox::Border, &TTntCUIGroupBox::SetBorder)
            .Default(1)
            .Property("Color", ColorTypeInfo(), &TTntCUIGroupBox::Color, &TTntCUIGroupBox::SetColor)
            .Default(clWindow);
        return b.Build();
    }();
    return table;
}

void TTntCUIGroupBox::SetBorder(bool value) {
    FBorder = value;
    // The border decides how much height the caption takes from the contents, so the children must
    // be laid out again as well as the frame redrawn.
    Realign();
    Invalidate();
}

void TTntCUIGroupBox::SetCaption(const std::string& value) {
    TCustomControl::SetCaption(value);
    Invalidate();
}

int TTntCUIGroupBox::CaptionHeight() {
    // Measured on a canvas of its own, so the height can be had outside painting, as
    // AdjustClientRect needs it.
    TCanvas measure;
    measure.Font().Assign(Font());
    return measure.TextHeight("0");
}

void TTntCUIGroupBox::AdjustClientRect(TRect& r) {
    // The platform's: below the caption's height, one pixel in; without a border the caption's space goes to
    // the contents.
    const int h = CaptionHeight();
    // With a caption height of 20 the contents start at 21, or at 21 - 16 = 5 without a border.
    // The height shrinks by top + 1, which leaves one free pixel at the bottom.
    int top = h + 1;
    if (!FBorder) top -= h - 4;
    r.Left += 1;
    r.Width -= 2;
    r.Height -= top + 1;
    r.Top += top;
}

void TTntCUIGroupBox::Paint() {
    TCanvas& c = Canvas();
    c.Font().Assign(Font());
    const int h = c.TextHeight("0");
    const TEdges all = ClientEdges();
    c.Brush().SetStyle(bsSolid);
    // Without a border the frame is still drawn, but in the control's own colour, so it does not
    // stand out.
    c.Brush().SetColor(FBorder ? clBlack : Color());
    // The top edge runs through the middle of the caption: at a text height of 20 it lies at y =
    // 9.
    c.FrameRect({0, h / 2 - 1, all.Right, all.Bottom});
    if (FBorder && !Caption().empty()) {
        TEdges r{8, 0, 8, h};
        // DT_CALCRECT draws nothing; it stretches the empty rectangle to the width of the text.
        // The fill below then clears the frame behind just that stretch before the caption is
        // drawn there.
        c.DrawText(Caption(), r, DT_CALCRECT | DT_SINGLELINE | DT_LEFT);
        r.Bottom = h;
        c.Brush().SetColor(Color());
        c.FillRect(r);
        c.DrawText(Caption(), r, DT_SINGLELINE | DT_LEFT);
    }
}

// ---- Panel

TTntCUIPanel::TTntCUIPanel(Rtl::TComponent* owner) : TCustomControl(owner) { SetColor(CUI()->ColorBackground()); }

const Rtl::TPropertyTable& TTntCUIPanel::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using P = TTntCUIPanel;
        Rtl::TPropertyTableBuilder<P> b;
        ContainerProperties(b)
            .Property("Alignment", &P::Alignment, &P::SetAlignment)
            .Default(taCenter)
            .Property("BevelInner", &P::BevelInner, &P::SetBevelInner)
            .Default(bvNone)
            .Property("BevelOuter", &P::BevelOuter, &P::SetBevelOuter)
            .Default(bvRaised)
            .Property("BevelWidth", &P::BevelWidth, &P::SetBevelWidth)
            .Default(1)
            .Property("BorderWidth", &P::BorderWidth, &P::SetBorderWidth)
            .Default(0)
            .Property("ParentBackground", &P::ParentBackground, &P::SetParentBackground);
        return b.Build();
    }();
    return table;
}

void TTntCUIPanel::SetAlignment(TAlignment value) {
    FAlignment = value;
    Invalidate();
}
void TTntCUIPanel::SetBevelInner(TBevelCut value) {
    FBevelInner = value;
    Realign();
    Invalidate();
}
void TTntCUIPanel::SetBevelOuter(TBevelCut value) {
    FBevelOuter = value;
    Realign();
    Invalidate();
}
void TTntCUIPanel::SetBevelWidth(int value) {
    // A bevel is at least one pixel wide; to have none, set the cut to bvNone.
    FBevelWidth = std::max(1, value);
    Realign();
    Invalidate();
}
void TTntCUIPanel::SetBorderWidth(int value) {
    FBorderWidth = std::max(0, value);
    Realign();
    Invalidate();
}
void TTntCUIPanel::SetParentBackground(bool value) {
    FParentBackground = value;
    SetPaintTransparent(value);
}
void TTntCUIPanel::SetCaption(const std::string& value) {
    TCustomControl::SetCaption(value);
    Invalidate();
}

// Must add up to what Paint takes off with its frames. The defaults, a raised outer bevel of 1 and
// no border, give an inset of 1, so width and height shrink by 2. With both bevels at 2 and a
// border of 3 the inset is 7.
void TTntCUIPanel::AdjustClientRect(TRect& r) {
    int inset = FBorderWidth;
    if (FBevelOuter != bvNone) inset += FBevelWidth;
    if (FBevelInner != bvNone) inset += FBevelWidth;
    r.Left += inset;
    r.Top += inset;
    r.Width -= 2 * inset;
    r.Height -= 2 * inset;
}

// Draws one-pixel rings from the outside in and leaves r as the area inside them, ready for the
// next frame. A width of 0 draws nothing and keeps r as it is.
void TTntCUIPanel::Frame3D(TEdges& r, TColor topLeft, TColor bottomRight, int width) {
    TCanvas& c = Canvas();
    c.Brush().SetStyle(bsSolid);
    for (int i = 0; i < width; ++i) {
        c.Brush().SetColor(topLeft);
        // The light edges stop one pixel short, so the top right and bottom left corners belong to
        // the second colour.
        c.FillRect({r.Left, r.Top, r.Right - 1, r.Top + 1});
        c.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom - 1});
        c.Brush().SetColor(bottomRight);
        c.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
        c.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
}

void TTntCUIPanel::Paint() {
    TEdges r = ClientEdges();
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        const bool lowered = cut == bvLowered;
        // Cuts other than bvLowered, bvSpace included, get the raised colours: white above and
        // left, black below and right.
        Frame3D(r, lowered ? clBlack : clWhite, lowered ? clWhite : clBlack, FBevelWidth);
    };
    // Outer bevel, border, inner bevel: the order matters because each call starts from the
    // rectangle the one before has shrunk.
    bevel(FBevelOuter);
    Frame3D(r, Color(), Color(), FBorderWidth);
    bevel(FBevelInner);
    TCanvas& c = Canvas();
    // With the parent's background the inside is left unfilled, so whatever is behind the panel
    // stays visible.
    if (!FParentBackground) {
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(CUI()->ColorBackground());
        c.FillRect(r);
    }
    c.Brush().SetStyle(bsClear);
    c.Font().Assign(Font());
    const int h = c.TextHeight("W");
    // Centres one line of text vertically: a height of 40 and text of 16 put it 12 pixels below
    // the top.
    TEdges text{r.Left, r.Top + (r.Height() - h) / 2, r.Right, r.Top + (r.Height() - h) / 2 + h};
    c.DrawText(Caption(), text, DT_SINGLELINE | DT_EXPANDTABS | AlignmentFlag(FAlignment));
}

// ---- Page control

TTntCUIPageControl::TTntCUIPageControl(Rtl::TComponent* owner)
    : TPageControl(owner), FBackDef(Rtl::New<TDrawDef>()), FBorderDef(Rtl::New<TDrawDef>()),
      FTextDef(Rtl::New<TDrawDef>()) {
    SetTabHeight(30);
    // Set only after the three definitions exist, since Update writes into them. The link's own
    // setup ran before this, so Update is called once by hand to colour them.
    FLink.OnUpdate = [this](TColor fg, TColor bg) { Update(fg, bg); };
    Update(CUI()->ColorForeground(), CUI()->ColorBackground());
}

TTntCUIPageControl::~TTntCUIPageControl() {
    // Taken off first, because Update uses the definitions freed below, while the link itself
    // lives until after this body.
    FLink.OnUpdate = nullptr;
    Rtl::FreeAndNil(FBackDef);
    Rtl::FreeAndNil(FBorderDef);
    Rtl::FreeAndNil(FTextDef);
}

const Rtl::TPropertyTable& TTntCUIPageControl::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using P = TTntCUIPageControl;
        Rtl::TPropertyTableBuilder<P> b;
        ContainerProperties(b)
            .Property("AlignTabs", &P::AlignTabs, &P::SetAlignTabs)
            .Default(1)
            .Property("TabAlignment", &P::TabAlignment, &P::SetTabAlignment);
        return b.Build();
    }();
    return table;
}

void TTntCUIPageControl::Update(TColor foreground, TColor background) {
    // The definitions take their colours from the table row of the current scheme; the two
    // arguments go to the CUI font and the control's own colour.
    const TColorSchemeColor& row = cColorScheme[CUI()->ColorScheme()];
    FBackDef->Selected()->Brush()->SetColor(row.BackgroundColor);
    FBackDef->Focused()->Brush()->SetColor(row.BackgroundColor);
    const TColor text = Enabled() ? row.ForegroundColor : 0x028E8985;
    for (TGraphicDef* g : {FTextDef->Selected(), FTextDef->Focused()}) {
        g->Pen()->SetColor(text);
        g->Font()->SetColor(text);
    }
    FBorderDef->Selected()->Pen()->SetColor(text);
    FBorderDef->Focused()->Pen()->SetColor(text);
    CUI()->Font()->SetColor(foreground);
    // During painting a new control colour would ask for another paint.
    if (!FLink.Painting) SetColor(background);
}

TBrush* TTntCUIPageControl::GetBrush(TDrawDef* def) {
    return Enabled() ? def->Enabled()->Brush() : def->Disabled()->Brush();
}

TPen* TTntCUIPageControl::GetPen(TDrawDef* def) { return Enabled() ? def->Enabled()->Pen() : def->Disabled()->Pen(); }

void TTntCUIPageControl::SetAlignTabs(bool value) {
    FAlignTabs = value;
    // While loading, the pages may still be incomplete; Loaded or InitTabs spreads the tabs then.
    if (value && !FLoading && PageCount() > 0) DistributeTabs();
    Invalidate();
}

void TTntCUIPageControl::SetTabAlignment(TAlignment value) {
    if (FTabAlignment == value) return;
    FTabAlignment = value;
    Invalidate();
}

void TTntCUIPageControl::DistributeTabs() {
    const int n = PageCount();
    if (n < 1) return;
    const int free = Width() - 2 * EdgeHeight;
    // Whole pixels only: 403 free pixels over 4 pages give (403 - 3) / 4 = 100, and the 3 left
    // over stay unused.
    const int width = (free - free % n) / n;
    if (width != TabWidth()) SetTabWidth(width);
}

void TTntCUIPageControl::InitTabs() {
    // Spreads the tabs whatever AlignTabs says, unlike Loaded, and ends the loading state in the
    // same way.
    DistributeTabs();
    FLoading = false;
}

void TTntCUIPageControl::Loaded() {
    TPageControl::Loaded();
    if (FAlignTabs && PageCount() > 0) DistributeTabs();
    FLoading = false;
}

void TTntCUIPageControl::Resized() {
    TPageControl::Resized();
    if (!FLoading && FAlignTabs && PageCount() > 0) DistributeTabs();
}

void TTntCUIPageControl::Change() {
    TPageControl::Change();
    Invalidate();
}

void TTntCUIPageControl::Paint() {
    // Sized before the tabs are drawn, because DrawTab writes its entry by index. A tab that is
    // not drawn keeps an empty rectangle.
    FCaptionRects.assign(static_cast<std::size_t>(PageCount()), TEdges{});
    FLink.Painting = true;
    try {
        TPageControl::Paint();
    } catch (...) {
        FLink.Painting = false;
        throw;
    }
    FLink.Painting = false;
}

void TTntCUIPageControl::DrawTab(int index, const TEdges& rect, bool active) {
    // Switching the scheme changes the colours read below; this relies on Paint having set the
    // Painting flag.
    CUI()->SetColorScheme(active ? csAreaTabSelected : csAreaTabUnselected);
    TCanvas& c = Canvas();
    c.Brush().Assign(GetBrush(FBackDef));
    c.Pen().Assign(GetPen(FBackDef));
    c.Brush().SetColor(CUI()->ColorBackground());
    c.Brush().SetStyle(bsSolid);
    c.Pen().SetColor(CUI()->ColorBackground());
    c.FillRect(rect);
    c.Font().Assign(CUI()->Font());
    const std::string& caption = Pages(index)->Caption();
    const int h = c.TextHeight(caption);
    // With a tab height of 30, text of 16 and a top of 2, d is 6, so the caption moves down 9 on
    // the active tab and 7 on the others.
    const int d = (TabHeight() - h - rect.Top) / 2;
    TEdges r = rect;
    const int dx = active ? 8 : 4, dy = active ? d + 3 : d + 1, shrink = active ? 16 : 8;
    // Shifts by dx and narrows by twice that: a tab from 0 to 100 has its caption between 8 and 92
    // when active, else between 4 and 96.
    r = {r.Left + dx, r.Top + dy, r.Right + dx - shrink, r.Bottom + dy};
    c.Brush().SetStyle(bsClear);
    c.DrawText(caption, r, DT_SINGLELINE | AlignmentFlag(FTabAlignment));
    FCaptionRects[static_cast<std::size_t>(index)] = r;
}

// ---- Logo

TTntCUIVeltraLogo::TTntCUIVeltraLogo(Rtl::TComponent* owner) : TTntCUIBaseControl(owner) {
    FLogos[lsSmall] = LoadPackageBitmap("VLOGOSMALL");
    FLogos[lsMedium] = LoadPackageBitmap("VLOGOMEDIUM");
    FLogos[lsBig] = LoadPackageBitmap("VLOGOBIG");
    // Reads the bitmap of the default size, so it must follow the loading.
    SizeToLogo();
}

TTntCUIVeltraLogo::~TTntCUIVeltraLogo() {
    for (auto& l : FLogos) Rtl::FreeAndNil(l);
}

const Rtl::TPropertyTable& TTntCUIVeltraLogo::PublishedProperties() {
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TTntCUIVeltraLogo>()
            .Property("LogoSize", &TTntCUIVeltraLogo::LogoSize, &TTntCUIVeltraLogo::SetLogoSize)
            .Default(lsBig)
            .Build();
    return table;
}

void TTntCUIVeltraLogo::SizeToLogo() {
    // The bitmap must have been loaded; its size becomes the control's, while the position stays.
    const TBitmap* logo = FLogos[FLogoSize];
    SetBounds(Left(), Top(), logo->Width(), logo->Height());
}

void TTntCUIVeltraLogo::SetLogoSize(TLogoSize value) {
    if (value == FLogoSize) return;
    FLogoSize = value;
    SizeToLogo();
    Invalidate();
}

void TTntCUIVeltraLogo::Paint() {
    TTntCUIBaseControl::Paint();
    Canvas().Draw(0, 0, *FLogos[FLogoSize]);
}

std::string TTntCUIVeltraLogo::GetControlVersion() const {
    return VersionText("CUIVeltraLogo", "1.5", "Mar 17 2003 14:15:54");
}

} // namespace CUIControls
