#pragma once
// What the relative quantification panes share: a popup menu filled from an action list (the group menu of the
// result and pairing panes).

namespace UiKit {
class TActionList;
class TPopupMenu;
} // namespace UiKit

namespace RelQuantPanes::uRelQuantCommon {

// Empties the menu (when there is one), then appends one item per action of the list (when there is one), in
// list order: the action's caption, enabled and visible state, and a click that executes the action.
void SetupGroupMenu(UiKit::TPopupMenu* menu, UiKit::TActionList* actions);

} // namespace RelQuantPanes::uRelQuantCommon
