/*
 * Sets up a server and talks to it over a real socket. The TBenchServer constructor creates the
 * database, starts the daemon and stores the port it got; a TRawChunkClient needs that port, so
 * the server has to come first. The client logs in while it is constructed, with the account the
 * server was given, and then sends each request through Ask. Requests are built from the inside
 * out: Raw and Letter make single chunks and Chunk puts them into a parent. Failures along the way
 * are thrown as std::runtime_error, so an object that was constructed is ready for use.
 */
#pragma once
// What the object-server benchmarks share: a daemon running in the benchmark's process over a fresh store
// database with one login account, a chunk client on a socket of its own (greeting, login, then one request and
// its reply at a time) and small chunk builders.

#include "foundation/util/iff/tcIFF.h"
#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/haldDaemon.h"
#include "objectserver/server/hlvWireProtocol.h"
#include "objectserver/shared/pirnUtil.h"
#include "objectserver/store/tcDatabaseIB.h"
#include "objectserver/store/xdmSchema.h"
#include "objectserver/store/xdpBusinessRules.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace BenchSupport {

// A daemon on a free loopback port over a new store database in a temporary folder (named after the prefix).
// Benchmarks keep it to the end of main (BenchSupport::Kept): going, it stops the daemon as the server program
// does (its threads end, the store's business rules let the database go) and removes the folder.
struct TBenchServer {
    std::filesystem::path Folder;
    std::string DatabaseFile;
    Rtl::Intf<Vantor4::ItcHalvernDaemon> Daemon;
    std::uint16_t Port = 0;

    TBenchServer(const std::string& prefix, bool forcedWrites, const std::string& user, const std::string& password)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        // mkdtemp replaces the X characters in the string itself, so pattern holds the real folder
        // name afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        Folder = pattern;
        DatabaseFile = (Folder / "store.fdb").string();
        {
            // Lives in a block of its own, so this reference to the database is gone before the
            // daemon is configured with the same file.
            Rtl::Intf<Vantor4::ItcDatabase> db(
                static_cast<Vantor4::ItcDatabase*>(Rtl::New<Vantor4::TtcIBDatabase>(true)));
            db->SetDatabaseName(DatabaseFile);
            Vantor4::xdmSchema::CreateStoreDatabase(db.get(), forcedWrites);
        }
        // The raw pointer is kept for BoundPort below; the reference in Daemon owns the object.
        auto* daemon = Rtl::New<Vantor4::TtcHalvernDaemon>();
        Daemon = Rtl::Intf<Vantor4::ItcHalvernDaemon>(static_cast<Vantor4::ItcHalvernDaemon*>(daemon));
        Rtl::Intf<BaseRuntime::ItcError> status;
        // Port 0 lets the system choose a free port, so several benchmarks can run side by side.
        // The account holds a hash of the password, while the client logs in with the password
        // itself.
        Daemon->Configure("<HalvernDaemon><command><tcpip><port>0</port></tcpip></command><accounts><account><user>" +
                              user + "</user><password>" + Vantor4::ThaldAccounts::HashPassword(password, 1000) +
                              "</password></account></accounts><xdmInit version=\"2\"><dbType><ibx>" +
                              DatabaseFile + "</ibx></dbType></xdmInit></HalvernDaemon>",
                          status);
        if (status->GetSeverity() > BaseRuntime::esInformational)
            throw std::runtime_error(status->GetMessage());
        Daemon->Start();
        // Known only after Start, because the system picks the port when the socket is bound. Zero
        // is taken as a failed start.
        Port = daemon->BoundPort();
        if (!Port)
            throw std::runtime_error("the daemon did not start");
    }
    ~TBenchServer()
    {
        if (Daemon)
            Daemon->Stop();
        // The order matters: the daemon is stopped and let go, then the proxies are released, and
        // only then is the folder with the database file removed.
        Daemon = nullptr;
        Vantor4::CoxdpProxies::Release();
        std::error_code ignored;
        // The form with an error code reports a failed removal without throwing, which a
        // destructor must not do.
        std::filesystem::remove_all(Folder, ignored);
    }
    // A copy would stop the same daemon and remove the same folder a second time.
    TBenchServer(const TBenchServer&) = delete;
    TBenchServer& operator=(const TBenchServer&) = delete;
};

class TRawChunkClient {
public:
    TRawChunkClient(std::uint16_t port, const std::string& user, const std::string& password)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(FSocket);
            throw std::runtime_error("cannot connect");
        }
        std::string line;
        // Both lines must be taken off the socket before the prompt. ReadLine must not read past
        // the end of a line, since recv below goes to the socket directly.
        Vantor4::hlvWire::ReadLine(FSocket, line, 5000); // halvern=...
        Vantor4::hlvWire::ReadLine(FSocket, line, 5000); // iff
        char prompt[16];
        // The prompt is exactly 16 bytes with no line end. MSG_WAITALL waits for all of them, and
        // a shorter result counts as a failure. The content is not looked at.
        if (::recv(FSocket, prompt, sizeof prompt, MSG_WAITALL) != sizeof prompt)
            throw std::runtime_error("no protocol prompt");
        Vantor4::hlvWire::WriteLine(FSocket, "iff");
        Vantor4::hlvWire::ReadLine(FSocket, line, 5000);
        // The name is filled up with two blanks because a chunk name has four characters. The user
        // goes in before the password.
        auto login = BaseRuntime::CotcIFF::CreateInstance("LI  ");
        login->SetNextLPString(user);
        login->SetNextLPString(password);
        if (Ask(login.get())->GetHeader() != "SNID")
            throw std::runtime_error("login refused");
    }
    ~TRawChunkClient() { ::close(FSocket); }
    TRawChunkClient(const TRawChunkClient&) = delete;
    TRawChunkClient& operator=(const TRawChunkClient&) = delete;

    // Sends the whole request and then waits for its reply, so a client has one request under way
    // at a time. A status above informational or a missing reply throws; otherwise the result is
    // never null.
    Rtl::Intf<BaseRuntime::ItcIFF> Ask(BaseRuntime::ItcIFF* request)
    {
        const std::string bytes = Vantor4::pirnUtil::ChunkBytes(request);
        Vantor4::hlvWire::WriteAll(FSocket, bytes.data(), bytes.size());
        Rtl::Intf<BaseRuntime::ItcIFF> reply;
        auto status = Vantor4::pirnUtil::TCPIPReadIFF(FSocket, reply, 30000);
        if (status->GetSeverity() > BaseRuntime::esInformational || !reply)
            throw std::runtime_error(status->GetMessage());
        return reply;
    }

private:
    int FSocket = -1;
};

// Adds the parts in the order given, and the result can itself be a part of another chunk. An
// empty list gives a chunk without parts.
inline Rtl::Intf<BaseRuntime::ItcIFF> Chunk(const std::string& name,
                                            std::initializer_list<Rtl::Intf<BaseRuntime::ItcIFF>> parts)
{
    auto chunk = BaseRuntime::CotcIFF::CreateInstance(name);
    for (const auto& part : parts)
        chunk->SetNextChunk(part.get());
    return chunk;
}

inline Rtl::Intf<BaseRuntime::ItcIFF> Raw(const std::string& name, const std::string& text)
{
    auto chunk = BaseRuntime::CotcIFF::CreateInstance(name);
    chunk->SetNextString(text);
    return chunk;
}

inline Rtl::Intf<BaseRuntime::ItcIFF> Letter(const std::string& name, char letter)
{
    auto chunk = BaseRuntime::CotcIFF::CreateInstance(name);
    chunk->SetNextChar(letter);
    return chunk;
}

} // namespace BenchSupport
