#include "objectserver/program/fMainHeadless.h"

#include "platform/rtl/Forms.h"

namespace Vantor4 {

void TfrmMainHeadless::Write(const std::string& text) {
    std::lock_guard<std::mutex> lock(FLock);
    std::fputs(text.c_str(), FOut);
    std::fputc('\n', FOut);
    std::fflush(FOut);
}

const char* TfrmMainHeadless::RowName(TStatusRow row) {
    switch (row) {
    case TStatusRow::Version: return "Version";
    case TStatusRow::Port: return "Port";
    case TStatusRow::Path: return "Path";
    case TStatusRow::Users: return "Users";
    case TStatusRow::FreeMemory: return "Free Memory";
    case TStatusRow::QueryCache: return "Query Cache";
    }
    return "";
}

// The log pane's lines as they are; the emphasised ones as they would stand out.
void TfrmMainHeadless::AppendLog(const std::string& line, bool bold) { Write(bold ? "*" + line : line); }

// A line cannot be redrawn: the placeholders that stand in the window until the configuration is read would
// stay in the output as if they were the state, so only known values are written.
void TfrmMainHeadless::SetStatusRow(TStatusRow row, const std::string& text) {
    if (text == fMain::Unconfigured || text == fMain::UnconfiguredShort) return;
    Write(std::string("[status] ") + RowName(row) + " = " + text);
}

void TfrmMainHeadless::SetStatusBar(const std::string& text) { Write("[status bar] " + text); }

void TfrmMainHeadless::ShowBalloon(const std::string& title, const std::string& text, TBalloonIcon icon, int) {
    const char* kind = icon == TBalloonIcon::Error ? "error" : icon == TBalloonIcon::Warning ? "warning" : "info";
    Write(std::string("[balloon ") + kind + "] " + title + ": " + text);
}

void TfrmMainHeadless::ShowMessage(TDialogKind kind, const std::string& text, bool) {
    const char* name = kind == TDialogKind::Error ? "error" : kind == TDialogKind::Warning ? "warning" : "information";
    Write(std::string("[") + name + "] " + text);
}

bool TfrmMainHeadless::Confirm(const std::string& text) {
    Write("[question] " + text + " -- answered Cancel (no display)");
    return false;
}

bool TfrmMainHeadless::ChooseBackupFile(std::string&, const std::string& proposedName, std::string&) {
    Write("[question] Save the backup as " + proposedName + "? -- answered Cancel (no display)");
    return false;
}

void TfrmMainHeadless::Terminate() { Rtl::Application()->Terminate(); }

void TfrmMainHeadless::StartFailed() {
    // Nobody could mend the configuration here: a supervisor sees the status and the reason on the error stream.
    Rtl::Application()->SetExitCode(1);
    Rtl::Application()->Terminate();
}

} // namespace Vantor4
