// The model's user-interface routines on the Qt host (offscreen).

#include "model/uZDutils.h"
#include "qt/gui/tcGUIQt.h"

#include <QApplication>
#include <QImage>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace BaseModel;
using namespace BaseRuntime;

namespace {
class ModelQtGui : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so the registration lasts exactly as
    // long as one test.
    tcGUIQt::TQtGuiRegistration Gui;
};
} // namespace

TEST_F(ModelQtGui, TabsAreRestoredWhenTheSaverGoes) {
    QTextEdit edit;
    QTextOption option = edit.document()->defaultTextOption();
    option.setTabArray({10, 20});
    // defaultTextOption returns a copy, so the changed tabs take effect only when the option is
    // set back on the document.
    edit.document()->setDefaultTextOption(option);
    {
        // The saver needs a name: an unnamed result would be destroyed at the end of this
        // statement, and the old tabs would be back before the check.
        auto saved = uZDutils::ChangeTabs(tcGUIQt::Window(&edit), {50, 100, 150});
        EXPECT_EQ(edit.document()->defaultTextOption().tabArray(), (QList<qreal>{50, 100, 150}));
    }
    EXPECT_EQ(edit.document()->defaultTextOption().tabArray(), (QList<qreal>{10, 20}));
}

TEST_F(ModelQtGui, AlignmentIsSwitchedOffWhileTheSaverLives) {
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(new QWidget);
    QScrollArea area;
    area.setWidgetResizable(true);
    {
        // The two widgets take different routes: the panel has its layout disabled, while the
        // scroll area loses its resizable flag. Both savers end with this block.
        auto a = uZDutils::SafelyDisableAlignment(tcGUIQt::Window(&panel));
        auto b = uZDutils::SafelyDisableAlignment(tcGUIQt::Window(&area));
        EXPECT_FALSE(layout->isEnabled());
        EXPECT_FALSE(area.widgetResizable());
    }
    EXPECT_TRUE(layout->isEnabled());
    EXPECT_TRUE(area.widgetResizable());
}

TEST_F(ModelQtGui, IconBackgroundBecomesLime) {
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(Qt::white);
    // A black square covers pixels 2 to 5 in both directions, so (0, 0) and (7, 7) are background
    // and (3, 3) lies inside the icon.
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) icon.setPixel(x, y, qRgb(0, 0, 0));
    auto* picture = uZDutils::iconToImage(tcGUIQt::Bitmap(&icon));
    ASSERT_NE(picture, nullptr);
    QImage* image = tcGUIQt::Image(picture);
    EXPECT_EQ(image->format(), QImage::Format_RGB888);
    EXPECT_EQ(image->size(), QSize(8, 8));
    EXPECT_EQ(image->pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image->pixel(7, 7), qRgb(0, 255, 0));
    EXPECT_EQ(image->pixel(3, 3), qRgb(0, 0, 0));
    // The picture belongs to the caller and is given back through the host, after the last use of
    // image.
    tcGUI::GuiHost().FreeBitmap(picture);
}

TEST_F(ModelQtGui, PrinterCheckAsksTheSystem) {
    std::string message;
    EXPECT_FALSE(uZDutils::printerIsOK("No such printer here", message));
    // Finding the text at position 0 means the message starts with it; whatever follows is left
    // open.
    EXPECT_EQ(message.rfind("Failed to get the printer attributes.\r\n", 0), 0u);
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    // A machine without printers skips this part. Here message still holds the failure text from
    // above, so a successful check must also empty it.
    if (!printers.isEmpty()) {
        EXPECT_TRUE(uZDutils::printerIsOK(printers.first().printerName().toStdString(), message));
        EXPECT_EQ(message, "");
    }
}
