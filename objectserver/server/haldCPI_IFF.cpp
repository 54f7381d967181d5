#include "objectserver/server/haldCPI_IFF.h"

#include "foundation/util/errors/tcLog.h"
#include "foundation/util/numerics/tcUtilScalar.h"
#include "foundation/util/system/tcSystem.h"
#include "foundation/util/xml/tcXML.h"
#include "objectserver/server/haldAccounts.h"
#include "objectserver/server/haldCPI_Connection.h"
#include "objectserver/server/haldLog.h"
#include "objectserver/shared/pirnUtil.h"
#include "platform/core/Format.h"
#include "platform/rtl/Exceptions.h"

#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace BaseRuntime;

namespace Vantor4 {

// ---- Statistics

void TcpiIFFStatistics::Add(TCounter counter, const std::string& name, std::int64_t delta) {
    std::unique_lock lock(FLock);
    FCounters[name].Values[counter] += delta;
}

std::int64_t TcpiIFFStatistics::Get(TCounter counter, const std::string& name) const {
    std::shared_lock lock(FLock);
    const auto it = FCounters.find(name);
    return it == FCounters.end() ? 0 : it->second.Values[counter];
}

std::string TcpiIFFStatistics::MonitorXML() const {
    std::shared_lock lock(FLock);
    std::string xml;
    // The map's order is the names' byte order.
    for (const auto& [name, counters] : FCounters) {
        if (counters.Values[scCount] == 0) continue;
        xml += tcXML::BuildXMLNode("Command",
                                   tcXML::BuildXMLStr("IFFHeader", name) +
                                       tcXML::BuildXMLInt("Count", counters.Values[scCount]) +
                                       tcXML::BuildXMLInt("BytesIn", counters.Values[scBytesIn]) +
                                       tcXML::BuildXMLInt("BytesOut", counters.Values[scBytesOut]) +
                                       tcXML::BuildXMLInt("ElapsedTime", counters.Values[scElapsedTime]));
    }
    return xml;
}

// ---- The processor

TcpiIFF_Command::TcpiIFF_Command(ItcGLOS* manager, std::shared_ptr<ThaldAccounts> accounts)
    : FManager(manager), FAccounts(accounts ? std::move(accounts) : std::make_shared<ThaldAccounts>()),
      FStacks(CojclException::CreateInstance()) {
    RegisterConnectionCommands(FTable, manager);
    RegisterEntityCommands(FTable, manager);
    RegisterArchiveCommands(FTable, manager);
    RegisterCookieTagQueryCommands(FTable, manager);
    // Logins need the accounts and the statistics command the counts, once the table stands.
    for (auto& [name, command] : FTable) command->Lend(FAccounts, &FStatistics);
}

TcpiIFF_Command::~TcpiIFF_Command() = default;

void TcpiIFF_Command::ProcessCommand(IhlvConnectionThread& thread, ItcIFF* request,
                                     Rtl::Intf<ItcIFF>& reply) {
    Process(thread, request, reply, 0);
}

void TcpiIFF_Command::Process(IhlvConnectionThread& thread, ItcIFF* request, Rtl::Intf<ItcIFF>& reply,
                              int depth) {
    using namespace pirnHeaders;
    reply = nullptr;
    const std::string name = request && !request->GetIsEmpty() ? request->GetHeader() : std::string();
    try {
        // A batch: one reply per request chunk, in order; nothing is counted for the batch itself.
        if (request && !request->GetIsEmpty() && request->GetIsCAT()) {
            if (depth >= MaxNesting) {
                reply = cpi::Reply(cpi::ProtocolError("batches nested too deeply").get());
                return;
            }
            auto batch = CotcIFF::CreateInstance(IFF_CATHALD);
            request->Rewind();
            while (!request->GetEOT()) {
                Rtl::Intf<ItcIFF> item;
                try {
                    item = request->GetNextChunk();
                } catch (const EiffException& e) {
                    // The rest of a damaged batch cannot be told apart: say so in the next place and stop.
                    batch->SetNextChunk(cpi::LoggedReply(cpi::ProtocolError(e.Message()).get()).get());
                    break;
                }
                Rtl::Intf<ItcIFF> answer;
                Process(thread, item.get(), answer, depth + 1);
                batch->SetNextChunk(answer.get());
            }
            reply = batch;
            return;
        }
        // A request that the client placed in shared memory stands for the chunk found there.
        if (name == IFF_PXYM && thread.GetSharedMemoryStatus() != hlvWire::shmDisabled) {
            request->Rewind();
            const std::string mapping = request->GetNextLPString();
            const std::int32_t size = request->GetNextLong();
            Rtl::Intf<ItcIFF> found;
            auto read = pirnUtil::ShmReadIFF(mapping, static_cast<std::uint32_t>(size), found);
            if (read->GetSeverity() >= esWarning) {
                reply = cpi::Reply(read.get());
                return;
            }
            if (depth >= MaxNesting) {
                reply = cpi::Reply(cpi::ProtocolError("requests nested too deeply").get());
                return;
            }
            Process(thread, found.get(), reply, depth + 1);
            return;
        }
    } catch (const EiffException& e) {
        reply = cpi::LoggedReply(cpi::ProtocolError(e.Message()).get());
        return;
    } catch (const std::exception& e) {
        reply = cpi::Reply(
            haldError::LogError(E_HALD_UnexpectedException, cpi::ExceptionClassName(e) + ": " + e.what())
                .get());
        return;
    }

    const auto it = FTable.find(name);
    const bool found = it != FTable.end();
    if (found) {
        TCustomIFFCPICommand& command = *it->second;
        FStatistics.Add(TcpiIFFStatistics::scCount, name, 1);
        FStatistics.Add(TcpiIFFStatistics::scBytesIn, name, request->GetChunkSize());
        if (command.Logged()) GetCommandLog()->AppendChunk(request);
        auto session = thread.GetSession();
        if (command.LoginNeeded() && !(session && session->IsValid()))
            reply = cpi::Reply(
                CohaldError::CreateInstance(E_HALD_NoConnection, "Must be logged in first. Command rejected.")
                    .get());
        else
            RunCommand(thread, name, command, request, reply);
    } else {
        reply = cpi::Reply(CohaldError::CreateInstance(E_CPI_BadCommand, name).get());
    }

    // Whatever the command, the client showed a sign of life.
    try {
        if (auto session = thread.GetSession()) session->GetHeartbeat()->Ping();
        haldError::LogError(I_HALD_VirtualMemory, haldCPI::VirtualMemoryText());
    } catch (const std::exception& e) {
        tcLog::Log()->LogMessage(std::string("After command: ") + e.what());
    }
    // Names that are not in the table are not counted, so that no client can grow the statistics at will.
    if (found) FStatistics.Add(TcpiIFFStatistics::scBytesOut, name, reply ? reply->GetChunkSize() : 0);
}

void TcpiIFF_Command::RunCommand(IhlvConnectionThread& thread, const std::string& name,
                                 TCustomIFFCPICommand& command, ItcIFF* request, Rtl::Intf<ItcIFF>& reply) {
    try {
        command.Execute(thread, request, reply);
        if (!reply)
            reply = cpi::Reply(CohaldError::CreateInstance(E_HALD_UnexpectedException,
                                                           command.ClassName() + " gave no reply.")
                                   .get());
    } catch (const std::exception& e) {
        const auto* rtl = dynamic_cast<const Rtl::Exception*>(&e);
        reply =
            ExceptionReply(cpi::ExceptionClassName(e), name, rtl ? rtl->Message() : std::string(e.what()));
    } catch (...) {
        reply = ExceptionReply("unknown exception", name, "");
    }
}

Rtl::Intf<ItcIFF> TcpiIFF_Command::ExceptionReply(const std::string& className, const std::string& name,
                                                  const std::string& message) {
    std::string stack;
    try {
        for (const auto& line : FStacks->GetStackLines()) {
            if (!stack.empty()) stack += "\r\n";
            stack += line;
        }
    } catch (const std::exception&) {
        stack.clear();
    }
    return cpi::Reply(haldError::LogError(E_HALD_UnexpectedException,
                                          "Unhandled " + className +
                                              " encountered while processing command \"" + name +
                                              "\": " + message,
                                          stack)
                          .get());
}

Rtl::Intf<IcpiInterchangeFileFormat>
CoCPI_InterchangeFileFormat::CreateInstance(ItcGLOS* manager, std::shared_ptr<ThaldAccounts> accounts) {
    return Rtl::Intf<IcpiInterchangeFileFormat>(
        static_cast<IcpiInterchangeFileFormat*>(Rtl::New<TcpiIFF_Command>(manager, std::move(accounts))));
}

namespace haldCPI {
namespace {

// The pages the process maps, read through one descriptor kept open for the life of the process: opening the
// file after every command cost more than the command's own bookkeeping. -1 when it cannot be read.
std::int64_t MappedPages() {
    static const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (statm < 0) return -1;
    char text[128];
    const ssize_t n = ::pread(statm, text, sizeof text - 1, 0);
    if (n <= 0) return -1;
    text[n] = '\0';
    char* end = nullptr;
    const long long pages = std::strtoll(text, &end, 10);
    return end == text ? 0 : static_cast<std::int64_t>(pages);
}

} // namespace

std::string VirtualMemoryText() {
    const std::int64_t pages = MappedPages();
    TtcVirtualMemoryStatus status;
    if (pages < 0) {
        tcSystem::GetVirtualMemoryStatus(status);
    } else {
        // The same reckoning as tcSystem::GetVirtualMemoryStatus, over the pages read above.
        std::int64_t total = std::int64_t(1) << 47;
        rlimit limit{};
        if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            limit.rlim_cur < static_cast<rlim_t>(total))
            total = static_cast<std::int64_t>(limit.rlim_cur);
        static const std::int64_t pageSize = ::sysconf(_SC_PAGESIZE);
        const std::int64_t used = pages * pageSize;
        status.Total = total;
        status.Available = used < total ? total - used : 0;
        status.PercentFree =
            tcUtil::SafeDiv(static_cast<double>(status.Available), static_cast<double>(status.Total)) * 100;
    }
    return Core::Format("Free: %d (%5.3f%%)", {static_cast<long long>(status.Available), status.PercentFree});
}
} // namespace haldCPI

} // namespace Vantor4
