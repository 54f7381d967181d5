/*
 * Fills a menu from an action list; captions and states are assigned once per call, so later
 * changes to an action need another call.
 */
#include "analysis/relquant/panes/uRelQuantCommon.h"

#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/Menus.h"

namespace RelQuantPanes::uRelQuantCommon {

void SetupGroupMenu(UiKit::TPopupMenu* menu, UiKit::TActionList* actions) {
    if (menu) menu->Clear();
    if (!menu || !actions) return;
    for (int i = 0; i < actions->ActionCount(); ++i) {
        UiKit::TAction* action = actions->Actions(i);
        // The click captures the bare action pointer, so actions must outlive the items.
        const int at = menu->Add(action->Caption, [action](Rtl::TObject*) { action->Execute(); });
        menu->Items(at).Enabled = action->Enabled;
        menu->Items(at).Visible = action->Visible;
    }
}

} // namespace RelQuantPanes::uRelQuantCommon
