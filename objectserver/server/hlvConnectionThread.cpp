/*
 * Serves one client connection from greeting to close and keeps the shared memory regions that
 * carry its large replies. Run greets the peer, then repeats Execute, which takes one step of the
 * protocol in FState: the handshake chooses chunks or command line, and later steps read a
 * request, pass it to a processor and send the answer. Replies above a size limit go through a
 * region the handle queue holds until the client marks it read or it grows stale. Other threads
 * end the connection through FStopped and a shutdown under FLock; only CloseSocket closes the
 * descriptor.
 */
#include "objectserver/server/hlvConnectionThread.h"

#include "foundation/util/errors/tcLog.h"
#include "foundation/util/system/tcSystem.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/server/tcJCLDebug.h"
#include "objectserver/shared/pirnUtil.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace BaseRuntime;

namespace Vantor4 {

// ---- Handle queue

namespace {
// A word that does not lie wholly inside the region reads as 0: with size 6, index 0 is read and
// index 1 gives 0. Host byte order is enough, as the words are only compared with others read the
// same way.
std::uint32_t Word(const std::uint8_t* data, std::size_t size, std::size_t index)
{
    std::uint32_t word = 0;
    if ((index + 1) * 4 <= size)
        std::memcpy(&word, data + index * 4, 4);
    return word;
}

std::uint32_t BigEndian(const std::uint8_t* p)
{
    // The top byte is widened before its shift, since 0x80 or more shifted as int would reach the
    // sign bit.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Offset of the "PXYC" long of a region that holds "FORMPXYX"; 0 when it holds none.
std::size_t FindReleaseMarker(const std::uint8_t* data, std::size_t size)
{
    if (size < 12 || std::memcmp(data, "FORM", 4) != 0 || std::memcmp(data + 8, "PXYX", 4) != 0)
        return 0;
    // The form's length counts from byte 8 and comes from the data itself, so the end is held to
    // the region's real size.
    const std::size_t end = std::min<std::size_t>(size, 8 + std::size_t(BigEndian(data + 4)));
    std::size_t at = 12;
    while (at + 8 <= end) {
        const std::uint32_t part = BigEndian(data + at + 4);
        // The value follows the 8-byte part header, so a marker in the first part sits at 12 + 8 =
        // 20. No valid offset can be 0, which leaves 0 free to mean none.
        if (std::memcmp(data + at, "PXYC", 4) == 0)
            return part >= 4 && at + 12 <= end ? at + 8 : 0;
        // Parts are padded to an even length: one of 5 bytes advances by 8 + 5 + 1 = 14.
        at += 8 + std::size_t(part) + (part & 1);
    }
    return 0;
}
} // namespace

// Without a clock the queue uses Rtl::Now. A clock passed in must count in days, because IsDone
// converts differences on that basis.
ThaldSharedMemoryQueue::ThaldSharedMemoryQueue(TClock clock) : FClock(clock ? std::move(clock) : TClock(Rtl::Now)) {}

ThaldSharedMemoryQueue::~ThaldSharedMemoryQueue()
{
    // Regions still waiting for the client are released too. No lock is taken, so no other thread
    // may be using the queue by now.
    while (FTail)
        Unlink(FTail);
}

void ThaldSharedMemoryQueue::Add(ItcSharedMemory* region)
{
    auto* item = new TItem;
    item->Region = region;
    if (region && region->GetData()) {
        const auto* data = static_cast<const std::uint8_t*>(region->GetData());
        const auto size = static_cast<std::size_t>(std::max(region->GetSize(), 0));
        // Without a marker, the client reports that it has read the region by inverting the first
        // two words, so their complements are noted while the content is still as written:
        // 0x00000001 is awaited as 0xFFFFFFFE. A region under 8 bytes can never match, as its
        // missing word reads 0 and the complement of 0 is not 0; it leaves by age.
        item->Completion[0] = ~Word(data, size, 0);
        item->Completion[1] = ~Word(data, size, 1);
        item->Marker = FindReleaseMarker(data, size);
        item->MarkerSearched = true;
    }
    std::lock_guard lock(FLock);
    // Stamped under the lock, so that items stand in the list in the order of their creation times
    // as long as the clock does not go back.
    item->Created = FClock();
    // New items go in at the head, which leaves the oldest at FTail, where Purge starts. The list
    // owns the item until Unlink deletes it.
    item->Older = FHead;
    if (FHead)
        FHead->Newer = item;
    FHead = item;
    if (!FTail)
        FTail = item;
    ++FCount;
}

bool ThaldSharedMemoryQueue::IsDone(TItem& item, Rtl::TDateTime now)
{
    // Times are in days, so the factor gives milliseconds, and rounding absorbs floating-point
    // error. Whole seconds are then compared strictly: with a time-out of 60, 60999 ms gives 60
    // and the item stays, 61000 ms gives 61 and it is done.
    const auto elapsedMs = std::llround((now - item.Created) * 86400000.0);
    if (elapsedMs / 1000 > item.StaleTimeOut)
        return true;
    // With no data there is no signal to look for, so such an item can leave only by the age test
    // above.
    if (!item.Region || !item.Region->GetData())
        return false;
    const auto* data = static_cast<const std::uint8_t*>(item.Region->GetData());
    const auto size = static_cast<std::size_t>(std::max(item.Region->GetSize(), 0));
    // Reached when the region had no data at the time of Add. The result is kept, so the search
    // runs once per item.
    if (!item.MarkerSearched) {
        item.Marker = FindReleaseMarker(data, size);
        item.MarkerSearched = true;
    }
    // With a marker, any non-zero value written there means done, and the first two words are not
    // looked at.
    if (item.Marker)
        return BigEndian(data + item.Marker) != 0;
    return Word(data, size, 0) == item.Completion[0] && Word(data, size, 1) == item.Completion[1];
}

void ThaldSharedMemoryQueue::Unlink(TItem* item)
{
    // A missing neighbour means the item is at an end of the list, so FHead or FTail moves
    // instead. Purge calls this with FLock held, and the pointer is invalid afterwards.
    if (item->Newer)
        item->Newer->Older = item->Older;
    else
        FHead = item->Older;
    if (item->Older)
        item->Older->Newer = item->Newer;
    else
        FTail = item->Newer;
    --FCount;
    delete item; // releases the region, which unmaps and closes it
}

void ThaldSharedMemoryQueue::Purge()
{
    std::lock_guard lock(FLock);
    const Rtl::TDateTime now = FClock();
    // Stops at the oldest item that is not done: if A is unread and the newer B has been read,
    // both stay until A is read or stale.
    while (FTail && IsDone(*FTail, now))
        Unlink(FTail);
}

std::int32_t ThaldSharedMemoryQueue::Count()
{
    std::lock_guard lock(FLock);
    return FCount;
}

std::string ThaldSharedMemoryQueue::Status()
{
    std::lock_guard lock(FLock);
    // Summed in 64 bits, since several large regions together can exceed a 32-bit total.
    std::int64_t total = 0;
    std::string regions;
    // Lists the newest region first. The lock is held throughout, so no item can be deleted during
    // the walk.
    for (TItem* item = FHead; item; item = item->Older) {
        const std::string names[] = {"allocated"};
        std::string memory;
        if (item->Region) {
            total += item->Region->GetSize();
            const std::string values[] = {"true"};
            memory = tcXML::BuildXMLNode("SharedMemory", names, values,
                                         tcXML::BuildXMLStr("name", item->Region->GetName()) +
                                             tcXML::BuildXMLInt("size", item->Region->GetSize()));
        } else {
            const std::string values[] = {"false"};
            memory = tcXML::EmptyTag("SharedMemory", names, values);
        }
        regions += tcXML::BuildXMLNode(
            "SharedMemoryRegion",
            tcXML::BuildXMLBoolean("CompletedValueExists", item->Completion[0] != 0 || item->Completion[1] != 0) +
                memory + tcXML::BuildXMLInt("StaleHandleTimeOut", item->StaleTimeOut) +
                tcXML::BuildXMLDateTime("WhenCreated", item->Created));
    }
    return tcXML::BuildXMLNode("SharedMemoryHandleQueue",
                               tcXML::BuildXMLInt("count", FCount) + tcXML::BuildXMLInt("TotalMemory", total) + regions);
}

Rtl::Intf<IhaldSharedMemoryQueue> CohaldSharedMemoryQueue::CreateInstance(ThaldSharedMemoryQueue::TClock clock)
{
    return Rtl::Intf<IhaldSharedMemoryQueue>(
        static_cast<IhaldSharedMemoryQueue*>(Rtl::New<ThaldSharedMemoryQueue>(std::move(clock))));
}

// ---- Addresses

namespace {
// The outputs are written only on success, so a failure or another address family leaves the
// caller's values as they were.
bool AddressText(const sockaddr_storage& address, std::string& text, std::uint16_t& port)
{
    char buffer[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        if (!::inet_ntop(AF_INET, &in.sin_addr, buffer, sizeof buffer))
            return false;
        port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in = reinterpret_cast<const sockaddr_in6&>(address);
        if (!::inet_ntop(AF_INET6, &in.sin6_addr, buffer, sizeof buffer))
            return false;
        port = ntohs(in.sin6_port);
    } else {
        return false;
    }
    text = buffer;
    return true;
}
} // namespace

ThlvEndpoints ThlvEndpoints::OfSocket(int socket)
{
    ThlvEndpoints endpoints;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        AddressText(address, endpoints.LocalAddress, endpoints.LocalPort);
    // The first call has overwritten both the address and the length, and the second takes the
    // length as its buffer size. If the peer has already gone, the peer fields keep their
    // defaults.
    address = {};
    length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        AddressText(address, endpoints.PeerAddress, endpoints.PeerPort);
    return endpoints;
}

// ---- The connection

ThlvConnectionThread::ThlvConnectionThread(int socket, std::uint32_t handle,
                                           std::shared_ptr<const ThlvConnectionOptions> options)
    : FSocket(socket), FHandle(handle), FOptions(std::move(options)), FEndpoints(ThlvEndpoints::OfSocket(socket)),
      FConnectionKey(tcSystem::CreateNewUUID()), FHandleQueue(CohaldSharedMemoryQueue::CreateInstance())
{
    // Other methods use FOptions without a check, so a null pointer is replaced by default options
    // here.
    if (!FOptions)
        FOptions = std::make_shared<ThlvConnectionOptions>();
}

ThlvConnectionThread::~ThlvConnectionThread()
{
    if (Rtl::Intf<IglosSession> session = std::exchange(FSession, nullptr)) {
        // The heartbeat holds this object's address: it lets go of it first, whatever state the session is in
        // (one ended elsewhere returns from Terminate at once). Its stop waits for an expiry in progress, so no
        // Terminate reaches this object once it returns.
        ReleaseHeartbeat(session.get());
        // An exception leaving a destructor would end the process, and the socket still has to be
        // closed.
        try {
            session->Terminate();
        } catch (...) {
        }
    }
    // After Run the socket is already closed and this changes nothing; it matters for a connection
    // whose Run was never called.
    CloseSocket();
}

void ThlvConnectionThread::ReleaseHeartbeat(IglosSession* session)
{
    // A heartbeat that fails to stop must not keep the caller from ending or replacing the
    // session.
    try {
        if (auto heartbeat = session->GetHeartbeat())
            heartbeat->Stop();
    } catch (...) {
    }
}

void ThlvConnectionThread::Run()
{
    // A greeting that throws still passes through OnDisconnect and CloseSocket below, so the end
    // is logged and the descriptor released.
    try {
        OnConnect();
    } catch (...) {
        Stop();
    }
    // One step per pass lets a stop from another thread be noticed between steps; Terminate's
    // shutdown cuts short a step that is waiting in a read.
    while (!FStopped)
        Execute();
    OnDisconnect();
    CloseSocket();
}

void ThlvConnectionThread::OnConnect()
{
    SendText("halvern=" + FOptions->Version);
    SendText("iff");
    haldError::LogError(I_HALD_ConnectionReceived, "", HandleText());
}

void ThlvConnectionThread::Execute()
{
    try {
        switch (FState.load()) {
        case psHandshake:
            HandshakeStep();
            break;
        case psChunks:
            ChunkLoopStep();
            break;
        case psCommandLine:
            CommandLineStep();
            break;
        }
    } catch (...) {
        // The steps answer their own exceptions; one that still escapes ends the connection.
        Stop();
    }
}

void ThlvConnectionThread::HandshakeStep()
{
    if (FStopped)
        return;
    std::string answer;
    // The length is that of the prompt without its terminating zero and must change with the text.
    if (!hlvWire::WriteAll(FSocket, "Enter protocol: ", 16)) {
        Lost();
        return;
    }
    // The login time-out also ends a read, by shutting the reading side. That case gets its own
    // record; other failures end the connection without one.
    if (!hlvWire::ReadLine(FSocket, answer, FOptions->ReadTimeoutMs)) {
        if (!AnswerLoginTimeOut())
            Stop();
        return;
    }
    // Checked only once the peer has answered the prompt. Without a callback, connections are
    // accepted.
    if (FOptions->AcceptsConnections && !FOptions->AcceptsConnections()) {
        SendError(haldError::LogError(E_HALD_NoConnectionsAllowed).get());
        Stop();
        return;
    }
    const auto& allowed = FOptions->AllowedProtocols;
    ThlvProtocolState state = psHandshake;
    // The answer must be in the configured list and also be one of the two names known here,
    // matched exactly: "IFF" is refused, and so is a listed name that has no state.
    if (std::find(allowed.begin(), allowed.end(), answer) != allowed.end()) {
        if (answer == "iff")
            state = psChunks;
        else if (answer == "cl")
            state = psCommandLine;
    }
    if (state == psHandshake) {
        SendError(haldError::LogError(E_HALD_BadProtocolRequest, answer, HandleText()).get());
        Stop();
        return;
    }
    SendText("OK");
    haldError::LogError(I_HALD_ProtocolChanged, "New protocol is " + answer, HandleText());
    // Changed last: SendError answers in text up to here, and in chunks afterwards if "iff" was
    // chosen.
    FState = state;
}

void ThlvConnectionThread::SendUnexpectedException(const std::string& message)
{
    std::string stack;
    // The stack is an extra: if gathering it fails, the record still goes out with the lines
    // collected so far.
    try {
        const TtcStringArray lines = CojclException::CreateInstance()->GetStackLines();
        for (std::int32_t i = 0; i < lines.Length(); ++i)
            stack += (i ? "\r\n" : "") + lines[i];
    } catch (...) {
    }
    SendError(haldError::LogError(E_HALD_UnexpectedException, message, stack).get());
}

void ThlvConnectionThread::ChunkLoopStep()
{
    if (FStopped)
        return;
    if (FDisconnectPending) {
        // Give the client time to read the fatal record before the connection goes.
        std::unique_lock lock(FLock);
        // The condition covers a Terminate that came before the wait as well as spurious wake-ups;
        // one during the delay ends it at once.
        FWake.wait_for(lock, std::chrono::milliseconds(FOptions->DisconnectDelayMs), [this] { return FStopped.load(); });
        FStopped = true;
        return;
    }
    try {
        Rtl::Intf<ItcIFF> request;
        // An unchecked peer gets no more memory than a login takes; the header alone tells, before any data.
        const std::uint64_t limit = FLoggedIn ? pirnUtil::MaxChunkSize : FOptions->PreLoginChunkLimit;
        auto status = pirnUtil::TCPIPReadIFF(FSocket, request, FOptions->ReadTimeoutMs, limit);
        // Tested before the status, because a read cut short by a stop or by the login time-out
        // must not be answered as a bad request.
        if (FStopped || AnswerLoginTimeOut())
            return;
        if (status->GetSeverity() <= esWarning) {
            // An empty chunk gets no answer, and the next step reads again.
            if (request && !request->GetIsEmpty()) {
                haldError::LogError(I_HALD_CommandReceived, request->GetHeader(), HandleText());
                Rtl::Intf<ItcIFF> reply;
                if (FOptions->ChunkProcessor)
                    FOptions->ChunkProcessor->ProcessCommand(*this, request.get(), reply);
                else
                    reply = CohaldError::CreateInstance(E_CPI_BadCommand, request->GetHeader())->GetFormat()->AsIFF();
                if (reply && !reply->GetIsEmpty())
                    SendIFF(reply.get());
            }
        } else {
            tcLog::Log()->LogError(status.get());
            // A fatal status does not end the connection at once: the record goes out first, and
            // the next step waits before stopping. After a lesser error the next request is read
            // as usual.
            if (status->GetSeverity() == esFatal)
                FDisconnectPending = true;
            SendError(status.get());
        }
    } catch (const Rtl::Exception& e) {
        // An exception costs only the request that raised it: the client gets a record and the
        // loop goes on.
        SendUnexpectedException(e.Message());
    } catch (const std::exception& e) {
        SendUnexpectedException(e.what());
    }
}

void ThlvConnectionThread::CommandLineStep()
{
    if (FStopped)
        return;
    try {
        if (!hlvWire::WriteAll(FSocket, "halvern> ", 9)) {
            Lost();
            return;
        }
        std::string line;
        if (!hlvWire::ReadLine(FSocket, line, FOptions->ReadTimeoutMs)) {
            if (!AnswerLoginTimeOut())
                Stop();
            return;
        }
        haldError::LogError(I_HALD_CommandReceived, line, HandleText());
        // When the processor leaves this null, nothing is sent here and the next step shows the
        // prompt again.
        Rtl::Intf<ItcError> record;
        if (FOptions->CommandLineProcessor)
            FOptions->CommandLineProcessor->ProcessCommand(*this, line, record);
        else
            record = CohaldError::CreateInstance(E_CPI_BadCommand, line);
        if (record) {
            tcLog::Log()->LogError(record.get());
            // The short text form: severity word, message and the record's ID (a login's session, an object).
            SendText(record->GetFormat()->AsUserText());
        }
    } catch (const Rtl::Exception& e) {
        SendError(haldError::LogError(E_HALD_UnexpectedException, e.Message()).get());
    } catch (const std::exception& e) {
        SendError(haldError::LogError(E_HALD_UnexpectedException, e.what()).get());
    }
}

void ThlvConnectionThread::OnDisconnect()
{
    Stop();
    haldError::LogError(I_HALD_ConnectionLost, "OnDisconnectHandler", HandleText());
}

void ThlvConnectionThread::Lost()
{
    // With FConnected cleared, later sends become log entries instead of writes. The descriptor
    // stays open until CloseSocket.
    FConnected = false;
    FStopped = true;
}

void ThlvConnectionThread::CloseSocket()
{
    // The lock pairs with Terminate and LoginTimedOut: without it they could shut down a
    // descriptor number that the system has already given to another connection. The -1 makes a
    // second call harmless.
    std::lock_guard lock(FLock);
    FConnected = false;
    if (FSocket >= 0) {
        ::close(FSocket);
        FSocket = -1;
    }
}

void ThlvConnectionThread::Terminate()
{
    {
        std::lock_guard lock(FLock);
        // Set under the lock so that the delay in ChunkLoopStep cannot test the flag, find it
        // clear and then miss the notification. The socket is shut down rather than closed, as the
        // connection's thread may still be using it.
        FStopped = true;
        // Wakes a read that waits for the client; the peer sees the close at once.
        if (FSocket >= 0)
            ::shutdown(FSocket, SHUT_RDWR);
    }
    FWake.notify_all();
}

std::chrono::steady_clock::time_point ThlvConnectionThread::LoginDeadline() const
{
    // A negative time-out counts as 0, which puts the deadline at the moment of acceptance.
    return FAccepted + std::chrono::milliseconds(std::max(FOptions->LoginTimeoutMs, 0));
}

std::string ThlvConnectionThread::LoginTimeOutText() const
{
    return "Not logged in within " + std::to_string(FOptions->LoginTimeoutMs) + " ms; the connection is closed.";
}

void ThlvConnectionThread::LoginTimedOut()
{
    // A login that came first wins, and the exchange lets only the first call log and shut the
    // reading side.
    if (FLoggedIn || FTimedOut.exchange(true))
        return;
    // Only the log entry is written here. The connection's own thread sends the record, in
    // AnswerLoginTimeOut, once its read has ended.
    haldError::LogError(E_HALD_NoConnection, LoginTimeOutText(), FEndpoints.PeerAddress + " " + HandleText());
    std::lock_guard lock(FLock);
    // Reads end at once (and a peer that goes on sending is reset); writes stay possible for the record.
    if (FSocket >= 0)
        ::shutdown(FSocket, SHUT_RD);
}

bool ThlvConnectionThread::AnswerLoginTimeOut()
{
    // False leaves the failed read to the caller; true means that the connection has been stopped
    // here and needs no other answer.
    if (!FTimedOut)
        return false;
    // The record is created without logging, because LoginTimedOut has already logged it.
    if (!FStopped)
        SendError(CohaldError::CreateInstance(E_HALD_NoConnection, LoginTimeOutText()).get());
    Stop();
    return true;
}

void ThlvConnectionThread::SetSession(const Rtl::Intf<IglosSession>& session)
{
    // Stays set when a null session follows, so the chunk limit and the time-out for peers not
    // logged in do not come back.
    if (session)
        FLoggedIn = true;
    // Setting the same session again leaves its heartbeat running and its cookies as they are.
    if (session == FSession)
        return;
    // The session let go stays with the session manager, but its heartbeat must not keep this connection's
    // address: it would stop this connection for the old session's silence, or reach it after it is gone.
    if (FSession)
        ReleaseHeartbeat(FSession.get());
    FSession = session;
    if (!FSession || !FConnected)
        return;
    auto cookies = FSession->GetCookies();
    if (!cookies)
        return;
    // The key is made once per connection, so the cookies of two connections that use the same
    // session carry different keys.
    cookies->CreateOwnedCookie("Connection.Binding.IP", FEndpoints.LocalAddress, FConnectionKey);
    cookies->CreateOwnedCookie("Connection.Binding.Port", std::to_string(FEndpoints.LocalPort), FConnectionKey);
    cookies->CreateOwnedCookie("Connection.Binding.PeerIP", FEndpoints.PeerAddress, FConnectionKey);
    cookies->CreateOwnedCookie("Connection.Binding.PeerPort", std::to_string(FEndpoints.PeerPort), FConnectionKey);
}

std::string ThlvConnectionThread::Status()
{
    static const char* const Protocols[] = {"handshake", "IFF", "command line"};
    static const char* const Types[] = {"disabled", "destructive", "FORM PXYX"};
    // Values above 2 are held to the last entry, so a new enumerator cannot index past the tables.
    // The order of the texts must follow the enumerators.
    const auto state = std::min<std::uint8_t>(FState.load(), 2);
    const auto shm = std::min<std::uint8_t>(FShmStatus.load(), 2);
    return tcXML::BuildXMLNode(
        "Communication",
        tcXML::BuildXMLStr("Protocol", Protocols[state]) +
            tcXML::BuildXMLNode("SharedMemoryTransfers",
                                tcXML::BuildXMLBoolean("Enabled", shm != hlvWire::shmDisabled) +
                                    tcXML::BuildXMLStr("ClientServerCommunicationType", Types[shm]) +
                                    FHandleQueue->Status()));
}

void ThlvConnectionThread::SendText(const std::string& line)
{
    // A send after the loss is logged and dropped, so callers need not check the connection first.
    if (!FConnected) {
        haldError::LogError(I_HALD_ConnectionLost, "Attempted to send text after connection lost.", HandleText());
        return;
    }
    if (!hlvWire::WriteLine(FSocket, line))
        Lost();
}

void ThlvConnectionThread::SendError(ItcError* error)
{
    if (!error)
        return;
    // The form follows the protocol in use: a text line in the middle of the chunk stream would be
    // read as a chunk header.
    if (FState == psChunks)
        SendIFF(error->GetFormat()->AsIFF().get());
    else
        SendText(error->GetFormat()->AsText());
}

void ThlvConnectionThread::SendIFF(ItcIFF* chunk)
{
    if (!FConnected) {
        haldError::LogError(I_HALD_ConnectionLost, "Attempted to send an IFF chunk after connection lost.",
                            HandleText());
        return;
    }
    if (!chunk || chunk->GetIsEmpty())
        return;
    try {
        // The size decides the way; a reply through shared memory is copied from the chunk there, not first here.
        const std::int64_t size = chunk->GetChunkSize();
        // A chunk of exactly the limit still goes over the socket; one byte more takes the shared
        // memory way.
        if (FShmStatus != hlvWire::shmDisabled && size > std::int64_t(hlvWire::ShmReplyLimit)) {
            SendThroughSharedMemory(chunk);
        } else {
            const std::string bytes = pirnUtil::ChunkBytes(chunk);
            if (!hlvWire::WriteAll(FSocket, bytes.data(), bytes.size()))
                Lost();
        }
        // Regions the client has finished with are freed here, after a send by either way. If no
        // more sends follow, they stay until the queue is destroyed.
        if (FShmStatus != hlvWire::shmDisabled)
            FHandleQueue->Purge();
    } catch (...) {
        Stop();
    }
}

void ThlvConnectionThread::SendThroughSharedMemory(ItcIFF* chunk)
{
    Rtl::Intf<ItcIFF> content(chunk);
    if (FShmStatus == hlvWire::shmWrapped)
        content = pirnUtil::ShmWrapIFF(chunk);
    // The new UUID keeps names apart between replies of one session; before a login the session
    // part is empty.
    const std::string name = (FSession ? FSession->GetID() : std::string()) + tcSystem::CreateNewUUID();
    Rtl::Intf<ItcSharedMemory> region;
    auto written = pirnUtil::ShmSendIFF(name, content.get(), region);
    // Unlike a read in ChunkLoopStep, a mere warning already counts as failure here. The client
    // then gets the record in place of the reply, and nothing is queued.
    if (written->GetSeverity() >= esWarning) {
        SendError(written.get());
        return;
    }
    // Must come before the notice: once the client knows the name it may change the words that Add
    // records. The queue's reference also keeps the region alive after this method returns.
    FHandleQueue->Add(region.get());
    auto notice = CotcIFF::CreateInstance(pirnHeaders::IFF_PXYM);
    notice->SetNextLPString(name);
    notice->SetNextLong(region->GetSize());
    if (!hlvWire::SendChunk(FSocket, notice.get()))
        Lost();
}

std::string ThlvConnectionThread::Prompt(const std::string& prompt)
{
    std::string line;
    // Failure returns an empty string, just as an empty line does, so a caller that must tell them
    // apart has to look at the connection's state.
    if (!FConnected || !hlvWire::WriteAll(FSocket, prompt.data(), prompt.size())) {
        Lost();
        return {};
    }
    if (!hlvWire::ReadLine(FSocket, line, FOptions->ReadTimeoutMs)) {
        if (!AnswerLoginTimeOut())
            Stop();
        return {};
    }
    return line;
}

std::string ThlvConnectionThread::ReadUntil(char terminator)
{
    std::string text;
    // MaxTextLength bounds what a peer can send without the terminator. On failure, text already
    // received is dropped and the connection ends.
    if (!FConnected || !hlvWire::ReadUntil(FSocket, terminator, text, FOptions->ReadTimeoutMs, FOptions->MaxTextLength)) {
        Stop();
        return {};
    }
    return text;
}

} // namespace Vantor4
