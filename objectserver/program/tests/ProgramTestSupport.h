#pragma once
// Helpers of the server program's tests: a view that records what the window would show and answers from a
// script, a daemon double with a settable user count, the settings store and the current folder moved into a
// temporary folder for the time of a test.

#include "objectserver/program/fMain.h"
#include "objectserver/shared/haldError.h"
#include "platform/settings/SettingsStore.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/testsupport/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace ProgramTest {

using TnTest::TempFolder;

struct TRecordingView : Vantor4::IfrmMainView {
    struct TMessage {
        Vantor4::TDialogKind Kind;
        std::string Text;
        bool Cancel;
    };
    struct TBalloon {
        std::string Title, Text;
        Vantor4::TBalloonIcon Icon;
        int TimeoutMs;
    };
    std::vector<std::string> Lines;     // as the pane holds them
    std::vector<std::string> BoldLines; // the bold ones among them
    std::map<Vantor4::TStatusRow, std::string> Rows;
    std::string StatusBar, TrayHint;
    std::vector<TBalloon> Balloons;
    std::vector<TMessage> Messages;
    bool ActionsEnabled = false, DevelopmentVisible = false, Shown = false, Busy = false;
    int Terminated = 0;
    // Script of the answers.
    bool ConfirmAnswer = false;
    bool SaveAnswer = false;
    std::string SaveFile;            // chosen file; empty: the proposed name in the initial folder
    std::string SeenInitialFolder, SeenProposedName;
    std::string OpenFile;            // chosen by the open dialog; empty: cancel
    std::string EditResult;

    void AppendLog(const std::string& line, bool bold) override {
        Lines.push_back(line);
        if (bold) BoldLines.push_back(line);
    }
    void SetStatusRow(Vantor4::TStatusRow row, const std::string& text) override { Rows[row] = text; }
    void SetStatusBar(const std::string& text) override { StatusBar = text; }
    void ShowBalloon(const std::string& title, const std::string& text, Vantor4::TBalloonIcon icon,
                     int timeoutMs) override {
        Balloons.push_back({title, text, icon, timeoutMs});
    }
    void SetTrayHint(const std::string& hint) override { TrayHint = hint; }
    void SetDaemonActionsEnabled(bool enabled) override { ActionsEnabled = enabled; }
    void SetDevelopmentVisible(bool visible) override { DevelopmentVisible = visible; }
    bool IsShown() override { return Shown; }
    void ShowMessage(Vantor4::TDialogKind kind, const std::string& text, bool cancelButton) override {
        Messages.push_back({kind, text, cancelButton});
    }
    bool Confirm(const std::string&) override { return ConfirmAnswer; }
    bool ChooseBackupFile(std::string& initialFolder, const std::string& proposedName, std::string& chosen) override {
        SeenInitialFolder = initialFolder;
        SeenProposedName = proposedName;
        if (!SaveAnswer) return false;
        chosen = SaveFile.empty() ? initialFolder + proposedName : SaveFile;
        return true;
    }
    bool ChooseConfigurationFile(std::string& chosen) override {
        chosen = OpenFile;
        return !OpenFile.empty();
    }
    std::string EditConfiguration(const std::string&) override { return EditResult; }
    void SetBusy(bool busy) override { Busy = busy; }
    void Terminate() override { ++Terminated; }

    bool HasLine(const std::string& text) const {
        for (const auto& l : Lines)
            if (l == " " + text) return true;
        return false;
    }
    // The index of the line, -1 when absent.
    int IndexOf(const std::string& text) const {
        for (std::size_t i = 0; i < Lines.size(); ++i)
            if (Lines[i] == " " + text) return static_cast<int>(i);
        return -1;
    }
    std::string All() const {
        std::string s;
        for (const auto& l : Lines) s += l + "\n";
        return s;
    }
};

// A daemon whose configuration always succeeds (unless told otherwise) and whose users are set by the test.
class TFakeDaemon : public Rtl::TInterfacedObject, public Vantor4::ItcHalvernDaemon {
    TN_CLASS(TFakeDaemon, Rtl::TInterfacedObject, Vantor4::ItcHalvernDaemon)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TFakeDaemon(int* alive = nullptr) : FAlive(alive) {
        if (FAlive) ++*FAlive;
    }
    ~TFakeDaemon() override {
        if (FAlive) --*FAlive;
    }
    bool GetAllowNewConnections() override { return Allow; }
    void SetAllowNewConnections(bool allow) override { Allow = allow; }
    std::string GetConfiguration() override { return Configuration; }
    std::int32_t GetUserCount() override { return Users; }
    bool IsConfigured() override { return Configured; }
    bool IsRunning() override { return Running; }
    void Configure(const std::string& text, Rtl::Intf<BaseRuntime::ItcError>& status) override {
        Configuration = text;
        if (FailConfigure) {
            status = Vantor4::CohaldError::CreateInstance(Vantor4::E_HALD_BadConfiguration, "Invalid command port number.");
            return;
        }
        Configured = true;
        status = Vantor4::CohaldError::CreateInstance(Vantor4::S_HALD_DaemonConfigured);
    }
    void Start() override { Running = Configured; }
    void Stop() override { Running = false; }

    bool Allow = true, Configured = false, Running = false, FailConfigure = false;
    int Users = 0;
    std::string Configuration;

private:
    int* FAlive;
};

// A factory of fake daemons that remembers the last one made.
struct TFakeFactory {
    int Alive = 0;
    int Made = 0;
    bool FailConfigure = false;
    int Users = 0;
    TFakeDaemon* Last = nullptr;
    Vantor4::TfrmMain::TDaemonFactory Factory() {
        return [this] {
            auto* d = Rtl::New<TFakeDaemon>(&Alive);
            d->FailConfigure = FailConfigure;
            d->Users = Users;
            Last = d;
            ++Made;
            return Rtl::Intf<Vantor4::ItcHalvernDaemon>(d);
        };
    }
};

// The settings store and the current folder inside a temporary folder for the time of a test.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        FOldFolder = std::filesystem::current_path();
        std::filesystem::current_path(Temp.Path());
        Settings::SetFolder(Settings::TRootKey::CurrentUser, Temp.File("user-settings"));
        Settings::SetFolder(Settings::TRootKey::LocalMachine, Temp.File("machine-settings"));
    }
    void TearDown() override {
        std::filesystem::current_path(FOldFolder);
        Settings::SetFolder(Settings::TRootKey::CurrentUser, "");
        Settings::SetFolder(Settings::TRootKey::LocalMachine, "");
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string file = Temp.File(name);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << text;
        // The program refuses a configuration others may change, whatever the umask the tests run with.
        std::filesystem::permissions(file, std::filesystem::perms::group_write | std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
        return file;
    }

    TempFolder Temp;

private:
    std::filesystem::path FOldFolder;
};

} // namespace ProgramTest
