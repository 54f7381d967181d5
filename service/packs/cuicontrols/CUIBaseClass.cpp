/*
 * Base behaviour for windowed controls whose pens, brushes, fonts and borders come from a settings
 * store shared between controls. Built-in defaults are handed to the store before it is opened,
 * then the values are read back by number into three drawing definitions of four states each, and
 * settings for the concrete class are laid on top. Colours reported by FCUI overwrite part of that
 * result through DoUpdate, so they have to be applied after the settings. At paint time StateDef
 * picks one state from the selection, the focus and the disable reasons, and the Paint steps load
 * the canvas from it.
 */
#include "service/packs/cuicontrols/CUIBaseClass.h"

namespace CUIControls {

using namespace UiKit;

namespace {

// The values index ItemNames, so both lists must keep the same order.
enum TItem { itPenStyle, itPenWidth, itPenColor, itBrushColor, itBrushStyle, itBorderType };

// One drawing definition as the settings see it. A setting's number is Base + state * 20 +
// position in Items, which leaves room for 20 items per state and keeps the three definitions
// apart: the highest border number is 601 + 60 + 5 = 666, below the fonts at 901.
struct TDefInfo {
    const char* Name;
    const char* Layer; // the word of the descriptions
    int Base;
    // The position counts, not the TItem value: the background has no pen colour, so its brush
    // colour is at position 2 while the foreground's is at 3. Inserting an item in the middle
    // renumbers those behind it.
    std::vector<TItem> Items; // in ID order
};

// The index 0, 1, 2 means background, foreground, border. BuiltIn and the local defs arrays in
// InitializeDefault and InitializeClass rely on the same order.
const TDefInfo& DefInfo(int d) {
    static const TDefInfo defs[] = {
        {"BackDef", "Background", 1, {itPenStyle, itPenWidth, itBrushColor, itBrushStyle}},
        {"ForeDef", "Foreground", 301, {itPenStyle, itPenWidth, itPenColor, itBrushColor, itBrushStyle}},
        {"BorderDef", "Border", 601, {itPenStyle, itPenWidth, itPenColor, itBrushColor, itBrushStyle, itBorderType}},
    };
    return defs[d];
}

// Indexed by the state number 0 to 3, in the same order as the cases of StateOf and the columns of
// BuiltIn.
const char* const StateNames[] = {"Disabled", "Enabled", "Focused", "Selected"};
const char* const ItemNames[] = {"Pen/Style", "Pen/Width", "Pen/Color", "Brush/Color", "Brush/Style", "BorderType"};

// Built-in values by definition and state: pen style, pen width, pen colour, brush colour, brush style, border.
struct TDefaults {
    int PenStyle, PenWidth;
    TColor PenColor, BrushColor;
    int BrushStyle, Border;
};
// Fields whose item is not in the definition's Items list are never read, such as the pen colour
// of the background row or the border of the foreground row.
const TDefaults BuiltIn[3][4] = {
    {{5, 0, 0, 0x02DCC5B3, 0, 0}, {5, 0, 0, 0x02DCC5B3, 0, 0}, {5, 0, 0, 0x02F7F7F7, 0, 0}, {5, 0, 0, 0x02AF5000, 0, 0}},
    {{0, 1, 0x028E8985, 0x028E8985, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 2, 0, 0, 0, 0}, {0, 1, 0x02F7F7F7, 0, 0, 0}},
    {{0, 2, 0x00808080, 0x028E8985, 1, 1}, {0, 2, 0, 0, 1, 2}, {0, 2, 0, 0, 1, 0}, {0, 2, 0, 0, 1, 0}},
};

std::string Description(int d, int s, TItem item) {
    const std::string state = StateNames[s];
    const std::string layer = DefInfo(d).Layer;
    switch (item) {
    case itPenStyle: return "Pen Style of the " + layer + " for a " + state + " Control.";
    case itPenWidth: return "Pen Width of the " + layer + " for a " + state + " Control.";
    case itPenColor: return "Pen Color of the " + layer + " for a " + state + " Control.";
    case itBrushColor: return "Brush color for the " + layer + " of a " + state + " Control.";
    case itBrushStyle: return "Brush Style of the " + layer + " for a " + state + " Control.";
    case itBorderType: {
        static const char* const texts[] = {"BorderType of disabled control. 0=None,1=Frame,2=Sunken,3=Raised.",
                                            "BorderType of a Enabled control. 0=None,1=Frame,2=Sunken,3=Raised.",
                                            "BorderType of a Focused Control. 0=None,1=Frame,2=Sunken,3=Raised.",
                                            "BorderType of a Selected Control. 0=None,1=Frame,2=Sunken,3=Raised."};
        return texts[s];
    }
    }
    return {};
}

bool IsColorItem(TItem item) { return item == itPenColor || item == itBrushColor; }

int DefaultOf(int d, int s, TItem item) {
    const TDefaults& v = BuiltIn[d][s];
    switch (item) {
    case itPenStyle: return v.PenStyle;
    case itPenWidth: return v.PenWidth;
    case itPenColor: return v.PenColor;
    case itBrushColor: return v.BrushColor;
    case itBrushStyle: return v.BrushStyle;
    case itBorderType: return v.Border;
    }
    return 0;
}

// Maps a state number to its graphic definition; anything other than 0, 1 or 2 gives Selected.
TGraphicDef* StateOf(TDrawDef* def, int s) {
    switch (s) {
    case 0: return def->Disabled();
    case 1: return def->Enabled();
    case 2: return def->Focused();
    default: return def->Selected();
    }
}

// Settings hold plain integers, so a stored value may lie outside the enumeration. It is pulled to
// the nearest end: -3 becomes 0, and anything above last becomes last.
template <class E>
E Clamped(int v, E last) {
    return static_cast<E>(v < 0 ? 0 : v > last ? last : v);
}

// Writes one setting into a graphic definition. Styles and border types are clamped to their
// enumeration, while widths and colours go through unchanged.
void Apply(TGraphicDef* g, TItem item, int value) {
    switch (item) {
    case itPenStyle: g->Pen()->SetStyle(Clamped(value, psInsideFrame)); break;
    case itPenWidth: g->Pen()->SetWidth(value); break;
    case itPenColor: g->Pen()->SetColor(value); break;
    case itBrushColor: g->Brush()->SetColor(value); break;
    case itBrushStyle: g->Brush()->SetStyle(Clamped(value, bsDiagCross)); break;
    case itBorderType: g->SetBorderType(Clamped(value, btGroupBox)); break;
    }
}

// A font takes four consecutive numbers from Base: name, size, style, colour. The proportional
// font therefore uses 901 to 904 and the fixed one 921 to 924.
struct TFontEntry {
    const char* Kind; // "Proportional", "Fixed"
    int Base;
    const char* Name;
    int Style;
};
// InitializeFonts pairs these rows by index with its own fonts array, so proportional has to stay
// first.
const TFontEntry FontEntries[] = {{"Proportional", 901, "Arial", 1}, {"Fixed", 921, "Courier New", 0}};

} // namespace

TTntCUIBaseControl::TTntCUIBaseControl(Rtl::TComponent* owner)
    : TCustomControl(owner), FBackDef(Rtl::New<TDrawDef>()), FBorderDef(Rtl::New<TDrawDef>()),
      FForeDef(Rtl::New<TDrawDef>()), FFixedFont(Rtl::New<TFont>()), FProportionalFont(Rtl::New<TFont>()),
      FCUI(Rtl::New<TTntCUI>(this)), FSettings(TCUISingleTonSettings::Create()) {
    SetTabStop(true);
    // The handlers write into the drawing definitions and fonts, which the initializer list has
    // already created by the time an event can arrive.
    FCUI->OnUpdateCtrl = [this](Rtl::TObject* s, bool r, TColor fg, TColor bg) { DoUpdate(s, r, fg, bg); };
    FCUI->Font()->OnChange = [this](Rtl::TObject* s) { DoFontChange(s); };
    FCUI->OnFontSchemeChanged = [this](Rtl::TObject* s) { DoFontSchemeChanged(s); };
    FCUI->OnEnabledChanged = [this](Rtl::TObject* s, bool v) { DoSecurityEnabledChanged(s, v); };
    FCUI->OnVisibleChanged = [this](Rtl::TObject* s, bool v) { DoSecurityVisibleChanged(s, v); };
    FCUI->OnHideDataChanged = [this](Rtl::TObject* s, bool v) { DoSecurityHideDataChanged(s, v); };
    // The settings object is shared, so each new control takes over the error messages from the
    // one constructed before it.
    FSettings->OnError = [this](Rtl::TObject*, const std::string& message, int) { Trace(message); };
    FCUI->SetColorScheme(csAreaTabSelected);
    FCUI->SetAutoColorScheme(true);
    // Set before InitializeControl, because InitializeFonts asks for the font scheme to decide
    // which font goes into the drawing definitions.
    FCUI->SetFontScheme(fsProportional);
    InitializeControl();
}

TTntCUIBaseControl::~TTntCUIBaseControl() {
    // The CUI object's events point here; it goes first.
    Rtl::FreeAndNil(FCUI);
    Rtl::FreeAndNil(FBackDef);
    Rtl::FreeAndNil(FBorderDef);
    Rtl::FreeAndNil(FForeDef);
    Rtl::FreeAndNil(FFixedFont);
    Rtl::FreeAndNil(FProportionalFont);
    // The last control closes the shared settings; the others must not report into this one.
    if (TCUISingleTonSettings::RefCount() > 1) FSettings->OnError = nullptr;
    FSettings->Release();
}

void TTntCUIBaseControl::InitializeControl() {
    // Defaults are handed over only while the store is closed, that is by the first control or
    // after Reload has closed it. Later controls find it open and just read.
    if (!FSettings->Opened()) PrepareDefaultValues();
    FSettings->SetFileName(SchemeFileName);
    FSettings->Open();
    InitializeSettings();
}

// Passes name, number, default and description of every setting to the store. The returned values
// are dropped; the calls are made for what they leave in the store, and the Initialize methods
// read the values afterwards under the same numbers.
void TTntCUIBaseControl::PrepareDefaultValues() {
    for (int d = 0; d < 3; ++d) {
        const TDefInfo& info = DefInfo(d);
        for (int s = 0; s < 4; ++s)
            for (std::size_t k = 0; k < info.Items.size(); ++k) {
                const TItem item = info.Items[k];
                const std::string name =
                    std::string("Default/") + info.Name + "/" + StateNames[s] + "/" + ItemNames[item];
                // Must stay identical to the formula in InitializeDefault. The brush colour of the
                // enabled foreground, for example, is 301 + 1 * 20 + 3 = 324.
                const int id = info.Base + s * 20 + static_cast<int>(k);
                if (IsColorItem(item))
                    FSettings->GetColorValue(name, id, DefaultOf(d, s, item), Description(d, s, item), 0);
                else
                    FSettings->GetIntegerValue(name, id, DefaultOf(d, s, item), Description(d, s, item), 0);
            }
    }
    for (const TFontEntry& f : FontEntries) {
        const std::string prefix = std::string("Default/Fonts/") + f.Kind + "/";
        const std::string of = std::string(" of an ") + f.Kind + " Control.";
        FSettings->GetStringValue(prefix + "Name", f.Base, f.Name, "Font name" + of, 0);
        FSettings->GetIntegerValue(prefix + "Size", f.Base + 1, 12, "Font size" + of, 0);
        FSettings->GetIntegerValue(prefix + "Style", f.Base + 2, f.Style, "Font Style" + of, 0);
        FSettings->GetColorValue(prefix + "Color", f.Base + 3, 0, "Font Color" + of, 0);
    }
    // Each scheme row gets a block of ten numbers of which three are used: row 2 has 1021, 1022
    // and 1023.
    for (int i = 0; i < ColorSchemeCount; ++i) {
        const TColorSchemeColor& row = cColorScheme[i];
        FSettings->GetColorValue(row.SettingName + "/BackgroundColor", i * 10 + 1001, row.BackgroundColor, ".", 0);
        FSettings->GetColorValue(row.SettingName + "/ForegroundColor", i * 10 + 1002, row.ForegroundColor, ".", 0);
        FSettings->GetColorValue(row.SettingName + "/ActivatedBackgroundColor", i * 10 + 1003,
                                 row.ActivatedBackgroundColor, ".", 0);
    }
}

// The order matters. InitializeFonts copies pen colours that InitializeDefault has just set,
// InitializeClass comes after the defaults so that its values win, and FontChange is last so that
// the listener sees the finished fonts.
void TTntCUIBaseControl::InitializeSettings() {
    InitializeColorScheme();
    InitializeDefault();
    InitializeFonts();
    InitializeClass();
    FontChange();
}

// Overwrites the scheme table in place, so afterwards it holds the configured colours instead of
// those it started with.
void TTntCUIBaseControl::InitializeColorScheme() {
    for (int i = 0; i < ColorSchemeCount; ++i) {
        TColorSchemeColor& row = cColorScheme[i];
        row.BackgroundColor = FSettings->ColorValue("", i * 10 + 1001);
        row.ForegroundColor = FSettings->ColorValue("", i * 10 + 1002);
        row.ActivatedBackgroundColor = FSettings->ColorValue("", i * 10 + 1003);
    }
}

// Reads the general values for all definitions and states. This also replaces colours that
// DoUpdate had written, so a caller that wants the FCUI colours has to apply them again, as
// SetParent does.
void TTntCUIBaseControl::InitializeDefault() {
    TDrawDef* defs[] = {FBackDef, FForeDef, FBorderDef};
    for (int d = 0; d < 3; ++d) {
        const TDefInfo& info = DefInfo(d);
        for (int s = 0; s < 4; ++s)
            for (std::size_t k = 0; k < info.Items.size(); ++k) {
                const TItem item = info.Items[k];
                const int id = info.Base + s * 20 + static_cast<int>(k);
                const int value = IsColorItem(item) ? FSettings->ColorValue("", id) : FSettings->IntegerValue("", id);
                Apply(StateOf(defs[d], s), item, value);
            }
    }
}

void TTntCUIBaseControl::InitializeFonts() {
    TFont* fonts[] = {FProportionalFont, FFixedFont};
    for (int i = 0; i < 2; ++i) {
        const int base = FontEntries[i].Base;
        TFont* f = fonts[i];
        f->SetName(FSettings->StringValue("", base));
        f->SetSize(FSettings->IntegerValue("", base + 1));
        f->SetStyle(IntegerToFontStyles(FSettings->IntegerValue("", base + 2)));
        f->SetColor(FSettings->ColorValue("", base + 3));
    }
    // Any scheme other than fixed or proportional uses the control's own font held by FCUI.
    TFont* chosen = FCUI->FontScheme() == fsFixed ? FFixedFont
                    : FCUI->FontScheme() == fsProportional ? FProportionalFont
                                                            : FCUI->Font();
    for (TDrawDef* def : {FBackDef, FForeDef, FBorderDef})
        for (int s = 0; s < 4; ++s) StateOf(def, s)->Font()->Assign(chosen);
    // The foreground fonts do not keep the colour of the chosen font; text takes the pen colour of
    // its state, so that lines and captions match.
    for (int s = 0; s < 4; ++s) {
        TGraphicDef* g = StateOf(FForeDef, s);
        g->Font()->SetColor(g->Pen()->Color());
    }
}

// Lays settings for the runtime class over the general ones. They are found by name, the class
// name followed by a path such as /ForeDef/Focused/Pen/Width, and a setting that does not exist
// leaves the general value standing.
void TTntCUIBaseControl::InitializeClass() {
    const std::string cls(ClassType().ClassName());
    if (!FSettings->GroupExists(cls)) return;
    TDrawDef* defs[] = {FBackDef, FForeDef, FBorderDef};
    for (int d = 0; d < 3; ++d) {
        const TDefInfo& info = DefInfo(d);
        for (int s = 0; s < 4; ++s)
            for (TItem item : info.Items) {
                const std::string name = cls + "/" + info.Name + "/" + StateNames[s] + "/" + ItemNames[item];
                if (!FSettings->SettingExists(name)) continue;
                const int value =
                    IsColorItem(item) ? FSettings->ColorValue(name, -1) : FSettings->IntegerValue(name, -1);
                Apply(StateOf(defs[d], s), item, value);
            }
    }
}

// The store is closed first so that InitializeControl can hand over the defaults again and reopen
// it.
void TTntCUIBaseControl::Reload() {
    FSettings->Close();
    InitializeControl();
    FCUI->Reload();
    Invalidate();
}

void TTntCUIBaseControl::FontChange() {
    if (OnFontChange) OnFontChange(this);
}

// Picks the look for the current state. The tests run from weakest to strongest and each later
// match replaces the earlier one, so focus beats selection and selection beats enabled. A selected
// control therefore shows Selected even while disabled, and a state missing from FAvailableStates
// is passed over.
const TGraphicDef* TTntCUIBaseControl::StateDef(const TDrawDef* def, bool withFocus) const {
    const TGraphicDef* g = def->Disabled();
    if (FDisableStates.Empty() && FAvailableStates.Contains(tav_enabled)) g = def->Enabled();
    if (FIsSelected && FAvailableStates.Contains(tav_selected)) g = def->Selected();
    if (withFocus && const_cast<TTntCUIBaseControl*>(this)->Focused() && FAvailableStates.Contains(tav_focused))
        g = def->Focused();
    return g;
}

// The two background getters ignore the focus, so gaining it changes text and border but not the
// background.
TBrush* TTntCUIBaseControl::GetBackgroundBrush() const { return StateDef(FBackDef, false)->Brush(); }
TPen* TTntCUIBaseControl::GetBackgroundPen() const { return StateDef(FBackDef, false)->Pen(); }
TFont* TTntCUIBaseControl::GetControlFont() const { return StateDef(FForeDef, true)->Font(); }
TPen* TTntCUIBaseControl::GetForegroundPen() const { return StateDef(FForeDef, true)->Pen(); }
TBrush* TTntCUIBaseControl::GetForegroundBrush() const { return StateDef(FForeDef, true)->Brush(); }
TBrush* TTntCUIBaseControl::GetBorderBrush() const { return StateDef(FBorderDef, true)->Brush(); }
TPen* TTntCUIBaseControl::GetBorderPen() const { return StateDef(FBorderDef, true)->Pen(); }
int TTntCUIBaseControl::GetBorderWidth() const { return GetBorderPen()->Width(); }
TBorderType TTntCUIBaseControl::GetControlBorderType() const { return StateDef(FBorderDef, true)->BorderType(); }

// Shrinks each side by the border width of the current state: with width 2, the edges 0, 0, 100,
// 20 become 2, 2, 98, 18.
TEdges TTntCUIBaseControl::GetRectWithoutBorder(const TEdges& r) const {
    const int w = GetBorderWidth();
    return {r.Left + w, r.Top + w, r.Right - w, r.Bottom - w};
}

void TTntCUIBaseControl::DrawBorder(const TEdges& r) { DrawIntBorder(r, GetControlBorderType()); }

// Draws the sides that the kind calls for: pages and group boxes have no top line, tabs no bottom
// line. DrawBorderLine changes the canvas pen, so the pen is saved here and put back at the end.
void TTntCUIBaseControl::DrawIntBorder(const TEdges& r, TBorderType kind, bool) {
    if (kind == btNone) return;
    const int w = GetBorderWidth();
    TPen saved;
    saved.Assign(&Canvas().Pen());
    // Horizontal sides pass 0 for the second y and vertical sides 0 for the second x, because
    // DrawBorderLine does not read that coordinate for them.
    if (kind != btPage && kind != btGroupBox) DrawBorderLine(r.Left, r.Top, r.Right, 0, kind, w, bsTop);
    DrawBorderLine(r.Left, r.Top, 0, r.Bottom, kind, w, bsLeft);
    if (kind != btTab) DrawBorderLine(r.Left, r.Bottom, r.Right, 0, kind, w, bsBottom);
    DrawBorderLine(r.Right, r.Top, 0, r.Bottom, kind, w, bsRight);
    Canvas().Pen().Assign(&saved);
}

// Draws one side as a stack of one-pixel lines moving inwards. Each pass is one pixel shorter at
// both ends, which gives mitred corners where two sides meet.
void TTntCUIBaseControl::DrawBorderLine(int x1, int y1, int x2, int y2, TBorderType kind, int width,
                                        TBorderSide side) {
    TCanvas& c = Canvas();
    const bool leadingSide = side == bsLeft || side == bsTop;
    // Black on the left and top with white opposite looks sunken, and the reverse looks raised.
    // Kinds in neither test, such as btGroupBox, keep the colour already on the canvas pen.
    if (kind == btSunken)
        c.Pen().SetColor(leadingSide ? clBlack : clWhite);
    else if (kind == btRaised || kind == btTab || kind == btPage)
        c.Pen().SetColor(leadingSide ? clWhite : clBlack);
    c.Pen().SetWidth(1);
    c.Pen().SetStyle(psSolid);
    for (int i = 0; i < width; ++i) {
        switch (side) {
        case bsLeft:
            c.MoveTo(x1 + i, y1 + i);
            c.LineTo(x1 + i, y2 - i);
            break;
        case bsRight:
            // Right and bottom edges are exclusive, hence the extra -1: with the right edge at 100
            // and width 2, the columns drawn are 99 and 98.
            c.MoveTo(x1 - i - 1, y1 + i);
            c.LineTo(x1 - i - 1, y2 - i);
            break;
        case bsTop:
            c.MoveTo(x1 + i, y1 + i);
            c.LineTo(x2 - i, y1 + i);
            break;
        case bsBottom:
            c.MoveTo(x1 + i, y1 - i - 1);
            c.LineTo(x2 - i, y1 - i - 1);
            break;
        }
    }
}

// The rectangle is a copy, so changes made to it while drawing do not reach the caller; the height
// is kept in FLastTextHeight as well as returned.
int TTntCUIBaseControl::WriteText(const std::string& text, TEdges r, unsigned flags) {
    // Captions are drawn as Unicode text with a transparent background.
    FLastTextHeight = Canvas().DrawText(text, r, flags);
    return FLastTextHeight;
}

void TTntCUIBaseControl::SetIsSelected(bool value) {
    if (FIsSelected == value) return;
    FIsSelected = value;
    FCUI->Reload();
}

void TTntCUIBaseControl::SetAlignment(TAlignment value) {
    FAlignment = value;
    Invalidate();
}

void TTntCUIBaseControl::SetLayout(TTextLayout value) {
    if (FLayout == value) return;
    FLayout = value;
    Invalidate();
}

void TTntCUIBaseControl::SetWordWrap(bool value) {
    if (FWordWrap == value) return;
    FWordWrap = value;
    Invalidate();
}

void TTntCUIBaseControl::SetTransparent(bool value) {
    FTransparent = value;
    SetPaintTransparent(value);
}

// Turns each '|' into a line break, except one in the last position, which stays as text: "A|B|"
// becomes A, a break, then "B|". Writing the bound as i + 1 < size keeps an empty string from
// wrapping the unsigned count.
void TTntCUIBaseControl::SetCaption(const std::string& value) {
    std::string text = value;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '|') text[i] = '\r';
    // Compared after the conversion, because Caption() holds the converted form; otherwise setting
    // the same '|' text again would always count as a change.
    if (text == Caption()) return;
    TCustomControl::SetCaption(text);
    Invalidate();
}

void TTntCUIBaseControl::SetName(const std::string& name) {
    // The caption follows the name only while the two are equal and nothing is being loaded. This
    // has to be decided before the inherited call, which changes Name().
    const bool follow = Caption() == Name() && !IsLoading() &&
                        !(Owner() && dynamic_cast<TControl*>(Owner()) && Owner()->IsLoading());
    TCustomControl::SetName(name);
    if (follow) SetCaption(name);
}

void TTntCUIBaseControl::Loaded() {
    TCustomControl::Loaded();
    FClientArea = ClientEdges();
    // The font scheme may have been set since the constructor ran, so the choice of font is made
    // again.
    InitializeFonts();
}

void TTntCUIBaseControl::Resized() {
    TCustomControl::Resized();
    FClientArea = ClientEdges();
}

void TTntCUIBaseControl::UpdateColors() { DoUpdate(FCUI, true, FCUI->ColorForeground(), FCUI->ColorBackground()); }

// A control is enabled only when no reason to disable it remains. If both the property and a popup
// disabled it, EnableByPopup removes dsModal but dsProperty still keeps it disabled. ApplyVisible
// works the same way with its own set.
void TTntCUIBaseControl::ApplyEnabled() { TCustomControl::SetEnabled(FDisableStates.Empty()); }

void TTntCUIBaseControl::ApplyVisible() { TCustomControl::SetVisible(FInvisibleStates.Empty()); }

void TTntCUIBaseControl::SetEnabled(bool value) {
    if (value == FOwnEnabled) return;
    FOwnEnabled = value;
    FCUI->Reload();
    if (value)
        FDisableStates.Exclude(dsProperty);
    else
        FDisableStates.Include(dsProperty);
    ApplyEnabled();
    UpdateColors();
}

void TTntCUIBaseControl::DoSecurityEnabledChanged(Rtl::TObject*, bool enabled) {
    if (enabled)
        FDisableStates.Exclude(dsSecurity);
    else
        FDisableStates.Include(dsSecurity);
    bool actionEnabled = true;
    // A linked action is consulted only once security no longer blocks the control. SetEnabled
    // returns early when the value is unchanged, so the two calls below are still needed to apply
    // the altered security reason.
    if (!FDisableStates.Contains(dsSecurity) && LinkedActionEnabled(actionEnabled)) SetEnabled(actionEnabled);
    ApplyEnabled();
    UpdateColors();
}

void TTntCUIBaseControl::DisableByPopup() {
    FDisableStates.Include(dsModal);
    ApplyEnabled();
    UpdateColors();
}

void TTntCUIBaseControl::EnableByPopup() {
    FDisableStates.Exclude(dsModal);
    ApplyEnabled();
    UpdateColors();
}

void TTntCUIBaseControl::SetVisible(bool value) {
    FOwnVisible = value;
    if (value)
        FInvisibleStates.Exclude(isProperty);
    else
        FInvisibleStates.Include(isProperty);
    ApplyVisible();
}

void TTntCUIBaseControl::DoSecurityVisibleChanged(Rtl::TObject*, bool visible) {
    if (visible)
        FInvisibleStates.Exclude(isSecurity);
    else
        FInvisibleStates.Include(isSecurity);
    ApplyVisible();
}

void TTntCUIBaseControl::SetParent(TWinControl* parent) {
    TCustomControl::SetParent(parent);
    // Being detached from a parent needs nothing beyond the inherited work.
    if (!parent) return;
    // The argument only counts for a control without a parent; here the colour is read from the
    // new parent.
    ParentColorChanged(clNone);
    InitializeSettings();
    if (OnParentSet) OnParentSet(this);
    // Has to follow InitializeSettings, which has just put the configured colours over those of
    // the scheme.
    UpdateColors();
}

// With automatic schemes on, derives the colour scheme from the parent's background. A parent
// without a readable Color property leaves everything as it was.
void TTntCUIBaseControl::ParentColorChanged(TColor carried) {
    if (!FCUI->AutoColorScheme()) return;
    TColor color = carried;
    if (Parent()) {
        const Rtl::TPropInfo* prop = Rtl::GetPropInfo(Parent(), "Color");
        if (!prop || !prop->Getter) return;
        color = static_cast<TColor>(Rtl::GetOrdProp(Parent(), prop));
    }
    FParentBackgroundColor = color;
    const TColorScheme scheme = ColorsToScheme(color, clDefault);
    // A colour that matches no known scheme yields csCustom, and then the current scheme is kept.
    if (scheme != csCustom) FCUI->SetColorScheme(scheme);
}

// Carries the scheme colours into the drawing definitions. The focused and selected backgrounds
// and the disabled foreground are left out, so those states keep their configured colours and
// remain distinguishable.
void TTntCUIBaseControl::DoUpdate(Rtl::TObject*, bool, TColor foreground, TColor background) {
    SetColor(background);
    FBackDef->Enabled()->Brush()->SetColor(background);
    FBackDef->Disabled()->Brush()->SetColor(background);
    for (TGraphicDef* g : {FForeDef->Enabled(), FForeDef->Selected(), FForeDef->Focused()}) {
        g->Font()->SetColor(foreground);
        g->Pen()->SetColor(foreground);
    }
    Invalidate();
}

void TTntCUIBaseControl::DoFontChange(Rtl::TObject*) {
    // The scheme must be custom before InitializeFonts runs, or that method would pick one of the
    // two configured fonts instead of the one just changed.
    FCUI->SetFontScheme(fsCustom);
    FCUI->SetColorForeground(FCUI->Font()->Color());
    InitializeFonts();
    Invalidate();
    FontChange();
}

void TTntCUIBaseControl::DoFontSchemeChanged(Rtl::TObject*) {
    InitializeFonts();
    Invalidate();
    // Null for any other scheme: the own font is then itself the source and must not be
    // overwritten.
    TFont* source = FCUI->FontScheme() == fsFixed ? FFixedFont
                    : FCUI->FontScheme() == fsProportional ? FProportionalFont
                                                            : nullptr;
    if (source) {
        // Copied quietly: the own font's change event would make the scheme custom.
        auto handler = std::move(FCUI->Font()->OnChange);
        FCUI->Font()->OnChange = nullptr;
        FCUI->Font()->Assign(source);
        FCUI->Font()->OnChange = std::move(handler);
    }
    FontChange();
}

void TTntCUIBaseControl::Paint() { PaintControl(); }

// The steps in this class draw nothing visible; they load the canvas and work out the text
// position. Each step replaces pen or brush settings of the one before, so anything drawn with a
// step's tools has to be drawn before the next step starts.
void TTntCUIBaseControl::PaintControl() {
    PaintBackground();
    PaintIcon();
    PaintBorder();
    PaintText();
    if (Focused() && FAvailableStates.Contains(tav_focused)) PaintFocus();
}

void TTntCUIBaseControl::PaintBackground() {
    Canvas().Brush().Assign(GetBackgroundBrush());
    Canvas().Pen().Assign(GetBackgroundPen());
}

void TTntCUIBaseControl::PaintIcon() {
    Canvas().Brush().SetStyle(bsClear);
    Canvas().Pen().SetStyle(psSolid);
}

void TTntCUIBaseControl::PaintBorder() {
    Canvas().Brush().Assign(GetBackgroundBrush());
    Canvas().Pen().Assign(GetBorderPen());
}

void TTntCUIBaseControl::PaintFocus() {
    Canvas().Pen().Assign(GetBorderPen());
    Canvas().Brush().Assign(GetBackgroundBrush());
}

void TTntCUIBaseControl::PaintText() {
    // The platform's own border width of a windowed control; the styled controls keep it 0.
    constexpr int platformBorderWidth = 0;
    Canvas().Brush().SetStyle(bsClear);
    Canvas().Pen().SetStyle(psClear);
    // Assigned before the text is measured below, since the height depends on the font.
    Canvas().Font().Assign(GetControlFont());
    FTextRect = GetRectWithoutBorder(FClientArea);
    unsigned flags = FAlignment == taLeftJustify ? DT_LEFT : FAlignment == taRightJustify ? DT_RIGHT : DT_CENTER;
    // DrawText honours DT_VCENTER and DT_BOTTOM only together with DT_SINGLELINE. Wrapped text is
    // therefore measured first and its top edge computed by hand.
    if (FWordWrap) {
        flags |= DT_WORDBREAK;
        // Measured on a copy, because DT_CALCRECT changes the rectangle it is given.
        TEdges measure = FTextRect;
        const int h = Canvas().DrawText(Caption(), measure, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        const int height = Height();
        // With a control height of 100 and a text height of 40, centred text starts at 30 and
        // bottom text at 60. Text taller than the control gets a negative top: a height of 120
        // centred starts at -10, cut off equally at both ends.
        const int top = FLayout == tlTop      ? platformBorderWidth
                        : FLayout == tlCenter ? (height - h) / 2
                                              : height - h - platformBorderWidth;
        FTextRect.Top = top;
    } else {
        flags |= DT_SINGLELINE | (FLayout == tlTop ? DT_TOP : FLayout == tlCenter ? DT_VCENTER : DT_BOTTOM);
    }
    FTextFormat = flags;
}

void TTntCUIBaseControl::DoEnter() {
    FCUI->Reload();
    Trace("The control <" + Name() + "> has now the focus.");
}

// StateDef depends on the focus, so losing it calls for a repaint.
void TTntCUIBaseControl::DoFocusLost() { Invalidate(); }

// Runs the width and then the height from 10 down to -10, through zero and negative sizes, to
// exercise the resize code, restoring each before going on. Both arguments are ignored, and the
// result is true as soon as the calls have returned.
bool TTntCUIBaseControl::SelfTestSucceeded(const std::string&, const std::string&) {
    const int width = Width();
    for (int v = 10; v >= -10; --v) SetWidth(v);
    SetWidth(width);
    const int height = Height();
    for (int v = 10; v >= -10; --v) SetHeight(v);
    SetHeight(height);
    return true;
}

std::string TTntCUIBaseControl::GetControlVersion() const {
    return VersionText("CUIBaseClass", "1.37", "Aug 18 2004 06:44:04");
}

} // namespace CUIControls
