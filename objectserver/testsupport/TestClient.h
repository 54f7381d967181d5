#pragma once
// A scripted client of the object server for tests and benchmarks: a blocking socket on 127.0.0.1 that reads
// the greeting, chooses the chunk protocol, logs in and sends requests one at a time. Failed expectations on
// what the server sends are reported to the running test.

#include "foundation/util/errors/tcError.h"
#include "foundation/util/iff/tcIFF.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ServerTest {

using BaseRuntime::CotcError;
using BaseRuntime::CotcIFF;
using BaseRuntime::ItcIFF;
using BaseRuntime::esSuccess;
using Rtl::Intf;

// A client socket on 127.0.0.1.
class TClient {
public:
    explicit TClient(std::uint16_t port);
    ~TClient();
    TClient(const TClient&) = delete;
    TClient& operator=(const TClient&) = delete;

    // Up to N bytes: fewer when the server closes or stays silent for 5 s.
    std::string Receive(std::size_t n);
    // One line with its LF; what came before a close, then "<closed>".
    std::string Line();
    void Send(const std::string& bytes);
    // Reads the greeting and chooses the chunk protocol.
    void Greet();
    Intf<ItcIFF> Ask(const char* header) { return Request(CotcIFF::CreateInstance(header).get()); }
    // Sends a request and reads its reply (nil when none came within 5 s).
    Intf<ItcIFF> Request(ItcIFF* request);
    // "LI  " with a user name and a password; the session identifier, or empty when refused.
    std::string Login(const std::string& user, const std::string& password);
    // An unknown chunk: every processor answers "bad command".
    std::string Probe();
    bool Closed();
    // Reads and drops what comes until the server closes (true) or stays silent for 5 s (false).
    bool WaitClosed();
    // The next chunk the server sends (nil when none came within 5 s).
    Intf<ItcIFF> Next();
    std::uint16_t LocalPort();
    bool Connected = false;

private:
    int FSocket = -1;
};

} // namespace ServerTest
