#pragma once
// The CUI object every styled control owns and publishes as CUI: colour scheme, background and foreground
// colours, font choice and the security data that disables, hides or hides the data of a control per user level.

#include "service/packs/cuicontrols/CUIColorScheme.h"

#include <functional>

namespace UiKit {
class TControl;
}

namespace CUIControls {

// One access level per user level, published Level1 ... Level8, Service, JQN.
class TSecurityData : public Rtl::TPersistent {
    TN_CLASS(TSecurityData, Rtl::TPersistent)
public:
    static const Rtl::TPropertyTable& PublishedProperties();
    void Assign(Rtl::TPersistent* source) override;
    TAccessLevels Level(TUserLevels level) const { return FLevels[level]; }
    void SetLevel(TUserLevels level, TAccessLevels value) { FLevels[level] = value; }

private:
    std::array<TAccessLevels, seJQN + 1> FLevels{};
};

using TUpdateCtrlEvent =
    std::function<void(Rtl::TObject* sender, bool repainting, TColor foregroundColor, TColor backgroundColor)>;
using TCUINotifyEvent = std::function<void(Rtl::TObject* sender)>;
using TEnabledChangedEvent = std::function<void(Rtl::TObject* sender, bool enabled)>;
using TVisibleChangedEvent = std::function<void(Rtl::TObject* sender, bool visible)>;
using THideDataChangedEvent = std::function<void(Rtl::TObject* sender, bool visible)>;
using TSecurityLoadEvent = std::function<void(Rtl::TObject* sender, const std::string& securityId, TUserLevels level)>;

// A control that publishes "OnSecurityLoad" keeps its handler here.
class TSecurityLoadHolder {
public:
    virtual ~TSecurityLoadHolder() = default;
    TSecurityLoadEvent OnSecurityLoad;
};

class TTntCUI : public Rtl::TPersistent {
    TN_CLASS(TTntCUI, Rtl::TPersistent)
public:
    explicit TTntCUI(UiKit::TControl* ownerControl = nullptr);
    ~TTntCUI() override;
    static const Rtl::TPropertyTable& PublishedProperties();
    // Copies the nine stored values through their setters (not the events, not the owner).
    void Assign(Rtl::TPersistent* source) override;

    UiKit::TControl* OwnerControl() const { return FOwnerControl; }
    bool AutoColorScheme() const { return FAutoColorScheme; }
    void SetAutoColorScheme(bool value);
    TColor ColorBackground() const { return FColorBackground; }
    void SetColorBackground(TColor value);
    TColor ColorForeground() const { return FColorForeground; }
    void SetColorForeground(TColor value);
    TColorScheme ColorScheme() const { return FColorScheme; }
    void SetColorScheme(TColorScheme value);
    UiKit::TFont* GetCustomFont() const { return FFont; }
    UiKit::TFont* Font() const { return FFont; }
    void SetCustomFont(UiKit::TFont* font);
    TFontScheme FontScheme() const { return FFontScheme; }
    void SetFontScheme(TFontScheme value);
    TSecurityData* SecurityData() const { return FSecurityData; }
    void SetSecurityData(TSecurityData* value);
    const std::string& SecurityID() const { return FSecurityID; }
    void SetSecurityID(const std::string& value) { FSecurityID = value; }
    bool SecurityEnabled() const { return FSecurityEnabled; }
    void SetSecurityEnabled(bool value) { FSecurityEnabled = value; }

    // The current scheme's colours again, after the scheme table changed.
    void Reload();
    // Takes the scheme of the parent's background when AutoColorScheme is on.
    void AdjustColor();
    void ChangeSecurity(TUserLevels level);
    // Sets a published property of any object from a text: "true", "false", decimal digits or a colour name for
    // ordinals, the text itself for strings. False when nothing was set.
    static bool SetProperty(Rtl::TObject* component, std::string_view propertyName, const std::string& text);
    // True for the empty text and a text of the digits 0 to 9 only.
    static bool IsNumeric(std::string_view text);
    static bool SelfTestSucceed(const std::string&, const std::string&) { return true; }
    static std::string GetControlVersion();

    TUpdateCtrlEvent OnUpdateCtrl;
    TCUINotifyEvent OnFontSchemeChanged;
    TEnabledChangedEvent OnEnabledChanged;
    TVisibleChangedEvent OnVisibleChanged;
    THideDataChangedEvent OnHideDataChanged;

private:
    void UpdateCtrl();
    UiKit::TControl* FOwnerControl;
    bool FAutoColorScheme = false;
    TColor FColorBackground = -1;
    TColor FColorForeground = -1;
    TColorScheme FColorScheme = csCustom;
    UiKit::TFont* FFont;
    TFontScheme FFontScheme = fsFixed;
    TSecurityData* FSecurityData;
    std::string FSecurityID;
    bool FSecurityEnabled = false;
};

// The settings a styled control's CUI object starts with: the scheme, AutoColorScheme on, the proportional font
// scheme and Arial 12 bold in the scheme's foreground colour.
void InitControlCUI(TTntCUI* cui, TColorScheme scheme);
// The brush colour of the control's parent (its published Color); clBtnFace without a parent or colour.
TColor ParentBrushColor(UiKit::TControl* control);

} // namespace CUIControls
