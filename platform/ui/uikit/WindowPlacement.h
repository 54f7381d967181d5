#pragma once
// Where a top-level window goes on the screen: shared by the kit's forms and the plain Qt dialogs of the
// programs, so that every window a person meets is placed by one rule.

#include <QMargins>

class QScreen;
class QWidget;

namespace UiKit {

// The width of the window's frame on each side (all 0 before a window manager framed it).
QMargins FrameMargins(const QWidget* window);
// Places the window's frame (its client rectangle grown by the margins) wholly inside the screen's available
// area (the primary screen without one): centred on the centreOn window, or on the area without one, when centre
// is set; made smaller where it is larger than the area; left where it is when it may stay.
void FitWindowOnScreen(QWidget* window, const QMargins& margins, QScreen* screen, bool centre, QWidget* centreOn);

} // namespace UiKit
