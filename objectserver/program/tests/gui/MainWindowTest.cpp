// The server window in Qt Widgets on the offscreen platform: its caption and size, the status rows, the actions'
// states, bold log lines, the tray hint and the configuration dialog's fields.

#include "objectserver/program/qt/fConfigureDialog.h"
#include "objectserver/program/qt/fMainWindow.h"
#include "objectserver/program/tests/ProgramTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTextEdit>

using namespace Vantor4;
using ProgramTest::TFakeFactory;

class MainWindow : public ProgramTest::ProgramFolderTest {};

TEST_F(MainWindow, ShowsWhatTheLogicTellsIt) {
    Write("Vantor4.conf", "<HalvernDaemon><command><tcpip><port>8085</port></tcpip></command><xdmInit version=\"2\">"
                          "<dbType><ibx>store.fdb</ibx></dbType></xdmInit></HalvernDaemon>");
    TfrmMainWindow window;
    TFakeFactory factory;
    TfrmMain form(window, {}, factory.Factory());
    EXPECT_EQ(window.windowTitle(), "Vantor 4 - XML Object Server");
    EXPECT_EQ(window.minimumSize(), QSize(390, 298));
    EXPECT_EQ(window.StatusRowText(TStatusRow::Port), "*** unconfigured ***");
    EXPECT_EQ(window.StatusRowText(TStatusRow::FreeMemory), "0 / 0 / 0");
    EXPECT_EQ(window.StatusRowText(TStatusRow::QueryCache), "Not Running");
    EXPECT_TRUE(window.Action("actAllowConnections")->isChecked());
    EXPECT_FALSE(window.Action("actAllowConnections")->isEnabled());
    EXPECT_FALSE(window.Action("actBackupDatabase")->isEnabled());
    EXPECT_FALSE(window.Action("actAbout")->isVisible());
    EXPECT_EQ(window.Action("actLoadConfigFile")->shortcut(), QKeySequence("Ctrl+O"));

    window.Attach(&form);
    form.AfterConstruction();
    EXPECT_FALSE(window.DevelopmentMenu()->menuAction()->isVisible());
    EXPECT_FALSE(window.TrayDevelopmentMenu()->menuAction()->isVisible());
    EXPECT_EQ(window.StatusRowText(TStatusRow::Port), "8085");
    EXPECT_EQ(window.StatusRowText(TStatusRow::Path), "store.fdb");
    EXPECT_TRUE(window.Action("actAllowConnections")->isEnabled());
    EXPECT_TRUE(window.Action("actBackupDatabase")->isEnabled());
    EXPECT_EQ(window.TrayHint(), "Vantor 4 - XML Object Server\r\nPath = store.fdb\r\nPort = 8085");
    const QString html = window.LogPane()->toHtml();
    EXPECT_TRUE(window.LogPane()->toPlainText().contains(" Vantor 4 server is running."));
    EXPECT_TRUE(html.contains("font-weight:700") || html.contains("font-weight:600")) << html.toStdString();

    // Switching new connections off reaches the daemon.
    window.Action("actAllowConnections")->setChecked(false);
    EXPECT_FALSE(factory.Last->Allow);

    // Shown, the status rows are refreshed; hidden, Show is offered again.
    window.ShowFromTray();
    EXPECT_FALSE(window.Action("actShow")->isEnabled());
    EXPECT_TRUE(window.Action("actHide")->isEnabled());
    form.StatusTick();
    EXPECT_EQ(window.StatusRowText(TStatusRow::Users), "0");
    EXPECT_TRUE(window.StatusRowText(TStatusRow::FreeMemory).contains("% physical, "));
    window.close(); // to the tray, not the end
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.Action("actShow")->isEnabled());
    EXPECT_EQ(factory.Alive, 1);
}

TEST_F(MainWindow, ConfigurationDialog) {
    TfrmConfigure dialog;
    EXPECT_EQ(dialog.windowTitle(), "Configuration");
    EXPECT_EQ(dialog.Port()->value(), 20281);
    EXPECT_EQ(dialog.Port()->minimum(), 1025);
    EXPECT_EQ(dialog.Port()->maximum(), 32767);
    EXPECT_FALSE(dialog.Port()->wrapping());
    QString error;
    dialog.OnParseError = [&](const QString& text) { error = text; };
    dialog.Fill("<HalvernDaemon><command><tcpip><port>8085</port></tcpip></command><xdmInit><dbType><ibx>x.gdb</ibx>"
                "</dbType></xdmInit></HalvernDaemon>");
    EXPECT_EQ(dialog.Port()->value(), 8085);
    EXPECT_EQ(dialog.Database()->text(), "x.gdb");
    EXPECT_FALSE(dialog.UseIBX()->isChecked());
    EXPECT_EQ(dialog.Result(), ""); // no such file
    const std::string database = Write("db.gdb", "x");
    dialog.Database()->setText(QString::fromStdString(database));
    dialog.UseIBX()->setChecked(true);
    EXPECT_EQ(dialog.Result(), "<HalvernDaemon><command><tcpip><port>8085</port></tcpip></command><xdmInit "
                               "version=\"2\"><dbType><ibx>" + database + "</ibx></dbType></xdmInit></HalvernDaemon>");
    // The accounts, which the dialog does not show, stay in its result.
    dialog.Fill("<HalvernDaemon><command><tcpip><port>8086</port></tcpip></command><accounts><account><user>lab"
                "</user></account></accounts><xdmInit><dbType><ibx>" + database + "</ibx></dbType></xdmInit></HalvernDaemon>");
    EXPECT_NE(dialog.Result().find("<accounts><account><user>lab</user></account></accounts>"), std::string::npos)
        << dialog.Result();
    dialog.Fill("<broken");
    EXPECT_EQ(error, "Error parsing configuration");
    EXPECT_EQ(dialog.Port()->value(), 20281);
    EXPECT_EQ(dialog.Database()->text(), "");
}
