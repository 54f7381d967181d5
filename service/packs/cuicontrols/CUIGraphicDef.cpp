/*
 * Holds drawing settings that are copied by value. A TGraphicDef owns a brush, a font and a pen,
 * and a TDrawDef owns four TGraphicDef, one for each state. The parts are made in the constructor
 * and stay the same objects until the destructor; writing a property or calling Assign only copies
 * into them, so a pointer from a getter stays good as long as its owner lives. LoadPackageBitmap
 * stands apart and turns an embedded image into a bitmap.
 */
#include "service/packs/cuicontrols/CUIGraphicDef.h"

#include <QDir>
#include <QImage>

namespace CUIControls {

TGraphicDef::TGraphicDef()
    : FBrush(Rtl::New<UiKit::TBrush>()), FFont(Rtl::New<UiKit::TFont>()), FPen(Rtl::New<UiKit::TPen>()) {}

TGraphicDef::~TGraphicDef() {
    Rtl::FreeAndNil(FBrush);
    Rtl::FreeAndNil(FFont);
    Rtl::FreeAndNil(FPen);
}

const Rtl::TPropertyTable& TGraphicDef::PublishedProperties() {
    // The writers copy into the owned part. Storing the pointer instead would lose the old part
    // and make the destructor free an object of the caller's.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TGraphicDef>()
            .Property("Brush", &TGraphicDef::Brush, [](TGraphicDef& d, UiKit::TBrush* b) { d.FBrush->Assign(b); })
            .Property("Font", &TGraphicDef::Font, [](TGraphicDef& d, UiKit::TFont* f) { d.FFont->Assign(f); })
            .Property("Pen", &TGraphicDef::Pen, [](TGraphicDef& d, UiKit::TPen* p) { d.FPen->Assign(p); })
            .Property("BorderType", &TGraphicDef::BorderType, &TGraphicDef::SetBorderType)
            .Default(btNone)
            .Build();
    return table;
}

void TGraphicDef::Assign(Rtl::TPersistent* source) {
    // A source of another class, or null, fails the cast and is left to the base class.
    if (auto* d = dynamic_cast<TGraphicDef*>(source)) {
        FBrush->Assign(d->FBrush);
        FFont->Assign(d->FFont);
        FPen->Assign(d->FPen);
        FBorderType = d->FBorderType;
        return;
    }
    Rtl::TPersistent::Assign(source);
}

std::string TGraphicDef::GetControlVersion() { return VersionText("CUIGraphicDef", "1.3", "Mar 27 2003 10:09:28"); }

TDrawDef::TDrawDef()
    : FDisabled(Rtl::New<TGraphicDef>()), FEnabled(Rtl::New<TGraphicDef>()), FFocused(Rtl::New<TGraphicDef>()),
      FSelected(Rtl::New<TGraphicDef>()) {}

TDrawDef::~TDrawDef() {
    Rtl::FreeAndNil(FDisabled);
    Rtl::FreeAndNil(FEnabled);
    Rtl::FreeAndNil(FFocused);
    Rtl::FreeAndNil(FSelected);
}

const Rtl::TPropertyTable& TDrawDef::PublishedProperties() {
    auto assign = [](TGraphicDef* TDrawDef::*field) {
        // The member pointer is captured by value, because the static table keeps these writers
        // after this call has returned.
        return [field](TDrawDef& d, TGraphicDef* v) { (d.*field)->Assign(v); };
    };
    static const Rtl::TPropertyTable table = Rtl::TPropertyTableBuilder<TDrawDef>()
                                                 .Property("Disabled", &TDrawDef::Disabled, assign(&TDrawDef::FDisabled))
                                                 .Property("Enabled", &TDrawDef::Enabled, assign(&TDrawDef::FEnabled))
                                                 .Property("Focused", &TDrawDef::Focused, assign(&TDrawDef::FFocused))
                                                 .Property("Selected", &TDrawDef::Selected, assign(&TDrawDef::FSelected))
                                                 .Build();
    return table;
}

void TDrawDef::Assign(Rtl::TPersistent* source) {
    if (auto* d = dynamic_cast<TDrawDef*>(source)) {
        // Each call copies the brush, font, pen and border of that state, so the two objects share
        // nothing afterwards.
        FDisabled->Assign(d->FDisabled);
        FEnabled->Assign(d->FEnabled);
        FFocused->Assign(d->FFocused);
        FSelected->Assign(d->FSelected);
        return;
    }
    Rtl::TPersistent::Assign(source);
}

UiKit::TBitmap* LoadPackageBitmap(const std::string& name) {
    // Nothing here keeps the bitmap, so it passes to the caller, even when no name matches.
    auto* bitmap = Rtl::New<UiKit::TBitmap>();
    const QDir dir(":/cuicontrols");
    for (const QString& entry : dir.entryList(QDir::Files)) {
        // Only the last extension is dropped: a file a.b.bmp is found as "a.b". The first match
        // ends the search.
        if (QFileInfo(entry).completeBaseName().compare(QString::fromStdString(name), Qt::CaseInsensitive) != 0)
            continue;
        const QImage img = QImage(dir.filePath(entry)).convertToFormat(QImage::Format_RGB32);
        bitmap->SetSize(img.width(), img.height());
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                // Red goes into the low byte, the reverse of QRgb: pure red becomes 0x0000FF and
                // pure blue 0xFF0000.
                bitmap->SetPixel(x, y, qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
            }
        break;
    }
    return bitmap;
}

} // namespace CUIControls
