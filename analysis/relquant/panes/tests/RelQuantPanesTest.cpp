// The group menu of the relative quantification panes, made from an action list offscreen.

#include "analysis/relquant/panes/impRelQuantCUI.h"
#include "analysis/relquant/panes/uRelQuantCommon.h"
#include "analysis/relquant/model/impRelQuantArticles.h"
#include "analysis/relquant/testsupport/RelQuantViewsKit.h"
#include "platform/rtl/Owned.h"
#include "platform/testsupport/ModalWindows.h"
#include "qt/forms/QblFormsQt.h"
#include "platform/ui/uikit/Controls.h"
#include "platform/ui/uikit/Menus.h"

#include <gtest/gtest.h>

#include <memory>

#include <QLabel>
#include <QPushButton>

namespace RelQuantPanesTests {

using RelQuantPanes::uRelQuantCommon::SetupGroupMenu;

TEST(RelQuantPanes, TheGroupMenuTakesTheActionsInOrder) {
    UiKit::TActionList actions;
    int chosen = 0;
    // The array is declared after the list and before the menu, so at the end of the test the menu
    // is destroyed first, then the actions, then the list they joined.
    std::unique_ptr<UiKit::TAction> actionList[3];
    const char* captions[] = {"Show in chart", "Hide from chart", "Delete pairing"};
    for (int i = 0; i < 3; ++i) {
        actionList[i] = std::make_unique<UiKit::TAction>();
        actionList[i]->Caption = captions[i];
        actionList[i]->SetActionList(&actions);
        // The index is captured by value because the loop variable is gone when the handler runs.
        // Storing i + 1 leaves 0 to mean that no action ran.
        actionList[i]->OnExecute = [&chosen, i](Rtl::TObject*) { chosen = i + 1; };
    }
    actionList[2]->Enabled = false;
    actionList[1]->Visible = false;
    UiKit::TPopupMenu menu;
    // An entry from before shows that the setup replaces the content: three actions appended to it
    // would give a count of 4.
    menu.Add("stale");
    SetupGroupMenu(&menu, &actions);
    ASSERT_EQ(menu.Count(), 3);
    EXPECT_EQ(menu.Items(0).Caption, "Show in chart");
    EXPECT_EQ(menu.Items(2).Caption, "Delete pairing");
    // The hidden second action still makes an item, so positions match the action list. The count
    // is 3 while two captions are visible.
    EXPECT_EQ(menu.VisibleCaptions(), (std::vector<std::string>{"Show in chart", "Delete pairing"}));
    EXPECT_TRUE(menu.Click(0));
    EXPECT_EQ(chosen, 1);
    // The third action is disabled, so its click is refused and chosen stays 1 instead of becoming
    // 3.
    EXPECT_FALSE(menu.Click(2));
    EXPECT_EQ(chosen, 1);
    // Without an action list the menu is left empty; without a menu nothing happens.
    SetupGroupMenu(&menu, nullptr);
    EXPECT_EQ(menu.Count(), 0);
    SetupGroupMenu(nullptr, &actions);
}

// The negative controls called positive: one gene over three samples of a kit experiment; the article names
// positions of it, one of them twice.
TEST(RelQuantCUINegatives, EachNegativeControlCalledPositiveIsNamedOnce) {
    RelQuantViewsKit::TViewsFramework framework;
    framework.Start();
    QblFormsQt::TQtFormHost host;
    BaseRuntime::QblForms::TFormHostRegistration registration{&host};
    AnalysisKit::TKitExperiment* e = framework.NewExperiment(3, 2);
    RelQuantModel::TRelQuantAnalysis* a = framework.NewAnalysis(RelQuantModel::ctLog, {RelQuantModel::doConcRatio});
    a->SetExpData(e);
    Rtl::Intf<RelQuantModel::IRelQuantData> gene =
        framework.AddGene(a, e, "GAPDH", RelQuantModel::dtTarget, {0, 1, 2});
    ASSERT_EQ(gene->GetSampleCount(), 3);
    std::vector<std::string> names;
    std::vector<std::int32_t> positions;
    for (std::int32_t i = 0; i < 3; ++i) {
        // Position and name are read in one pass, so the same index in both vectors means the same
        // sample.
        positions.push_back(gene->GetSample(i)->GetQuantSample()->GetPosition());
        names.push_back(gene->GetSample(i)->GetQuantSample()->GetName());
    }
    Rtl::Intf<RelQuantModel::TRelQuantNegativeFailureArticle> article(
        Rtl::New<RelQuantModel::TRelQuantNegativeFailureArticle>(RelQuantPanes::RelQuantTopic, "InvalidNegatives", 0));
    article->SetAnalysis(a);
    // Position 2 is added twice and before position 0, so the expected text has the third sample's
    // name once, followed by the first's.
    article->GetSampleInfo()->AddSample(0, positions[2]);
    article->GetSampleInfo()->AddSample(0, positions[2]);
    article->GetSampleInfo()->AddSample(0, positions[0]);
    std::string shown;
    // The handler must be in place before HandleArticle, because the message is modal and the call
    // returns only after OK is clicked. It copies the text before closing the window.
    TnTest::WhenModal([&shown](QWidget* window) {
        if (auto* text = window->findChild<QLabel*>(QblFormsQt::MessageName)) shown = text->text().toStdString();
        if (auto* ok = window->findChild<QPushButton*>(QblFormsQt::OkButtonName)) ok->click();
    });
    Rtl::TOwned<RelQuantPanes::TRelQuantCUIService> service(Rtl::New<RelQuantPanes::TRelQuantCUIService>());
    service->HandleArticle(article.get());
    Rtl::TStringList expected;
    expected.Add(names[2]);
    // Should both samples carry the same name, that name is expected a single time.
    if (names[0] != names[2]) expected.Add(names[0]);
    EXPECT_EQ(shown, "The following negative controls were called positive:\n" + expected.CommaText());
}

} // namespace RelQuantPanesTests
