#pragma once
// The package's own images (its resources), found by name whatever the case: bitmaps, icons, and the platform's
// transparent colour of a bitmap (its bottom-left pixel). Inside the package only: Qt types.

#include "platform/rtl/Object.h"
#include "platform/ui/uikit/Controls.h"

#include <QImage>

#include <string>

namespace CXControls {

// The bitmap of that name; a null image when the package has none.
QImage LoadPackageBitmap(const std::string& name);
// The icon of that name drawn on a picture of its size; a null image when the package has none.
QImage LoadPackageIcon(const std::string& name);
// The image with the pixels of its transparent colour (the bottom-left pixel's) see-through.
QImage WithoutTransparentColor(const QImage& image);
// Frees the object once the event in progress is done: a control may be the target of the very message that
// closes it, a window may be inside its own close, a timer inside its own tick.
void FreeLater(Rtl::TObject* object);
// The control's widget on the screen: left, top, width, height.
UiKit::TRect ScreenRectOf(UiKit::TControl* control);

} // namespace CXControls
