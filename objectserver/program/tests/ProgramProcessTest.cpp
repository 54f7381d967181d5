// The program Vantor4 started as a process, headless, on a fresh database folder: it starts from its
// configuration file, serves clients, stops cleanly on SIGTERM and SIGINT with exit status 0 (also with a client
// connected), and what a client wrote before the signal is there after a restart.

#include "objectserver/program/tests/ProgramTestSupport.h"
#include "platform/testsupport/FreePort.h"
#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/hlvWireProtocol.h"
#include "objectserver/shared/pirnUtil.h"
#include "objectserver/testsupport/TestClient.h"
#include "objectserver/store/tcXDM.h"
#include "objectserver/testsupport/ObjectTestSupport.h"
#include "platform/rtl/Packages.h"
#include "platform/sys/Spawn.h"
#include "foundation/base/strings/QblEndSession.h"
#include "objectserver/program/fMainHeadless.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Forms.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace Vantor4;
using Rtl::Intf;
namespace fs = std::filesystem;

namespace {

// Vantor4 with its output in a file; ended by force if it outlives its test.
class TServer {
public:
    // The program Vantor4, or (with a program given) that program with args as its whole argument vector.
    TServer(const TnTest::TempFolder& temp, const std::string& tag, std::vector<std::string> args,
            const std::string& program = "")
        : FErr(temp.File(tag + ".err")) {
        int out = ::open(temp.File(tag + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int err = ::open(FErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        Sys::SpawnRequest request;
        request.Program = program;
        if (program.empty()) request.Argv = {Rtl::ProgramFolder() + "/Vantor4"};
        request.Argv.insert(request.Argv.end(), args.begin(), args.end());
        request.WorkDir = temp.Path().string();
        request.StdOut = out;
        request.StdErr = err;
        FPid = Sys::Spawn(request);
        ::close(out);
        ::close(err);
    }
    ~TServer() {
        if (!FEnded) {
            ::kill(FPid, SIGKILL);
            Sys::WaitForExit(FPid);
        }
    }
    bool WaitFor(const std::string& text, int timeoutMs = 20000) {
        for (int waited = 0; waited <= timeoutMs; waited += 10) {
            if (Err().find(text) != std::string::npos) return true;
            int code = 0;
            if (Sys::TryGetExitCode(FPid, code)) {
                FEnded = true;
                FCode = code;
                return Err().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int Stop(int sig, int timeoutMs = 20000) {
        if (FEnded) return FCode;
        ::kill(FPid, sig);
        for (int waited = 0; waited <= timeoutMs; waited += 10) {
            if (Sys::TryGetExitCode(FPid, FCode)) {
                FEnded = true;
                return FCode;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    std::string Err() const { return TnTest::ReadFile(FErr); }

private:
    std::string FErr;
    pid_t FPid;
    bool FEnded = false;
    int FCode = -1;
};

unsigned FilePermissions(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

Intf<ItcXDMService> OpenStore(const std::string& file) {
    return CotcXDM::CreateInstance("<xdmInit version=\"2\"><dbType><ibx>" + file + "</ibx></dbType></xdmInit>");
}

// Writes an entity in a process of its own: the store keeps its database attached until its process ends, and
// the server must be able to open the database afterwards. The process is this test program started afresh on the
// child's half below (a fork of this process, which has threads by now, could not safely open a database). The
// entity's identifier, empty on failure.
std::string WriteEntityElsewhere(const std::string& file, const std::string& text) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return "";
    ::setenv("TN_CHILD_DATABASE", file.c_str(), 1);
    ::setenv("TN_CHILD_TEXT", text.c_str(), 1);
    Sys::SpawnRequest request;
    request.Program = "/proc/self/exe";
    request.Argv = {"ProgramProcessChild", "--gtest_filter=ProgramProcessChild.DISABLED_WritesAnEntity",
                    "--gtest_also_run_disabled_tests"};
    request.StdOut = fds[1];
    const pid_t pid = Sys::Spawn(request);
    ::unsetenv("TN_CHILD_DATABASE");
    ::unsetenv("TN_CHILD_TEXT");
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    if (Sys::WaitForExit(pid) != 0) return "";
    const std::string::size_type at = out.find("ENTITY ");
    if (at == std::string::npos) return "";
    const std::string::size_type end = out.find('\n', at);
    return out.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
}

// The child's half of WriteEntityElsewhere; on its own (without the parent's settings) it has nothing to do.
TEST(ProgramProcessChild, DISABLED_WritesAnEntity) {
    const char* file = std::getenv("TN_CHILD_DATABASE");
    const char* text = std::getenv("TN_CHILD_TEXT");
    if (!file || !text) GTEST_SKIP() << "started by WriteEntityElsewhere only";
    Intf<ItcXDMService> store = OpenStore(file);
    ASSERT_EQ(store->Status()->GetIdentifier(), "DBCONNECT");
    Intf<IxdmEntity> entity;
    Intf<BaseRuntime::ItcError> error;
    store->EntityFactory()->Create(entity, "", error, nullptr, false, StoreTest::Text(text).get(), true);
    ASSERT_TRUE(entity) << StoreTest::Message(error);
    std::printf("ENTITY %s\n", entity->UUID().c_str());
    std::fflush(stdout);
}

const char* const User = "operator";
const char* const Password = "program test";

// A client of the running program, logged in.
std::unique_ptr<ServerTest::TClient> Client(int port) {
    auto client = std::make_unique<ServerTest::TClient>(static_cast<std::uint16_t>(port));
    EXPECT_TRUE(client->Connected);
    client->Greet();
    EXPECT_FALSE(client->Login(User, Password).empty());
    return client;
}

Intf<BaseRuntime::ItcIFF> Chunk(const std::string& name, const std::string& text) {
    auto chunk = BaseRuntime::CotcIFF::CreateInstance(name);
    chunk->SetNextString(text);
    return chunk;
}
Intf<BaseRuntime::ItcIFF> Form(const std::string& name, std::initializer_list<Intf<BaseRuntime::ItcIFF>> parts) {
    auto chunk = BaseRuntime::CotcIFF::CreateInstance(name);
    for (const auto& part : parts) chunk->SetNextChunk(part.get());
    return chunk;
}

// "FORMENEW" over the wire: the new entity's identifier, empty when refused.
std::string CreateOverTheWire(ServerTest::TClient& client, const std::string& id, const std::string& text) {
    auto type = BaseRuntime::CotcIFF::CreateInstance("DTYP");
    type->SetNextChar('T');
    auto reply = client.Request(
        Form("FORMENEW", {Form("FORMNTT ", {Chunk("NTID", id), Form("FORMDATA", {type, Chunk("TEXT", text)})})}).get());
    if (!reply) return "";
    reply->Rewind();
    auto item = reply->GetNextChunk();
    if (!item || item->GetHeader() != "NTID") return "";
    item->Rewind();
    return item->GetNextUPString();
}

// "FORMERD?" over the wire: the entity's text data, empty when it cannot be read.
std::string ReadOverTheWire(ServerTest::TClient& client, const std::string& id) {
    auto reply = client.Request(Form("FORMERD?", {Chunk("NTID", id)}).get());
    if (!reply) return "";
    reply->Rewind();
    auto record = reply->GetNextChunk();
    if (!record || record->GetHeader() != "FORMNTT ") return "";
    record->Rewind();
    while (!record->GetEOT()) {
        auto part = record->GetNextChunk();
        if (part->GetHeader() != "FORMDATA") continue;
        part->Rewind();
        part->GetNextChunk(); // DTYP
        auto content = part->GetNextChunk();
        content->Rewind();
        return content->GetNextUPString();
    }
    return "";
}

} // namespace

class ProgramProcess : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) ::unsetenv(name);
        // The program's settings stay in the test's folder.
        ::setenv("XDG_CONFIG_HOME", Temp.File("config").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", Temp.File("machine").c_str(), 1);
        Port = TnTest::FreePort();
        std::ofstream(Temp.File("server.conf"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HalvernDaemon>\n  <command><tcpip><port>" << Port
            << "</port></tcpip></command>\n  <accounts><account><user>" << User << "</user><password>"
            << ThaldAccounts::HashPassword(Password, 1000)
            << "</password></account></accounts>\n  <AutoUpdate50To52/>\n  <xdmInit version=\"2\"><dbType><ibx>data/store.fdb"
               "</ibx></dbType></xdmInit>\n</HalvernDaemon>\n";
        // The program refuses a configuration others may change, whatever the umask the tests run with.
        std::filesystem::permissions(Temp.File("server.conf"),
                                     std::filesystem::perms::group_write | std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
    }
    TnTest::TempFolder Temp;
    int Port = 0;
};

TEST_F(ProgramProcess, StartsOnAFreshFolderAndStopsCleanlyWithoutLosingData) {
    const std::string database = Temp.File("data/store.fdb");
    {
        // Headless although Qt would have a platform: the switch says so.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        TServer server(Temp, "first", {"-headless", "-f", "server.conf"});
        ASSERT_TRUE(server.WaitFor(" Vantor 4 server is running.")) << server.Err();
        const std::string err = server.Err();
        EXPECT_NE(err.find(" Attempting to use configuration file \"server.conf\"."), std::string::npos);
        EXPECT_NE(err.find(" Created a new database for the configuration."), std::string::npos);
        EXPECT_NE(err.find("[status] Port = " + std::to_string(Port)), std::string::npos);
        EXPECT_NE(err.find("[status] Path = data/store.fdb"), std::string::npos) << err;
        // Written lines stay: a placeholder written before the configuration is read would read as the state.
        EXPECT_EQ(err.find("unconfigured"), std::string::npos) << err;
        EXPECT_NE(err.find("[status bar] Vantor 4 is running."), std::string::npos);
        EXPECT_EQ(FilePermissions(Temp.File("data")), 0700u);
        EXPECT_EQ(FilePermissions(database), 0600u);
        // A client writes an entity, and is still connected when the signal comes.
        auto client = Client(Port);
        EXPECT_EQ(CreateOverTheWire(*client, "over.the.wire", "written by a client"), "over.the.wire");
        EXPECT_EQ(server.Stop(SIGTERM), 0) << server.Err();
        EXPECT_NE(server.Err().find(" Vantor 4 has stopped."), std::string::npos) << server.Err();
    }
    // The database is closed: another process can open it and write to it.
    const std::string id = WriteEntityElsewhere(database, "written before");
    ASSERT_FALSE(id.empty());
    {
        // Started again on the same folder (Ctrl+C this time): the database is used as it is.
        ::unsetenv("QT_QPA_PLATFORM");
        TServer server(Temp, "second", {"-f", "server.conf"});
        ASSERT_TRUE(server.WaitFor(" Vantor 4 server is running.")) << server.Err();
        EXPECT_EQ(server.Err().find("Created a new database"), std::string::npos);
        auto client = Client(Port);
        EXPECT_EQ(ReadOverTheWire(*client, "over.the.wire"), "written by a client");
        EXPECT_EQ(ReadOverTheWire(*client, id), "written before");
        EXPECT_EQ(server.Stop(SIGINT), 0) << server.Err();
    }
    Intf<ItcXDMService> store = OpenStore(database);
    ASSERT_EQ(store->Status()->GetIdentifier(), "DBCONNECT");
    Intf<IxdmEntity> entity;
    Intf<BaseRuntime::ItcError> error;
    store->EntityFactory()->Fetch(entity, id, error);
    ASSERT_TRUE(entity) << StoreTest::Message(error);
    EXPECT_EQ(entity->Text(), "written before");
}

namespace {
// The headless view, except that the backup is saved where the test says, as a person would in the save dialog.
class TSavingView : public TfrmMainHeadless {
public:
    explicit TSavingView(std::string target) : FTarget(std::move(target)) {}
    bool ChooseBackupFile(std::string&, const std::string&, std::string& chosen) override {
        chosen = FTarget;
        return true;
    }

private:
    std::string FTarget;
};
} // namespace

// The server program's half of BackupFromTheMenuThenTheSignal, in a process of its own (this test program
// started afresh): the program's logic started from the configuration as the program starts it, a backup as
// the menu item makes it, and the end of the session handled as the program handles it. The window's event
// loop sits in a wait when the signal comes, and the interrupted wait leaves EINTR in errno on the main thread;
// the stop that the signal posts starts with errno as the window leaves it.
TEST(ProgramProcessChild, DISABLED_BacksUpAndEndsOnTheSignal) {
    const char* target = std::getenv("TN_CHILD_BACKUP");
    if (!target) GTEST_SKIP() << "started by BackupFromTheMenuThenTheSignal only";
    TSavingView view(target);
    {
        TfrmMain form(view, {"-f", "server.conf"});
        TfrmMain* main = &form;
        BaseRuntime::TEndSessionHandler::SetHaltProc([main] {
            Core::post([main] {
                errno = EINTR;
                main->EndProcess();
            });
        });
        Core::post([main] {
            main->AfterConstruction();
            main->Backup();
        });
        Rtl::Application()->Run();
        BaseRuntime::TEndSessionHandler::SetHaltProc(nullptr);
    }
    Rtl::RunExitProcs();
    // The store's process-wide objects go with the exit handlers, as at the end of the program.
}

TEST_F(ProgramProcess, BackupFromTheMenuThenTheSignalEndsTheProgramWithTheDatabaseSound) {
    const std::string database = Temp.File("data/store.fdb");
    const std::string backup = Temp.File("backup.fdb");
    {
        // A first start makes the database; an entity is written into it by another process.
        TServer server(Temp, "first", {"-headless", "-f", "server.conf"});
        ASSERT_TRUE(server.WaitFor(" Vantor 4 server is running.")) << server.Err();
        EXPECT_EQ(server.Stop(SIGTERM), 0) << server.Err();
    }
    const std::string id = WriteEntityElsewhere(database, "written before the backup");
    ASSERT_FALSE(id.empty());
    {
        ::setenv("TN_CHILD_BACKUP", backup.c_str(), 1);
        TServer server(Temp, "backup",
                       {"ProgramProcessChild", "--gtest_filter=ProgramProcessChild.DISABLED_BacksUpAndEndsOnTheSignal",
                        "--gtest_also_run_disabled_tests"},
                       "/proc/self/exe");
        ::unsetenv("TN_CHILD_BACKUP");
        ASSERT_TRUE(server.WaitFor(" Copy successful.")) << server.Err();
        // Running again after the backup: the daemon's start follows the copy.
        const std::string afterCopy = " Copy successful.";
        bool running = false;
        for (int waited = 0; waited < 20000 && !running; waited += 10) {
            const std::string err = server.Err();
            running = err.find(" Vantor 4 server is running.", err.find(afterCopy)) != std::string::npos;
            if (!running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(running) << server.Err();
        EXPECT_EQ(fs::file_size(backup), fs::file_size(database));
        // The signal ends the program within a generous bound (it ends in well under a second).
        EXPECT_EQ(server.Stop(SIGTERM, 15000), 0) << server.Err();
        EXPECT_NE(server.Err().find(" Vantor 4 has stopped."), std::string::npos) << server.Err();
    }
    // The database and its copy open, with the entity.
    for (const std::string& file : {database, backup}) {
        Intf<ItcXDMService> store = OpenStore(file);
        ASSERT_EQ(store->Status()->GetIdentifier(), "DBCONNECT") << file;
        Intf<IxdmEntity> entity;
        Intf<BaseRuntime::ItcError> error;
        store->EntityFactory()->Fetch(entity, id, error);
        ASSERT_TRUE(entity) << file << ": " << StoreTest::Message(error);
        EXPECT_EQ(entity->Text(), "written before the backup") << file;
    }
}

TEST_F(ProgramProcess, AskedForHelpItPrintsItsUsageAndStartsNothing) {
    // A configuration the program would otherwise use stands in the working folder.
    fs::copy_file(Temp.File("server.conf"), Temp.File("Vantor4.conf"));
    for (const char* form : {"--help", "-h", "-?", "/?", "-HELP"}) {
        SCOPED_TRACE(form);
        TServer server(Temp, "help", {form});
        EXPECT_EQ(server.Stop(0), 0) << server.Err();
        const std::string out = TnTest::ReadFile(Temp.File("help.out"));
        EXPECT_EQ(out.rfind("usage: Vantor4 [-headless] [-f CONFIGURATION-FILE | CONFIGURATION-FILE]\n", 0), 0u) << out;
        EXPECT_NE(out.find("  -headless "), std::string::npos) << out;
        EXPECT_EQ(server.Err(), "");
        EXPECT_FALSE(fs::exists(Temp.File("data/store.fdb")));
    }
}

TEST_F(ProgramProcess, WithoutAConfigurationItSaysWhyAndEndsWithAFailureStatus) {
    TServer server(Temp, "none", {"-headless", "missing.conf"});
    ASSERT_TRUE(server.WaitFor("[status bar] Vantor 4 failed to start.")) << server.Err();
    // Nobody could mend it without a window: the program ends by itself, with a failure status.
    EXPECT_EQ(server.Stop(0), 1) << server.Err();
    const std::string err = server.Err();
    EXPECT_NE(err.find(" Configuration file \"missing.conf\" does not exit."), std::string::npos);
    EXPECT_NE(err.find(" Configuration file \"Vantor4.conf\" does not exit."), std::string::npos);
    EXPECT_NE(err.find(" Unable to configure Vantor 4; no configuration information found."), std::string::npos);
    EXPECT_NE(err.find(" Reason: no configuration information found."), std::string::npos) << err;
}

TEST_F(ProgramProcess, OnABusyPortItSaysWhyAndEndsWithAFailureStatus) {
    // Another listener holds the configured port.
    const int busy = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(Port));
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(busy, 1), 0);
    TServer server(Temp, "busy", {"-headless", "-f", "server.conf"});
    ASSERT_TRUE(server.WaitFor("[status bar] Vantor 4 failed to start.")) << server.Err();
    EXPECT_EQ(server.Stop(0), 1) << server.Err();
    ::close(busy);
    const std::string err = server.Err();
    // The reason names the port and what the system said, on the error stream and in the balloon.
    const std::size_t reason = err.find(" Reason: ");
    ASSERT_NE(reason, std::string::npos) << err;
    const std::string line = err.substr(reason, err.find('\n', reason) - reason);
    EXPECT_NE(line.find(std::to_string(Port)), std::string::npos) << line;
    EXPECT_NE(line.find("in use"), std::string::npos) << line;
    EXPECT_NE(err.find("[balloon error] Vantor 4: Vantor 4 failed to start. Reason: "), std::string::npos) << err;
    EXPECT_EQ(err.find(" Vantor 4 server is running."), std::string::npos);
}

namespace {
// A client for a server that may vanish: every failure is an answer (nil), never a test failure.
class TFragileClient {
public:
    explicit TFragileClient(int port) {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::connect(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        std::string line;
        hlvWire::ReadLine(FSocket, line, 5000);
        hlvWire::ReadLine(FSocket, line, 5000);
        char prompt[16];
        if (::recv(FSocket, prompt, sizeof prompt, MSG_WAITALL) != sizeof prompt) return;
        hlvWire::WriteLine(FSocket, "iff");
        hlvWire::ReadLine(FSocket, line, 5000);
        auto login = BaseRuntime::CotcIFF::CreateInstance("LI  ");
        login->SetNextLPString(User);
        login->SetNextLPString(Password);
        auto reply = Request(login.get());
        Ready = reply && reply->GetHeader() == "SNID";
    }
    ~TFragileClient() { ::close(FSocket); }
    Intf<BaseRuntime::ItcIFF> Request(BaseRuntime::ItcIFF* request) {
        const std::string bytes = pirnUtil::ChunkBytes(request);
        if (!hlvWire::WriteAll(FSocket, bytes.data(), bytes.size())) return nullptr;
        Intf<BaseRuntime::ItcIFF> reply;
        auto status = pirnUtil::TCPIPReadIFF(FSocket, reply, 10000);
        return status->GetSeverity() <= BaseRuntime::esInformational ? reply : nullptr;
    }
    bool Ready = false;

private:
    int FSocket = -1;
};

// A text that shows whether it came back whole: its length and its ends say who wrote it.
std::string Payload(const std::string& id) {
    std::string text = "<" + id + ">";
    while (text.size() < 1500) text += id + ";";
    return text + "</" + id + ">";
}
} // namespace

TEST_F(ProgramProcess, AKillDuringWritesKeepsEveryAcknowledgedWriteWholeAndTheDatabaseSound) {
    const std::string database = Temp.File("data/store.fdb");
    constexpr int Writers = 16;
    std::vector<std::vector<std::string>> acknowledged(Writers);
    {
        TServer server(Temp, "loaded", {"-headless", "-f", "server.conf"});
        ASSERT_TRUE(server.WaitFor(" Vantor 4 server is running.")) << server.Err();
        std::atomic<int> total{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (int w = 0; w < Writers; ++w)
            writers.emplace_back([&, w] {
                TFragileClient client(Port);
                if (!client.Ready) return;
                for (int n = 0; !stop && n < 2000; ++n) {
                    const std::string id = "w" + std::to_string(w) + "n" + std::to_string(n);
                    auto type = BaseRuntime::CotcIFF::CreateInstance("DTYP");
                    type->SetNextChar('T');
                    auto reply = client.Request(
                        Form("FORMENEW", {Form("FORMNTT ", {Chunk("NTID", id), Form("FORMDATA", {type, Chunk("TEXT", Payload(id))})})})
                            .get());
                    if (!reply) return; // the server is gone
                    reply->Rewind();
                    auto item = reply->GetEOT() ? nullptr : reply->GetNextChunk();
                    if (item && item->GetHeader() == "NTID") {
                        // The reply left the server: the write is acknowledged.
                        acknowledged[static_cast<std::size_t>(w)].push_back(id);
                        ++total;
                    }
                }
            });
        // Killed in the middle of the load, once every writer has had writes acknowledged.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (total < Writers * 10 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GE(total.load(), Writers * 10);
        EXPECT_EQ(server.Stop(SIGKILL), 128 + SIGKILL);
        stop = true;
        for (auto& t : writers) t.join();
    }
    std::size_t count = 0;
    for (const auto& ids : acknowledged) count += ids.size();
    ASSERT_GT(count, 0u);
    {
        // Restarted on the same database: no repair, every acknowledged write there and whole.
        TServer server(Temp, "restarted", {"-headless", "-f", "server.conf"});
        ASSERT_TRUE(server.WaitFor(" Vantor 4 server is running.")) << server.Err();
        EXPECT_EQ(server.Err().find("Created a new database"), std::string::npos);
        auto client = Client(Port);
        std::size_t whole = 0;
        for (const auto& ids : acknowledged)
            for (const std::string& id : ids) {
                const std::string text = ReadOverTheWire(*client, id);
                EXPECT_EQ(text, Payload(id)) << id;
                whole += text == Payload(id) ? 1 : 0;
            }
        EXPECT_EQ(whole, count);
        EXPECT_EQ(server.Stop(SIGTERM), 0) << server.Err();
    }
    // The engine's own check of every page and record finds nothing to mend.
    const std::string out = Temp.File("gfix.out");
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Sys::SpawnRequest check;
    check.Argv = {"gfix", "-v", "-full", "-n", database};
    check.StdOut = fd;
    check.StdErr = fd;
    const pid_t pid = Sys::Spawn(check);
    ::close(fd);
    EXPECT_EQ(Sys::WaitForExit(pid), 0) << TnTest::ReadFile(out);
    // Warnings may stay (a pointer page that still counts a page as not full after the kill: the engine mends
    // that as it goes); no error of a page, record, index or blob.
    std::istringstream report(TnTest::ReadFile(out));
    for (std::string line; std::getline(report, line);) {
        if (line.find("Number of") != std::string::npos) {
            EXPECT_NE(line.find("warnings"), std::string::npos) << line;
        }
    }
}
