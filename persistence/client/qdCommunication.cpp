/*
 * Carries request and reply chunks between a client and the object server over one socket. A proxy
 * object takes the calls and serialises them with a read-write lock; below it, a plain client
 * class owns the socket, the text handshake and the byte transfer. Connecting runs the handshake,
 * then the login, then, if the server's version allows it, a trial of shared memory. The account
 * has to be set before connecting, because the login consumes it. Later requests travel whole over
 * the socket, or leave their content in a region and send just its name and size.
 */
#include "persistence/client/qdCommunication.h"

#include "foundation/util/arrays/tcUtil.h"
#include "foundation/util/system/tcSystem.h"
#include "foundation/util/time/tcVersion.h"
#include "objectserver/shared/pirnError.h"
#include "objectserver/shared/pirnUtil.h"
#include "objectserver/shared/qdError.h"
#include "platform/core/ReadWriteLock.h"

#include <cerrno>
#include <cstring>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace BaseRuntime;
using namespace Vantor4;

namespace BaseStore {

namespace qdCommunication {

// Compares the encoded version with each rule's threshold and collects the features that pass. The
// version must not be null; the handshake checks this before it calls.
TqdServerFeatures FeaturesOfVersion(ItcVersion* version)
{
    struct TRule {
        TqdServerFeature Feature;
        // True includes the threshold version itself, false starts just above it. A server whose
        // encoded value equals that of "5.3.3" gets sfStatistics, while one that equals "5.3" does
        // not yet get sfArchive.
        bool From;
        const char* Threshold;
        TverPrecision Precision;
    };
    static const TRule Rules[] = {
        {sfNotification, false, "0.5", vpMinorNumber},        {sfAMELocks, true, "0.6", vpMinorNumber},
        {sfFatalErrors, true, "0.6.1", vpReleaseNumber},      {sfArchive, false, "5.3", vpMinorNumber},
        {sfQueryDiff, false, "5.3.2", vpReleaseNumber},       {sfStatus, false, "5.3.2-3", vpReleaseNumber},
        {sfStatistics, true, "5.3.3", vpReleaseNumber},       {sfAsyncXMCUpdates, true, "5.3.4", vpReleaseNumber},
        {sfRootedXMC, true, "5.3.4-1", vpPatchNumber},        {sfPathXMC, true, "5.3.5", vpReleaseNumber},
        {sfArchiveRemoval, true, "5.3.7", vpReleaseNumber},   {sfCountEntityLinks, true, "5.3.8", vpReleaseNumber},
        {sfEcho, true, "5.3.9", vpReleaseNumber},             {sfSharedMemoryTransfersOld, true, "5.3.9", vpReleaseNumber},
        {sfSessionHeartbeat, true, "5.3.10", vpReleaseNumber}, {sfSharedMemoryTransfers, true, "5.3.11", vpReleaseNumber},
    };
    TqdServerFeatures features;
    const std::int64_t v = version->GetAsInt64();
    for (const auto& rule : Rules) {
        const std::int64_t t = tcVersion::EncodeVersionStr(rule.Threshold, rule.Precision);
        if (rule.From ? v >= t : v > t)
            features.Include(rule.Feature);
    }
    return features;
}

// Reads the fields in their wire order: three strings, one severity letter, then the message. The
// reads advance a position in the chunk, so their order must not change.
Intf<ItcError> IFFToError(ItcIFF* chunk)
{
    if (!chunk || chunk->GetIsEmpty() || chunk->GetHeader() != pirnHeaders::IFF_EMSG)
        return CoqdError::CreateInstance(E_DVR_ConversionFailed, "Cannot convert IFF to error object.");
    // The chunk may have been read before; the fields have to be taken from its start.
    chunk->Rewind();
    const std::string org = chunk->GetNextLPString();
    const std::string facility = chunk->GetNextLPString();
    const std::string identifier = chunk->GetNextLPString();
    TerrSeverity severity;
    switch (chunk->GetNextChar()) {
    case 'F': severity = esFatal; break;
    case 'I': severity = esInformational; break;
    case 'S': severity = esSuccess; break;
    case 'W': severity = esWarning; break;
    // An unknown letter counts as an error, so an unexpected severity is not mistaken for success.
    default: severity = esError; break;
    }
    const std::string message = chunk->GetNextLPString();
    return CotcError::CreateInstance(org, facility, identifier, severity, message, "");
}

} // namespace qdCommunication

namespace {

using qdUtil::Succeeded;

bool Failed(ItcError* error) { return !Succeeded(error); }

// Wipes a buffer that held a credential; the compiler may not drop it as a dead store.
void Wipe(void* data, std::size_t n)
{
    if (data && n)
        ::explicit_bzero(data, n);
}

// The socket and its handshake.
class TqdTCPClient {
public:
    std::string Host;
    // -1 stands for no port; OpenSocket rejects it before it resolves the host.
    std::int32_t Port = -1;
    TqdServerFeatures Features;
    std::string SessionID;
    TqdConnectionProtocol Protocol = cpIFF;
    // Five minutes. It bounds each wait of the handshake and those requests that pass -1 as their
    // time-out; a negative value waits without limit.
    std::int32_t ReadTimeoutMs = 300000;

    ~TqdTCPClient() { Close(); }

    bool Open() const { return FSocket.load() >= 0; }

    // Ends a read or write that waits on the socket now, from any thread; the socket stays allocated until Close.
    void Shutdown()
    {
        // The lock keeps Close from releasing the descriptor between the test and the call; its
        // number could by then belong to another open file of the process.
        std::lock_guard<std::mutex> guard(FSocketLock);
        if (FSocket >= 0)
            ::shutdown(FSocket, SHUT_RDWR);
    }

    void Close()
    {
        std::lock_guard<std::mutex> guard(FSocketLock);
        if (FSocket >= 0)
            ::close(FSocket);
        // Marks the client as closed, so that a second Close, such as the destructor's after
        // Disconnect, does nothing.
        FSocket = -1;
    }

    // Forgets what belongs to one session but keeps host, port and protocol, so that Connect can
    // be called again.
    void Disconnect()
    {
        SessionID.clear();
        Features = {};
        Close();
    }

    // Opens the socket and runs the handshake. A failure, whether returned or thrown as a
    // std::exception, ends in Disconnect, so no half-open connection or stale feature set remains.
    // Exceptions come back as E_DVR_CannotConnect with their text.
    Intf<ItcError> Connect()
    {
        if (Open())
            return CoqdError::CreateInstance(W_DVR_AlreadyConnected);
        try {
            OpenSocket();
            auto result = Handshake();
            if (Failed(result.get()))
                Disconnect();
            return result;
        } catch (const std::exception& e) {
            Disconnect();
            return CoqdError::CreateInstance(E_DVR_CannotConnect, e.what());
        }
    }

    // Sends the chunk and reads the reply into it. Secret: the serialised request is wiped after the write.
    Intf<ItcError> SendReceive(Intf<ItcIFF>& chunk, std::int32_t timeoutMs, bool secret = false)
    {
        // Without a connection the caller's chunk is replaced by an empty one, so the header for
        // the message has to be read first.
        if (!Open()) {
            const std::string header = chunk ? chunk->GetHeader() : std::string();
            chunk = CotcIFF::CreateInstance();
            return CoqdError::CreateInstance(E_DVR_NotConnected, "SendReceive(" + header + ", " +
                                                                     std::to_string(timeoutMs) +
                                                                     ") aborted due to no TCP/IP connection");
        }
        std::string bytes = pirnUtil::ChunkBytes(chunk.get());
        Intf<ItcError> result;
        const int error = WriteAll(bytes);
        // This happens before the result is examined, so the serialised copy is also wiped when
        // the write failed.
        if (secret)
            Wipe(bytes.data(), bytes.size());
        if (error == 0)
            result = CoqdError::CreateInstance(S_DVR_DataSent);
        else if (error == ECONNRESET || error == EPIPE)
            result = qdError::LogError(F_DVR_ConnectionLost, "connection reset by peer");
        else
            result = qdError::LogError(F_DVR_UnexpectedException, std::strerror(error), "EOSError");
        if (!Succeeded(result.get()))
            return result;
        // -1 selects the connection's own limit. Other negative values, such as the -2 of the
        // login, become -1 below, which means no limit.
        const std::int32_t wait = timeoutMs == -1 ? ReadTimeoutMs : timeoutMs;
        Intf<ItcIFF> reply;
        result = pirnUtil::TCPIPReadIFF(FSocket.load(), reply, wait < 0 ? -1 : wait);
        // The request is replaced even when the read failed, so callers must look at the result
        // before they use the chunk.
        chunk = reply;
        return result;
    }

private:
    // Resolves the host and tries its addresses in the order given until one connects. AF_UNSPEC
    // admits both IPv4 and IPv6. If none connects, the exception reports the error of the last
    // attempt.
    void OpenSocket()
    {
        if (Port < 0 || Port > 65535)
            throw Rtl::Exception("Invalid port " + std::to_string(Port));
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(Port);
        if (int rc = ::getaddrinfo(Host.c_str(), service.c_str(), &hints, &found); rc != 0)
            throw Rtl::Exception("Cannot resolve host \"" + Host + "\": " + ::gai_strerror(rc));
        int lastError = ECONNREFUSED;
        for (addrinfo* a = found; a; a = a->ai_next) {
            // SOCK_CLOEXEC keeps the descriptor from being inherited by programs the process
            // starts.
            int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (s < 0) {
                lastError = errno;
                continue;
            }
            if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) {
                // From here on, Shutdown in another thread can see the socket, so it is published
                // under the same lock.
                std::lock_guard<std::mutex> guard(FSocketLock);
                FSocket = s;
                break;
            }
            // Saved before close, which may overwrite errno.
            lastError = errno;
            ::close(s);
        }
        ::freeaddrinfo(found);
        // Tested only after the address list was freed, so that the exception does not leak it.
        if (!Open())
            throw Rtl::Exception("Socket Error # " + std::to_string(lastError) + " " + std::strerror(lastError));
    }

    // Waits for the socket to be readable within the read time-out.
    void WaitReadable()
    {
        pollfd fd{FSocket.load(), POLLIN, 0};
        for (;;) {
            int ready = ::poll(&fd, 1, ReadTimeoutMs < 0 ? -1 : ReadTimeoutMs);
            // A hang-up or socket error also makes poll return a positive count; the following
            // recv then reports it.
            if (ready > 0)
                return;
            if (ready == 0)
                throw Rtl::Exception("Read timed out.");
            if (errno != EINTR)
                throw Rtl::Exception(std::string("Socket Error # ") + std::strerror(errno));
        }
    }

    // Takes a single byte from the socket, so the handshake never reads ahead. Bytes beyond the
    // current line or prompt stay in the socket for the next reader, which after the handshake is
    // pirnUtil::TCPIPReadIFF.
    char ReadByte()
    {
        WaitReadable();
        char c;
        for (;;) {
            ssize_t got = ::recv(FSocket.load(), &c, 1, 0);
            if (got == 1)
                return c;
            // Zero from recv means that the peer has ended its side of the stream.
            if (got == 0)
                throw Rtl::Exception("Connection Closed Gracefully.");
            if (errno != EINTR)
                throw Rtl::Exception(std::string("Socket Error # ") + std::strerror(errno));
        }
    }

    // A handshake line is short: a peer that sends no line end within this many bytes is not a server.
    static constexpr std::size_t MaxLine = 4096;

    std::string ReadLine()
    {
        std::string line;
        for (char c = ReadByte(); c != '\n'; c = ReadByte()) {
            line += c;
            // A line of 4096 characters still passes; one more throws. A carriage return counts
            // towards the limit.
            if (line.size() > MaxLine)
                throw Rtl::Exception("Handshake line too long.");
        }
        // Accepts both line ends: "OK\r\n" and "OK\n" both give "OK".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

    // For text that has no line end, such as the protocol prompt, where ReadLine would go on
    // waiting.
    std::string ReadExact(std::size_t n)
    {
        std::string text;
        while (text.size() < n)
            text += ReadByte();
        return text;
    }

    // Returns 0 or the errno of the failure. One send may accept only part of the bytes, so the
    // loop goes on from what was taken.
    int WriteAll(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would by
            // default end the process; SendReceive maps EPIPE to a lost connection.
            ssize_t n = ::send(FSocket.load(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += static_cast<std::size_t>(n);
        }
        return 0;
    }

    // Walks through a fixed exchange: greeting, protocol list, prompt, our choice, answer. Each
    // step consumes exactly its own bytes, so steps can't be skipped or swapped.
    Intf<ItcError> Handshake()
    {
        const std::string greeting = ReadLine();
        const auto equals = greeting.find('=');
        // Exactly one equals sign is allowed. "halvern=5.3.11" splits at index 7 into the name and
        // "5.3.11"; "halvern=5=3" is refused.
        if (equals == std::string::npos || greeting.find('=', equals + 1) != std::string::npos ||
            greeting.substr(0, equals) != "halvern")
            throw EqdException(F_DVR_CannotHandshake, "Attempted to connect to unknown server.", "");
        const std::string versionText = greeting.substr(equals + 1);
        Intf<ItcVersion> version;
        try {
            version = CotcVersion::CreateInstance(versionText);
        } catch (const std::exception&) {
            version = nullptr;
        }
        if (!version || !version->GetIsValid())
            throw EqdException(F_DVR_CannotHandshake,
                               "Identified server, but it returned a bad version of \"" + versionText + "\".", "");
        Features = qdCommunication::FeaturesOfVersion(version.get());
        const std::string protocols = ReadLine();
        if (Protocol != cpIFF)
            qdUtil::UnrecoverableProtocolFailure("DA951472-54AF-D611-8342-00105A260E60");
        bool iff = false;
        // Walks the comma-separated list and compares whole entries. For "abc,iff" the first pass
        // takes "abc" and moves start to 4; the second finds no comma, takes "iff" and ends.
        // Blanks are not trimmed, so " iff" would not match.
        for (std::size_t start = 0;;) {
            const auto comma = protocols.find(',', start);
            if (protocols.substr(start, comma == std::string::npos ? std::string::npos : comma - start) == "iff")
                iff = true;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        if (!iff)
            return CoqdError::CreateInstance(F_DVR_ServerNeParle);
        // The prompt is 16 characters long, counting the blank at its end. Asking for more would
        // block, because the server now waits for our choice.
        const std::string prompt = ReadExact(16);
        if (prompt != "Enter protocol: ")
            return CoqdError::CreateInstance(F_DVR_CannotHandshake,
                                             "Encountered bogus handshake message: \"" + prompt + "\"");
        if (int error = WriteAll("iff\r\n"); error != 0)
            throw Rtl::Exception(std::string("Socket Error # ") + std::strerror(error));
        const std::string answer = ReadLine();
        if (answer == "OK")
            return CoqdError::CreateInstance(S_DVR_Connected);
        // A search rather than a comparison, so the word is also recognised with other text around
        // it.
        if (answer.find("CONNPROHIBITED") != std::string::npos)
            return CoqdError::CreateInstance(F_DVR_NewConnectionsProhibited);
        return CoqdError::CreateInstance(F_DVR_HandshakingFailed, answer);
    }

    // Atomic because reads and writes use the descriptor without FSocketLock, while the lock makes
    // test and change one step in Shutdown and Close. A negative value means no socket.
    std::atomic<int> FSocket{-1};
    std::mutex FSocketLock;
};

// Takes the write lock of the proxy for one scope.
class TWriteGuard {
public:
    explicit TWriteGuard(Core::TMultiReadExclusiveWriteSynchronizer& lock) : FLock(lock) { FLock.BeginWrite(); }
    ~TWriteGuard() { FLock.EndWrite(); }

private:
    Core::TMultiReadExclusiveWriteSynchronizer& FLock;
};

// The shared counterpart for getters: they wait for a running exchange to end, since that holds
// the write lock.
class TReadGuard {
public:
    explicit TReadGuard(Core::TMultiReadExclusiveWriteSynchronizer& lock) : FLock(lock) { FLock.BeginRead(); }
    ~TReadGuard() { FLock.EndRead(); }

private:
    Core::TMultiReadExclusiveWriteSynchronizer& FLock;
};

// Makes the client usable from several threads. A request holds the write lock from its first byte
// to the end of its reply, so two exchanges can't mix on the socket. Private helpers don't lock;
// their callers already hold the lock.
class TqdTCPClientProxy : public Rtl::TInterfacedObject, public IqdTCPClient {
    TN_CLASS(TqdTCPClientProxy, Rtl::TInterfacedObject, IqdTCPClient)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TqdTCPClientProxy(const std::string& host, std::int32_t port, TqdConnectionProtocol protocol)
    {
        FClient.Host = host;
        FClient.Port = port;
        FClient.Protocol = protocol;
    }
    ~TqdTCPClientProxy() override { ClearAccount(); }

    void Connect(Intf<ItcError>& error) override
    {
        TWriteGuard guard(FLock);
        error = FClient.Connect();
        if (!Succeeded(error.get()))
            return;
        // Login uses up the account, so a later Connect needs SetAccount again. If it fails it
        // closes the socket, which the Open test below notices. A failed negotiation leaves the
        // error untouched: the connection then works without shared memory.
        error = Login();
        if (FClient.Open() && (FClient.Features.Contains(sfSharedMemoryTransfersOld) ||
                               FClient.Features.Contains(sfSharedMemoryTransfers)))
            Negotiate();
    }

    // Shutdown takes only the socket lock and so gets through while a request holds FLock. The
    // write lock is then granted once that request has returned, and only then is the state
    // cleared.
    void Disconnect(Intf<ItcError>& error) override
    {
        // A request of another thread may wait for a reply without a time-out: end its wait first.
        FClient.Shutdown();
        TWriteGuard guard(FLock);
        // Without this, a large request to a next server that offers no shared memory would go out as "PXYM".
        FShmEnabled = false;
        ClearAccount();
        error = CoqdError::CreateInstance(S_DVR_Disconnected);
        FClient.Disconnect();
    }

    bool GetConnected() override
    {
        TReadGuard guard(FLock);
        // Tells whether a socket is held here; a connection dropped by the server still counts
        // until it is closed on this side.
        return FClient.Open();
    }

    void SendReceive(Intf<ItcIFF>& chunk, std::int32_t timeoutMs, Intf<ItcError>& error) override
    {
        // Declared at function scope so that the reference to the region outlasts the exchange in
        // which the server learns its name.
        Intf<ItcSharedMemory> region;
        // The limit is 32767 bytes: a chunk of that size still goes over the socket, one of 32768
        // goes through a region.
        if (FShmEnabled && chunk && chunk->GetChunkSize() > qdCommunication::ShmRequestLimit) {
            // These getters take the read lock themselves, so they run before the write guard
            // below.
            const auto features = GetServerFeatures();
            const std::string name = GetSessionID() + tcSystem::CreateNewUUID();
            auto content = features.Contains(sfSharedMemoryTransfers) ? pirnUtil::ShmWrapIFF(chunk.get()) : chunk;
            auto written = pirnUtil::ShmSendIFF(name, content.get(), region);
            // If the region could not be written, the chunk is unchanged and goes over the socket
            // in full.
            if (Succeeded(written.get())) {
                auto notice = CotcIFF::CreateInstance(pirnHeaders::IFF_PXYM);
                notice->SetNextLPString(name);
                // The size is that of the content as stored, which may be the wrapped form and not
                // the caller's chunk.
                notice->SetNextLong(content->GetChunkSize());
                chunk = notice;
                ++FShmRequests;
            }
        }
        {
            TWriteGuard guard(FLock);
            error = FClient.SendReceive(chunk, timeoutMs);
        }
        // A reply can come by region as well. Reading it needs no socket, so the lock is already
        // released and other threads can send meanwhile.
        if (Succeeded(error.get()) && chunk && chunk->GetHeader() == pirnHeaders::IFF_PXYM) {
            chunk->Rewind();
            const std::string name = chunk->GetNextLPString();
            const auto size = static_cast<std::uint32_t>(chunk->GetNextLong());
            Intf<ItcIFF> found;
            error = pirnUtil::ShmReadIFF(name, size, found);
            // A warning still delivers the content. On a worse result the chunk stays the notice,
            // and the error tells the caller.
            if (error->GetSeverity() <= esWarning && found)
                chunk = found;
        }
    }

    std::string GetHost() override
    {
        TReadGuard guard(FLock);
        return FClient.Host;
    }
    void SetHost(const std::string& host) override
    {
        TWriteGuard guard(FLock);
        // Host and port are fixed while connected, so the getters keep naming the endpoint in use.
        if (FClient.Open())
            throw EqdException(E_DVR_ReadOnly, "Cannot change host name while connected", "");
        FClient.Host = host;
    }
    bool GetSharedMemoryEnabled() override
    {
        TReadGuard guard(FLock);
        return FShmEnabled;
    }
    std::int32_t GetPort() override
    {
        TReadGuard guard(FLock);
        return FClient.Port;
    }
    void SetPort(std::int32_t port) override
    {
        TWriteGuard guard(FLock);
        if (FClient.Open())
            throw EqdException(E_DVR_ReadOnly, "Cannot change TCP/IP port name while connected", "");
        FClient.Port = port;
    }
    TqdServerFeatures GetServerFeatures() override
    {
        TReadGuard guard(FLock);
        return FClient.Features;
    }
    std::string GetSessionID() override
    {
        TReadGuard guard(FLock);
        return FClient.SessionID;
    }
    void SetSessionID(const std::string& id) override
    {
        TWriteGuard guard(FLock);
        FClient.SessionID = id;
    }
    void EnableSharedMemoryTransfers(Intf<ItcError>& error) override
    {
        TWriteGuard guard(FLock);
        if (FShmEnabled) {
            error = CoqdError::CreateInstance(S_DVR_Connected, "shared memory transfers already enabled");
            return;
        }
        // Negotiate returns nothing; its outcome is read from FShmEnabled.
        Negotiate();
        error = FShmEnabled ? CoqdError::CreateInstance(S_DVR_Connected, "shared memory transfers negotiated")
                            : CoqdError::CreateInstance(E_DVR_CannotConnect,
                                                        "shared memory transfers could not be negotiated");
    }
    void DisableSharedMemoryTransfers(Intf<ItcError>& error) override
    {
        TWriteGuard guard(FLock);
        // Switched off locally whatever the server replies. After a disconnect the feature set is
        // empty, so no message is sent.
        FShmEnabled = false;
        if (FClient.Features.Contains(sfSharedMemoryTransfersOld) ||
            FClient.Features.Contains(sfSharedMemoryTransfers)) {
            auto request = CotcIFF::CreateInstance(pirnHeaders::IFF_PXYMINUS);
            FClient.SendReceive(request, -2);
        }
        error = CoqdError::CreateInstance(S_DVR_Connected, "shared memory transfers disabled");
    }
    void SetAccount(const std::string& user, const std::string& password) override
    {
        TWriteGuard guard(FLock);
        // Wipes the old password first, since an assignment could move to a new buffer and leave
        // the old bytes behind.
        ClearAccount();
        FUser = user;
        FPassword = password;
    }
    std::int64_t GetSharedMemoryRequests() override { return FShmRequests.load(); }

private:
    void ClearAccount()
    {
        // Must precede clear, which only resets the length; afterwards the size would be 0 and
        // nothing would be wiped.
        Wipe(FPassword.data(), FPassword.size());
        FPassword.clear();
        FUser.clear();
    }

    // "LI  " with the account's user name and password; the password leaves memory once it was sent.
    Intf<ItcError> Login()
    {
        // The concrete pointer is kept because the wipe below needs Block; request owns the
        // object.
        auto* raw = Rtl::New<TtcIFF>();
        Intf<ItcIFF> request(static_cast<ItcIFF*>(raw));
        request->SetHeader(pirnHeaders::IFF_LOGIN);
        request->SetNextLPString(FUser);
        request->SetNextLPString(FPassword);
        ClearAccount();
        // A second reference: SendReceive replaces chunk by the reply, while request keeps the
        // sent object alive for the wipe.
        Intf<ItcIFF> chunk = request;
        auto result = FClient.SendReceive(chunk, -2, true);
        // The chunk's own buffer holds the password too. The max keeps a negative size from
        // turning into a huge unsigned length.
        if (auto block = raw->Block())
            Wipe(block->GetRawPointer(), static_cast<std::size_t>(std::max(block->GetSize(), 0)));
        request = nullptr;
        if (!Succeeded(result.get())) {
            FClient.Disconnect();
            return result;
        }
        const std::string header = chunk->GetHeader();
        if (header == pirnHeaders::IFF_EMSG)
            result = qdCommunication::IFFToError(chunk.get());
        else if (header == pirnHeaders::IFF_SNID) {
            chunk->Rewind();
            // The id also becomes the prefix of the names given to shared-memory regions.
            FClient.SessionID = chunk->GetNextUPString();
        } else
            result = CoqdError::CreateInstance(E_DVR_UnexpectedReturn, header);
        if (!Succeeded(result.get()))
            FClient.Disconnect();
        return result;
    }

    // Tests whether the server can read a region of ours: a random token is stored there and also
    // sent over the socket, so the two can be compared. The flag goes off first, so each early
    // return leaves transfers disabled.
    void Negotiate()
    {
        FShmEnabled = false;
        const auto features = FClient.Features;
        if (!features.Contains(sfSharedMemoryTransfersOld) && !features.Contains(sfSharedMemoryTransfers))
            return;
        const std::string token = tcSystem::CreateNewUUID();
        auto text = CotcIFF::CreateInstance(pirnHeaders::IFF_TEXT);
        text->SetNextString(token);
        const std::string name = FClient.SessionID + tcSystem::CreateNewUUID();
        Intf<ItcSharedMemory> region;
        auto written = pirnUtil::ShmSendIFF(name, text.get(), region);
        // Stricter than the reading of replies: even a warning ends the trial here.
        if (written->GetSeverity() >= esWarning)
            return;
        // A server with both features gets the newer request.
        Intf<ItcIFF> request = CotcIFF::CreateInstance(features.Contains(sfSharedMemoryTransfers)
                                                           ? pirnHeaders::IFF_PX1PLUS
                                                           : pirnHeaders::IFF_PXYPLUS);
        request->SetNextLPString(name);
        request->SetNextLong(text->GetChunkSize());
        request->SetNextLPString(token);
        auto result = FClient.SendReceive(request, -2);
        // The verdict arrives as an error record even when it is good, so its severity decides,
        // and only esSuccess enables transfers.
        if (Succeeded(result.get()) && request && request->GetHeader() == pirnHeaders::IFF_EMSG)
            FShmEnabled = qdCommunication::IFFToError(request.get())->GetSeverity() == esSuccess;
    }

    TqdTCPClient FClient;
    Core::TMultiReadExclusiveWriteSynchronizer FLock;
    // Atomic, as is the counter below, because SendReceive uses both before it takes the lock.
    std::atomic<bool> FShmEnabled{false};
    std::atomic<std::int64_t> FShmRequests{0};
    std::string FUser, FPassword;
};

} // namespace

// The new object is not connected; SetAccount and then Connect come next.
Intf<IqdTCPClient> CoqdTCPClient::CreateInstance(const std::string& host, std::int32_t port,
                                                 TqdConnectionProtocol protocol)
{
    return Intf<IqdTCPClient>(static_cast<IqdTCPClient*>(Rtl::New<TqdTCPClientProxy>(host, port, protocol)));
}

} // namespace BaseStore
