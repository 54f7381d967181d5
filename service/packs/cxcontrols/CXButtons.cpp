/*
 * Runs modal forms and implements two buttons: one with preset captions and results, and one that
 * paints its own frame, glyph and text. A click copies the button's nonzero modal result into the
 * parent form, which ends the loop in ShowModal. Painting goes from TCXBitBtn::Paint to
 * TButtonGlyph::Draw, which has CreateButtonGlyph make the image for the current state on first
 * use. Those images sit in slots of lists shared by glyphs of equal cell size, all held by one
 * global cache. A glyph must therefore give its slots back whenever its bitmap or cell count
 * changes, and when it dies.
 */
#include "service/packs/cxcontrols/CXButtons.h"

#include "platform/core/MainLoop.h"

#include <QEventLoop>
#include <QTimer>
#include <QPointer>
#include <QWidget>

#include <algorithm>

using namespace UiKit;

namespace CXControls {

// Indexed by button kind, in step with CXModalResults: a kind added to one table needs its entry
// at the same place in the other. A null entry makes SetKind leave the caption and the result
// alone.
const std::array<const char*, abCustom + 1> CXButtonCaptions = {
    nullptr,  "&Diagnostic", "&Shutdown", "Report", "&Yes",   "Y&es to All", "&No",    "N&o to All", "&All",
    "Start",  "Stop",        "OK",        "Cancel", "&Close", "Abort",       "&Retry", "&Ignore",    "&Print",
    "&Help",  nullptr};

// The entry beside "&Help" is 0, so a help button gets its caption but its click does not close a
// modal form.
const std::array<int, abCustom + 1> CXModalResults = {0,  mrDiagnostic, mrShutDown, mrReport, mrYes,    mrYesToAll,
                                                      mrNo, mrNoToAll,  mrAll,      mrStart,  mrStop,   mrOk,
                                                      mrCancel, mrClose, mrAbort,   mrRetry,  mrIgnore, mrPrint,
                                                      0,  0};

// ---- The modal form

namespace {
TModalShownHook& ModalHook() {
    // A local static is built on first use, so the hook can be set even during static
    // initialisation elsewhere.
    static TModalShownHook hook;
    return hook;
}

} // namespace

// The old hook is handed back so that the caller can restore it or chain to it; an empty hook
// turns the call off.
TModalShownHook SetModalShownHook(TModalShownHook hook) {
    TModalShownHook previous = std::move(ModalHook());
    ModalHook() = std::move(hook);
    return previous;
}

// Blocks until a result is set, or the window is hidden or destroyed, while events are still
// handled.
int TCXModalForm::ShowModal() {
    // A result left from an earlier run would end the loop before its first pass.
    FModalResult = 0;
    FModal = true;
    // The pointer turns null if the widget is destroyed while events run, which keeps the tests
    // and calls on it below valid.
    QPointer<QWidget> w = Widget();
    // Set before Show because Qt does not apply a modality change to a window already visible.
    w->setWindowModality(Qt::ApplicationModal);
    Show();
    // Called with the form shown but the loop not yet entered: a hook that sets a nonzero result
    // here makes ShowModal return without waiting.
    if (ModalHook()) ModalHook()(this);
    // The platform's main loop runs inside the modal one too (posts and sends from workers reach the form).
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [] { Core::processPending(); });
    // The tick also wakes the waiting event loop, so its conditions are tested again about every 5
    // ms even without user input.
    pump.start(5);
    while (FModalResult == 0 && w && w->isVisible())
        QEventLoop().processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    pump.stop();
    FModal = false;
    if (w) {
        w->hide();
        w->setWindowModality(Qt::NonModal);
    }
    // A window closed or hidden without a result counts as cancelled; the field itself stays 0.
    return FModalResult == 0 ? mrCancel : FModalResult;
}

void TCXModalForm::SetModalResult(int value) { FModalResult = value; }

// ---- TCXButton

TCXButton::TCXButton(Rtl::TComponent* owner) : TBitBtn(owner) { SetBounds(0, 0, 75, 25); }

const Rtl::TPropertyTable& TCXButton::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using B = TCXButton;
        Rtl::TPropertyTableBuilder<B> b;
        b.Property("Kind", &B::Kind, &B::SetKind).Default(abCustom);
        return b.Build();
    }();
    return table;
}

// While loading, only the kind is stored, so the presets do not overwrite a caption or result set
// by then. Changing to abCustom keeps the caption and result of the previous kind.
void TCXButton::SetKind(TCXBtnKind value) {
    if (value == FKind) return;
    if (value != abCustom && !IsLoading() && CXButtonCaptions[value]) {
        SetCaption(CXButtonCaptions[value]);
        SetModalResult(CXModalResults[value]);
    }
    FKind = value;
    Invalidate();
}

// The form gets the result before the inherited click runs, so code run by that click can still
// replace it. Under a parent that is not a TCXModalForm the cast gives null and only the inherited
// click happens.
void TCXButton::Click() {
    if (ModalResult() != 0)
        if (auto* form = dynamic_cast<TCXModalForm*>(ParentForm())) form->SetModalResult(ModalResult());
    TBitBtn::Click();
}

// At design time the button snaps to 25 or 75 wide and 25 high: 60 by 30 becomes 75 by 25, 50 by
// 30 becomes 25 by 25.
void TCXButton::DesignSize() {
    if (!IsDesigning() || FSnapping) return;
    const TRect r = BoundsRect();
    const int width = r.Width <= 50 ? 25 : 75;
    if (r.Width == width && r.Height == 25) return;
    // SetBounds can lead back here through Resized or PlacedByCode; the flag stops that recursion.
    FSnapping = true;
    SetBounds(r.Left, r.Top, width, 25);
    FSnapping = false;
}

void TCXButton::Resized() { DesignSize(); }

void TCXButton::PlacedByCode() { DesignSize(); }

// ---- Glyph lists and the cache

int TGlyphList::AddMasked(const TBitmap& image, TColor maskColor) {
    auto copy = std::unique_ptr<TBitmap, TFree>(Rtl::New<TBitmap>());
    copy->Assign(const_cast<TBitmap*>(&image));
    // The first freed slot is taken again and others never move, since glyphs hold on to their
    // indexes. With slots used, free, used, the new image gets index 1.
    auto free = std::find(FUsed.begin(), FUsed.end(), false);
    ++FCount;
    if (free == FUsed.end()) {
        FImages.emplace_back(std::move(copy), maskColor);
        FUsed.push_back(true);
        return static_cast<int>(FUsed.size()) - 1;
    }
    const auto index = static_cast<std::size_t>(free - FUsed.begin());
    FImages[index] = {std::move(copy), maskColor};
    FUsed[index] = true;
    return static_cast<int>(index);
}

// Only marks the slot free; its bitmap stays until the slot is reused. Repeated or out-of-range
// calls are ignored, so FCount keeps matching the used slots.
void TGlyphList::Delete(int index) {
    if (index < 0 || index >= static_cast<int>(FUsed.size()) || !FUsed[static_cast<std::size_t>(index)]) return;
    FUsed[static_cast<std::size_t>(index)] = false;
    --FCount;
}

TGlyphList* TGlyphCache::GetList(int width, int height) {
    for (auto it = FLists.rbegin(); it != FLists.rend(); ++it)
        if ((*it)->Width() == width && (*it)->Height() == height) return it->get();
    FLists.push_back(std::make_unique<TGlyphList>(width, height));
    return FLists.back().get();
}

// A list with used slots stays, because other glyphs of that size may still draw from it.
void TGlyphCache::ReturnList(TGlyphList* list) {
    if (!list || list->Count() > 0) return;
    FLists.erase(std::remove_if(FLists.begin(), FLists.end(), [list](const auto& l) { return l.get() == list; }),
                 FLists.end());
}

namespace {
std::unique_ptr<TGlyphCache> gCache;

// A pixel's plain colour, for comparing pixels with the fixed colours of a glyph.
TColor PlainColor(TColor c) { return ColorToRGB(c) & 0xFFFFFF; }

// The bitmap's own transparent colour: its bottom-left pixel.
TColor OwnTransparent(const TBitmap& b) { return b.Empty() ? TColor(clBtnFace) : b.Pixel(0, b.Height() - 1); }
} // namespace

// Null until the first glyph is made, and again once the cache has been dropped.
TGlyphCache* GlyphCache() { return gCache.get(); }

// ---- TButtonGlyph

TButtonGlyph::TButtonGlyph() : FOriginal(Rtl::New<TBitmap>()) {
    if (!gCache) gCache = std::make_unique<TGlyphCache>();
}

TButtonGlyph::~TButtonGlyph() {
    // Must come before the cache test below: it hands back this glyph's list, which may be what
    // leaves the cache empty.
    Invalidate();
    Rtl::FreeAndNil(FOriginal);
    if (gCache && gCache->Empty()) gCache.reset();
}

// Slots are freed before the list is returned, as ReturnList keeps a list that still counts
// images. The next draw then picks a list for the new cell size.
void TButtonGlyph::Invalidate() {
    for (int& index : FIndexes) {
        if (index != -1 && FList) FList->Delete(index);
        index = -1;
    }
    if (FList && gCache) gCache->ReturnList(FList);
    FList = nullptr;
}

void TButtonGlyph::Changed() {
    if (OnChange) OnChange();
}

void TButtonGlyph::SetGlyph(const TBitmap* value) {
    Invalidate();
    if (value)
        FOriginal->Assign(const_cast<TBitmap*>(value));
    else
        FOriginal->SetSize(0, 0);
    if (FOriginal->Height() > 0) {
        FTransparentColor = OwnTransparent(*FOriginal);
        // Square cells are assumed when the width is a multiple of the height: 32 by 16 gives 2
        // cells, while 64 by 16 gives 4, which is over 3 and so taken as one wide image. Otherwise
        // the count stays as it was.
        if (FOriginal->Width() % FOriginal->Height() == 0) {
            const int n = FOriginal->Width() / FOriginal->Height();
            FNumGlyphs = n > 3 ? 1 : n;
        }
    }
    Changed();
}

void TButtonGlyph::SetNumGlyphs(int value) {
    // Refusing zero and below matters because the cell width is found by dividing by this count.
    if (value == FNumGlyphs || value <= 0) return;
    Invalidate();
    FNumGlyphs = value;
    Changed();
}

// Answers the slot of the state's image, building it if needed, or -1 when there is nothing to
// draw.
int TButtonGlyph::CreateButtonGlyph(TButtonState state) {
    // Without a third cell the down state shares the up image and its slot.
    if (state == bsDown && FNumGlyphs < 3) state = bsUp;
    if (FIndexes[state] != -1) return FIndexes[state];
    if (FOriginal->Empty()) return -1;
    const int cw = FOriginal->Width() / FNumGlyphs, ch = FOriginal->Height();
    if (cw <= 0) return -1;
    if (!FList) {
        // The cache may have gone since the constructor ran: another glyph's destructor drops it
        // when no lists are left, even if this glyph is alive.
        if (!gCache) gCache = std::make_unique<TGlyphCache>();
        FList = gCache->GetList(cw, ch);
    }
    // The state's number picks the cell; a state beyond the last cell uses the first.
    const int cell = state < FNumGlyphs ? state : 0;
    TBitmap* image = Rtl::New<TBitmap>();
    image->SetSize(cw, ch, clBtnFace);
    const auto source = [&](int x, int y) { return FOriginal->Pixel(cell * cw + x, y); };
    if (state != bsDisabled) {
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) image->SetPixel(x, y, source(x, y));
    } else if (FNumGlyphs > 1) {
        // The cell's white, grey and transparent pixels take the button's highlight, shadow and face.
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                const TColor p = source(x, y);
                const TColor plain = PlainColor(p);
                image->SetPixel(x, y, plain == 0xFFFFFF              ? TColor(clBtnHighlight)
                                      : plain == 0x808080            ? TColor(clBtnShadow)
                                      : p == FTransparentColor        ? TColor(clBtnFace)
                                                                      : p);
            }
    } else {
        // An embossed silhouette: the glyph's pixels (all but the transparent colour) in highlight one pixel
        // right and down, then in shadow in place, on the button's face.
        for (int pass = 0; pass < 2; ++pass)
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    if (source(x, y) == FTransparentColor) continue;
                    const int dx = pass == 0 ? x + 1 : x, dy = pass == 0 ? y + 1 : y;
                    // Highlight pixels pushed past the right or bottom edge are dropped.
                    if (dx < cw && dy < ch) image->SetPixel(dx, dy, pass == 0 ? clBtnHighlight : clBtnShadow);
                }
    }
    // The mask comes from the finished image, not the original, because the disabled variants
    // recolour the transparent pixels to the button's face.
    FIndexes[state] = FList->AddMasked(*image, OwnTransparent(*image));
    image->Free();
    return FIndexes[state];
}

// Places glyph and caption in the client area, draws both and answers the caption's rectangle. A
// margin or spacing of -1 means it is worked out here.
TEdges TButtonGlyph::Draw(TCanvas& canvas, const TEdges& client, int offsetX, int offsetY, const std::string& caption,
                          TButtonLayout layout, int margin, int spacing, TButtonState state, bool transparent) {
    const int w = client.Right - client.Left, h = client.Bottom - client.Top;
    int gw = 0, gh = 0;
    if (!FOriginal->Empty() && FNumGlyphs > 0) {
        gw = FOriginal->Width() / FNumGlyphs;
        gh = FOriginal->Height();
    }
    int tw = 0, th = 0;
    if (!caption.empty()) {
        TEdges measured{0, 0, w, 0};
        th = canvas.DrawText(caption, measured, DT_CALCRECT | DT_WORDBREAK);
        // The kit's measure keeps the given width: the text's own is its widest line, at most the limit.
        tw = std::min(w, canvas.TextWidth(caption));
    }
    int gx = 0, gy = 0, tx = 0, ty = 0;
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    if (horizontal) {
        // The added 1 rounds an odd remainder up: a 16 pixel glyph in 25 pixels starts at 5.
        gy = (h - gh + 1) / 2;
        ty = (h - th + 1) / 2;
    } else {
        gx = (w - gw + 1) / 2;
        tx = (w - tw + 1) / 2;
    }
    if (tw == 0 || gw == 0) spacing = 0;
    // From here one calculation serves both directions: s is the room along the layout's axis, g
    // the glyph's extent and t the text's.
    const int s = horizontal ? w : h, g = horizontal ? gw : gh, t = horizontal ? tw : th;
    if (margin == -1) {
        if (spacing == -1) {
            // The free room is split in three equal parts: with s 75, g 16 and t 29, margin and
            // spacing are both 10.
            margin = (s - (g + t)) / 3;
            spacing = margin;
        } else {
            // Glyph, gap and text are centred as one block: with the same sizes and a spacing of
            // 4, the margin is 13.
            margin = (s - (g + spacing + t) + 1) / 2;
        }
    } else if (spacing == -1) {
        // The text is centred in what the glyph leaves: with a margin of 5, the spacing is 12.
        spacing = ((s - (margin + g)) - t) / 2;
    }
    switch (layout) {
    case blGlyphLeft:
        gx = margin;
        tx = gx + gw + spacing;
        break;
    case blGlyphRight:
        // Right and bottom layouts measure the margin from the far edge, and the text goes before
        // the glyph.
        gx = w - margin - gw;
        tx = gx - spacing - tw;
        break;
    case blGlyphTop:
        gy = margin;
        ty = gy + gh + spacing;
        break;
    case blGlyphBottom:
        gy = h - margin - gh;
        ty = gy - spacing - th;
        break;
    }
    gx += client.Left + offsetX;
    gy += client.Top + offsetY;
    tx += client.Left + offsetX;
    ty += client.Top + offsetY;
    FGlyphPos = {gx, gy};

    if (gw > 0 && gh > 0) {
        const int index = CreateButtonGlyph(state);
        if (index >= 0) {
            const TBitmap& image = FList->Image(index);
            const TColor mask = FList->Mask(index);
            // Masked pixels are painted in the face colour only for an opaque, non-exclusive draw;
            // otherwise the background shows through.
            const bool overFace = !transparent && state != bsExclusive;
            for (int y = 0; y < image.Height(); ++y)
                for (int x = 0; x < image.Width(); ++x) {
                    const TColor p = image.Pixel(x, y);
                    if (p != mask)
                        canvas.SetPixel(gx + x, gy + y, p);
                    else if (overFace)
                        canvas.SetPixel(gx + x, gy + y, clBtnFace);
                }
        }
    }

    TEdges text{tx, ty, tx + tw, ty + th};
    canvas.Brush().SetStyle(bsClear);
    if (state == bsDisabled) {
        // The highlight copy, one pixel right and down, goes first so that the shadow text lies
        // over it and looks engraved.
        TEdges moved{text.Left + 1, text.Top + 1, text.Right + 1, text.Bottom + 1};
        canvas.Font().SetColor(clBtnHighlight);
        canvas.DrawText(caption, moved, 0);
        canvas.Font().SetColor(clBtnShadow);
        canvas.DrawText(caption, text, 0);
    } else {
        canvas.Font().SetColor(clBtnText);
        canvas.DrawText(caption, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    return text;
}

// ---- TCXBitBtn

TCXBitBtn::TCXBitBtn(Rtl::TComponent* owner) : TCXButton(owner), FGlyph(std::make_unique<TButtonGlyph>()) {
    // Capturing this is sound because the button owns the glyph, so the callback does not outlive
    // it.
    FGlyph->OnChange = [this] { Invalidate(); };
}

TCXBitBtn::~TCXBitBtn() = default;

const Rtl::TPropertyTable& TCXBitBtn::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using B = TCXBitBtn;
        Rtl::TPropertyTableBuilder<B> b;
        b.Property("Down", &B::Down, &B::setDown)
            .Default(0)
            .Property("isToggleButton", &B::isToggleButton, &B::SetisToggleButton)
            .Default(0)
            .Property("NumGlyphs", &B::GetNumGlyphs, &B::SetNumGlyphs)
            .Default(1);
        return b.Build();
    }();
    return table;
}

void TCXBitBtn::SetGlyph(const TBitmap* value) {
    FGlyph->SetGlyph(value);
    Invalidate();
}

void TCXBitBtn::SetNumGlyphs(int value) {
    // Counts above 3 become 3; zero and below pass through and are ignored by the glyph.
    value = std::min(value, 3);
    if (value == FGlyph->NumGlyphs()) return;
    FGlyph->SetNumGlyphs(value);
    Invalidate();
}

void TCXBitBtn::SetLayout(TButtonLayout value) {
    if (value == FLayout) return;
    FLayout = value;
    Invalidate();
}

void TCXBitBtn::SetMargin(int value) {
    // -1 is let through as the automatic margin; anything lower is refused.
    if (value < -1 || value == FMargin) return;
    FMargin = value;
    Invalidate();
}

void TCXBitBtn::SetSpacing(int value) {
    if (value == FSpacing) return;
    FSpacing = value;
    Invalidate();
}

void TCXBitBtn::setDown(bool value) {
    FDown = value;
    Invalidate();
}

void TCXBitBtn::SetisToggleButton(bool value) {
    FToggle = value;
    Invalidate();
}

void TCXBitBtn::SetButtonStyle(bool active) {
    if (active == FActive) return;
    FActive = active;
    RepaintNow();
}

void TCXBitBtn::Click() {
    // Flips on every click, toggle button or not, though Paint heeds it only for toggles. It comes
    // first so that code run by the inherited click sees the new state.
    setDown(!FDown);
    TCXButton::Click();
}

void TCXBitBtn::EnabledChanged() { Invalidate(); }

namespace {
// The raised push-button frame, or the sunken one when pushed; answers its interior.
TEdges DrawPushFrame(TCanvas& c, const TEdges& r, bool pushed) {
    // Draws the left and top edges in one colour, then the right and bottom in the other; swapping
    // light and dark colours turns raised into sunken.
    const auto ring = [&c](const TEdges& e, TColor upperLeft, TColor lowerRight) {
        c.Pen().SetColor(upperLeft);
        c.Polyline({{e.Left, e.Bottom - 1}, {e.Left, e.Top}, {e.Right - 1, e.Top}});
        c.Pen().SetColor(lowerRight);
        c.Polyline({{e.Right - 1, e.Top}, {e.Right - 1, e.Bottom - 1}, {e.Left - 1, e.Bottom - 1}});
    };
    const TEdges inner{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    if (pushed) {
        ring(r, clBtnShadow, clBtnHighlight);
        ring(inner, cl3DDkShadow, cl3DLight);
    } else {
        ring(r, clBtnHighlight, cl3DDkShadow);
        ring(inner, cl3DLight, clBtnShadow);
    }
    // Two rings of one pixel each leave the interior: a 75 by 25 frame at the origin gives 2, 2,
    // 73, 23.
    const TEdges face{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2};
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clBtnFace);
    c.FillRect(face);
    return face;
}
} // namespace

void TCXBitBtn::Paint() {
    TCanvas& c = Canvas();
    const TEdges client = ClientEdges();
    TEdges r = client;
    const bool isDown = (FDown && FToggle) || Pressed();
    const bool hasFocus = Focused();
    const bool active = FActive || Default() || hasFocus;
    // Disabled wins over down, so a disabled toggle that is down has a sunken frame but the
    // disabled glyph and text.
    const TButtonState state = !Enabled() ? bsDisabled : isDown ? bsDown : bsUp;
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(psSolid);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(clBtnFace);
    c.FillRect(client);
    // The dark outline takes one pixel on each side, so the frame is drawn inside it.
    if (active) {
        c.Pen().SetColor(clWindowFrame);
        c.Brush().SetStyle(bsClear);
        c.Rectangle(r);
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    }
    if (isDown && !FToggle) {
        // The flat pressed look.
        c.Pen().SetColor(clBtnShadow);
        c.Brush().SetStyle(bsSolid);
        c.Brush().SetColor(clBtnFace);
        c.Rectangle(r);
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    } else {
        r = DrawPushFrame(c, r, isDown);
    }
    // An active button lays out its content in the client area less one pixel, not in the frame's
    // interior.
    if (active) r = {client.Left + 1, client.Top + 1, client.Right - 1, client.Bottom - 1};
    // Moving all four edges shifts the content one pixel right and down without resizing its area.
    if (isDown) r = {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
    FPaintedState = state;
    FPaintedText = FGlyph->Draw(c, r, 0, 0, Caption(), FLayout, FMargin, FSpacing, state, false);
    // Drawn last, so the focus rectangle lies over glyph and text.
    if (active && hasFocus) {
        c.Pen().SetColor(clWindowFrame);
        c.Brush().SetColor(clBtnFace);
        c.DrawFocusRect({client.Left + 4, client.Top + 4, client.Right - 4, client.Bottom - 4});
    }
}

} // namespace CXControls
