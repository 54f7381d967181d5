/*
 * Cuts the lamp images out of one strip when the control is made and paints the one that belongs
 * to the current state. The setters store a changed value and invalidate, so drawing happens in
 * Paint alone. Without the strip the image list stays empty and just the border can appear.
 */
#include "service/packs/cxcontrols/CxLED.h"

#include "service/packs/cxcontrols/CXResources.h"

#include <QWidget>

namespace CXControls {

TCxLED::TCxLED(Rtl::TComponent* owner) : TGraphicControl(owner) {
    const QImage strip = LoadPackageBitmap("CXLEDS");
    if (!strip.isNull()) {
        for (int i = 0; i < 8; ++i) {
            auto cell = std::make_unique<UiKit::TBitmap>();
            cell->SetSize(ImageSize, ImageSize);
            for (int y = 0; y < ImageSize; ++y)
                for (int x = 0; x < ImageSize; ++x) {
                    const QRgb p = strip.pixel(i * ImageSize + x, y);
                    // TColor keeps red in the lowest byte, the reverse of QRgb: pure red becomes
                    // 0x0000FF.
                    cell->SetPixel(x, y, UiKit::TColor(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16)));
                }
            FImages.push_back(std::move(cell));
        }
    }
    SetBounds(0, 0, Size, Size);
    Widget()->setFixedSize(Size, Size);
}

const Rtl::TPropertyTable& TCxLED::PublishedProperties() {
    static const Rtl::TPropertyTable table = [] {
        using E = TCxLED;
        Rtl::TPropertyTableBuilder<E> b;
        b.Property("Border", &E::Border, &E::SetBorder)
            .Default(1)
            .Property("Enabled", [](E& c) { return c.Enabled(); }, [](E& c, bool v) { c.SetEnabled(v); })
            .Default(1)
            .Property("LedState", &E::LedState, &E::SetLedState)
            .Default(lsGray)
            .Property("Transparent", &E::Transparent, &E::SetTransparent)
            .Default(0);
        return b.Build();
    }();
    return table;
}

void TCxLED::SetLedState(TLedState value) {
    if (value == FLedState) return;
    FLedState = value;
    Invalidate();
}

void TCxLED::SetTransparent(bool value) {
    if (value == FTransparent) return;
    FTransparent = value;
    Invalidate();
}

void TCxLED::SetBorder(bool value) {
    if (value == FBorder) return;
    FBorder = value;
    Invalidate();
}

void TCxLED::Paint() {
    UiKit::TCanvas& c = Canvas();
    if (FBorder) {
        c.Pen().SetColor(UiKit::TColor(0x808080));
        c.MoveTo(0, 25);
        c.LineTo(0, 0);
        c.LineTo(25, 0);
        c.Pen().SetColor(UiKit::TColor(0xFFFFFF));
        c.LineTo(25, 25);
        c.LineTo(0, 25);
    }
    const auto index = static_cast<std::size_t>(FLedState);
    // The state is the index into the images, so TLedState must keep the order of the strip.
    if (index >= FImages.size()) return;
    UiKit::TBitmap image;
    // Works on a copy, since the greying below would otherwise spoil the stored image for good.
    image.Assign(FImages[index].get());
    // The top left pixel gives the mask colour. It is read before greying, which passes it over so
    // that the mask still matches.
    const UiKit::TColor key = image.Pixel(0, 0);
    if (!Enabled()) {
        // Greyed: every colour but the mask's becomes its grey.
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const UiKit::TColor p = image.Pixel(x, y);
                if (p == key) continue;
                // The weights add up to 100, so white stays 255, while pure red gives 255 * 30 /
                // 100 = 76, or 0x4C4C4C.
                const int g = ((p & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + ((p >> 16) & 0xFF) * 11) / 100;
                image.SetPixel(x, y, UiKit::TColor(g | (g << 8) | (g << 16)));
            }
    }
    if (!FTransparent) {
        c.Brush().SetColor(UiKit::clBlack);
        c.FillRect({1, 1, 1 + ImageSize, 1 + ImageSize});
    }
    c.DrawTransparent(1, 1, image);
}

} // namespace CXControls
