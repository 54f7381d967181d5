#include "service/packs/cuicontrols/CUIButtons.h"

namespace CUIControls {

using namespace UiKit;

const std::array<const char*, ButtonTypeCount> BtnTypeNames = {
    "btCustom", "btGlobal", "btAlarm", "btBack", "btDMS",   "btExit",  "btForward", "btHelp",   "btHome",     "btLogon",
    "btInfo",   "btNo",     "btOnOff", "btPrint", "btSave", "btStandby", "btStart", "btStop",   "btYes",      "btPageUp",
    "btPageDown"};

TButtonType ButtonTypeFromName(std::string_view name) {
    for (int i = 0; i < ButtonTypeCount; ++i)
        if (name == BtnTypeNames[static_cast<std::size_t>(i)]) return static_cast<TButtonType>(i);
    return btCustom;
}

namespace {

// The captions and glyph names by button type (none for btCustom and btGlobal).
const std::array<const char*, ButtonTypeCount> TypeCaptions = {
    nullptr, nullptr, "Alarm", "Back",  "DMS",     "Exit",  "Forward", "Help",  "Home", "Log on",   "Info",
    "No",    "On / Off", "Print", "Save", "Standby", "Start", "Stop",    "Yes",   "Pg. Up", "Pg. Down"};
const std::array<const char*, ButtonTypeCount> TypeGlyphs = {
    "",   "",      "ALARM", "BACK",  "DMS",  "EXIT",    "FORWARD", "HELP", "HOME", "LOGON",  "INFO",
    "NO", "ONOFF", "PRINT", "SAVE", "STANDBY", "START", "STOP",    "YES",  "PAGEUP", "PAGEDOWN"};
const std::array<const char*, cbYes + 1> ColorBlindGlyphs = {"ALARM", "HELP", "NO", "STANDBY", "YES"};

constexpr TColor Gray = 0x00808080;
constexpr TColor DisabledDown = 0x028E8985;
constexpr TColor White = 0x00FFFFFF;
constexpr TColor Shade = 0x00EBE2E0;

template <class C>
Rtl::TPropertyTableBuilder<C>& CUIAndFont(Rtl::TPropertyTableBuilder<C>& b) {
    return b.Property("CUI", &C::CUI, &C::SetCUI).Property("Font", &C::Font, &C::SetFont);
}

} // namespace

// ---- Push button

TTntCUICustomButton::TTntCUICustomButton(Rtl::TComponent* owner)
    : TBitBtn(owner), FCUI(Rtl::New<TTntCUI>(this)), FBackDef(Rtl::New<TDrawDef>()),
      FBorderDef(Rtl::New<TDrawDef>()), FForeDef(Rtl::New<TDrawDef>()), FDisabledGlyph(Rtl::New<TBitmap>()) {
    FCUI->OnUpdateCtrl = [this](Rtl::TObject* sender, bool repainting, TColor fg, TColor bg) {
        DoUpdate(sender, repainting, fg, bg);
    };
    FCUI->Font()->OnChange = [this](Rtl::TObject* sender) { DoFontChange(sender); };
    InitControlCUI(FCUI, csAreaActivatable);
    // The corners outside the rounded face show the parent.
    SetPaintTransparent(true);
    SetBounds(0, 0, 120, 40);
}

TTntCUICustomButton::~TTntCUICustomButton() {
    FCUI->OnUpdateCtrl = nullptr;
    FCUI->Font()->OnChange = nullptr;
    Rtl::FreeAndNil(FCUI);
    Rtl::FreeAndNil(FBackDef);
    Rtl::FreeAndNil(FBorderDef);
    Rtl::FreeAndNil(FForeDef);
    Rtl::FreeAndNil(FDisabledGlyph);
}

const Rtl::TPropertyTable& TTntCUICustomButton::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using B = TTntCUICustomButton;
        Rtl::TPropertyTableBuilder<B> b;
        b.Property("AutoCaption", &B::AutoCaption, &B::SetAutoCaption)
            .Property("ButtonAttachment", &B::ButtonAttachment, &B::SetButtonAttachment)
            .Default(0)
            .Property("ButtonClass", &B::ButtonClass, &B::SetButtonClass)
            .Property("ButtonIndicator", &B::ButtonIndicator, &B::SetButtonIndicator)
            .Default(biNone)
            .Property("ButtonType", &B::ButtonType, &B::SetButtonType)
            .Property("Checked", &B::GetChecked, &B::SetChecked)
            .Default(0)
            .Property("ColorBlind", &B::ColorBlind, &B::SetColorBlind)
            .Property("ColorBlindeButtonType", &B::ColorBlindeButtonType, &B::SetColorBlindeButtonType)
            .Property("CUI", &B::GetCUI, &B::SetCUI)
            .Property("Down", &B::Down, &B::SetDown)
            .Default(0)
            .Property("Font", &B::Font, &B::SetFont)
            .Property("Transparent", &B::Transparent, &B::SetTransparent)
            .Default(1);
        return b.Build();
    }();
    return table;
}

void TTntCUICustomButton::SetParent(TWinControl* parent) {
    TBitBtn::SetParent(parent);
    FCUI->AdjustColor();
}

void TTntCUICustomButton::SetButtonAttachment(TButtonAttachment value) {
    if (FButtonAttachment == value) return;
    FButtonAttachment = value;
    Invalidate();
}

void TTntCUICustomButton::SetButtonClass(TButtonClass value) {
    if (FButtonClass == value) return;
    FButtonClass = value;
    if (value == bcGlobal) {
        SetBounds(Left(), Top(), 72, 72);
        SetLayout(blGlyphTop);
    } else if (value == bcTab) {
        SetGlyph(nullptr);
        FButtonIndicator = biNone;
    }
    Invalidate();
}

void TTntCUICustomButton::SetButtonIndicator(TButtonIndicator value) {
    if (FButtonIndicator == value) return;
    FButtonIndicator = value;
    Invalidate();
}

void TTntCUICustomButton::SetButtonType(TButtonType value) {
    FButtonType = value;
    InsertGlyph();
}

void TTntCUICustomButton::SetColorBlindeButtonType(TColorBlindButtonType value) {
    FColorBlindeButtonType = value;
    InsertGlyph();
}

void TTntCUICustomButton::SetColorBlind(bool value) {
    if (value != FColorBlind) {
        if (value)
            FSavedLayout = Layout();
        else
            SetLayout(FSavedLayout);
        FColorBlind = value;
    }
    InsertGlyph();
}

void TTntCUICustomButton::SetChecked(bool value) {
    if (FButtonClass != bcToggle && FButtonClass != bcTab) {
        FChecked = false;
        return;
    }
    if (FChecked != value) {
        FChecked = value;
        Invalidate();
    }
    SetDown(value);
}

void TTntCUICustomButton::SetDown(bool value) {
    if (FDown == value) return;
    FDown = value;
    if (value) {
        if (FButtonClass == bcToggle || FButtonClass == bcTab) FChecked = true;
        FCaptionState = bsExclusive;
        Invalidate();
    } else {
        FCaptionState = bsUp;
        RepaintNow();
    }
}

void TTntCUICustomButton::SetFont(TFont* value) {
    if (!value) return;
    FCUI->Font()->Assign(value);
    Invalidate();
}

void TTntCUICustomButton::SetTransparent(bool value) {
    if (FTransparent == value) return;
    FTransparent = value;
    Invalidate();
}

TGraphicDef* TTntCUICustomButton::StateOf(TDrawDef* def) {
    TGraphicDef* g = def->Disabled();
    if (Enabled()) g = def->Enabled();
    if (FDown) g = def->Selected();
    if (Focused()) g = def->Focused();
    return g;
}

TEdges TTntCUICustomButton::GetRectWithoutBorder() {
    const int w = GetBorderWidth();
    const TEdges r = ClientEdges();
    return {r.Left + w, r.Top + w, r.Right - w, r.Bottom - w};
}

void TTntCUICustomButton::InsertGlyph() {
    if (FAutoCaption && !FColorBlind)
        if (const char* caption = TypeCaptions[FButtonType]) SetCaption(caption);
    const std::string name = FColorBlind ? ColorBlindGlyphs[FColorBlindeButtonType] : TypeGlyphs[FButtonType];
    const int s = std::min(Width(), Height());
    const char* size = s < 28 ? "" : s <= 39 ? "24x24" : s <= 51 ? "36x36" : s <= 10000 ? "48x48" : "";
    auto load = [this](const std::string& glyph) {
        TBitmap* image = LoadPackageBitmap(glyph);
        SetGlyph(image);
        Rtl::FreeAndNil(image);
        image = LoadPackageBitmap(glyph + "D");
        FDisabledGlyph->Assign(image);
        Rtl::FreeAndNil(image);
    };
    if (name.empty()) {
        SetGlyph(nullptr);
    } else if (FColorBlind) {
        SetLayout(blGlyphBottom);
        load(name + "16x16");
    } else if (*size) {
        load(name + size);
    } else {
        SetGlyph(nullptr);
        FDisabledGlyph->SetSize(0, 0);
    }
    if (FButtonType != btGlobal) {
        FCUI->Font()->SetSize(11);
        TFontStyles style = FCUI->Font()->Style();
        style.Exclude(fsBold);
        FCUI->Font()->SetStyle(style);
    }
    Invalidate();
}

void TTntCUICustomButton::DoUpdate(Rtl::TObject*, bool, TColor foreground, TColor background) {
    for (TGraphicDef* g : {FBackDef->Enabled(), FBackDef->Disabled(), FBackDef->Selected(), FBackDef->Focused()})
        g->Brush()->SetColor(background);
    for (TDrawDef* d : {FForeDef, FBorderDef}) {
        d->Enabled()->Pen()->SetColor(foreground);
        d->Disabled()->Pen()->SetColor(Gray);
        for (TGraphicDef* g : {d->Selected(), d->Focused()}) {
            g->Pen()->SetColor(foreground);
            g->Font()->SetColor(foreground);
        }
    }
    const bool enabled = Enabled();
    if (FDown) {
        const TColorSchemeColor& row = cColorScheme[FCUI->ColorScheme()];
        const TColor back = FButtonClass == bcTab ? row.BackgroundColor : row.ActivatedBackgroundColor;
        FBackDef->Selected()->Brush()->SetColor(back);
        FBackDef->Focused()->Brush()->SetColor(back);
        const TColor fore = enabled ? row.ForegroundColor : DisabledDown;
        for (TGraphicDef* g : {FForeDef->Selected(), FForeDef->Focused()}) {
            g->Pen()->SetColor(fore);
            g->Font()->SetColor(fore);
        }
        FBorderDef->Selected()->Pen()->SetColor(fore);
        FBorderDef->Focused()->Pen()->SetColor(fore);
    } else if (enabled && FCUI->ColorScheme() == csAreaActivatable) {
        FBackDef->Disabled()->Brush()->SetColor(ParentBrushColor(this));
    }
}

void TTntCUICustomButton::DoFontChange(Rtl::TObject*) {
    if (!FPainting) Invalidate();
}

void TTntCUICustomButton::Paint() {
    FPainting = true;
    try {
        PaintButton();
    } catch (...) {
        FPainting = false;
        throw;
    }
    FPainting = false;
}

void TTntCUICustomButton::PaintButton() {
    DoUpdate(this, false, FCUI->ColorForeground(), FCUI->ColorBackground());
    PaintBackground();
    PaintGlyph();
    PaintBorder();
    PaintIndicator();
    PaintText();
    PaintFocus();
}

void TTntCUICustomButton::PaintBackground() {
    if (FButtonClass == bcTab) FCUI->SetColorScheme(FChecked ? csAreaTabSelected : csAreaTabUnselected);
    TCanvas& c = Canvas();
    c.Brush().Assign(GetBrush(FBackDef));
    c.Pen().Assign(GetPen(FForeDef));
    if (!Enabled() || FTransparent) c.Brush().SetStyle(bsClear);
    const TEdges r = ClientEdges();
    if (FButtonClass == bcTab)
        c.Rectangle({1, 1, r.Right, r.Bottom});
    else
        c.RoundRect({1, 1, r.Right, r.Bottom}, FCornerSize / 2, FCornerSize / 2);
}

void TTntCUICustomButton::PaintGlyph() {
    FGlyphRect = {};
    if (FButtonClass == bcTab) return;
    const TBitmap* glyph = Enabled() ? Glyph() : FDisabledGlyph;
    if (glyph->Empty()) return;
    const int m = BorderWidth() + 6, w = Width(), h = Height(), gw = glyph->Width(), gh = glyph->Height();
    int x = (w - gw) / 2, y = (h - gh) / 2;
    switch (Layout()) {
    case blGlyphLeft: x = m; break;
    case blGlyphRight: x = w - gw - m; break;
    case blGlyphTop: y = m; break;
    case blGlyphBottom: y = h - gh - m; break;
    }
    Canvas().DrawTransparent(x, y, *glyph);
    FGlyphRect = {x, y, x + gw, y + gh};
}

// One pass of the outline: chamfered corners except where the button touches a neighbour.
void TTntCUICustomButton::Outline(int x0, int y0, int x1, int y1) {
    constexpr int c = 5;
    const TButtonAttachment a = FButtonAttachment;
    const bool left = a.Contains(baLeft), right = a.Contains(baRight), top = a.Contains(baTop),
               bottom = a.Contains(baBottom);
    std::vector<std::pair<int, int>> p;
    p.emplace_back(left || top ? x0 : x0 + c, y0);
    if (right || top)
        p.insert(p.end(), {{x1, y0}});
    else
        p.insert(p.end(), {{x1 - c, y0}, {x1 - 2, y0 + 2}, {x1, y0 + c}});
    if (right || bottom)
        p.insert(p.end(), {{x1, y1}});
    else
        p.insert(p.end(), {{x1, y1 - c}, {x1 - 2, y1 - 2}, {x1 - c, y1}});
    if (left || bottom)
        p.insert(p.end(), {{x0, y1}});
    else
        p.insert(p.end(), {{x0 + c, y1}, {x0 + 2, y1 - 2}, {x0, y1 - c}});
    if (left || top)
        p.insert(p.end(), {{x0, y0}});
    else
        p.insert(p.end(), {{x0, y0 + c}, {x0 + 2, y0 + 2}, {x0 + c, y0}});
    Canvas().Polyline(p);
}

void TTntCUICustomButton::PaintBorder() {
    TCanvas& c = Canvas();
    c.Brush().Assign(GetBrush(FBackDef));
    c.Pen().Assign(GetPen(FBorderDef));
    c.Pen().SetWidth(1);
    const TEdges r = ClientEdges();
    if (FButtonClass == bcTab) {
        c.Pen().SetColor(White);
        c.Polyline({{1, r.Bottom - 1}, {1, 1}, {r.Right - 1, 1}});
        c.Pen().SetColor(c.Brush().Color());
        c.Polyline({{1, r.Bottom - 1}, {r.Right - 1, r.Bottom - 1}});
        return;
    }
    Outline(1, 1, r.Right - 2, r.Bottom - 2);
    Outline(0, 0, r.Right - 1, r.Bottom - 1);
    const TColor pen = c.Pen().Color();
    const int x1 = r.Right - 1, y1 = r.Bottom - 1;
    const TButtonAttachment a = FButtonAttachment;
    auto pixels = [&](std::initializer_list<std::pair<int, int>> points) {
        for (const auto& [x, y] : points) c.SetPixel(x, y, pen);
    };
    if (!a.Contains(baLeft) && !a.Contains(baTop)) pixels({{5, 1}, {3, 2}, {2, 3}, {1, 5}});
    if (!a.Contains(baRight) && !a.Contains(baTop)) pixels({{x1 - 5, 1}, {x1 - 3, 2}, {x1 - 2, 3}, {x1 - 1, 5}});
    if (!a.Contains(baRight) && !a.Contains(baBottom))
        pixels({{x1 - 1, y1 - 5}, {x1 - 2, y1 - 3}, {x1 - 3, y1 - 2}, {x1 - 5, y1 - 1}});
    if (!a.Contains(baLeft) && !a.Contains(baBottom)) pixels({{5, y1 - 1}, {3, y1 - 2}, {2, y1 - 3}, {1, y1 - 5}});
}

void TTntCUICustomButton::PaintIndicator() {
    if (FButtonClass != bcWork || FButtonIndicator == biNone) return;
    TCanvas& c = Canvas();
    c.Pen().Assign(GetPen(FBorderDef));
    c.Pen().SetWidth(1);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(c.Pen().Color());
    const TEdges r = ClientEdges();
    const int R = r.Right - 3, B = r.Bottom - 2, s = B < 40 ? B / 2 : 20;
    switch (FButtonIndicator) {
    case biOpen: c.Polygon({{R - s, 0}, {R - 5, 0}, {R - 2, 2}, {R, 5}, {R, s}}); break;
    case biClose: c.Polygon({{1 + s, B}, {6, B}, {3, B - 2}, {1, B - 5}, {1, B - s}}); break;
    case biJump: {
        const int x0 = R - 5, y0 = B / 2, h = s / 2;
        c.Polygon({{x0, y0},
                   {x0 - h, y0 + h},
                   {x0 - h - 3, y0 + h - 3},
                   {x0 - 6, y0},
                   {x0 - h - 3, y0 - h + 3},
                   {x0 - h, y0 - h},
                   {x0, y0}});
        break;
    }
    case biNone: break;
    }
}

void TTntCUICustomButton::PaintText() {
    TCanvas& c = Canvas();
    c.Brush().Assign(GetBrush(FBackDef));
    c.Brush().SetStyle(bsClear);
    c.Pen().Assign(GetPen(FForeDef));
    c.Pen().SetStyle(psSolid);
    c.Font().Assign(FCUI->Font());
    c.Font().SetColor(c.Pen().Color());
    TEdges r = GetRectWithoutBorder();
    if (!Glyph()->Empty()) {
        const int v = (Layout() == blGlyphLeft || Layout() == blGlyphRight ? Glyph()->Width() : Glyph()->Height()) +
                      BorderWidth();
        switch (Layout()) {
        case blGlyphLeft: r.Left = v; break;
        case blGlyphRight: r.Right -= v; break;
        case blGlyphTop: r.Top = v; break;
        case blGlyphBottom: r.Bottom -= v; break;
        }
    }
    FTextRect = DrawButtonGlyph(c, r, BorderWidth(), BorderWidth(), Caption(), Layout(), Margin(), Spacing(),
                                FCaptionState, FTransparent, WordWrap() ? DT_WORDBREAK : 0);
}

void TTntCUICustomButton::PaintFocus() {
    if (!Focused()) return;
    TCanvas& c = Canvas();
    c.Brush().Assign(GetBrush(FBackDef));
    c.Pen().Assign(GetPen(FBorderDef));
    const TEdges r = ClientEdges();
    c.DrawFocusRect({4, 4, r.Right - 5, r.Bottom - 5});
}

void TTntCUICustomButton::Press() {
    switch (FButtonClass) {
    case bcToggle:
        if (FChecked) {
            FChecked = false;
            Invalidate();
        } else {
            SetDown(true);
        }
        break;
    case bcTab:
        SetDown(true);
        SetChecked(true);
        break;
    default:
        if (!FDown) SetDown(true);
    }
}

void TTntCUICustomButton::Release() {
    switch (FButtonClass) {
    case bcToggle:
        if (FDown && !FChecked) SetDown(false);
        break;
    case bcTab: break;
    default:
        if (FDown) SetDown(false);
    }
}

void TTntCUICustomButton::MouseDown(TMouseButton button, TShiftState, int, int) {
    if (button != mbLeft) return;
    FLeftPressed = true;
    Press();
}

void TTntCUICustomButton::MouseUp(TMouseButton button, TShiftState, int, int) {
    if (button != mbLeft) return;
    FLeftPressed = false;
    Release();
}

void TTntCUICustomButton::MouseEnter() {
    FMouseInside = true;
    if (FLeftPressed && !FChecked && !FDown) SetDown(true);
}

void TTntCUICustomButton::MouseLeave() {
    FMouseInside = false;
    if ((FButtonClass == bcGlobal || FButtonClass == bcWork) && FDown) SetDown(false);
}

void TTntCUICustomButton::KeyDown(std::uint16_t key, TShiftState) {
    if (key == 32) Press();
}

void TTntCUICustomButton::KeyUp(std::uint16_t key, TShiftState) {
    if (key == 32) Release();
}

// ---- Check box and radio button

TCUIMarkLink::TCUIMarkLink(TButtonControl* control)
    : FControl(control), FCUI(Rtl::New<TTntCUI>(control)), FBackDef(Rtl::New<TDrawDef>()),
      FBorderDef(Rtl::New<TDrawDef>()), FMarkDef(Rtl::New<TDrawDef>()) {
    FCUI->OnUpdateCtrl = [this](Rtl::TObject*, bool, TColor, TColor) { DoUpdate(); };
    // The platform font follows the CUI font.
    FCUI->Font()->OnChange = [this](Rtl::TObject*) {
        if (!Painting) FControl->Invalidate();
    };
    InitControlCUI(FCUI, csAreaTabSelected);
}

TCUIMarkLink::~TCUIMarkLink() {
    FCUI->OnUpdateCtrl = nullptr;
    FCUI->Font()->OnChange = nullptr;
    Rtl::FreeAndNil(FCUI);
    Rtl::FreeAndNil(FBackDef);
    Rtl::FreeAndNil(FBorderDef);
    Rtl::FreeAndNil(FMarkDef);
}

void TCUIMarkLink::DoUpdate() {
    FCUI->Font()->SetColor(FCUI->ColorForeground());
    if (!Painting) FControl->SetColor(FCUI->ColorBackground());
}

void TCUIMarkLink::PaintFrame(TCanvas& c, TAlignment alignment, bool radio) {
    const TEdges r = FControl->ClientEdges();
    SquareY = (r.Height() - 14) / 2;
    SquareX = alignment == taRightJustify ? 2 : r.Width() - 16;
    const int x = SquareX, y = SquareY;
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(FCUI->ColorBackground());
    c.FillRect(r);
    c.Brush().SetColor(FControl->Enabled() ? White : FCUI->ColorBackground());
    if (radio)
        c.FillRect({x + 1, y + 2, x + 13 - 2, y + 13 - 1});
    else
        c.FillRect({x, y, x + 13, y + 13});
}

void TCUIMarkLink::PaintCaption(TCanvas& c, TAlignment alignment) {
    const TEdges r = FControl->ClientEdges();
    c.Brush().SetStyle(bsClear);
    c.Pen().SetStyle(psClear);
    c.Font().Assign(FCUI->Font());
    const int h = c.LineHeight();
    const bool right = alignment == taRightJustify;
    const int top = (r.Height() - h) / 2;
    TextRect = {right ? 4 * SquareX + 13 : 0, top, r.Width(), top + h};
    unsigned flags = DT_SINGLELINE;
    if (FControl->WordWrap()) flags |= DT_WORDBREAK;
    if (!right) flags |= DT_RIGHT;
    TEdges text = TextRect;
    c.DrawText(FControl->Caption(), text, flags);
    c.Pen().SetStyle(psSolid);
    if (FControl->Focused()) c.DrawFocusRect(TextRect);
}

TTntCUICustomCheckBox::TTntCUICustomCheckBox(Rtl::TComponent* owner) : TCustomCheckBox(owner) {
    SetBounds(0, 0, 120, 25);
    FLink.DoUpdate();
    SetFont(Font());
}

const Rtl::TPropertyTable& TTntCUICustomCheckBox::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        Rtl::TPropertyTableBuilder<TTntCUICustomCheckBox> b;
        CUIAndFont(b);
        return b.Build();
    }();
    return table;
}

void TTntCUICustomCheckBox::SetParent(TWinControl* parent) {
    TCustomCheckBox::SetParent(parent);
    CUI()->AdjustColor();
}

void TTntCUICustomCheckBox::SetFont(TFont* value) {
    if (!value) return;
    if (value != Font()) Font()->Assign(value);
    const int needed = std::abs(Font()->Height()) + 2 * FLink.SquareX;
    if (Height() < needed) SetHeight(needed);
    Invalidate();
}

void TTntCUICustomCheckBox::Paint() {
    FLink.Painting = true;
    FLink.DoUpdate();
    TCanvas& c = Canvas();
    FLink.PaintFrame(c, Alignment(), false);
    const int x = FLink.SquareX, y = FLink.SquareY, r = x + 13, b = y + 13;
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(psSolid);
    c.Pen().SetColor(clBlack);
    c.Polyline({{x, b}, {x, y}, {r, y}});
    c.Polyline({{x + 1, b - 1}, {x + 1, y + 1}, {r - 1, y + 1}});
    c.Pen().SetColor(White);
    c.Polyline({{r, y}, {r, b}, {x, b}});
    c.Pen().SetColor(Shade);
    c.Polyline({{r - 1, y + 1}, {r - 1, b - 1}, {x + 1, b - 1}});
    if (Checked()) {
        const bool enabled = Enabled();
        const int left = x + 3, right = r - 3;
        int v = y + 3 + 2;
        for (int i = left; i <= right; ++i) {
            v += i - left < 3 ? 1 : -1;
            c.Pen().SetColor(enabled ? clBlack : Gray);
            c.Polyline({{i, v}, {i, v + 3}});
            if (enabled) {
                c.Pen().SetColor(Gray);
                c.Polyline({{i, v + 3}, {i, v + 4}});
            }
        }
    }
    FLink.PaintCaption(c, Alignment());
    FLink.Painting = false;
}

TTntCUICustomRadioButton::TTntCUICustomRadioButton(Rtl::TComponent* owner) : TRadioButton(owner) {
    SetBounds(0, 0, 120, 25);
    FLink.DoUpdate();
    SetFont(Font());
}

const Rtl::TPropertyTable& TTntCUICustomRadioButton::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        Rtl::TPropertyTableBuilder<TTntCUICustomRadioButton> b;
        CUIAndFont(b);
        return b.Build();
    }();
    return table;
}

void TTntCUICustomRadioButton::SetParent(TWinControl* parent) {
    TRadioButton::SetParent(parent);
    CUI()->AdjustColor();
}

void TTntCUICustomRadioButton::SetFont(TFont* value) {
    if (!value) return;
    if (value != Font()) Font()->Assign(value);
    Invalidate();
}

void TTntCUICustomRadioButton::Paint() {
    FLink.Painting = true;
    FLink.DoUpdate();
    TCanvas& c = Canvas();
    FLink.PaintFrame(c, Alignment(), true);
    const int x = FLink.SquareX, y = FLink.SquareY;
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(psSolid);
    c.Pen().SetColor(clBlack);
    c.Polyline({{x + 2, y + 12}, {x - 1, y + 9}, {x - 1, y + 4}, {x + 3, y}, {x + 8, y}, {x + 11, y + 3}});
    c.Polyline({{x + 2, y + 11}, {x, y + 10}, {x, y + 4}, {x + 3, y + 1}, {x + 8, y + 1}, {x + 11, y + 4}});
    c.Pen().SetColor(White);
    c.Polyline({{x + 3, y + 13}, {x + 8, y + 13}, {x + 12, y + 9}, {x + 12, y + 4}, {x + 11, y + 2}});
    c.Pen().SetColor(Shade);
    c.Polyline({{x + 2, y + 11},
                {x + 3, y + 12},
                {x + 8, y + 12},
                {x + 11, y + 9},
                {x + 11, y + 4},
                {x + 10, y + 2},
                {x + 10, y + 1}});
    if (Checked()) {
        c.Pen().SetColor(Enabled() ? clBlack : Gray);
        const int L = x + 2, T = y + 2, R = x + 13 - 3, B = y + 13 - 3;
        int t = T + 4, u = B - 2;
        for (int i = L; i <= R - 1; ++i) {
            if (i - L < 3) {
                --t;
                ++u;
            } else if (i > R - 3) {
                ++t;
                --u;
            }
            c.Polyline({{i, t}, {i, u}});
        }
        c.Pen().SetColor(Gray);
        c.Polyline({{L, T + 6},
                    {L, T + 3},
                    {L + 2, T + 1},
                    {L + 5, T + 1},
                    {L + 7, T + 3},
                    {L + 7, T + 6},
                    {L + 5, T + 8},
                    {L + 2, T + 8},
                    {L, T + 6}});
    }
    FLink.PaintCaption(c, Alignment());
    FLink.Painting = false;
}

} // namespace CUIControls
