// The group menu of the relative quantification panes, made from an action list offscreen.

#include "analysis/relquant/panes/uRelQuantCommon.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/Menus.h"

#include <gtest/gtest.h>

#include <memory>

namespace RelQuantPanesTests {

using RelQuantPanes::uRelQuantCommon::SetupGroupMenu;

TEST(RelQuantPanes, TheGroupMenuTakesTheActionsInOrder) {
    UiKit::TActionList actions;
    int chosen = 0;
    std::unique_ptr<UiKit::TAction> actionList[3];
    const char* captions[] = {"Show in chart", "Hide from chart", "Delete pairing"};
    for (int i = 0; i < 3; ++i) {
        actionList[i] = std::make_unique<UiKit::TAction>();
        actionList[i]->Caption = captions[i];
        actionList[i]->SetActionList(&actions);
        actionList[i]->OnExecute = [&chosen, i](Rtl::TObject*) { chosen = i + 1; };
    }
    actionList[2]->Enabled = false;
    actionList[1]->Visible = false;
    UiKit::TPopupMenu menu;
    menu.Add("stale");
    SetupGroupMenu(&menu, &actions);
    ASSERT_EQ(menu.Count(), 3);
    EXPECT_EQ(menu.Items(0).Caption, "Show in chart");
    EXPECT_EQ(menu.Items(2).Caption, "Delete pairing");
    EXPECT_EQ(menu.VisibleCaptions(), (std::vector<std::string>{"Show in chart", "Delete pairing"}));
    EXPECT_TRUE(menu.Click(0));
    EXPECT_EQ(chosen, 1);
    EXPECT_FALSE(menu.Click(2));
    EXPECT_EQ(chosen, 1);
    // Without an action list the menu is left empty; without a menu nothing happens.
    SetupGroupMenu(&menu, nullptr);
    EXPECT_EQ(menu.Count(), 0);
    SetupGroupMenu(nullptr, &actions);
}

} // namespace RelQuantPanesTests
