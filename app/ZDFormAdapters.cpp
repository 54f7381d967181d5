/*
 * Lets code written against the IZDForm and IZDSplitPanel interfaces read and change real windows
 * and aligned controls. The adapters hold plain pointers and keep no copy of position or size, so
 * the wrapped object must live as long as its adapter is used. Bounds go through the kit's form,
 * while window state and restored geometry are taken from the Qt widget behind it.
 */
#include "app/ZDFormAdapters.h"

#include "platform/ui/uikit/Controls.h"

#include <QWidget>

using namespace BaseModel;

namespace BaseAppViews {

namespace {
TZDFormRect RectOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
} // namespace

std::string TUiKitForm::ComponentName() { return FForm->Name(); }

TZDFormRect TUiKitForm::Bounds() {
    const UiKit::TRect r = FForm->BoundsRect();
    return {r.Left, r.Top, r.Width, r.Height};
}

void TUiKitForm::SetBounds(const TZDFormRect& value) { FForm->SetBounds(value.Left, value.Top, value.Width, value.Height); }

TZDFormRect TUiKitForm::NormalGeometry() {
    QWidget* w = FForm->Widget();
    if (!(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) return Bounds();
    const QRect normal = w->normalGeometry();
    // Qt may have no valid restored rectangle to give; the current bounds then stand in.
    return normal.isValid() ? RectOf(normal) : Bounds();
}

// Qt keeps the restored rectangle while a window is maximised; it is set through a normal state in between.
void TUiKitForm::SetNormalGeometry(const TZDFormRect& value) {
    QWidget* w = FForm->Widget();
    const Qt::WindowStates state = w->windowState();
    if (state & (Qt::WindowMaximized | Qt::WindowMinimized)) w->setWindowState(Qt::WindowNoState);
    FForm->SetBounds(value.Left, value.Top, value.Width, value.Height);
    if (state & (Qt::WindowMaximized | Qt::WindowMinimized)) w->setWindowState(state);
}

TZDWindowState TUiKitForm::WindowState() {
    const Qt::WindowStates state = FForm->Widget()->windowState();
    // Qt states are flags and can be set together, so a window that is both minimised and
    // maximised is reported as minimised.
    if (state & Qt::WindowMinimized) return wsMinimized;
    if (state & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

void TUiKitForm::SetWindowState(TZDWindowState value) {
    QWidget* w = FForm->Widget();
    // Only the minimised and maximised flags are touched; others, such as full screen, stay as
    // they are.
    switch (value) {
    case wsMinimized: w->setWindowState((w->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized); break;
    case wsMaximized: w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized); break;
    default: w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized)); break;
    }
}

std::string TUiKitFrame::ComponentName() { return FFrame->Name(); }

std::string TUiKitSplitPanel::PanelName() { return FControl->Name(); }

TZDPanelAlign TUiKitSplitPanel::PanelAlign() {
    // Alignments without a counterpart here are reported as paNone.
    switch (FControl->Align()) {
    case UiKit::alTop: return paTop;
    case UiKit::alBottom: return paBottom;
    case UiKit::alLeft: return paLeft;
    case UiKit::alRight: return paRight;
    case UiKit::alClient: return paClient;
    default: return paNone;
    }
}

std::int32_t TUiKitSplitPanel::PanelWidth() { return FControl->Width(); }
std::int32_t TUiKitSplitPanel::PanelHeight() { return FControl->Height(); }
void TUiKitSplitPanel::SetPanelWidth(std::int32_t value) { FControl->SetWidth(value); }
void TUiKitSplitPanel::SetPanelHeight(std::int32_t value) { FControl->SetHeight(value); }

} // namespace BaseAppViews
