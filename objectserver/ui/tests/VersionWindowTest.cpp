#include "objectserver/ui/fVersionInformation.h"
#include "objectserver/shared/haldUtil.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Vantor4;

TEST(VersionWindow, ShowingTwiceListsTheTableOnceWithoutTheOrganisation)
{
    TfrmVersionInformation window;
    EXPECT_EQ(window.windowTitle(), "Version Information");
    ASSERT_EQ(window.lvVersions()->columnCount(), 3);
    EXPECT_EQ(window.lvVersions()->headerItem()->text(1), "Identifier");
    window.show();
    window.hide();
    window.show();
    ThaldVersions versions;
    GetVersions(versions);
    ASSERT_EQ(window.lvVersions()->topLevelItemCount(), int(versions.size()));
    auto* last = window.lvVersions()->topLevelItem(int(versions.size()) - 1);
    EXPECT_EQ(last->text(0), "Gearcrate");
    EXPECT_EQ(last->text(1), "tcXML");
    EXPECT_EQ(last->text(2), "1.3.5-1");
    window.bbClose()->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.isVisible());
}
