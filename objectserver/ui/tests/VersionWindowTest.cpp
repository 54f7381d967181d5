#include "objectserver/ui/fVersionInformation.h"
#include "objectserver/shared/haldUtil.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QWidget>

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

TEST(VersionWindow, OpensCentredOnItsOwnerAndWhollyOnTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    struct TCase {
        const char* Name;
        QRect Owner; // empty: the owner is not on show (in the notification area)
        bool Centred;
    };
    const TCase cases[] = {
        {"owner left of the middle", QRect(area.center() - QPoint(300, 150), QSize(400, 300)), true},
        {"owner small at the top", QRect(area.x() + 40, area.y(), 300, 370), false},
        {"owner at the bottom right", QRect(area.right() - 200, area.bottom() - 120, 200, 120), false},
        {"owner hidden", QRect(), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget owner;
        if (!c.Owner.isEmpty()) {
            owner.setGeometry(c.Owner);
            owner.show();
        }
        TfrmVersionInformation window(&owner);
        window.show();
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        if (c.Centred) {
            const QPoint centre = c.Owner.isEmpty() ? area.center() : owner.frameGeometry().center();
            EXPECT_LE((frame.center() - centre).manhattanLength(), 2);
        }
        window.bbClose()->click();
    }
}
