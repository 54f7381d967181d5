// The server window in Qt Widgets on the offscreen platform: its caption and size, the status rows, the actions'
// states, bold log lines, the tray hint and the configuration dialog's fields.

#include "objectserver/program/qt/fConfigureDialog.h"
#include "objectserver/program/qt/fMainWindow.h"
#include "objectserver/program/tests/ProgramTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QTimer>

using namespace Vantor4;
using ProgramTest::TFakeFactory;

class MainWindow : public ProgramTest::ProgramFolderTest {};

namespace {

// A menu's entries: the actions' object names, "-" for a separator, "menu:<title>" for a submenu.
QStringList Entries(const QMenu* menu) {
    QStringList entries;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            entries << "-";
        else if (action->menu())
            entries << "menu:" + action->menu()->title();
        else
            entries << action->objectName();
    }
    return entries;
}

// The labels of a form layout's rows, in order.
QStringList RowLabels(const QFormLayout* form) {
    QStringList labels;
    for (int row = 0; row < form->rowCount(); ++row) {
        const QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
        const auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
        labels << (label ? label->text() : QString());
    }
    return labels;
}

} // namespace

TEST_F(MainWindow, EveryActionMenuAndStatusRow) {
    TfrmMainWindow window;
    const std::pair<const char*, const char*> captions[] = {
        {"actAllowConnections", "Allow New Connections"},
        {"actBackupDatabase", "Backup Database"},
        {"actQuit", "Shutdown"},
        {"actHide", "Hide"},
        {"actShow", "Show"},
        {"actAbout", "&About"},
        {"actVersionInformation", "&Version Information"},
        {"actLoadConfigFile", "Load New Config File"},
        {"actConfigureDaemon", "Manually Configure Daemon"},
        {"actForciblyQuit", "Forcibly Shutdown"},
        {"actFlushDatabase", "DESTROY DATABASE"},
    };
    for (const auto& [name, caption] : captions) {
        ASSERT_TRUE(window.Action(name)) << name;
        EXPECT_EQ(window.Action(name)->text(), caption) << name;
    }
    EXPECT_TRUE(window.Action("actAllowConnections")->isCheckable());
    EXPECT_TRUE(window.Action("actShow")->isEnabled());
    EXPECT_FALSE(window.Action("actHide")->isEnabled());

    QStringList titles;
    QList<QStringList> menus;
    for (QAction* top : window.menuBar()->actions()) {
        titles << top->menu()->title();
        menus << Entries(top->menu());
    }
    const QStringList development = {"actLoadConfigFile", "actConfigureDaemon", "actForciblyQuit", "-",
                                     "actFlushDatabase"};
    EXPECT_EQ(titles, (QStringList{"&Operation", "&View", "&Help", "&Development"}));
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(menus[0], (QStringList{"actAllowConnections", "actBackupDatabase", "-", "actQuit"}));
    EXPECT_EQ(menus[1], (QStringList{"actHide"}));
    EXPECT_EQ(menus[2], (QStringList{"actAbout", "actVersionInformation"}));
    EXPECT_EQ(menus[3], development);
    ASSERT_TRUE(window.Tray()->contextMenu());
    EXPECT_EQ(Entries(window.Tray()->contextMenu()),
              (QStringList{"actShow", "actHide", "actAbout", "-", "menu:&Development", "-", "actAllowConnections",
                           "actBackupDatabase", "-", "actQuit"}));
    EXPECT_EQ(Entries(window.TrayDevelopmentMenu()), development);

    // The status panel: six right-aligned labels with their first values; the log pane.
    const auto* panel = window.centralWidget()->findChild<QFormLayout*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(RowLabels(panel), (QStringList{"Version", "Port", "Path", "Users", "Free Memory", "Query Cache"}));
    EXPECT_TRUE(panel->labelAlignment() & Qt::AlignRight);
    TFakeFactory factory;
    TfrmMain form(window, {}, factory.Factory());
    EXPECT_EQ(window.StatusRowText(TStatusRow::Path), "*** unconfigured ***");
    EXPECT_EQ(window.StatusRowText(TStatusRow::Users), "0");
    EXPECT_TRUE(window.LogPane()->isReadOnly());
    EXPECT_EQ(window.LogPane()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The pane asks for a fixed-pitch font; which face the machine's font configuration then gives is its own.
    EXPECT_TRUE(window.LogPane()->font().fixedPitch());
    EXPECT_EQ(window.LogPane()->font().styleHint(), QFont::TypeWriter);
    EXPECT_EQ(window.TrayHint(), "Vantor 4 - XML Object Server");
}

TEST_F(MainWindow, TheStatusBarKeepsItsTextWhileMenusAreBrowsed) {
    TfrmMainWindow window;
    TFakeFactory factory;
    TfrmMain form(window, {}, factory.Factory());
    window.Attach(&form);
    form.AfterConstruction(); // no configuration file: the failed start
    EXPECT_EQ(window.StatusBarText(), "Vantor 4 failed to start.");
    // The pointer passes over a menu entry without a status tip, then leaves it.
    QStatusTipEvent tip{QString()};
    QApplication::sendEvent(&window, &tip);
    EXPECT_EQ(window.StatusBarText(), "Vantor 4 failed to start.");
}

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
    window.TrayAvailable = [] { return true; };
    window.ShowFromTray();
    EXPECT_FALSE(window.Action("actShow")->isEnabled());
    EXPECT_TRUE(window.Action("actHide")->isEnabled());
    form.StatusTick();
    EXPECT_EQ(window.StatusRowText(TStatusRow::Users), "0");
    EXPECT_TRUE(window.StatusRowText(TStatusRow::FreeMemory).contains("% physical, "));
    window.TrayAvailable = [] { return true; };
    window.close(); // to the tray, not the end
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.Action("actShow")->isEnabled());
    EXPECT_EQ(factory.Alive, 1);
    // Without a tray nothing could show the window again: closing it is the shutdown.
    window.TrayAvailable = [] { return false; };
    window.ShowFromTray();
    window.close();
    EXPECT_EQ(factory.Alive, 0);
}

TEST_F(MainWindow, ConfigurationDialog) {
    TfrmConfigure dialog;
    EXPECT_EQ(dialog.windowTitle(), "Configuration");
    const auto* form = dialog.findChild<QFormLayout*>();
    ASSERT_TRUE(form);
    EXPECT_EQ(RowLabels(form), (QStringList{"Command Port", "Database Location", "", "Log Location"}));
    EXPECT_EQ(dialog.UseIBX()->text(), "Use IBX");
    int browse = 0;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) browse += button->text() == "...";
    EXPECT_EQ(browse, 2);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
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

TEST_F(MainWindow, WithoutATrayTheWindowCannotBeHiddenAwayForGood) {
    TfrmMainWindow window;
    TFakeFactory factory;
    TfrmMain form(window, {}, factory.Factory());
    window.TrayAvailable = [] { return false; };
    window.Attach(&form);
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "with a tray" : "without a tray");
        window.TrayAvailable = [tray] { return tray; };
        window.ShowFromTray();
        ASSERT_TRUE(window.isVisible());
        EXPECT_EQ(window.Action("actHide")->isEnabled(), tray);
        // View > Hide: only a tray could bring the window back.
        window.Action("actHide")->trigger();
        EXPECT_EQ(window.isVisible(), !tray);
        window.ShowFromTray();
        EXPECT_TRUE(window.isVisible());
    }
}

TEST_F(MainWindow, TheBackupDialogProposesTheDatabasesOwnKindOfFile) {
    Write("store.fdb", "not really a database");
    Write("Vantor4.conf", "<HalvernDaemon><command><tcpip><port>8085</port></tcpip></command><xdmInit version=\"2\">"
                          "<dbType><ibx>store.fdb</ibx></dbType></xdmInit></HalvernDaemon>");
    TfrmMainWindow window;
    TFakeFactory factory;
    TfrmMain form(window, {}, factory.Factory());
    window.Attach(&form);
    form.AfterConstruction();
    ASSERT_TRUE(window.Action("actBackupDatabase")->isEnabled());
    QStringList filters, selected;
    QString suffix;
    bool seen = false;
    // The dialog is modal: it is read and cancelled from the event loop it runs.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        watch.stop();
        seen = true;
        filters = dialog->nameFilters();
        suffix = dialog->defaultSuffix();
        selected = dialog->selectedFiles();
        dialog->reject();
    });
    watch.start(10);
    window.Action("actBackupDatabase")->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(filters, QStringList{"Vantor Database (*.fdb)"});
    EXPECT_EQ(suffix, "fdb");
    ASSERT_EQ(selected.size(), 1);
    EXPECT_TRUE(selected.front().endsWith(".fdb")) << selected.front().toStdString();
    EXPECT_TRUE(selected.front().contains("store-")) << selected.front().toStdString();
}
