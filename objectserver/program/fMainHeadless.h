#pragma once
// The server window's view without a display: what the window would show is written as lines to a stream (the
// error stream by default; a status row once its value is known), every question is answered with its default
// (no, cancel), and the end of the program is a request to the application object.

#include "objectserver/program/fMain.h"

#include <cstdio>
#include <mutex>

namespace Vantor4 {

class TfrmMainHeadless : public IfrmMainView {
public:
    explicit TfrmMainHeadless(std::FILE* out = stderr) : FOut(out) {}

    void AppendLog(const std::string& line, bool bold) override;
    void SetStatusRow(TStatusRow row, const std::string& text) override;
    void SetStatusBar(const std::string& text) override;
    void ShowBalloon(const std::string& title, const std::string& text, TBalloonIcon icon, int timeoutMs) override;
    void SetTrayHint(const std::string&) override {}
    void SetDaemonActionsEnabled(bool) override {}
    void SetDevelopmentVisible(bool) override {}
    bool IsShown() override { return false; }
    void ShowMessage(TDialogKind kind, const std::string& text, bool cancelButton) override;
    bool Confirm(const std::string& text) override;
    bool ChooseBackupFile(std::string& initialFolder, const std::string& proposedName, std::string& chosen) override;
    bool ChooseConfigurationFile(std::string&) override { return false; }
    std::string EditConfiguration(const std::string&) override { return ""; }
    void SetBusy(bool) override {}
    void Terminate() override;
    // Ends the program with exit status 1.
    void StartFailed() override;

    // The name of a status row as the window labels it.
    static const char* RowName(TStatusRow row);

private:
    void Write(const std::string& text);
    std::FILE* FOut;
    std::mutex FLock;
};

} // namespace Vantor4
