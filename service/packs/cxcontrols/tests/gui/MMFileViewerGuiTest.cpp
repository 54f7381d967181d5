// The log's viewer: it follows the end of the log while lines are written and shows the place the scroll bar
// selects.
#include "service/packs/cxcontrols/MMFileViewer.h"

#include "platform/core/MainLoop.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/uikit/Controls.h"

#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace CXControls;

namespace {
// The memo keeps its lines apart by LF alone.
std::string Lf(std::string s) {
    std::erase(s, '\r');
    return s;
}
} // namespace

TEST(MMFileViewer, FollowsTheEndAndScrolls) {
    TnTest::TempFolder dir;
    UiKit::TForm form;
    form.SetBounds(50, 50, 400, 300);
    auto* log = Rtl::New<TMMFile>(&form);
    log->Path = dir.Path().string();
    ASSERT_TRUE(log->Open());
    auto* viewer = Rtl::New<TMMFileViewer>(&form);
    viewer->SetParent(&form);
    viewer->SetBounds(0, 0, 380, 200);
    form.Show();
    QApplication::processEvents();
    viewer->SetMMFile(log);
    const TVSBSettings s = viewer->VertScrollBar();
    EXPECT_EQ(s.Range, 10000);
    EXPECT_EQ(s.IncrementSmall, 10);
    EXPECT_EQ(s.IncrementLarge, 100);
    const int fit = viewer->Memo()->LinesThatFit();
    ASSERT_GT(fit, 2);
    EXPECT_TRUE(viewer->Memo()->ReadOnly());
    for (int i = 0; i < 200; ++i) log->WriteLine("line " + std::to_string(i));
    Core::pumpUntil([&] { return viewer->Memo()->Text().find("line 199") != std::string::npos; }, 2000);
    std::string last;
    log->ReadLastLines(fit, last);
    EXPECT_EQ(viewer->Memo()->Text(), Lf(last));
    EXPECT_EQ(viewer->Scroller()->Position(), 10000);
    // The scroll bar stands at the right edge, the memo beside it.
    EXPECT_EQ(viewer->Scroller()->Left() + viewer->Scroller()->Width(), viewer->ClientWidth());
    EXPECT_EQ(viewer->Memo()->Width(), viewer->Scroller()->Left());
    viewer->Scroll(scTop);
    EXPECT_EQ(viewer->Scroller()->Position(), 0);
    std::string first;
    log->ReadFirstLines(fit, first);
    EXPECT_EQ(viewer->Memo()->Text(), Lf(first));
    viewer->Scroll(scLineUp); // clamped at the top
    EXPECT_EQ(viewer->Scroller()->Position(), 0);
    viewer->Scroll(scPageDown);
    EXPECT_EQ(viewer->Scroller()->Position(), 100);
    viewer->Scroll(scLineDown);
    EXPECT_EQ(viewer->Scroller()->Position(), 110);
    viewer->Scroll(scBottom);
    EXPECT_EQ(viewer->Scroller()->Position(), 10000);
    // A new line brings it to the end again.
    viewer->Scroll(scTop);
    log->WriteLine("the newest");
    Core::pumpUntil([&] { return viewer->Memo()->Text().find("the newest") != std::string::npos; }, 2000);
    EXPECT_EQ(viewer->Scroller()->Position(), 10000);
    // Without a log the memo shows the panel's caption.
    viewer->SetCaption("no log");
    viewer->SetMMFile(nullptr);
    EXPECT_EQ(viewer->Memo()->Text(), "no log");
}
