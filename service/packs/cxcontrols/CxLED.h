#pragma once
// Unit CxLED: a lamp of fixed size (26 x 26) that shows one of eight coloured lamp images of the package, over
// black or without background, greyed while disabled, with or without its sunken border.

#include "platform/ui/uikit/Canvas.h"

#include <memory>
#include <vector>

namespace CXControls {

enum TLedState { lsGray, lsRed, lsYellow, lsLime, lsGreen, lsBlue, lsCyan, lsWhite };
TN_ENUM_TYPEINFO(TLedState, "TLedState", {"lsGray", "lsRed", "lsYellow", "lsLime", "lsGreen", "lsBlue", "lsCyan", "lsWhite"})

class TCxLED : public UiKit::TGraphicControl {
    TN_CLASS(TCxLED, UiKit::TGraphicControl)
public:
    static constexpr int Size = 26;
    static constexpr int ImageSize = 24;
    explicit TCxLED(Rtl::TComponent* owner = nullptr);
    // "Border", "Enabled", "LedState", "Transparent".
    static const Rtl::TPropertyTable& PublishedProperties();
    TLedState LedState() const { return FLedState; }
    void SetLedState(TLedState value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool Border() const { return FBorder; }
    void SetBorder(bool value);
    // The images of the states, cut from the package's "CXLEDS" in state order (empty when it is missing).
    int ImageCount() const { return static_cast<int>(FImages.size()); }

protected:
    void Paint() override;
    void EnabledChanged() override { Invalidate(); }

private:
    std::vector<std::unique_ptr<UiKit::TBitmap>> FImages;
    TLedState FLedState = lsGray;
    bool FTransparent = false;
    bool FBorder = true;
};

} // namespace CXControls
