#include "objectserver/server/hlvWireProtocol.h"

#include "foundation/util/errors/tcLog.h"
#include "foundation/util/system/tcSystem.h"
#include "objectserver/shared/haldError.h"
#include "objectserver/shared/pirnError.h"
#include "objectserver/shared/pirnUtil.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>

using namespace BaseRuntime;

namespace Vantor4 {
namespace hlvWire {

bool WriteAll(int socket, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t sent = ::send(socket, p, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool WriteLine(int socket, const std::string& line)
{
    const std::string text = line + "\r\n";
    return WriteAll(socket, text.data(), text.size());
}

bool ReadLine(int socket, std::string& line, std::int32_t timeoutMs, std::size_t maxLength)
{
    std::string text;
    for (;;) {
        pollfd fd{socket, POLLIN, 0};
        int ready = ::poll(&fd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char c;
        ssize_t got = ::recv(socket, &c, 1, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        if (c == '\n')
            break;
        text += c;
        if (text.size() >= maxLength)
            break;
    }
    line = Rtl::Trim(text);
    return true;
}

bool SendChunk(int socket, ItcIFF* chunk)
{
    const std::string bytes = pirnUtil::ChunkBytes(chunk);
    return !bytes.empty() && WriteAll(socket, bytes.data(), bytes.size());
}

std::string HandleText(std::uint32_t handle)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08X", handle);
    return text;
}

} // namespace hlvWire

// ---- Mappings handed out

void ThlvShmHandleQueue::Add(const Rtl::Intf<ItcSharedMemory>& region)
{
    TEntry entry{region, std::chrono::steady_clock::now(), {}, 0};
    const auto* data = static_cast<const std::uint8_t*>(region->GetData());
    const std::size_t size = static_cast<std::size_t>(region->GetSize());
    for (int i = 0; i < 8 && std::size_t(i) < size; ++i)
        entry.Complement[i] = static_cast<std::uint8_t>(~data[i]);
    if (size >= 12 && std::memcmp(data, "FORM", 4) == 0 && std::memcmp(data + 8, "PXYX", 4) == 0) {
        std::size_t at = 12;
        while (at + 12 <= size) {
            std::uint32_t part = (std::uint32_t(data[at + 4]) << 24) | (std::uint32_t(data[at + 5]) << 16) |
                                 (std::uint32_t(data[at + 6]) << 8) | data[at + 7];
            if (std::memcmp(data + at, "PXYC", 4) == 0 && part >= 4) {
                entry.Marker = at + 8;
                break;
            }
            at += 8 + std::size_t(part) + (part & 1);
        }
    }
    FEntries.push_back(std::move(entry));
}

bool ThlvShmHandleQueue::IsDone(const TEntry& entry, std::chrono::steady_clock::time_point now)
{
    if (now - entry.Created > std::chrono::milliseconds(hlvWire::ShmMappingLifetimeMs))
        return true;
    const auto* data = static_cast<const std::uint8_t*>(entry.Region->GetData());
    if (entry.Marker)
        return data[entry.Marker] || data[entry.Marker + 1] || data[entry.Marker + 2] || data[entry.Marker + 3];
    return entry.Region->GetSize() >= 8 && std::memcmp(data, entry.Complement, 8) == 0;
}

void ThlvShmHandleQueue::Sweep(std::chrono::steady_clock::time_point now)
{
    while (!FEntries.empty() && IsDone(FEntries.front(), now))
        FEntries.pop_front();
}

// ---- The connection

ThlvWireConnection::ThlvWireConnection(int socket, IhlvCommandSink* sink, ThlvWireOptions options,
                                       std::uint32_t handle)
    : FSocket(socket), FSink(sink), FOptions(std::move(options)), FHandle(handle)
{
}

ThlvWireConnection::~ThlvWireConnection() = default;

std::string ThlvWireConnection::Handshake()
{
    if (!hlvWire::WriteLine(FSocket, std::string("halvern=") + hlvWire::ProtocolVersion) ||
        !hlvWire::WriteLine(FSocket, "iff") || !hlvWire::WriteAll(FSocket, "Enter protocol: ", 16))
        return {};
    std::string answer;
    if (!hlvWire::ReadLine(FSocket, answer, FOptions.ReadTimeoutMs))
        return {};
    if (FOptions.AcceptsConnections && !FOptions.AcceptsConnections()) {
        hlvWire::WriteLine(FSocket, haldError::ErrorToText(E_HALD_NoConnectionsAllowed));
        return {};
    }
    if (std::find(FOptions.AllowedProtocols.begin(), FOptions.AllowedProtocols.end(), answer) ==
        FOptions.AllowedProtocols.end()) {
        hlvWire::WriteLine(FSocket, haldError::ErrorToText(E_HALD_BadProtocolRequest, answer, HandleText()));
        return {};
    }
    if (!hlvWire::WriteLine(FSocket, "OK"))
        return {};
    return answer;
}

Rtl::Intf<ItcIFF> ThlvWireConnection::Handle(ItcIFF* request, int depth)
{
    using namespace pirnHeaders;
    auto status = [](const Rtl::Intf<ItcError>& error) { return error->GetFormat()->AsIFF(); };
    if (!request || request->GetIsEmpty())
        return status(CohaldError::CreateInstance(E_CPI_ProtocolError, "empty request"));
    const std::string name = request->GetHeader();
    try {
        if (request->GetIsCAT()) {
            if (depth >= hlvWire::MaxBatchDepth)
                return status(CohaldError::CreateInstance(E_CPI_ProtocolError, "batches nested too deeply"));
            auto reply = CotcIFF::CreateInstance(IFF_CATHALD);
            request->Rewind();
            while (!request->GetEOT()) {
                auto item = request->GetNextChunk();
                auto answer = Handle(item.get(), depth + 1);
                reply->SetNextChunk(answer.get());
            }
            return reply;
        }
        if (name == IFF_LOGIN) {
            std::string session;
            auto reply = FSink->Login(request, session);
            if (!session.empty())
                FSessionID = session;
            return reply ? reply : status(CohaldError::CreateInstance(E_HALD_UnexpectedException, "no login reply"));
        }
        if (FSessionID.empty() || !FSink->IsSessionValid(FSessionID))
            return status(CohaldError::CreateInstance(E_HALD_NoConnection, "Must be logged in first. Command rejected."));
        if (name == IFF_LOGOUT) {
            FLogoutRequested = true;
            return status(CohaldError::CreateInstance(I_HALD_CommandLogout, "", HandleText()));
        }
        if (name == IFF_PX1PLUS)
            return Negotiate(request, hlvWire::shmWrapped);
        if (name == IFF_PXYPLUS)
            return Negotiate(request, hlvWire::shmDestructive);
        if (name == IFF_PXYMINUS) {
            FShmStatus = hlvWire::shmDisabled;
            return status(CohaldError::CreateInstance(S_HALD_Success, "Shared memory transfers disabled."));
        }
        if (name == IFF_PXYM) {
            if (FShmStatus == hlvWire::shmDisabled)
                return status(CohaldError::CreateInstance(E_CPI_BadCommand, name));
            return RequestThroughMapping(request, depth);
        }
        auto reply = FSink->Execute(FSessionID, request);
        if (!reply)
            return status(CohaldError::CreateInstance(E_CPI_BadCommand, name));
        return reply;
    } catch (const EiffException& e) {
        return status(CohaldError::CreateInstance(E_CPI_ProtocolError, e.Message()));
    } catch (const Rtl::Exception& e) {
        return status(haldError::LogError(E_HALD_UnexpectedException, e.Message()));
    } catch (const std::exception& e) {
        return status(haldError::LogError(E_HALD_UnexpectedException, e.what()));
    }
}

Rtl::Intf<ItcIFF> ThlvWireConnection::Negotiate(ItcIFF* request, hlvWire::TshmStatus wanted)
{
    auto status = [](const Rtl::Intf<ItcError>& error) { return error->GetFormat()->AsIFF(); };
    FShmStatus = hlvWire::shmDisabled;
    request->Rewind();
    const std::string mapping = request->GetNextLPString();
    const std::int32_t size = request->GetNextLong();
    const std::string key = request->GetNextLPString();
    Rtl::Intf<ItcIFF> found;
    auto read = pirnUtil::ShmReadIFF(mapping, static_cast<std::uint32_t>(size), found);
    const auto severity = read->GetSeverity();
    if (severity >= esError)
        return status(CohaldError::CreateInstance(
            E_HALD_NoSharedMemory, "Could not access shared memory",
            Rtl::UpperCase(tcError::SeverityName(severity)) + ": " + read->GetMessage()));
    if (!found || found->GetIsEmpty())
        return status(CohaldError::CreateInstance(E_HALD_NoSharedMemory,
                                                  "No valid IFF chunk was transferred via shared memory"));
    if (found->GetHeader() != pirnHeaders::IFF_TEXT)
        return status(CohaldError::CreateInstance(
            E_HALD_NoSharedMemory,
            "Encountered \"" + found->GetHeader() + "\" header when \"" + pirnHeaders::IFF_TEXT + "\" was expected."));
    found->Rewind();
    if (found->GetNextUPString() != key)
        return status(CohaldError::CreateInstance(
            E_HALD_NoSharedMemory,
            "A valid IFF chunk was transferred via shared memory, but it contained the wrong key value."));
    FShmStatus = wanted;
    return status(CohaldError::CreateInstance(S_HALD_Success, "Shared memory transfers initialized."));
}

Rtl::Intf<ItcIFF> ThlvWireConnection::RequestThroughMapping(ItcIFF* request, int depth)
{
    request->Rewind();
    const std::string mapping = request->GetNextLPString();
    const std::int32_t size = request->GetNextLong();
    Rtl::Intf<ItcIFF> found;
    auto read = pirnUtil::ShmReadIFF(mapping, static_cast<std::uint32_t>(size), found);
    if (read->GetSeverity() >= esWarning)
        return read->GetFormat()->AsIFF();
    if (depth >= hlvWire::MaxBatchDepth)
        return CohaldError::CreateInstance(E_CPI_ProtocolError, "requests nested too deeply")->GetFormat()->AsIFF();
    return Handle(found.get(), depth + 1);
}

bool ThlvWireConnection::SendReply(ItcIFF* reply)
{
    const std::string bytes = pirnUtil::ChunkBytes(reply);
    bool sent;
    if (FShmStatus != hlvWire::shmDisabled && bytes.size() > std::size_t(hlvWire::ShmReplyLimit)) {
        Rtl::Intf<ItcIFF> content(reply);
        if (FShmStatus == hlvWire::shmWrapped)
            content = pirnUtil::ShmWrapIFF(reply);
        const std::string name = FSessionID + tcSystem::CreateNewUUID();
        Rtl::Intf<ItcSharedMemory> region;
        auto written = pirnUtil::ShmSendIFF(name, content.get(), region);
        if (written->GetSeverity() > esInformational) {
            tcLog::Log()->LogError(written.get());
            sent = hlvWire::SendChunk(FSocket, written->GetFormat()->AsIFF().get());
        } else {
            FMappings.Add(region);
            auto notice = CotcIFF::CreateInstance(pirnHeaders::IFF_PXYM);
            notice->SetNextLPString(name);
            notice->SetNextLong(region->GetSize());
            sent = hlvWire::SendChunk(FSocket, notice.get());
        }
    } else {
        sent = !bytes.empty() && hlvWire::WriteAll(FSocket, bytes.data(), bytes.size());
    }
    if (FShmStatus != hlvWire::shmDisabled)
        FMappings.Sweep();
    if (!sent)
        tcLog::Log()->LogMessage("Attempted to send an IFF chunk after connection lost.");
    return sent;
}

void ThlvWireConnection::Serve()
{
    bool disconnectPending = false;
    while (!FTerminated) {
        if (disconnectPending) {
            // Give the peer time to read the fatal record before the connection goes.
            std::unique_lock lock(FWaitLock);
            FWake.wait_for(lock, std::chrono::milliseconds(FOptions.DisconnectDelayMs), [this] { return FTerminated.load(); });
            break;
        }
        Rtl::Intf<ItcIFF> request;
        auto read = pirnUtil::TCPIPReadIFF(FSocket, request, FOptions.ReadTimeoutMs);
        if (FTerminated)
            break;
        const auto severity = read->GetSeverity();
        if (severity == esFatal) {
            tcLog::Log()->LogError(read.get());
            hlvWire::SendChunk(FSocket, read->GetFormat()->AsIFF().get());
            disconnectPending = true;
            continue;
        }
        if (severity > esInformational) {
            if (!hlvWire::SendChunk(FSocket, read->GetFormat()->AsIFF().get()))
                break;
            continue;
        }
        auto reply = Handle(request.get());
        if (!SendReply(reply.get()) || FLogoutRequested)
            break;
    }
    FMappings.Clear();
    if (!FSessionID.empty())
        FSink->EndSession(FSessionID);
    FSessionID.clear();
}

void ThlvWireConnection::Terminate()
{
    {
        std::lock_guard lock(FWaitLock);
        FTerminated = true;
    }
    FWake.notify_all();
    // Wakes a read that waits for the peer.
    ::shutdown(FSocket, SHUT_RD);
}

} // namespace Vantor4
