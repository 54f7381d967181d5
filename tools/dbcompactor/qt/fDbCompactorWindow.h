#pragma once
// The compaction tool's windows over Qt Widgets: the main window with the three paths, the password field and
// the actions, the progress window shown while a run goes on, and the log window.

#include "tools/dbcompactor/DbCompactor.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace DbCompactor {

class TfrmMain : public QMainWindow, public IDbCompactorHost {
public:
    TfrmMain();
    ~TfrmMain() override;

    TDbCompactor& Tool() { return *FTool; }
    // Start-up once the window is shown: reads the switches and runs at once with "r" when Compact is enabled.
    void StartUp();
    // The three paths as the choosers set them (through the tool's setters); Compact's state is evaluated even
    // for a path equal to the current one.
    void SetDatabaseFile(const std::string& value);
    void SetBackupDirectory(const std::string& value);
    void SetTempDirectory(const std::string& value);

    // IDbCompactorHost
    bool Confirm(const std::string& text) override;
    void ShowBox(TBoxKind kind, const std::string& text) override;
    void SetStage(int stage) override;
    void ProcessMessages() override;
    void SetRunning(bool running) override;
    void ShowPasswordField() override;

    // Tests answer the boxes instead of a person.
    std::function<bool(const std::string&)> ConfirmHandler;
    std::function<void(TBoxKind, const std::string&)> BoxHandler;

    QAction* actCompact = nullptr;
    QAction* actShowLog = nullptr;
    QAction* actChooseDBFile = nullptr;
    QAction* actChooseBackupDirectory = nullptr;
    QAction* actChooseTempDirectory = nullptr;
    QAction* actApplicationTerminate = nullptr;
    QLineEdit* ebDBFile = nullptr;
    QLineEdit* ebBackupDir = nullptr;
    QLineEdit* ebTempDir = nullptr;
    QLineEdit* ebPassword = nullptr;
    QLabel* labPassword = nullptr;
    // Progress window and its message.
    QDialog* frmEyeCandy = nullptr;
    QLabel* pnlMessage = nullptr;
    QProgressBar* animAmuseBoredUser = nullptr;
    // Log window.
    QDialog* frmShowLog = nullptr;
    QPlainTextEdit* memLog = nullptr;

private:
    void ShowLog();
    void Compact();
    void ChooseDBFile();
    void ChooseFolder(bool backup);
    void SyncFields();
    // Compact's state from the three paths as they stand now.
    void EvaluateCompact();
    void UpdateActions();

    std::unique_ptr<TDbCompactor> FTool;
    QString FOpenFolder;
};

} // namespace DbCompactor
