#pragma once
// The server program's window in Qt Widgets: the status panel, the log pane, the status bar, the menus and the
// tray icon with its menu and balloons. It draws what the window's logic (TfrmMain) tells it and hands the
// actions to that logic.

#include "objectserver/program/fMain.h"

#include <QMainWindow>
#include <QSystemTrayIcon>

#include <functional>
#include <map>

class QAction;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTextEdit;
class QTimer;

namespace Vantor4 {

class TfrmMainWindow : public QMainWindow, public IfrmMainView {
public:
    explicit TfrmMainWindow(QWidget* parent = nullptr);
    ~TfrmMainWindow() override;

    // Connects the actions to the logic; the window starts hidden in the tray (shown when there is no tray).
    void Attach(TfrmMain* logic);
    // Whether the desktop offers a tray (asked when the window starts and when it is closed).
    std::function<bool()> TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };

    // IfrmMainView
    void AppendLog(const std::string& line, bool bold) override;
    void SetStatusRow(TStatusRow row, const std::string& text) override;
    void SetStatusBar(const std::string& text) override;
    void ShowBalloon(const std::string& title, const std::string& text, TBalloonIcon icon, int timeoutMs) override;
    void SetTrayHint(const std::string& hint) override;
    void SetDaemonActionsEnabled(bool enabled) override;
    void SetDevelopmentVisible(bool visible) override;
    bool IsShown() override;
    void ShowMessage(TDialogKind kind, const std::string& text, bool cancelButton) override;
    bool Confirm(const std::string& text) override;
    bool ChooseBackupFile(std::string& initialFolder, const std::string& proposedName, std::string& chosen) override;
    bool ChooseConfigurationFile(std::string& chosen) override;
    std::string EditConfiguration(const std::string& configurationText) override;
    void SetBusy(bool busy) override;
    void Terminate() override;

    // Showing and hiding as the tray does it.
    void ShowFromTray();
    void HideToTray();

    // For tests: the controls by name.
    QAction* Action(const std::string& name) const;
    QString StatusRowText(TStatusRow row) const;
    QTextEdit* LogPane() const { return FLog; }
    QSystemTrayIcon* Tray() const { return FTray; }
    QMenu* DevelopmentMenu() const { return FDevelopmentMenu; }
    QMenu* TrayDevelopmentMenu() const { return FTrayDevelopmentMenu; }
    QString TrayHint() const { return FTrayHint; }
    QString StatusBarText() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QAction* AddAction(const std::string& name, const QString& caption);
    // Runs an action of the logic; what escapes it is shown, never lost in the event loop.
    void Run(void (TfrmMain::*step)());

    TfrmMain* FLogic = nullptr;
    std::map<std::string, QAction*> FActions;
    std::map<TStatusRow, QLabel*> FRows;
    QTextEdit* FLog = nullptr;
    QLabel* FStatusText = nullptr;
    QSystemTrayIcon* FTray = nullptr;
    QMenu* FTrayMenu = nullptr;
    QMenu* FDevelopmentMenu = nullptr;
    QMenu* FTrayDevelopmentMenu = nullptr;
    QTimer* FTimer = nullptr;
    QString FTrayHint;
    bool FTerminating = false;
};

} // namespace Vantor4
