#pragma once
// A connection as the commands see it, without a socket: the session a login bound, the shared-memory status,
// what was sent, and how often it was asked to stop or end. Command tests run their commands on it over a real
// session manager and store.

#include "objectserver/server/haldCPI.h"

#include <string>
#include <utility>
#include <vector>

namespace ServerTest {

class TConnectionDouble : public Vantor4::IhlvConnectionThread {
public:
    explicit TConnectionDouble(Rtl::Intf<Vantor4::IglosSession> session = nullptr, std::string peer = "127.0.0.1")
        : Session(std::move(session)), Peer(std::move(peer))
    {
    }
    Rtl::Intf<Vantor4::IglosSession> GetSession() override { return Session; }
    void SetSession(const Rtl::Intf<Vantor4::IglosSession>& session) override { Session = session; }
    std::string HandleText() override { return Handle; }
    std::string PeerAddress() override { return Peer; }
    Vantor4::hlvWire::TshmStatus GetSharedMemoryStatus() override { return Shm; }
    void SetSharedMemoryStatus(Vantor4::hlvWire::TshmStatus status) override { Shm = status; }
    void PurgeSharedMemory() override {}
    std::string Status() override { return "<Communication><Protocol>IFF</Protocol></Communication>"; }
    void Stop() override { ++Stopped; }
    void SendText(const std::string& line) override { Sent.push_back(line); }
    void SendError(BaseRuntime::ItcError* error) override { Sent.push_back(error->GetFormat()->AsText()); }
    void SendIFF(BaseRuntime::ItcIFF* chunk) override { Sent.push_back(chunk->GetHeader()); }
    std::string Prompt(const std::string&) override { return {}; }
    std::string ReadUntil(char) override { return {}; }
    void Terminate() override { ++Terminated; }

    Rtl::Intf<Vantor4::IglosSession> Session;
    std::string Peer;
    std::string Handle = "0000002A";
    Vantor4::hlvWire::TshmStatus Shm = Vantor4::hlvWire::shmDisabled;
    int Stopped = 0;
    int Terminated = 0;
    std::vector<std::string> Sent;
};

} // namespace ServerTest
