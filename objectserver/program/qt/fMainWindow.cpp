/*
 * Shows the state of the object server in a window and a tray icon and passes the user's commands
 * to the program logic. The constructor builds the controls and a table of named actions, which
 * the menu bar and the tray menu share. Attach must follow: it stores the logic, connects the
 * actions, starts the status timer and puts the program in the tray or on the screen. Commands
 * then mostly go through Run to TfrmMain, which answers through the view methods. The show and
 * hide events keep the Show and Hide actions in step with the window.
 */
#include "objectserver/program/qt/fMainWindow.h"

#include "objectserver/program/qt/fConfigureDialog.h"
#include "objectserver/ui/fVersionInformation.h"
#include "platform/rtl/Forms.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSessionManager>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Vantor4 {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// "Name (*.ib)|*.ib" as Qt writes a filter: the descriptions of the pairs, separated by ";;".
QString QtFilter(const std::string& filter) {
    const QStringList parts = Q(filter).split('|');
    QStringList result;
    // The parts are read in pairs of description and pattern; a last description without a pattern
    // is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // Qt takes the patterns from the parentheses, so a description without them gets its
        // pattern added: "Name|*.ib" becomes "Name (*.ib)", while "Name (*.ib)|*.ib" keeps its
        // description as it is.
        if (!description.contains('(')) description += " (" + parts[i + 1] + ")";
        result << description;
    }
    return result.join(";;");
}

} // namespace

TfrmMainWindow::TfrmMainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(fMain::Caption);
    setMinimumSize(390, 298);

    // Status panel above the log pane.
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* panel = new QFormLayout();
    panel->setLabelAlignment(Qt::AlignRight);
    // A status row needs an entry here before it can be used: SetStatusRow and StatusRowText look
    // it up with at(), which throws for a row without a label.
    const std::pair<TStatusRow, const char*> rows[] = {
        {TStatusRow::Version, "Version"}, {TStatusRow::Port, "Port"},           {TStatusRow::Path, "Path"},
        {TStatusRow::Users, "Users"},     {TStatusRow::FreeMemory, "Free Memory"}, {TStatusRow::QueryCache, "Query Cache"}};
    for (const auto& [row, caption] : rows) {
        auto* value = new QLabel(central);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        panel->addRow(QString(caption), value);
        FRows[row] = value;
    }
    layout->addLayout(panel);
    FLog = new QTextEdit(central);
    FLog->setObjectName("LogPane");
    FLog->setReadOnly(true);
    FLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The platform's fixed font, asked for as fixed pitch in any case: where the platform names no such font
    // (or names a family the font configuration does not have), the font matching still picks one of even width.
    QFont logFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    logFont.setStyleHint(QFont::TypeWriter);
    logFont.setFixedPitch(true);
    FLog->setFont(logFont);
    layout->addWidget(FLog, 1);
    setCentralWidget(central);
    statusBar()->setSizeGripEnabled(true);
    // The status text is a widget of the bar, not a temporary message: the status tips of the menus would
    // otherwise wipe it out as soon as the pointer passes over them.
    FStatusText = new QLabel(statusBar());
    FStatusText->setObjectName("StatusText");
    statusBar()->addWidget(FStatusText, 1);

    // Actions.
    QAction* allow = AddAction("actAllowConnections", "Allow New Connections");
    allow->setCheckable(true);
    // Checked before Attach connects the toggled signal, so this starting state is not reported to
    // the logic as a user's choice.
    allow->setChecked(true);
    allow->setEnabled(false);
    AddAction("actBackupDatabase", "Backup Database")->setEnabled(false);
    AddAction("actQuit", "Shutdown");
    // The window starts hidden, so there is nothing to hide yet; showEvent and hideEvent switch
    // this action and actShow from then on.
    AddAction("actHide", "Hide")->setEnabled(false);
    AddAction("actShow", "Show");
    AddAction("actAbout", "&About")->setVisible(false);
    AddAction("actVersionInformation", "&Version Information");
    AddAction("actLoadConfigFile", "Load New Config File")->setShortcut(QKeySequence("Ctrl+O"));
    AddAction("actConfigureDaemon", "Manually Configure Daemon");
    AddAction("actForciblyQuit", "Forcibly Shutdown");
    AddAction("actFlushDatabase", "DESTROY DATABASE");

    // Main menu.
    QMenu* operation = menuBar()->addMenu("&Operation");
    operation->addAction(Action("actAllowConnections"));
    operation->addAction(Action("actBackupDatabase"));
    operation->addSeparator();
    operation->addAction(Action("actQuit"));
    menuBar()->addMenu("&View")->addAction(Action("actHide"));
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(Action("actAbout"));
    help->addAction(Action("actVersionInformation"));
    FDevelopmentMenu = menuBar()->addMenu("&Development");
    // Adds the same action objects to whichever menu it is given, so a change to one of them shows
    // in the menu bar and in the tray alike.
    auto addDevelopment = [this](QMenu* menu) {
        menu->addAction(Action("actLoadConfigFile"));
        menu->addAction(Action("actConfigureDaemon"));
        menu->addAction(Action("actForciblyQuit"));
        menu->addSeparator();
        menu->addAction(Action("actFlushDatabase"));
    };
    addDevelopment(FDevelopmentMenu);

    // Tray icon and its menu.
    FTrayMenu = new QMenu(this);
    FTrayMenu->addAction(Action("actShow"));
    FTrayMenu->addAction(Action("actHide"));
    FTrayMenu->addAction(Action("actAbout"));
    FTrayMenu->addSeparator();
    FTrayDevelopmentMenu = FTrayMenu->addMenu("&Development");
    addDevelopment(FTrayDevelopmentMenu);
    FTrayMenu->addSeparator();
    FTrayMenu->addAction(Action("actAllowConnections"));
    FTrayMenu->addAction(Action("actBackupDatabase"));
    FTrayMenu->addSeparator();
    FTrayMenu->addAction(Action("actQuit"));
    FTray = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_DriveNetIcon), this);
    // The tray icon does not take ownership of its menu; the window, as the menu's parent,
    // releases it.
    FTray->setContextMenu(FTrayMenu);
    FTray->setToolTip(fMain::Caption);
    connect(FTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a double click toggles the window; other activations, such as the request for the
        // context menu, are left alone.
        if (reason != QSystemTrayIcon::DoubleClick) return;
        if (isVisible())
            HideToTray();
        else
            ShowFromTray();
    });

    // Only prepared here. Attach starts it, once there is a logic to receive the ticks.
    FTimer = new QTimer(this);
    FTimer->setInterval(fMain::StatusIntervalMs);
    connect(FTimer, &QTimer::timeout, this, [this] {
        if (FLogic) FLogic->StatusTick();
    });
}

TfrmMainWindow::~TfrmMainWindow() = default;

// The name is the key for Action and also the object name. Names must be unique, as a second
// action of the same name would replace the first in the table.
QAction* TfrmMainWindow::AddAction(const std::string& name, const QString& caption) {
    auto* action = new QAction(caption, this);
    action->setObjectName(Q(name));
    FActions[name] = action;
    return action;
}

// Gives null for an unknown name. The callers in this class use the result unchecked, so a renamed
// action must be renamed in each of those calls too.
QAction* TfrmMainWindow::Action(const std::string& name) const {
    auto it = FActions.find(name);
    return it == FActions.end() ? nullptr : it->second;
}

QString TfrmMainWindow::StatusRowText(TStatusRow row) const { return FRows.at(row)->text(); }

// What the status bar shows: a temporary message when one is up, else the status text.
QString TfrmMainWindow::StatusBarText() const {
    const QString message = statusBar()->currentMessage();
    return message.isEmpty() ? FStatusText->text() : message;
}

// Does nothing before Attach. The step is a pointer to a TfrmMain method without parameters, which
// lets the simple commands share one exception handler.
void TfrmMainWindow::Run(void (TfrmMain::*step)()) {
    if (!FLogic) return;
    try {
        (FLogic->*step)();
    } catch (...) {
        Rtl::Application()->HandleException(nullptr, std::current_exception());
    }
}

void TfrmMainWindow::Attach(TfrmMain* logic) {
    // The window does not own the logic. The main function destroys the logic first and the window
    // after it, once the application's Run has returned.
    FLogic = logic;
    // The toggled signal carries the new state and also comes when code changes the check mark,
    // not only on a click.
    connect(Action("actAllowConnections"), &QAction::toggled, this, [this](bool checked) {
        if (FLogic) FLogic->AllowConnections(checked);
    });
    connect(Action("actBackupDatabase"), &QAction::triggered, this, [this] { Run(&TfrmMain::Backup); });
    connect(Action("actQuit"), &QAction::triggered, this, [this] { Run(&TfrmMain::Shutdown); });
    connect(Action("actHide"), &QAction::triggered, this, [this] { HideToTray(); });
    connect(Action("actShow"), &QAction::triggered, this, [this] { ShowFromTray(); });
    connect(Action("actVersionInformation"), &QAction::triggered, this, [this] {
        // Modal, and released when it closes.
        TfrmVersionInformation window(this);
        window.exec();
    });
    connect(Action("actLoadConfigFile"), &QAction::triggered, this, [this] { Run(&TfrmMain::LoadNewConfigFile); });
    connect(Action("actConfigureDaemon"), &QAction::triggered, this, [this] { Run(&TfrmMain::ConfigureManually); });
    connect(Action("actForciblyQuit"), &QAction::triggered, this, [this] { Run(&TfrmMain::ForciblyShutdown); });
    connect(Action("actFlushDatabase"), &QAction::triggered, this, [this] { Run(&TfrmMain::DestroyDatabase); });
    // The desktop session asks whether it may end.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        // A refusal by the logic asks the session manager to call off the end of the session.
        if (FLogic && !FLogic->QueryEndSession()) manager.cancel();
    });
    FTimer->start();
    if (TrayAvailable()) {
        FTray->show();
    } else {
        // Without a tray nothing would stand for the program: the window shows itself.
        ShowFromTray();
    }
}

void TfrmMainWindow::AppendLog(const std::string& line, bool bold) {
    // A separate cursor does the writing, so text the user has selected in the pane stays
    // selected.
    QTextCursor cursor(FLog->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already holds one empty block, which the first line fills. Starting a new
    // block there would leave a blank line at the top.
    if (!FLog->document()->isEmpty()) cursor.insertBlock();
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    // Inserted as plain text, so characters such as "<" in a log line are not read as markup.
    cursor.insertText(Q(line), format);
    FLog->ensureCursorVisible();
    // Follows the newest line even when the user has scrolled up.
    FLog->verticalScrollBar()->setValue(FLog->verticalScrollBar()->maximum());
}

void TfrmMainWindow::SetStatusRow(TStatusRow row, const std::string& text) { FRows.at(row)->setText(Q(text)); }

void TfrmMainWindow::SetStatusBar(const std::string& text) { FStatusText->setText(Q(text)); }

void TfrmMainWindow::ShowBalloon(const std::string& title, const std::string& text, TBalloonIcon icon,
                                 int timeoutMs) {
    const auto kind = icon == TBalloonIcon::Error     ? QSystemTrayIcon::Critical
                      : icon == TBalloonIcon::Warning ? QSystemTrayIcon::Warning
                                                      : QSystemTrayIcon::Information;
    // Without a visible tray icon the balloon is dropped, not shown in some other way.
    if (FTray->isVisible()) FTray->showMessage(Q(title), Q(text), kind, timeoutMs);
}

void TfrmMainWindow::SetTrayHint(const std::string& hint) {
    FTrayHint = Q(hint);
    FTray->setToolTip(FTrayHint);
}

void TfrmMainWindow::SetDaemonActionsEnabled(bool enabled) {
    Action("actAllowConnections")->setEnabled(enabled);
    Action("actBackupDatabase")->setEnabled(enabled);
}

void TfrmMainWindow::SetDevelopmentVisible(bool visible) {
    // A menu is taken out of its parent menu through its menuAction; setVisible on the QMenu
    // itself would concern the popup.
    FDevelopmentMenu->menuAction()->setVisible(visible);
    FTrayDevelopmentMenu->menuAction()->setVisible(visible);
}

// Qt counts a minimised window as visible too.
bool TfrmMainWindow::IsShown() { return isVisible(); }

void TfrmMainWindow::ShowMessage(TDialogKind kind, const std::string& text, bool cancelButton) {
    const auto icon = kind == TDialogKind::Error     ? QMessageBox::Critical
                      : kind == TDialogKind::Warning ? QMessageBox::Warning
                                                     : QMessageBox::Information;
    // With cancelButton set, Cancel replaces OK as the single button; the answer is not used.
    QMessageBox box(icon, Q(Rtl::Application()->Title), Q(text),
                    cancelButton ? QMessageBox::Cancel : QMessageBox::Ok, this);
    // The event loop goes on while the box is open, so status ticks and posted calls can reach the
    // logic before this returns.
    box.exec();
}

bool TfrmMainWindow::Confirm(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, Q(Rtl::Application()->Title), Q(text).replace("\r\n", "\n"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    // Closing the box with Escape counts as Cancel, so only a press of OK confirms.
    return box.exec() == QMessageBox::Ok;
}

bool TfrmMainWindow::ChooseBackupFile(std::string& initialFolder, const std::string& proposedName,
                                      std::string& chosen) {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added only when the user types a name without a suffix.
    dialog.setDefaultSuffix(fMain::BackupDefaultExtension);
    dialog.setNameFilter(QtFilter(fMain::BackupFilter));
    dialog.setDirectory(Q(initialFolder));
    dialog.selectFile(Q(proposedName));
    // On refusal or an empty selection chosen is left untouched; callers may use it only after
    // true.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    chosen = dialog.selectedFiles().first().toStdString();
    return true;
}

bool TfrmMainWindow::ChooseConfigurationFile(std::string& chosen) {
    const QString file = QFileDialog::getOpenFileName(this, "Select Configuration File");
    if (file.isEmpty()) return false;
    chosen = file.toStdString();
    return true;
}

std::string TfrmMainWindow::EditConfiguration(const std::string& configurationText) {
    return fConfigureDialog::EditConfiguration(configurationText, this);
}

// Qt keeps override cursors on a stack, so each call with true needs exactly one later call with
// false, on error paths as well.
void TfrmMainWindow::SetBusy(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmMainWindow::Terminate() {
    // Set before the application is told to end, so that closeEvent accepts a close coming from
    // there instead of hiding the window.
    FTerminating = true;
    Rtl::Application()->Terminate();
}

void TfrmMainWindow::ShowFromTray() {
    // The tray may have come or gone since the window was last shown.
    if (isVisible()) Action("actHide")->setEnabled(TrayAvailable());
    // For a hidden window this leads to showEvent, which sets the actions. A window already
    // visible gets no such event, hence the update of actHide before it.
    show();
    raise();
    activateWindow();
}

// Without a tray a hidden window could not be shown again: it stays.
void TfrmMainWindow::HideToTray() {
    if (TrayAvailable()) hide();
}

void TfrmMainWindow::closeEvent(QCloseEvent* event) {
    if (FTerminating) {
        event->accept();
        return;
    }
    // A close event is accepted by default, so it must be refused here for the window to stay in
    // being, whichever way is taken below.
    event->ignore();
    // Closing hides the window to the tray and the program goes on. Without a tray nothing could show it again,
    // so closing asks for the shutdown instead (refused, with its reason, while clients are connected).
    if (!TrayAvailable()) {
        Run(&TfrmMain::Shutdown);
        return;
    }
    HideToTray();
}

void TfrmMainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimised, the window goes to the tray; without a tray it stays minimised, where the desktop shows it.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TrayAvailable())
        QTimer::singleShot(0, this, [this] {
            // Runs after the state change has been dealt with. Only the minimised flag is cleared,
            // so a window that was maximised comes back maximised when it is next shown.
            setWindowState(windowState() & ~Qt::WindowMinimized);
            HideToTray();
        });
}

void TfrmMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    setWindowTitle(fMain::Caption);
    Action("actHide")->setEnabled(TrayAvailable());
    Action("actShow")->setEnabled(false);
    // Comes with each show event, so Shown can be called many times; before Attach there is no
    // logic to tell.
    if (FLogic) FLogic->Shown();
}

// The counterpart of showEvent: however the window was hidden, Show becomes available and Hide
// does not.
void TfrmMainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    Action("actShow")->setEnabled(true);
    Action("actHide")->setEnabled(false);
}

} // namespace Vantor4
