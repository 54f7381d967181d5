// The family's about box: the notice and a picture of a plate of our own drawing.

#include "ui/instrument/plate/fVKTAbout.h"

#include "ui/viewkit/ViewKitControls.h"
#include "ui/viewkit/ViewKitPanels.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace VKTPanes {

const char* const VKTAboutNotice =
    "Thermion 7 real-time PCR operation software. All rights reserved. Thermion is a trademark of its owners; "
    "this program and its parts may be used only under the terms of its licence.";

// A microtiter plate of 8 by 12 wells seen from above, some wells lit in the colours of the detection channels.
QImage VKTPlatePicture(int width, int height) {
    // At least one pixel each way, because a QImage of size zero is null and cannot be painted on,
    // and SetControlOffset can ask for zero.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; the clear fill also keeps the corners outside the
    // rounded background transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, image.height());
    back.setColorAt(0, QColor(0x1E, 0x3A, 0x5F));
    back.setColorAt(1, QColor(0x0B, 0x16, 0x26));
    p.setBrush(back);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, image.width(), image.height()), 8, 8);
    const QRectF plate(image.width() * 0.08, image.height() * 0.12, image.width() * 0.84, image.height() * 0.76);
    p.setBrush(QColor(0xEC, 0xEF, 0xF2));
    p.drawRoundedRect(plate, 6, 6);
    const QColor lit[] = {QColor(0x3C, 0xC8, 0x5A), QColor(0xF0, 0xB4, 0x28), QColor(0xE0, 0x50, 0x40),
                          QColor(0x40, 0x90, 0xE0)};
    // The pitch leaves equal margins: across, the centres run from 0.75 to 11.75 of 12.5 pitches,
    // so 0.75 remains at either end, and likewise down with 8.5. A radius of 0.36 of the smaller
    // pitch keeps neighbouring wells apart.
    const double cw = plate.width() / 12.5, ch = plate.height() / 8.5, r = std::min(cw, ch) * 0.36;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 12; ++col) {
            const QPointF centre(plate.left() + cw * (col + 0.75), plate.top() + ch * (row + 0.75));
            // A fixed pattern, the same at every drawing: in the first row the columns give 0, 3,
            // 6, 2, so the third well is grey and the others are lit. Values below 4 index the
            // four colours.
            const int k = (row * 5 + col * 3) % 7;
            p.setBrush(k < 4 ? lit[k] : QColor(0xB8, 0xC0, 0xC8));
            p.drawEllipse(centre, r, r);
        }
    return image;
}

TVKTAboutBox::TVKTAboutBox(Rtl::TComponent* owner) : BasePanes::TKORALAboutBox(owner) {
    SetName("VKTAboutBox");
    bmpVKT = Rtl::New<ViewKit::TCUIImage>(this);
    bmpVKT->SetName("bmpVKT");
    bmpVKT->SetParent(this);
    FormColorController = Rtl::New<ViewKit::TCUIFormColorController>(this);
    FormColorController->SetName("FormColorController");
    // The inherited texts start below the picture at 124 + 14 = 138, and SetControlOffset derives
    // the picture's height from this value. The client height adds 130 and the button panel.
    TextTop = PictureHeight + 14;
    SetClientSize(420, PictureHeight + 14 + 130 + pnlDlgBottom->Height());
}

// The notice is set before the layout, which measures the picture from the label's position and
// width.
void TVKTAboutBox::AfterConstruction() {
    BasePanes::TKORALAboutBox::AfterConstruction();
    lblNotice->SetCaption(VKTAboutNotice);
    SetControlOffset();
}

void TVKTAboutBox::SetControlOffset() {
    BasePanes::TKORALAboutBox::SetControlOffset();
    // Leaves only the inherited layout while the picture control does not exist.
    if (!bmpVKT) return;
    const int left = lblProgram->Left();
    const int width = std::max(0, lblNotice->Left() + lblNotice->Width() - left);
    // With TextTop at 138 the height is 128, which leaves 5 above and 5 below. The picture is
    // drawn anew at the exact size at each layout, so it need not be scaled.
    const int height = std::max(0, TextTop - 5 - 5);
    bmpVKT->SetBounds(left, 5, width, height);
    bmpVKT->SetPicture(VKTPlatePicture(width, height));
}

// The box is made without an owner, so no owner will free it.
BasePanes::TKORALAboutBox* TVKTAboutDialog::NewBox() { return Rtl::New<TVKTAboutBox>(nullptr); }

namespace {
const Rtl::TClassRegistrar RegisterAboutDialog(TVKTAboutDialog::StaticClass());
const Rtl::TClassRegistrar RegisterAboutBox(TVKTAboutBox::StaticClass());
} // namespace

} // namespace VKTPanes
