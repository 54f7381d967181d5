#pragma once
// The plate family's about box: the main window's box with the family's notice and a picture of its own on the
// box's page above the texts; the about dialog the family hands the main window's GUI service.

#include "app/basepanes/fObjectDialogs.h"

class QImage;

namespace ViewKit {
class TCUIFormColorController;
class TCUIImage;
} // namespace ViewKit

namespace VKTPanes {

// The notice the box shows: this system's own name and its rights.
extern const char* const VKTAboutNotice;
// The family's picture, our own drawing of a plate: the about box's and the overview's.
QImage VKTPlatePicture(int width, int height);

class TVKTAboutBox : public BasePanes::TKORALAboutBox {
    TN_CLASS(TVKTAboutBox, BasePanes::TKORALAboutBox)
public:
    explicit TVKTAboutBox(Rtl::TComponent* owner = nullptr);
    // Inherited; the notice.
    void AfterConstruction() override;
    // Inherited; the picture at top 5 from the left of the program's name to the right edge of the notice, as
    // high as the page above the texts less 5.
    void SetControlOffset() override;

    ViewKit::TCUIImage* bmpVKT = nullptr;
    ViewKit::TCUIFormColorController* FormColorController = nullptr;
    static constexpr int PictureHeight = 124;
};

class TVKTAboutDialog : public BasePanes::TKORALAboutDialog {
    TN_CLASS(TVKTAboutDialog, BasePanes::TKORALAboutDialog)
protected:
    // The family's box.
    BasePanes::TKORALAboutBox* NewBox() override;
};

} // namespace VKTPanes
