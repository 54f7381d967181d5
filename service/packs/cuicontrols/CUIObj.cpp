/*
 * Holds a control's look and access settings and reports changes to the control through callbacks.
 * Scheme and colours are kept together from both sides: setting a scheme looks up its two colours,
 * setting a colour works out the matching scheme, and both end in UpdateCtrl, which raises
 * OnUpdateCtrl. AdjustColor feeds the same path from the parent's colour. ChangeSecurity turns the
 * access level stored for a user level into enabled, visible and hide-data events. The property
 * tables expose these values by name, and SetProperty writes such properties from text.
 */
#include "service/packs/cuicontrols/CUIObj.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/uikit/Controls.h"

namespace CUIControls {

const Rtl::TPropertyTable& TSecurityData::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        // The position of a name is its TUserLevels value, so the list must keep the order of that
        // enumeration and have one entry for each value up to seJQN.
        static const char* const names[] = {"Level1", "Level2", "Level3", "Level4", "Level5",
                                            "Level6", "Level7", "Level8", "Service", "JQN"};
        Rtl::TPropertyTableBuilder<TSecurityData> b;
        for (int i = 0; i <= seJQN; ++i) {
            const auto level = static_cast<TUserLevels>(i);
            // Each accessor captures its own level by value, since the loop variable moves on.
            b.Property(
                 names[i], [level](TSecurityData& d) { return d.Level(level); },
                 [level](TSecurityData& d, TAccessLevels v) { d.SetLevel(level, v); })
                .Default(alFull);
        }
        return b.Build();
    }();
    return table;
}

void TSecurityData::Assign(Rtl::TPersistent* source) {
    if (auto* s = dynamic_cast<TSecurityData*>(source)) {
        FLevels = s->FLevels;
        return;
    }
    Rtl::TPersistent::Assign(source);
}

TTntCUI::TTntCUI(UiKit::TControl* ownerControl)
    : FOwnerControl(ownerControl), FFont(Rtl::New<UiKit::TFont>()), FSecurityData(Rtl::New<TSecurityData>()) {}

TTntCUI::~TTntCUI() {
    // The font and the security data belong to this object; the owner control does not and is left
    // alone.
    Rtl::FreeAndNil(FFont);
    Rtl::FreeAndNil(FSecurityData);
}

const Rtl::TPropertyTable& TTntCUI::PublishedProperties() {
    using Rtl::NamedTypeInfo;
    // Built on the first call and shared by all instances. The events are entered with name and
    // type only, without accessors.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TTntCUI>()
            .Property("AutoColorScheme", &TTntCUI::AutoColorScheme, &TTntCUI::SetAutoColorScheme)
            .Property("ColorBackground", UiKit::ColorTypeInfo(), &TTntCUI::ColorBackground,
                      &TTntCUI::SetColorBackground)
            .Property("ColorForeground", UiKit::ColorTypeInfo(), &TTntCUI::ColorForeground,
                      &TTntCUI::SetColorForeground)
            .Property("ColorScheme", &TTntCUI::ColorScheme, &TTntCUI::SetColorScheme)
            .Property("Font", &TTntCUI::Font, &TTntCUI::SetCustomFont)
            .Property("FontScheme", &TTntCUI::FontScheme, &TTntCUI::SetFontScheme)
            .Property("SecurityData", &TTntCUI::SecurityData, &TTntCUI::SetSecurityData)
            .Property("SecurityID", [](TTntCUI& c) { return c.SecurityID(); },
                      [](TTntCUI& c, const std::string& v) { c.SetSecurityID(v); })
            .Property("SecurityEnabled", &TTntCUI::SecurityEnabled, &TTntCUI::SetSecurityEnabled)
            .Default(0)
            .Declared("OnUpdateCtrl", NamedTypeInfo(Rtl::tkMethod, "TUpdateCtrlEvent"))
            .Declared("OnFontSchemeChanged", NamedTypeInfo(Rtl::tkMethod, "TNotifyEvent"))
            .Declared("OnEnabledChanged", NamedTypeInfo(Rtl::tkMethod, "TEnabledChangedEvent"))
            .Declared("OnVisibleChanged", NamedTypeInfo(Rtl::tkMethod, "TVisibleChangedEvent"))
            .Declared("OnHideDataChanged", NamedTypeInfo(Rtl::tkMethod, "THideDataChangedEvent"))
            .Build();
    return table;
}

void TTntCUI::Assign(Rtl::TPersistent* source) {
    auto* s = dynamic_cast<TTntCUI*>(source);
    if (!s) return Rtl::TPersistent::Assign(source);
    SetAutoColorScheme(s->FAutoColorScheme);
    SetColorBackground(s->FColorBackground);
    SetColorForeground(s->FColorForeground);
    // Set after the colours, because each colour setter works out a scheme from one new and
    // possibly one old colour.
    SetColorScheme(s->FColorScheme);
    // Follows the scheme, so the foreground ends up as the source font's colour.
    SetCustomFont(s->FFont);
    SetFontScheme(s->FFontScheme);
    SetSecurityData(s->FSecurityData);
    SetSecurityID(s->FSecurityID);
    SetSecurityEnabled(s->FSecurityEnabled);
}

void TTntCUI::UpdateCtrl() {
    if (OnUpdateCtrl) OnUpdateCtrl(this, true, FColorForeground, FColorBackground);
}

void TTntCUI::SetAutoColorScheme(bool value) {
    FAutoColorScheme = value;
    AdjustColor();
}

void TTntCUI::SetColorBackground(TColor value) {
    if (value != FColorBackground) {
        FColorBackground = value;
        // A changed colour notifies twice, once inside SetColorScheme and once below; an unchanged
        // one notifies once. If the scheme changes, its lookup may also rewrite both colour
        // fields.
        SetColorScheme(ColorsToScheme(value, FColorForeground));
    }
    UpdateCtrl();
}

void TTntCUI::SetColorForeground(TColor value) {
    if (value != FColorForeground) {
        FColorForeground = value;
        FFont->SetColor(value);
        SetColorScheme(ColorsToScheme(FColorBackground, value));
    }
    UpdateCtrl();
}

void TTntCUI::SetColorScheme(TColorScheme value) {
    if (value != FColorScheme) {
        FColorScheme = value;
        // Fills both colour fields but leaves the font's colour alone, unlike SetColorForeground.
        SchemeToColors(value, FColorBackground, FColorForeground);
    }
    UpdateCtrl();
}

void TTntCUI::Reload() {
    // Looks the colours up directly, since SetColorScheme skips the lookup when the scheme value
    // is the same.
    SchemeToColors(FColorScheme, FColorBackground, FColorForeground);
    UpdateCtrl();
}

void TTntCUI::AdjustColor() {
    if (!FOwnerControl || !FOwnerControl->Parent() || !FAutoColorScheme) return;
    // The parent's brush colour is its published Color; a parent without one gives nothing to match.
    auto* parent = FOwnerControl->Parent();
    const Rtl::TPropInfo* color = Rtl::GetPropInfo(parent, "Color");
    if (!color || !color->Getter) return;
    // Only the background is known here, so clDefault is passed as the foreground.
    const auto scheme = ColorsToScheme(static_cast<TColor>(Rtl::GetOrdProp(parent, color)), UiKit::clDefault);
    // csCustom means that no scheme matches, and the current one then stays.
    if (scheme != csCustom) SetColorScheme(scheme);
}

void TTntCUI::SetFontScheme(TFontScheme value) {
    FFontScheme = value;
    if (OnFontSchemeChanged) OnFontSchemeChanged(this);
}

void TTntCUI::SetCustomFont(UiKit::TFont* font) {
    if (!font) return;
    FFont->Assign(font);
    // Written to the field directly, so the scheme is kept and OnUpdateCtrl is not raised.
    FColorForeground = font->Color();
}

void TTntCUI::SetSecurityData(TSecurityData* value) {
    if (value) FSecurityData->Assign(value);
}

void TTntCUI::ChangeSecurity(TUserLevels level) {
    // With security off no event is raised, and switching it on takes effect only at the next
    // call.
    if (!FSecurityEnabled) return;
    const TAccessLevels a = FSecurityData->Level(level);
    // Each event tests one level only: alDisabled gives enabled false, visible true, hide false,
    // while alInvisible gives enabled true, visible false, hide false.
    if (OnEnabledChanged) OnEnabledChanged(this, a != alDisabled);
    if (OnVisibleChanged) OnVisibleChanged(this, a != alInvisible);
    // True means the data is to be hidden.
    if (OnHideDataChanged) OnHideDataChanged(this, a == alHideData);
    // Only an owner that publishes the event is asked; the CUI controls publish none, and for them the call
    // is skipped instead of failing on the missing property.
    if (!FOwnerControl || !Rtl::GetPropInfo(FOwnerControl, "OnSecurityLoad")) return;
    // The holder is a separate base class of the control, so it is reached by a cast across the
    // hierarchy.
    if (auto* holder = dynamic_cast<TSecurityLoadHolder*>(FOwnerControl); holder && holder->OnSecurityLoad)
        holder->OnSecurityLoad(FOwnerControl, FSecurityID, level);
}

bool TTntCUI::IsNumeric(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool TTntCUI::SetProperty(Rtl::TObject* component, std::string_view propertyName, const std::string& text) {
    if (!component) return false;
    const Rtl::TPropInfo* prop = Rtl::GetPropInfo(component, propertyName);
    if (!prop || !prop->PropType) return false;
    // An exception thrown while the value is written is reported as false, like any other failure.
    try {
        switch (prop->PropType->Kind) {
        case Rtl::tkInteger:
        case Rtl::tkEnumeration: {
            // Needed before IsNumeric, which accepts the empty text.
            if (text.empty()) return false;
            const std::string lower = Rtl::LowerCase(text);
            std::int64_t value = 0;
            if (lower == "false")
                value = 0;
            else if (lower == "true")
                value = 1;
            else if (IsNumeric(lower)) {
                // Digits alone do not guarantee a value: a number too large for 64 bits ends here
                // and leaves the property unchanged.
                if (!Rtl::TryStrToInt64(lower, value)) return false;
            } else {
                // Neither a truth value nor a number: a colour name, else the property stays as it is.
                TColor color = 0;
                if (!UiKit::IdentToColor(lower, color)) return false;
                value = color;
            }
            Rtl::SetOrdProp(component, prop, value);
            return true;
        }
        case Rtl::tkLString:
            // Unlike the ordinals, a string property accepts the empty text.
            Rtl::SetStrProp(component, prop, text);
            return true;
        default:
            return false;
        }
    } catch (const std::exception&) {
        return false;
    }
}

void InitControlCUI(TTntCUI* cui, TColorScheme scheme) {
    cui->SetColorScheme(scheme);
    // Turning this on runs AdjustColor at once, which can replace the scheme if a parent is
    // already set. The font colour is therefore read afterwards.
    cui->SetAutoColorScheme(true);
    cui->SetFontScheme(fsProportional);
    UiKit::TFont font;
    font.SetName("Arial");
    font.SetSize(12);
    font.SetStyle({UiKit::fsBold});
    font.SetColor(cui->ColorForeground());
    // The font is completed in a local object and handed over in one Assign, rather than changed
    // attribute by attribute.
    cui->Font()->Assign(&font);
}

TColor ParentBrushColor(UiKit::TControl* control) {
    UiKit::TWinControl* parent = control->Parent();
    if (!parent) return UiKit::clBtnFace;
    // The same lookup by name as in AdjustColor, but here a missing colour yields a fallback
    // instead of no action.
    const Rtl::TPropInfo* color = Rtl::GetPropInfo(parent, "Color");
    if (!color || !color->Getter) return UiKit::clBtnFace;
    return static_cast<TColor>(Rtl::GetOrdProp(parent, color));
}

std::string TTntCUI::GetControlVersion() { return VersionText("CUIObj", "1.8", "Mar 17 2003 14:25:32"); }

} // namespace CUIControls
